#pragma once
// One cell of a table as the workspace and the dBase layer hand it around.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace platform::table {

// monostate = NULL; logical values are int64 0/1; texts are UTF-8.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;
using Row = std::vector<Value>;

inline bool is_null(const Value& v) {
    return std::holds_alternative<std::monostate>(v);
}

// Conversions for callers that know what a column holds. A NULL gives 0 / "".
// Text parses as a number where it can (leading/trailing blanks allowed), else 0.
std::int64_t as_int(const Value& v);
double as_double(const Value& v);
// Numbers in their shortest exact decimal form (integers without ".0").
std::string as_text(const Value& v);

// SQLite's order of two values under the collation SK: NULL, then numbers by value (integers
// exactly), then texts by sk_compare. <0, 0, >0.
int sql_compare(const Value& a, const Value& b);

}  // namespace platform::table
