#include "checks/intertable/kontr_m4.h"

#include <span>
#include <string>

#include "checks/intertable/kit.h"
#include "checks/rule_pieces.h"
#include "data/cells.h"

namespace checks {

namespace {

// The pupils of one kind of study that a row of table 08 covers: the rows of table 11 (1 all
// years, 2 to 9 the years 1 to 8) summed for each record, and the lengths of study it is
// restricted to.
struct KindPupils {
    const char* kind;
    std::vector<int> rows11;
    std::vector<const char*> lengths = {};
};

struct LearnersRow {
    int row;  // of table 08
    std::vector<KindPupils> kinds;
    bool twice;  // each pupil learns two languages: column 09 at least twice the pupils
};

const std::vector<LearnersRow>& learners_rows() {
    static const std::vector<LearnersRow> rows = {
        {1, {{"3G8", {2, 3, 4, 5}}, {"3G6", {2, 3}}}, false},
        {2, {{"3GX", {1}}, {"3G8", {6, 7, 8, 9}}, {"3G6", {4, 5, 6, 7}}}, true},
        {3, {{"3VX", {1}}}, false},
        {4, {{"6V8", {2, 3, 4, 5}}}, false},
        {5, {{"6V8", {6, 7, 8, 9}}}, false},
        {6, {{"6VX", {1}}}, false},
        {7, {{"5VX", {1}}}, false},
        {8, {{"4VX", {1}}}, false},
        {9, {{"2VX", {1}, {"3", "4"}}}, false},
        {10, {{"2VX", {1}, {"1", "2"}}}, false},
        {11, {{"1PX", {1}}}, false},
    };
    return rows;
}

constexpr const char* aggregate_table = "pom3";
constexpr const char* learners_table = "pom4";
constexpr const char* joined_table = "pom5";
constexpr int no_language_column = 8;
constexpr int total_column = 9;

// The pupil sum z of a row: per record the sum of its kind's years, where that sum is above 0,
// summed by school, form of study and special flag. Summing the kinds of a row apart first and
// then together gives the same sums.
Build pupils_of(const LearnersRow& row) {
    std::vector<Sql> cases, enters;
    for (const KindPupils& k : row.kinds) {
        std::vector<std::string> years;
        for (int r11 : k.rows11) years.push_back(data::cell_name(11, r11, 1));
        Sql of_kind = whole(t("p1100_c"), k.kind);
        if (!k.lengths.empty())
            of_kind =
                all({of_kind, t("p1100_d") + Sql(" IN (") + bound_list(k.lengths) + Sql(")")});
        cases.push_back(Sql("WHEN ") + of_kind + Sql(" THEN ") + sum("t", years));
        enters.push_back(all({of_kind, sum("t", years) + Sql(" > 0")}));
    }
    return aggregate(aggregate_table, source('C'),
                     all({whole(t("formas"), data::day_form), any(enters)}), pupil_keys(),
                     {{"z", Sql("CASE ") + joined(cases, " ") + Sql(" END")}});
}

std::string cell08(int row, int column) {
    return data::cell_name(8, row, column);
}

Build learners_of(const LearnersRow& row) {
    NamedList columns = other_side_keys();
    for (int column = 1; column <= total_column; ++column)
        columns.push_back({cell08(row.row, column), t(cell08(row.row, column))});
    return selection(
        learners_table, source('B'),
        all({whole(t("formas"), data::day_form), t(cell08(row.row, total_column)) + Sql(" > 0")}),
        columns);
}

}  // namespace

std::vector<Rule> MEDZI8(const RuleContext&) {
    Rules r;
    const Sql from = scratch(joined_table);
    const Sql z = t("z");
    for (const LearnersRow& row : learners_rows()) {
        // Both orders of the join hold the same records: one table serves every rule.
        const std::vector<Build> builds = {
            pupils_of(row), learners_of(row),
            full_join(joined_table, aggregate_table, learners_table,
                      {{"kodsko", other_school}, {"special", other_special}})};
        const Designation label = odbor(language_row_label(row.row));
        auto pupil_side = [&](int column) {
            return with(keys(), {label, riadok(column_label(column))});
        };
        const Sql none_learn = t(cell08(row.row, no_language_column));
        for (int column = 1; column < no_language_column; ++column)
            r.add("M08001", from,
                  t(cell08(row.row, column)) + Sql(" > ") + z + Sql(" - ") + none_learn,
                  pupil_side(column), builds);
        r.add("M08001", from, none_learn + Sql(" > ") + z, pupil_side(no_language_column), builds);
        const Sql total = t(cell08(row.row, total_column));
        r.add("M08002", from, any({z + Sql(" > ") + total, t(other_school) + Sql(" IS NULL")}),
              pupil_side(total_column), builds);
        if (row.twice)
            r.add("M08004", from, Sql("2 * ") + z + Sql(" > ") + total, pupil_side(total_column),
                  builds);
        r.add("M08003", from, t("kodsko") + Sql(" IS NULL"),
              {{"kodsko", t(other_school)},
               {"formas", t(other_form)},
               {"special", t(other_special)},
               label},
              builds);
    }
    return std::move(r.list);
}

}  // namespace checks
