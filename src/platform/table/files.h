#pragma once
// The one way to find a file: every path component matched without regard to case.

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform::table {

// Resolves relative (e.g. "ciselnik/bqn_01a.dbf") under folder; each component matches an entry
// whose name equals it ignoring ASCII and Unicode (simple) case. An exact match wins over others.
// folder itself is used as given. Returns nothing when some component is missing.
std::optional<std::filesystem::path> find_file(const std::filesystem::path& folder,
                                               std::string_view relative);

// Whether name ends with tail, ASCII letters compared without regard to case.
bool ends_with_any_case(std::string_view name, std::string_view tail);

}  // namespace platform::table
