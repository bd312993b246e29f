/*
 * Finds files under a folder when the case of the given path may differ from the names on disk.
 * The relative path is cut at either slash, and each component is looked up in the directory
 * reached so far, so one lookup's result is the start of the next. A direct probe comes first, and
 * the directory is listed only when that fails. Names compare by ASCII folding first and by ICU's
 * Unicode folding when that finds no match.
 */
#include "platform/table/files.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>
#include <vector>

namespace platform::table {

namespace {

bool same_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
            auto ux = static_cast<unsigned char>(x), uy = static_cast<unsigned char>(y);
            return ux < 0x80 && uy < 0x80 ? std::tolower(ux) == std::tolower(uy) : x == y;
        }))
        return true;
    // Reached also when the sizes differ, as two spellings of one name can take different numbers
    // of UTF-8 bytes.
    return icu::UnicodeString::fromUTF8(a).caseCompare(icu::UnicodeString::fromUTF8(b),
                                                       U_FOLD_CASE_DEFAULT) == 0;
}

// The entry of dir named like name; an exact match first, else the first in byte order.
std::optional<std::filesystem::path> find_entry(const std::filesystem::path& dir,
                                                const std::string& name, bool want_dir) {
    std::error_code ec;
    const std::filesystem::path exact = dir / name;
    auto fits = [&](const std::filesystem::path& p) {
        std::error_code e;
        return want_dir ? std::filesystem::is_directory(p, e) : std::filesystem::exists(p, e);
    };
    if (fits(exact)) return exact;
    std::optional<std::filesystem::path> best;
    // The listing order is unspecified, so the smallest fitting name is kept; an error sets ec and
    // ends the loop instead of throwing.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (!same_ignoring_case(entry, name) || !fits(it->path())) continue;
        if (!best || entry < best->filename().string()) best = it->path();
    }
    return best;
}

}  // namespace

std::optional<std::filesystem::path> find_file(const std::filesystem::path& folder,
                                               std::string_view relative) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : relative) {
        if (c == '/' || c == '\\') {
            if (!part.empty()) parts.push_back(std::move(part));
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));

    std::filesystem::path current = folder;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == ".") continue;
        // A directory listing leaves out "..", so it is appended without a search.
        if (parts[i] == "..") {
            current /= "..";
            continue;
        }
        // A component with another after it must be a directory: for "a/b.dbf", want_dir is true
        // for "a" and false for "b.dbf".
        auto next = find_entry(current, parts[i], i + 1 < parts.size());
        if (!next) return std::nullopt;
        current = *next;
    }
    std::error_code ec;
    if (!std::filesystem::exists(current, ec)) return std::nullopt;
    return current;
}

bool ends_with_any_case(std::string_view name, std::string_view tail) {
    // The size test comes first, as it keeps name.end() - tail.size() inside name.
    return name.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(), name.end() - static_cast<long>(tail.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

}  // namespace platform::table
