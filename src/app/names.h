#pragma once
// File and column names compare without regard to (ASCII) case.

#include <algorithm>
#include <cctype>
#include <string>

namespace app {

inline std::string lower_name(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

}  // namespace app
