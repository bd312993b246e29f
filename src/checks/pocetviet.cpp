/*
 * Counts schools by setting register rows and `bqn` rows side by side in one query. Each source
 * row becomes a 1 in one of two count columns; its founder form, school kind and language are
 * recoded into groups by CASE expressions, and the rows are filtered, grouped and summed.
 * `record_counts` builds and runs that query, and `POCETVIET` writes its result into the workbook
 * in the order received. The register is loaded here, but `bqn` must already stand in the
 * workspace.
 */
#include "checks/pocetviet.h"

#include <algorithm>

#include <fmt/format.h>

#include "data/fields.h"
#include "data/tables.h"
#include "data/vocab.h"
#include "outputs/kriteria.h"
#include "outputs/zostava.h"
#include "platform/table/text.h"

namespace checks {

namespace {

using data::FounderGroup;
using platform::table::as_int;
using platform::table::as_text;
using platform::table::fit_width;
using platform::table::sql_name;

// Languages beginning with `first` and not ending in "0" count as `as`.
struct LanguageRecode {
    // Compared with the first character alone.
    const char* first;
    const char* as;
};
// "21" starts with "2" and does not end in "0", so it counts as "20B"; "20" keeps its own code.
constexpr LanguageRecode language_recodes[] = {{"2", "20B"}, {"3", "30B"}};
// The last character of a language that keeps its code.
constexpr const char* unmixed = "0";

// Founder groups of the counts: every form not listed here is private, "321" included.
struct FounderCount {
    std::vector<std::string> forms;
    FounderGroup group;
};
const FounderCount founder_counts[] = {{{"801", "802", "803"}, FounderGroup::state},
                                       {{"721"}, FounderGroup::church}};
// This becomes the ELSE of the founder CASE, so a form that no WHEN catches lands here and its
// school is still counted.
constexpr FounderGroup other_founders = FounderGroup::private_;

// School-kind groups of the counts: by the beginning of the kind, or by a range of kinds.
struct KindCount {
    const char* prefix;  // nullptr: the range
    const char* name;
};
// The CASE takes the first WHEN that holds, in this order, so the range is tried only for kinds
// that none of the prefixes caught.
constexpr KindCount kind_counts[] = {{"32", "Gymnázium"},
                                     {"33", "Konzervatórium"},
                                     {"34", "Stredná športová škola"},
                                     {"4", "Stredná odborná škola"},
                                     {nullptr, "Špeciálna SŠ"}};
// Exclusive and compared as text: "699" is still below it, "700" is not.
constexpr const char* special_below = "700";

// The group names take the width of the register's town column.
int group_width(const platform::table::Workspace& ws) {
    // The width the loaded table really has comes first, with the name tried in both spellings
    // because `==` tells case apart. The field specification is the fallback, then 30.
    for (const auto& field : ws.fields(data::school_register().name))
        if (field.name == "adrobe" || field.name == "ADROBE") return field.width;
    const auto* spec = data::find_field(data::school_register().fields, "adrobe");
    return spec ? spec->width : 30;
}

// Both halves of the UNION ALL select this same list, since SQL matches their columns by position
// and not by name.
constexpr char count_columns[] = "\"pozn\", \"icrkoko\", \"druhsk\", \"formaz\", \"vyujaz\"";

}  // namespace

std::vector<RecordCount> record_counts(data::Program& program, const BatchFilter& filter) {
    data::use_table(program, data::school_register().name, program.cesta1,
                    data::school_register().file);
    auto& ws = program.workspace;
    const int width = group_width(ws);
    Sql language = "CASE";
    for (const auto& l : language_recodes)
        language += Sql(" WHEN substr(vyujaz, 1, 1) = ") + bound(std::string(l.first)) +
                    Sql(" AND substr(vyujaz, -1) <> ") + bound(std::string(unmixed)) +
                    Sql(" THEN ") + bound(std::string(l.as));
    // A language that no WHEN caught passes through unchanged.
    language += " ELSE vyujaz END";

    Sql founder = "CASE";
    for (const auto& f : founder_counts)
        founder += Sql(" WHEN sk_in(formaz, ") + bound_list(f.forms) + Sql(") THEN ") +
                   bound(fit_width(data::founder_group_name(f.group), width));
    founder += Sql(" ELSE ") + bound(fit_width(data::founder_group_name(other_founders), width)) +
               Sql(" END");

    // `sk_eq` compares only as far as the shorter operand reaches, so the prefix "32" also matches
    // "321". The range needs whole-text order instead, hence COLLATE BINARY on both of its bounds.
    Sql kind = "CASE";
    for (const auto& k : kind_counts) {
        if (k.prefix)
            kind += Sql(" WHEN sk_eq(druhsk, ") + bound(std::string(k.prefix)) + Sql(")");
        else
            kind += Sql(" WHEN (druhsk COLLATE BINARY) > ") +
                    bound(std::string(data::special_kind_bound)) +
                    Sql(" AND (druhsk COLLATE BINARY) < ") + bound(std::string(special_below));
        kind += Sql(" THEN ") + bound(fit_width(k.name, width));
    }
    // A kind outside the groups gets a blank name and is counted in a group of its own rather than
    // dropped.
    kind += Sql(" ELSE ") + bound(fit_width("", width)) + Sql(" END");

    // UNION ALL matters: a plain UNION would merge two schools with the same five codes into one
    // row and lower the count. The condition is applied to `g`, so it can read only the columns
    // `g` passes on, with `vyujaz` already recoded there.
    const std::string source = fmt::format(
        "WITH t AS (SELECT {0}, 1 AS pocetr, 0 AS pocets FROM {1} "
        "UNION ALL SELECT {0}, 0, 1 FROM \"bqn\"), "
        "g AS (SELECT pozn, icrkoko, druhsk, formaz, ",
        count_columns, sql_name(data::school_register().name));
    const Sql sql =
        Sql(source) + language + Sql(" AS vyujaz, ") + founder + Sql(" AS nazzria, ") + kind +
        Sql(" AS nazdru, pocetr, pocets FROM t) "
            "SELECT pozn, substr(icrkoko, 1, 1) AS kraj, nazzria, nazdru, vyujaz, sum(pocetr), "
            "sum(pocets) FROM g WHERE ") +
        batch_condition(filter, "g") +
        Sql(" GROUP BY pozn COLLATE SK, kraj COLLATE SK, nazzria COLLATE SK, nazdru COLLATE SK, "
            "vyujaz COLLATE SK "
            "ORDER BY pozn COLLATE SK, kraj COLLATE SK, nazzria COLLATE SK DESC, "
            "nazdru COLLATE SK, vyujaz COLLATE SK");

    std::vector<RecordCount> out;
    // The positions follow the SELECT list and fill `RecordCount` in the order of its members, so
    // a column added to one must be added to the other.
    for (const auto& row : ws.query(sql))
        out.push_back({as_text(row.at(0)), as_text(row.at(1)), as_text(row.at(2)),
                       as_text(row.at(3)), as_text(row.at(4)), as_int(row.at(5)),
                       as_int(row.at(6))});
    return out;
}

// The counts stand from row 7 in columns A to G.
constexpr int first_list_row = 7;
// Five text columns and two number columns.
constexpr int column_count = 7;

bool POCETVIET(data::Program& program, const BatchFilter& filter,
               const std::filesystem::path& meno) {
    // The query and the captions are finished before the job starts, so the callback only writes
    // cells.
    const auto counts = record_counts(program, filter);
    const Captions names = captions(filter);
    outputs::Job job{program.cesta3, "Vety.xlsm", meno, program.ui, ""};
    return outputs::run(job, [&](outputs::Zostava& z) {
        outputs::Sheet& sheet = z.xlsheet();
        sheet.show_gridlines(true);
        int row = first_list_row;
        for (const auto& c : counts) {
            const std::string* texts[] = {&c.pozn, &c.kraj, &c.nazzria, &c.nazdru, &c.vyujaz};
            int column = 1;
            for (const auto* text : texts) sheet.set_text(row, column++, *text);
            sheet.set_number(row, column++, double(c.pocetr));
            sheet.set_number(row, column, double(c.pocets));
            // After the loop `row` is one past the last count: three counts leave it at 10 and the
            // grid covers A7:G9. Without counts it stays 7 and no grid is drawn.
            ++row;
        }
        // The counts in the grid of their heading.
        if (row > first_list_row)
            sheet.set_borders(
                platform::sheet::range_address({first_list_row, 1, row - 1, column_count}),
                platform::sheet::BorderLine::Thin, platform::sheet::BorderLine::Thin);
        // The captions go to E2, E3 and E4, above the first count.
        sheet.set_text(2, 5, names.nazkraj);
        sheet.set_text(3, 5, names.nazdruh);
        sheet.set_text(4, 5, names.nazzriad);
    });
}

}  // namespace checks
