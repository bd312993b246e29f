#pragma once
// What the workbook editor keeps of a package between open and save. Not for callers.

#include <pugixml.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/sheet/workbook.h"

namespace platform::sheet::detail {

// ---- XML helpers -------------------------------------------------------------------------

std::string_view local_name(const char* qualified);
std::string prefix_of(const char* qualified);  // "x:" for "x:sst", "" without a prefix
pugi::xml_node child(pugi::xml_node parent, std::string_view local);
// Finds the child, or makes it where the schema's order of children puts it.
pugi::xml_node ensure_child(pugi::xml_node parent, std::string_view local,
                            const std::vector<std::string_view>& order);
pugi::xml_attribute attr(pugi::xml_node node, const char* name);  // made when missing
void parse_xml(pugi::xml_document& doc, const std::string& text, const std::string& part);
std::string to_string(const pugi::xml_document& doc);
std::string to_string(pugi::xml_node node);

// Escapes for XML; in text (not attributes) also a literal "_xHHHH_", which readers would take
// for an escaped character.
void append_escaped(std::string& out, std::string_view text, bool attribute);
void append_number(std::string& out, double value);
// The same into a buffer of at least most_number_chars; returns the end of what it wrote.
inline constexpr size_t most_number_chars = 32;
char* write_number(char* out, double value);
void append_int(std::string& out, long long value);
// Case folding for names: ASCII and the Latin letters of Central European languages.
std::string fold_case(std::string_view utf8);
size_t code_points(std::string_view utf8);

extern const std::vector<std::string_view> worksheet_order;
extern const std::vector<std::string_view> workbook_order;

// ---- Package -----------------------------------------------------------------------------

// Makes one piece of a part's text; the pieces in order are the part.
using PieceMaker = std::function<std::string()>;

struct Package {
    struct Entry {
        std::string name;
        std::string data;
        bool edited = false;
        // Where given, the text is made piece by piece while the part is written, on the
        // writing threads, and is never held whole; `data` is then empty.
        std::vector<PieceMaker> pieces;
    };
    std::vector<Entry> entries;  // in the order of the source

    Entry* find(std::string_view name);
    void put(std::string_view name, std::string data);  // replaces or appends, marked edited
    void put(std::string_view name, std::vector<PieceMaker> pieces);
    void remove(std::string_view name);
};

Package read_package(const std::filesystem::path& file);
// Writes the package to `file` directly; callers go through a temporary name.
void write_package(const Package& package, const std::filesystem::path& file);

// ---- Shared strings ----------------------------------------------------------------------

class SharedStrings {
  public:
    void load(const std::string& xml, const std::string& part);
    // A text is hashed once, for looking it up and for adding it where it was not found.
    static size_t hash_of(std::string_view text) { return std::hash<std::string_view>{}(text); }
    // The plain item of the text; -1 when there is none.
    int find(std::string_view text, size_t hash) const;
    // A new plain item of a text `find` did not find.
    int add_new(std::string_view text, size_t hash);
    const std::string& text(int index) const;
    size_t size() const { return plain_.size(); }
    bool dirty() const { return dirty_; }
    // The part's text in pieces of about a megabyte, made by the writing threads; the strings must
    // stay as they are until the pieces have been made.
    std::vector<PieceMaker> serialize_pieces() const;

  private:
    void write_items(std::string& out, size_t from, size_t to) const;
    void index_item(int index, size_t hash);

    std::string prefix_;
    std::vector<std::pair<std::string, std::string>> root_attrs_;
    std::vector<std::string> raw_;  // an item as read; empty for items added here
    std::vector<std::string> plain_;
    // The plain items by their texts, open addressed: a node and a copy of the text for each of
    // many thousands of texts cost more to make and to free than the texts themselves.
    struct Slot {
        std::uint32_t hash = 0;
        int index = -1;
    };
    std::vector<Slot> slots_;
    size_t indexed_ = 0;
    bool dirty_ = false;
};

// ---- Styles ------------------------------------------------------------------------------

class Styles {
  public:
    void load(const std::string& xml, const std::string& part);
    void create();
    std::string serialize() const { return to_string(doc_); }
    bool dirty() const { return dirty_; }

    int with_font_style(int xf, bool bold, bool italic);
    int with_font_size(int xf, double size);
    int with_number_format(int xf, std::string_view code);
    // The cell format under the named cell style (its font); -1 when the workbook has no such
    // style and cannot make it.
    int with_named_style(int xf, std::string_view name);
    // Border sides (left, right, top, bottom) given a line style; an empty side keeps its line.
    int with_border(int xf, const std::array<std::string_view, 4>& sides);
    // A solid fill of an RGB colour ("D9D9D9").
    int with_fill(int xf, std::string_view rgb);
    // One attribute of the cell's alignment ("horizontal", "vertical", "wrapText").
    int with_alignment(int xf, std::string_view attribute, std::string_view value);
    int xf_count() const { return static_cast<int>(xfs_.size()); }
    bool is_bold(int xf) const;
    double font_size(int xf) const;
    std::string number_format(int xf) const;

  private:
    int with_border_made(int xf, const std::array<std::string_view, 4>& sides);
    void index();
    int derive_font(int font, const std::string& key,
                    const std::function<void(pugi::xml_node)>& edit);
    int derive_xf(int xf, const std::string& key, const std::function<void(pugi::xml_node)>& edit);
    int font_of(int xf) const;
    int named_style(std::string_view name);
    pugi::xml_node font_child(pugi::xml_node font, std::string_view local, bool make);
    // Appends a copy of item `index` of a list (borders, fills), or `fallback` when it has none.
    int append_item(std::string_view list, int index, const char* fallback,
                    const std::function<void(pugi::xml_node)>& edit);

