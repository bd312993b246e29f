/*
 * Keeps a workbook's shared texts, which cells refer to by position, and writes them back as a
 * part. Loading stores for each item both its original XML and its decoded text, in two arrays
 * that grow in step. A hash table with open addressing leads from a text to its position, and
 * holds only items without formatting runs. A new text is stored without XML, which is how writing
 * knows that it must build the item instead of copying it. Since positions are the cells'
 * references, items are neither reordered nor merged, even when their texts are equal.
 */
#include <algorithm>

#include "platform/sheet/internal.h"

namespace platform::sheet::detail {

namespace {

// A text with its escaped characters ("_x000D_", "_x005F_" for an underscore) decoded, from
// left to right as they were written.
std::string unescaped(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        unsigned code = 0;
        // An escape takes exactly seven characters: "_x", four hex digits and "_". The length is
        // tested first, so the indexing stays inside the text.
        bool escape =
            text.size() - at >= 7 && text[at] == '_' && text[at + 1] == 'x' && text[at + 6] == '_';
        for (size_t k = at + 2; escape && k < at + 6; ++k) {
            const char c = text[k];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                     : -1;
            // A character that is no hex digit ends the loop, and the code gathered so far is then
            // not used.
            escape = digit >= 0;
            code = code * 16 + static_cast<unsigned>(digit);
        }
        if (!escape) {
            out += text[at++];
            continue;
        }
        // One UTF-8 sequence for the code unit (the format escapes only characters of the
        // basic plane).
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        // Skipping the whole escape keeps its result from being decoded again: "_x005F_x000D_"
        // gives "_" and then the plain "x000D_", so the text reads "_x000D_".
        at += 7;
    }
    return out;
}

// The text of an item: its own <t>, or the <t> of each run.
std::string plain_text(pugi::xml_node si) {
    std::string out;
    // Other children, such as phonetic hints, are not part of the text and are passed over.
    for (pugi::xml_node n = si.first_child(); n; n = n.next_sibling()) {
        std::string_view name = local_name(n.name());
        if (name == "t") out += n.text().get();
        if (name == "r") out += child(n, "t").text().get();
    }
    return out.find("_x") == std::string::npos ? out : unescaped(out);
}

// XML readers may drop blanks at the ends of a text unless the element asks to keep them.
bool needs_preserve(std::string_view text) {
    if (text.empty()) return false;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return blank(text.front()) || blank(text.back()) || text.find('\n') != std::string_view::npos;
}

}  // namespace

void SharedStrings::load(const std::string& xml, const std::string& part) {
    pugi::xml_document doc;
    parse_xml(doc, xml, part);
    pugi::xml_node root = doc.document_element();
    prefix_ = prefix_of(root.name());
    for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
        std::string_view name = a.name();
        // Both counts are left out because serialize_pieces writes them anew from the number of
        // items; kept, they would appear twice.
        if (name != "count" && name != "uniqueCount") root_attrs_.emplace_back(a.name(), a.value());
    }
    for (pugi::xml_node si = root.first_child(); si; si = si.next_sibling()) {
        if (si.type() != pugi::node_element || local_name(si.name()) != "si") continue;
        std::string text = plain_text(si);
        // An item with runs stays out of the index, or a cell given the same plain text would take
        // on its formatting.
        bool rich = static_cast<bool>(child(si, "r"));
        // A text read twice is found as its first item.
        if (!rich)
            if (const size_t h = hash_of(text); find(text, h) < 0)
                index_item(static_cast<int>(plain_.size()), h);
        // The item's own XML is kept so that runs and whatever else plain_text ignores are written
        // back.
        raw_.push_back(to_string(si));
        plain_.push_back(std::move(text));
    }
}

// Returns the item's position or -1. The hash must come from the same function that was used when
// the text was indexed.
int SharedStrings::find(std::string_view text, size_t hash) const {
    if (slots_.empty()) return -1;
    const size_t mask = slots_.size() - 1;
    // Probing wraps round at the end of the table. It ends because index_item keeps at least half
    // the slots empty.
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.index < 0) return -1;
        // Slots keep 32 bits of the hash as a quick filter; different texts can share them, so the
        // text itself decides.
        if (slot.hash == static_cast<std::uint32_t>(hash) && plain_[slot.index] == text)
            return slot.index;
    }
}

