// Print setup, print names and panes of a sheet.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/sheet/faults.h"
#include "platform/sheet/internal.h"
#include "platform/sheet/layout_format.h"

namespace platform::sheet {

using namespace detail;

namespace {

std::string number_text(double v) {
    std::string s;
    append_number(s, v);
    return s;
}

// "'Strana 1'!$A$1:$BF$175" for the sheet "Strana 1".
std::string print_text(std::string_view sheet_name, const Range& range) {
    std::string text = "'";
    // An apostrophe inside the quoted name is doubled, as the formula syntax demands; print_range
    // undoes this.
    for (char c : sheet_name) text += c == '\'' ? std::string("''") : std::string(1, c);
    text += "'!";
    auto row = [](int r) { return "$" + std::to_string(r); };
    auto column = [](int c) { return "$" + column_letters(c); };
    // Whole rows are tested first, so a range over the entire sheet is written as rows,
    // "$1:$1048576".
    if (range.whole_rows())
        text += row(range.first_row) + ":" + row(range.last_row);
    else if (range.whole_columns())
        text += column(range.first_column) + ":" + column(range.last_column);
    else
        text += column(range.first_column) + row(range.first_row) + ":" +
                column(range.last_column) + row(range.last_row);
    return text;
}

// The single area a print name of the sheet holds; nullopt for another sheet's or several areas.
std::optional<Range> print_range(std::string_view text, std::string_view sheet_name) {
    // Searches from the end because a quoted sheet name may itself contain "!".
    size_t bang = text.rfind('!');
    if (bang == std::string_view::npos) return std::nullopt;
    std::string_view quoted = text.substr(0, bang);
    std::string name;
    if (quoted.size() >= 2 && quoted.front() == '\'' && quoted.back() == '\'') {
        quoted = quoted.substr(1, quoted.size() - 2);
        for (size_t i = 0; i < quoted.size(); ++i) {
            name += quoted[i];
            // Skips the second apostrophe of a doubled pair, so "Rok''24" is read as "Rok'24".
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
    // Catches a comma after the last "!". When each area repeats the sheet name, the text before
    // the last "!" holds the earlier area as well and has already failed the name test.
    if (area.find(',') != std::string::npos) return std::nullopt;
    return parse_range(area);
}

bool is_print_name(pugi::xml_node n) {
    std::string_view name = n.attribute("name").value();
    return name == layout::kPrintArea || name == layout::kPrintTitles;
}

// Finds a name that belongs to this sheet alone. The attribute's presence is tested separately
// because as_int gives 0 for a missing one, and a name valid for the whole workbook would then
// pass for one of tab 0.
pugi::xml_node find_name(WorkbookImpl& impl, const Sheet& sheet, std::string_view name) {
    pugi::xml_node names = child(impl.workbook_doc.document_element(), "definedNames");
    int tab = tab_of(impl, sheet);
    for (pugi::xml_node n = names.first_child(); n; n = n.next_sibling())
        if (name == n.attribute("name").value() && n.attribute("localSheetId") &&
            n.attribute("localSheetId").as_int() == tab)
            return n;
    return {};
}

// Rewrites the sheet's existing name, or makes one tied to its tab, so repeated calls do not pile
// up duplicates.
void set_print_name(WorkbookImpl& impl, const Sheet& sheet, std::string_view name,
                    const Range& range) {
    pugi::xml_node n = find_name(impl, sheet, name);
    if (!n) {
        pugi::xml_node wb = impl.workbook_doc.document_element();
        pugi::xml_node names = ensure_child(wb, "definedNames", kWorkbookOrder);
        n = names.append_child((prefix_of(wb.name()) + "definedName").c_str());
        n.append_attribute("name") = std::string(name).c_str();
        n.append_attribute("localSheetId") = tab_of(impl, sheet);
    }
    n.text().set(print_text(sheet.name(), range).c_str());
}

}  // namespace

// Gives the number that localSheetId uses, which may differ from the index in impl.sheets. With a
// worksheet, a chart sheet and a worksheet, the second worksheet has index 1 but tab 2. A sheet
// that is not in the workbook gives -1.
int detail::tab_of(const WorkbookImpl& impl, const Sheet& sheet) {
    for (size_t i = 0; i < impl.sheets.size(); ++i)
        if (impl.sheets[i].get() == &sheet) return impl.tabs[i];
    return -1;
}

// True only for a print name of this sheet whose text is a single readable area; move_print_names
// leaves other names as they are.
bool detail::is_movable_print_name(pugi::xml_node name, const WorkbookImpl& impl,
                                   const Sheet& sheet) {
    return is_print_name(name) && name.attribute("localSheetId") &&
           name.attribute("localSheetId").as_int() == tab_of(impl, sheet) &&
           print_range(name.text().get(), sheet.name());
}

// Passes each movable print area or title range of the sheet through move and writes back the
// result; nullopt from move removes the name.
void detail::move_print_names(WorkbookImpl& impl, const Sheet& sheet,
                              const std::function<std::optional<Range>(Range)>& move) {
    pugi::xml_node names = child(impl.workbook_doc.document_element(), "definedNames");
    for (pugi::xml_node n = names.first_child(); n;) {
        // Taken before the node may be removed, since a removed node no longer leads to its
        // sibling.
        pugi::xml_node next = n.next_sibling();
        if (is_movable_print_name(n, impl, sheet)) {
            // The dereference relies on is_movable_print_name having parsed the same text
            // successfully.
            auto moved = move(*print_range(n.text().get(), sheet.name()));
            if (moved)
                n.text().set(print_text(sheet.name(), *moved).c_str());
            else
                names.remove_child(n);
        }
        n = next;
    }
    if (names && !names.first_child()) names.parent().remove_child(names);
}

// Must run after the sheet has its new name: the old text is recognised by old_name, while the new
// text is built from sheet.name().
void detail::rename_print_names(WorkbookImpl& impl, const Sheet& sheet, std::string_view old_name) {
    pugi::xml_node names = child(impl.workbook_doc.document_element(), "definedNames");
    int tab = tab_of(impl, sheet);
    // The default -1 keeps names without localSheetId from matching tab 0.
    for (pugi::xml_node n = names.first_child(); n; n = n.next_sibling())
        if (is_print_name(n) && n.attribute("localSheetId").as_int(-1) == tab)
            if (auto range = print_range(n.text().get(), old_name))
                n.text().set(print_text(sheet.name(), *range).c_str());
}

void Sheet::set_page_setup(bool landscape, bool fit_width) {
    SheetData& d = data();
    pugi::xml_node root = d.doc.document_element();
    pugi::xml_node setup = ensure_child(root, "pageSetup", kWorksheetOrder);
    attr(setup, "paperSize").set_value(layout::kPaperA4);
    attr(setup, "orientation")
        .set_value(std::string(landscape ? layout::kLandscape : layout::kPortrait).c_str());
    // The switch for fitting to pages lives in sheetPr, apart from the page counts in pageSetup,
    // so both elements have to be kept in step.
    pugi::xml_node properties = ensure_child(root, "sheetPr", kWorksheetOrder);
    pugi::xml_node fit = ensure_child(properties, "pageSetUpPr", layout::kSheetPrOrder);
    if (fit_width) {
        attr(fit, "fitToPage").set_value(1);
        attr(setup, "fitToWidth").set_value(1);
        // 0 leaves the number of pages in height open, so a long list is scaled by its width only.
        attr(setup, "fitToHeight").set_value(0);
    } else {
        // Removing the attributes, rather than writing other values, brings back the format's
        // defaults.
        fit.remove_attribute("fitToPage");
        setup.remove_attribute("fitToWidth");
        setup.remove_attribute("fitToHeight");
    }
}

void Sheet::set_margins(double left, double right, double top, double bottom) {
    // All four values are checked before the first is written, so a refused call changes nothing.
    // The negated condition also refuses NaN, for which both comparisons are false.
    for (double m : {left, right, top, bottom})
        if (!(m >= 0 && m <= 10)) throw Error(fmt::format(fault::bad_margin, name_));
    pugi::xml_node margins =
        ensure_child(data().doc.document_element(), "pageMargins", kWorksheetOrder);
    const std::pair<const char*, double> values[] = {
        {"left", left / layout::kCmPerInch}, {"right", right / layout::kCmPerInch},
        {"top", top / layout::kCmPerInch},   {"bottom", bottom / layout::kCmPerInch},
        {"header", layout::kHeaderMargin},   {"footer", layout::kHeaderMargin}};
    // The file stores margins in inches, here rounded to three decimals: 0.7874 becomes 0.787. The
    // header and footer margins are constants, and each call overwrites them.
    for (const auto& [name, inches] : values)
        attr(margins, name).set_value(number_text(std::round(inches * 1000) / 1000).c_str());
}

void Sheet::set_print_titles(std::string_view rows) {
    auto range = parse_range(rows);
    // Columns such as "A:G" are refused. The test looks at the extent and not at the spelling, so
    // "A1:XFD3" passes and is stored as "$1:$3".
    if (!range || !range->whole_rows())
        throw Error(fmt::format(fault::titles_not_rows, rows, name_));
    set_print_name(*book_, *this, layout::kPrintTitles, *range);
}

void Sheet::set_print_area(std::string_view address) {
    auto range = parse_range(address);
    if (!range) throw Error(fmt::format(fault::bad_print_area, address, name_));
    set_print_name(*book_, *this, layout::kPrintArea, *range);
}

// nullopt means either that the sheet has no print area or that its text is not a single area of
// this sheet.
std::optional<Range> Sheet::print_area() const {
    pugi::xml_node n = find_name(*book_, *this, layout::kPrintArea);
    if (!n) return std::nullopt;
    return print_range(n.text().get(), name_);
}

// Moves only the bottom edge of an existing print area; without a readable one it does nothing.
void Sheet::end_print_area(int last_row) {
    auto area = print_area();
    if (!area) return;
    // The new end cannot rise above the area's first row: for A1:BF175, 120 gives A1:BF120 and 0
    // gives A1:BF1.
    area->last_row = std::clamp(last_row, area->first_row, kMaxRow);
    set_print_name(*book_, *this, layout::kPrintArea, *area);
}

// The given cell is the first one that scrolls: rows above it and columns to its left stay in
// place. Cell A1 is refused, as it would freeze nothing. freeze(5, 1) writes ySplit 4, topLeftCell
// A5 and the active pane bottomLeft.
void Sheet::freeze(int row, int column) {
    if (row < 1 || column < 1 || row > kMaxRow || column > kMaxColumn || (row == 1 && column == 1))
        throw Error(fmt::format(fault::bad_freeze, name_));
    // Read before the panes change, so that the same cell can be selected again at the end.
    CellRef selection = selected();
    SheetData& d = data();
    pugi::xml_node views = ensure_child(d.doc.document_element(), "sheetViews", kWorksheetOrder);
    pugi::xml_node view = child(views, "sheetView");
    if (!view) {
        view = views.append_child((d.prefix + "sheetView").c_str());
        view.append_attribute("workbookViewId") = 0;
    }
    pugi::xml_node pane = child(view, "pane");
    // An old pane is replaced as a whole, so a split that is no longer wanted cannot survive in
    // its attributes.
    if (pane) view.remove_child(pane);
    // The schema wants pane ahead of the other children of sheetView, hence prepend.
    pane = view.prepend_child((d.prefix + "pane").c_str());
    // The splits count frozen columns and rows, one less than the first scrolling one; a direction
    // without frozen cells gets no attribute.
    if (column > 1) pane.append_attribute("xSplit") = column - 1;
    if (row > 1) pane.append_attribute("ySplit") = row - 1;
    pane.append_attribute("topLeftCell") = cell_address(row, column).c_str();
    // The active pane is the scrolling one: bottomRight when both directions are frozen, otherwise
    // the pane below or to the right of the split.
    const char* active = row > 1 && column > 1 ? "bottomRight"
                         : row > 1             ? "bottomLeft"
                                               : "topRight";
    pane.append_attribute("activePane") = active;
    pane.append_attribute("state") = std::string(layout::kFrozen).c_str();
    // The selection belongs to the pane that scrolls.
    select(selection.row, selection.column);
}

}  // namespace platform::sheet
