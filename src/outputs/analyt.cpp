/*
 * Fills the sheets of the analytic workbook from the workspace tables bqn, bqna and bqnc, for the
 * schools listed in pom. ANALYT1 counts schools: one SQL statement yields the rows of its blocks,
 * and EXCAN1 writes them. The other ANALYT functions describe a PupilTable and pass it to
 * run_pupil_table; there pupil_source builds the SQL, pupil_blocks groups its rows for all blocks
 * in one pass, and EXCAN2 or EXCAN3 writes block after block down the sheet. Those workspace
 * tables must exist before a call, while the code lists are loaded on the way.
 */
#include "outputs/analyt.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <unordered_map>

#include "data/cells.h"
#include "data/tables.h"
#include "data/vocab.h"
#include "outputs/exc_zdroj.h"
#include "platform/table/faults.h"
#include "platform/table/group_sums.h"
#include "platform/table/text.h"

namespace outputs {

namespace {

using data::CodeList;
using platform::table::append_key;
using platform::table::as_double;
using platform::table::as_int;
using platform::table::as_text;
using platform::table::bound;
using platform::table::is_null;
using platform::table::joined;
using platform::table::Row;
using platform::table::Sql;
using platform::table::sql_name;
using platform::table::Sum;
using platform::table::Workspace;

constexpr const char* template_file = "Analytiky.xlsm";
// The rows whose format is pasted onto the written rows. Data starts one row below, at 26 for
// schools and 25 for pupils.
constexpr int schools_format_row = 25;
constexpr int pupils_format_row = 24;
// Added to the row a writer returns, which sets each block apart from the one before.
constexpr int block_gap = 2;

const std::string denne = "Denné";
const std::string exter = "Exter";
const std::string bezne = "bežné";
const std::string special_t = "špeciál.T";
const std::string celkom = "celkom";
const std::string integr = "ind.integr.";
const std::string zaradeni = "zaradení";
const std::string rocne = " ročné";
// The label that position_head, the letter "x" and position_tail give together. pupil_blocks
// compares against it, so the three texts must change together.
const std::string level_total_text = "odbor xxxxx/xx";
// The position label "odbor xxxx5/xx" around the level letter of a field of study.
constexpr const char* position_head = "odbor xxxx";
constexpr const char* position_tail = "/xx";
// The class category of a pupil of an ordinary class of an ordinary school; the others carry
// the special-kind bound.
constexpr const char* ordinary_class = "300";

std::string text_of(const platform::table::Value& v) {
    return is_null(v) ? std::string() : as_text(v);
}

// A cell holding a number, a flag or nothing gives an empty text, so prefix tests on such cells
// are simply false.
std::string text_of(const Value& v) {
    auto* text = std::get_if<std::string>(&v);
    return text ? *text : std::string();
}

std::string join_list(const std::vector<std::string>& items, std::string_view separator = ", ") {
    std::string text;
    // The separator goes in front of an item once the text is no longer empty: "a" and "b" give
    // "a, b", and an empty list gives an empty text.
    for (const auto& item : items) text += (text.empty() ? "" : std::string(separator)) + item;
    return text;
}

// An empty key text is no value: its cell stays empty.
Value key_value(const platform::table::Value& v) {
    std::string text = text_of(v);
    if (text.empty()) return {};
    return text;
}

// Pastes the format row onto the block's rows, writes them, makes the marked rows bold.
int write_block(Sheet& sheet, int format_row, int k, const Rows& rows,
                const std::vector<bool>& bold) {
    int next = write_list_below_format_row(sheet, format_row, k, rows);
    std::vector<int> bold_rows_at;
    // Flag i belongs to sheet row k + i: with k = 26 the flag at index 3 makes row 29 bold. The
    // flags must therefore stand in the order of the rows.
    for (size_t i = 0; i < bold.size(); ++i)
        if (bold[i]) bold_rows_at.push_back(k + static_cast<int>(i));
    bold_rows(sheet, bold_rows_at);
    finish_list(sheet, ListSheet::List);
    return next;
}

// The rows of EXCAN2 and EXCAN3: the form, the class text, "celkom" or the first key, the rest.
int write_pupil_block(Sheet& sheet, const Rows& ja, int k,
                      const std::function<std::string(const Value&)>& class_text) {
    Rows rows;
    std::vector<bool> bold;
    rows.reserve(ja.size());
    for (const auto& r : ja) {
        std::vector<Value> out;
        out.reserve(r.size());
        // Only the day form code prints as "Denné"; any other content of the cell, even an empty
        // one, prints as "Exter".
        out.emplace_back(text_of(r[0]) == data::day_form ? denne : exter);
        out.emplace_back(class_text(r[1]));
        // Total records are known by a first key beginning with "x". Their key text is replaced by
        // "celkom" and the row is marked bold.
        const bool total = text_of(r[2]).starts_with("x");
        out.push_back(total ? Value(celkom) : r[2]);
        // The second key and the sums pass through unchanged. Each row needs at least the three
        // cells handled above.
        out.insert(out.end(), r.begin() + 3, r.end());
        rows.push_back(std::move(out));
        bold.push_back(total);
    }
    return write_block(sheet, pupils_format_row, k, rows, bold);
}

// ---- the numbers of schools

const std::array<const char*, 4> total_texts = {"Celkom kraj", "Celkom druh", "Celkom zriaďovateľ",
                                                "Celkom jazyk"};

// The widths of the count table's texts: a longer text is cut, a shorter one padded.
constexpr int region_width = 20;
constexpr int key_width = 30;
// The number of pocet columns. The SELECT lists, the sums and the reading of the result rows all
// follow it, but school_rows spells out its eight columns by hand and has to be changed with it.
constexpr int counter_count = 8;

// The key columns by which one block groups the rows of m.
struct CountBlock {
    const char* first;
    const char* second;  // nullptr: one key
};
// The position in this array is the block number: it becomes the first column of the SQL result,
// sorts the blocks and picks the element of the returned vector.
constexpr CountBlock count_blocks[] = {{"kraj", nullptr},  {"druh", nullptr}, {"jazyk", nullptr},
                                       {"zriad", nullptr}, {"kraj", "jazyk"}, {"kraj", "zriad"}};

std::vector<std::string> numbered(std::string_view pattern) {
    std::vector<std::string> out;
    // "pocet{}" gives pocet1 to pocet8. The pattern is known only at run time, so fmt needs it
    // wrapped in runtime.
    for (int i = 1; i <= counter_count; ++i) out.push_back(fmt::format(fmt::runtime(pattern), i));
    return out;
}

// The six blocks of "Anal 1", each ending with its total row.
std::vector<Rows> school_count_blocks(data::Program& program) {
    const Workspace& ws = program.workspace;
    const std::string druhsk = data::use_code_list(program, CodeList::druhsk);
    const std::string forma = data::use_code_list(program, CodeList::forma);
    const std::string vyujaz = data::use_code_list(program, CodeList::vyujaz);

    // The school rows: one per selected school with a part-A record (its first, found through an
    // index on the first records, so bqn leads the join), under its header codes, and
    // one per school and counter of schools with pupils, under the register codes of its total
    // records of table 11.
    auto pupils = [](const Sql& condition, int counter) {
        // One-hot columns: counter 2 gives "0, 1, 0, 0, 0, 0, 0, 0", so each row adds to a single
        // sum.
        std::vector<std::string> counters;
        for (int i = 1; i <= counter_count; ++i) counters.push_back(i == counter ? "1" : "0");
        // DISTINCT makes a school count once however many total records with pupils it has, as
        // long as they agree in district, kind, founder form and language.
        return Sql(fmt::format(
                   "SELECT icrkoko, druhsk, formaz, vyujaz, {} FROM (SELECT DISTINCT t.kodsko, "
                   "t.icrkoko, t.druhsk, t.formaz, t.vyujaz FROM bqnc t JOIN pom s ON "
                   "s.kodsko = t.kodsko WHERE substr(t.p1100_a, 1, 1) = ",
                   join_list(counters))) +
               bound(std::string(data::school_total_prefix)) + Sql(" AND t.p1101_01 > 0 AND ") +
               condition + Sql(")");
    };
    std::vector<std::string> names = numbered("pocet{}");
    // The parts of the UNION ALL are matched by position and take their column names from this
    // first SELECT, so pupils must keep the same order. A comparison yields 1 or 0 and can be
    // summed directly. A missing note is read as empty text and thus counts in pocet8, the schools
    // whose note does not begin with "1".
    const Sql school_rows =
        Sql("SELECT b.icrkoko AS icrkoko, b.druhsk AS druhsk, b.formaz AS formaz, "
            "b.vyujaz AS vyujaz, 1 AS pocet1, 0 AS pocet2, 0 AS pocet3, 0 AS pocet4, "
            "a.p0201_05 > 0 AS pocet5, a.p0202_05 > 0 AS pocet6, a.p0203_05 > 0 AS pocet7, "
            "substr(coalesce(b.pozn, ''), 1, 1) <> ") +
        bound(std::string(data::in_operation)) +
        Sql(" AS pocet8 FROM bqn b CROSS JOIN prvy f ON f.kodsko = b.kodsko "
            "JOIN bqna a ON a.rowid = f.r WHERE b.kodsko IN (SELECT kodsko FROM pom) UNION ALL ") +
        pupils(Sql("t.formas = ") + bound(std::string(data::day_form)), 2) + Sql(" UNION ALL ") +
        pupils(Sql("t.formas = ") + bound(std::string(data::external_form)), 3) +
        Sql(" UNION ALL ") + pupils(Sql("coalesce(t.special, 0) = 1"), 4);

    // The regions by the first character of the district, named "1 Bratislava".
    std::vector<Sql> regions;
    // Becomes a small inline table, joined with LEFT JOIN: a district whose first character is no
    // region keeps its row and shows that character as its region.
    for (const data::Region& region : data::regions())
        regions.push_back(Sql("SELECT ") + bound(std::string(region.code)) + Sql(" AS kod, ") +
                          bound(fmt::format("{} {}", region.code, region.short_name)) +
                          Sql(" AS nazov"));

    // Appends blanks and cuts to the width: "1 Bratislava" has 12 characters and ends up with 8
    // blanks behind it, 20 in all. Group keys and total texts go through the same step.
    auto fit = [](const Sql& expr, bool region) {
        const int width = region ? region_width : key_width;
        return Sql("substr(") + expr + Sql(" || ") + bound(std::string(width, ' ')) +
               Sql(fmt::format(", 1, {})", width));
    };
    // Names are joined on the trimmed codes; a code missing from its list leaves the row out.
    const Sql named =
        Sql("SELECT ") + fit("coalesce(r.nazov, substr(u.icrkoko, 1, 1))", true) +
        Sql(" AS kraj, ") + fit("u.druhsk || ' ' || d.nazov", false) + Sql(" AS druh, ") +
        fit("u.formaz || ' ' || f.nazov", false) + Sql(" AS zriad, ") +
        fit("u.vyujaz || ' ' || v.nazov", false) +
        Sql(fmt::format(" AS jazyk, {} FROM u "
                        "JOIN {} d ON rtrim(d.kod) = rtrim(u.druhsk) "
                        "JOIN {} f ON rtrim(f.kod) = rtrim(u.formaz) "
                        "JOIN {} v ON rtrim(v.kod) = rtrim(u.vyujaz) LEFT JOIN (",
                        join_list(names), sql_name(druhsk), sql_name(forma), sql_name(vyujaz))) +
        joined(regions, " UNION ALL ") + Sql(") r ON r.kod = substr(u.icrkoko, 1, 1)");
    // Adds one row to n that carries a "Celkom" text in all four key columns and the sums of
    // everything. Grouping by any one or two keys then leaves it as a group of its own, so no
    // block needs a separate total query.
    Sql with_total = Sql(fmt::format("SELECT kraj, druh, zriad, jazyk, {} FROM n UNION ALL SELECT ",
                                     join_list(names)));
    // total_texts follows the column order kraj, druh, zriad, jazyk; only index 0 is a region and
    // gets the narrower width.
    for (std::size_t i = 0; i < total_texts.size(); ++i)
        with_total += fit(bound(std::string(total_texts[i])), i == 0) + Sql(", ");
    // SUM over no rows is NULL; coalesce turns it into 0, so with no schools the total row still
    // appears with zeros.
    with_total += Sql(join_list(numbered("coalesce(SUM(pocet{}), 0)")) + " FROM n");

    std::vector<std::string> blocks;
    const std::string sums = join_list(numbered("SUM(pocet{})"));
    for (size_t b = 0; b < std::size(count_blocks); ++b) {
        const CountBlock& block = count_blocks[b];
        // Block 4 becomes "SELECT 4, kraj, jazyk, ... GROUP BY kraj, jazyk". A block with one key
        // selects '' as its second, because all parts of the UNION ALL must have equally many
        // columns.
        blocks.push_back(block.second
                             ? fmt::format("SELECT {0}, {1}, {2}, {3} FROM m GROUP BY {1}, {2}", b,
                                           block.first, block.second, sums)
                             : fmt::format("SELECT {0}, {1}, '', {2} FROM m GROUP BY {1}", b,
                                           block.first, sums));
    }
    // n is read twice, for its rows and for the total, and m once per block; MATERIALIZED has them
    // computed once. The final order is by block number, then by both keys in the collation SK.
    const Sql sql =
        Sql("WITH prvy AS MATERIALIZED (SELECT kodsko, min(rowid) AS r FROM bqna GROUP BY kodsko), "
            "u AS (") +
        school_rows + Sql("), n AS MATERIALIZED (") + named + Sql("), m AS MATERIALIZED (") +
        with_total +
        Sql(") " + join_list(blocks, " UNION ALL ") + " ORDER BY 1, 2 COLLATE SK, 3 COLLATE SK");

    // Sized in advance, so a block without rows would still keep its place.
    std::vector<Rows> out(std::size(count_blocks));
    for (const Row& row : ws.query(sql)) {
        // Result columns are the block number, the two keys and then the counters from index 3 on.
        // The empty second key of a one-key block becomes an empty cell.
        std::vector<Value> values = {text_of(row[1]), key_value(row[2])};
        for (int i = 0; i < counter_count; ++i) values.emplace_back(as_double(row[3 + i]));
        out.at(static_cast<size_t>(as_int(row[0]))).push_back(std::move(values));
    }
    return out;
}

// ---- the pupils of table 11

// Which code lists name the field-of-study records; a record whose code is missing from one of
// them is left out (the total records are named by none).
enum class Lists { KindDisabilityLanguage, KindField };

// One block: the source rows' key columns, a caption in place of the second key, the field that
// must be above 0, and the sums.
struct PupilBlock {
    // Keys are column names given in pupil_source, such as kind, lang, len, dis, pos or grp.
    std::string first;
    std::string second;   // empty: no second key
    std::string caption;  // a fixed second key text
    std::string above_zero;
    // Also the order of the number columns on the sheet, after the form, the class and the two
    // keys.
    std::vector<std::string> sums;
    bool level_total = false;  // the total records' position label prints as "x"
};

// The choice of lists limits the keys: under KindField the columns lang and dis are NULL, under
// KindDisabilityLanguage grp is NULL.
struct PupilTable {
    const char* sheet;
    std::string zostava;
    Lists lists;
    Sql source_filter;      // on the records of `bqnc` aliased t; empty for none
    bool by_class = false;  // column 2 is the class category, not the special flag
    std::vector<PupilBlock> blocks;
    int (*writer)(Sheet&, const Rows&, int);
};

// Gives 22 fields: p1101_01 and p1101_02, the same two columns of rows 02 to 09, then p1101_19 to
// p1101_22. Their order is the column order of the sheet.
std::vector<std::string> pupil_sums() {
    std::vector<std::string> f = {"p1101_01", "p1101_02"};
    for (int row = 2; row <= 9; ++row)
        for (int c : {1, 2}) f.push_back(fmt::format("p11{:02}_{:02}", row, c));
    for (int c = 19; c <= 22; ++c) f.push_back(fmt::format("p1101_{:02}", c));
    return f;
}

// Gives 18 fields, two neighbouring columns for each of the rows 01 to 09: first_column 5 starts
// with p1101_05, p1101_06, p1102_05 and ends with p1109_06.
std::vector<std::string> pair_sums(int first_column) {
    std::vector<std::string> f;
    for (int row = 1; row <= 9; ++row)
        for (int c : {first_column, first_column + 1})
            f.push_back(fmt::format("p11{:02}_{:02}", row, c));
    return f;
}

// Gives 9 fields: p1101_01, p1101_23 to p1101_29, and p1101_34.
std::vector<std::string> practice_sums() {
    std::vector<std::string> f = {"p1101_01"};
    for (int c = 23; c <= 29; ++c) f.push_back(fmt::format("p1101_{:02}", c));
    f.push_back("p1101_34");
    return f;
}

// The source rows: the field-of-study records of the selected schools with their key texts,
// then the schools' own total records, whose key texts all begin with "x".
Sql pupil_source(data::Program& program, const PupilTable& table) {
    const Workspace& ws = program.workspace;
    std::vector<std::string> fields;
    // Collects each field once over all blocks, since they all read the same source rows. The
    // above_zero field has to be selected as well, even where no block sums it.
    for (const auto& b : table.blocks) {
        for (const auto& f : b.sums)
            if (std::find(fields.begin(), fields.end(), f) == fields.end()) fields.push_back(f);
        if (!b.above_zero.empty() &&
            std::find(fields.begin(), fields.end(), b.above_zero) == fields.end())
            fields.push_back(b.above_zero);
    }
    std::vector<std::string> values;
    for (const auto& f : fields) values.push_back("t." + sql_name(f));

    const std::string druhst = data::use_code_list(program, CodeList::druhst);
    const bool by_field = table.lists == Lists::KindField;
    const std::string second =
        data::use_code_list(program, by_field ? CodeList::odborst : CodeList::postih);
    // Loaded only where it is joined; the other branch never uses this name.
    const std::string jazykst =
        by_field ? std::string() : data::use_code_list(program, CodeList::jazykst);

    // The brackets are needed because a filter may contain OR, as in ANALYT5. Without them its
    // second half would escape the other conditions joined by AND.
    const Sql where = table.source_filter.empty()
                          ? Sql()
                          : Sql(" AND ") + platform::table::parens(table.source_filter);
    const Sql special_bound = bound(std::string(data::special_kind_bound));
    // Columns shared by named and totals. trieda is "300" for a kind below "500" with the special
    // flag unset or missing, otherwise "500": kind "410" gives "300", but "500" once flagged
    // special. len turns a length of "4" into "4 ročné".
    const Sql common =
        Sql("t.formas AS formas, coalesce(t.special, 0) AS special, CASE WHEN t.druhsk < ") +
        special_bound + Sql(" AND coalesce(t.special, 0) = 0 THEN ") +
        bound(std::string(ordinary_class)) + Sql(" ELSE ") + special_bound +
        Sql(" END AS trieda, t.p1100_d || ") + bound(rocne) +
        Sql(" AS len, t.p1100_c || ' ' || t.p1100_d || ") + bound(rocne) +
        Sql(" AS kindlen, t.p1100_a || ' ' || t.p1100_b AS field, ") +
        bound(std::string(position_head)) + Sql(" || substr(t.p1100_a, 5, 1) || ") +
        bound(std::string(position_tail)) + Sql(" AS pos, " + join_list(values));
    const Sql total = bound(std::string(data::school_total_code()));
    const Sql from = "FROM bqnc t JOIN pom s ON s.kodsko = t.kodsko";
    Sql named, totals;
    if (by_field) {
        // The inner joins supply the names and drop records with an unlisted code. The total
        // records are kept out by the condition on p1100_a, as they come from the second SELECT.
        named = Sql("SELECT ") + common +
                Sql(", t.p1100_c || ' ' || d.nazov AS kind, NULL AS lang, NULL AS dis, "
                    "substr(t.p1100_a, 1, 2) || ' ' || o.nazov_s AS grp ") +
                from +
                Sql(fmt::format(" JOIN {} d ON rtrim(d.kod) = rtrim(t.p1100_c) "
                                "JOIN {} o ON rtrim(o.kod) = rtrim(t.p1100_a) WHERE t.p1100_a <> ",
                                sql_name(druhst), sql_name(second))) +
                total + where;
        // No code list is joined here, so the name part comes from blank_name as a bound text. The
        // columns stand in the order kind, lang, dis, grp as above.
        totals = Sql("SELECT ") + common + Sql(", t.p1100_c || ' ' || ") +
                 bound(blank_name(ws, druhst)) +
                 Sql(", NULL, NULL, substr(t.p1100_a, 1, 2) || ' ' || ") +
                 bound(blank_name(ws, second, "nazov_s")) + Sql(" ") + from +
                 Sql(" WHERE t.p1100_a = ") + total + where;
    } else {
        // The code "X" gets a fixed label instead of its list name, yet the join still applies to
        // it: a record with "X" appears only if the postih list contains that code.
        named = Sql("SELECT ") + common +
                Sql(", t.p1100_c || ' ' || d.nazov AS kind, t.p1100_e || ' ' || j.nazov AS lang, "
                    "CASE WHEN t.postih = ") +
                bound(std::string(data::no_disability)) + Sql(" THEN ") +
                bound(std::string(no_disability_label)) +
                Sql(" ELSE t.postih || ' ' || po.nazov END AS dis, NULL AS grp ") + from +
                Sql(fmt::format(" JOIN {} d ON rtrim(d.kod) = rtrim(t.p1100_c) "
                                "JOIN {} po ON rtrim(po.kod) = rtrim(t.postih) "
                                "JOIN {} j ON rtrim(j.kod) = rtrim(t.p1100_e) WHERE t.p1100_a <> ",
                                sql_name(druhst), sql_name(second), sql_name(jazykst))) +
                total + where;
        // The total records' disability is "x".
        totals = Sql("SELECT ") + common + Sql(", t.p1100_c || ' ' || ") +
                 bound(blank_name(ws, druhst)) + Sql(", t.p1100_e || ' ' || ") +
                 bound(blank_name(ws, jazykst)) + Sql(", ") +
                 bound(std::string(data::school_total_prefix)) + Sql(" || ' ' || ") +
                 bound(blank_name(ws, second)) + Sql(", NULL ") + from +
                 Sql(" WHERE t.p1100_a = ") + total + where;
    }
    // Column names come from the first SELECT, which is why the expressions in totals need no
    // aliases. UNION ALL keeps equal rows, each of which must enter the sums.
    return named + Sql(" UNION ALL ") + totals;
}

// SQL's order of values, texts in the collation SK or by bytes.
int sql_order(const platform::table::Value& a, const platform::table::Value& b, bool sk) {
    const auto* x = std::get_if<std::string>(&a);
    const auto* y = std::get_if<std::string>(&b);
    // Only two texts are compared by bytes; numbers, flags and NULL go to sql_compare in either
    // mode.
    if (!sk && x && y) return x->compare(*y);
    return platform::table::sql_compare(a, b);
}

// The source rows grouped, as SUM ... GROUP BY form, second column, first key, second key of
// each block would group them (on the bytes of the texts), in one pass over the source, each
// block's groups then in the order of the form (SK), the second column, the keys (SK).
std::vector<Rows> pupil_blocks(data::Program& program, const PupilTable& table) {
    const Workspace& ws = program.workspace;
    const Sql source = pupil_source(program, table);
    const std::vector<std::string> names = ws.columns(source.text);
    // Turns a column name into its zero-based position in the source. A name that pupil_source
    // does not produce ends in the same kind of error as a failed query.
    auto column = [&](const std::string& name) {
        auto it = std::find(names.begin(), names.end(), name);
        if (it == names.end())
            throw platform::table::TableError(fmt::format(platform::table::fault::sql_failed,
                                                          "no such column: " + name, source.text));
        return static_cast<int>(it - names.begin());
    };

    struct Group {
        std::array<platform::table::Value, 4> keys;  // form, second column, first, second key
        std::vector<Sum> sums;
    };
    // The block's names resolved to column positions, with its groups. A position of -1 means that
    // the block has no such column.
    struct BlockColumns {
        int first = -1, second = -1, above_zero = -1;
        platform::table::Value caption;  // the second key where the block has no second column
        std::vector<int> sums;
        std::vector<Group> groups;
        // Maps the encoded keys to a position in groups. A position stays right when the vector
        // grows, where a pointer would not.
        std::unordered_map<std::string, std::size_t> index;
    };
    const int formas = column("formas");
    // Column 2 is a text for tables by class and a flag for the others; the output below and the
    // chosen writer have to match this.
    const int second_column = column(table.by_class ? "trieda" : "special");
    std::vector<BlockColumns> blocks(table.blocks.size());
    for (size_t b = 0; b < table.blocks.size(); ++b) {
        const PupilBlock& block = table.blocks[b];
        blocks[b].first = column(block.first);
        if (!block.second.empty()) blocks[b].second = column(block.second);
        blocks[b].caption = block.caption;
        if (!block.above_zero.empty()) blocks[b].above_zero = column(block.above_zero);
        for (const auto& f : block.sums) blocks[b].sums.push_back(column(f));
    }

    // A column is read once a row, when a block first needs it.
    std::vector<platform::table::Value> cells(names.size());
    // Holds the row number for which each cell was last read. Counting starts at 1, so 0 means not
    // read yet, and no clearing is needed between rows.
    std::vector<std::uint64_t> read_in(names.size(), 0);
    std::uint64_t row_number = 0;
    std::string key, row_key;
    ws.each_row(source, [&](const platform::table::ResultRow& row) {
        ++row_number;
        // The reference stays valid through the whole row, because cells is never resized and each
        // column has its own slot.
        auto cell = [&](int c) -> const platform::table::Value& {
            const auto i = static_cast<size_t>(c);
            if (read_in[i] != row_number) {
                cells[i] = row.value(c);
                read_in[i] = row_number;
            }
            return cells[i];
        };
        // Form and second column are common to all blocks, so their part of the key is encoded
        // once per row and copied for each block.
        row_key.clear();
        append_key(row_key, cell(formas));
        append_key(row_key, cell(second_column));
        for (BlockColumns& block : blocks) {
            if (block.above_zero >= 0) {
                // NULL, zero and negative numbers leave the row out of this block only; the other
                // blocks still see it. Total records go through the same test.
                const platform::table::Value& v = cell(block.above_zero);
                // A text is above every number.
                if (is_null(v) || (!std::holds_alternative<std::string>(v) && as_double(v) <= 0))
                    continue;
            }
            // With no second key the caption takes its place. It is the same for every row, so it
            // does not split the groups.
            const platform::table::Value& key2 =
                block.second >= 0 ? cell(block.second) : block.caption;
            key = row_key;
            append_key(key, cell(block.first));
            append_key(key, key2);
            // The present size is the position the new group is about to get, so the push_back has
            // to follow at once when the key is fresh.
            auto [it, fresh] = block.index.try_emplace(key, block.groups.size());
            if (fresh)
                block.groups.push_back(
                    {{cell(formas), cell(second_column), cell(block.first), key2},
                     std::vector<Sum>(block.sums.size())});
            std::vector<Sum>& sums = block.groups[it->second].sums;
            for (size_t i = 0; i < block.sums.size(); ++i)
                sums[i].add(cell(block.sums[i]), source.text);
        }
    });

    std::vector<Rows> out(table.blocks.size());
    for (size_t b = 0; b < blocks.size(); ++b) {
        std::vector<Group>& groups = blocks[b].groups;
        std::sort(groups.begin(), groups.end(), [](const Group& x, const Group& y) {
            // The first differing key decides. Key 1, the second column, is compared by bytes and
            // the others in the collation SK.
            for (size_t i = 0; i < x.keys.size(); ++i)
                if (int c = sql_order(x.keys[i], y.keys[i], i != 1); c != 0) return c < 0;
            return false;
        });
        for (const Group& g : groups) {
            std::vector<Value> values;
            values.emplace_back(text_of(g.keys[0]));
            // EXCAN3 expects the class as text, EXCAN2 a bool.
            if (table.by_class)
                values.emplace_back(text_of(g.keys[1]));
            else
                values.emplace_back(as_int(g.keys[1]) != 0);
            values.push_back(key_value(g.keys[2]));
            // The total's position label begins with "o", so write_pupil_block would not take it
            // for a total; "x" makes it print as "celkom" in bold.
            if (table.blocks[b].level_total && text_of(g.keys[2]) == level_total_text)
                values.back() = "x";
            values.push_back(key_value(g.keys[3]));
            // A group with no values sums to 0 here.
            for (const Sum& sum : g.sums) values.emplace_back(as_double(sum.value()));
            out[b].push_back(std::move(values));
        }
    }
    return out;
}

std::int64_t selected_count(const Workspace& ws) {
    // pom holds the selected schools, and its row count is the number printed in the heading.
    return ws.count("pom");
}

bool run_pupil_table(data::Program& program, const std::filesystem::path& meno,
                     const PupilTable& table) {
    const Job job{program.cesta3, template_file, meno, program.ui, table.sheet};
    return run(job, [&](Zostava& zostava) {
        Sheet& sheet = zostava.xlsheet();
        const Workspace& ws = program.workspace;
        ANALZIAK(sheet, read_criteria(ws), selected_count(ws), table.zostava);
        // The heading is written first, then the blocks from row 25. A writer that returns 35
        // makes the next block start at row 37.
        int k = pupils_format_row + 1;
        for (const Rows& block : pupil_blocks(program, table))
            k = table.writer(sheet, block, k) + block_gap;
        finish_list(sheet, ListSheet::List);
    });
}

// Leaves caption and above_zero empty and level_total off; callers set these afterwards where a
// table needs them.
PupilBlock block(std::string first, std::string second, std::vector<std::string> sums) {
    return {std::move(first), std::move(second), {}, {}, std::move(sums)};
}

}  // namespace

// Fills the heading of a pupil table: the selection criteria, the number of schools in H1 and the
// description of the table in A19.
void ANALZIAK(Sheet& xlsheet, const Criteria& criteria, std::int64_t pocet,
              const std::string& zostava) {
    write_criteria(xlsheet, CriteriaBlock::Analyt, criteria);
    xlsheet.set("H1", static_cast<double>(pocet));
    xlsheet.set("A19", zostava);
}

int EXCAN1(Sheet& xlsheet, const Rows& ja, int k) {
    std::vector<bool> bold;
    // Finds the total rows by the "C" that begins their "Celkom" texts.
    for (const auto& r : ja) bold.push_back(text_of(r[0]).starts_with("C"));
    return write_block(xlsheet, schools_format_row, k, ja, bold);
}

int EXCAN2(Sheet& xlsheet, const Rows& ja, int k) {
    return write_pupil_block(xlsheet, ja, k, [](const Value& special) {
        // A cell that holds no bool counts as not special rather than failing.
        auto* flag = std::get_if<bool>(&special);
        return flag && *flag ? special_t : bezne;
    });
}

int EXCAN3(Sheet& xlsheet, const Rows& ja, int k) {
    return write_pupil_block(xlsheet, ja, k, [](const Value& category) {
        // "300" means an individually integrated pupil; any other class text prints as "zaradení".
        return text_of(category) == ordinary_class ? integr : zaradeni;
    });
}

bool ANALYT1(data::Program& program, const std::filesystem::path& meno) {
    const Job job{program.cesta3, template_file, meno, program.ui, "Anal 1"};
    return run(job, [&](Zostava& zostava) {
        Sheet& sheet = zostava.xlsheet();
        write_criteria(sheet, CriteriaBlock::Analyt1, read_criteria(program.workspace));
        // This sheet takes the school count in F1, unlike the pupil sheets, and has its own layout
        // of the criteria.
        sheet.set("F1", static_cast<double>(selected_count(program.workspace)));
        int k = schools_format_row + 1;
        for (const Rows& rows : school_count_blocks(program))
            k = EXCAN1(sheet, rows, k) + block_gap;
        finish_list(sheet, ListSheet::List);
    });
}

bool ANALYT2(data::Program& program, const std::filesystem::path& meno) {
    // All blocks share one list of sums, so the source selects these fields once. The block on
    // kindlen and lang combines three codes, since kindlen already joins kind and length.
    const auto sums = pupil_sums();
    return run_pupil_table(
        program, meno,
        {"Anal 2",
         "Podľa jednotlivých druhov štúdia, vyučovacieho jazyka odboru, dĺžky štúdia, postihu a v "
         "kombinácii druh štúdia + jazyk odboru, druh štúdia + dĺžka, druh štúdia + postih",
         Lists::KindDisabilityLanguage,
         {},
         false,
         {block("kind", "", sums), block("lang", "", sums), block("len", "", sums),
          block("dis", "", sums), block("kind", "lang", sums), block("kind", "len", sums),
          block("kindlen", "lang", sums), block("kind", "dis", sums)},
         EXCAN2});
}

bool ANALYT3(data::Program& program, const std::filesystem::path& meno) {
    const auto sums = pupil_sums();
    PupilTable table{"Anal 2",
                     "Podľa 5. pozície v kóde odboru, skupiny odborov,  kombinácia s druhom štúdia",
                     Lists::KindField,
                     {},
                     false,
                     {block("pos", "", sums), block("kind", "pos", sums), block("grp", "", sums),
                      block("pos", "grp", sums), block("kind", "grp", sums)},
                     EXCAN2};
    // Blocks 0 and 3 have the position label as their first key. In block 1 it is the second key,
    // and the total is recognised by its kind text instead.
    table.blocks[0].level_total = table.blocks[3].level_total = true;
    return run_pupil_table(program, meno, table);
}

bool ANALYT4(data::Program& program, const std::filesystem::path& meno) {
    const auto sums = pupil_sums();
    return run_pupil_table(program, meno,
                           {"Anal 2",
                            "Podľa jednotlivých odborov",
                            Lists::KindField,
                            {},
                            false,
                            {block("field", "", sums), block("kind", "field", sums)},
                            EXCAN2});
}

// With integ 1 the filter takes kinds below "500" without the special flag, which all fall into
// class "300". Any other value takes kinds above "500" or flagged records, which all fall into
// "500". Each of the two tables therefore shows a single class text.
bool ANALYT5(data::Program& program, const std::filesystem::path& meno, int integ) {
    struct Category {
        // The first of the two neighbouring columns that pair_sums reads for this category.
        int first_column;
        const char* caption;
    };
    static constexpr Category categories[] = {
        {5, "intelektovo nadaní"},         {7, "syndróm autizmu"},
        {9, "sluchové postihnutie"},       {11, "zrakové postihnutie"},
        {13, "telesné postihnutie"},       {15, "poruchy správania"},
        {17, "vývinové poruchy aktivity"}, {30, "vývinové poruchy učenia"},
        {32, "zo spolu žiaci zo SZP"}};
    // Kind "500" itself is neither below nor above "500": its ordinary classes enter neither.
    PupilTable table{
        "Anal 3",
        integ == 1 ? "Individuálne integrovaní žiaci podľa druhu štúdia a postihnutia"
                   : "Zaradení žiaci s iným postihnutím než je postih špeciálnej školy (triedy) "
                     "podľa druhu štúdia a postihnutia",
        Lists::KindField,
        Sql(integ == 1 ? "t.druhsk < " : "t.druhsk > ") +
            bound(std::string(data::special_kind_bound)) +
            Sql(integ == 1 ? " AND coalesce(t.special, 0) = 0" : " OR coalesce(t.special, 0) = 1"),
        true,
        {},
        EXCAN3};
    for (const Category& c : categories) {
        PupilBlock b = block("kind", "", pair_sums(c.first_column));
        // The caption stands as the second key in each row of the block and names the category, as
        // the kind alone would not tell the blocks apart.
        b.caption = c.caption;
        // Column 5 gives "p1101_05", the first field of the block's own sums: kinds without such
        // pupils do not appear, though records left out here add nothing to the later fields
        // either.
        b.above_zero = fmt::format("p1101_{:02}", c.first_column);
        table.blocks.push_back(std::move(b));
    }
    return run_pupil_table(program, meno, table);
}

bool ANALYT6(data::Program& program, const std::filesystem::path& meno) {
    // Columns 3 and 4 of the rows 01 to 09; only records with p1101_03 above 0 enter.
    PupilBlock b = block("kind", "", pair_sums(3));
    b.above_zero = "p1101_03";
    return run_pupil_table(
        program, meno,
        {"Anal 3", "Opakujúci žiaci podľa druhu štúdia", Lists::KindField, {}, false, {b}, EXCAN2});
}

bool ANALYT7(data::Program& program, const std::filesystem::path& meno) {
    PupilBlock b = block("kind", "", practice_sums());
    // The same field is also the first sum; pupil_source selects it only once.
    b.above_zero = "p1101_01";
    return run_pupil_table(program, meno,
                           {"Anal 4",
                            "Žiaci v odbornom výcviku, praxi podľa druhu štúdia",
                            Lists::KindField,
                            {},
                            false,
                            {b},
                            EXCAN2});
}

}  // namespace outputs
