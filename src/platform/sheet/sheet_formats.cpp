/*
 * Changes how ranges of a sheet look, and merges cells. Most setters check their arguments, parse
 * the address and hand apply_format a function that maps one format index to another; the
 * workbook's styles supply the new index. apply_format decides where it is stored: on rows, on
 * columns or on single cells. Borders over a block take their own path, because the lines depend
 * on where a cell lies in the range. merge() leaves formats alone but blanks the cells it covers.
 */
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

struct FontStyle {
    std::string_view name;
    bool bold;
    bool italic;
};
// Names are matched byte for byte, accents and capitals included. set_bold looks up "Tučné" here,
// so renaming that entry would make it throw.
constexpr FontStyle font_styles[] = {{"Normálne", false, false},
                                     {"Tučné", true, false},
                                     {"Kurzíva", false, true},
                                     {"Tučná kurzíva", true, true}};

}  // namespace

namespace {

// Gives every cell a format derived from its own: whole rows, whole columns or a block.
void apply_format(SheetData& d, const Range& range, const std::function<int(int)>& derive) {
    // A range that is both whole rows and whole columns goes to the column branch, which does not
    // have to create every row of the sheet.
    if (range.whole_rows() && !range.whole_columns()) {
        for (int r = range.first_row; r <= range.last_row; ++r) {
            Row& row = d.rows[r];
            // A row without its own format has -1 and derives from 0. If derive(0) gives 7, the
            // row gets s="7" and customFormat="1", and read_row_format then sets row.format to 7.
            set_attr(row.attrs.edit(), "s", std::to_string(derive(std::max(row.format, 0))));
            set_attr(row.attrs.edit(), "customFormat", "1");
            read_row_format(row);
            // Existing cells have their own style, which wins over the row's, so each is derived
            // separately and keeps its differences.
            for (Cell& c : row.cells) c.style = derive(c.style);
        }
        return;
    }
    if (range.whole_columns()) {
        std::string default_width = "9.140625";
        for (int col = range.first_column; col <= range.last_column; ++col) {
            Attrs& attrs = d.columns[col];
            set_attr(attrs, "style", std::to_string(derive(attr_int(attrs, "style"))));
            // A width the column already has is kept.
            if (!find_attr(attrs, "width")) set_attr(attrs, "width", default_width);
        }
        // The lookup is built from the attributes just written and would otherwise still give the
        // old styles.
        read_column_styles(d);
        for (auto& [r, row] : d.rows) {
            auto [b, e] = span(row, range.first_column, range.last_column);
            for (auto it = b; it != e; ++it) it->style = derive(it->style);
        }
        return;
    }
    // A block stores the format in the cells themselves and asks cell_at for every address, so
    // large blocks cost a cell each.
    for (int r = range.first_row; r <= range.last_row; ++r)
        for (int col = range.first_column; col <= range.last_column; ++col) {
            Cell& c = cell_at(d, r, col);
            c.style = derive(c.style);
        }
}

}  // namespace

void Sheet::set_font_style(std::string_view address, std::string_view style_name) {
    const FontStyle* style = nullptr;
    for (const auto& s : font_styles)
        if (s.name == style_name) style = &s;
    if (!style) throw Error(fmt::format(fault::unknown_font_style, style_name));
    auto& styles = book_->styles;
    apply_format(data(), parse_or_throw(*this, address),
                 [&](int xf) { return styles.with_font_style(xf, style->bold, style->italic); });
}

void Sheet::set_cell_style(std::string_view address, std::string_view style_name) {
    auto& styles = book_->styles;
    Range range = parse_or_throw(*this, address);
    // Tried on format 0 first: a negative result means the workbook has no such style, and it must
    // not reach a cell as an index.
    if (styles.with_named_style(0, style_name) < 0)
        throw Error(fmt::format(fault::no_style, style_name));
    apply_format(data(), range, [&](int xf) { return styles.with_named_style(xf, style_name); });
}

void Sheet::set_bold(std::string_view address) {
    set_font_style(address, "Tučné");
}

void Sheet::set_font_size(std::string_view address, double size) {
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(size >= 1 && size <= 409)) throw Error(fault::bad_font_size);
    auto& styles = book_->styles;
    apply_format(data(), parse_or_throw(*this, address),
                 [&](int xf) { return styles.with_font_size(xf, size); });
}

void Sheet::set_number_format(std::string_view address, std::string_view code) {
    auto& styles = book_->styles;
    apply_format(data(), parse_or_throw(*this, address),
                 [&](int xf) { return styles.with_number_format(xf, code); });
}

