/*
 * Keeps a workbook's style sheet as an XML document and answers which format index a cell needs
 * for a wanted look. Loading or creating parses the XML, then index() fills the lists of fonts and
 * cell formats (xf) that the other methods look up by position. Each with_ method takes an xf
 * index and returns one: the same index where its check finds nothing to change, or that of an
 * edited copy appended to the list. Copies are remembered under text keys, so the same request
 * yields the same index again. Existing entries are left as they are, since other cells may point
 * to them.
 */
#include <charconv>

#include "platform/sheet/internal.h"

namespace platform::sheet::detail {

namespace {

// The first two fills, none and gray125, are the ones spreadsheet programs reserve, so they have
// to stay at positions 0 and 1. The first fill made by with_fill on this sheet therefore gets
// index 2.
const char* default_styles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><fonts count="1"><font><sz val="11"/><color theme="1"/><name val="Calibri"/><family val="2"/><scheme val="minor"/></font></fonts><fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles><dxfs count="0"/><tableStyles count="0" defaultTableStyle="TableStyleMedium2" defaultPivotStyle="PivotStyleLight16"/></styleSheet>)";

// The schema wants the children of styleSheet in this sequence. ensure_child gets the list so that
// a section made later, such as numFmts, goes in its place and not at the end.
const std::vector<std::string_view> style_sheet_order = {
    "numFmts",    "fonts", "fills",       "borders", "cellStyleXfs", "cellXfs",
    "cellStyles", "dxfs",  "tableStyles", "colors",  "extLst"};

// Number formats every workbook knows without declaring them.
const std::pair<int, std::string_view> builtin_formats[] = {
    {0, "General"},  {1, "0"},  {2, "0.00"},   {3, "#,##0"},
    {4, "#,##0.00"}, {9, "0%"}, {10, "0.00%"}, {49, "@"}};

// Counts elements and skips comments and text, as the lists in index() do, so the count attribute
// agrees with the positions that ids refer to. It has to run after each append.
void set_count(pugi::xml_node list) {
    int n = 0;
    for (pugi::xml_node c = list.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) ++n;
    attr(list, "count").set_value(n);
}

std::string number_text(double v) {
    std::string s;
    append_number(s, v);
    return s;
}

}  // namespace

void Styles::load(const std::string& xml, const std::string& part) {
    parse_xml(doc_, xml, part);
    index();
}

// Goes through the same parse and index steps as a sheet from a file, so later edits need not know
// where the styles came from.
void Styles::create() {
    parse_xml(doc_, default_styles, "styles");
    index();
}

// Appends to the lists without clearing them, so it is meant to run once per object, before any
// lookup. Afterwards both lists hold at least one entry, which lets the other methods fall back to
// index 0 without a check.
void Styles::index() {
    pugi::xml_node root = doc_.document_element();
    prefix_ = prefix_of(root.name());
    fonts_node_ = ensure_child(root, "fonts", style_sheet_order);
    xfs_node_ = ensure_child(root, "cellXfs", style_sheet_order);
    // A font's id in the file is its position among the element children. Skipping other nodes
    // keeps fonts_[n] equal to font id n.
    for (pugi::xml_node f = fonts_node_.first_child(); f; f = f.next_sibling())
        if (f.type() == pugi::node_element) fonts_.push_back(f);
    for (pugi::xml_node x = xfs_node_.first_child(); x; x = x.next_sibling())
        if (x.type() == pugi::node_element) xfs_.push_back(x);
    if (fonts_.empty()) {
        fonts_.push_back(fonts_node_.append_child((prefix_ + "font").c_str()));
        set_count(fonts_node_);
    }
    if (xfs_.empty()) {
        pugi::xml_node x = xfs_node_.append_child((prefix_ + "xf").c_str());
        x.append_attribute("numFmtId") = 0;
        x.append_attribute("fontId") = 0;
        xfs_.push_back(x);
        set_count(xfs_node_);
    }
    // The built-in formats go in before the file's own. As emplace keeps the first entry, a file
    // that declares "0.00" again under id 170 still has that code mapped to id 2.
    for (const auto& [id, code] : builtin_formats) {
        format_ids_.emplace(std::string(code), id);
        format_codes_.emplace(id, std::string(code));
    }
    if (pugi::xml_node formats = child(root, "numFmts")) {
        for (pugi::xml_node f = formats.first_child(); f; f = f.next_sibling()) {
            if (f.type() != pugi::node_element) continue;
            int id = f.attribute("numFmtId").as_int();
            std::string code = f.attribute("formatCode").value();
            format_ids_.emplace(code, id);
            // Assignment, unlike the emplace above, lets the file's code win for its id. Two ids
            // may share one code, and number_format() must then answer for both.
            format_codes_[id] = code;
            // Keeps new ids above every declared one: after a file format with id 170, the next id
            // is at least 171.
            next_format_id_ = std::max(next_format_id_, id + 1);
        }
    }
}

