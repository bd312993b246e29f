#pragma once
// What the workbook tools share: reading a cell target and a typed value from text.

#include <optional>
#include <string>
#include <string_view>

#include "platform/sheet/workbook.h"

namespace tools::xlsx {

// A text that reads wholly as a finite number; nullopt otherwise (blanks make it a text).
std::optional<double> as_number(std::string_view text);

// "Sheet name!B5", "'Sheet name'!B5" or "B5" (the active sheet), written with a number when the
// value reads as one and a text otherwise. Throws platform::sheet::Error.
void fill_cell(platform::sheet::Workbook& book, std::string_view target, std::string_view value);

}  // namespace tools::xlsx
