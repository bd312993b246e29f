#pragma once
// Records added by field name, as the input tables hold them: texts padded to their fields'
// widths, every field not named blank (text) or 0.

#include <algorithm>
#include <map>
#include <string>

#include "platform/table/workspace.h"

namespace sk_test {

// A text as a fixed-width field holds it: blanks up to the width, counted in characters.
inline std::string padded(std::string text, int width) {
    int chars = 0;
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
    return text + std::string(std::max(0, width - chars), ' ');
}

inline void add_record(platform::table::Workspace& ws, const std::string& table,
                       const std::map<std::string, platform::table::Value>& values) {
    platform::table::Row row;
    for (const platform::table::FieldDef& f : ws.fields(table)) {
        auto it = values.find(f.name);
        if (it != values.end() && f.type == 'C')
            row.emplace_back(padded(std::get<std::string>(it->second), f.width));
        else if (it != values.end())
            row.push_back(it->second);
        else if (f.type == 'C')
            row.emplace_back(std::string(f.width, ' '));
        else
            row.emplace_back(std::int64_t{0});
    }
    ws.insert(table, {row});
}

}  // namespace sk_test