// Always returns a valid position in fonts_: a bad xf index or a bad fontId gives 0, and index()
// makes sure font 0 exists. Callers rely on this and use the result as a subscript unchecked.
int Styles::font_of(int xf) const {
    if (xf < 0 || xf >= static_cast<int>(xfs_.size())) return 0;
    int font = xfs_[xf].attribute("fontId").as_int();
    return font >= 0 && font < static_cast<int>(fonts_.size()) ? font : 0;
}

// Finds a child by its local name, and with make set adds a missing one at the front under the
// document's prefix. The prefix is joined straight to the name, so it has to carry its own colon.
pugi::xml_node Styles::font_child(pugi::xml_node font, std::string_view local, bool make) {
    pugi::xml_node c = child(font, local);
    if (!c && make) c = font.prepend_child((prefix_ + std::string(local)).c_str());
    return c;
}

// The key must describe the edit in full, because a cached result is returned without running
// edit. The font index must be valid, as one from font_of() is.
int Styles::derive_font(int font, const std::string& key,
                        const std::function<void(pugi::xml_node)>& edit) {
    std::string cache_key = "font " + std::to_string(font) + ' ' + key;
    if (auto it = derived_.find(cache_key); it != derived_.end()) return it->second;
    // The copy goes to the end of both the XML list and fonts_, so its position is the same in
    // each and can serve as the id.
    pugi::xml_node copy = fonts_node_.append_copy(fonts_[font]);
    edit(copy);
    fonts_.push_back(copy);
    set_count(fonts_node_);
    int id = static_cast<int>(fonts_.size()) - 1;
    derived_.emplace(cache_key, id);
    dirty_ = true;
    return id;
}

// Works as derive_font does, but first turns an index outside the list into 0, so all bad indexes
// share the cache entries of the default format. The "xf" prefix keeps its keys apart from the
// font keys in the same map.
int Styles::derive_xf(int xf, const std::string& key,
                      const std::function<void(pugi::xml_node)>& edit) {
    if (xf < 0 || xf >= static_cast<int>(xfs_.size())) xf = 0;
    std::string cache_key = "xf " + std::to_string(xf) + ' ' + key;
    if (auto it = derived_.find(cache_key); it != derived_.end()) return it->second;
    pugi::xml_node copy = xfs_node_.append_copy(xfs_[xf]);
    edit(copy);
    xfs_.push_back(copy);
    set_count(xfs_node_);
    int id = static_cast<int>(xfs_.size()) - 1;
    derived_.emplace(cache_key, id);
    dirty_ = true;
    return id;
}

bool Styles::is_bold(int xf) const {
    pugi::xml_node b = child(fonts_[font_of(xf)], "b");
    // An element without val means on: <b/> is bold, <b val="0"/> is not, and a missing element is
    // not.
    return b && b.attribute("val").as_bool(true);
}

double Styles::font_size(int xf) const {
    // A missing sz gives an empty node, whose attribute reads as the default 11, so no separate
    // check is needed.
    return child(fonts_[font_of(xf)], "sz").attribute("val").as_double(11);
}

// An xf index outside the list gives "General", while a format id with no known code gives an
// empty string, so a caller can tell the two apart.
std::string Styles::number_format(int xf) const {
    if (xf < 0 || xf >= static_cast<int>(xfs_.size())) return "General";
    auto it = format_codes_.find(xfs_[xf].attribute("numFmtId").as_int());
    return it == format_codes_.end() ? std::string() : it->second;
}

