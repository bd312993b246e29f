#include "checks/logical/kontr_l3.h"

#include <string>
#include <vector>

#include "checks/rule_pieces.h"
#include "data/cells.h"
#include "data/fields.h"

namespace checks {

namespace {

using data::AgeColumn;

constexpr int first_age_row = 1;
constexpr int total_row = data::age_total_row;

Sql age_cell(std::string_view alias, int row, AgeColumn column, const char* suffix = "") {
    return sum(alias, {data::age_cell_name(row, column) + suffix});
}
Sql all_pupils(int row) {
    return age_cell("t", row, AgeColumn::all);
}
Sql span_of_all(int last_row) {
    std::vector<std::string> names;
    for (int row = first_age_row; row <= last_row; ++row)
        names.push_back(data::age_cell_name(row, AgeColumn::all));
    return sum("t", names);
}

Columns record_columns() {
    return with(keys(), {{"druhst", t("p1200_a")}, {"odbor", t("kto")}});
}
Columns in_row(const Columns& columns, int row) {
    return with(columns, {riadok(data::row_designation(12, row))});
}

// ---- Pair tables ----------------------------------------------------------------------------

// A part category with the whole category that holds it; only kinds whose last character is
// (or is not) one of kind_ends take part, when kind_ends is given.
struct Pairing {
    const char* table;
    const char* whole;
    const char* part;
    std::vector<const char*> kind_ends;
    bool ends_in = false;
};

// Every record of the whole, paired with every record of the part of the same school, form,
// special flag and kind of study; the columns of the whole carry the suffix _a, the part's _b.
// A null special flag pairs with nothing.
Build pair_build(const Pairing& p) {
    std::vector<Sql> columns;
    for (const auto& [alias, suffix] : {std::pair{"w", "_a"}, std::pair{"p", "_b"}})
        for (const data::FieldSpec& f : data::input_table(data::InputTable::BQN_01D).fields)
            columns.push_back(field(alias, f.name) + Sql(" AS ") +
                              field("", std::string(f.name) + suffix));
    std::vector<Sql> conditions = {is(field("w", "kto"), text(p.whole)),
                                   is(field("p", "kto"), text(p.part))};
    if (!p.kind_ends.empty()) {
        const Sql end = last_char(field("w", "p1200_a"));
        conditions.push_back(p.ends_in ? one_of(end, p.kind_ends) : none_of(end, p.kind_ends));
    }
    const Sql select = Sql("SELECT ") + joined(columns, ", ") + Sql(" FROM ") + copy_of('D') +
                       Sql(" w JOIN ") + copy_of('D') + Sql(" p ON ") +
                       all({same_school("p", "w"), is(field("p", "formas"), field("w", "formas")),
                            field("p", "special") + Sql(" = ") + field("w", "special"),
                            is(field("p", "p1200_a"), field("w", "p1200_a"))}) +
                       Sql(" WHERE ") + all(conditions) + Sql(" ORDER BY w.rowid, p.rowid");
    return {p.table, select};
}

Columns pair_columns() {
    return {{"kodsko", t("kodsko_a")},
            {"formas", t("formas_a")},
            {"special", t("special_a")},
            {"druhst", t("p1200_a_a")},
            {"odbor", t("kto_b")}};
}

Sql whole(int row, AgeColumn column) {
    return age_cell("t", row, column, "_a");
}
Sql part(int row, AgeColumn column) {
    return age_cell("t", row, column, "_b");
}

// The part above its whole.
Sql above_whole(int row) {
    return any({part(row, AgeColumn::all) + Sql(" > ") + whole(row, AgeColumn::all),
                part(row, AgeColumn::girls) + Sql(" > ") + whole(row, AgeColumn::girls)});
}
Sql girls_and_boys_of(int row) {
    return girls_and_boys(whole(row, AgeColumn::all), whole(row, AgeColumn::girls),
                          part(row, AgeColumn::all), part(row, AgeColumn::girls));
}

// Each code on every row of every pair table of its build, row by row.
void pair_rules(Rules& r, const std::vector<Pairing>& pairings, const char* above_code,
                const char* girls_code) {
    std::vector<Build> builds;
    for (const Pairing& p : pairings) builds.push_back(pair_build(p));
    for (auto [code, condition] :
         {std::pair{above_code, &above_whole}, std::pair{girls_code, &girls_and_boys_of}})
        for (int row = first_age_row; row <= total_row; ++row)
            for (std::size_t i = 0; i < pairings.size(); ++i)
                r.add(code, Sql(platform::table::sql_name(pairings[i].table) + " t"),
                      condition(row), in_row(pair_columns(), row), {builds[i]});
}

// ---- Age rules ------------------------------------------------------------------------------

enum class Ages {
    pupils,     // every category but the graduates
    lower,      // categories ending in "14" or "VO"
    upper,      // categories ending in "58"
    graduates,  // "ABSO"
};

// For a kind and a group of categories: no pupils in rows 01 to zero_last (0: no such span), at
// most bound_limit in the bound row.
struct AgeRule {
    const char* kind;
    Ages ages;
    int zero_last;
    int bound;
};

constexpr const char* graduates_category = "ABSO";
constexpr int bound_limit = 3;

// Kind by kind, in their order.
constexpr AgeRule age_rules[] = {
    {"1PX", Ages::pupils, 5, 6},    {"1PX", Ages::graduates, 7, 8},
    {"2VX", Ages::pupils, 5, 6},    {"2VX", Ages::graduates, 7, 8},
    {"3GX", Ages::pupils, 4, 5},    {"3GX", Ages::graduates, 8, 9},
    {"3VX", Ages::pupils, 5, 6},    {"3VX", Ages::graduates, 9, 10},
    {"4VX", Ages::pupils, 7, 8},    {"4VX", Ages::graduates, 9, 10},
    {"5VX", Ages::pupils, 9, 10},   {"5VX", Ages::graduates, 10, 11},
    {"6VX", Ages::pupils, 9, 10},   {"6VX", Ages::graduates, 10, 11},
    {"3G6", Ages::lower, 0, 1},     {"3G6", Ages::upper, 4, 5},
    {"3G6", Ages::graduates, 8, 9}, {"3G8", Ages::lower, 0, 1},
    {"3G8", Ages::upper, 4, 5},     {"3G8", Ages::graduates, 8, 9},
    {"6V8", Ages::lower, 0, 1},     {"6V8", Ages::upper, 5, 6},
    {"6V8", Ages::graduates, 8, 9},
};

Sql categories(Ages ages) {
    const Sql ending = last_chars(t("kto"), 2);
    static const std::vector<const char*> lower_ends = {"14", "VO"};
    switch (ages) {
        case Ages::pupils:
            return is_not(t("kto"), text(graduates_category));
        case Ages::lower:
            return one_of(ending, lower_ends);
        case Ages::upper:
            return is(ending, text("58"));
        case Ages::graduates:
            return is(t("kto"), text(graduates_category));
    }
    return Sql("0");
}

void age_rule(Rules& r, const AgeRule& a) {
    const bool graduates = a.ages == Ages::graduates;
    const Sql of_kind = all({is(t("p1200_a"), text(a.kind)), categories(a.ages)});
    if (a.zero_last > 0)
        r.add(graduates ? "L12009" : "L12007", source('D'),
              all({of_kind, span_of_all(a.zero_last) + Sql(" > 0")}), record_columns());
    r.add(graduates ? "L12010" : "L12008", source('D'),
          all({of_kind, all_pupils(a.bound) + Sql(" > ") + bound(std::int64_t{bound_limit})}),
          record_columns());
}

// Graduates in rows 09 and 10; each rule reports on its own, so one record can be reported
// up to three times.
void graduates_rules(Rules& r) {
    const Sql graduates = is(t("kto"), text(graduates_category));
    const Sql rows_9_10 = all_pupils(9) + Sql(" + ") + all_pupils(10);
    const Sql of_3 = is(t("p1200_a"), text("3"));
    r.add("L12011", source('D'),
          all({graduates, is(t("p1200_a"), text("3GX")), rows_9_10 + Sql(" > 5")}),
          record_columns());
    r.add("L12011", source('D'), all({graduates, of_3, rows_9_10 + Sql(" <> 0")}),
          record_columns());
    r.add("L12011", source('D'),
          all({graduates, of_3, all_pupils(total_row) + Sql(" = ") + all_pupils(10)}),
          record_columns());
}

}  // namespace

std::vector<Rule> LOGIC3(const RuleContext&) {
    Rules r;
    for (int row = first_age_row; row <= total_row; ++row)
        r.add("L12001", source('D'),
              age_cell("t", row, AgeColumn::girls) + Sql(" > ") + all_pupils(row),
              in_row(record_columns(), row));

    const std::vector<const char*> six_and_eight = {"6", "8"};
    pair_rules(r,
               {{"pom1", "STUD", "NOVO", six_and_eight, false},
                {"pom2", "ST14", "NOVO", six_and_eight, true}},
               "L12002", "L12003");
    pair_rules(
        r,
        {{"pom1", "STUD", "INTG", {}}, {"pom2", "ST14", "IN14", {}}, {"pom3", "ST58", "IN58", {}}},
        "L12004", "L12005");

    r.add("L12006", source('D'),
          all({is(t("formas"), text("E")), is(t("kto"), text("IN")),
               all_pupils(total_row) + Sql(" > 0")}),
          record_columns());
    for (const AgeRule& a : age_rules) age_rule(r, a);
    graduates_rules(r);
    return std::move(r.list);
}

}  // namespace checks
