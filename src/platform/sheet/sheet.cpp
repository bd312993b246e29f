/*
 * Carries out the operations on one worksheet: reading and changing cells, formats, merges, rows,
 * columns and the view, and writing it all back as XML. The part is parsed when data() is first
 * called; rows, columns and merges then live in SheetData and the rest stays an XML tree. Texts
 * and formats belong to the workbook, so a cell holds only indexes to them. The setters check
 * their arguments and go through cell_at, which makes a missing cell with the format of its row or
 * column. serialize_sheet joins the pieces again.
 */
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/sheet/faults.h"
#include "platform/sheet/internal.h"
#include "platform/sheet/sheet_io.h"

namespace platform::sheet {

using namespace detail;

namespace {

// Holds the place of the rows while the rest of the sheet is printed. It must be free of
// characters that XML escapes and must not occur in the sheet itself, or the rows would land
// elsewhere.
constexpr std::string_view kMarker = "SK_SHEET_DATA_MARKER";
constexpr std::string_view kDateFormat = "dd.mm.yyyy";

const std::string* find_attr(const Attrs& attrs, std::string_view name) {
    for (const auto& [n, v] : attrs)
        if (n == name) return &v;
    return nullptr;
}

// Replaces a value in place, so attributes keep their order and a name is not written twice.
void set_attr(Attrs& attrs, std::string_view name, std::string value) {
    for (auto& [n, v] : attrs)
        if (n == name) {
            v = std::move(value);
            return;
        }
    attrs.emplace_back(std::string(name), std::move(value));
}

std::string number_text(double v) {
    std::string s;
    append_number(s, v);
    return s;
}

// Independent of the locale; text that does not begin with a number gives 0.
double parse_double(std::string_view text) {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// Days from 1970-01-01 in the Gregorian calendar. Years are taken to begin in March, which puts
// the leap day last. For 1970-01-01 the year becomes 1969, era 4, yoe 369, doy 306 and doe 135080,
// and 4 * 146097 + 135080 - 719468 = 0.
long long days_from_civil(int y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Division cuts towards zero; taking off 399 first makes it round down for negative years, so
    // yoe stays within 0 to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

}  // namespace

// ---- loading and writing ---------------------------------------------------------------

namespace {

// Attrs holds plain values, so they are escaped here and nowhere earlier.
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

// Prints the tree with a marker inside sheetData, then writes the rows as text in the marker's
// place, which spares building a node for every cell. The columns and merges enter the tree only
// for the printing and leave it afterwards, so the call can be repeated.
std::string detail::serialize_sheet(SheetData& d) {
    pugi::xml_node root = d.doc.document_element();
    const std::string& p = d.prefix;

    // Rows and columns count from 1, so 0 means that nothing has been found yet.
    int min_row = 0, max_row = 0, min_col = 0, max_col = 0;
    for (const auto& [r, row] : d.rows) {
        if (row.cells.empty()) continue;
        if (!min_row) min_row = r;
        max_row = r;
        // The cells of a row are sorted by column, so the first and last give its bounds.
        int first = row.cells.front().column, last = row.cells.back().column;
        min_col = min_col ? std::min(min_col, first) : first;
        max_col = std::max(max_col, last);
    }
    // Cells in B2 and D5 alone give B2:D5. A sheet without cells gets A1.
    std::string dimension = min_row ? range_address({min_row, min_col, max_row, max_col}) : "A1";
    attr(ensure_child(root, "dimension", kWorksheetOrder), "ref").set_value(dimension.c_str());

    pugi::xml_node cols;
    if (!d.columns.empty()) {
        cols = ensure_child(root, "cols", kWorksheetOrder);
        // Joins neighbouring columns with equal attributes into one element: equal columns 2, 3
        // and 4 and a separate 6 give min 2 max 4 and min 6 max 6. A gap in the numbers ends a run
        // even if the attributes agree.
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
    // Takes the marker out again, so that the tree is as it was before the call.
    sheet_data.remove_children();
    // Left in place, these elements would be filled a second time by the next call.
    if (cols) root.remove_child(cols);
    if (merges) root.remove_child(merges);

    size_t at = frame.find(kMarker);
    std::string out;
    size_t cells = 0;
    for (const auto& [r, row] : d.rows) cells += row.cells.size();
    // A rough guess at the bytes per cell and per row. It only spares reallocations; a wrong guess
    // costs no correctness.
    out.reserve(frame.size() + cells * 36 + d.rows.size() * 24);
    out.append(frame, 0, at);

    // The letters of each column are made once and not for every cell. Index 0 is unused, and
    // max_col covers every cell because it was taken from the same rows.
    std::vector<std::string> letters(static_cast<size_t>(max_col) + 1);
    for (int c = 1; c <= max_col; ++c) letters[c] = column_letters(c);
    const std::string row_open = "<" + p + "row r=\"";
    const std::string row_close = "</" + p + "row>";
    const std::string cell_open = "<" + p + "c r=\"";
    const std::string cell_close = "</" + p + "c>";
    const std::string v_open = "<" + p + "v>";
    const std::string v_close = "</" + p + "v>";
    for (const auto& [r, row] : d.rows) {
        // Looking up a row for writing may leave an entry with neither cells nor attributes; it
        // has nothing to say and is skipped.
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
            // Letters and row_ref together finish the reference: B and 12" close the attribute as
            // r="B12".
            out += letters[c.column];
            out += row_ref;
            // Format 0 is what a cell without s has, so it is not written.
            if (c.style) {
                out += " s=\"";
                append_int(out, c.style);
                out += '"';
            }
            switch (c.kind) {
                case CellKind::Blank:
                    out += "/>";
                    // Goes on with the next cell, past the </v> and </c> that the kinds with a
                    // value share below.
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
                    // For this kind `index` is a place in d.raw. The stored text was escaped when
                    // it was read, so it goes out as it is.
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
    // Goes on behind the marker, which itself is not written.
    out.append(frame, at + kMarker.size());
    return out;
}

namespace {

// The first view of the sheet, made if there is none. workbookViewId is set on a new one because
// the format requires it. The result is a node of the tree, so changes to it are written with the
// sheet.
pugi::xml_node sheet_view(SheetData& d) {
    pugi::xml_node views = ensure_child(d.doc.document_element(), "sheetViews", kWorksheetOrder);
    pugi::xml_node view = child(views, "sheetView");
    if (!view) {
        view = views.append_child((d.prefix + "sheetView").c_str());
        view.append_attribute("workbookViewId") = 0;
    }
    return view;
}

}  // namespace

std::unique_ptr<Sheet> SheetAccess::make_sheet(WorkbookImpl& book, std::string name,
                                               std::string part) {
    return std::unique_ptr<Sheet>(new Sheet(book, std::move(name), std::move(part)));
}

// Goes through data(), so a sheet that was not read yet is parsed first and may throw.
std::string SheetAccess::serialize(Sheet& sheet) {
    return serialize_sheet(sheet.data());
}

void SheetAccess::set_tab_selected(Sheet& sheet, bool selected) {
    if (!loaded(sheet)) {
        // An untouched sheet is loaded only when its flag must change.
        Package::Entry* e = sheet.book_->package.find(sheet.part_);
        // A missing part counts as not selected. Asking to select such a sheet goes on to data(),
        // which reports the part.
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

// ---- the sheet's operations ------------------------------------------------------------

namespace platform::sheet {

namespace {

// A cell holds at most this many characters (UTF-16 units, as the format counts them).
constexpr std::size_t kMaxTextLength = 32767;

// Refuses a text a workbook cannot hold: malformed UTF-8 (overlong forms and surrogates
// included), the non-characters U+FFFE and U+FFFF, and texts longer than a cell takes.
void check_text(const Sheet& sheet, int row, int column, std::string_view text) {
    // Bytes, code points and units all differ: "é" is two bytes and one unit, while U+1D11E is
    // four bytes and two units.
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The number of bytes that follow the lead byte. 0x80 to 0xC1 cannot begin a character:
        // they are following bytes or would only begin overlong forms.
        const int extra = lead < 0x80                    ? 0
                          : lead >= 0xC2 && lead <= 0xDF ? 1
                          : (lead & 0xF0) == 0xE0        ? 2
                          : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                         : -1;
        // Keeps the payload bits of the lead byte: the mask is 0x1F for one following byte, 0x0F
        // for two and 0x07 for three.
        char32_t cp = extra <= 0 ? lead : lead & (0x3F >> extra);
        // The last following byte must lie inside the text; for a single byte the added 1 makes
        // the test always true. It has to come before the loop, which reads those bytes.
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size() + (extra == 0);
        for (int k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            ok = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        // The value shows what the bytes alone do not: three bytes for less than 0x800 or four for
        // less than 0x10000 are overlong, and 0xD800 to 0xDFFF are surrogates.
        ok = ok && !(extra == 2 && cp < 0x800) &&
             !(extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!ok) throw Error(fmt::format(fault::bad_utf8, cell_address(row, column), sheet.name()));
        if (cp == 0xFFFE || cp == 0xFFFF)
            throw Error(fmt::format(fault::bad_character, cell_address(row, column), sheet.name(),
                                    static_cast<std::uint32_t>(cp)));
        // Characters above U+FFFF take a surrogate pair in UTF-16.
        units += cp > 0xFFFF ? 2 : 1;
        i += static_cast<std::size_t>(extra) + 1;
    }
    if (units > kMaxTextLength)
        throw Error(fmt::format(fault::text_too_long, cell_address(row, column), sheet.name(),
                                units, kMaxTextLength));
}

// Called before a row or cell is looked up, since that lookup would create an entry for a position
// off the sheet.
void check_cell(const Sheet& sheet, int row, int column) {
    if (row < 1 || row > kMaxRow || column < 1 || column > kMaxColumn)
        throw Error(fmt::format(fault::cell_outside, sheet.name(), row, column));
}

Range parse_or_throw(const Sheet& sheet, std::string_view address) {
    auto range = parse_range(address);
    if (!range) throw Error(fmt::format(fault::bad_address, address, sheet.name()));
    return *range;
}

// The fallback is for a missing attribute only; a value that is no number gives 0.
int attr_int(const Attrs& attrs, std::string_view name, int fallback = 0) {
    const std::string* v = find_attr(attrs, name);
    return v ? std::atoi(v->c_str()) : fallback;
}

// The cells of a row within [first, last] columns.
std::pair<std::vector<Cell>::iterator, std::vector<Cell>::iterator> span(Row& row, int first,
                                                                         int last) {
    // Returns a half-open pair of iterators, empty when no cell lies in the columns. With cells in
    // 1, 3, 5 and 8, asking for 3 to 5 gives 3 and 5, as the search for 6 stops at 8. Inserting
    // into the row or erasing from it makes the pair invalid.
    auto less = [](const Cell& c, int col) { return c.column < col; };
    auto b = std::lower_bound(row.cells.begin(), row.cells.end(), first, less);
    auto e = std::lower_bound(b, row.cells.end(), last + 1, less);
    return {b, e};
}

// Both ends belong to a range, so A1:B2 and B2:C3 overlap in B2. They are apart only if one ends
// before the other begins, in rows or in columns.
bool overlaps(const Range& a, const Range& b) {
    return a.first_row <= b.last_row && b.first_row <= a.last_row &&
           a.first_column <= b.last_column && b.first_column <= a.last_column;
}

struct FontStyle {
    std::string_view name;
    bool bold;
    bool italic;
};
// The names set_font_style accepts. They are compared exactly, case and accents included.
constexpr FontStyle kFontStyles[] = {{"Normálne", false, false},
                                     {"Tučné", true, false},
                                     {"Kurzíva", false, true},
                                     {"Tučná kurzíva", true, true}};

// Sheet contents that hold cell references of their own, which the editor does not move.
constexpr std::string_view kUnmovable[] = {
    "autoFilter",      "sortState",       "conditionalFormatting",
    "dataValidations", "hyperlinks",      "rowBreaks",
    "colBreaks",       "drawing",         "legacyDrawing",
    "tableParts",      "protectedRanges", "scenarios"};

}  // namespace

// Nothing is read here; the part is parsed at the first call of data().
Sheet::Sheet(WorkbookImpl& book, std::string name, std::string part)
    : book_(&book), name_(std::move(name)), part_(std::move(part)) {}
Sheet::~Sheet() = default;

// Rows and cells of the part must lie on the sheet and name texts and formats the workbook has;
// a workbook written from anything else would not open.
void Sheet::check_references(const SheetData& d) const {
    // Runs once, while the sheet is being loaded, so later code can use the style of a cell and
    // the index of a Shared cell without checking them.
    const auto strings = static_cast<int>(book_->strings.size());
    const int formats = book_->styles.xf_count();
    for (const auto& [r, row] : d.rows) {
        if (r < 1 || r > kMaxRow)
            throw Error(fmt::format(fault::bad_row_number, name_, r), book_->source);
        for (const Cell& c : row.cells) {
            if (c.column < 1 || c.column > kMaxColumn)
                throw Error(fmt::format(fault::bad_column, name_, r), book_->source);
            if (c.kind == CellKind::Shared && (c.index < 0 || c.index >= strings))
                throw Error(
                    fmt::format(fault::dangling_string, cell_address(r, c.column), name_, c.index),
                    book_->source);
            // Format 0 is let through even if the workbook lists no formats, because it is also
            // what a cell without a format has.
            if (c.style != 0 && (c.style < 0 || c.style >= formats))
                throw Error(
                    fmt::format(fault::dangling_style, cell_address(r, c.column), name_, c.style),
                    book_->source);
        }
    }
}

SheetData& Sheet::data() {
    if (!data_) {
        // Built aside and stored only after the checks have passed. After a failure the sheet is
        // still unread, and the next call tries again.
        auto d = std::make_unique<SheetData>();
        detail::Package::Entry* e = book_->package.find(part_);
        if (!e) throw Error(fmt::format(fault::missing_sheet_part, name_), book_->source);
        try {
            load_sheet(*d, e->data, part_);
        } catch (const Error& error) {
            // The loader knows the part but not the workbook's path, so an error without a file
            // gets it here; one that has a file passes unchanged.
            if (!error.file().empty()) throw;
            throw Error(error.what(), book_->source);
        }
        check_references(*d);
        data_ = std::move(d);
    }
    return *data_;
}

const SheetData& Sheet::data() const {
    // Loading is put off until data is needed, so even a reading call may parse the part and
    // throw.
    return const_cast<Sheet*>(this)->data();
}

namespace {

// The format a new cell starts with: that of its row if the row has one, then that of its column,
// then 0. With row format 4 and column format 7 the cell gets 4.
int default_style(const SheetData& d, const Row& row, int column) {
    // The s of a row counts only together with customFormat.
    if (const std::string* custom = find_attr(row.attrs, "customFormat"); custom && *custom == "1")
        return attr_int(row.attrs, "s");
    if (d.columns.empty()) return 0;
    auto it = d.columns.find(column);
    return it == d.columns.end() ? 0 : attr_int(it->second, "style");
}

Row& row_at(SheetData& d, int row) {
    // Filling a sheet row by row asks for the same row again and again, and this saves the search.
    // Entries of a std::map do not move when others are added, so the pointer holds until its row
    // is erased or the map is replaced.
    if (d.last_row == row && d.last_row_ptr) return *d.last_row_ptr;
    Row& r = d.rows[row];
    d.last_row = row;
    d.last_row_ptr = &r;
    return r;
}

// Must follow any change that erases rows or replaces d.rows, or row_at would hand out a row that
// is gone.
void forget_row_cache(SheetData& d) {
    d.last_row = 0;
    d.last_row_ptr = nullptr;
}

// Finds the cell or creates it in its place, so the cells stay sorted by column, which every
// binary search here relies on. The reference holds only until the next cell is added to the same
// row.
Cell& cell_at(SheetData& d, int row, int column) {
    Row& r = row_at(d, row);
    auto& cells = r.cells;
    // Filling from left to right ends here, without a search.
    if (cells.empty() || cells.back().column < column) {
        Cell c;
        c.column = column;
        c.style = default_style(d, r, column);
        cells.push_back(c);
        return cells.back();
    }
    auto at = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const Cell& c, int col) { return c.column < col; });
    if (at != cells.end() && at->column == column) return *at;
    Cell c;
    c.column = column;
    c.style = default_style(d, r, column);
    return *cells.insert(at, c);
}

// Unlike cell_at it creates nothing, so reading leaves no empty rows or cells behind.
const Cell* find_cell(const SheetData& d, int row, int column) {
    auto it = d.rows.find(row);
    if (it == d.rows.end()) return nullptr;
    const auto& cells = it->second.cells;
    auto at = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const Cell& c, int col) { return c.column < col; });
    return at != cells.end() && at->column == column ? &*at : nullptr;
}

std::string raw_text(const RawCell& raw, std::string_view element) {
    pugi::xml_document doc;
    // The raw content may be several elements side by side, such as a formula and its value, and
    // needs one root to be parsed.
    std::string wrapped = "<c>" + raw.inner + "</c>";
    if (!doc.load_buffer(wrapped.data(), wrapped.size(),
                         pugi::parse_default | pugi::parse_ws_pcdata_single))
        return {};
    pugi::xml_node c = doc.first_child();
    if (element == "is") {
        std::string out;
        pugi::xml_node is = child(c, "is");
        for (pugi::xml_node n = is.first_child(); n; n = n.next_sibling()) {
            // An inline string has its text either directly in <t> or split into runs, each with a
            // <t> of its own; they are joined in order. Phonetic text sits in other elements and
            // stays out.
            if (local_name(n.name()) == "t") out += n.text().get();
            if (local_name(n.name()) == "r") out += child(n, "t").text().get();
        }
        return out;
    }
    return child(c, element).text().get();
}

}  // namespace

// The cell keeps its format. If it was Raw, its entry in d.raw stays behind unused, because
// removing it would shift the indexes of the other Raw cells.
void Sheet::set_number(int row, int column, double value) {
    check_cell(*this, row, column);
    Cell& c = cell_at(data(), row, column);
    c.kind = CellKind::Number;
    c.formula = false;
    c.number = value;
}

void Sheet::set_text(int row, int column, std::string_view value) {
    check_cell(*this, row, column);
    // Comes before the text is added, so that a refused text does not end up in the workbook's
    // table.
    check_text(*this, row, column, value);
    int index = book_->strings.add(value);
    Cell& c = cell_at(data(), row, column);
    c.kind = CellKind::Shared;
    c.formula = false;
    c.index = index;
}

void Sheet::set_bool(int row, int column, bool value) {
    check_cell(*this, row, column);
    Cell& c = cell_at(data(), row, column);
    c.kind = CellKind::Bool;
    c.formula = false;
    c.number = value ? 1 : 0;
}

void Sheet::set_date(int row, int column, Date value) {
    check_cell(*this, row, column);
    bool date1904 = book_->date1904;
    // Counts days from the workbook's base date: 2024-01-01 is 45292, or 43830 with the 1904 base.
    // The other base is 1899-12-30 and not the 31st because the format counts a 29 February 1900
    // that never was.
    long long serial = days_from_civil(value.year, value.month, value.day) -
                       (date1904 ? days_from_civil(1904, 1, 1) : days_from_civil(1899, 12, 30));
    Cell& c = cell_at(data(), row, column);
    c.kind = CellKind::Number;
    c.formula = false;
    c.number = static_cast<double>(serial);
    // Derived from the cell's own format, so the date format replaces only what the cell had as
    // its number format.
    c.style = book_->styles.with_number_format(c.style, kDateFormat);
}

void Sheet::set(int row, int column, const Value& value) {
    // The branch is chosen at compile time from the type held. The last one takes whatever type is
    // left, which is the date.
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                clear(row, column);
            else if constexpr (std::is_same_v<T, double>)
                set_number(row, column, v);
            else if constexpr (std::is_same_v<T, std::string>)
                set_text(row, column, v);
            else if constexpr (std::is_same_v<T, bool>)
                set_bool(row, column, v);
            else
                set_date(row, column, v);
        },
        value);
}

void Sheet::set(std::string_view address, const Value& value) {
    auto cell = parse_cell(address);
    if (!cell) throw Error(fmt::format(fault::bad_cell_address, address, name_));
    set(cell->row, cell->column, value);
}

// Empties the contents but keeps the cell and its format. Where there was no cell, a blank one is
// made with the format of its row or column.
void Sheet::clear(int row, int column) {
    check_cell(*this, row, column);
    Cell& c = cell_at(data(), row, column);
    c.kind = CellKind::Blank;
    c.formula = false;
}

// A position without a cell gives an empty value, even one off the sheet, since nothing is checked
// or created here. For a formula this is the result stored in the file; nothing is calculated.
Value Sheet::value(int row, int column) const {
    const SheetData& d = data();
    const Cell* c = find_cell(d, row, column);
    if (!c) return {};
    switch (c->kind) {
        case CellKind::Blank:
            return {};
        case CellKind::Number:
            return c->number;
        case CellKind::Shared:
            return book_->strings.text(c->index);
        case CellKind::Bool:
            return c->number != 0;
        case CellKind::Raw: {
            const RawCell& raw = d.raw[c->index];
            // The type is looked up in the stored attribute text. The known types come first, as
            // the general test for t=" further down would match them too and return their bare
            // text.
            if (raw.attrs.find("t=\"inlineStr\"") != std::string::npos) return raw_text(raw, "is");
            std::string v = raw_text(raw, "v");
            if (raw.attrs.find("t=\"s\"") != std::string::npos)
                return book_->strings.text(std::atoi(v.c_str()));
            if (raw.attrs.find("t=\"b\"") != std::string::npos) return v == "1";
            // Any other type is returned as its text, for example the string result of a formula
            // or an error value.
            if (raw.attrs.find("t=\"") != std::string::npos) return v;
            // A formula without a stored result is empty and not 0.
            if (v.empty()) return {};
            return parse_double(v);
        }
    }
    return {};
}

Value Sheet::value(std::string_view address) const {
    auto cell = parse_cell(address);
    if (!cell) throw Error(fmt::format(fault::bad_cell_address, address, name_));
    return value(cell->row, cell->column);
}

bool Sheet::has_formula(int row, int column) const {
    const Cell* c = find_cell(data(), row, column);
    return c && c->formula;
}

// A position without a cell gives 0 even if its row or column has a format that a new cell would
// take.
int Sheet::format_index(int row, int column) const {
    const Cell* c = find_cell(data(), row, column);
    return c ? c->style : 0;
}

void Sheet::select(int row, int column) {
    check_cell(*this, row, column);
    // All former selections are replaced by a single one on the given cell.
    pugi::xml_node view = sheet_view(data());
    std::string pane_name;
    for (pugi::xml_node n = view.first_child(); n;) {
        // Taken before the node may be removed, as a removed node has no way on.
        pugi::xml_node next = n.next_sibling();
        std::string_view name = local_name(n.name());
        // In a view with panes the selection has to name the pane it belongs to; top left is the
        // format's default.
        if (name == "pane") pane_name = n.attribute("activePane").as_string("topLeft");
        if (name == "selection") view.remove_child(n);
        n = next;
    }
    pugi::xml_node pane = child(view, "pane");
    std::string name = data().prefix + "selection";
    // The schema wants selection after pane, so it goes right behind it or, without panes, to the
    // front.
    pugi::xml_node sel =
        pane ? view.insert_child_after(name.c_str(), pane) : view.prepend_child(name.c_str());
    if (!pane_name.empty()) sel.append_attribute("pane") = pane_name.c_str();
    std::string address = cell_address(row, column);
    sel.append_attribute("activeCell") = address.c_str();
    sel.append_attribute("sqref") = address.c_str();
}

CellRef Sheet::selected() const {
    // sheet_view may have to add a view, which is why the const is cast away. Without a readable
    // selection the answer is A1.
    pugi::xml_node view = sheet_view(const_cast<Sheet*>(this)->data());
    auto cell = parse_cell(child(view, "selection").attribute("activeCell").value());
    return cell ? *cell : CellRef{1, 1};
}

// Makes the target row an exact copy of the source: cells, attributes and merges. All refusals
// come before the first change, so an exception leaves the sheet as it was.
void Sheet::copy_row(int source, int target) {
    check_cell(*this, source, 1);
    check_cell(*this, target, 1);
    if (source == target) return;
    SheetData& d = data();
    auto src = d.rows.find(source);
    if (src != d.rows.end())
        for (const Cell& c : src->second.cells)
            if (c.formula)
                throw Error(fmt::format(fault::formula_in_row, source, name_,
                                        cell_address(source, c.column)));
    for (const Range& m : d.merges) {
        // A merge over several rows cannot be copied with one of them or cut by overwriting one.
        // With A2:B3 merged, neither row 2 nor row 3 can be source or target.
        bool tall = m.first_row != m.last_row;
        for (int r : {source, target})
            if (tall && r >= m.first_row && r <= m.last_row)
                throw Error(fmt::format(fault::tall_merge_in_row, r, name_, range_address(m)));
    }
    // The old merges of the target row go first, as the copied ones may overlap them.
    std::erase_if(d.merges, [&](const Range& m) { return m.first_row == target; });
    // Collected aside, because adding to d.merges while looping over it would invalidate the loop.
    std::vector<Range> copies;
    for (const Range& m : d.merges)
        if (m.first_row == source)
            copies.push_back({target, m.first_column, target, m.last_column});
    d.merges.insert(d.merges.end(), copies.begin(), copies.end());
    // A source row that does not exist counts as empty, so the target loses its cells and
    // attributes.
    Row copy = src != d.rows.end() ? src->second : Row{};
    // Copied Raw cells share one entry in d.raw with their source. That works because the setters
    // here change the cell and leave the entry alone.
    d.rows[target] = std::move(copy);
}

namespace {

// Gives every cell a format derived from its own: whole rows, whole columns or a block.
void apply_format(Sheet& sheet, SheetData& d, const Range& range,
                  const std::function<int(int)>& derive) {
    // Whole rows keep the format on the row itself, and only cells that exist are changed, so no
    // row is filled with blank cells. A range of the entire sheet is handled by its columns below.
    if (range.whole_rows() && !range.whole_columns()) {
        for (int r = range.first_row; r <= range.last_row; ++r) {
            Row& row = d.rows[r];
            // Without customFormat the s of the row has no effect, so the new format is derived
            // from 0.
            bool custom = find_attr(row.attrs, "customFormat") &&
                          *find_attr(row.attrs, "customFormat") == "1";
            set_attr(row.attrs, "s", std::to_string(derive(custom ? attr_int(row.attrs, "s") : 0)));
            set_attr(row.attrs, "customFormat", "1");
            for (Cell& c : row.cells) c.style = derive(c.style);
        }
        return;
    }
    if (range.whole_columns()) {
        std::string default_width = "9.140625";
        for (int col = range.first_column; col <= range.last_column; ++col) {
            Attrs& attrs = d.columns[col];
            set_attr(attrs, "style", std::to_string(derive(attr_int(attrs, "style"))));
            // A width that is already set stays as it is.
            if (!find_attr(attrs, "width")) set_attr(attrs, "width", default_width);
        }
        for (auto& [r, row] : d.rows) {
            auto [b, e] = span(row, range.first_column, range.last_column);
            for (auto it = b; it != e; ++it) it->style = derive(it->style);
        }
        return;
    }
    (void)sheet;
    for (int r = range.first_row; r <= range.last_row; ++r)
        for (int col = range.first_column; col <= range.last_column; ++col) {
            // In a block every position gets a cell, blank if need be, since only a cell can carry
            // the format there. A new cell starts with the format of its row or column, and
            // `derive` builds on that.
            Cell& c = cell_at(d, r, col);
            c.style = derive(c.style);
        }
}

}  // namespace

void Sheet::set_font_style(std::string_view address, std::string_view style_name) {
    const FontStyle* style = nullptr;
    for (const auto& s : kFontStyles)
        if (s.name == style_name) style = &s;
    if (!style) throw Error(fmt::format(fault::unknown_font_style, style_name));
    auto& styles = book_->styles;
    // `derive` is called with the format index of each cell and returns the index of the matching
    // format in the workbook, so cells with different formats keep their other properties.
    apply_format(*this, data(), parse_or_throw(*this, address),
                 [&](int xf) { return styles.with_font_style(xf, style->bold, style->italic); });
}

void Sheet::set_cell_style(std::string_view address, std::string_view style_name) {
    auto& styles = book_->styles;
    Range range = parse_or_throw(*this, address);
    // Tried on format 0 first: a negative result means that the workbook has no such style. Found
    // only during the loop, it would leave cells with a negative index.
    if (styles.with_named_style(0, style_name) < 0)
        throw Error(fmt::format(fault::no_style, style_name));
    apply_format(*this, data(), range,
                 [&](int xf) { return styles.with_named_style(xf, style_name); });
}

void Sheet::set_bold(std::string_view address) {
    // This entry of kFontStyles asks for bold without italic.
    set_font_style(address, "Tučné");
}

void Sheet::set_font_size(std::string_view address, double size) {
    // Written as a negated range so that NaN, which fails every comparison, is refused as well.
    if (!(size >= 1 && size <= 409)) throw Error(fault::bad_font_size);
    auto& styles = book_->styles;
    apply_format(*this, data(), parse_or_throw(*this, address),
                 [&](int xf) { return styles.with_font_size(xf, size); });
}

void Sheet::set_number_format(std::string_view address, std::string_view code) {
    auto& styles = book_->styles;
    apply_format(*this, data(), parse_or_throw(*this, address),
                 [&](int xf) { return styles.with_number_format(xf, code); });
}

void Sheet::merge(std::string_view address) {
    Range range = parse_or_throw(*this, address);
    SheetData& d = data();
    // A single cell needs no merge and is accepted without effect.
    if (range.first_row == range.last_row && range.first_column == range.last_column) return;
    // An area may not touch another one, but merging the same area again is allowed and does not
    // add it twice.
    for (const Range& m : d.merges)
        if (overlaps(m, range) && m != range)
            throw Error(
                fmt::format(fault::merge_overlaps, range_address(range), name_, range_address(m)));
    if (std::find(d.merges.begin(), d.merges.end(), range) == d.merges.end())
        d.merges.push_back(range);
    // Only the first cell of a merged area keeps its value.
    for (auto& [r, row] : d.rows) {
        if (r < range.first_row || r > range.last_row) continue;
        auto [b, e] = span(row, range.first_column, range.last_column);
        for (auto it = b; it != e; ++it)
            if (!(r == range.first_row && it->column == range.first_column)) {
                // The covered cells lose their contents but stay with their formats, so borders
                // around the area remain.
                it->kind = CellKind::Blank;
                it->formula = false;
            }
    }
}

std::vector<Range> Sheet::merges() const {
    return data().merges;
}

namespace {

// Called before rows or columns are moved. It refuses the move when the sheet or the workbook
// holds references that would have to move along and that this code does not adjust: formulas,
// certain elements of the sheet, defined names and formulas of other sheets.
void check_movable(Sheet& sheet, SheetData& d, WorkbookImpl& impl, const std::string& action) {
    auto refuse = [&](const std::string& why) {
        throw Error(fmt::format(fault::cannot_move, action, sheet.name(), why));
    };
    for (const auto& [r, row] : d.rows)
        for (const Cell& c : row.cells)
            if (c.formula) refuse(fmt::format(fault::has_formula, cell_address(r, c.column)));
    pugi::xml_node root = d.doc.document_element();
    for (std::string_view element : kUnmovable)
        if (child(root, element)) refuse(fmt::format(fault::has_element, element));
    // The sheet's name is searched for as plain text, ignoring case. A name that merely contains
    // it also causes a refusal, which is preferred to missing a reference. A name bound to any one
    // sheet is refused too.
    std::string folded = fold_case(sheet.name());
    pugi::xml_node names = child(impl.workbook_doc.document_element(), "definedNames");
    for (pugi::xml_node n = names.first_child(); n; n = n.next_sibling())
        if (fold_case(n.text().get()).find(folded) != std::string::npos ||
            n.attribute("localSheetId"))
            refuse(fmt::format(fault::named_range_refers, n.attribute("name").value()));
    for (auto& other : impl.sheets) {
        if (other.get() == &sheet) continue;
        if (!SheetAccess::loaded(*other)) {
            // A sheet not yet read is parsed only if its text may contain a formula. The search
            // also finds other elements that begin with f, which costs just the parsing.
            const auto* e = impl.package.find(SheetAccess::part(*other));
            if (!e || e->data.find("<f") == std::string::npos) continue;
        }
        const SheetData& od = SheetAccess::data(*other);
        for (const auto& [r, row] : od.rows)
            for (const Cell& c : row.cells)
                if (c.formula && fold_case(od.raw[c.index].inner).find(folded) != std::string::npos)
                    refuse(fmt::format(fault::formula_refers, other->name()));
    }
}

}  // namespace

}  // namespace platform::sheet

namespace platform::sheet {

namespace {

// Moves cell references of the sheet view's selection.
void shift_selection(SheetData& d, const std::function<CellRef(CellRef)>& move) {
    // Applies `move` to the active cell of every selection in every view. The selected area is
    // then set to that one cell, so a larger selection shrinks.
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

void Sheet::insert_rows(std::string_view rows) {
    Range range = parse_or_throw(*this, rows);
    if (!range.whole_rows()) throw Error(fmt::format(fault::not_whole_rows, rows));
    SheetData& d = data();
    // Has to pass before anything is moved, as there is no way back from a half-moved sheet.
    check_movable(*this, d, *book_, fault::inserting_rows);
    int at = range.first_row;
    int count = range.last_row - range.first_row + 1;
    // The last row must still lie on the sheet after the shift.
    if (!d.rows.empty() && d.rows.rbegin()->first + count > kMaxRow)
        throw Error(fmt::format(fault::sheet_full, name_));
    // The keys of a map cannot be changed, so the rows move into a new one. Inserting 3:4 gives
    // `at` 3 and `count` 2: row 2 stays and row 5 becomes 7.
    std::map<int, Row> moved;
    for (auto& [r, row] : d.rows) moved.emplace(r >= at ? r + count : r, std::move(row));
    d.rows = std::move(moved);
    // The remembered row belonged to the map that has just been replaced.
    forget_row_cache(d);
    // A merge at or below the insertion moves as a whole and one that spans it grows: inserting
    // two rows at 3 turns A2:A5 into A2:A7.
    for (Range& m : d.merges) {
        if (m.first_row >= at) m.first_row += count;
        if (m.last_row >= at) m.last_row += count;
    }
    shift_selection(d, [&](CellRef c) {
        if (c.row >= at) c.row += count;
        return c;
    });
}

void Sheet::delete_columns(std::string_view columns) {
    Range range = parse_or_throw(*this, columns);
    if (!range.whole_columns()) throw Error(fmt::format(fault::not_whole_columns, columns));
    SheetData& d = data();
    check_movable(*this, d, *book_, fault::deleting_columns);
    int first = range.first_column, last = range.last_column;
    int count = last - first + 1;
    // Erases the cells of the deleted columns and moves those to the right of them. All move by
    // the same number, so the order by column holds.
    for (auto& [r, row] : d.rows) {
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
    // A bound inside the deleted columns goes to the nearest place left: a start to the first
    // column after the gap, an end to the last one before it. Deleting 3 to 4 turns a merge over 3
    // to 6 into 3 to 4, and one over 2 to 3 into 2 to 2.
    auto move_column = [&](int c, bool is_end) {
        if (c < first) return c;
        if (c > last) return c - count;
        return is_end ? first - 1 : first;
    };
    std::vector<Range> merges;
    for (Range m : d.merges) {
        m.first_column = move_column(m.first_column, false);
        m.last_column = move_column(m.last_column, true);
        // The merge lay wholly in the deleted columns: 3 to 4 became start 3 and end 2.
        if (m.last_column < m.first_column) continue;
        // What is left is a single cell, which is no merge any more.
        if (m.first_row == m.last_row && m.first_column == m.last_column) continue;
        merges.push_back(m);
    }
    d.merges = std::move(merges);
    shift_selection(d, [&](CellRef c) {
        c.column = std::max(1, move_column(c.column, false));
        return c;
    });
}

// Sets each column's width from its longest content, estimated by counting characters. Only cells
// within the given rows and columns are looked at, so a heading can be left out by its rows.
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
            // Text in a merge across columns has the width of all of them and would make this one
            // too wide. A merge within one column still counts.
            for (const Range& m : d.merges)
                merged = merged || (m.first_column != m.last_column && m.contains(r, it->column));
            if (merged) continue;
            size_t chars = 0;
            switch (it->kind) {
                case CellKind::Blank:
                    continue;
                case CellKind::Number:
                    // A year in the format marks a date, which is shown with about ten characters
                    // (31.12.2024), whereas its serial number has five digits.
                    chars = styles.number_format(it->style).find("yy") != std::string::npos
                                ? 10
                                : number_text(it->number).size();
                    break;
                case CellKind::Shared:
                    // Counted in characters and not in bytes, so accented letters do not widen the
                    // column.
                    chars = code_points(strings.text(it->index));
                    break;
                case CellKind::Bool:
                    // As long as FALSE, the longer of the two values.
                    chars = 5;
                    break;
                case CellKind::Raw: {
                    // Takes the stored result of a formula or the inline text. A boolean or an
                    // empty result counts as five characters.
                    Value v = value(r, it->column);
                    if (auto* s = std::get_if<std::string>(&v))
                        chars = code_points(*s);
                    else if (auto* n = std::get_if<double>(&v))
                        chars = number_text(*n).size();
                    else
                        chars = 5;
                }
            }
            // Measured against a font of 11 points, with a tenth added for bold: ten characters in
            // bold 22 points count as 10 * 2 * 1.1 = 22.
            double scale =
                styles.font_size(it->style) / 11.0 * (styles.is_bold(it->style) ? 1.1 : 1.0);
            double& w = widest[it->column];
            w = std::max(w, static_cast<double>(chars) * scale);
        }
    }
    // Ten plain characters at 11 points give (10 + 5/7) * 256 = 2742.86, rounded up to 2743, and
    // so a width of 10.71484375.
    for (const auto& [column, chars] : widest) {
        // A column with nothing but empty texts keeps the width it has.
        if (chars <= 0) continue;
        // Characters of the default font's digit width plus the cell's padding.
        double width = std::ceil((chars + 5.0 / 7.0) * 256.0) / 256.0;
        Attrs& attrs = d.columns[column];
        // 255 is the widest column the format allows.
        set_attr(attrs, "width", number_text(std::min(width, 255.0)));
        set_attr(attrs, "bestFit", "1");
        set_attr(attrs, "customWidth", "1");
    }
}

void Sheet::set_column_width(int column, double width) {
    // Only the column is in question; row 1 is always valid.
    check_cell(*this, 1, column);
    Attrs& attrs = data().columns[column];
    set_attr(attrs, "width", number_text(width));
    set_attr(attrs, "customWidth", "1");
}

// 0 means that the column has no width of its own, not that it is hidden.
double Sheet::column_width(int column) const {
    const auto& cols = data().columns;
    auto it = cols.find(column);
    if (it == cols.end()) return 0;
    const std::string* w = find_attr(it->second, "width");
    return w ? parse_double(*w) : 0;
}

void Sheet::set_row_height(int row, double height) {
    check_cell(*this, row, 1);
    // Creates the row if need be. It is written even without cells because it now has attributes.
    Row& r = row_at(data(), row);
    set_attr(r.attrs, "ht", number_text(height));
    set_attr(r.attrs, "customHeight", "1");
}

// As with columns, 0 means that no height is set.
double Sheet::row_height(int row) const {
    const auto& rows = data().rows;
    auto it = rows.find(row);
    if (it == rows.end()) return 0;
    const std::string* h = find_attr(it->second.attrs, "ht");
    return h ? parse_double(*h) : 0;
}

void Sheet::show_gridlines(bool show) {
    attr(sheet_view(data()), "showGridLines").set_value(show ? "1" : "0");
}

// Row numbers in rising order. The test is the same as in serialize_sheet, so these are the rows
// that would be written, including those with attributes alone.
std::vector<int> Sheet::used_rows() const {
    std::vector<int> out;
    for (const auto& [r, row] : data().rows)
        if (!row.cells.empty() || !row.attrs.empty()) out.push_back(r);
    return out;
}

}  // namespace platform::sheet
