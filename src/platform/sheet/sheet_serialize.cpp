#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <span>

#include "platform/sheet/faults.h"
#include "platform/sheet/internal.h"
#include "platform/sheet/layout_format.h"
#include "platform/sheet/sheet_internal.h"
#include "platform/sheet/sheet_io.h"

namespace platform::sheet {

using namespace detail;

namespace {

constexpr std::string_view kMarker = "SK_SHEET_DATA_MARKER";

void write_attrs(std::string& out, const Attrs& attrs) {
    for (const auto& [name, value] : attrs) {
        out += ' ';
        out += name;
        out += "=\"";
        append_escaped(out, value, true);
        out += '"';
    }
}

}  // namespace

std::string detail::serialize_sheet(SheetData& d) {
    pugi::xml_node root = d.doc.document_element();
    const std::string& p = d.prefix;

    int min_row = 0, max_row = 0, min_col = 0, max_col = 0;
    for (const auto& [r, row] : d.rows) {
        if (row.cells.empty()) continue;
        if (!min_row) min_row = r;
        max_row = r;
        int first = row.cells.front().column, last = row.cells.back().column;
        min_col = min_col ? std::min(min_col, first) : first;
        max_col = std::max(max_col, last);
    }
    std::string dimension = min_row ? range_address({min_row, min_col, max_row, max_col}) : "A1";
    attr(ensure_child(root, "dimension", kWorksheetOrder), "ref").set_value(dimension.c_str());

    pugi::xml_node cols;
    if (!d.columns.empty()) {
        cols = ensure_child(root, "cols", kWorksheetOrder);
        for (auto it = d.columns.begin(); it != d.columns.end();) {
            auto end = std::next(it);
            while (end != d.columns.end() && end->first == std::prev(end)->first + 1 &&
                   end->second == it->second)
                ++end;
            pugi::xml_node c = cols.append_child((p + "col").c_str());
            c.append_attribute("min") = it->first;
            c.append_attribute("max") = std::prev(end)->first;
            for (const auto& [name, value] : it->second)
                c.append_attribute(name.c_str()) = value.c_str();
            it = end;
        }
    }
    pugi::xml_node merges;
    if (!d.merges.empty()) {
        merges = ensure_child(root, "mergeCells", kWorksheetOrder);
        merges.append_attribute("count") = static_cast<int>(d.merges.size());
        for (const Range& m : d.merges)
            merges.append_child((p + "mergeCell").c_str()).append_attribute("ref") =
                range_address(m).c_str();
    }
    pugi::xml_node sheet_data = ensure_child(root, "sheetData", kWorksheetOrder);
    sheet_data.append_child(pugi::node_pcdata).set_value(std::string(kMarker).c_str());
    std::string frame = to_string(d.doc);
    sheet_data.remove_children();
    if (cols) root.remove_child(cols);
    if (merges) root.remove_child(merges);

    size_t at = frame.find(kMarker);
    std::string out;
    size_t cells = 0;
    for (const auto& [r, row] : d.rows) cells += row.cells.size();
    out.reserve(frame.size() + cells * 36 + d.rows.size() * 24);
    out.append(frame, 0, at);

    std::vector<std::string> letters(static_cast<size_t>(max_col) + 1);
    for (int c = 1; c <= max_col; ++c) letters[c] = column_letters(c);
    const std::string row_open = "<" + p + "row r=\"";
    const std::string row_close = "</" + p + "row>";
    const std::string cell_open = "<" + p + "c r=\"";
    const std::string cell_close = "</" + p + "c>";
    const std::string v_open = "<" + p + "v>";
    const std::string v_close = "</" + p + "v>";
    for (const auto& [r, row] : d.rows) {
        if (row.cells.empty() && row.attrs.empty()) continue;
        // The row's number closes every cell reference of the row: made once.
        std::string row_ref;
        append_int(row_ref, r);
        row_ref += '"';
        out += row_open;
        out += row_ref;
        write_attrs(out, row.attrs);
        if (row.cells.empty()) {
            out += "/>";
            continue;
        }
        out += '>';
        for (const Cell& c : row.cells) {
            out += cell_open;
            out += letters[c.column];
            out += row_ref;
            if (c.style) {
                out += " s=\"";
                append_int(out, c.style);
                out += '"';
            }
            switch (c.kind) {
                case CellKind::Blank:
                    out += "/>";
                    continue;
                case CellKind::Number:
                    out += '>';
                    out += v_open;
                    append_number(out, c.number);
                    break;
                case CellKind::Shared:
                    out += " t=\"s\">";
                    out += v_open;
                    append_int(out, c.index);
                    break;
                case CellKind::Bool:
                    out += " t=\"b\">";
                    out += v_open;
                    out += c.number != 0 ? '1' : '0';
                    break;
                case CellKind::Raw: {
                    const RawCell& raw = d.raw[c.index];
                    out += raw.attrs;
                    if (raw.inner.empty()) {
                        out += "/>";
                        continue;
                    }
                    out += '>';
                    out += raw.inner;
                    out += cell_close;
                    continue;
                }
            }
            out += v_close;
            out += cell_close;
        }
        out += row_close;
    }
    out.append(frame, at + kMarker.size());
    return out;
}

std::unique_ptr<Sheet> SheetAccess::make_sheet(WorkbookImpl& book, std::string name,
                                               std::string part) {
    return std::unique_ptr<Sheet>(new Sheet(book, std::move(name), std::move(part)));
}

std::string SheetAccess::serialize(Sheet& sheet) {
    return serialize_sheet(sheet.data());
}

void SheetAccess::set_tab_selected(Sheet& sheet, bool selected) {
    if (!loaded(sheet)) {
        // An untouched sheet is loaded only when its flag must change.
        Package::Entry* e = sheet.book_->package.find(sheet.part_);
        bool has_flag = e && e->data.find("tabSelected=\"1\"") != std::string::npos;
        if (has_flag == selected) return;
    }
    pugi::xml_node view = sheet_view(sheet.data());
    if (selected)
        attr(view, "tabSelected").set_value("1");
    else
        view.remove_attribute("tabSelected");
}

}  // namespace platform::sheet
