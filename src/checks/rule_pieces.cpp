/*
 * Assembles SQL fragments for the rule modules, from single code tests up to joins and subqueries.
 * The small tests return a condition as text with its bound values, `all` and `any` combine them,
 * and the source functions supply the FROM part in which the checked record is aliased `t`.
 * Fragments differ in whether they bring their own parentheses, which matters when one is placed
 * inside another. `Rules::add` finally collects source, condition and designations into a rule.
 */
#include "checks/rule_pieces.h"

#include <cctype>
#include <stdexcept>

#include <fmt/format.h>

#include "data/cells.h"
#include "data/fields.h"
#include "platform/table/dbf.h"

namespace checks {

using data::CodeList;
using platform::table::sql_name;

Sql t(std::string_view name) {
    return field("t", name);
}
Sql text(const std::string& value) {
    return bound(value);
}
Sql text(const char* value) {
    return bound(std::string(value));
}
// The function name goes into the SQL as text, not as a bound value.
Sql call(const char* function, const Sql& a, const Sql& b) {
    return Sql(function) + Sql("(") + a + Sql(", ") + b + Sql(")");
}

// The coalesce turns a null from `sk_eq` into 0, so the test is false and not null. That lets
// `is_not` hold for a missing code, where NOT of a null would hold for no record.
Sql is(const Sql& code, const Sql& literal) {
    return Sql("coalesce(") + call("sk_eq", code, literal) + Sql(", 0) = 1");
}
Sql is_not(const Sql& code, const Sql& literal) {
    return Sql("NOT ") + is(code, literal);
}
Sql one_of(const Sql& code, std::span<const char* const> literals) {
    return Sql("coalesce(sk_in(") + code + Sql(", ") + bound_list(literals) + Sql("), 0) = 1");
}
Sql none_of(const Sql& code, std::span<const char* const> literals) {
    return Sql("NOT ") + one_of(code, literals);
}
// A null code gives null, so neither `above` nor `below` holds for it. As text, "9" is above "10".
Sql above(const Sql& code, const char* literal) {
    return code + Sql(" > ") + text(literal);
}
Sql below(const Sql& code, const char* literal) {
    return code + Sql(" < ") + text(literal);
}
// Null, empty text and text of blanks alone all count as blank.
Sql blank(const Sql& value) {
    return Sql("trim(coalesce(") + value + Sql(", '')) = ''");
}
// The null test is needed because NULL NOT IN (0, 1) is itself null. The outer parentheses keep
// the OR together when an AND follows.
Sql no_value(const Sql& flag) {
    return Sql("(") + flag + Sql(" IS NULL OR ") + flag + Sql(" NOT IN (0, 1))");
}
Sql is_true(const Sql& flag) {
    return flag + Sql(" = 1");
}
Sql is_false(const Sql& flag) {
    return flag + Sql(" = 0");
}
// Each condition is wrapped so that an OR inside it cannot spill over the AND. The result as a
// whole has no parentheses, so a NOT placed before it would reach only the first condition.
Sql all(const std::vector<Sql>& conditions) {
    std::vector<Sql> wrapped;
    for (const Sql& c : conditions) wrapped.push_back(parens(c));
    return joined(wrapped, " AND ");
}
// Here the whole is wrapped and the parts are not, which suffices because AND binds tighter than
// OR.
Sql any(const std::vector<Sql>& conditions) {
    return parens(joined(conditions, " OR "));
}
Sql first_chars(const Sql& code, int n) {
    return Sql("substr(") + code + Sql(fmt::format(", 1, {})", n));
}
Sql last_char(const Sql& code) {
    return Sql("substr(") + code + Sql(", -1, 1)");
}
// Counts back from the end of the stored text: n = 2 takes "45" from "12345". Trailing blanks
// count as characters.
Sql last_chars(const Sql& code, int n) {
    return Sql("substr(") + code + Sql(fmt::format(", -{}, {})", n, n));
}

// Plain equality, unlike `is`: "321" does not equal "32" here. To test a beginning, pass
// `first_chars(code, 2)` with a two-character literal.
Sql whole(const Sql& code, const char* literal) {
    return code + Sql(" = ") + text(literal);
}

Sql number(std::int64_t value) {
    return bound(value);
}
// The parentheses let a and b be sums or differences. The operator is inserted as text.
Sql compare(const Sql& a, const char* op, const Sql& b) {
    return parens(a) + Sql(fmt::format(" {} ", op)) + parens(b);
}
Sql positive(const Sql& a) {
    return compare(a, ">", number(0));
}
Sql zero(const Sql& a) {
    return compare(a, "=", number(0));
}

Sql cell(int table, int row, int column) {
    return t(data::cell_name(table, row, column));
}
// A sum of one cell, used for its coalesce: `zero` holds for an empty cell read this way, but not
// for one read through `cell`.
Sql cell_or_0(int table, int row, int column) {
    return sum("t", {data::cell_name(table, row, column)});
}
Sql level_letter(std::string_view alias) {
    return Sql("substr(") + field(alias, "p1100_a") + Sql(", 5, 1)");
}

// Each term has its own coalesce because one null would make the whole sum null: 5, empty and 3
// give 8. The list needs at least one cell, or the parentheses stay empty.
Sql sum(std::string_view alias, const std::vector<std::string>& cells) {
    std::vector<Sql> terms;
    for (const std::string& cell : cells)
        terms.push_back(Sql("coalesce(") + field(alias, cell) + Sql(", 0)"));
    return parens(joined(terms, " + "));
}

std::vector<std::string> cells(int table, std::initializer_list<int> rows,
                               std::initializer_list<int> columns) {
    std::vector<std::string> names;
    // Rows {1, 2} and columns {3, 4} give row 1 and row 2 of column 3, then the same rows of
    // column 4.
    for (int column : columns)
        for (int row : rows) names.push_back(data::cell_name(table, row, column));
    return names;
}
std::vector<std::string> cell_range(int table, int first_row, int last_row, int column) {
    std::vector<std::string> names;
    // Both ends are included.
    for (int row = first_row; row <= last_row; ++row)
        names.push_back(data::cell_name(table, row, column));
    return names;
}

Sql girls_and_boys(const Sql& a, const Sql& b, const Sql& x, const Sql& y) {
    // With 10 pupils and 4 girls against a part of 8 and 1, the boys are 6 < 7, so the second
    // branch holds. With 10 and 4 against 10 and 5 the boys are 6 and 5, and only the first branch
    // catches the surplus girl.
    return any(
        {all({a + Sql(" = ") + x, b + Sql(" <> ") + y}),
         parens(a) + Sql(" - ") + parens(b) + Sql(" < ") + parens(x) + Sql(" - ") + parens(y)});
}

Sql same_school(std::string_view a, std::string_view b) {
    // Trimmed on both sides, so codes stored at different widths still match.
    return Sql("rtrim(") + field(a, "kodsko") + Sql(") = rtrim(") + field(b, "kodsko") + Sql(")");
}

// Equal codes are looked up through the key's index; only keys of another width than the code
// (none, when the list and the data have the same widths) are compared one by one.
Sql list_has(CodeList list, const Sql& code, const Sql& extra) {
    // The list is aliased `l`, which `extra` may use and `code` must not. A key "32" is found for
    // the code "321" only by the second EXISTS, which compares under the system's rule. A null
    // code is found by neither.
    const Sql table(sql_name(data::code_list_table(list)));
    const Sql key = field("l", data::code_list(list).key);
    const Sql more = extra.text.empty() ? Sql() : Sql(" AND ") + parens(extra);
    const Sql key_length = Sql("length(") + key + Sql(")");
    const Sql code_length = Sql("length(") + code + Sql(")");
    return Sql("(EXISTS (SELECT 1 FROM ") + table + Sql(" l WHERE ") + key + Sql(" = ") + code +
           more + Sql(") OR EXISTS (SELECT 1 FROM ") + table + Sql(" l WHERE (") + key_length +
           Sql(" < ") + code_length + Sql(" OR ") + key_length + Sql(" > ") + code_length +
           Sql(") AND ") + is(key, code) + more + Sql("))");
}
Sql missing_from(CodeList list, const Sql& code) {
    return Sql("(") + blank(code) + Sql(" OR NOT ") + list_has(list, code) + Sql(")");
}

Sql copy_of(char part) {
    // Either letter case finds the part, and 0 stays 0 for the header; a part without an input
    // table throws.
    const char upper = char(std::toupper(static_cast<unsigned char>(part)));
    for (const data::InputTableSpec& input : data::input_tables())
        if (input.part == upper) return Sql(sql_name(input.check_copy));
    throw std::out_of_range(fmt::format("no input table of part {}", part));
}
Sql source(char part) {
    return copy_of(part) + Sql(" t");
}
Sql header_with(char part, const char* alias) {
    // A school without a record of the part drops out, and one with several gives a row for each.
    return source(0) + Sql(" JOIN ") + copy_of(part) + Sql(fmt::format(" {} ON ", alias)) +
           same_school(alias, "t");
}
Sql none_in(char part, const char* alias, const Sql& condition) {
    // The condition names the part's record by `alias` and is wrapped, so an OR in it cannot
    // escape the school match.
    return Sql("NOT EXISTS (SELECT 1 FROM ") + copy_of(part) +
           Sql(fmt::format(" {} WHERE ", alias)) + same_school(alias, "t") + Sql(" AND ") +
           parens(condition) + Sql(")");
}
std::string file_of(char part) {
    // The letter is used as given, without the change to upper case that `copy_of` makes.
    return part ? fmt::format("bqn_01{}", part) : "bqn_01";
}

Sql is_total(std::string_view alias) {
    return is(field(alias, total_field), text(data::school_total_code()));
}
Sql is_field_record(std::string_view alias) {
    // A record whose total field is null counts as a field record, because `is` yields false for
    // it.
    return Sql("NOT ") + is_total(alias);
}

Columns school() {
    return {{"kodsko", t("kodsko")}};
}
Columns with(Columns columns, const Columns& more) {
    columns.insert(columns.end(), more.begin(), more.end());
    return columns;
}
Columns keys() {
    return with(school(), {{"formas", t("formas")}, {"special", t("special")}});
}
Columns field_keys() {
    return with(keys(), {{"odbor", t("p1100_a")}, {"druhst", t("p1100_c")}});
}
Sql state_of(std::string_view alias) {
    // In SQL, joining with a null gives null, so a missing code or name empties the whole
    // designation.
    return field(alias, "p1000_a") + Sql(" || ' ' || ") + field(alias, "p1000_b");
}
Columns state_keys() {
    return with(keys(), {{"odbor", state_of("t")}, {"druhst", t("p1000_c")}});
}
Designation odbor(const std::string& value) {
    // A fixed text bound as the column's value, where `field_keys` takes the value from the
    // record.
    return {"odbor", text(value)};
}
Designation riadok(const std::string& value) {
    return {"riadok", text(value)};
}

void Rules::add(const char* code, Sql from, Sql where, Columns columns, std::vector<Build> builds) {
    list.push_back(
        {code, std::move(from), std::move(where), std::move(columns), std::move(builds)});
}

}  // namespace checks
