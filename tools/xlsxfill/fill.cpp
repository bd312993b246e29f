/*
 * Writes one textual value into a workbook cell. The target is split into an optional sheet name
 * and an address, and the value is stored as a number or a text depending on as_number.
 */
#include "fill.h"

#include <charconv>
#include <cmath>

namespace tools::xlsx {

std::optional<double> as_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be used up, so "12 " stays a text; "inf" and "nan" do parse and are
    // turned away by isfinite.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

void fill_cell(platform::sheet::Workbook& book, std::string_view target, std::string_view value) {
    using platform::sheet::Error;
    // Splitting at the last "!" lets a sheet name contain one: 'A!B'!C3 means cell C3 of sheet
    // A!B.
    size_t bang = target.rfind('!');
    platform::sheet::Sheet* sheet = &book.active_sheet();
    std::string_view address = target;
    if (bang != std::string_view::npos) {
        std::string_view name = target.substr(0, bang);
        if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'')
            name = name.substr(1, name.size() - 2);
        sheet = &book.sheet(name);
        address = target.substr(bang + 1);
    }
    auto cell = platform::sheet::parse_cell(address);
    if (!cell) throw Error("Neplatná adresa bunky „" + std::string(target) + "“.");
    if (auto number = as_number(value))
        sheet->set_number(cell->row, cell->column, *number);
    else
        sheet->set_text(cell->row, cell->column, value);
}

}  // namespace tools::xlsx