namespace {

std::string_view line_style(BorderLine line) {
    switch (line) {
        case BorderLine::Thin:
            return layout::thin;
        case BorderLine::Medium:
            return layout::medium;
        // None gives the empty string, the same value whole rows pass below for their left and
        // right edges.
        case BorderLine::None:
            break;
    }
    return {};
}

bool one_of(std::string_view value, std::span<const std::string_view> allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

}  // namespace

// Edges on the border of the range get the outline, those between its cells the inner line. Whole
// columns are refused.
void Sheet::set_borders(std::string_view address, BorderLine outline, BorderLine inner) {
    Range range = parse_or_throw(*this, address);
    if (range.whole_columns()) throw Error(fmt::format(fault::border_needs_cells, address, name_));
    SheetData& d = data();
    auto& styles = book_->styles;
    const std::string_view out = line_style(outline), in = line_style(inner);
    if (range.whole_rows()) {
        // Lines along whole rows, kept in the rows' own format: the sheet's empty cells stay
        // without a format of their own.
        for (int r = range.first_row; r <= range.last_row; ++r)
            apply_format(d, {r, 1, r, max_column}, [&](int xf) {
                return styles.with_border(
                    xf, {"", "", r == range.first_row ? out : in, r == range.last_row ? out : in});
            });
        return;
    }
    // Cells along a row mostly share a format and their lines: the last result is asked first.
    int known_style = -1, known_edges = -1, known_result = 0;
    for (int r = range.first_row; r <= range.last_row; ++r)
        for (int col = range.first_column; col <= range.last_column; ++col) {
            Cell& c = cell_at(d, r, col);
            // One bit per outer edge: 1 left, 2 right, 4 top, 8 bottom. In B2:D4, B2 has 5 and
            // takes the outline on the left and top, C3 has 0 and takes inner lines all round; a
            // range of one cell has 15.
            const int edges = (col == range.first_column) | (col == range.last_column) << 1 |
                              (r == range.first_row) << 2 | (r == range.last_row) << 3;
            if (c.style != known_style || edges != known_edges) {
                known_style = c.style;
                known_edges = edges;
                known_result =
                    styles.with_border(c.style, {edges & 1 ? out : in, edges & 2 ? out : in,
                                                 edges & 4 ? out : in, edges & 8 ? out : in});
            }
            c.style = known_result;
        }
}

void Sheet::set_fill(std::string_view address, std::string_view rgb) {
    // Exactly six hex digits: "FF8800" passes, "#FF8800" does not. The cast is needed because
    // isxdigit is undefined for negative char values.
    bool hex = rgb.size() == 6 && std::all_of(rgb.begin(), rgb.end(), [](char ch) {
                   return std::isxdigit(static_cast<unsigned char>(ch));
               });
    if (!hex) throw Error(fmt::format(fault::bad_colour, rgb));
    auto& styles = book_->styles;
    apply_format(data(), parse_or_throw(*this, address),
                 [&](int xf) { return styles.with_fill(xf, rgb); });
}

// An empty argument leaves that direction as it is. Both are checked before any format changes.
void Sheet::set_alignment(std::string_view address, std::string_view horizontal,
                          std::string_view vertical) {
    if ((!horizontal.empty() && !one_of(horizontal, layout::horizontal_values)) ||
        (!vertical.empty() && !one_of(vertical, layout::vertical_values)))
        throw Error(fmt::format(fault::bad_alignment, horizontal, vertical));
    auto& styles = book_->styles;
    apply_format(data(), parse_or_throw(*this, address), [&](int xf) {
        // The second step starts from the result of the first, so one new format carries both
        // directions.
        if (!horizontal.empty()) xf = styles.with_alignment(xf, layout::horizontal, horizontal);
        if (!vertical.empty()) xf = styles.with_alignment(xf, layout::vertical, vertical);
        return xf;
    });
}

void Sheet::set_wrap(std::string_view address) {
    auto& styles = book_->styles;
    apply_format(data(), parse_or_throw(*this, address),
                 [&](int xf) { return styles.with_alignment(xf, layout::wrap_text, "1"); });
}

void Sheet::merge(std::string_view address) {
    Range range = parse_or_throw(*this, address);
    SheetData& d = data();
    // A single cell has nothing to merge, so the call does nothing.
    if (range.first_row == range.last_row && range.first_column == range.last_column) return;
    // Merging the same range again is allowed and adds no second entry; any other overlap is
    // refused before the sheet changes.
    for (const Range& m : d.merges)
        if (overlaps(m, range) && m != range)
            throw Error(
                fmt::format(fault::merge_overlaps, range_address(range), name_, range_address(m)));
    if (std::find(d.merges.begin(), d.merges.end(), range) == d.merges.end())
        d.merges.push_back(range);
    // Only the first cell of a merged area keeps its value.
    for (auto it_row = d.rows.lower_bound(range.first_row);
         it_row != d.rows.end() && it_row->first <= range.last_row; ++it_row) {
        auto& [r, row] = *it_row;
        auto [b, e] = span(row, range.first_column, range.last_column);
        // Merging B2:C3 blanks C2, B3 and C3 where they exist and keeps B2. The blanked cells keep
        // their style, and the borders set on them with it.
        for (auto it = b; it != e; ++it)
            if (!(r == range.first_row && it->column == range.first_column)) {
                it->kind = CellKind::Blank;
                it->formula = false;
            }
    }
}

// Returns a copy, so changing it does not affect the sheet.
std::vector<Range> Sheet::merges() const {
    return data().merges;
}

}  // namespace platform::sheet
