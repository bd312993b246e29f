#pragma once
// What the inter-table rules share: aggregates of a check copy by keys into a scratch table, the
// full outer join of two such tables, the tests for a side without a partner, quotients and the
// designations of the places they report.
//
// The two sides of a join share no column name: the side that is not the pupil aggregate stores
// its keys as `kod`, `fo`, `spec` (and `druh` for a kind of study), so both sides' keys survive
// the join. The columns of the side without a partner are null; a comparison with a null is not
// true, so a rule tests the side it needs explicitly.

#include <string>
#include <vector>

#include "checks/rule_pieces.h"

namespace checks {

// A column of a build: its name in the scratch table and the expression it takes.
struct Named {
    std::string name;
    Sql value;
};
using NamedList = std::vector<Named>;
NamedList with(NamedList columns, const NamedList& more);  // columns, then more

// One row per key: the keys under their names, each sum column the sum of its expression over
// the records of from that meet where (a cell without a value counting 0).
Build aggregate(const std::string& table, const Sql& from, const Sql& where, const NamedList& keys,
                const NamedList& sums);
// One row per record of from that meets where, nothing summed.
Build selection(const std::string& table, const Sql& from, const Sql& where,
                const NamedList& columns);

// A pair of key columns that must be equal, one of the left table and one of the right.
struct KeyPair {
    std::string left;
    std::string right;
};
// Every row of both tables, paired where all keys are equal; a row without a partner carries
// nulls in the other table's columns. The tables must share no column name.
Build full_join(const std::string& table, const std::string& left, const std::string& right,
                const std::vector<KeyPair>& keys);
// A scratch table as a rule's source, aliased t.
Sql scratch(const std::string& table);
// The scratch table joined (inner) with the school's record of a check copy aliased alias: only
// schools present on both sides.
Sql scratch_with(const std::string& table, char part, const char* alias);

// A build's selection as a rule's source of its own, aliased t (joined with the school's record
// of a check copy): the rows are computed within the rule's selection and nothing is stored.
Sql derived(const Build& build);
Sql derived_with(const Build& build, char part, const char* alias);
// The full outer join of two builds' selections as a rule's source, aliased t: the rows
// full_join would store, each side computed once.
Sql full_join_of(const Build& left, const Build& right, const std::vector<KeyPair>& keys);

// The keys of the side that is not the pupil aggregate, from the columns of alias.
NamedList other_side_keys(std::string_view alias = "t");  // kod, fo, spec
inline constexpr const char* other_school = "kod";
inline constexpr const char* other_form = "fo";
inline constexpr const char* other_special = "spec";
inline constexpr const char* other_kind = "druh";
// The keys of the pupil side under their own names.
NamedList pupil_keys(std::string_view alias = "t");  // kodsko, formas, special

// A side without a partner, by the column tested: a number null or 0, a text null or blank, a
// flag null (false is a flag).
Sql absent_number(const Sql& value);
Sql absent_text(const Sql& value);
Sql absent_flag(const Sql& value);
Sql present_number(const Sql& value);  // not null and not 0

// The unrounded quotient, for the limit tests; the caller tests the divisor above 0 first.
Sql quotient(const Sql& dividend, const Sql& divisor);
// `odbor` showing a quotient rounded to one decimal place, a number.
Designation rounded_odbor(const Sql& quotient);

// The places the inter-table rules report.
std::string column_label(int column);     // "Stĺ. 1" .. "Stĺ. 10"
std::string class_row_label(int row);     // "R 0701" .. "R 0713"
std::string language_row_label(int row);  // "R 0801" .. "R 0812"
std::string year_label(int year);         // "1. roč." .. "8. roč."

}  // namespace checks
