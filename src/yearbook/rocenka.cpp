/*
 * Turns grouped query results into blocks of the yearbook workbook. For each block of a table, the
 * selections are queried into plain records, the records are summed into region, disability and
 * total rows, and the sorted rows are written under the block's heading. Blocks are filled in
 * table order, because rows inserted for one block shift the position of the next, and surplus
 * columns are deleted once the blocks are done. The regular and special variants share this path
 * and differ in scope, in template and in whether the kind name comes from a caption or from the
 * records.
 */
#include "yearbook/rocenka.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "data/vocab.h"
#include "outputs/kriteria.h"
#include "outputs/zostava.h"
#include "platform/sheet/address.h"
#include "platform/table/text.h"
#include "yearbook/vyber.h"

namespace yearbook {

namespace {

using platform::table::as_text;
using platform::table::sk_compare;
using platform::table::Sql;
using platform::table::trim;

// Serves both as the printed label of the national total and as its sort key, so changing the text
// can move the row within the block.
constexpr const char* national = "Slovenská republika";
// Only a sort key: it places the disability rows between the founder groups and the national
// total. Those rows print krajnaz, which holds the disability name.
constexpr const char* disability_marker = "sm";
constexpr const char* reference_date = " k 15. 9. ";

struct FounderTotal {
    data::FounderGroup group;
    const char* name;
};
// Region rows carry these names too, although they print the region, because the shared name keeps
// a group's regions next to its total when sorting.
constexpr FounderTotal founder_totals[] = {
    {data::FounderGroup::state, "Spolu štátne"},
    {data::FounderGroup::church, "Spolu cirkevné"},
    {data::FounderGroup::private_, "Spolu súkromné"},
};

// A code outside the listed groups yields an empty name. Its records still enter the national
// total and form a group of their own with an empty total label.
const char* founder_total_name(std::string_view formaz) {
    const auto group = data::founder_group(formaz);
    for (const auto& f : founder_totals)
        if (f.group == group) return f.name;
    return "";
}

// Label widths as the writer's table stores them.
struct Widths {
    int krajnaz;
    int formanaz;
};
Widths widths(Writer writer) {
    return writer == Writer::roc ? Widths{20, 30} : Widths{30, 30};
}

// Takes one whole UTF-8 character, not one byte: continuation bytes have the form 10xxxxxx, so for
// "Š" (C5 A0) n grows from 1 to 2 and both bytes are returned. Empty text gives an empty string.
std::string first_character(const std::string& text) {
    std::size_t n = text.empty() ? 0 : 1;
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    return text.substr(0, n);
}

std::string row_address(int row) {
    return std::to_string(row) + ":" + std::to_string(row);
}

using Key = std::tuple<std::string, std::string, RowKind, std::string, std::string, std::string>;

// Stops at the shorter of the two, so a record with fewer values leaves the remaining sums as they
// were.
void add_values(std::array<double, value_column_count>& sum, const std::vector<double>& s) {
    for (std::size_t i = 0; i < s.size() && i < sum.size(); ++i) sum[i] += s[i];
}

}  // namespace

// Adds each record to several keyed sums in one pass: its region within the founder group, the
// founder total, the national total and, for rocsp, its disability. Totals are thus built from the
// records and not from other rows. An empty input gives no rows and a count of 0.
std::vector<BlockRow> block_rows(Writer writer, const std::vector<YearbookRow>& ja,
                                 const std::string& druhnaz, int* pocet) {
    // A new key starts with zeroed sums. The row kind is part of the key, so a region with empty
    // code and name cannot merge with its founder total.
    std::map<Key, std::array<double, value_column_count>> rows;
    int records = 0;
    // Used as sets, for the distinct keys behind the count. Founders are told apart by the raw
    // formaz code, so two codes of one group count twice here but share one total row.
    std::map<std::tuple<std::string, std::string, std::string>, int> founders, nationals,
        disabilities;
    for (const YearbookRow& r : ja) {
        const std::string name = writer == Writer::roc ? druhnaz : r.druhnaz;
        const data::Region* region = data::find_region(r.kraj);
        const std::string formanaz = founder_total_name(r.formaz);
        add_values(
            rows[{r.rok, name, RowKind::region, r.kraj, region ? region->name : "", formanaz}],
            r.s);
        add_values(rows[{r.rok, name, RowKind::founder_total, "", "", formanaz}], r.s);
        add_values(rows[{r.rok, name, RowKind::national_total, "", "", national}], r.s);
        if (writer == Writer::rocsp)
            add_values(rows[{r.rok, name, RowKind::disability, first_character(r.postihnaz),
                             r.postihnaz, disability_marker}],
                       r.s);
        ++records;
        founders[{r.rok, name, r.formaz}] = 1;
        nationals[{r.rok, name, ""}] = 1;
        if (writer == Writer::rocsp) disabilities[{r.rok, name, r.postihnaz}] = 1;
    }
    // For example, three roc records of one year and kind with two formaz codes give 3 + 2 + 1 =
    // 6.
    if (pocet)
        *pocet =
            records + static_cast<int>(founders.size() + nationals.size() + disabilities.size());

    std::vector<BlockRow> out;
    for (const auto& [key, s] : rows) {
        BlockRow row;
        std::tie(row.rok, row.druhnaz, row.kind, row.kraj, row.krajnaz, row.formanaz) = key;
        row.s = s;
        out.push_back(std::move(row));
    }
    // Groups by name descending in the Slovak order (state, private, church, the disability rows,
    // the country), within a group the regions in order and the group's total last.
    std::stable_sort(out.begin(), out.end(), [](const BlockRow& a, const BlockRow& b) {
        if (int c = sk_compare(a.formanaz, b.formanaz)) return c > 0;
        if (a.total() != b.total()) return b.total();
        if (int c = sk_compare(a.kraj, b.kraj)) return c < 0;
        if (int c = sk_compare(a.krajnaz, b.krajnaz)) return c < 0;
        // Year and kind name only break ties, so the rows of one region for different years stay
        // together.
        if (int c = sk_compare(a.rok, b.rok)) return c < 0;
        return sk_compare(a.druhnaz, b.druhnaz) < 0;
    });
    return out;
}

// Writes one block and returns in k the next free row and in inserted how far everything below has
// moved. With no records the sheet is left untouched.
Written write_block(Sheet& sheet, Writer writer, const std::vector<YearbookRow>& ja,
                    const std::string& druhnaz, Place place) {
    Written w;
    w.k = place.k;
    w.ja = block_rows(writer, ja, druhnaz, &w.pocet);
    if (w.ja.empty()) return w;

    int needed = 0;
    // A total takes two rows, its own and a blank one after it.
    for (const BlockRow& r : w.ja) needed += r.total() ? 2 : 1;
    // A room of 0 means nothing follows, so no rows are inserted. Otherwise, with k 5, room 10 and
    // 13 rows needed, rows 15 to 17 are inserted and row 14 is copied into each. This comes before
    // the writing, so the copied row does not yet hold this block's values.
    if (place.room > 0 && needed > place.room) {
        const int at = place.k + place.room;
        w.inserted = needed - place.room;
        sheet.insert_rows(std::to_string(at) + ":" + std::to_string(at + w.inserted - 1));
        for (int r = at; r < at + w.inserted; ++r) sheet.copy_row(at - 1, r);
    }

    const Widths width = widths(writer);
    // The heading takes its kind name and year from the first sorted row only.
    const BlockRow& first = w.ja.front();
    sheet.set_text(
        place.hlavicka, 1,
        std::string(trim(first.druhnaz)) + reference_date + std::string(trim(first.rok)));
    int k = place.k;
    for (const BlockRow& r : w.ja) {
        if (r.total()) {
            // Overwritten at each total, so the caller receives the address of the last one.
            w.rozsah = row_address(k);
            sheet.set_bold(w.rozsah);
            sheet.set_text(k, 1, outputs::fit_width(r.formanaz, width.formanaz));
        } else {
            sheet.set_text(k, 1, outputs::fit_width(r.krajnaz, width.krajnaz));
        }
        // Column 1 holds the label, so value index 0 goes to column 2.
        for (int c = 0; c < value_column_count; ++c) sheet.set_number(k, c + 2, r.s[c]);
        k += r.total() ? 2 : 1;
    }
    // The written rows are the block's grid, down to the national total.
    sheet.set_borders("A" + std::to_string(place.k) + ":" +
                          platform::sheet::column_letters(value_column_count + 1) +
                          std::to_string(k - 2),
                      platform::sheet::BorderLine::Thin, platform::sheet::BorderLine::Thin);
    // The sort ends with a total, which advanced k by two, so the k - 2 used for the borders above
    // is the last written row.
    sheet.select(1, 1);
    w.k = k;
    return w;
}

// An unknown predruh gives an empty caption, and the block is still written.
Written ROC(Sheet& sheet, const std::string& predruh, const std::vector<YearbookRow>& ja,
            Place place) {
    const KindChoice* choice = kind_choice(predruh);
    return write_block(sheet, Writer::roc, ja, choice ? choice->caption : std::string(), place);
}

Written ROCSP(Sheet& sheet, const std::vector<YearbookRow>& ja, Place place) {
    return write_block(sheet, Writer::rocsp, ja, {}, place);
}

// Labels take column A and the values follow, so 5 value columns fill B to F and the result is
// "G:Z".
std::string deleted_columns(int value_columns) {
    return platform::sheet::column_letters(value_columns + 2) + ":Z";
}

// Returns one record per year, region digit, formaz, kind name and disability name. The five
// grouping columns come first in the query, so the value expressions start at result index 5.
std::vector<YearbookRow> select_rows(const platform::table::Workspace& ws,
                                     const Selection& selection, const Scope& scope) {
    Sql sql = Sql("SELECT t.rok, substr(t.icrkoko, 1, 1), t.formaz, " +
                  (scope.druhnaz.empty() ? "''" : scope.druhnaz) + ", " +
                  (scope.postihnaz.empty() ? "''" : scope.postihnaz));
    int columns = 0;
    for (const ValueColumn& v : selection.values) {
        sql += Sql(", ") + v.expression;
        columns = std::max(columns, v.column);
    }
    sql += Sql(" FROM " + selection.from);
    if (!scope.join.empty()) sql += Sql(" ") + scope.join;
    std::vector<Sql> tests;
    if (!scope.where.empty()) tests.push_back(scope.where);
    if (!selection.where.empty()) tests.push_back(selection.where);
    // Each test is parenthesised so that an OR inside one cannot escape the AND that joins them.
    for (std::size_t i = 0; i < tests.size(); ++i)
        sql += Sql(i == 0 ? " WHERE " : " AND ") + platform::table::parens(tests[i]);
    sql += " GROUP BY 1, 2, 3, 4, 5";

    std::vector<YearbookRow> rows;
    for (const auto& r : ws.query(sql)) {
        YearbookRow row{as_text(r[0]), as_text(r[3]), as_text(r[1]),
                        as_text(r[2]), as_text(r[4]), std::vector<double>(columns, 0.0)};
        // Target columns count from 1 and may repeat: expressions for columns 1, 3 and 3 give
        // three values, the second 0 and the third the sum of two expressions.
        for (std::size_t i = 0; i < selection.values.size(); ++i)
            row.s[selection.values[i].column - 1] += platform::table::as_double(r[5 + i]);
        rows.push_back(std::move(row));
    }
    return rows;
}

bool run_table(data::Program& program, const Table& table, Writer writer, const Scope& scope,
               const std::string& template_name, const std::filesystem::path& meno) {
    const outputs::Job job{program.cesta3, template_name, meno, program.ui, table.sheet};
    const std::string druhnaz = writer == Writer::roc && kind_choice(program.predruh)
                                    ? kind_choice(program.predruh)->caption
                                    : std::string();
    return outputs::run(job, [&](outputs::Zostava& zostava) {
        Sheet& sheet = zostava.xlsheet();
        int shift = 0;  // rows inserted by earlier blocks
        for (std::size_t b = 0; b < table.blocks.size(); ++b) {
            const Block& block = table.blocks[b];
            std::vector<YearbookRow> ja;
            for (const Selection& selection : block.selections) {
                auto rows = select_rows(program.workspace, selection, scope);
                ja.insert(ja.end(), std::make_move_iterator(rows.begin()),
                          std::make_move_iterator(rows.end()));
            }
            // A block without records keeps its template rows and adds nothing to the shift.
            if (ja.empty()) continue;
            // The distance is taken from the template positions, since the shift moves both ends
            // equally.
            const int room =
                b + 1 < table.blocks.size() ? table.blocks[b + 1].hlavicka - block.k : 0;
            shift += write_block(sheet, writer, ja, druhnaz,
                                 {block.hlavicka + shift, block.k + shift, room})
                         .inserted;
        }
        // Must follow the writing, because each block fills and borders all value columns,
        // including those this table does not use.
        sheet.delete_columns(deleted_columns(table.value_columns));
        sheet.select(1, 1);
    });
}

// Fails before any output is started when predruh has no choice. The codes of the choice are
// merged under its single caption.
bool run_regular(data::Program& program, const std::string& procedure,
                 const std::filesystem::path& meno) {
    const KindChoice* choice = kind_choice(program.predruh);
    if (!choice) return false;
    Scope scope;
    scope.where = Sql("sk_in(t.druhsk, ") + platform::table::bound_list(choice->codes) + Sql(")");
    return run_table(program, yearbook_table(procedure), Writer::roc, scope, "Rocenka.xlsm", meno);
}

bool run_special(data::Program& program, const std::string& procedure,
                 const std::filesystem::path& meno) {
    // Without a selection table an empty one is created, so the join finds no rows instead of
    // failing on a missing table.
    if (!program.workspace.has_table(selection_table))
        program.workspace.create_table(selection_table, {{"kodsko", 'C', 9, 0},
                                                         {"druhsk", 'C', 3, 0},
                                                         {"special", 'L', 1, 0},
                                                         {"druhnaz", 'C', 30, 0},
                                                         {"postih", 'C', 1, 0},
                                                         {"postihnaz", 'C', 30, 0}});
    Scope scope;
    scope.join =
        Sql("JOIN ") + platform::table::name(selection_table) + Sql(" s ON s.kodsko = t.kodsko");
    scope.druhnaz = "s.druhnaz";
    scope.postihnaz = "s.postihnaz";
    return run_table(program, yearbook_table(procedure), Writer::rocsp, scope, "Rocenka2.xlsm",
                     meno);
}

}  // namespace yearbook
