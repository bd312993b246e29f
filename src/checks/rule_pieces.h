#pragma once
// The pieces every rule module builds its SQL from: code tests that follow the system's
// comparison rule, sums of cells, the check copies as sources, the designation columns of the
// error records, and the girls-and-boys test. Values are always bound.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "checks/kontrola_rules.h"
#include "data/cells.h"
#include "data/tables.h"
#include "data/vocab.h"

namespace checks {

// ---- Values and tests -----------------------------------------------------------------------

Sql t(std::string_view name);  // t."name"
Sql text(const std::string& value);
Sql text(const char* value);
Sql call(const char* function, const Sql& a, const Sql& b);

// Codes compare as far as the shorter operand reaches; a missing value is no code.
Sql is(const Sql& code, const Sql& literal);
Sql is_not(const Sql& code, const Sql& literal);
Sql one_of(const Sql& code, std::span<const char* const> literals);
Sql none_of(const Sql& code, std::span<const char* const> literals);
// Order comparisons are plain text comparisons.
Sql above(const Sql& code, const char* literal);
Sql below(const Sql& code, const char* literal);
Sql blank(const Sql& value);
Sql no_value(const Sql& flag);  // null or neither 0 nor 1
Sql is_true(const Sql& flag);
Sql is_false(const Sql& flag);
Sql all(const std::vector<Sql>& conditions);  // a AND b AND ..
Sql any(const std::vector<Sql>& conditions);  // (a OR b OR ..)
Sql first_chars(const Sql& code, int n);
// Kind tests compare whole characters, so each operand is as wide as what it tests.
Sql whole(const Sql& code, const char* literal);
Sql last_char(const Sql& code);
Sql last_chars(const Sql& code, int n);

// Numbers and their comparisons; each operand stands in parentheses.
Sql number(std::int64_t value);  // bound
Sql compare(const Sql& a, const char* op, const Sql& b);
Sql positive(const Sql& a);  // a > 0
Sql zero(const Sql& a);      // a = 0

// A cell of table 1..12 in the record aliased t, as stored: a cell without a value is no value,
// so no comparison with it holds.
Sql cell(int table, int row, int column);
// The same cell, a cell without a value counting 0.
Sql cell_or_0(int table, int row, int column);
// The level letter of a field of study: the 5th character of its code `p1100_a`.
Sql level_letter(std::string_view alias = "t");

// The sum of the cells of alias, a cell without a value counting 0.
Sql sum(std::string_view alias, const std::vector<std::string>& cells);
// The cell names of a table's rows and columns, column by column.
std::vector<std::string> cells(int table, std::initializer_list<int> rows,
                               std::initializer_list<int> columns);
std::vector<std::string> cell_range(int table, int first_row, int last_row, int column);

// The girls-and-boys test of a whole pair (all a, girls b) against a part pair (all x, girls y):
// true when a = x while b differs from y, or when a - b < x - y.
Sql girls_and_boys(const Sql& a, const Sql& b, const Sql& x, const Sql& y);

// ---- Sources --------------------------------------------------------------------------------

Sql same_school(std::string_view a, std::string_view b);
// A row of the code list whose key matches the code and that meets extra.
Sql list_has(data::CodeList list, const Sql& code, const Sql& extra = Sql());
// Blank, or no row of the list carries it.
Sql missing_from(data::CodeList list, const Sql& code);

// part 0 is the header copy `bqnP`, 'A' .. 'F' the part copies `bqnaP` .. `bqnfP`.
Sql copy_of(char part);
Sql source(char part);  // the copy aliased t
// The header with the school's record of a part (an inner join on the school code).
Sql header_with(char part, const char* alias);
// The school has no record in the copy that meets the condition.
Sql none_in(char part, const char* alias, const Sql& condition);
// The report data file a record comes from: "bqn_01", "bqn_01A" .. "bqn_01F".
std::string file_of(char part);

// The school total record of table 11 (its field of study `total_field` holds
// data::school_total_code()), and the field-of-study records.
inline constexpr const char* total_field = data::school_total_field;
Sql is_total(std::string_view alias);
Sql is_field_record(std::string_view alias);

// ---- Designations ---------------------------------------------------------------------------

using Columns = std::vector<Designation>;

Columns school();                                    // kodsko
Columns with(Columns columns, const Columns& more);  // columns, then more
Columns keys();                                      // kodsko, formas, special
Columns field_keys();  // keys, odbor = field of study, druhst = kind of study
// A list record of table 10: its state as code, blank and name.
Sql state_of(std::string_view alias);
Columns state_keys();  // keys, odbor = state, druhst = kind of study
Designation odbor(const std::string& value);
Designation riadok(const std::string& value);

// A module's rules in their order.
struct Rules {
    std::vector<Rule> list;
    void add(const char* code, Sql from, Sql where, Columns columns,
             std::vector<Build> builds = {});
};

}  // namespace checks
