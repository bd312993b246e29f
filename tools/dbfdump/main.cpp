// Prints a dBase table: one line of field definitions "name:type:width:decimals,...", then one
// CSV line per live record. Texts (C D T M) are quoted, numbers and logicals (T/F) are not,
// NULL and a blank date are empty cells. N and F show their decimals, Y four, B ten significant
// digits. Inside quotes a backslash, NUL, CR, LF and other control characters print as \\, \0,
// \r, \n and \xHH.

#include <fmt/format.h>

#include <cstdio>
#include <string>

#include "platform/table/dbf.h"

namespace {

using platform::table::FieldDef;
using platform::table::Value;

// Control characters and the backslash are escaped, so that a text holding a NUL or a line
// break still prints whole on its one line.
std::string quoted(const std::string& s) {
    std::string r = "\"";
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"')
            r += "\"\"";
        else if (c == '\\')
            r += "\\\\";
        else if (c == '\0')
            r += "\\0";
        else if (c == '\n')
            r += "\\n";
        else if (c == '\r')
            r += "\\r";
        else if (u < 0x20 || u == 0x7F)
            r += fmt::format("\\x{:02X}", u);
        else
            r += c;
    }
    return r + "\"";
}

std::string cell(const FieldDef& f, const Value& v) {
    if (platform::table::is_null(v)) return {};
    switch (f.type) {
        case 'L':
            return platform::table::as_int(v) ? "T" : "F";
        case 'N':
        case 'F':
            if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
            return fmt::format("{:.{}f}", platform::table::as_double(v), f.decimals);
        case 'I':
            return std::to_string(platform::table::as_int(v));
        case 'Y':
            return fmt::format("{:.4f}", platform::table::as_double(v));
        case 'B':
            return fmt::format("{:.10g}", platform::table::as_double(v));
        case 'D':
        case 'T': {
            const std::string text = platform::table::as_text(v);
            return text.empty() ? text : quoted(text);
        }
        default:
            return quoted(platform::table::as_text(v));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dbfdump FILE\n");
        return 2;
    }
    try {
        platform::table::DbfReader reader(argv[1]);
        const auto& fields = reader.fields();
        std::string line;
        for (const FieldDef& f : fields)
            line += fmt::format("{}{}:{}:{}:{}", line.empty() ? "" : ",", f.name, f.type, f.width,
                                f.decimals);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        platform::table::Row row;
        while (reader.next(row)) {
            line.clear();
            for (std::size_t i = 0; i < fields.size(); ++i)
                line += (i ? "," : "") + cell(fields[i], row[i]);
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
    } catch (const platform::table::TableError& e) {
        std::fprintf(stderr, "dbfdump: %s\n", e.what());
        return 1;
    }
    return 0;
}
