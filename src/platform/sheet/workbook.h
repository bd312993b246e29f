#pragma once
// A workbook editor: opens a template package (.xlsm/.xlsx) or makes an empty workbook, edits
// cells, rows, columns and formats in memory and saves a macro-enabled workbook. Every part of
// the package it does not edit is written back byte for byte.

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/sheet/address.h"

namespace platform::sheet {

// Every failure of the editor: a message in the program's language naming the cause, and the
// file concerned where there is one.
class Error : public std::runtime_error {
  public:
    Error(const std::string& cause, std::filesystem::path file = {})
        : std::runtime_error(cause), file_(std::move(file)) {}
    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
};

struct Date {
    int year = 1900;
    int month = 1;
    int day = 1;
    bool operator==(const Date&) const = default;
};

// A border line; None leaves a side as it is.
enum class BorderLine { None, Thin, Medium };

// An empty cell, a number, a text, a logical value or a date (written as a dated number).
using Value = std::variant<std::monostate, double, std::string, bool, Date>;

class Workbook;
struct SheetData;
struct SheetAccess;
struct WorkbookImpl;

class Sheet {
  public:
    ~Sheet();
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    const std::string& name() const { return name_; }

    void set_number(int row, int column, double value);
    // A text is stored as it is, trailing blanks included, even when it looks like a number.
    void set_text(int row, int column, std::string_view value);
    void set_bool(int row, int column, bool value);
    // Writes the date's serial number with the dd.mm.yyyy format.
    void set_date(int row, int column, Date value);
    void set(int row, int column, const Value& value);
    void set(std::string_view address, const Value& value);
    void clear(int row, int column);

    // What a cell holds: dates read back as their serial number, a formula as its cached value.
    Value value(int row, int column) const;
    Value value(std::string_view address) const;
    bool has_formula(int row, int column) const;
    // Index of the cell's format in the workbook's cell formats; a cell the sheet does not hold
    // has its row's format, or its column's (0 when neither has one).
    int format_index(int row, int column) const;

    // The selected cell as the file opens.
    void select(int row, int column);
    CellRef selected() const;

    // Copies the whole of row `source` (formats, height, constants, one-row merges) over row
    // `target`. A formula in the row, or a merge spanning rows that touches either row, is refused.
    void copy_row(int source, int target);

    // Bold for a row ("26:26"), a column ("B:B") or a range ("A1:C3"); other cells that shared a
    // format keep it.
    void set_bold(std::string_view address);
    // A font style by its name: "Tučné" (bold), "Normálne", "Kurzíva", "Tučná kurzíva".
    void set_font_style(std::string_view address, std::string_view style_name);
    // The named cell style ("Tučné") for rows, columns or a range: its font, while number
    // formats, fills and borders stay. "Tučné" is made (bold) in a workbook that lacks it.
    void set_cell_style(std::string_view address, std::string_view style_name);
    void set_font_size(std::string_view address, double size);
    // A number format code ("@" for text, "dd.mm.yyyy", "0.00") for columns, rows or a range.
    void set_number_format(std::string_view address, std::string_view code);
    void merge(std::string_view range);
    std::vector<Range> merges() const;

    // Borders of a range: `outline` round it, `inner` between its cells. Of whole rows ("5:9"):
    // lines above and below them in the rows' format, `outline` above the first and below the
    // last.
    void set_borders(std::string_view address, BorderLine outline, BorderLine inner);
    // A solid fill of an RGB colour ("D9D9D9").
    void set_fill(std::string_view address, std::string_view rgb);
    // "left", "center" or "right" and "top", "center" or "bottom"; an empty text keeps that one.
    void set_alignment(std::string_view address, std::string_view horizontal,
                       std::string_view vertical);
    void set_wrap(std::string_view address);

    // Printed on A4: scaled to `pages_wide` pages across and as many down as needed, or, with
    // `pages_wide` 0, at `scale` percent (10 to 400).
    void set_page_setup(bool landscape, int pages_wide, int scale = 100);
    // Page margins in centimetres.
    void set_margins(double left, double right, double top, double bottom);
    // Rows printed at the top of every page ("5:7") and columns at the left of every page
    // ("A:B"); an empty address repeats none.
    void set_print_titles(std::string_view rows, std::string_view columns = {});
    // Manual page breaks: a printed page begins with each of the rows, or columns; the sheet's
    // earlier breaks of that kind go. Inserted rows and deleted columns move them.
    void set_row_breaks(const std::vector<int>& rows);
    void set_column_breaks(const std::vector<int>& columns);
    std::vector<int> row_breaks() const;
    std::vector<int> column_breaks() const;
    void set_print_area(std::string_view range);
    std::optional<Range> print_area() const;
    // The sheet's print area, if it has one, ends with `last_row`: what a writer filled.
    void end_print_area(int last_row);
    // Rows above and columns left of the cell stay in view.
    void freeze(int row, int column);

    // Inserts whole rows ("1:5" inserts five rows at the top), moving what stands below them.
    void insert_rows(std::string_view rows);
    // Deletes whole columns ("O:Z"), moving what stands right of them to the left.
    void delete_columns(std::string_view columns);

    // Column widths fitted to the texts the columns hold ("A:G").
    void fit_columns(std::string_view columns);
    void set_column_width(int column, double width);
    // 0 for a column of the default width.
    double column_width(int column) const;
    void set_row_height(int row, double height);
    double row_height(int row) const;

    void show_gridlines(bool show);

    // Row numbers holding cells or row formats, ascending.
    std::vector<int> used_rows() const;

  private:
    friend class Workbook;
    friend struct SheetAccess;
    Sheet(WorkbookImpl& book, std::string name, std::string part);
    SheetData& data();
    const SheetData& data() const;
    void check_references(const SheetData& d) const;
    void set_name(std::string name) { name_ = std::move(name); }

    WorkbookImpl* book_;
    std::string name_;
    std::string part_;  // package part name, "xl/worksheets/sheet1.xml"
    mutable std::unique_ptr<SheetData> data_;
};

class Workbook {
  public:
    // The template file is read only; it never changes.
    static Workbook open(const std::filesystem::path& file);
    // A workbook with one empty sheet "Hárok1".
    static Workbook create();

    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;
    ~Workbook();

    // Sheets by name without regard to case; throws Error for a missing name.
    Sheet& sheet(std::string_view name);
    Sheet* find_sheet(std::string_view name);
    std::vector<std::string> sheet_names() const;

    Sheet& active_sheet();
    // Makes the sheet the one that is selected and opens first.
    Sheet& activate(std::string_view name);

    Sheet& add_sheet(std::string_view name);
    void rename_sheet(std::string_view old_name, std::string_view new_name);

    // Saves a macro-enabled workbook through a temporary file in the target folder, renamed at
    // the end: a failure leaves no partial file and keeps an older file of that name.
    void save(const std::filesystem::path& file);

  private:
    friend class Sheet;
    friend struct SheetAccess;
    Workbook();
    std::unique_ptr<WorkbookImpl> impl_;
};

// Whether name is one save() gives its temporary file ("~X.xlsm.123.tmp", and the one libzip
// writes that from, "~X.xlsm.123.tmp.Ab12Cd"), so that one left by a killed run can be told from
// other files.
bool is_save_temporary(std::string_view name);

}  // namespace platform::sheet
