#pragma once
// Helpers the pieces of the sheet editor (sheet*.cpp) share. Not for callers.

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/sheet/faults.h"
#include "platform/sheet/internal.h"

namespace platform::sheet::detail {

inline const std::string* find_attr(const Attrs& attrs, std::string_view name) {
    for (const auto& [n, v] : attrs)
        if (n == name) return &v;
    return nullptr;
}

inline void set_attr(Attrs& attrs, std::string_view name, std::string value) {
    for (auto& [n, v] : attrs)
        if (n == name) {
            v = std::move(value);
            return;
        }
    attrs.emplace_back(std::string(name), std::move(value));
}

inline std::string number_text(double v) {
    std::string s;
    append_number(s, v);
    return s;
}

// A sheet's name as it stands before a reference ("'Strana 1'!"), each quote in it doubled.
inline std::string quoted_sheet(std::string_view name) {
    std::string quoted = "'";
    for (char c : name) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    quoted += "'!";
    return quoted;
}

inline double parse_double(std::string_view text) {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

inline pugi::xml_node sheet_view(SheetData& d) {
    pugi::xml_node views = ensure_child(d.doc.document_element(), "sheetViews", worksheet_order);
    pugi::xml_node view = child(views, "sheetView");
    if (!view) {
        view = views.append_child((d.prefix + "sheetView").c_str());
        view.append_attribute("workbookViewId") = 0;
    }
    return view;
}

inline void check_cell(const Sheet& sheet, int row, int column) {
    if (row < 1 || row > max_row || column < 1 || column > max_column)
        throw Error(fmt::format(fault::cell_outside, sheet.name(), row, column));
}

inline Range parse_or_throw(const Sheet& sheet, std::string_view address) {
    auto range = parse_range(address);
    if (!range) throw Error(fmt::format(fault::bad_address, address, sheet.name()));
    return *range;
}

// Read for every cell a sheet gains: plain digits are read without the locale's help.
inline int attr_int(const Attrs& attrs, std::string_view name, int fallback = 0) {
    const std::string* v = find_attr(attrs, name);
    if (!v) return fallback;
    int n = 0;
    const char* end = v->data() + v->size();
    if (auto [at, ec] = std::from_chars(v->data(), end, n); ec == std::errc() && at == end)
        return n;
    return std::atoi(v->c_str());
}

// The cells of a row within [first, last] columns.
inline std::pair<std::vector<Cell>::iterator, std::vector<Cell>::iterator> span(Row& row, int first,
                                                                                int last) {
    auto less = [](const Cell& c, int col) { return c.column < col; };
    auto b = std::lower_bound(row.cells.begin(), row.cells.end(), first, less);
    auto e = std::lower_bound(b, row.cells.end(), last + 1, less);
    return {b, e};
}

inline bool overlaps(const Range& a, const Range& b) {
    return a.first_row <= b.last_row && b.first_row <= a.last_row &&
           a.first_column <= b.last_column && b.first_column <= a.last_column;
}

inline int default_style(const SheetData& d, const Row& row, int column) {
    if (row.format >= 0) return row.format;
    const auto at = static_cast<size_t>(column);
    return at < d.column_styles.size() ? d.column_styles[at] : 0;
}

// The row, made where the sheet has none. Rows are mostly written at the end of the sheet or
// near the one written last, so they are looked for from there before the whole map is searched.
inline std::pair<std::map<int, Row>::iterator, bool> find_or_make_row(SheetData& d, int row) {
    auto& rows = d.rows;
    auto at = rows.end();
    if (!rows.empty() && rows.rbegin()->first >= row) {
        if (d.last_row_ptr && std::abs(row - d.last_row) <= 8) {
            at = d.last_row_it;
            while (at != rows.begin() && std::prev(at)->first >= row) --at;
            while (at != rows.end() && at->first < row) ++at;
        } else {
            at = rows.lower_bound(row);
        }
        if (at->first == row) return {at, false};
    }
    return {rows.emplace_hint(at, std::piecewise_construct, std::forward_as_tuple(row),
                              std::forward_as_tuple()),
            true};
}

// Rows written one after the other are mostly as wide as the widest of the last few.
inline std::size_t recent_width(const SheetData& d) {
    return *std::max_element(d.recent_widths.begin(), d.recent_widths.end());
}

inline Row& row_at(SheetData& d, int row) {
    if (d.last_row == row && d.last_row_ptr) return *d.last_row_ptr;
    auto [it, made] = find_or_make_row(d, row);
    Row& r = it->second;
    if (d.last_row_ptr) {
        d.recent_widths[d.recent_at++ % d.recent_widths.size()] = d.last_row_ptr->cells.size();
        if (made) r.cells.reserve(recent_width(d));
    }
    d.last_row = row;
    d.last_row_ptr = &r;
    d.last_row_it = it;
    return r;
}

inline void forget_row_cache(SheetData& d) {
    d.last_row = 0;
    d.last_row_ptr = nullptr;
}

// Room for one more cell: a row grows to the width of the rows before it at once rather than
// doubling from a few cells.
inline void make_room(const SheetData& d, std::vector<Cell>& cells) {
    if (cells.size() < cells.capacity()) return;
    const std::size_t n = std::max<std::size_t>(cells.size(), 1);
    cells.reserve(std::max(2 * n, std::min(recent_width(d), 8 * n)));
}

inline Cell& cell_at(SheetData& d, int row, int column) {
    Row& r = row_at(d, row);
    auto& cells = r.cells;
    if (cells.empty() || cells.back().column < column) {
        make_room(d, cells);
        Cell c;
        c.column = column;
        c.style = default_style(d, r, column);
        cells.push_back(c);
        return cells.back();
    }
    auto at = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const Cell& c, int col) { return c.column < col; });
    if (at != cells.end() && at->column == column) return *at;
    const auto place = at - cells.begin();
    make_room(d, cells);
    Cell c;
    c.column = column;
    c.style = default_style(d, r, column);
    return *cells.insert(cells.begin() + place, c);
}

}  // namespace platform::sheet::detail
