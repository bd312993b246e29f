/*
 * Builds SQL statements from pieces, each carrying its text and the values for its "?" marks. The
 * other functions rest on operator+=, which appends both parts together, so the values stay in the
 * order of their marks.
 */
#include "platform/table/sql.h"

#include "platform/table/workspace.h"

namespace platform::table {

Sql& Sql::operator+=(const Sql& other) {
    text += other.text;
    params.insert(params.end(), other.params.begin(), other.params.end());
    return *this;
}

Sql operator+(Sql a, const Sql& b) {
    a += b;
    return a;
}

Sql bound(Value value) {
    Sql s("?");
    s.params.push_back(std::move(value));
    return s;
}

// An empty list gives an empty piece, without any mark.
Sql bound_list(std::span<const char* const> values) {
    std::vector<Sql> marks;
    for (const char* v : values) marks.push_back(bound(std::string(v)));
    return joined(marks, ", ");
}

Sql bound_list(std::span<const std::string> values) {
    std::vector<Sql> marks;
    for (const std::string& v : values) marks.push_back(bound(v));
    return joined(marks, ", ");
}

// Only the column is quoted; the alias goes in as written and has to be a plain identifier.
Sql field(std::string_view alias, std::string_view column) {
    std::string text = alias.empty() ? std::string() : std::string(alias) + ".";
    return Sql(text + sql_name(column));
}

Sql name(std::string_view table_or_column) {
    return Sql(sql_name(table_or_column));
}

Sql parens(const Sql& inner) {
    return Sql("(") + inner + Sql(")");
}

Sql joined(const std::vector<Sql>& pieces, const char* separator) {
    Sql out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i) out += Sql(separator);
        out += pieces[i];
    }
    return out;
}

}  // namespace platform::table