// Sets both flags at once, so bold with italic false also removes an existing italic. On the
// default sheet, xf 0 with bold alone makes font 1 under the key "font 0 b-", then xf 1 under "xf
// 0 font 1".
int Styles::with_font_style(int xf, bool bold, bool italic) {
    auto has = [&](std::string_view what) {
        pugi::xml_node n = child(fonts_[font_of(xf)], what);
        return n && n.attribute("val").as_bool(true);
    };
    if (has("b") == bold && has("i") == italic) return xf;
    std::string key = std::string(bold ? "b" : "-") + (italic ? "i" : "-");
    int font = derive_font(font_of(xf), key, [&](pugi::xml_node f) {
        for (auto [name, on] : {std::pair{"b", bold}, std::pair{"i", italic}}) {
            pugi::xml_node n = child(f, name);
            // The old element is removed before a new one is added, because it may carry val="0",
            // which would keep the flag off.
            if (n) f.remove_child(n);
            if (on) font_child(f, name, true);
        }
    });
    // Keyed by the resulting font and not by the flags, so a size change and a style change that
    // lead to the same font share one format.
    return derive_xf(xf, "font " + std::to_string(font), [&](pugi::xml_node x) {
        attr(x, "fontId").set_value(font);
        attr(x, "applyFont").set_value(1);
    });
}

int Styles::with_font_size(int xf, double size) {
    // An exact comparison of doubles: a size that differs at all from the stored one gets its own
    // font. A font without a size counts as 11.
    if (font_size(xf) == size) return xf;
    std::string text = number_text(size);
    int font = derive_font(font_of(xf), "sz " + text, [&](pugi::xml_node f) {
        attr(font_child(f, "sz", true), "val").set_value(text.c_str());
    });
    return derive_xf(xf, "font " + std::to_string(font), [&](pugi::xml_node x) {
        attr(x, "fontId").set_value(font);
        attr(x, "applyFont").set_value(1);
    });
}

// Reuses the id of a known code, built-in or declared, and declares a new one otherwise. The code
// is compared as exact text, so two spellings of the same format get two ids.
int Styles::with_number_format(int xf, std::string_view code) {
    auto found = format_ids_.find(std::string(code));
    int id;
    if (found != format_ids_.end()) {
        id = found->second;
    } else {
        id = next_format_id_++;
        pugi::xml_node formats =
            ensure_child(doc_.document_element(), "numFmts", style_sheet_order);
        pugi::xml_node f = formats.append_child((prefix_ + "numFmt").c_str());
        f.append_attribute("numFmtId") = id;
        f.append_attribute("formatCode") = std::string(code).c_str();
        set_count(formats);
        // Both maps are updated along with the XML, so the next request for this code finds the id
        // and number_format() can read it back.
        format_ids_.emplace(std::string(code), id);
        format_codes_[id] = std::string(code);
        dirty_ = true;
    }
    // The index is checked before the subscript. A bad one falls through to derive_xf, which
    // starts from format 0.
    if (xf >= 0 && xf < static_cast<int>(xfs_.size()) &&
        xfs_[xf].attribute("numFmtId").as_int() == id)
        return xf;
    return derive_xf(xf, "numFmt " + std::to_string(id), [&](pugi::xml_node x) {
        attr(x, "numFmtId").set_value(id);
        attr(x, "applyNumberFormat").set_value(1);
    });
}

}  // namespace platform::sheet::detail

