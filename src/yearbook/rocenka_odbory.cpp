// The field-of-study tables tab9, tab12 and tab9sp and their writer.

#include <map>
#include <stdexcept>
#include <tuple>

#include "data/cells.h"
#include "data/tables.h"
#include "data/vocab.h"
#include "outputs/kriteria.h"
#include "outputs/zostava.h"
#include "platform/table/text.h"
#include "yearbook/lookup.h"
#include "yearbook/rocenka.h"
#include "yearbook/vyber.h"

namespace yearbook {

// Builds the field-of-study tables from one query over `bqnc` and writes them to a sheet.
// `run_field_table` picks the template and sheet and, inside the output job, hands the result of
// `field_rows` to `write_field_rows`. `field_rows` adds each record that has both a field and a
// language entry to seven keyed sums, from the national total down to the single field, and then
// sorts the sums. The writer depends on that order, because it starts a new heading wherever the
// founder group or the level differs from the row before. The three condition strings act as
// selectors and are compared whole.
const std::string state_preforma = R"(in ("801","802","803","321"))";
const std::string church_preforma = R"(in ("721"))";
const std::string private_preforma = R"(not in ("801","802","803","321","721"))";

namespace {

using platform::table::as_double;
using platform::table::as_text;
using platform::table::bound;
using platform::table::bound_list;
using platform::table::sk_compare;
using platform::table::Sql;
using platform::table::trim;

constexpr int odbor_width = 60;
// These texts also take part in the sort by `odbor`: a total starting with "S" or "s" comes before
// "z toho ženy", so the women's row lands below its total. Rewording one can change the row order.
constexpr const char* national = "Slovenská republika";
constexpr const char* girls_row_label = "z toho ženy";
constexpr const char* level_total_text = "spolu za druh štúdia";
constexpr const char* special_practical = "Zvlášť upravené učebné plány, praktická škola";

// The founder condition as a test with bound codes; `preforma` is never pasted into SQL.
Sql founder_test(const std::string& preforma) {
    const Sql state = bound_list(data::founder_forms(data::FounderGroup::state));
    const Sql church = bound_list(data::founder_forms(data::FounderGroup::church));
    // The text must match one of the three constants character for character, blanks included. The
    // private test negates both lists together, so a founder form found in neither list counts as
    // private.
    if (preforma == state_preforma) return Sql("sk_in(t.formaz, ") + state + Sql(")");
    if (preforma == church_preforma) return Sql("sk_in(t.formaz, ") + church + Sql(")");
    if (preforma == private_preforma)
        return Sql("NOT sk_in(t.formaz, ") + state + Sql(", ") + church + Sql(")");
    throw std::invalid_argument("unknown founder condition " + preforma);
}

// For the special table the level "1P" has its own name, which is tested before the general list.
// A level the list doesn't know gets an empty name, not an error.
std::string level_name(FieldTable table, const std::string& level) {
    if (table == FieldTable::tab9sp && level == "1P") return special_practical;
    const data::StudyLevel* l = data::level_of(level);
    return l ? l->capitalised : "";
}

using Key = std::tuple<std::string, std::string, std::string, std::string, std::string, std::string,
                       std::string, std::string, std::string, std::string>;

}  // namespace

std::vector<FieldRow> field_rows(data::Program& program, FieldTable table,
                                 const std::string& preforma, const std::string& druhnaz) {
    auto& ws = program.workspace;
    // Without a built selection the join below would name a table that doesn't exist, so the
    // special table simply has no rows.
    if (table == FieldTable::tab9sp && !ws.has_table(selection_table)) return {};
    const std::string odborst = data::use_code_list(program, data::CodeList::odborst);
    const std::string jazykst = data::use_code_list(program, data::CodeList::jazykst);
    Sql sql = Sql("SELECT t.rok, ") +
              (table == FieldTable::tab9sp ? Sql("s.druhnaz") : bound(druhnaz)) +
              Sql(", t.formaz, t.p1100_a, t.p1100_b, t.p1100_c, t.p1100_d, t.p1100_e, '', "
                  "'', t.p1101_01, t.p1101_02");
    // The loops fix the positions read further down: r[12] to r[19] are rows 2 to 9 of column 1,
    // r[20] to r[27] the same rows of column 2, and the four fields appended next are r[28] to
    // r[31]. The two empty texts at r[8] and r[9] are not read but hold their places, so adding or
    // dropping a column shifts every later index.
    for (int column : {1, 2})
        for (int row = 2; row <= 9; ++row)
            sql += Sql(", ") + platform::table::field("t", data::cell_name(11, row, column));
    sql += ", t.p1101_19, t.p1101_20, t.p1101_21, t.p1101_22 FROM bqnc t";
    if (table == FieldTable::tab9sp)
        // Each record once, whatever the number of its school's disability groups.
        sql += Sql(" JOIN (SELECT DISTINCT kodsko, special, druhnaz FROM ") +
               platform::table::name(selection_table) +
               Sql(") s ON s.kodsko = t.kodsko AND t.special = s.special");
    // The school total record is left out because its pupils would otherwise be added a second
    // time, on top of the school's field records.
    sql += Sql(" WHERE t.p1100_a <> ") + bound(std::string(data::school_total_code())) +
           Sql(" AND t.formas = ") +
           bound(std::string(table == FieldTable::tab12 ? data::external_form : data::day_form));
    if (table == FieldTable::tab9) sql += " AND t.special = 0";
    if (table != FieldTable::tab9sp) {
        const KindChoice* choice = kind_choice(program.predruh);
        if (!choice) return {};
        sql += Sql(" AND sk_in(t.druhsk, ") + bound_list(choice->codes) + Sql(")");
    }
    sql += Sql(" AND ") + founder_test(preforma);

    // Inner joins with the field and language lists: a record either lacks is left out.
    const CodeLookup fields(ws, odborst, "kod", {"kod_s", "nazov_s"});
    const CodeLookup languages(ws, jazykst, "kod", {"skratka"});
    std::map<Key, std::array<double, 14>> merged;
    for (const auto& r : ws.query(sql)) {
        const auto* field = fields.find(as_text(r[3]));
        const auto* language = languages.find(as_text(r[7]));
        if (!field || !language) continue;
        const std::string rok = as_text(r[0]), name = as_text(r[1]);
        const std::string formanaz = data::founder_group_name(data::founder_group(as_text(r[2])));
        const std::string p1100_a = as_text(r[3]), p1100_b = as_text(r[4]);
        const std::string level = as_text(r[5]).substr(0, 2);
        const std::string druhst = level_name(table, level);
        // A found entry holds its columns in the order the lookup was given them: [0] is `kod_s`
        // and [1] is `nazov_s`.
        const std::string &kod_s = (*field)[0], &nazov_s = (*field)[1];
        // The women's values exist only at positions 2 to 9. The other six stay 0 and are written
        // as 0 in the women's rows.
        std::array<double, 14> totals{}, girls{};
        totals[0] = as_double(r[10]);
        totals[1] = as_double(r[11]);
        for (int y = 0; y < 8; ++y) {
            totals[2 + y] = as_double(r[12 + y]);
            girls[2 + y] = as_double(r[20 + y]);
        }
        for (int i = 0; i < 4; ++i) totals[10 + i] = as_double(r[28 + i]);
        // The map creates a missing entry with fourteen zeros, so the first record of a key needs
        // no special case.
        auto add = [&](Key key, const std::array<double, 14>& values) {
            auto& sum = merged[key];
            for (int i = 0; i < 14; ++i) sum[i] += values[i];
        };
        // The text is fitted to its width before it enters the key, so two texts that are equal
        // after fitting share one row when the other parts agree.
        auto key = [&](std::string lev, std::string dst, std::string ks, std::string ns,
                       std::string odbor, std::string d = {}, std::string skratka = {}) {
            return Key{rok, name,   formanaz, lev,
                       dst, ks,     ns,       outputs::fit_width(odbor, odbor_width),
                       d,   skratka};
        };
        // A record with p1101_01 = 30 adds 30 to s[0] of four rows: the national total, the level
        // total, the "spolu" row of its `kod_s` and its own field row. The three women's rows get
        // 0 there. Because each sum is fed directly from the records, no total is derived from
        // other rows.
        add(key("00", "", "zz", "", national), totals);
        add(key("00", "", "zz", "", girls_row_label), girls);
        add(key(level, druhst, "xx", "", level_total_text), totals);
        add(key(level, druhst, "xx", "", girls_row_label), girls);
        add(key(level, druhst, kod_s, nazov_s, "spolu " + kod_s + " " + nazov_s), totals);
        add(key(level, druhst, kod_s, nazov_s, girls_row_label), girls);
        add(key(level, druhst, kod_s, nazov_s, p1100_a + " " + p1100_b, as_text(r[6]),
                (*language)[0]),
            totals);
    }
    std::vector<FieldRow> rows;
    for (const auto& [k, s] : merged) {
        FieldRow row;
        std::tie(row.rok, row.druhnaz, row.formanaz, row.level, row.druhst, row.kod_s, row.nazov_s,
                 row.odbor, row.p1100_d, row.skratka) = k;
        row.s = s;
        rows.push_back(std::move(row));
    }
    // Founder groups descend, so "Štátne" precedes "Cirkevné". Levels descend too, which puts the
    // national level "00" last, while `kod_s` ascends, so the level total "xx" follows codes that
    // begin with a digit. Rows that compare equal keep the order of the map.
    std::stable_sort(rows.begin(), rows.end(), [](const FieldRow& a, const FieldRow& b) {
        if (int c = sk_compare(a.formanaz, b.formanaz)) return c > 0;
        if (int c = sk_compare(a.level, b.level)) return c > 0;
        if (int c = sk_compare(a.kod_s, b.kod_s)) return c < 0;
        if (int c = sk_compare(a.odbor, b.odbor)) return c < 0;
        if (int c = sk_compare(a.p1100_d, b.p1100_d)) return c > 0;
        if (int c = sk_compare(a.skratka, b.skratka)) return c > 0;
        if (int c = sk_compare(a.rok, b.rok)) return c < 0;
        return sk_compare(a.druhnaz, b.druhnaz) < 0;
    });
    return rows;
}

void write_field_rows(Sheet& sheet, const std::vector<FieldRow>& rows) {
    // With no rows there is no first row to take the heading from, and the border range at the end
    // would become "A5:Q4".
    if (rows.empty()) return;
    sheet.set_text(1, 1,
                   std::string(trim(rows.front().druhnaz)) + " k 15. 9. " +
                       std::string(trim(rows.front().rok)));
    int k = 5;
    const FieldRow* last = nullptr;
    for (const FieldRow& r : rows) {
        if (!last || r.formanaz != last->formanaz) sheet.set_text(k++, 1, trim(r.formanaz));
        // Levels are told apart by name, not by code. The national rows have an empty name:
        // nothing is written for it, but `k` still moves on, which leaves an empty row above them.
        if (!last || r.druhst != last->druhst) {
            const std::string name(trim(r.druhst));
            if (!name.empty()) sheet.set_text(k, 1, name);
            ++k;
        }
        sheet.set_text(k, 1, trim(r.odbor));
        if (!r.p1100_d.empty()) sheet.set_text(k, 2, r.p1100_d);
        if (!r.skratka.empty()) sheet.set_text(k, 3, r.skratka);
        // s[0] goes to column 4 (D) and s[13] to column 17 (Q).
        for (int i = 0; i < 14; ++i) sheet.set_number(k, 4 + i, r.s[i]);
        ++k;
        last = &r;
    }
    // Every written row, the names of the founder group and the levels included, in the grid.
    sheet.set_borders("A5:Q" + std::to_string(k - 1), platform::sheet::BorderLine::Thin,
                      platform::sheet::BorderLine::Thin);
    sheet.select(1, 1);
}

bool run_field_table(data::Program& program, FieldTable table, const std::string& preforma,
                     const std::filesystem::path& meno) {
    // The special table needs no chosen kind, since its kind names come from the selection table.
    // `choice` may therefore be null below, which is why it is tested before the caption is read.
    const KindChoice* choice = kind_choice(program.predruh);
    if (table != FieldTable::tab9sp && !choice) return false;
    const bool special = table == FieldTable::tab9sp;
    const outputs::Job job{program.cesta3, special ? "Rocenka2.xlsm" : "Rocenka.xlsm", meno,
                           program.ui, table == FieldTable::tab12 ? "Tab12" : "Tab9"};
    return outputs::run(job, [&](outputs::Zostava& zostava) {
        write_field_rows(zostava.xlsheet(),
                         field_rows(program, table, preforma, choice ? choice->caption : ""));
    });
}

}  // namespace yearbook
