// Reading a worksheet part into SheetData. The rows are read by a scanner over the text of
// sheetData, which is what large templates consist of; the rest of the part goes through the DOM.
// Whatever the scanner does not know (comments, entities, unusual attributes) sends the whole part
// through the DOM reader, so both readers always give the same result.

#include <algorithm>
#include <charconv>

#include "platform/sheet/internal.h"

namespace platform::sheet::detail {

namespace {

// Besides pugixml's defaults, the XML declaration is kept as a node, and text consisting only of
// blanks survives when it is its parent's sole child, as in <t> </t>. The frame and single cells
// are both parsed with these flags.
constexpr unsigned parse_flags =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;

// Does not depend on the locale. from_chars leaves v alone when it fails, so empty or non-numeric
// text gives 0, and "12abc" gives 12 because reading stops at the first character that does not
// fit. Both readers convert through here, which keeps their numbers equal.
double parse_double(std::string_view text) {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// Puts a cell into its row in column order; a second cell of a column replaces the first.
void place_cell(Row& r, const Cell& cell) {
    // Cells must stay sorted by column, since the binary search relies on it. Input in order takes
    // the cheap append below. With columns 1, 3, 5 present, a cell for 4 is inserted before 5, and
    // a second 3 overwrites the first.
    if (!r.cells.empty() && r.cells.back().column >= cell.column) {
        auto at = std::lower_bound(r.cells.begin(), r.cells.end(), cell.column,
                                   [](const Cell& x, int col) { return x.column < col; });
        if (at != r.cells.end() && at->column == cell.column)
            *at = cell;
        else
            r.cells.insert(at, cell);
    } else {
        r.cells.push_back(cell);
    }
}

// One <c> element as the DOM holds it; `column` is the previous cell's column on entry.
Cell read_cell(SheetData& d, pugi::xml_node c, int& column) {
    auto ref = parse_cell(c.attribute("r").value());
    // A cell without a readable reference follows its predecessor: after column 3 it becomes
    // column 4. The result goes back through `column` for the next cell.
    column = ref ? ref->column : column + 1;
    Cell cell;
    cell.column = column;
    cell.style = c.attribute("s").as_int(0);
    std::string_view type = c.attribute("t").value();
    pugi::xml_node v = child(c, "v");
    // A plain cell has no formula, no inline string and no attribute beyond r, s and t. Only such
    // cells fit the compact kinds; anything more goes into a RawCell so that its markup is kept.
    bool plain = !child(c, "f") && !child(c, "is");
    for (pugi::xml_attribute a = c.first_attribute(); a && plain; a = a.next_attribute()) {
        std::string_view name = a.name();
        plain = name == "r" || name == "s" || name == "t";
    }
    if (plain && !v && (type.empty() || type == "n")) {
        cell.kind = CellKind::Blank;
    } else if (plain && v && (type.empty() || type == "n")) {
        cell.kind = CellKind::Number;
        cell.number = parse_double(v.text().get());
    } else if (plain && v && type == "s") {
        cell.kind = CellKind::Shared;
        cell.index = v.text().as_int();
    } else if (plain && v && type == "b") {
        cell.kind = CellKind::Bool;
        cell.number = v.text().as_int();
    } else {
        // Style and column already live in the cell, so r and s are left out of the raw attributes
        // while t stays. <c r="B2" s="4" t="str"><v>x</v></c> keeps ` t="str"` as attrs and
        // <v>x</v> as inner.
        RawCell raw;
        for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
            std::string_view name = a.name();
            if (name == "r" || name == "s") continue;
            raw.attrs += ' ';
            raw.attrs += a.name();
            raw.attrs += "=\"";
            append_escaped(raw.attrs, a.value(), true);
            raw.attrs += '"';
        }
        for (pugi::xml_node n = c.first_child(); n; n = n.next_sibling()) raw.inner += to_string(n);
        cell.kind = CellKind::Raw;
        cell.formula = static_cast<bool>(child(c, "f"));
        // The index is taken before the push, so it names the entry about to be added. Entries of
        // d.raw must not be reordered or erased while cells refer to them by position.
        cell.index = static_cast<int>(d.raw.size());
        d.raw.push_back(std::move(raw));
    }
    return cell;
}

void read_rows_dom(SheetData& d, pugi::xml_node sheet_data) {
    int row_number = 0;
    for (pugi::xml_node row = sheet_data.first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element || local_name(row.name()) != "row") continue;
        row_number = row.attribute("r").as_int(row_number + 1);
        // A row number that occurs twice reaches the same Row: its attributes are appended and its
        // cells merged by place_cell. A row without r takes the number after the previous one.
        Row& r = d.rows[row_number];
        for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
            std::string_view name = a.name();
            if (name != "r" && name != "spans") r.attrs.edit().emplace_back(a.name(), a.value());
        }
        read_row_format(r);
        int column = 0;
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || local_name(c.name()) != "c") continue;
            place_cell(r, read_cell(d, c, column));
        }
    }
    // The rows now live in d.rows. Emptying the element leaves the DOM in the shape the scanned
    // path produces, a sheetData without children.
    sheet_data.remove_children();
}

