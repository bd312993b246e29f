#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <span>

#include "platform/sheet/faults.h"
#include "platform/sheet/internal.h"
#include "platform/sheet/layout_format.h"
#include "platform/sheet/sheet_internal.h"
#include "platform/sheet/sheet_io.h"

namespace platform::sheet {

using namespace detail;

namespace {

constexpr std::string_view marker = "SK_SHEET_DATA_MARKER";
// Cells in a run of rows made as one piece of a sheet's part: about a megabyte of text.
constexpr size_t run_cells = 30000;

void write_attrs(std::string& out, const Attrs& attrs) {
    for (const auto& [name, value] : attrs) {
        out += ' ';
        out += name;
        out += "=\"";
        append_escaped(out, value, true);
        out += '"';
    }
}

// Writes the XML of runs of a sheet's rows; shared by the threads that write a sheet's runs.
class RowWriter {
  public:
    RowWriter(const SheetData& d, int max_col)
        : d_(d),
          letters(static_cast<size_t>(max_col) + 1),
          row_open("<" + d.prefix + "row r=\""),
          row_close("</" + d.prefix + "row>"),
          cell_open("<" + d.prefix + "c r=\""),
          next_cell_open("<" + d.prefix + "c"),
          cell_close("</" + d.prefix + "c>"),
          v_open("<" + d.prefix + "v>"),
          v_close("</" + d.prefix + "v>") {
        for (int c = 1; c <= max_col; ++c) letters[c] = column_letters(c);
    }

