/*
 * Turns each of the rows 0701 to 0706 into a list of builds and a set of rules. The builds sum the
 * pupils, pick the records with classes and join the two, and each tested column of the row then
 * adds its rules with those builds attached. Only the first row builds the pupil sums; the later
 * rows read the table it leaves.
 */
#include "checks/intertable/kontr_m2.h"

#include "checks/intertable/class_rules.h"
#include "checks/intertable/kit.h"
#include "data/cells.h"

namespace checks {

namespace {

using namespace classes;

struct DayRow {
    int row;           // of table 07
    const char* kind;  // of study
    bool year_bounds;  // bands 3 and 4 take their year-column lower bound in the year columns
};
constexpr DayRow day_rows[] = {
    {1, "3G8", true}, {2, "3G6", true}, {3, "3GX", true},
    {4, "3VX", true}, {5, "6V8", true}, {6, "6VX", false},
};

constexpr int total_column = 9;
constexpr int language_column = 10;
constexpr int missing_classes_threshold = 10;

}  // namespace

Build day_pupil_aggregate_build() {
    Build b = pupil_aggregate({day_fields(), GroupBy::kind_and_school, true});
    b.table = day_pupil_aggregate;
    return b;
}

std::vector<Rule> MEDZI7A(const RuleContext&) {
    Rules r;
    for (const DayRow& d : day_rows) {
        const std::vector<int> columns = tested_columns(d.row);
        std::vector<std::string> cells;
        for (int column : columns) cells.push_back(data::cell_name(7, d.row, column));
        cells.push_back(data::cell_name(7, d.row, language_column));
        std::vector<Build> builds;
        // The address test finds the first row because the loop takes `d` by reference. With a
        // copy it would never hold, and no rule would build the aggregate.
        if (&d == &day_rows[0]) builds.push_back(day_pupil_aggregate_build());
        builds.push_back(classes_row(
            {all({form_is(data::day_form), cell_above_0(data::cell_name(7, d.row, total_column))}),
             d.kind, cells}));
        builds = with_join(std::move(builds), JoinOn::school_special_kind, d.kind);
        const Template tp{.codes = {"M07001", "M07002", "M07003"},
                          .threshold = missing_classes_threshold,
                          .bands = ratio_bands(),
                          .kind = Kind::all,
                          .builds = builds};
        for (int column : columns) {
            Template in_column = tp;
            // The total in column 9 never takes the year bounds: row 0701 has them in its year
            // columns only, row 0706 in none.
            in_column.year_bounds = d.year_bounds && column != total_column;
            add_rules(r, in_column,
                      {data::cell_name(7, d.row, column), pupils_of(column), column_label(column)});
        }
    }
    return std::move(r.list);
}

}  // namespace checks
