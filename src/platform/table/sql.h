#pragma once
// SQL built from pieces: program text (table and column names, keywords) with the values bound
// to its "?" marks carried beside it, in text order, so a piece never loses its values and no
// value is ever pasted into the text.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/value.h"

namespace platform::table {

struct Sql {
    std::string text;
    std::vector<Value> params;

    Sql() = default;
    Sql(const char* program_text) : text(program_text) {}
    explicit Sql(std::string program_text) : text(std::move(program_text)) {}

    Sql& operator+=(const Sql& other);
    bool operator==(const Sql&) const = default;
    bool empty() const { return text.empty(); }
};
Sql operator+(Sql a, const Sql& b);

Sql bound(Value value);                                    // "?"
Sql bound_list(std::span<const char* const> values);       // "?, ?, ?"
Sql bound_list(std::span<const std::string> values);       // "?, ?, ?"
Sql field(std::string_view alias, std::string_view name);  // t."rok"
Sql name(std::string_view table_or_column);                // "rok"
Sql parens(const Sql& inner);
// Joins the pieces with a separator, e.g. " OR " or " + ".
Sql joined(const std::vector<Sql>& pieces, const char* separator);

}  // namespace platform::table