// ---- the scanner ---------------------------------------------------------------------------

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Small decimal numbers only: anything else is read the DOM's way.
bool small_digits(std::string_view text, int& value) {
    // Nine digits reach at most 999999999, which fits an int, so the loop cannot overflow. Empty
    // text is refused as well. After a false return `value` may hold a partial number and must not
    // be used.
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// The column of a cell reference ("AB12"); the next column when there is none.
int column_of(std::string_view ref, int previous) {
    int column = 0;
    size_t i = 0;
    // Letters count in base 26 with A as 1: "AB12" gives 1, then 1 * 26 + 2 = 28, and leaves i at
    // the first digit.
    for (; i < ref.size() && i < 3 && ref[i] >= 'A' && ref[i] <= 'Z'; ++i)
        column = column * 26 + (ref[i] - 'A' + 1);
    int row = 0;
    // At most seven digits are accepted, so `row` stays within an int before it is compared with
    // max_row.
    bool digits = i < ref.size() && ref.size() - i <= 7;
    for (size_t k = i; digits && k < ref.size(); ++k) {
        digits = ref[k] >= '0' && ref[k] <= '9';
        row = row * 10 + (ref[k] - '0');
    }
    if (i > 0 && digits && column <= max_column && row >= 1 && row <= max_row) return column;
    // References outside the quick form go to parse_cell, the function read_cell uses, so both
    // readers settle on the same column.
    auto cell = parse_cell(ref);
    return cell ? cell->column : previous + 1;
}

// A cursor over the text between the sheetData tags. A false from rows() means the text has a form
// it does not handle; by then d_ may already hold some rows and raw cells, which the caller has to
// discard.
class Scanner {
  public:
    Scanner(SheetData& d, std::string_view text, std::string_view prefix)
        : d_(d), s_(text), prefix_(prefix) {}

    bool rows() {
        int row_number = 0;
        while (true) {
            skip_space();
            if (at_ == s_.size()) return true;
            if (!open_tag("row")) return false;
            int r = row_number + 1;
            Attrs attrs;
            bool closed = false;
            std::string_view name, value;
            while (attribute(name, value, closed)) {
                if (name == "r") {
                    // An r that is not a small plain number gives up the whole scan, leaving its
                    // interpretation to the DOM reader's as_int.
                    if (!small_digits(value, r)) return false;
                } else if (name != "spans") {
                    attrs.emplace_back(name, value);
                }
            }
            // attribute() returns false both at the tag's end and on a fault, so only failed_
            // tells the two apart. Every loop over attributes needs this check after it.
            if (failed_) return false;
            row_number = r;
            Row& row = d_.rows[row_number];
            // Appended, not assigned, because a repeated row number finds attributes already
            // there; the DOM reader adds them in the same way.
            if (!attrs.empty()) {
                Attrs& kept = row.attrs.edit();
                kept.insert(kept.end(), std::make_move_iterator(attrs.begin()),
                            std::make_move_iterator(attrs.end()));
            }
            read_row_format(row);
            if (closed) continue;
            // Rows of a template are mostly alike.
            if (row.cells.empty()) row.cells.reserve(last_width_);
            int column = 0;
            while (true) {
                skip_space();
                if (close_tag("row")) break;
                // `column` carries the last cell's column from call to call and restarts at 0 for
                // each row, so a first cell without a reference lands in column 1.
                if (!cell(row, column)) return false;
            }
            last_width_ = row.cells.size();
        }
    }

  private:
    void skip_space() {
        while (at_ < s_.size() && is_space(s_[at_])) ++at_;
    }

    // "<" prefix name, then a blank, ">" or "/".
    bool open_tag(std::string_view name) {
        size_t p = at_;
        if (!take(p, "<") || !take(p, prefix_) || !take(p, name) || p >= s_.size()) return false;
        // The character after the name must end it, otherwise looking for "c" would accept <col>.
        // at_ moves only on a full match, so a failed try can be followed by another from the same
        // place.
        if (!is_space(s_[p]) && s_[p] != '>' && s_[p] != '/') return false;
        at_ = p;
        return true;
    }

    bool close_tag(std::string_view name) {
        size_t p = at_;
        if (!take(p, "</") || !take(p, prefix_) || !take(p, name)) return false;
        while (p < s_.size() && is_space(s_[p])) ++p;
        if (!take(p, ">")) return false;
        at_ = p;
        return true;
    }

    // Moves p only on a match, so p never passes the end of the text and substr cannot throw. An
    // empty prefix always matches, which lets unprefixed parts share the same code.
    bool take(size_t& p, std::string_view what) const {
        if (s_.substr(p, what.size()) != what) return false;
        p += what.size();
        return true;
    }

    // The next attribute of the open tag; false at its end (`closed`: "/>") or on text the DOM
    // would change (entities, line ends), which sets `failed_`.
    bool attribute(std::string_view& name, std::string_view& value, bool& closed) {
        skip_space();
        if (take(at_, "/>")) {
            closed = true;
            return false;
        }
        if (take(at_, ">")) {
            closed = false;
            return false;
        }
        size_t start = at_;
        while (at_ < s_.size() && !is_space(s_[at_]) && s_[at_] != '=' && s_[at_] != '>' &&
               s_[at_] != '/')
            ++at_;
        name = s_.substr(start, at_ - start);
        skip_space();
        if (name.empty() || !take(at_, "=")) return fail();
        skip_space();
        if (at_ >= s_.size() || (s_[at_] != '"' && s_[at_] != '\'')) return fail();
        const char quote = s_[at_++];
        const size_t begin = at_;
        for (; at_ < s_.size() && s_[at_] != quote; ++at_) {
            const char c = s_[at_];
            // The DOM would decode entities and turn tabs and line ends in a value into spaces.
            // The views handed out here point at the unchanged text, so such values are refused
            // instead of being returned in a different form.
            if (c == '&' || c == '<' || c == '\t' || c == '\n' || c == '\r') return fail();
        }
        if (at_ == s_.size()) return fail();
        value = s_.substr(begin, at_ - begin);
        ++at_;
        return true;
    }

    bool fail() {
        failed_ = true;
        return false;
    }

    // A cell of the common forms (<c r s t/>, <c r s t><v>digits</v></c>); any other cell is
    // handed to the DOM on its own.
    bool cell(Row& row, int& column) {
        // Kept for dom_cell, which starts over from here. `column` is left untouched until the
        // cell is known to be usual, so dom_cell still receives the previous cell's column.
        const size_t start = at_;
        if (!open_tag("c")) return false;
        std::string_view r, s, t, v, name, value;
        bool closed = false, usual = true, has_v = false;
        while (attribute(name, value, closed)) {
            if (name == "r")
                r = value;
            else if (name == "s")
                s = value;
            else if (name == "t")
                t = value;
            else
                usual = false;
        }
        if (failed_) return false;
        if (!closed) {
            skip_space();
            if (open_tag("v") && take(at_, ">")) {
                // The value runs to the next "<". If that is not the closing tag of v, has_v stays
                // false and the cell goes to the DOM, as do cells that start with a formula or an
                // inline string.
                size_t end = s_.find('<', at_);
                if (end == std::string_view::npos) return false;
                v = s_.substr(at_, end - at_);
                at_ = end;
                has_v = close_tag("v");
                skip_space();
            }
            usual = usual && has_v && close_tag("c");
        }
        int style = 0;
        usual = usual && (s.empty() || small_digits(s, style));
        // Shared and boolean values must be small whole numbers and are left in index_ for use
        // below. Numbers are only screened by their characters: "1.5E3" passes, while text with
        // blanks or entities does not.
        if (usual && has_v)
            usual = t == "s" || t == "b"
                        ? small_digits(v, index_)
                        : (t.empty() || t == "n") &&
                              v.find_first_not_of("0123456789.eE+-") == std::string_view::npos;
        // Without a value only an untyped or "n" cell is blank. <c r="A1" t="s"/> goes to the DOM,
        // where read_cell keeps it as raw.
        if (usual && !has_v) usual = t.empty() || t == "n";
        if (!usual) return dom_cell(row, column, start);

        column = column_of(r, column);
        Cell c;
        c.column = column;
        c.style = style;
        if (!has_v) {
            c.kind = CellKind::Blank;
        } else if (t == "s") {
            c.kind = CellKind::Shared;
            c.index = index_;
        } else if (t == "b") {
            c.kind = CellKind::Bool;
            c.number = index_;
        } else {
            c.kind = CellKind::Number;
            c.number = parse_double(v);
        }
        place_cell(row, c);
        return true;
    }

    // The <c> element from `start` parsed on its own.
    bool dom_cell(Row& row, int& column, size_t start) {
        at_ = start;
        if (!open_tag("c")) return false;
        std::string_view name, value;
        bool closed = false;
        // The attributes are walked only to find the end of the tag and whether it closes itself;
        // read_cell takes their values from the parsed element.
        while (attribute(name, value, closed)) {
        }
        if (failed_) return false;
        if (!closed) {
            const std::string close = "</" + std::string(prefix_) + "c";
            // This finds the first end tag whose name begins with "c". If it belongs to a longer
            // name, close_tag refuses it and the whole part is read through the DOM.
            size_t end = s_.find(close, at_);
            if (end == std::string_view::npos) return false;
            at_ = end;
            if (!close_tag("c")) return false;
        }
        std::string_view text = s_.substr(start, at_ - start);
        pugi::xml_document doc;
        if (!doc.load_buffer(text.data(), text.size(), parse_flags, pugi::encoding_utf8))
            return false;
        pugi::xml_node c = doc.document_element();
        // The slice has to hold exactly one element; anything beside it means the cut was wrong.
        if (!c || c.next_sibling()) return false;
        place_cell(row, read_cell(d_, c, column));
        return true;
    }

    // The text and the prefix are views, so the XML string and d.prefix must outlive the scanner
    // and stay unchanged while it runs.
    SheetData& d_;
    std::string_view s_;
    std::string_view prefix_;
    size_t at_ = 0;
    size_t last_width_ = 0;
    int index_ = 0;
    bool failed_ = false;
};

// The part without the rows of sheetData parsed as DOM, the rows by the scanner. False when the
// part needs the DOM reader; `d` must then be read afresh.
bool read_scanned(SheetData& d, const std::string& xml) {
    // The first element named sheetData with any prefix.
    size_t open = 0, name_end = 0;
    for (size_t at = xml.find("sheetData"); at != std::string::npos;
         at = xml.find("sheetData", at + 1)) {
        // Walks back over a possible prefix to the "<". In "<x:sheetData>" the hit is at 3 and lt
        // stops at 1, so open is 0, name_end is 12 and qname is "x:sheetData". Hits not preceded
        // by a tag start are skipped.
        size_t lt = at;
        while (lt > 0 && xml[lt - 1] != '<' && xml[lt - 1] != '>' && !is_space(xml[lt - 1])) --lt;
        if (lt == 0 || xml[lt - 1] != '<') continue;
        open = lt - 1;
        name_end = at + 9;
        break;
    }
    if (!name_end || name_end >= xml.size()) return false;
    const std::string qname = xml.substr(open + 1, name_end - open - 1);
    size_t gt = xml.find('>', name_end);
    if (gt == std::string::npos) return false;
    std::string_view body;
    size_t rest = gt + 1;
    if (xml[gt - 1] != '/') {
        size_t close = xml.find("</" + qname, gt);
        if (close == std::string::npos) return false;
        body = std::string_view(xml).substr(gt + 1, close - gt - 1);
        rest = xml.find('>', close);
        if (rest == std::string::npos) return false;
        ++rest;
    } else {
        // For a self-closing element gt steps back onto the "/", so the "/>" appended below
        // replaces the existing ending instead of doubling it. The body stays empty and the
        // scanner returns at once.
        --gt;
    }
    std::string frame;
    frame.reserve(xml.size() - body.size());
    frame.append(xml, 0, gt);
    frame += "/>";
    frame.append(xml, rest);
    if (!d.doc.load_buffer(frame.data(), frame.size(), parse_flags, pugi::encoding_utf8))
        return false;
    pugi::xml_node root = d.doc.document_element();
    d.prefix = prefix_of(root.name());
    pugi::xml_node sheet_data = child(root, "sheetData");
    // The text search knows nothing of structure, so its result is checked against the DOM: a
    // sheetData that still has children was not the one cut out, and a differing prefix would make
    // the scanner miss every row tag.
    if (!sheet_data || sheet_data.first_child() || qname != d.prefix + "sheetData") return false;
    return Scanner(d, body, d.prefix).rows();
}

}  // namespace

