/*
 * Opens, creates, edits and saves a macro-enabled workbook held as a package of named parts.
 * Opening follows the relationships from the package root to the workbook part, and from there to
 * the styles, shared strings and worksheets. The workbook, relationship and content type parts are
 * kept as parsed documents; adding or renaming a sheet changes these, and a save writes them back
 * into the package. Saving lays out the loaded sheets, brings the part lists up to date, writes a
 * temporary file and renames it over the target.
 */
#include "platform/sheet/workbook.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <future>
#include <random>

#include "platform/sheet/faults.h"
#include "platform/sheet/internal.h"
#include "platform/sheet/sheet_io.h"
#include "platform/table/files.h"

namespace platform::sheet {

using namespace detail;

namespace {

// Serves twice: as the namespace of the id attribute on sheet entries, and, with "/" and a kind
// added, as the type of a relationship.
constexpr std::string_view rel_ns =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// A save writes "~NAME.xlsm.<random>.tmp" beside its target first.
constexpr std::string_view temp_prefix = "~";
constexpr std::string_view temp_suffix = ".tmp";
constexpr std::string_view workbook_suffix = "xlsm";

constexpr std::string_view macro_main_type = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
constexpr std::string_view worksheet_type =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr std::string_view styles_type =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
constexpr std::string_view strings_type =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";

// Names no worksheet, styles or strings part; add_sheet() and save() add those entries when they
// make the parts.
const char* empty_types =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.ms-excel.sheet.macroEnabled.main+xml"/></Types>)";
const char* empty_root_rels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
// The sheet list is empty, which load() would refuse, so create() adds a sheet before it returns.
const char* empty_workbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><bookViews><workbookView activeTab="0"/></bookViews><sheets/></workbook>)";
const char* empty_workbook_rels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>)";
const char* empty_sheet =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheetViews><sheetView workbookViewId="0"/></sheetViews><sheetFormatPr defaultRowHeight="15"/><sheetData/><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>)";

// Compares just the last path segment of the type, so the namespace before it may vary. The size
// test comes first because it keeps the index of the slash in range.
bool type_is(pugi::xml_node rel, std::string_view suffix) {
    std::string_view type = rel.attribute("Type").value();
    return type.size() > suffix.size() && type.ends_with(suffix) &&
           type[type.size() - suffix.size() - 1] == '/';
}

