/*
 * Compares class counts with pupil sums by attaching to each group of rules the builds that make
 * its scratch tables: pupils summed, class records picked, the two joined. The pupil sums share
 * one table name, so each new aggregate replaces the one before, and rows without a build of their
 * own read what an earlier row or module left. The order of the blocks and of the entries in the
 * row tables is therefore part of the logic. The last block uses the same two tables but joins
 * them in the rule itself.
 */
#include "checks/intertable/kontr_m3.h"

#include <string_view>

#include "checks/intertable/class_rules.h"
#include "checks/intertable/kit.h"
#include "checks/intertable/kontr_m2.h"
#include "data/cells.h"

namespace checks {

namespace {

using namespace classes;

// The rows 0707, 0708 and 0711 join the aggregate `MEDZI7A` left in place.
static_assert(std::string_view(day_pupil_aggregate) == aggregate_table);

constexpr int total_column = 9;
constexpr int language_column = 10;
constexpr int missing_classes_threshold = 10;
// Used for the tested columns of row 0712 only; column 10 of the same row goes by the threshold of
// 10.
constexpr int external_missing_classes_threshold = 15;
// The two length lists don't overlap, so a 2VX pupil counts either in row 0709 (lengths 3 and 4)
// or in row 0710 (1 and 2), not in both.
constexpr const char* long_2vx[] = {"3", "4"};
constexpr const char* short_2vx[] = {"1", "2"};
constexpr const char* two_year_kind = "2VX";
constexpr const char* no_classes_field = "6492000";

constexpr Codes rows_codes = {"M07001", "M07002", "M07003"};
// For column 10 and also for row 0713, since both are compared with pupils of fields not taught in
// Slovak.
constexpr Codes language_codes = {"M07004", "M07005", "M07006"};

// Whose pupils a row of a kind is compared with: those of every kind, or of 2VX by length.
enum class Pupils { every_kind, long_2vx, short_2vx };

// With `other_language` set, the condition keeps only the fields not taught in Slovak. The switch
// has no default, so a compiler that warns about unhandled enumerators can point out a new
// `Pupils` value; `every_kind` leaves the switch and sets no kind or length.
Sql fields_of(Pupils pupils, bool other_language) {
    switch (pupils) {
        case Pupils::long_2vx:
            return day_fields(two_year_kind, long_2vx, other_language);
        case Pupils::short_2vx:
            return day_fields(two_year_kind, short_2vx, other_language);
        case Pupils::every_kind:
            break;
    }
    return day_fields(nullptr, {}, other_language);
}

struct KindRow {
    int row;
    const char* kind;
    Pupils pupils;
};
// The 2VX rows must stay last. Their builds replace the aggregate that rows 0707, 0708 and 0711
// read, so a row of every kind placed after them would be compared with 2VX pupils only.
constexpr KindRow kind_rows[] = {
    {7, "5VX", Pupils::every_kind}, {8, "4VX", Pupils::every_kind}, {11, "1PX", Pupils::every_kind},
    {9, "2VX", Pupils::long_2vx},   {10, "2VX", Pupils::short_2vx},
};

// Column 10 of the day-form rows, in rule order; the 2VX rows build pupils of their lengths.
constexpr KindRow language_rows[] = {
    {1, "3G8", Pupils::every_kind}, {2, "3G6", Pupils::every_kind}, {3, "3GX", Pupils::every_kind},
    {4, "3VX", Pupils::every_kind}, {5, "6V8", Pupils::every_kind}, {6, "6VX", Pupils::every_kind},
    {7, "5VX", Pupils::every_kind}, {8, "4VX", Pupils::every_kind}, {11, "1PX", Pupils::every_kind},
    {9, "2VX", Pupils::long_2vx},   {10, "2VX", Pupils::short_2vx},
};

std::string cell07(int row, int column) {
    return data::cell_name(7, row, column);
}

std::vector<std::string> cells_of(int row, const std::vector<int>& columns) {
    std::vector<std::string> cells;
    for (int column : columns) cells.push_back(cell07(row, column));
    return cells;
}

void add_columns(Rules& r, const Template& tp, int row, const std::vector<int>& columns) {
    for (int column : columns)
        add_rules(r, tp, {cell07(row, column), pupils_of(column), column_label(column)});
}

// Blocks 1 to 5: the day-form rows of a kind.
void kind_rows_rules(Rules& r) {
    for (const KindRow& k : kind_rows) {
        const std::vector<int> columns = tested_columns(k.row);
        // The pupils of every kind are those MEDZI7A left behind.
        std::vector<Build> builds;
        // A 2VX row puts its own aggregate ahead of the class records and the join, because the
        // join reads both tables.
        if (k.pupils != Pupils::every_kind)
            builds.push_back(
                pupil_aggregate({fields_of(k.pupils, false), GroupBy::kind_and_school, true}));
        builds.push_back(
            classes_row({all({form_is(data::day_form), cell_above_0(cell07(k.row, total_column))}),
                         k.kind, cells_of(k.row, columns)}));
        builds = with_join(std::move(builds), JoinOn::school_special_kind, k.kind);
        add_columns(r,
                    {.codes = rows_codes,
                     .threshold = missing_classes_threshold,
                     .bands = ratio_bands(),
                     .kind = Kind::all,
                     .builds = builds},
                    k.row, columns);
    }
}

// Blocks 6 and 7: row 0712 of the external form against its school totals, and row 0713 of the
// day form against the pupils of fields not taught in Slovak.
void total_rows_rules(Rules& r) {
    constexpr int total_row = 12;
    constexpr int language_row = 13;
    // The same column list serves row 0713 below, so both total rows are tested in the same
    // columns.
    const std::vector<int> columns = tested_columns(total_row);
    // The span only borrows the band, so `open_band()` must refer to an object that outlives the
    // calls using it.
    const std::span<const RatioBand> one{&open_band(), 1};

    // Takes the school total records, not the fields of study, so pupils aren't counted twice;
    // records with 0 in the first cell of table 11 drop out.
    const Sql external_totals =
        all({form_is(data::external_form), is_total("t"), cell_above_0(data::cell_name(11, 1, 1))});
    add_columns(
        r,
        {.codes = rows_codes,
         .threshold = external_missing_classes_threshold,
         .bands = one,
         .kind = Kind::none,
         .builds = with_join({pupil_aggregate({external_totals, GroupBy::form, true}),
                              classes_row({all({form_is(data::external_form),
                                                cell_above_0(cell07(total_row, total_column))}),
                                           nullptr, cells_of(total_row, columns)})},
                             JoinOn::school)},
        total_row, columns);

    add_columns(
        r,
        {.codes = language_codes,
         .threshold = missing_classes_threshold,
         .bands = one,
         .kind = Kind::none,
         .builds = with_join({pupil_aggregate({day_fields(nullptr, {}, true), GroupBy::form, true}),
                              classes_row({all({form_is(data::day_form),
                                                cell_above_0(cell07(language_row, total_column))}),
                                           nullptr, cells_of(language_row, columns)})},
                             JoinOn::school_special)},
        language_row, columns);
}

// Blocks 8 to 19: column 10 of every day-form row and of the external form's row 0712.
void language_column_rules(Rules& r) {
    constexpr int total_row = 12;
    const std::span<const RatioBand> one{&open_band(), 1};
    const std::string pupils = pupils_of(language_column);
    for (const KindRow& k : language_rows) {
        std::vector<Build> builds;
        // The first row must build, because the table still holds the sums for row 0713, grouped
        // by form. The next eight rows reuse its sums by kind, and rows 0709 and 0710 then build
        // their own.
        if (&k == &language_rows[0] || k.pupils != Pupils::every_kind)
            builds.push_back(pupil_aggregate({fields_of(k.pupils, true), GroupBy::kind, false}));
        // Records are picked by column 10 of row 0712, not of the row under test. A record with 3
        // there and 0 in its 0701 cell is therefore still compared for 3G8.
        builds.push_back(classes_row(
            {all({form_is(data::day_form), cell_above_0(cell07(total_row, language_column))}),
             k.kind,
             {cell07(k.row, language_column)}}));
        builds = with_join(std::move(builds), JoinOn::school_special_kind, k.kind);
        add_rules(r,
                  {.codes = language_codes,
                   .threshold = missing_classes_threshold,
                   .bands = one,
                   .kind = Kind::missing_pupils,
                   .builds = builds},
                  {cell07(k.row, language_column), pupils, class_row_label(k.row)});
    }

    const Sql external_fields = all({form_is(data::external_form), is_field_record("t"),
                                     cell_above_0(data::cell_name(11, 1, 1)), not_in_slovak()});
    // No cell has to be above 0 here, so an external record with 0 in column 10 still takes part
    // in the join.
    add_rules(r,
              {.codes = language_codes,
               .threshold = missing_classes_threshold,
               .bands = one,
               .kind = Kind::none,
               .builds = with_join({pupil_aggregate({external_fields, GroupBy::form, false}),
                                    classes_row({form_is(data::external_form),
                                                 nullptr,
                                                 {cell07(total_row, language_column)}})},
                                   JoinOn::school)},
              {cell07(total_row, language_column), pupils, class_row_label(total_row)});
}

// Block 20: a school teaching the field 6492000 reports classes in every day-form record.
void no_classes_rule(Rules& r) {
    constexpr int total_row = 12;
    // Grouping by school lists a school once even if several of its records hold the field.
    const Build schools = pupil_aggregate(
        {all({day_fields(), same_code(t("p1100_a"), no_classes_field)}), GroupBy::school, false});
    // The rule's condition is the constant 1, so the two builds and the join alone decide: a
    // school with two day-form records without classes gives two findings.
    const Build without_classes =
        classes_row({all({form_is(data::day_form), cell_is_0(cell07(total_row, total_column))}),
                     nullptr,
                     {cell07(total_row, total_column)}});
    // Each pair of the school list and a record without classes.
    r.add("M07007",
          scratch(classes_table) + Sql(" JOIN ") + Sql(platform::table::sql_name(aggregate_table)) +
              Sql(" a ON a.\"kodsko\" = t.") + Sql(platform::table::sql_name(other_school)),
          Sql("1"),
          {{"kodsko", t(other_school)}, {"formas", t(other_form)}, {"special", t(other_special)}},
          {schools, without_classes});
}

}  // namespace

// `kind_rows_rules` has to come first, since its first three rows need the aggregate of `MEDZI7A`
// and the later blocks overwrite that table.
std::vector<Rule> MEDZI7B(const RuleContext&) {
    Rules r;
    kind_rows_rules(r);
    total_rows_rules(r);
    language_column_rules(r);
    no_classes_rule(r);
    return std::move(r.list);
}

}  // namespace checks