namespace platform::sheet::detail {

namespace {

// Named styles the editor makes when a workbook lacks them: name, bold.
constexpr std::pair<std::string_view, bool> made_styles[] = {{"Tučné", true}};

}  // namespace

// Returns the style's position in cellStyleXfs, making the style if it is listed in made_styles.
// An unknown name that is not listed gives -1.
int Styles::named_style(std::string_view name) {
    pugi::xml_node root = doc_.document_element();
    pugi::xml_node styles = ensure_child(root, "cellStyles", style_sheet_order);
    for (pugi::xml_node s = styles.first_child(); s; s = s.next_sibling())
        if (name == s.attribute("name").value()) return s.attribute("xfId").as_int();
    // Serves as both the answer and the found mark. The loop binds by reference to a static array,
    // so the pointer stays good after the loop ends.
    const bool* bold = nullptr;
    for (const auto& [made, is_bold] : made_styles)
        if (made == name) bold = &is_bold;
    if (!bold) return -1;
    pugi::xml_node style_xfs = ensure_child(root, "cellStyleXfs", style_sheet_order);
    pugi::xml_node base = child(style_xfs, "xf");
    pugi::xml_node xf =
        base ? style_xfs.append_copy(base) : style_xfs.append_child((prefix_ + "xf").c_str());
    // Takes the bold font by way of an ordinary cell format derived from format 0. That format may
    // be added to cellXfs as a side effect, but just its font is used here.
    int font = font_of(with_font_style(0, *bold, false));
    attr(xf, "fontId").set_value(font);
    set_count(style_xfs);
    // Starting at -1 makes the result the position of the last element, the one just appended:
    // with two elements in the list, id ends as 1.
    int id = -1;
    for (pugi::xml_node x = style_xfs.first_child(); x; x = x.next_sibling())
        if (x.type() == pugi::node_element) ++id;
    pugi::xml_node entry = styles.append_child((prefix_ + "cellStyle").c_str());
    entry.append_attribute("name") = std::string(name).c_str();
    entry.append_attribute("xfId") = id;
    set_count(styles);
    dirty_ = true;
    return id;
}

// Points the format at the style and copies the style's font into it, because a cell format names
// its own font. Fill, border and number format stay those of xf. An unknown style gives -1 and
// changes nothing in the format list.
int Styles::with_named_style(int xf, std::string_view name) {
    int style = named_style(name);
    if (style < 0) return -1;
    pugi::xml_node style_xfs = child(doc_.document_element(), "cellStyleXfs");
    int font = 0, n = 0;
    for (pugi::xml_node x = style_xfs.first_child(); x; x = x.next_sibling())
        if (x.type() == pugi::node_element && n++ == style) font = x.attribute("fontId").as_int();
    return derive_xf(xf, "style " + std::to_string(style), [&](pugi::xml_node x) {
        attr(x, "xfId").set_value(style);
        attr(x, "fontId").set_value(font);
        attr(x, "applyFont").set_value(1);
    });
}

}  // namespace platform::sheet::detail

// ---- Borders, fills and alignment ---------------------------------------------------------

#include "platform/sheet/layout_format.h"