// Keeps the closing slash, so a name can be added directly: "xl/workbook.xml" gives "xl/", and a
// part at the root gives an empty string.
std::string folder_of(std::string_view part) {
    size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

// A relationship target as a part name: relative to the source's folder, "/" from the root.
std::string resolve(std::string_view base_folder, std::string_view target) {
    std::string path = target.starts_with('/') ? std::string(target.substr(1))
                                               : std::string(base_folder) + std::string(target);
    // Rebuilds the path piece by piece: "xl/worksheets/" with "../styles.xml" becomes
    // "xl/styles.xml". Empty and "." pieces drop out, and ".." at the root is ignored, so the
    // result has no leading slash, as part names in the package have none.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string piece = path.substr(start, slash - start);
        if (piece == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        start = slash + 1;
    }
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

// A part's relationships lie in a _rels folder beside it: "xl/workbook.xml" has
// "xl/_rels/workbook.xml.rels".
std::string rels_part_of(std::string_view part) {
    size_t slash = part.rfind('/');
    std::string folder =
        slash == std::string_view::npos ? "" : std::string(part.substr(0, slash + 1));
    std::string file(slash == std::string_view::npos ? part : part.substr(slash + 1));
    return folder + "_rels/" + file + ".rels";
}

// The r:id attribute of a sheet entry, whatever prefix the relationships namespace has.
std::string relation_id(pugi::xml_node sheet) {
    for (pugi::xml_attribute a = sheet.first_attribute(); a; a = a.next_attribute()) {
        std::string_view name = a.name();
        // The length test asks for at least one letter of prefix. The plain sheetId attribute
        // doesn't match, as it has no colon.
        if (name.size() > 3 && name.ends_with(":id")) return a.value();
    }
    return {};
}

// Returns the prefix the workbook already binds to the relationships namespace, or declares "r"
// for it. Without a declared prefix the id attribute of a new sheet entry would not be valid XML
// with namespaces.
std::string relation_prefix(pugi::xml_node workbook) {
    for (pugi::xml_attribute a = workbook.first_attribute(); a; a = a.next_attribute()) {
        std::string_view name = a.name();
        if (name.starts_with("xmlns:") && a.value() == rel_ns) return std::string(name.substr(6));
    }
    workbook.append_attribute("xmlns:r") = std::string(rel_ns).c_str();
    return "r";
}

// Takes the lowest free number, filling gaps: with rId1 and rId3 present it returns rId2. The
// caller must append the relationship before asking again, or it gets the same id.
std::string new_relation_id(pugi::xml_node rels) {
    for (int n = 1;; ++n) {
        std::string id = "rId" + std::to_string(n);
        bool used = false;
        for (pugi::xml_node r = rels.first_child(); r && !used; r = r.next_sibling())
            used = id == r.attribute("Id").value();
        if (!used) return id;
    }
}

// The target is written as given, so it has to be relative to the folder of the part that owns
// these relationships.
void add_relation(pugi::xml_node rels, std::string_view type, std::string_view target) {
    std::string id = new_relation_id(rels);
    pugi::xml_node r = rels.append_child("Relationship");
    r.append_attribute("Id") = id.c_str();
    r.append_attribute("Type") = (std::string(rel_ns) + "/" + std::string(type)).c_str();
    r.append_attribute("Target") = std::string(target).c_str();
}

// Part names carry a leading slash here and none in the package. An existing entry is changed in
// place, so a part doesn't end up with two content types.
void set_override(pugi::xml_node types, const std::string& part, std::string_view content_type) {
    std::string name = "/" + part;
    for (pugi::xml_node o = types.child("Override"); o; o = o.next_sibling("Override")) {
        if (name == o.attribute("PartName").value()) {
            o.attribute("ContentType").set_value(std::string(content_type).c_str());
            return;
        }
    }
    pugi::xml_node o = types.append_child("Override");
    o.append_attribute("PartName") = name.c_str();
    o.append_attribute("ContentType") = std::string(content_type).c_str();
}

// Returns a copy, so the text stays good however the package changes later. A part that isn't
// there is an error that names the workbook file.
std::string part_text(Package& package, const std::string& name,
                      const std::filesystem::path& file) {
    Package::Entry* entry = package.find(name);
    if (!entry) throw Error(fmt::format(fault::missing_part, name), file);
    return entry->data;
}

}  // namespace

// The state lives on the heap, so moving a Workbook leaves the WorkbookImpl at the same address
// for the sheets made with a reference to it.
Workbook::Workbook() : impl_(std::make_unique<WorkbookImpl>()) {}
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

namespace {

// The order follows the data: the root relationships name the workbook part, its folder is the
// base for its own targets, and the sheet entries can be matched to parts once those targets are
// known.
void load(WorkbookImpl& impl) {
    const auto& file = impl.source;
    pugi::xml_document root_rels;
    parse_xml(root_rels, part_text(impl.package, "_rels/.rels", file), "_rels/.rels");
    for (pugi::xml_node r : root_rels.document_element().children("Relationship"))
        if (type_is(r, "officeDocument"))
            impl.workbook_part = resolve("", r.attribute("Target").value());
    if (impl.workbook_part.empty()) throw Error(fault::not_a_workbook, file);
    parse_xml(impl.workbook_doc, part_text(impl.package, impl.workbook_part, file),
              impl.workbook_part);
    impl.workbook_rels_part = rels_part_of(impl.workbook_part);
    parse_xml(impl.rels_doc, part_text(impl.package, impl.workbook_rels_part, file),
              impl.workbook_rels_part);
    parse_xml(impl.types_doc, part_text(impl.package, "[Content_Types].xml", file),
              "[Content_Types].xml");

    std::string folder = folder_of(impl.workbook_part);
    // Maps relationship ids to worksheet parts. Sheet entries name an id and not a part, and an id
    // missing here marks an entry that isn't a worksheet.
    std::map<std::string, std::string> sheet_parts;
    for (pugi::xml_node r : impl.rels_doc.document_element().children("Relationship")) {
        std::string target = resolve(folder, r.attribute("Target").value());
        if (type_is(r, "worksheet")) sheet_parts[r.attribute("Id").value()] = target;
        if (type_is(r, "styles")) impl.styles_part = target;
        if (type_is(r, "sharedStrings")) impl.strings_part = target;
    }
    // An empty styles_part means that the package has no style part yet. save() reads it that way
    // and writes the new styles even if nothing changed them.
    if (impl.styles_part.empty() || !impl.package.find(impl.styles_part)) {
        impl.styles.create();
        impl.styles_part.clear();
    } else {
        impl.styles.load(impl.package.find(impl.styles_part)->data, impl.styles_part);
    }
    if (!impl.strings_part.empty()) {
        if (Package::Entry* e = impl.package.find(impl.strings_part))
            impl.strings.load(e->data, impl.strings_part);
        else
            impl.strings_part.clear();
    }

    pugi::xml_node wb = impl.workbook_doc.document_element();
    impl.date1904 = child(wb, "workbookPr").attribute("date1904").as_bool(false);
    int active = child(child(wb, "bookViews"), "workbookView").attribute("activeTab").as_int(0);
    // Counts every sheet entry, while impl.sheets holds worksheets alone. With a chart sheet
    // first, then A and B, and activeTab 2, tabs becomes {1, 2} and impl.active becomes 1, the
    // position of B. save() uses tabs to turn that back into 2.
    int tab = 0;
    for (pugi::xml_node s = child(child(wb, "sheets"), "sheet"); s; s = s.next_sibling()) {
        if (s.type() != pugi::node_element) continue;
        auto part = sheet_parts.find(relation_id(s));
        // Chart sheets and the like are kept as they are.
        if (part != sheet_parts.end()) {
            if (tab == active) impl.active = static_cast<int>(impl.sheets.size());
            impl.sheets.push_back(
                SheetAccess::make_sheet(impl, s.attribute("name").value(), part->second));
            impl.tabs.push_back(tab);
        }
        ++tab;
    }
    // Keeps the rule that a workbook has at least one worksheet, which active_sheet() relies on
    // when it subscripts without a check.
    if (impl.sheets.empty()) throw Error(fault::no_sheets, file);

    // Every other XML part is checked now, above all the sheets no one fills, which are written
    // back as they came: a damaged part refuses the workbook before anything is made of it.
    const std::string_view parsed[] = {"_rels/.rels",           impl.workbook_part,
                                       impl.workbook_rels_part, "[Content_Types].xml",
                                       impl.styles_part,        impl.strings_part};
    for (const Package::Entry& e : impl.package.entries) {
        const std::string_view name = e.name;
        const bool xml =
            name.ends_with(".xml") || name.ends_with(".rels") || name.ends_with(".vml");
        if (!xml || std::find(std::begin(parsed), std::end(parsed), name) != std::end(parsed))
            continue;
        // The document is dropped after each part; what matters is whether parsing succeeds, and
        // at which offset it stopped if not.
        pugi::xml_document doc;
        const pugi::xml_parse_result result =
            doc.load_buffer(e.data.data(), e.data.size(), pugi::parse_minimal, pugi::encoding_utf8);
        if (!result) throw Error(fmt::format(fault::bad_part, e.name, result.offset), file);
    }
}

}  // namespace

Workbook Workbook::open(const std::filesystem::path& file) {
    Workbook book;
    // Set before anything is read, because load() puts this path in the errors it throws.
    book.impl_->source = file;
    book.impl_->package = read_package(file);
    load(*book.impl_);
    return book;
}

// Each text goes in twice: into the package as a part and into the parsed document that later
// edits change. The strings part stays unset until a save needs it, and the styles part until the
// first save.
Workbook Workbook::create() {
    Workbook book;
    WorkbookImpl& impl = *book.impl_;
    impl.package.put("[Content_Types].xml", empty_types);
    impl.package.put("_rels/.rels", empty_root_rels);
    impl.package.put("xl/workbook.xml", empty_workbook);
    impl.package.put("xl/_rels/workbook.xml.rels", empty_workbook_rels);
    impl.workbook_part = "xl/workbook.xml";
    impl.workbook_rels_part = "xl/_rels/workbook.xml.rels";
    parse_xml(impl.workbook_doc, empty_workbook, impl.workbook_part);
    parse_xml(impl.rels_doc, empty_workbook_rels, impl.workbook_rels_part);
    parse_xml(impl.types_doc, empty_types, "[Content_Types].xml");
    impl.styles.create();
    book.add_sheet("Hárok1");
    return book;
}

// Returns null when no worksheet matches. The pointer outlasts later add_sheet() calls, since the
// list holds owning pointers and moves those, not the sheets, when it grows.
Sheet* Workbook::find_sheet(std::string_view name) {
    // Names differ in more than case, so a name as written is the one; folding costs more than
    // many cells do, and callers name a sheet once a cell.
    for (auto& s : impl_->sheets)
        if (s->name() == name) return s.get();
    std::string wanted = fold_case(name);
    for (auto& s : impl_->sheets)
        if (fold_case(s->name()) == wanted) return s.get();
    return nullptr;
}

// The throwing form of find_sheet(), for callers that need the sheet to exist.
Sheet& Workbook::sheet(std::string_view name) {
    if (Sheet* s = find_sheet(name)) return *s;
    throw Error(fmt::format(fault::no_sheet, name), impl_->source);
}

std::vector<std::string> Workbook::sheet_names() const {
    std::vector<std::string> out;
    for (const auto& s : impl_->sheets) out.push_back(s->name());
    return out;
}

Sheet& Workbook::active_sheet() {
    return *impl_->sheets[impl_->active];
}

// An unknown name throws before anything changes. The position is found by address, as the name
// given may match the sheet in folded form only.
Sheet& Workbook::activate(std::string_view name) {
    Sheet& s = sheet(name);
    for (size_t i = 0; i < impl_->sheets.size(); ++i)
        if (impl_->sheets[i].get() == &s) impl_->active = static_cast<int>(i);
    return s;
}

// Adds the sheet in four places that must agree: the package part, the relationship, the content
// type and the workbook's sheet entry. The checks come first, so a refused name leaves all four
// untouched. The length limit counts bytes, not letters: "Hárok1" is seven.
Sheet& Workbook::add_sheet(std::string_view name) {
    if (name.empty() || name.size() > 93 || find_sheet(name))
        throw Error(fmt::format(fault::cannot_add_sheet, name), impl_->source);
    WorkbookImpl& impl = *impl_;
    std::string part;
    // The counter moves on even when a name is taken, so numbers already used by an opened file
    // are skipped and none is tried twice.
    do {
        part = folder_of(impl.workbook_part) + "worksheets/sheet" +
               std::to_string(impl.next_sheet_number++) + ".xml";
    } while (impl.package.find(part));
    impl.package.put(part, empty_sheet);

    pugi::xml_node rels = impl.rels_doc.document_element();
    std::string id = new_relation_id(rels);
    pugi::xml_node r = rels.append_child("Relationship");
    r.append_attribute("Id") = id.c_str();
    r.append_attribute("Type") = (std::string(rel_ns) + "/worksheet").c_str();
    // Cuts off the workbook's folder, because targets are relative to it:
    // "xl/worksheets/sheet1.xml" is written as "worksheets/sheet1.xml".
    r.append_attribute("Target") = part.substr(folder_of(impl.workbook_part).size()).c_str();
    set_override(impl.types_doc.document_element(), part, worksheet_type);

    pugi::xml_node wb = impl.workbook_doc.document_element();
    std::string rel_prefix = relation_prefix(wb);
    pugi::xml_node sheets = ensure_child(wb, "sheets", workbook_order);
    // Sheet ids have to be unique but need not be in order or without gaps, so the new one is one
    // above the highest: ids 1, 2 and 7 give 8.
    int max_id = 0;
    int tab = 0;
    for (pugi::xml_node s = sheets.first_child(); s; s = s.next_sibling(), ++tab)
        max_id = std::max(max_id, s.attribute("sheetId").as_int());
    // The entry is appended last, so the number of entries before it is its tab position. tabs and
    // sheets grow together and must keep the same length.
    impl.tabs.push_back(tab);
    pugi::xml_node entry = sheets.append_child((prefix_of(wb.name()) + "sheet").c_str());
    entry.append_attribute("name") = std::string(name).c_str();
    entry.append_attribute("sheetId") = max_id + 1;
    entry.append_attribute((rel_prefix + ":id").c_str()) = id.c_str();
    impl.sheets.push_back(SheetAccess::make_sheet(impl, std::string(name), part));
    return *impl.sheets.back();
}

// A new name that finds the sheet itself is allowed, so a change of case alone works; one that
// finds another sheet is refused.
void Workbook::rename_sheet(std::string_view old_name, std::string_view new_name) {
    Sheet& s = sheet(old_name);
    Sheet* other = find_sheet(new_name);
    if (new_name.empty() || (other && other != &s))
        throw Error(fmt::format(fault::cannot_rename_sheet, new_name), impl_->source);
    pugi::xml_node sheets = child(impl_->workbook_doc.document_element(), "sheets");
    for (pugi::xml_node e = sheets.first_child(); e; e = e.next_sibling())
        if (s.name() == e.attribute("name").value())
            e.attribute("name").set_value(std::string(new_name).c_str());
    // A copy taken before the rename, since rename_print_names() needs the old name to find what
    // refers to it.
    std::string old = s.name();
    SheetAccess::rename(s, std::string(new_name));
    rename_print_names(*impl_, s, old);
}

namespace {

// A part made of no more pieces than this (its head, one run of rows or of strings, its tail) is
// made whole now; a larger one piece by piece while the package is written.
constexpr size_t few_pieces = 3;

// Text made now is held whole in memory; pieces stay as functions and are called when the package
// is written. Whatever they read must therefore live, unchanged, until then.
void put_made(Package& package, std::string_view name, std::vector<PieceMaker> pieces) {
    if (pieces.size() > few_pieces) {
        package.put(name, std::move(pieces));
        return;
    }
    std::string text;
    for (const PieceMaker& piece : pieces) text += piece();
    package.put(name, std::move(text));
}

}  // namespace

void Workbook::save(const std::filesystem::path& file) {
    WorkbookImpl& impl = *impl_;
    std::filesystem::path folder = file.parent_path();
    // A bare file name has no parent path, and an empty path would fail the folder test, so it
    // stands for the current folder.
    if (folder.empty()) folder = ".";
    std::error_code ec;
    // Checked before any part is touched, so a wrong folder leaves the workbook as it was. The
    // error code form answers false where the other form would throw.
    if (!std::filesystem::is_directory(folder, ec))
        throw Error(fmt::format(fault::no_folder, folder.string()), file);

    pugi::xml_node wb = impl.workbook_doc.document_element();
    pugi::xml_node types = impl.types_doc.document_element();
    pugi::xml_node rels = impl.rels_doc.document_element();
    std::string folder_part = folder_of(impl.workbook_part);

    // Exactly one sheet selected, and it is the one that opens.
    attr(ensure_child(ensure_child(wb, "bookViews", workbook_order), "workbookView", {}),
         "activeTab")
        .set_value(impl.tabs[impl.active]);
    // Done before the sheets are laid out below, so that the selection is part of the text they
    // produce.
    for (size_t i = 0; i < impl.sheets.size(); ++i)
        SheetAccess::set_tab_selected(*impl.sheets[i], static_cast<int>(i) == impl.active);
    // Each sheet is laid out on a thread of its own: they share nothing. A large sheet's rows are
    // made into text piece by piece while the package is written; a small one is made now.
    std::vector<std::pair<Sheet*, std::future<std::vector<PieceMaker>>>> parts;
    // All the threads are started before the first result is awaited; getting each result inside
    // this loop would run them one after another. Sheets that were not loaded are left out, and
    // their parts stay in the package.
    for (auto& s : impl.sheets)
        if (SheetAccess::loaded(*s))
            parts.emplace_back(s.get(), std::async(std::launch::async, [&sheet = *s] {
                                   return SheetAccess::serialize(sheet);
                               }));
    // get() waits for the thread and throws here whatever it threw. The package is changed on this
    // thread alone, one sheet after another.
    for (auto& [sheet, part] : parts) put_made(impl.package, SheetAccess::part(*sheet), part.get());

    // A workbook whose strings didn't change keeps its old part, or goes without one. The
    // relationship and content type are added just once, when the part gets its name.
    if (impl.strings.dirty()) {
        if (impl.strings_part.empty()) {
            impl.strings_part = folder_part + "sharedStrings.xml";
            add_relation(rels, "sharedStrings", "sharedStrings.xml");
            set_override(types, impl.strings_part, strings_type);
        }
        put_made(impl.package, impl.strings_part, impl.strings.serialize_pieces());
    }
    // A part that doesn't exist yet is written whether or not the styles were changed, because
    // cells refer to formats by index.
    if (impl.styles_part.empty()) {
        impl.styles_part = folder_part + "styles.xml";
        add_relation(rels, "styles", "styles.xml");
        set_override(types, impl.styles_part, styles_type);
        impl.package.put(impl.styles_part, impl.styles.serialize());
    } else if (impl.styles.dirty()) {
        impl.package.put(impl.styles_part, impl.styles.serialize());
    }

    // The calculation chain goes; the workbook recalculates everything when it opens.
    for (pugi::xml_node r = rels.first_child(); r;) {
        // Taken before the node may be removed, as a removed node has no next sibling to go on
        // from. The inner loop does the same.
        pugi::xml_node next = r.next_sibling();
        if (type_is(r, "calcChain")) {
            std::string target = resolve(folder_part, r.attribute("Target").value());
            impl.package.remove(target);
            for (pugi::xml_node o = types.first_child(); o;) {
                pugi::xml_node after = o.next_sibling();
                if ("/" + target == o.attribute("PartName").value()) types.remove_child(o);
                o = after;
            }
            rels.remove_child(r);
        }
        r = next;
    }
    attr(ensure_child(wb, "calcPr", workbook_order), "fullCalcOnLoad").set_value("1");
    // Set on every save, so a workbook opened with another main type is written as a macro-enabled
    // one.
    set_override(types, impl.workbook_part, macro_main_type);

    // These three come last, because the steps above still add and remove their entries.
    impl.package.put(impl.workbook_part, to_string(impl.workbook_doc));
    impl.package.put(impl.workbook_rels_part, to_string(impl.rels_doc));
    impl.package.put("[Content_Types].xml", to_string(impl.types_doc));

    std::random_device random;
    // The temporary file lies in the target's own folder, so the rename stays on one file system
    // and the old file remains in place until the new one is complete. Saving "Plan.xlsm" writes,
    // for example, "~Plan.xlsm.123.tmp". is_save_temporary() has to recognise this form, so the
    // two must change together.
    std::filesystem::path temp =
        folder / (std::string(temp_prefix) + file.filename().string() + "." +
                  std::to_string(random()) + std::string(temp_suffix));
    try {
        write_package(impl.package, temp);
        // The pieces read the sheets as they are now; a later save lays them out again.
        for (auto& e : impl.package.entries) e.pieces.clear();
        std::filesystem::rename(temp, file);
    } catch (const std::filesystem::filesystem_error& e) {
        // Removal with an error code can't throw, so the reason for the failed save is not lost
        // when the temporary file can't be removed.
        std::filesystem::remove(temp, ec);
        throw Error(fmt::format(fault::save_failed, fault::system_reason(e.code().value())), file);
    } catch (const Error& e) {
        std::filesystem::remove(temp, ec);
        // Thrown again with the target's path, so the message names the file the caller asked for
        // and not the temporary one.
        throw Error(e.what(), file);
    }
}

// Takes the name apart from the outside in: "~Plan.xlsm.123.tmp" loses "~" and ".tmp", then the
// digits, and leaves "Plan.xlsm.", which must end in ".xlsm.". The endings match in any letter
// case.
bool is_save_temporary(std::string_view name) {
    auto ends_with = [&](std::string_view tail) {
        return platform::table::ends_with_any_case(name, tail);
    };
    // libzip writes the package to a name of its own beside it first: ".tmp" and six more.
    if (name.size() > 7 && name[name.size() - 7] == '.' &&
        std::all_of(name.end() - 6, name.end(),
                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
        name.remove_suffix(7);
    if (!name.starts_with(temp_prefix) || !ends_with(temp_suffix)) return false;
    name.remove_prefix(temp_prefix.size());
    name.remove_suffix(temp_suffix.size());
    std::size_t digits = 0;
    while (digits < name.size() && name[name.size() - 1 - digits] >= '0' &&
           name[name.size() - 1 - digits] <= '9')
        ++digits;
    // The number comes from a 32-bit random value, at most 4294967295, so it has one to ten
    // digits.
    if (digits == 0 || digits > 10) return false;
    name.remove_suffix(digits);
    // The length test asks for at least one character before the suffix: "~.xlsm.5.tmp" leaves
    // ".xlsm.", six characters, and is refused.
    return ends_with("." + std::string(workbook_suffix) + ".") &&
           name.size() > workbook_suffix.size() + 2;
}

}  // namespace platform::sheet
