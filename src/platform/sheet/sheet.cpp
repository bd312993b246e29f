/*
 * Reads and writes single cells of one worksheet, and also handles its selection and the copying
 * of rows. Access goes through data(), which parses the sheet's part on first use, checks it
 * against the workbook and keeps the result. The setters check the position, then overwrite the
 * cell's kind, formula flag and content; the style stays, except that a date also gets a date
 * format. Texts and styles live in the workbook, and a cell holds just an index into them. value()
 * turns the stored kind back into a Value and parses cells kept as raw XML when asked.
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

constexpr std::string_view date_format = "dd.mm.yyyy";

// Days from 1970-01-01 in the Gregorian calendar, negative before it. The year is counted from
// March, so a leap day falls at its end and needs no special case. For 2024-03-01: era 5, yoe 24,
// doy 0, doe 8766, hence 730485 + 8766 - 719468 = 19783.
long long days_from_civil(int y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

}  // namespace

namespace {

// A cell holds at most this many characters (UTF-16 units, as the format counts them).
constexpr std::size_t max_text_length = 32767;

// Refuses a text a workbook cannot hold: malformed UTF-8 (overlong forms and surrogates
// included), the non-characters U+FFFE and U+FFFF, and texts longer than a cell takes.
void check_text(const Sheet& sheet, int row, int column, std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Lead bytes 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 would
        // pass U+10FFFF, so both get -1 like a stray continuation byte.
        const int extra = lead < 0x80                    ? 0
                          : lead >= 0xC2 && lead <= 0xDF ? 1
                          : (lead & 0xF0) == 0xE0        ? 2
                          : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                         : -1;
        // The mask leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three continuation bytes.
        char32_t cp = extra <= 0 ? lead : lead & (0x3F >> extra);
        // The last continuation byte must lie inside the text, or the loop below would read past
        // its end.
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size() + (extra == 0);
        for (int k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            ok = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        // The lead byte alone cannot rule out overlong three and four byte forms, surrogates or
        // values beyond U+10FFFF; the decoded value can.
        ok = ok && !(extra == 2 && cp < 0x800) &&
             !(extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!ok) throw Error(fmt::format(fault::bad_utf8, cell_address(row, column), sheet.name()));
        if (cp == 0xFFFE || cp == 0xFFFF)
            throw Error(fmt::format(fault::bad_character, cell_address(row, column), sheet.name(),
                                    static_cast<std::uint32_t>(cp)));
        // Characters above U+FFFF take a surrogate pair in UTF-16, so an emoji counts as two
        // towards the limit.
        units += cp > 0xFFFF ? 2 : 1;
        i += static_cast<std::size_t>(extra) + 1;
    }
    if (units > max_text_length)
        throw Error(fmt::format(fault::text_too_long, cell_address(row, column), sheet.name(),
                                units, max_text_length));
}

}  // namespace

// A row's "s" counts only together with customFormat="1"; otherwise format is -1, which tells "no
// format of its own" from format 0.
void detail::read_row_format(Row& row) {
    const std::string* custom = find_attr(row.attrs, "customFormat");
    row.format = custom && *custom == "1" ? attr_int(row.attrs, "s") : -1;
}

// Rebuilds the lookup from column number to style; must run again whenever a column's style
// attribute changes. Columns without a style inside the vector read 0.
void detail::read_column_styles(SheetData& d) {
    d.column_styles.clear();
    for (const auto& [column, attrs] : d.columns)
        if (const int style = attr_int(attrs, "style"); style != 0) {
            // Style 5 on column 3 alone gives {0, 0, 0, 5}. The columns must come in ascending
            // order, as a lower one after a higher one would cut the vector short.
            d.column_styles.resize(static_cast<size_t>(column) + 1, 0);
            d.column_styles[static_cast<size_t>(column)] = style;
        }
}

Sheet::Sheet(WorkbookImpl& book, std::string name, std::string part)
    : book_(&book), name_(std::move(name)), part_(std::move(part)) {}
Sheet::~Sheet() = default;

// Rows and cells of the part must lie on the sheet and name texts and formats the workbook has;
// a workbook written from anything else would not open.
void Sheet::check_references(const SheetData& d) const {
    const auto strings = static_cast<int>(book_->strings.size());
    const int formats = book_->styles.xf_count();
    for (const auto& [r, row] : d.rows) {
        if (r < 1 || r > max_row)
            throw Error(fmt::format(fault::bad_row_number, name_, r), book_->source);
        for (const Cell& c : row.cells) {
            if (c.column < 1 || c.column > max_column)
                throw Error(fmt::format(fault::bad_column, name_, r), book_->source);
            if (c.kind == CellKind::Shared && (c.index < 0 || c.index >= strings))
                throw Error(
                    fmt::format(fault::dangling_string, cell_address(r, c.column), name_, c.index),
                    book_->source);
            // Style 0 passes whatever the number of formats, so plain cells need no entry in the
            // styles.
            if (c.style != 0 && (c.style < 0 || c.style >= formats))
                throw Error(
                    fmt::format(fault::dangling_style, cell_address(r, c.column), name_, c.style),
                    book_->source);
        }
    }
}

// The sheet is built in a local object and stored only once it has loaded and passed the checks.
// After a failure data_ is still empty, and the next call tries again.
SheetData& Sheet::data() {
    if (!data_) {
        auto d = std::make_unique<SheetData>();
        detail::Package::Entry* e = book_->package.find(part_);
        if (!e) throw Error(fmt::format(fault::missing_sheet_part, name_), book_->source);
        try {
            load_sheet(*d, e->data, part_);
        } catch (const Error& error) {
            // An error that already names a file goes on unchanged; the others are thrown again
            // with the workbook's source added.
            if (!error.file().empty()) throw;
            throw Error(error.what(), book_->source);
        }
        check_references(*d);
        data_ = std::move(d);
    }
    return *data_;
}

// Even a read through a const Sheet may load the part and fill data_, so it can throw the same
// errors as the first write.
const SheetData& Sheet::data() const {
    return const_cast<Sheet*>(this)->data();
}

namespace {

// Binary search, so a row's cells must stay sorted by column. Returns null where the row or the
// cell does not exist, and never creates either.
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
    // The inner XML may have several top-level elements, so it gets a single root to parse under.
    std::string wrapped = "<c>" + raw.inner + "</c>";
    // parse_ws_pcdata_single keeps a text made of nothing but spaces, which the default flags
    // would drop.
    if (!doc.load_buffer(wrapped.data(), wrapped.size(),
                         pugi::parse_default | pugi::parse_ws_pcdata_single))
        return {};
    pugi::xml_node c = doc.first_child();
    if (element == "is") {
        std::string out;
        pugi::xml_node is = child(c, "is");
        // An inline string has its text directly in "t" or split over rich text runs "r"; runs
        // "ab" and "c" give "abc". Other children, such as phonetic hints, are left out.
        for (pugi::xml_node n = is.first_child(); n; n = n.next_sibling()) {
            if (local_name(n.name()) == "t") out += n.text().get();
            if (local_name(n.name()) == "r") out += child(n, "t").text().get();
        }
        return out;
    }
    return child(c, element).text().get();
}

}  // namespace

void Sheet::set_number(int row, int column, double value) {
    check_cell(*this, row, column);
    Cell& c = cell_at(data(), row, column);
    c.kind = CellKind::Number;
    c.formula = false;
    c.number = value;
}

void Sheet::set_text(int row, int column, std::string_view value) {
    check_cell(*this, row, column);
    // A text the workbook holds already is one it can hold.
    const size_t hash = SharedStrings::hash_of(value);
    int index = book_->strings.find(value, hash);
    if (index < 0) {
        // Checked before add_new, so a refused text never enters the workbook's strings.
        check_text(*this, row, column, value);
        index = book_->strings.add_new(value, hash);
    }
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
    // A serial counts days from the workbook's base date: 2024-03-01 is 19783 + 25569 = 45352, or
    // 43890 with the 1904 base. The base 30 December 1899 makes up for the 29 February 1900 that
    // the 1900 date system counts although it never existed.
    long long serial = days_from_civil(value.year, value.month, value.day) -
                       (date1904 ? days_from_civil(1904, 1, 1) : days_from_civil(1899, 12, 30));
    Cell& c = cell_at(data(), row, column);
    c.kind = CellKind::Number;
    c.formula = false;
    c.number = static_cast<double>(serial);
    c.style = book_->styles.with_number_format(c.style, date_format);
}

void Sheet::set(int row, int column, const Value& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The types are compared exactly, so a bool cannot slip into the double branch by
            // conversion. The last branch takes whatever is left, which means a new alternative in
            // Value needs its own branch.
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

// Empties the cell but keeps its style, so a formatted cell stays formatted.
void Sheet::clear(int row, int column) {
    check_cell(*this, row, column);
    Cell& c = cell_at(data(), row, column);
    c.kind = CellKind::Blank;
    c.formula = false;
}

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
            // The raw attributes are searched as text, from the specific types to the general one:
            // the bare t=" test would also match the types above it, so it must come after them.
            // Without a type the content is a number.
            if (raw.attrs.find("t=\"inlineStr\"") != std::string::npos) return raw_text(raw, "is");
            std::string v = raw_text(raw, "v");
            if (raw.attrs.find("t=\"s\"") != std::string::npos)
                return book_->strings.text(std::atoi(v.c_str()));
            if (raw.attrs.find("t=\"b\"") != std::string::npos) return v == "1";
            if (raw.attrs.find("t=\"") != std::string::npos) return v;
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

int Sheet::format_index(int row, int column) const {
    const SheetData& d = data();
    if (const Cell* c = find_cell(d, row, column)) return c->style;
    // A cell the sheet does not hold has its row's format, or its column's.
    const auto it = d.rows.find(row);
    return default_style(d, it != d.rows.end() ? it->second : Row{}, column);
}

// Replaces whatever selections the view had with a single one on this cell.
void Sheet::select(int row, int column) {
    check_cell(*this, row, column);
    pugi::xml_node view = sheet_view(data());
    std::string pane_name;
    for (pugi::xml_node n = view.first_child(); n;) {
        // The next sibling is fetched first, because removing n ends its link to the rest.
        pugi::xml_node next = n.next_sibling();
        std::string_view name = local_name(n.name());
        if (name == "pane") pane_name = n.attribute("activePane").as_string("topLeft");
        if (name == "selection") view.remove_child(n);
        n = next;
    }
    pugi::xml_node pane = child(view, "pane");
    std::string name = data().prefix + "selection";
    // The format wants the selection after the pane, and it must name the active pane; without a
    // pane it goes first and carries no pane name.
    pugi::xml_node sel =
        pane ? view.insert_child_after(name.c_str(), pane) : view.prepend_child(name.c_str());
    if (!pane_name.empty()) sel.append_attribute("pane") = pane_name.c_str();
    std::string address = cell_address(row, column);
    sel.append_attribute("activeCell") = address.c_str();
    sel.append_attribute("sqref") = address.c_str();
}

CellRef Sheet::selected() const {
    pugi::xml_node view = sheet_view(const_cast<Sheet*>(this)->data());
    auto cell = parse_cell(child(view, "selection").attribute("activeCell").value());
    // A view without a readable active cell counts as having A1 selected.
    return cell ? *cell : CellRef{1, 1};
}

// Replaces the target row by the source row with its formats and its one-row merges. Formulas and
// merges over several rows are refused before anything is changed, so a throw from these checks
// leaves the sheet as it was.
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
        bool tall = m.first_row != m.last_row;
        for (int r : {source, target})
            if (tall && r >= m.first_row && r <= m.last_row)
                throw Error(fmt::format(fault::tall_merge_in_row, r, name_, range_address(m)));
    }
    // Merges over several rows that touch the target were refused above, so comparing the first
    // row finds the rest. With source 5 and target 9, a merge B5:D5 then adds B9:D9.
    std::erase_if(d.merges, [&](const Range& m) { return m.first_row == target; });
    // Gathered apart, since adding to d.merges inside the loop could invalidate its iterators.
    std::vector<Range> copies;
    for (const Range& m : d.merges)
        if (m.first_row == source)
            copies.push_back({target, m.first_column, target, m.last_column});
    d.merges.insert(d.merges.end(), copies.begin(), copies.end());
    // src was looked up before this insertion and is used after it, so d.rows must keep iterators
    // valid on insert, as std::map does. A source row that does not exist empties the target.
    Row& copy = find_or_make_row(d, target).first->second;
    if (src != d.rows.end())
        copy = src->second;
    else
        copy = Row{};
}

}  // namespace platform::sheet
