#pragma once
// What both halves of the classes-against-pupils rules (`MEDZI7A`, `MEDZI7B`) are made of: the
// ratio bands of pupils per class by school kind, the pupil aggregates of table 11 and the
// classes rows of table 07 with their full outer join, and the three rule templates.
//
// Scratch tables: the pupil aggregate in `pom1`, the classes row in `pom2` and their join in
// `pom3`. The classes side carries its keys as `kod`, `fo`, `spec` and `druh`, the aggregate side
// as `kodsko`, `formas`, `special`, `druhst` and `druhsk`, so both stand side by side in the join
// and the side without a partner is null.

#include <span>
#include <string>
#include <vector>

#include "checks/rule_pieces.h"

namespace checks::classes {

inline constexpr const char* aggregate_table = "pom1";
inline constexpr const char* classes_table = "pom2";
inline constexpr const char* joined_table = "pom3";
inline constexpr const char* of_kind_table = "pom4";  // the aggregate records of a row's kind

// ---- Ratio bands ----------------------------------------------------------------------------

// A band of pupils per class and the school kinds (`druhsk`) it holds for.
struct RatioBand {
    Sql (*kind_test)(const Sql& druhsk);  // null: every school kind
    int lower;                            // the lower bound
    int lower_years;  // the lower bound in the year columns of rows 0701 to 0705 (`MEDZI7A`)
    int upper;
};
// Bands 1 to 5 of the day-form rows, in their rule order. A kind beginning "56" or "66" and
// ending "N" takes band 5 alone, so that no quotient of such a school is reported twice.
std::span<const RatioBand> ratio_bands();
// The one band, without kind test, of the external form's row 0712, row 0713 and column 10.
const RatioBand& open_band();

// ---- Aggregates, classes rows and their join ------------------------------------------------

Sql same_code(const Sql& code, const char* literal);  // the whole code
Sql form_is(const char* formas);                      // the record's form of study (alias t)
Sql cell_above_0(const std::string& cell);            // of the record (alias t)
Sql cell_is_0(const std::string& cell);

// How a pupil aggregate groups the records of `bqncP`.
enum class GroupBy {
    school,           // kodsko
    form,             // kodsko, formas, special
    kind,             // .. and p1100_c as druhst
    kind_and_school,  // .. and the school kind druhsk
};

struct Aggregate {
    Sql records;  // the records of `bqncP` (alias t) that enter
    GroupBy group;
    bool years;  // p1101_01 to p1109_01; otherwise p1101_01 alone
};
Build pupil_aggregate(const Aggregate& a);  // into aggregate_table

// The day-form field-of-study records with pupils, optionally of one kind and lengths of study
// and only of fields whose language does not begin with "2".
Sql day_fields(const char* kind = nullptr, std::span<const char* const> lengths = {},
               bool other_language = false);
Sql not_in_slovak();  // the field's language does not begin with "2"

struct ClassesRow {
    Sql records;                     // the records of `bqnbP` (alias t) that enter
    const char* kind;                // the row's kind as `druh`; null: no such column
    std::vector<std::string> cells;  // the cells of table 07 it carries
};
Build classes_row(const ClassesRow& row);  // into classes_table

// The keys the two sides are joined on.
enum class JoinOn { school, school_special, school_special_kind };
// The builds followed by the full outer join of the classes row and the aggregate (for a row of
// a kind, of the aggregate records of that kind) into joined_table.
std::vector<Build> with_join(std::vector<Build> builds, JoinOn on, const char* kind = nullptr);
Sql joined_source();  // joined_table aliased t

// ---- Rule templates -------------------------------------------------------------------------

struct Codes {
    const char* missing_pupils;   // classes without pupils
    const char* missing_classes;  // pupils above the threshold without classes
    const char* per_class;        // pupils per class outside a band
};

// One tested cell of a classes row against one pupil sum of the aggregate.
struct Tested {
    std::string classes;  // c: a cell of the classes row
    std::string pupils;   // p: a sum of the aggregate
    std::string riadok;   // "Stĺ. 9", "R 0701"
};

// Which of the error records carry the kind of study in `druhst`.
enum class Kind { none, missing_pupils, all };

// Appends the rules of one tested cell in their order: missing pupils, missing classes, then
// one pupils-per-class rule per band. All read joined_source() after builds.
struct Template {
    Codes codes;
    int threshold;  // of missing classes
    std::span<const RatioBand> bands;
    bool year_bounds = false;  // the bands take their year-column lower bound
    Kind kind;
    std::vector<Build> builds;
};
void add_rules(Rules& r, const Template& t, const Tested& cell);

// The tested columns of a row of table 07: its total (09), then the year columns it has.
std::vector<int> tested_columns(int row);

// The table-11 sum of pupils tested against the classes of a column of table 07: `p1101_01`
// for column 09 (and column 10), `p11(k + 1)_01` for the year column k.
std::string pupils_of(int column);

}  // namespace checks::classes
