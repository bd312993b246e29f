#pragma once
// How the workbook reaches the sheets' insides: loading on first use, serializing, the tab flag.

#include <memory>
#include <string>

#include "platform/sheet/internal.h"
#include "platform/sheet/workbook.h"

namespace platform::sheet {

struct SheetAccess {
    static std::unique_ptr<Sheet> make_sheet(WorkbookImpl& book, std::string name,
                                             std::string part);
    static void rename(Sheet& sheet, std::string name) { sheet.set_name(std::move(name)); }
    static bool loaded(const Sheet& sheet) { return sheet.data_ != nullptr; }
    static const std::string& part(const Sheet& sheet) { return sheet.part_; }
    static std::vector<detail::PieceMaker> serialize(Sheet& sheet);
    static SheetData& data(Sheet& sheet) { return sheet.data(); }
    static void set_tab_selected(Sheet& sheet, bool selected);
};

}  // namespace platform::sheet