void SharedStrings::index_item(int index, size_t hash) {
    // At most half the slots taken, so that a search ends soon.
    if ((indexed_ + 1) * 2 > slots_.size()) {
        std::vector<Slot> old = std::move(slots_);
        // The size starts at 1024 and doubles, so it stays a power of two and "& mask" can stand
        // for a remainder. The 513th text, as 513 * 2 > 1024, makes it grow to 2048.
        slots_.assign(std::max<size_t>(1024, old.size() * 2), Slot{});
        const size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.index < 0) continue;
            // Places depend on the mask, so each entry is placed again from its stored hash,
            // without reading its text.
            size_t at = slot.hash & mask;
            while (slots_[at].index >= 0) at = (at + 1) & mask;
            slots_[at] = slot;
        }
    }
    const size_t mask = slots_.size() - 1;
    size_t at = hash & mask;
    while (slots_[at].index >= 0) at = (at + 1) & mask;
    slots_[at] = {static_cast<std::uint32_t>(hash), index};
    ++indexed_;
}

// Does not look for the text first: callers should have had -1 from find, or the text is stored a
// second time.
int SharedStrings::add_new(std::string_view text, size_t hash) {
    const int index = static_cast<int>(plain_.size());
    plain_.emplace_back(text);
    // The empty XML keeps both arrays the same length and marks the item as one to be built by
    // write_items.
    raw_.emplace_back();
    index_item(index, hash);
    dirty_ = true;
    return index;
}

const std::string& SharedStrings::text(int index) const {
    // An index out of range, negative ones included, throws std::out_of_range.
    return plain_.at(index);
}

namespace {

// Items in a piece of the part: about a megabyte of text.
constexpr size_t piece_items = 20000;

}  // namespace

void SharedStrings::write_items(std::string& out, size_t from, size_t to) const {
    const std::string si_open = '<' + prefix_ + "si><" + prefix_ + 't';
    const std::string si_close = "</" + prefix_ + "t></" + prefix_ + "si>";
    for (size_t i = from; i < to; ++i) {
        if (!raw_[i].empty()) {
            out += raw_[i];
            continue;
        }
        out += si_open;
        if (needs_preserve(plain_[i])) out += " xml:space=\"preserve\"";
        out += '>';
        append_escaped(out, plain_[i], false);
        out += si_close;
    }
}

// The pieces, joined in order, make the whole part. Those in the middle read this object when they
// are called, so it must outlive them and stay unchanged until then.
std::vector<PieceMaker> SharedStrings::serialize_pieces() const {
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<";
    head += prefix_ + "sst";
    bool has_ns = false;
    for (const auto& [name, value] : root_attrs_) {
        if (name.starts_with("xmlns")) has_ns = true;
        head += ' ' + name + "=\"";
        append_escaped(head, value, true);
        head += '"';
    }
    // Without a namespace declaration from a loaded part, as in a new workbook, the elements would
    // belong to no namespace.
    if (!has_ns) head += " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    head += " count=\"";
    append_int(head, static_cast<long long>(plain_.size()));
    head += "\" uniqueCount=\"";
    append_int(head, static_cast<long long>(plain_.size()));
    head += "\">";
    std::vector<PieceMaker> pieces;
    pieces.push_back([head = std::move(head)] { return head; });
    for (size_t from = 0; from < plain_.size(); from += piece_items)
        pieces.push_back([this, from] {
            std::string out;
            // The last piece ends at the number of items: with 45000 items the pieces start at 0,
            // 20000 and 40000, and the third holds 5000.
            write_items(out, from, std::min(plain_.size(), from + piece_items));
            return out;
        });
    pieces.push_back([tail = "</" + prefix_ + "sst>"] { return tail; });
    return pieces;
}

}  // namespace platform::sheet::detail
