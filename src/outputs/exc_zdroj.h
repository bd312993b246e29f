#pragma once
// What the sheet writers are handed, read from the working tables for a scope of schools: the
// selected schools of `pom` (the summary) or one school (the per-school report). Every section
// is one grouped selection over its whole table.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "outputs/exc.h"
#include "platform/table/workspace.h"

namespace outputs {

// The disability text of a field of study without disability: an empty code and its name.
extern const char* const no_disability_label;

// Blanks as wide as the text field `field` (lower case) of `table`: a name a record lacks.
std::string blank_name(const platform::table::Workspace& ws, const std::string& table,
                       std::string_view field = "nazov");

// The schools a selection covers, as a join of the table aliased `t` on `kodsko`.
struct Scope {
    platform::table::Sql join;
    bool one_school = false;  // records are taken one by one, not summed
};

Scope selected_schools();  // the selected-school table `pom`
Scope one_school(const std::string& kodsko);

// The cell records of `table` per block key: with the selected schools each block's sums, with
// one school the block's first record. `key_sql` computes the block from the record's columns
// (NULL: no block); blocks without a record are absent (the writers read them as zeros).
std::map<int, CellRecord> cell_records(const platform::table::Workspace& ws,
                                       const std::string& table, const Scope& scope,
                                       const platform::table::Sql& key_sql = "1");

// Part B's blocks: 1 day form ordinary classes, 2 day form special classes, 3 external form.
platform::table::Sql part_b_block();

// The foreign-pupil lists of the day form: [0] ordinary classes, [1] special classes.
std::array<ForeignRows, 2> foreign_lists(const platform::table::Workspace& ws, const Scope& scope);

// The number of values of an age row.
constexpr std::size_t age_value_count = std::tuple_size_v<decltype(AgeRow::values)>;
// The age table: rows per form, flag, category and kind ("spolu" and "diev."), and per form,
// flag and first letter of the category the group totals ("celkom spolu", "celkom diev.").
// With [first, last) only those of the values, the others left zero.
std::vector<AgeRow> age_rows(const platform::table::Workspace& ws, const Scope& scope,
                             std::size_t first = 0, std::size_t last = age_value_count);

// Table 11 by kind of study and, with `detail`, by single field of study, the schools' own total
// records forming the last group of each form and flag.
struct FieldGroups {
    std::vector<FieldGroup> by_kind;
    std::vector<FieldGroup> by_field;  // empty without `detail`
};
// The number of sums of a group of table 11.
constexpr std::size_t table11_sum_count =
    std::tuple_size_v<decltype(FieldGroup::total)> +
    std::tuple_size_v<decltype(FieldGroup::years)> *
        std::tuple_size_v<decltype(FieldGroup::years)::value_type>;
// With [first, last) only those of the sums, in the order of FieldGroup, the others left zero.
FieldGroups field_groups(const platform::table::Workspace& ws, const Scope& scope, bool detail,
                         std::size_t first = 0, std::size_t last = table11_sum_count);

// Every report section of both report forms, in the writers' order: "Strana 1" from the part-A
// table `part_a` (the summary sums the input table itself), `bqnf` and `bqnb`, then "Cudzinci",
// "Vekovka", "Odbory" and, with `detail`, "Odbory1".
void write_sections(Zostava& zostava, platform::table::Workspace& ws, const Scope& scope,
                    const std::string& part_a, bool detail);

}  // namespace outputs
