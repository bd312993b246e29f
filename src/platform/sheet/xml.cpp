/*
 * Reads XML parts into pugixml trees and writes trees, texts and numbers back out as UTF-8.
 * Elements are found by local name, so a part may use a namespace prefix of its own, and a missing
 * child is put where an order list places it. Output goes two ways: a tree through to_string, or
 * piece by piece through the append functions, which add to a string the caller owns and keep no
 * state between calls. Case folding and character counting work on the UTF-8 bytes through small
 * helpers, so neither depends on the locale.
 */
#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/sheet/faults.h"
#include "platform/sheet/internal.h"

namespace platform::sheet::detail {

// Local names of a worksheet's children in the order the SpreadsheetML schema demands; Excel
// reports a file as damaged when they stand otherwise. The position in the list is the rank
// ensure_child compares, so a new name has to go in at its schema place.
const std::vector<std::string_view> worksheet_order = {"sheetPr",
                                                       "dimension",
                                                       "sheetViews",
                                                       "sheetFormatPr",
                                                       "cols",
                                                       "sheetData",
                                                       "sheetCalcPr",
                                                       "sheetProtection",
                                                       "protectedRanges",
                                                       "scenarios",
                                                       "autoFilter",
                                                       "sortState",
                                                       "dataConsolidate",
                                                       "customSheetViews",
                                                       "mergeCells",
                                                       "phoneticPr",
                                                       "conditionalFormatting",
                                                       "dataValidations",
                                                       "hyperlinks",
                                                       "printOptions",
                                                       "pageMargins",
                                                       "pageSetup",
                                                       "headerFooter",
                                                       "rowBreaks",
                                                       "colBreaks",
                                                       "customProperties",
                                                       "cellWatches",
                                                       "ignoredErrors",
                                                       "smartTags",
                                                       "drawing",
                                                       "legacyDrawing",
                                                       "legacyDrawingHF",
                                                       "drawingHF",
                                                       "picture",
                                                       "oleObjects",
                                                       "controls",
                                                       "webPublishItems",
                                                       "tableParts",
                                                       "extLst"};

// The same ranks for children of the workbook element: bookViews has to stand before sheets, for
// example, and definedNames after it.
const std::vector<std::string_view> workbook_order = {"fileVersion",    "fileSharing",
                                                      "workbookPr",     "workbookProtection",
                                                      "bookViews",      "sheets",
                                                      "functionGroups", "externalReferences",
                                                      "definedNames",   "calcPr",
                                                      "oleSize",        "customWorkbookViews",
                                                      "pivotCaches",    "smartTagPr",
                                                      "smartTagTypes",  "webPublishing",
                                                      "fileRecoveryPr", "webPublishObjects",
                                                      "extLst"};

// The result points into the given name and is valid only as long as that is. "x:row" gives "row";
// a name without a colon comes back whole.
std::string_view local_name(const char* qualified) {
    std::string_view name(qualified);
    size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The colon stays in the result ("x:row" gives "x:"), so a local name can be appended directly
// whether or not there is a prefix.
std::string prefix_of(const char* qualified) {
    std::string_view name(qualified);
    size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
}

// Returns the first match among the direct children, or a null node, which tests false. A null
// parent has no children in pugixml and gives a null node too.
pugi::xml_node child(pugi::xml_node parent, std::string_view local) {
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element && local_name(n.name()) == local) return n;
    return {};
}

// Returns the existing child, or makes an empty one before the first sibling that ranks later.
// With sheetData (5) and pageMargins (20) present, mergeCells (14) goes in before pageMargins.
pugi::xml_node ensure_child(pugi::xml_node parent, std::string_view local,
                            const std::vector<std::string_view>& order) {
    if (pugi::xml_node found = child(parent, local)) return found;
    // The parent's prefix puts the new element in the parent's namespace: under "x:worksheet" it
    // becomes "x:cols", where a bare "cols" could fall outside it.
    std::string name = prefix_of(parent.name()) + std::string(local);
    auto rank = [&](std::string_view n) -> int {
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i] == n) return static_cast<int>(i);
        // An element the list does not know ranks below the listed ones, so the search for a later
        // sibling passes over it.
        return -1;
    };
    int mine = rank(local);
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element) continue;
        int theirs = rank(local_name(n.name()));
        if (theirs > mine) return parent.insert_child_before(name.c_str(), n);
    }
    // No sibling ranks later, so the end is the right place; this also covers a parent without
    // children.
    return parent.append_child(name.c_str());
}

