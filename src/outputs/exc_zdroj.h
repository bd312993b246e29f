#pragma once
// What the sheet writers are handed, read from the working tables for a scope of schools: the
// selected schools of `pom` (the summary) or one school (the per-school report). Every section
// is one grouped selection over its whole table.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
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

// The age table: rows per form, flag, category and kind ("spolu" and "diev."), and per form,
// flag and first letter of the category the group totals ("celkom spolu", "celkom diev.").
// From one school's records, or from the sums of the selection.
std::vector<AgeRow> age_rows(platform::table::Workspace& ws, const Scope& scope);
// From the sums of age_sums (all shares added up).
std::vector<AgeRow> age_rows(platform::table::Workspace& ws,
                             const std::vector<platform::table::Row>& sums);
// The age table's sums per form, flag, category and kind of the scope's records whose rowid is
// `share` modulo `shares`.
std::vector<platform::table::Row> age_sums(const platform::table::Workspace& ws, const Scope& scope,
                                           std::size_t share = 0, std::size_t shares = 1);

// Table 11 by kind of study and, with `detail`, by single field of study, the schools' own total
// records forming the last group of each form and flag.
struct FieldGroups {
    std::vector<FieldGroup> by_kind;
    std::vector<FieldGroup> by_field;  // empty without `detail`
};
FieldGroups field_groups(platform::table::Workspace& ws, const Scope& scope, bool detail);
// From the sums of field_sums (all shares added up).
FieldGroups field_groups(platform::table::Workspace& ws,
                         const std::vector<platform::table::Row>& sums, bool detail);
// Table 11's sums per code (form, flag, field, kind, disability, length and language) of the
// scope's records whose rowid is `share` modulo `shares`.
std::vector<platform::table::Row> field_sums(const platform::table::Workspace& ws,
                                             const Scope& scope, std::size_t share = 0,
                                             std::size_t shares = 1);

// Every report section of both report forms, in the writers' order: "Strana 1" from the part-A
// table `part_a` (the summary sums the input table itself), `bqnf` and `bqnb`, then "Cudzinci",
// "Vekovka", "Odbory" and, with `detail`, "Odbory1".
// `also` are read side by side with the sections, before any is written.
void write_sections(
    Zostava& zostava, platform::table::Workspace& ws, const Scope& scope, const std::string& part_a,
    bool detail,
    const std::vector<std::function<void(const platform::table::Workspace&)>>& also = {});

}  // namespace outputs