void load_sheet(SheetData& d, const std::string& xml, const std::string& part, bool scan) {
    if (!scan || !read_scanned(d, xml)) {
        // A scan that gave up may have left rows, raw cells and a frame behind. Reading on top of
        // them would append row attributes a second time and leave unused raw entries.
        d.rows.clear();
        d.raw.clear();
        d.doc.reset();
        parse_xml(d.doc, xml, part);
        pugi::xml_node root = d.doc.document_element();
        d.prefix = prefix_of(root.name());
        read_rows_dom(d, ensure_child(root, "sheetData", worksheet_order));
    }
    pugi::xml_node root = d.doc.document_element();
    if (pugi::xml_node cols = child(root, "cols")) {
        for (pugi::xml_node c = cols.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            Attrs attrs;
            for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
                std::string_view name = a.name();
                if (name != "min" && name != "max") attrs.emplace_back(a.name(), a.value());
            }
            // The limits keep first <= last within 1 to max_column, which clamp itself requires of
            // its bounds. min="2" max="4" fills columns 2, 3 and 4 with the same attributes; a max
            // below min covers just the first. Where ranges overlap, the later element wins.
            int first = std::clamp(c.attribute("min").as_int(1), 1, max_column);
            int last = std::clamp(c.attribute("max").as_int(first), first, max_column);
            for (int k = first; k <= last; ++k) d.columns[k] = attrs;
        }
        // From here d.columns is the only holder of the widths and other column attributes; the
        // element is gone from the DOM. The same is done with mergeCells below, whose ranges move
        // to d.merges.
        root.remove_child(cols);
        read_column_styles(d);
    }
    if (pugi::xml_node merges = child(root, "mergeCells")) {
        for (pugi::xml_node m = merges.first_child(); m; m = m.next_sibling())
            if (auto range = parse_range(m.attribute("ref").value())) d.merges.push_back(*range);
        root.remove_child(merges);
    }
}

}  // namespace platform::sheet::detail
