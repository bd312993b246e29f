// Print setup, print names and panes of a sheet.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/sheet/faults.h"
#include "platform/sheet/internal.h"
#include "platform/sheet/layout_format.h"
#include "platform/sheet/sheet_internal.h"

namespace platform::sheet {

using namespace detail;

namespace {

// "'Strana 1'!$A$1:$BF$175" for the sheet "Strana 1"; several areas joined by commas.
std::string print_text(std::string_view sheet_name, const std::vector<Range>& areas) {
    // The sheet name is repeated before every area: columns A:B and rows 1:3 of "Strana 1" give
    // "'Strana 1'!$A:$B,'Strana 1'!$1:$3".
    const std::string quoted = quoted_sheet(sheet_name);
    // The "$" marks make the references absolute; relative ones in a defined name would shift with
    // the cell they are read from.
    auto row = [](int r) { return "$" + std::to_string(r); };
    auto column = [](int c) { return "$" + column_letters(c); };
    std::string text;
    for (const Range& range : areas) {
        if (!text.empty()) text += ',';
        text += quoted;
        // Rows are tested first, so a range covering the whole sheet is written as rows,
        // "$1:$1048576".
        if (range.whole_rows())
            text += row(range.first_row) + ":" + row(range.last_row);
        else if (range.whole_columns())
            text += column(range.first_column) + ":" + column(range.last_column);
        else
            text += column(range.first_column) + row(range.first_row) + ":" +
                    column(range.last_column) + row(range.last_row);
    }
    return text;
}

// The one area of a print name's text ("'Strana 1'!$A$1:$C$9") on the sheet; nullopt for
// another sheet's.
std::optional<Range> one_area(std::string_view text, std::string_view sheet_name) {
    // The last "!" is the separator, because a quoted sheet name may contain one itself. A broken
    // reference such as "'Strana 1'!#REF!" is cut at its final "!", and what precedes it then does
    // not match the sheet's name.
    size_t bang = text.rfind('!');
    if (bang == std::string_view::npos) return std::nullopt;
    std::string_view quoted = text.substr(0, bang);
    std::string name;
    if (quoted.size() >= 2 && quoted.front() == '\'' && quoted.back() == '\'') {
        quoted = quoted.substr(1, quoted.size() - 2);
        for (size_t i = 0; i < quoted.size(); ++i) {
            name += quoted[i];
            // An apostrophe inside a quoted name is doubled; the second one is skipped, so 'A''B'
            // is read as A'B.
            if (quoted[i] == '\'' && i + 1 < quoted.size() && quoted[i + 1] == '\'') ++i;
        }
    } else {
        name = quoted;
    }
    // Sheet names are compared without regard to case.
    if (fold_case(name) != fold_case(sheet_name)) return std::nullopt;
    std::string area;
    for (char c : text.substr(bang + 1))
        if (c != '$') area += c;
    return parse_range(area);
}

// The areas a print name of the sheet holds, split at the commas outside quoted sheet names;
// nullopt when any of them is another sheet's or no area.
std::optional<std::vector<Range>> print_areas(std::string_view text, std::string_view sheet_name) {
    std::vector<Range> areas;
    bool in_quotes = false;
    size_t start = 0;
    // Runs one step past the end so that the last area is closed like the others. An empty text
    // therefore reaches one_area as an empty piece and gives nullopt, never an empty list.
    for (size_t i = 0; i <= text.size(); ++i) {
        // A doubled apostrophe flips the flag twice and so leaves it unchanged, which keeps commas
        // inside quoted names from splitting.
        if (i < text.size() && text[i] == '\'') in_quotes = !in_quotes;
        if (i < text.size() && (in_quotes || text[i] != ',')) continue;
        auto area = one_area(text.substr(start, i - start), sheet_name);
        if (!area) return std::nullopt;
        areas.push_back(*area);
        start = i + 1;
    }
    return areas;
}

// The single area of a print name of the sheet; nullopt for another sheet's or several areas.
std::optional<Range> print_range(std::string_view text, std::string_view sheet_name) {
    auto areas = print_areas(text, sheet_name);
    if (!areas || areas->size() != 1) return std::nullopt;
    return areas->front();
}

// Defined names other than these two are left alone by the code that moves and renames.
bool is_print_name(pugi::xml_node n) {
    std::string_view name = n.attribute("name").value();
    return name == layout::print_area || name == layout::print_titles;
}

pugi::xml_node find_name(WorkbookImpl& impl, const Sheet& sheet, std::string_view name) {
    pugi::xml_node names = child(impl.workbook_doc.document_element(), "definedNames");
    int tab = tab_of(impl, sheet);
    // The attribute must be present, not just equal: as_int gives 0 for a missing one, and a name
    // of the whole workbook would pass for one of the first tab.
    for (pugi::xml_node n = names.first_child(); n; n = n.next_sibling())
        if (name == n.attribute("name").value() && n.attribute("localSheetId") &&
            n.attribute("localSheetId").as_int() == tab)
            return n;
    return {};
}

void set_print_name(WorkbookImpl& impl, const Sheet& sheet, std::string_view name,
                    const std::vector<Range>& areas) {
    pugi::xml_node n = find_name(impl, sheet, name);
    // No areas means the sheet is to have no such name, so an existing one is removed and none is
    // made.
    if (areas.empty()) {
        if (n) n.parent().remove_child(n);
        return;
    }
    if (!n) {
        pugi::xml_node wb = impl.workbook_doc.document_element();
        pugi::xml_node names = ensure_child(wb, "definedNames", workbook_order);
        // The new element takes the prefix of the root, so that it lands in the same namespace.
        n = names.append_child((prefix_of(wb.name()) + "definedName").c_str());
        n.append_attribute("name") = std::string(name).c_str();
        n.append_attribute("localSheetId") = tab_of(impl, sheet);
    }
    n.text().set(print_text(sheet.name(), areas).c_str());
}

void set_print_name(WorkbookImpl& impl, const Sheet& sheet, std::string_view name,
                    const Range& range) {
    set_print_name(impl, sheet, name, std::vector<Range>{range});
}

// Print titles hold rows, columns or one area of each; a print area is one range.
bool movable_areas(std::string_view name, const std::vector<Range>& areas) {
    // Titles of A:B and 1:3 count one each and pass. Two row areas fail, and so does an area
    // covering the whole sheet: it counts as neither, so the sum falls short of the number of
    // areas.
    if (name == layout::print_area) return areas.size() == 1;
    int rows = 0, columns = 0;
    for (const Range& r : areas) {
        rows += r.whole_rows() && !r.whole_columns();
        columns += r.whole_columns() && !r.whole_rows();
    }
    return !areas.empty() && rows <= 1 && columns <= 1 &&
           rows + columns == static_cast<int>(areas.size());
}

// The manual breaks of a kind: rows (rowBreaks) or columns (colBreaks), as the first row or
// column of the page each begins, ascending.
struct BreakKind {
    std::string_view element;
    int max_id;  // the last cell of the line a break runs along, counted from 0
    // The highest row or column a page can begin with.
    int max_line;
};
// A row break runs across the columns and a column break down the rows, so each kind takes its
// max_id from the other dimension.
constexpr BreakKind row_break_kind{"rowBreaks", max_column - 1, max_row};
constexpr BreakKind column_break_kind{"colBreaks", max_row - 1, max_column};

// The file stores the number of the line before the break: id 25 means a page begins at row 26. A
// missing list gives an empty result, and a break without an id reads as 0 and is skipped.
std::vector<int> read_breaks(const SheetData& d, const BreakKind& kind) {
    std::vector<int> out;
    pugi::xml_node list = child(d.doc.document_element(), kind.element);
    for (pugi::xml_node b = list.first_child(); b; b = b.next_sibling())
        if (local_name(b.name()) == "brk" && b.attribute("id").as_int() > 0)
            out.push_back(b.attribute("id").as_int() + 1);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// A break before the first row or column is no break; the list is written sorted, once each.
void write_breaks(SheetData& d, const BreakKind& kind, std::vector<int> lines) {
    std::erase_if(lines, [&](int line) { return line <= 1 || line > kind.max_line; });
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    pugi::xml_node root = d.doc.document_element();
    // The old list is dropped whole, so the given lines replace the earlier breaks and do not add
    // to them. With no lines left, no empty element is written.
    if (pugi::xml_node old = child(root, kind.element)) root.remove_child(old);
    if (lines.empty()) return;
    pugi::xml_node list = ensure_child(root, kind.element, worksheet_order);
    list.append_attribute("count") = static_cast<int>(lines.size());
    // Equal to count, because each break below is marked as manual.
    list.append_attribute("manualBreakCount") = static_cast<int>(lines.size());
    const std::string brk = d.prefix + "brk";
    for (int line : lines) {
        pugi::xml_node b = list.append_child(brk.c_str());
        // The reverse of read_breaks, which adds the one back; the two must change together.
        b.append_attribute("id") = line - 1;
        b.append_attribute("max") = kind.max_id;
        b.append_attribute("man") = 1;
    }
}

void check_line(const Sheet& sheet, int line, const BreakKind& kind) {
    if (line < 1 || line > kind.max_line)
        throw Error(fmt::format(fault::bad_break, line, sheet.name()));
}

}  // namespace

// The sheet is recognised by its address in memory, not its name. The result is its place among
// the tabs, not its index in `sheets`: with a chart sheet between two worksheets, the second
// worksheet has index 1 but tab 2. A sheet the workbook does not hold gives -1.
int detail::tab_of(const WorkbookImpl& impl, const Sheet& sheet) {
    for (size_t i = 0; i < impl.sheets.size(); ++i)
        if (impl.sheets[i].get() == &sheet) return impl.tabs[i];
    return -1;
}

bool detail::is_movable_print_name(pugi::xml_node name, const WorkbookImpl& impl,
                                   const Sheet& sheet) {
    if (!is_print_name(name) || !name.attribute("localSheetId") ||
        name.attribute("localSheetId").as_int() != tab_of(impl, sheet))
        return false;
    // The text must parse entirely as areas of this sheet; otherwise the name counts as one the
    // editor cannot move.
    auto areas = print_areas(name.text().get(), sheet.name());
    return areas && movable_areas(name.attribute("name").value(), *areas);
}

void detail::move_print_names(WorkbookImpl& impl, const Sheet& sheet,
                              const std::function<std::optional<Range>(Range)>& move) {
    pugi::xml_node names = child(impl.workbook_doc.document_element(), "definedNames");
    for (pugi::xml_node n = names.first_child(); n;) {
        // Taken before the loop body, since the node may be removed there and could not lead to
        // its sibling any more.
        pugi::xml_node next = n.next_sibling();
        if (is_movable_print_name(n, impl, sheet)) {
            std::vector<Range> moved;
            const auto areas = print_areas(n.text().get(), sheet.name());
            // Dereferenced without a test because is_movable_print_name has just parsed the same
            // text. Titles with rows and columns may lose one area and keep the other; the name
            // goes only when nothing is left.
            for (const Range& area : *areas)
                if (auto m = move(area)) moved.push_back(*m);
            if (!moved.empty())
                n.text().set(print_text(sheet.name(), moved).c_str());
            else
                names.remove_child(n);
        }
        n = next;
    }
    // Removing the last name would leave an empty list, so the list goes too.
    if (names && !names.first_child()) names.parent().remove_child(names);
}

// Has to run once the sheet already bears its new name: the texts are read under `old_name` and
// written under sheet.name(). A text that does not parse under the old name stays as it is. Unlike
// moving, this also handles a print area of several ranges.
void detail::rename_print_names(WorkbookImpl& impl, const Sheet& sheet, std::string_view old_name) {
    pugi::xml_node names = child(impl.workbook_doc.document_element(), "definedNames");
    int tab = tab_of(impl, sheet);
    // The default of -1 keeps a name without a localSheetId from being taken for one of tab 0.
    for (pugi::xml_node n = names.first_child(); n; n = n.next_sibling())
        if (is_print_name(n) && n.attribute("localSheetId").as_int(-1) == tab)
            if (auto areas = print_areas(n.text().get(), old_name))
                n.text().set(print_text(sheet.name(), *areas).c_str());
}

void detail::move_breaks(SheetData& d, bool rows,
                         const std::function<std::optional<int>(int)>& move) {
    const BreakKind& kind = rows ? row_break_kind : column_break_kind;
    if (!child(d.doc.document_element(), kind.element)) return;
    std::vector<int> moved;
    for (int line : read_breaks(d, kind))
        if (auto m = move(line)) moved.push_back(*m);
    write_breaks(d, kind, std::move(moved));
}

void Sheet::set_page_setup(bool landscape, int pages_wide, int scale) {
    // Everything is checked before the sheet is touched. The scale must be in range even when
    // pages_wide is positive and the scale is not used.
    if (pages_wide < 0 || pages_wide > layout::most_pages_wide || scale < layout::least_scale ||
        scale > layout::most_scale)
        throw Error(fmt::format(fault::bad_page_fit, name_));
    SheetData& d = data();
    pugi::xml_node root = d.doc.document_element();
    pugi::xml_node setup = ensure_child(root, "pageSetup", worksheet_order);
    attr(setup, "paperSize").set_value(layout::paper_a4);
    attr(setup, "orientation")
        .set_value(std::string(landscape ? layout::landscape : layout::portrait).c_str());
    // Fitting to pages is switched on in the sheet's properties, not in pageSetup, so the two
    // elements have to be changed together.
    pugi::xml_node properties = ensure_child(root, "sheetPr", worksheet_order);
    pugi::xml_node fit = ensure_child(properties, "pageSetUpPr", layout::sheet_pr_order);
    // A positive pages_wide chooses fitting to width, and 0 chooses the fixed scale. Each branch
    // removes the attributes of the other, so that switching modes leaves nothing behind.
    if (pages_wide > 0) {
        attr(fit, "fitToPage").set_value(1);
        attr(setup, "fitToWidth").set_value(pages_wide);
        // Zero means as many pages in height as the rows need.
        attr(setup, "fitToHeight").set_value(0);
        setup.remove_attribute("scale");
    } else {
        fit.remove_attribute("fitToPage");
        setup.remove_attribute("fitToWidth");
        setup.remove_attribute("fitToHeight");
        attr(setup, "scale").set_value(scale);
    }
}

void Sheet::set_margins(double left, double right, double top, double bottom) {
    // Written as a negated condition so that NaN, for which both comparisons are false, is refused
    // as well.
    for (double m : {left, right, top, bottom})
        if (!(m >= 0 && m <= 10)) throw Error(fmt::format(fault::bad_margin, name_));
    pugi::xml_node margins =
        ensure_child(data().doc.document_element(), "pageMargins", worksheet_order);
    // The margins come in centimetres and are stored in inches; header_margin is not divided, so
    // it must already be in inches.
    const std::pair<const char*, double> values[] = {
        {"left", left / layout::cm_per_inch}, {"right", right / layout::cm_per_inch},
        {"top", top / layout::cm_per_inch},   {"bottom", bottom / layout::cm_per_inch},
        {"header", layout::header_margin},    {"footer", layout::header_margin}};
    for (const auto& [name, inches] : values)
        attr(margins, name).set_value(number_text(std::round(inches * 1000) / 1000).c_str());
}

// Either argument may be empty, and both empty removes the titles. The name is set only after both
// have been checked, so a bad address leaves the earlier titles in place.
void Sheet::set_print_titles(std::string_view rows, std::string_view columns) {
    std::vector<Range> areas;
    if (!columns.empty()) {
        auto range = parse_range(columns);
        // "A:XFD" is both all columns and all rows, and is refused because titles covering the
        // whole sheet leave nothing to repeat them on.
        if (!range || !range->whole_columns() || range->whole_rows())
            throw Error(fmt::format(fault::titles_not_columns, columns, name_));
        areas.push_back(*range);
    }
    if (!rows.empty()) {
        auto range = parse_range(rows);
        if (!range || !range->whole_rows() || range->whole_columns())
            throw Error(fmt::format(fault::titles_not_rows, rows, name_));
        areas.push_back(*range);
    }
    set_print_name(*book_, *this, layout::print_titles, areas);
}

// All lines are checked before the first change, so a bad one leaves the old breaks untouched. An
// empty list removes them all.
void Sheet::set_row_breaks(const std::vector<int>& rows) {
    for (int r : rows) check_line(*this, r, row_break_kind);
    write_breaks(data(), row_break_kind, rows);
}

// Columns are given by number: 3 begins a page at column C.
void Sheet::set_column_breaks(const std::vector<int>& columns) {
    for (int c : columns) check_line(*this, c, column_break_kind);
    write_breaks(data(), column_break_kind, columns);
}

// Gives the same numbers set_row_breaks takes, so a list can be read, changed and set again.
std::vector<int> Sheet::row_breaks() const {
    return read_breaks(data(), row_break_kind);
}

std::vector<int> Sheet::column_breaks() const {
    return read_breaks(data(), column_break_kind);
}

// Takes a single range, which replaces the whole earlier print area; parse_range does not accept a
// list with commas.
void Sheet::set_print_area(std::string_view address) {
    auto range = parse_range(address);
    if (!range) throw Error(fmt::format(fault::bad_print_area, address, name_));
    set_print_name(*book_, *this, layout::print_area, *range);
}

// A name that holds several areas gives nullopt, just like a missing one.
std::optional<Range> Sheet::print_area() const {
    pugi::xml_node n = find_name(*book_, *this, layout::print_area);
    if (!n) return std::nullopt;
    return print_range(n.text().get(), name_);
}

void Sheet::end_print_area(int last_row) {
    auto area = print_area();
    if (!area) return;
    // The area can shrink or grow but keeps at least its first row: A5:F40 ended at row 3 becomes
    // A5:F5.
    area->last_row = std::clamp(last_row, area->first_row, max_row);
    set_print_name(*book_, *this, layout::print_area, *area);
}

// The cell given is the first one that scrolls: freeze(3, 2) holds two rows and one column, with
// B3 at the top left of the moving pane.
void Sheet::freeze(int row, int column) {
    if (row < 1 || column < 1 || row > max_row || column > max_column || (row == 1 && column == 1))
        throw Error(fmt::format(fault::bad_freeze, name_));
    // Read before the pane is replaced, so that the same cell can be selected again at the end.
    CellRef selection = selected();
    SheetData& d = data();
    pugi::xml_node view = sheet_view(d);
    pugi::xml_node pane = child(view, "pane");
    if (pane) view.remove_child(pane);
    // The pane has to be the first child of the view, ahead of any selection; the old one is
    // removed first because a view holds only one.
    pane = view.prepend_child((d.prefix + "pane").c_str());
    if (column > 1) pane.append_attribute("xSplit") = column - 1;
    if (row > 1) pane.append_attribute("ySplit") = row - 1;
    pane.append_attribute("topLeftCell") = cell_address(row, column).c_str();
    // With one direction frozen there are only two panes, so the active one is bottomLeft or
    // topRight; bottomRight exists only when both are frozen.
    const char* active = row > 1 && column > 1 ? "bottomRight"
                         : row > 1             ? "bottomLeft"
                                               : "topRight";
    pane.append_attribute("activePane") = active;
    pane.append_attribute("state") = std::string(layout::frozen).c_str();
    // The selection belongs to the pane that scrolls.
    select(selection.row, selection.column);
}

}  // namespace platform::sheet