    template <class It>
    void write(std::string& out, It from, It to) const {
        const SheetData& d = d_;
        // Room for the longest cell of a number, a text or a logical value.
        std::string buffer(
            cell_open.size() + cell_close.size() + v_open.size() + v_close.size() + 128, '\0');
        for (auto it = from; it != to; ++it) {
            const auto& [r, row] = *it;
            // A reader gives a cell the sheet leaves out the row's or its column's format: a blank
            // cell of that very format is left out, so empty formatted rows cost nothing.
            auto implied = [&](const Cell& c) {
                return c.kind == CellKind::Blank && c.style == default_style(d, row, c.column);
            };
            const bool no_cells = std::all_of(row.cells.begin(), row.cells.end(), implied);
            if (no_cells && row.attrs.empty()) continue;
            // The row's number closes every cell reference of the row: made once.
            std::string row_ref;
            append_int(row_ref, r);
            row_ref += '"';
            out += row_open;
            out += row_ref;
            write_attrs(out, row.attrs);
            if (no_cells) {
                out += "/>";
                continue;
            }
            out += '>';
            // A cell in the column after the cell before it (or in column A, first in its row)
            // needs no reference: readers place it there. That is most cells, and a third of the
            // text to make and to deflate.
            int previous = 0;
            for (const Cell& c : row.cells) {
                if (implied(c)) continue;
                const bool next = c.column == previous + 1;
                previous = c.column;
                if (c.kind == CellKind::Raw) {
                    const RawCell& raw = d.raw[c.index];
                    if (next) {
                        out += next_cell_open;
                    } else {
                        out += cell_open;
                        out += letters[c.column];
                        out += row_ref;
                    }
                    if (c.style) {
                        out += " s=\"";
                        append_int(out, c.style);
                        out += '"';
                    }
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
                // The other cells are made in a buffer and appended whole: many small appends cost
                // more than the rest of the writing.
                char* w = buffer.data();
                auto put = [&w](std::string_view text) {
                    std::memcpy(w, text.data(), text.size());
                    w += text.size();
                };
                if (next) {
                    put(next_cell_open);
                } else {
                    put(cell_open);
                    put(letters[c.column]);
                    put(row_ref);
                }
                if (c.style) {
                    put(" s=\"");
                    w = std::to_chars(w, w + most_number_chars, c.style).ptr;
                    *w++ = '"';
                }
                switch (c.kind) {
                    case CellKind::Blank:
                        put("/>");
                        out.append(buffer.data(), w);
                        continue;
                    case CellKind::Number:
                        *w++ = '>';
                        put(v_open);
                        w = write_number(w, c.number);
                        break;
                    case CellKind::Shared:
                        put(" t=\"s\">");
                        put(v_open);
                        w = std::to_chars(w, w + most_number_chars, c.index).ptr;
                        break;
                    case CellKind::Bool:
                        put(" t=\"b\">");
                        put(v_open);
                        *w++ = c.number != 0 ? '1' : '0';
                        break;
                    case CellKind::Raw:
                        break;
                }
                put(v_close);
                put(cell_close);
                out.append(buffer.data(), w);
            }
            out += row_close;
        }
    }

  private:
    const SheetData& d_;
    std::vector<std::string> letters;
    const std::string row_open, row_close, cell_open, next_cell_open, cell_close, v_open, v_close;
};

}  // namespace

std::vector<PieceMaker> detail::serialize_sheet_pieces(SheetData& d) {
    pugi::xml_node root = d.doc.document_element();
    const std::string& p = d.prefix;

    // One walk over the rows, which are many: the sheet's extent and its runs of rows of about a
    // piece's worth of text each, made when the part is written.
    using RowIt = decltype(d.rows)::const_iterator;
    std::vector<std::pair<RowIt, RowIt>> runs;
    size_t in_run = 0;
    RowIt run_begin = d.rows.begin();
    int min_row = 0, max_row = 0, min_col = 0, max_col = 0;
    for (auto it = d.rows.begin(); it != d.rows.end(); ++it) {
        const auto& [r, row] = *it;
        in_run += row.cells.size() + 1;
        if (in_run >= run_cells) {
            runs.emplace_back(run_begin, std::next(it));
            run_begin = std::next(it);
            in_run = 0;
        }
        if (row.cells.empty()) continue;
        if (!min_row) min_row = r;
        max_row = r;
        int first = row.cells.front().column, last = row.cells.back().column;
        min_col = min_col ? std::min(min_col, first) : first;
        max_col = std::max(max_col, last);
    }
    if (run_begin != d.rows.end()) runs.emplace_back(run_begin, d.rows.end());
    std::string dimension = min_row ? range_address({min_row, min_col, max_row, max_col}) : "A1";
    attr(ensure_child(root, "dimension", worksheet_order), "ref").set_value(dimension.c_str());

    pugi::xml_node cols;
    if (!d.columns.empty()) {
        cols = ensure_child(root, "cols", worksheet_order);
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
        merges = ensure_child(root, "mergeCells", worksheet_order);
        merges.append_attribute("count") = static_cast<int>(d.merges.size());
        for (const Range& m : d.merges)
            merges.append_child((p + "mergeCell").c_str()).append_attribute("ref") =
                range_address(m).c_str();
    }
    pugi::xml_node sheet_data = ensure_child(root, "sheetData", worksheet_order);
    sheet_data.append_child(pugi::node_pcdata).set_value(std::string(marker).c_str());
    std::string frame = to_string(d.doc);
    sheet_data.remove_children();
    if (cols) root.remove_child(cols);
    if (merges) root.remove_child(merges);

    const size_t at = frame.find(marker);
    auto writer = std::make_shared<const RowWriter>(d, max_col);
    std::vector<PieceMaker> pieces;
    pieces.push_back([head = frame.substr(0, at)] { return head; });
    for (const auto& [from, to] : runs)
        pieces.push_back([writer, from, to] {
            std::string out;
            out.reserve(run_cells * 36);
            writer->write(out, from, to);
            return out;
        });
    pieces.push_back([tail = frame.substr(at + marker.size())] { return tail; });
    return pieces;
}

std::string detail::serialize_sheet(SheetData& d) {
    std::string out;
    for (const PieceMaker& piece : serialize_sheet_pieces(d)) out += piece();
    return out;
}

std::unique_ptr<Sheet> SheetAccess::make_sheet(WorkbookImpl& book, std::string name,
                                               std::string part) {
    return std::unique_ptr<Sheet>(new Sheet(book, std::move(name), std::move(part)));
}

std::vector<PieceMaker> SheetAccess::serialize(Sheet& sheet) {
    return serialize_sheet_pieces(sheet.data());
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
