#pragma once
// The pieces of grouped sums, for a caller that groups rows itself (several groupings in one pass).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/table/value.h"

namespace platform::table {

// A sum as SQL's SUM keeps it: exact while every value is an integer, else the real sum of them
// all; NULL when no value was added.
class Sum {
  public:
    // Throws TableError (naming `sql`) when the exact sum overflows.
    void add_integer(std::int64_t i, const std::string& sql);
    void add_real(double d);
    // NULL is skipped; a text counts as its real value.
    void add(const Value& v, const std::string& sql);
    Value value() const;

  private:
    std::int64_t integer_ = 0;
    double real_ = 0;
    bool any_ = false, approximate_ = false;
};

// The bytes that tell a group: each key's kind, then its value.
enum class KeyKind : char { null, integer, real, text, blob };
void append_key(std::string& key, std::int64_t v);
void append_key(std::string& key, double v);
void append_key(std::string& key, KeyKind kind, std::string_view bytes = {});
void append_key(std::string& key, const Value& v);

}  // namespace platform::table