namespace platform::sheet::detail {

// Appends one entry to a list such as borders or fills and returns its position. The entry is a
// copy of the one at index, or is built from fallback when no element has that index; -1 asks for
// the fallback outright.
int Styles::append_item(std::string_view list, int index, const char* fallback,
                        const std::function<void(pugi::xml_node)>& edit) {
    pugi::xml_node items = ensure_child(doc_.document_element(), list, style_sheet_order);
    // The entry is named after its list without the last letter: "borders" holds "border", "fills"
    // holds "fill".
    std::string item_name = prefix_ + std::string(list.substr(0, list.size() - 1));
    pugi::xml_node source;
    // After the loop this is the number of entries before the append, which is also the position
    // of the new one. Breaking out of the loop at the match would spoil that.
    int count = 0;
    for (pugi::xml_node n = items.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element && count++ == index) source = n;
    pugi::xml_node copy;
    if (source) {
        copy = items.append_copy(source);
    } else {
        // The temporary document ends with this block, so its root is copied into the style sheet
        // and then renamed to carry the prefix.
        pugi::xml_document made;
        std::string xml = fallback;
        made.load_buffer(xml.data(), xml.size());
        copy = items.append_copy(made.document_element());
        copy.set_name(item_name.c_str());
    }
    edit(copy);
    set_count(items);
    dirty_ = true;
    return count;
}

// A quick path ahead of the text keys: the format index and four sides are packed into one number,
// two bits a side. Format 5 with thin first and medium third gives 5 * 256 + 1 + 2 * 16 = 1313.
int Styles::with_border(int xf, const std::array<std::string_view, 4>& sides) {
    if (xf < 0 || xf >= static_cast<int>(xfs_.size())) xf = 0;
    std::uint64_t known = static_cast<std::uint64_t>(xf) << 8;
    for (std::size_t i = 0; i < sides.size(); ++i) {
        const std::string_view side = sides[i];
        const std::uint64_t line = side.empty()             ? 0
                                   : side == layout::thin   ? 1
                                   : side == layout::medium ? 2
                                                            : 3;
        // Value 3 stands for any other line style, so it can't tell two of them apart. Such
        // requests skip this cache and use the text keys.
        if (line == 3) return with_border_made(xf, sides);
        known |= line << (2 * i);
    }
    if (auto it = bordered_.find(known); it != bordered_.end()) return it->second;
    const int made = with_border_made(xf, sides);
    bordered_.emplace(known, made);
    return made;
}

// Expects a valid xf, which with_border() has made sure of, and subscripts with it directly. It
// works in two cached steps: first the border entry, then the format that points to it.
int Styles::with_border_made(int xf, const std::array<std::string_view, 4>& sides) {
    int border = xfs_[xf].attribute("borderId").as_int();
    std::string key = "border " + std::to_string(border);
    // An empty side is written as "-" so that positions stay distinct: thin on the first side of
    // border 0 gives "border 0 thin - - -".
    for (auto side : sides) key += ' ' + std::string(side.empty() ? "-" : side);
    int id;
    if (auto it = derived_.find(key); it != derived_.end()) {
        id = it->second;
    } else {
        id = append_item("borders", border, "<border/>", [&](pugi::xml_node b) {
            // Every side is made first, in the order the schema needs, so the lookup below finds
            // its element. An empty side in the request keeps whatever the copied border had
            // there.
            for (auto side : layout::border_order) ensure_child(b, side, layout::border_order);
            for (size_t i = 0; i < sides.size(); ++i) {
                if (sides[i].empty()) continue;
                pugi::xml_node n = child(b, layout::border_sides[i]);
                attr(n, "style").set_value(std::string(sides[i]).c_str());
            }
        });
        derived_.emplace(key, id);
    }
    if (id == border) return xf;
    return derive_xf(xf, "borderId " + std::to_string(id), [&](pugi::xml_node x) {
        attr(x, "borderId").set_value(id);
        attr(x, "applyBorder").set_value(1);
    });
}

int Styles::with_fill(int xf, std::string_view rgb) {
    // The key holds just the colour, because the fill is built from nothing and doesn't depend on
    // the format it is for.
    std::string key = "fill " + std::string(rgb);
    int id;
    if (auto it = derived_.find(key); it != derived_.end()) {
        id = it->second;
    } else {
        // A new fill rather than a copy: no other part of a pattern is kept.
        id = append_item("fills", -1, "<fill/>", [&](pugi::xml_node f) {
            pugi::xml_node pattern = f.append_child((prefix_ + "patternFill").c_str());
            pattern.append_attribute("patternType") = std::string(layout::solid).c_str();
            // The attribute takes alpha before the colour, and FF is opaque: "FFFF00" is written
            // as "FFFFFF00".
            pattern.append_child((prefix_ + "fgColor").c_str()).append_attribute("rgb") =
                ("FF" + std::string(rgb)).c_str();
            pattern.append_child((prefix_ + "bgColor").c_str()).append_attribute("indexed") = 64;
        });
        derived_.emplace(key, id);
    }
    return derive_xf(xf, "fillId " + std::to_string(id), [&](pugi::xml_node x) {
        attr(x, "fillId").set_value(id);
        attr(x, "applyFill").set_value(1);
    });
}

// Changes one alignment attribute and keeps the others, as the copied format brings its alignment
// element along. A missing attribute reads as empty text, so asking for an empty value there
// returns xf unchanged.
int Styles::with_alignment(int xf, std::string_view attribute, std::string_view value) {
    std::string name(attribute), text(value);
    if (xf >= 0 && xf < static_cast<int>(xfs_.size()) &&
        text == child(xfs_[xf], "alignment").attribute(name.c_str()).value())
        return xf;
    return derive_xf(xf, "alignment " + name + ' ' + text, [&](pugi::xml_node x) {
        pugi::xml_node a = child(x, "alignment");
        // The schema puts alignment ahead of the other children of xf, hence the front.
        if (!a) a = x.prepend_child((prefix_ + "alignment").c_str());
        attr(a, name.c_str()).set_value(text.c_str());
        attr(x, "applyAlignment").set_value(1);
    });
}

}  // namespace platform::sheet::detail
