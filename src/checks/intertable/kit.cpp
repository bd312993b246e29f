#include "checks/intertable/kit.h"

#include <fmt/format.h>

#include "data/cells.h"
#include "platform/table/workspace.h"

namespace checks {

using platform::table::sql_name;

namespace {

Sql columns_of(const NamedList& columns, bool summed) {
    std::vector<Sql> items;
    for (const Named& c : columns) {
        const Sql value = summed ? Sql("coalesce(sum(") + c.value + Sql("), 0)") : parens(c.value);
        items.push_back(value + Sql(" AS ") + Sql(sql_name(c.name)));
    }
    return joined(items, ", ");
}

Sql where_clause(const Sql& where) {
    return where.text.empty() ? Sql() : Sql(" WHERE ") + where;
}

}  // namespace

NamedList with(NamedList columns, const NamedList& more) {
    columns.insert(columns.end(), more.begin(), more.end());
    return columns;
}

Build aggregate(const std::string& table, const Sql& from, const Sql& where, const NamedList& keys,
                const NamedList& sums) {
    std::vector<Sql> groups;
    for (const Named& k : keys) groups.push_back(parens(k.value));
    Sql select = Sql("SELECT ") + columns_of(keys, false);
    if (!sums.empty()) select += Sql(", ") + columns_of(sums, true);
    select += Sql(" FROM ") + from + where_clause(where) + Sql(" GROUP BY ") + joined(groups, ", ");
    return {table, std::move(select)};
}

Build selection(const std::string& table, const Sql& from, const Sql& where,
                const NamedList& columns) {
    return {table, Sql("SELECT ") + columns_of(columns, false) + Sql(" FROM ") + from +
                       where_clause(where)};
}

Build full_join(const std::string& table, const std::string& left, const std::string& right,
                const std::vector<KeyPair>& keys) {
    // Plain column equality: the keys have the same widths on both sides, and a blank key is
    // never a match of everything.
    std::vector<Sql> on;
    for (const KeyPair& k : keys)
        on.push_back(field("l", k.left) + Sql(" = ") + field("r", k.right));
    // The engine looks up the partners of a full outer join by scanning the whole other table
    // for every row, so the cost grows with the square of the schools; two left joins, which it
    // answers through an index of the join keys, give the same rows.
    const Sql l(sql_name(left));
    const Sql r(sql_name(right));
    const Sql condition = joined(on, " AND ");
    return {table, Sql("SELECT l.*, r.* FROM ") + l + Sql(" l LEFT JOIN ") + r + Sql(" r ON ") +
                       condition + Sql(" UNION ALL SELECT l.*, r.* FROM ") + r +
                       Sql(" r LEFT JOIN ") + l + Sql(" l ON ") + condition +
                       Sql(" WHERE l.rowid IS NULL")};
}

Sql scratch(const std::string& table) {
    return Sql(sql_name(table)) + Sql(" t");
}

Sql scratch_with(const std::string& table, char part, const char* alias) {
    return scratch(table) + Sql(" JOIN ") + copy_of(part) + Sql(fmt::format(" {} ON ", alias)) +
           same_school(alias, "t");
}

Sql derived(const Build& build) {
    return Sql("(") + build.select + Sql(") t");
}

Sql derived_with(const Build& build, char part, const char* alias) {
    return derived(build) + Sql(" JOIN ") + copy_of(part) + Sql(fmt::format(" {} ON ", alias)) +
           same_school(alias, "t");
}

Sql full_join_of(const Build& left, const Build& right, const std::vector<KeyPair>& keys) {
    std::vector<Sql> on;
    for (const KeyPair& k : keys)
        on.push_back(field("l", k.left) + Sql(" = ") + field("r", k.right));
    const Sql condition = joined(on, " AND ");
    // A right row without a partner is the one whose left keys are null: a left row with a
    // null key has no partner.
    return Sql("(WITH l AS MATERIALIZED (") + left.select + Sql("), r AS MATERIALIZED (") +
           right.select + Sql(") SELECT l.*, r.* FROM l LEFT JOIN r ON ") + condition +
           Sql(" UNION ALL SELECT l.*, r.* FROM r LEFT JOIN l ON ") + condition + Sql(" WHERE ") +
           field("l", keys.front().left) + Sql(" IS NULL) t");
}

NamedList other_side_keys(std::string_view alias) {
    return {{other_school, field(alias, "kodsko")},
            {other_form, field(alias, "formas")},
            {other_special, field(alias, "special")}};
}

NamedList pupil_keys(std::string_view alias) {
    return {{"kodsko", field(alias, "kodsko")},
            {"formas", field(alias, "formas")},
            {"special", field(alias, "special")}};
}

Sql absent_number(const Sql& value) {
    return Sql("coalesce(") + value + Sql(", 0) = 0");
}
Sql absent_text(const Sql& value) {
    return blank(value);
}
Sql absent_flag(const Sql& value) {
    return value + Sql(" IS NULL");
}
Sql present_number(const Sql& value) {
    return Sql("coalesce(") + value + Sql(", 0) <> 0");
}

Sql quotient(const Sql& dividend, const Sql& divisor) {
    return Sql("(CAST(") + dividend + Sql(" AS REAL) / ") + parens(divisor) + Sql(")");
}

Designation rounded_odbor(const Sql& q) {
    return {"odbor", Sql("round(") + q + Sql(", 1)")};
}

std::string column_label(int column) {
    return data::column_designation(column);
}
std::string class_row_label(int row) {
    return data::row_designation(7, row);
}
std::string language_row_label(int row) {
    return data::row_designation(8, row);
}
std::string year_label(int year) {
    return fmt::format("{}. roč.", year);
}

}  // namespace checks