// The name is matched whole, prefix included, unlike that of an element in child(). A new
// attribute starts with an empty value, which the caller has to set.
pugi::xml_attribute attr(pugi::xml_node node, const char* name) {
    pugi::xml_attribute a = node.attribute(name);
    return a ? a : node.append_attribute(name);
}

namespace {
// Whitespace that is an element's only content is kept, so a text of blanks survives, while
// whitespace between elements is dropped. The declaration is kept as a node so that it can be
// written again.
constexpr unsigned parse_flags =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;
// Raw output adds no indentation or line breaks. The second flag only stops pugixml from making up
// a declaration; one that was parsed is a node of the document and is still written.
constexpr unsigned format_flags = pugi::format_raw | pugi::format_no_declaration;

// Collects pugixml's output in a string. The pointer has no initial value and must be set before
// the writer is used.
struct StringWriter : pugi::xml_writer {
    std::string* out;
    // Has to append, since pugixml may hand over a large document in several chunks.
    void write(const void* data, size_t size) override {
        out->append(static_cast<const char*>(data), size);
    }
};
}  // namespace

// pugixml parses a copy of the buffer, so the text need not outlive the call. On failure the error
// names the part and the byte offset where parsing stopped.
void parse_xml(pugi::xml_document& doc, const std::string& text, const std::string& part) {
    pugi::xml_parse_result result =
        doc.load_buffer(text.data(), text.size(), parse_flags, pugi::encoding_utf8);
    if (!result) throw Error(fmt::format(fault::bad_part, part, result.offset));
}

std::string to_string(const pugi::xml_document& doc) {
    std::string out;
    StringWriter writer;
    writer.out = &out;
    doc.save(writer, "", format_flags, pugi::encoding_utf8);
    return out;
}

// Writes the node with all that is below it and no declaration, for use as a fragment inside a
// larger text.
std::string to_string(pugi::xml_node node) {
    std::string out;
    StringWriter writer;
    writer.out = &out;
    node.print(writer, "", format_flags, pugi::encoding_utf8);
    return out;
}

