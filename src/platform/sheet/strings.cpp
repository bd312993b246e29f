#include "platform/sheet/internal.h"

namespace platform::sheet::detail {

namespace {

// The text of an item: its own <t>, or the <t> of each run.
std::string plain_text(pugi::xml_node si) {
    std::string out;
    for (pugi::xml_node n = si.first_child(); n; n = n.next_sibling()) {
        std::string_view name = local_name(n.name());
        if (name == "t") out += n.text().get();
        if (name == "r") out += child(n, "t").text().get();
    }
    return out;
}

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
        if (name != "count" && name != "uniqueCount") root_attrs_.emplace_back(a.name(), a.value());
    }
    for (pugi::xml_node si = root.first_child(); si; si = si.next_sibling()) {
        if (si.type() != pugi::node_element || local_name(si.name()) != "si") continue;
        std::string text = plain_text(si);
        bool rich = static_cast<bool>(child(si, "r"));
        if (!rich) index_.emplace(text, static_cast<int>(plain_.size()));
        raw_.push_back(to_string(si));
        plain_.push_back(std::move(text));
    }
}

int SharedStrings::add(std::string_view text) {
    auto [it, inserted] = index_.try_emplace(std::string(text), static_cast<int>(plain_.size()));
    if (inserted) {
        plain_.emplace_back(text);
        raw_.emplace_back();
        dirty_ = true;
    }
    return it->second;
}

const std::string& SharedStrings::text(int index) const {
    return plain_.at(index);
}

std::string SharedStrings::serialize() const {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<";
    out += prefix_ + "sst";
    bool has_ns = false;
    for (const auto& [name, value] : root_attrs_) {
        if (name.starts_with("xmlns")) has_ns = true;
        out += ' ' + name + "=\"";
        append_escaped(out, value, true);
        out += '"';
    }
    if (!has_ns) out += " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    out += " count=\"";
    append_int(out, static_cast<long long>(plain_.size()));
    out += "\" uniqueCount=\"";
    append_int(out, static_cast<long long>(plain_.size()));
    out += "\">";
    const std::string si = prefix_ + "si";
    const std::string t = prefix_ + "t";
    for (size_t i = 0; i < plain_.size(); ++i) {
        if (!raw_[i].empty()) {
            out += raw_[i];
            continue;
        }
        out += '<' + si + "><" + t;
        if (needs_preserve(plain_[i])) out += " xml:space=\"preserve\"";
        out += '>';
        append_escaped(out, plain_[i], false);
        out += "</" + t + "></" + si + '>';
    }
    out += "</" + prefix_ + "sst>";
    return out;
}

}  // namespace platform::sheet::detail