    pugi::xml_document doc_;
    std::string prefix_;
    pugi::xml_node fonts_node_, xfs_node_;
    std::vector<pugi::xml_node> fonts_, xfs_;
    std::unordered_map<std::string, int> derived_;
    // with_border's results by format and the four sides' lines, for ranges of many cells.
    std::unordered_map<std::uint64_t, int> bordered_;
    std::unordered_map<std::string, int> format_ids_;
    std::map<int, std::string> format_codes_;
    int next_format_id_ = 164;
    bool dirty_ = false;
};

// ---- Sheet contents ----------------------------------------------------------------------

enum class CellKind : std::uint8_t { Blank, Number, Shared, Bool, Raw };

// Sixteen bytes: a large output holds millions.
struct Cell {
    int column : 23 = 0;
    bool formula : 1 = false;
    CellKind kind = CellKind::Blank;
    int style = 0;
    union {
        double number = 0;  // a number or a logical value
        int index;          // a shared string or a raw cell
    };
};
static_assert(sizeof(Cell) == 16);

// A cell kept as read: its attributes after r and s, and its inner XML.
struct RawCell {
    std::string attrs;
    std::string inner;
};

using Attrs = std::vector<std::pair<std::string, std::string>>;

// A row's attributes, shared by the rows copied from one row until one of them changes them: the
// rows of a long list copied from its format row then cost nothing to copy and to free.
class RowAttrs {
  public:
    operator const Attrs&() const { return attrs_ ? *attrs_ : none(); }
    bool empty() const { return !attrs_ || attrs_->empty(); }
    Attrs& edit() {
        if (!attrs_)
            attrs_ = std::make_shared<Attrs>();
        else if (attrs_.use_count() > 1)
            attrs_ = std::make_shared<Attrs>(*attrs_);
        return *attrs_;
    }

  private:
    static const Attrs& none() {
        static const Attrs empty;
        return empty;
    }
    std::shared_ptr<Attrs> attrs_;
};

struct Row {
    RowAttrs attrs;           // without r and spans
    std::vector<Cell> cells;  // sorted by column
    // The format the row gives its cells (customFormat), -1 when it gives none: read for every
    // cell the row gains. Whatever changes "s" or "customFormat" in `attrs` sets it again with
    // `read_row_format`.
    int format = -1;
};

void read_row_format(Row& row);

}  // namespace platform::sheet::detail

namespace platform::sheet {

struct SheetData {
    pugi::xml_document doc;
    std::string prefix;
    std::map<int, detail::Row> rows;
    std::map<int, detail::Attrs> columns;  // one entry per column
    // Each column's format ("style") by its number, up to the last column that has one: read
    // for every cell a row without a format gains. Whatever changes a column's "style" sets it
    // again with `read_column_styles`.
    std::vector<int> column_styles;
    std::vector<Range> merges;
    std::vector<detail::RawCell> raw;
    // Fast path for writing row after row.
    int last_row = 0;
    detail::Row* last_row_ptr = nullptr;
    std::map<int, detail::Row>::iterator last_row_it;  // of last_row, where last_row_ptr is set
    // The numbers of cells of the rows written last, which a growing row takes room for.
    std::array<std::size_t, 4> recent_widths{};
    std::size_t recent_at = 0;
};

struct WorkbookImpl {
    detail::Package package;
    std::filesystem::path source;
    std::string workbook_part;
    std::string workbook_rels_part;
    pugi::xml_document workbook_doc;
    pugi::xml_document rels_doc;
    pugi::xml_document types_doc;
    detail::SharedStrings strings;
    std::string strings_part;
    detail::Styles styles;
    std::string styles_part;
    std::vector<std::unique_ptr<Sheet>> sheets;
    std::vector<int> tabs;  // each sheet's place among the workbook's tabs (chart sheets count)
    int active = 0;
    bool date1904 = false;
    int next_sheet_number = 1;
};

}  // namespace platform::sheet

namespace platform::sheet::detail {

void read_column_styles(SheetData& d);

// Reads a worksheet part into `d`; `part` names it in errors. `scan` false reads it all as DOM,
// which gives the same result, only slower.
void load_sheet(SheetData& d, const std::string& xml, const std::string& part, bool scan = true);
// The worksheet part as it is saved, whole or as the makers of its pieces in order; the makers
// read the sheet, which must stay as it is until they have run.
std::string serialize_sheet(SheetData& d);
std::vector<PieceMaker> serialize_sheet_pieces(SheetData& d);

// The sheet's place among the workbook's tabs, which its local names are numbered by.
int tab_of(const WorkbookImpl& impl, const Sheet& sheet);
// Whether a workbook name is the sheet's print area or print titles in a form the editor moves.
bool is_movable_print_name(pugi::xml_node name, const WorkbookImpl& impl, const Sheet& sheet);
// Moves the sheet's print names with its rows or columns; a name `move` leaves empty goes.
void move_print_names(WorkbookImpl& impl, const Sheet& sheet,
                      const std::function<std::optional<Range>(Range)>& move);
// Moves the sheet's manual page breaks of rows (or columns) with its rows (or columns); a break
// `move` gives nothing for goes.
void move_breaks(SheetData& d, bool rows, const std::function<std::optional<int>(int)>& move);
// Writes the sheet's print names under its new name.
void rename_print_names(WorkbookImpl& impl, const Sheet& sheet, std::string_view old_name);

}  // namespace platform::sheet::detail