namespace {

// "_x" four hex digits "_": what a reader of a cell's text takes for an escaped character.
bool looks_escaped(std::string_view text, size_t at) {
    // The length test comes first because it guards the fixed offsets after it: the form is seven
    // characters long, so at + 6 is the last index read. The caller must pass an index inside the
    // text, or the unsigned subtraction wraps.
    if (text.size() - at < 7 || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
        return false;
    for (size_t k = at + 2; k < at + 6; ++k)
        if (!std::isxdigit(static_cast<unsigned char>(text[k]))) return false;
    return true;
}

}  // namespace

// Appends the text escaped for element content or, with `attribute`, for a value in double quotes.
// Bytes from 0x20 up that are not markup pass unchanged, so UTF-8 sequences stay whole.
void append_escaped(std::string& out, std::string_view text, bool attribute) {
    for (size_t at = 0; at < text.size(); ++at) {
        const char ch = text[at];
        auto c = static_cast<unsigned char>(ch);
        // A literal escape-like text keeps its underscore as the escape of an underscore, so
        // that it reads back as written.
        if (!attribute && ch == '_' && looks_escaped(text, at)) {
            // "_x0041_" is written as "_x005F_x0041_": a reader turns the first seven characters
            // into an underscore and goes on with the plain "x0041_". Without this it would read
            // the letter A.
            out += "_x005F_";
            continue;
        }
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                if (attribute)
                    out += "&quot;";
                else
                    out += ch;
                break;
            default:
                // A CR in text would come back as a line feed from any XML reader.
                if (c < 0x20 && ch != '\t' && ch != '\n' && (ch != '\r' || !attribute)) {
                    // Not allowed in XML 1.0; the workbook escape form.
                    char buf[10];
                    // A vertical tab, 0x0B, becomes "_x000B_": seven characters and the
                    // terminator, within the buffer.
                    std::snprintf(buf, sizeof buf, "_x%04X_", c);
                    out += buf;
                } else if (attribute && (ch == '\n' || ch == '\r' || ch == '\t')) {
                    char buf[8];
                    // An XML reader turns a raw tab or line break in an attribute into a space; as
                    // a character reference, "&#10;" for a line feed, it survives.
                    std::snprintf(buf, sizeof buf, "&#%d;", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
}

// Writes the shortest form that reads back as the same double and returns its end, with no
// terminator. `out` must have room for most_number_chars. The range test precedes the cast to int,
// which is undefined for values that do not fit, and negative zero takes the other path because an
// int would lose its sign.
char* write_number(char* out, double value) {
    // Whole numbers below 100000 read shortest without an exponent: written as integers, faster.
    if (value > -1e5 && value < 1e5 && value == static_cast<double>(static_cast<int>(value)) &&
        !(value == 0 && std::signbit(value)))
        return std::to_chars(out, out + most_number_chars, static_cast<int>(value)).ptr;
    return std::to_chars(out, out + most_number_chars, value).ptr;
}

void append_number(std::string& out, double value) {
    char buf[most_number_chars];
    out.append(buf, write_number(buf, value));
}

void append_int(std::string& out, long long value) {
    char buf[24];
    // The longest value has a sign and 19 digits, so the buffer suffices and the error code needs
    // no check.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end);
}

namespace {

// Reads the code point at s[i] and moves i past it; i must be inside the text. The lead byte's
// high bits give the number of bytes that follow.
char32_t decode(std::string_view s, size_t& i) {
    auto c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // A byte that cannot lead, or a sequence cut off by the end, counts as a code point of its own
    // value. Moving on by one byte keeps the caller's loop going.
    if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
        ++i;
        return c;
    }
    // The mask strips the length bits from the lead byte. For C3 A1 it is 0x1F, leaving 3, and the
    // next byte adds 0x21: 3 * 64 + 0x21 is U+00E1.
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += extra + 1;
    return cp;
}

// The inverse of decode for well-formed text: U+010D gives C4 8D.
void encode(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t lower(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 32;
    // Á, U+00C1, goes to U+00E1. U+00D7 is the multiplication sign, which sits among the capitals
    // but has no small form.
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 32;
    if (cp >= 0x100 && cp <= 0x17F) {
        // Latin Extended-A pairs: upper even, lower odd, except where the pairs start odd.
        bool odd_upper = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
        // Č (U+010C) is even and goes to U+010D; Ľ (U+013D) lies in an odd range and goes to
        // U+013E. č (U+010D) is odd in an even range and stays.
        if (odd_upper ? (cp % 2 == 1) : (cp % 2 == 0)) return cp + 1;
    }
    return cp;
}

}  // namespace

// For comparing names, not for display. The mappings in lower() keep the UTF-8 length, so for
// well-formed text the reserved size is exact.
std::string fold_case(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) encode(out, lower(decode(utf8, i)));
    return out;
}

// Counts the bytes that are not continuation bytes (10xxxxxx): "Hárok" has six bytes and gives 5.
// A combining accent counts as a character of its own.
size_t code_points(std::string_view utf8) {
    size_t n = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace platform::sheet::detail
