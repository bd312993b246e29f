#pragma once
// Table and field names compare without regard to ASCII case; other bytes stand as they are, so
// a UTF-8 name folds the same whatever the locale.

#include <string>
#include <string_view>

namespace platform::table {

inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace platform::table
