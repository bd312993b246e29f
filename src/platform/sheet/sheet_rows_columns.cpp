/*
 * Inserts whole rows, deletes whole columns, and reads or sets column widths, row heights and
 * gridlines on a sheet held in memory. Both structural edits parse the address, then refuse by
 * throwing if anything that holds references could not follow, and only then change the sheet.
 * After the cells have moved, merges, the selection, print names and page breaks are carried along
 * by the same mapping of old to new positions. Widths and heights are kept as attribute text, so
 * setters write a number's text and getters parse it back. Fitting estimates a width from
 * character counts and stores it in those same attributes.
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

// Sheet contents that hold cell references of their own, which the editor does not move.
constexpr std::string_view unmovable[] = {"autoFilter",      "sortState",  "conditionalFormatting",
                                          "dataValidations", "hyperlinks", "drawing",
                                          "legacyDrawing",   "tableParts", "protectedRanges",
                                          "scenarios"};

}  // namespace

namespace {

// Whether a formula or a name's text refers to the sheet: its name, quoted or bare, before "!"
// ("Tab1" is not named by 'Tab10'!A1).
bool refers_to(std::string_view text, std::string_view sheet_name) {
    // Both sides are case-folded because sheet names match without regard to case.
    const std::string folded = fold_case(text), name = fold_case(sheet_name);
    if (folded.find(quoted_sheet(name)) != std::string::npos) return true;
    const std::string bare = name + "!";
    for (size_t at = folded.find(bare); at != std::string::npos; at = folded.find(bare, at + 1)) {
        // A match may be the tail of a longer name: for a sheet "Data", "MyData!A1" has "y" before
        // the match and is passed over. Bytes from 0x80 up belong to UTF-8 letters outside ASCII
        // and count as part of a name too. The search then goes on, since a later match may be a
        // real one.
        unsigned char before = at ? static_cast<unsigned char>(folded[at - 1]) : ' ';
        if (!(std::isalnum(before) || before == '_' || before == '.' || before >= 0x80))
            return true;
    }
    return false;
}

// Throws with the reason at the first obstacle. Callers must run it before they change the sheet,
// since nothing here or in them undoes a half-made move.
void check_movable(Sheet& sheet, SheetData& d, WorkbookImpl& impl, const std::string& action) {
    auto refuse = [&](const std::string& why) {
        throw Error(fmt::format(fault::cannot_move, action, sheet.name(), why));
    };
    // One formula anywhere in the sheet is enough to refuse, even one far from the edit, because
    // formula text is not rewritten.
    for (const auto& [r, row] : d.rows)
        for (const Cell& c : row.cells)
            if (c.formula) refuse(fmt::format(fault::has_formula, cell_address(r, c.column)));
    pugi::xml_node root = d.doc.document_element();
    for (std::string_view element : unmovable)
        if (child(root, element)) refuse(fmt::format(fault::has_element, element));
    pugi::xml_node names = child(impl.workbook_doc.document_element(), "definedNames");
    const int tab = tab_of(impl, sheet);
    for (pugi::xml_node n = names.first_child(); n; n = n.next_sibling()) {
        // The callers shift these names themselves through move_print_names, so they are no
        // obstacle.
        if (is_movable_print_name(n, impl, sheet)) continue;
        // localSheetId holds a tab's position, so it is compared with this sheet's position. A
        // name local to the sheet blocks the move whatever its text says.
        bool local = n.attribute("localSheetId") && n.attribute("localSheetId").as_int() == tab;
        if (local || refers_to(n.text().get(), sheet.name()))
            refuse(fmt::format(fault::named_range_refers, n.attribute("name").value()));
    }
    for (auto& other : impl.sheets) {
        if (other.get() == &sheet) continue;
        if (!SheetAccess::loaded(*other)) {
            // A search of the raw part for "<f" spares loading a sheet that has no such text. A
            // hit may be some other element, so the sheet is then loaded and its cells are checked
            // one by one.
            const auto* e = impl.package.find(SheetAccess::part(*other));
            if (!e || e->data.find("<f") == std::string::npos) continue;
        }
        const SheetData& od = SheetAccess::data(*other);
        for (const auto& [r, row] : od.rows)
            for (const Cell& c : row.cells)
                if (c.formula && refers_to(od.raw[c.index].inner, sheet.name()))
                    refuse(fmt::format(fault::formula_refers, other->name()));
    }
}

}  // namespace

namespace {

// Moves cell references of the sheet view's selection.
void shift_selection(SheetData& d, const std::function<CellRef(CellRef)>& move) {
    // The selection shrinks to its active cell: sqref gets the same single address, so a selected
    // block does not survive the move. An activeCell that does not parse leaves its selection as
    // it was.
    pugi::xml_node views = child(d.doc.document_element(), "sheetViews");
    for (pugi::xml_node view = views.first_child(); view; view = view.next_sibling())
        for (pugi::xml_node sel = view.first_child(); sel; sel = sel.next_sibling()) {
            if (local_name(sel.name()) != "selection") continue;
            if (auto cell = parse_cell(sel.attribute("activeCell").value())) {
                std::string address = cell_address(move(*cell));
                sel.attribute("activeCell").set_value(address.c_str());
                attr(sel, "sqref").set_value(address.c_str());
            }
        }
}

}  // namespace

// The address gives both the place and the number of rows: "5:7" puts three empty rows before row
// 5, so the old row 5 becomes row 8 and row 4 stays.
void Sheet::insert_rows(std::string_view rows) {
    Range range = parse_or_throw(*this, rows);
    if (!range.whole_rows()) throw Error(fmt::format(fault::not_whole_rows, rows));
    SheetData& d = data();
    check_movable(*this, d, *book_, fault::inserting_rows);
    int at = range.first_row;
    int count = range.last_row - range.first_row + 1;
    // Checked while the sheet is still untouched, so that no stored row is pushed past the last
    // row allowed.
    if (!d.rows.empty() && d.rows.rbegin()->first + count > max_row)
        throw Error(fmt::format(fault::sheet_full, name_));
    // Keys of a map cannot be changed in place, so the rows are moved into a new map under their
    // new numbers.
    std::map<int, Row> moved;
    for (auto& [r, row] : d.rows) moved.emplace(r >= at ? r + count : r, std::move(row));
    d.rows = std::move(moved);
    // The cache holds a pointer and an iterator into the map just replaced; row_at would follow
    // them to rows that are gone.
    forget_row_cache(d);
    // The two ends move independently, so a merge across the insertion point stretches. With three
    // rows inserted at 5, rows 4 to 6 become 4 to 9, while rows 5 to 6 become 8 to 9.
    for (Range& m : d.merges) {
        if (m.first_row >= at) m.first_row += count;
        if (m.last_row >= at) m.last_row += count;
    }
    shift_selection(d, [&](CellRef c) {
        if (c.row >= at) c.row += count;
        return c;
    });
    move_print_names(*book_, *this, [&](Range r) -> std::optional<Range> {
        // A range of whole columns already covers the new rows; shifting its first row would stop
        // it from being whole columns.
        if (r.whole_columns()) return r;
        if (r.first_row >= at) r.first_row = std::min(r.first_row + count, max_row);
        if (r.last_row >= at) r.last_row = std::min(r.last_row + count, max_row);
        return r;
    });
    // A page that began with a moved row still begins with it.
    move_breaks(d, true, [&](int r) -> std::optional<int> { return r >= at ? r + count : r; });
}

// For "C:D" the columns 3 and 4 go and column 5 becomes column 3. Rows stay in the map even when
// they lose all their cells.
void Sheet::delete_columns(std::string_view columns) {
    Range range = parse_or_throw(*this, columns);
    if (!range.whole_columns()) throw Error(fmt::format(fault::not_whole_columns, columns));
    SheetData& d = data();
    check_movable(*this, d, *book_, fault::deleting_columns);
    int first = range.first_column, last = range.last_column;
    int count = last - first + 1;
    for (auto& [r, row] : d.rows) {
        // Cells are sorted by column, so the deleted ones are adjacent. Lowering all those after
        // them by the same count keeps the order that span and cell_at search by.
        auto [b, e] = span(row, first, last);
        auto rest = row.cells.erase(b, e);
        for (auto it = rest; it != row.cells.end(); ++it) it->column -= count;
    }
    std::map<int, Attrs> moved;
    for (auto& [c, attrs] : d.columns) {
        if (c < first)
            moved.emplace(c, std::move(attrs));
        else if (c > last)
            moved.emplace(c - count, std::move(attrs));
    }
    d.columns = std::move(moved);
    // default_style looks formats up by column number, so they have to be read again once the
    // columns are renumbered.
    read_column_styles(d);
    // An end inside the deleted columns falls back to the column before them, a start inside moves
    // to the column that takes their place. With C:D deleted, B:C becomes B:B and D:F becomes C:D.
    // A range wholly inside gets its last column before its first, which is how the callers below
    // know that nothing is left of it.
    auto move_column = [&](int c, bool is_end) {
        if (c < first) return c;
        if (c > last) return c - count;
        return is_end ? first - 1 : first;
    };
    std::vector<Range> merges;
    for (Range m : d.merges) {
        m.first_column = move_column(m.first_column, false);
        m.last_column = move_column(m.last_column, true);
        if (m.last_column < m.first_column) continue;
        // A merge cut down to one cell, as B1:C1 is when C goes, is no merge any more; B1:C2 still
        // leaves B1:B2 and is kept.
        if (m.first_row == m.last_row && m.first_column == m.last_column) continue;
        merges.push_back(m);
    }
    d.merges = std::move(merges);
    shift_selection(d, [&](CellRef c) {
        c.column = std::max(1, move_column(c.column, false));
        return c;
    });
    move_print_names(*book_, *this, [&](Range r) -> std::optional<Range> {
        // Whole rows span every column before and after the deletion, so they keep their full
        // extent.
        if (r.whole_rows()) return r;
        r.first_column = move_column(r.first_column, false);
        r.last_column = move_column(r.last_column, true);
        if (r.last_column < r.first_column) return std::nullopt;
        return r;
    });
    // A page that began with a deleted column begins with the column that takes its place.
    move_breaks(d, false, [&](int c) -> std::optional<int> { return move_column(c, false); });
}

// Only cells inside the range count, so an address with rows measures just those rows. Columns in
// which no cell is measured keep their width.
void Sheet::fit_columns(std::string_view columns) {
    Range range = parse_or_throw(*this, columns);
    SheetData& d = data();
    auto& strings = book_->strings;
    auto& styles = book_->styles;
    std::map<int, double> widest;
    for (auto& [r, row] : d.rows) {
        if (r < range.first_row || r > range.last_row) continue;
        auto [b, e] = span(row, range.first_column, range.last_column);
        for (auto it = b; it != e; ++it) {
            bool merged = false;
            // Text merged across columns has more room than its first column, so it must not widen
            // that one. A merge within a single column is still measured.
            for (const Range& m : d.merges)
                merged = merged || (m.first_column != m.last_column && m.contains(r, it->column));
            if (merged) continue;
            size_t chars = 0;
            switch (it->kind) {
                case CellKind::Blank:
                    continue;
                case CellKind::Number:
                    // A date is stored as a day number whose digits do not show its length, so a
                    // format with "yy" counts as ten characters, as in 2024-01-31.
                    chars = styles.number_format(it->style).find("yy") != std::string::npos
                                ? 10
                                : number_text(it->number).size();
                    break;
                case CellKind::Shared:
                    // Code points are counted, not bytes, or accented letters would count double.
                    chars = code_points(strings.text(it->index));
                    break;
                case CellKind::Bool:
                    // The length of FALSE, the longer of the two logical values.
                    chars = 5;
                    break;
                case CellKind::Raw: {
                    Value v = value(r, it->column);
                    if (auto* s = std::get_if<std::string>(&v))
                        chars = code_points(*s);
                    else if (auto* n = std::get_if<double>(&v))
                        chars = number_text(*n).size();
                    else
                        chars = 5;
                }
            }
            // Widths are in characters of an 11-point font. Ten bold characters at 22 points count
            // as 10 * 2 * 1.1 = 22.
            double scale =
                styles.font_size(it->style) / 11.0 * (styles.is_bold(it->style) ? 1.1 : 1.0);
            double& w = widest[it->column];
            w = std::max(w, static_cast<double>(chars) * scale);
        }
    }
    for (const auto& [column, chars] : widest) {
        if (chars <= 0) continue;
        // Characters of the default font's digit width plus the cell's padding.
        double width = std::ceil((chars + 5.0 / 7.0) * 256.0) / 256.0;
        // Ten characters give 10.714 * 256 = 2742.86, rounded up to 2743, so a width of
        // 10.71484375. A column without an entry gets one here.
        Attrs& attrs = d.columns[column];
        set_attr(attrs, "width", number_text(std::min(width, 255.0)));
        set_attr(attrs, "bestFit", "1");
        set_attr(attrs, "customWidth", "1");
    }
}

void Sheet::set_column_width(int column, double width) {
    // Row 1 is always valid, so only the column can fail the check.
    check_cell(*this, 1, column);
    Attrs& attrs = data().columns[column];
    set_attr(attrs, "width", number_text(width));
    set_attr(attrs, "customWidth", "1");
}

double Sheet::column_width(int column) const {
    const auto& cols = data().columns;
    auto it = cols.find(column);
    // Zero means that the column has no width of its own; the sheet's default is not looked up.
    if (it == cols.end()) return 0;
    const std::string* w = find_attr(it->second, "width");
    return w ? parse_double(*w) : 0;
}

void Sheet::set_row_height(int row, double height) {
    check_cell(*this, row, 1);
    // Makes the row if the sheet has none. It is written out even without cells, because it has
    // attributes.
    Row& r = row_at(data(), row);
    set_attr(r.attrs.edit(), "ht", number_text(height));
    set_attr(r.attrs.edit(), "customHeight", "1");
}

double Sheet::row_height(int row) const {
    const auto& rows = data().rows;
    auto it = rows.find(row);
    // As with column_width, zero stands for a row without a height of its own.
    if (it == rows.end()) return 0;
    const std::string* h = find_attr(it->second.attrs, "ht");
    return h ? parse_double(*h) : 0;
}

void Sheet::show_gridlines(bool show) {
    attr(sheet_view(data()), "showGridLines").set_value(show ? "1" : "0");
}

std::vector<int> Sheet::used_rows() const {
    std::vector<int> out;
    // The map yields ascending row numbers. A row with attributes but no cells counts as used; one
    // with neither does not.
    for (const auto& [r, row] : data().rows)
        if (!row.cells.empty() || !row.attrs.empty()) out.push_back(r);
    return out;
}

}  // namespace platform::sheet
