#pragma once
// The numbered report tables and their cells: which cells exist, their field names and the
// designations the checks write ("R 0712", "Stĺ. 10").
//
// A cell field is "p" + two-digit table + two-digit row + "_" + two-digit column: p0712_10.
// Table 10 has no rows (p1000_01); table 12 names its columns "s" (all) and "d" (girls).
// Rows and columns are given by their numbers within the table: row 12 of table 7 is "0712".

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/fields.h"

namespace data {

// Table 12 keeps all pupils and girls in columns "s" and "d" instead of numbered columns.
enum class AgeColumn : char { all = 's', girls = 'd' };

struct Cell {
    int table;   // 1 .. 12
    int row;     // row within the table (1 .. 25); 0 in table 10
    int column;  // 1 .. 34; 0 in table 12
    char age;    // 's' or 'd' in table 12, otherwise 0

    std::string name() const;      // "p0712_10", "p1000_01", "p1225_s"
    std::string row_code() const;  // "0712", "1000", "1225"
    bool operator==(const Cell&) const = default;
};

std::string cell_name(int table, int row, int column);  // cell_name(7, 12, 10) == "p0712_10"
std::string age_cell_name(int row, AgeColumn column);   // age_cell_name(25, all) == "p1225_s"
// Parses a cell field name; nullopt for names that are no cell of any report table.
std::optional<Cell> parse_cell(std::string_view name);

// Whether the report form has the cell (crossed-out cells of table 07 and the row-1101-only
// columns of table 11 do not exist). Table 10 counts the part-B row (columns 01 to 05).
bool cell_exists(int table, int row, int column);
bool age_cell_exists(int row);  // rows 1 .. 25 of table 12
// Whether the input table holds the cell field (p1000_05 is in BQN_01B but not in BQN_01E).
bool cell_exists(InputTable table, std::string_view field_name);

// Existing cells in file order: by table, row, then column.
std::span<const Cell> cells_of(int table);
std::span<const Cell> cells_of(InputTable table);
std::span<const int> rows_of(int table);  // {0} for table 10
std::span<const int> columns_of(int table, int row);

std::string row_code(int table, int row);                // "0712"
std::string row_designation(std::string_view row_code);  // "R 0712"
std::string row_designation(int table, int row);         // "R 0712"
std::string column_designation(int column);              // "Stĺ. 10"

struct ReportTableSpec {
    int table;
    InputTable part;  // BQN_01B for table 10 (its list is in BQN_01E)
    int first_row;    // 0 for table 10
    int last_row;
    int total_row;            // the row that sums the others; 0 when none
    int columns;              // highest column number; 0 for table 12
    const char* output_name;  // the output section (sheet) that shows the table; "" when none
};
std::span<const ReportTableSpec> report_tables();  // tables 1 .. 12
const ReportTableSpec& report_table(int table);

// A group of pupils by kind of study and years: kind "2VX", years first..last (1 .. 8), and the
// lengths of study it is restricted to ("34" = length 3 or 4; "" = any length).
struct KindYears {
    const char* kind;
    int first_year;
    int last_year;
    const char* lengths;
};
bool length_matches(const KindYears& group, std::string_view length);

// Table 07: rows 1 .. 11 by kind of study (row 12 the total, row 13 the column-10 classes by year).
struct ClassRow {
    int row;
    KindYears kind;
};
std::span<const ClassRow> class_rows();
// The table-07 row of a kind and length of study; 0 when the kind has no row.
int class_row_of(std::string_view kind, std::string_view length);
inline constexpr int class_total_row = 12;
inline constexpr int class_by_year_row = 13;

// Table 08: rows 1 .. 11 by kind and years of study (row 12 the total).
struct LanguageRow {
    int row;
    std::span<const KindYears> groups;
};
std::span<const LanguageRow> language_rows();
// The table-08 row of pupils of a kind, length and year of study (1 .. 8); 0 when none.
int language_row_of(std::string_view kind, std::string_view length, int year);
inline constexpr int language_total_row = 12;

// Table 11: row 1 all years, rows 2 .. 9 years 1 .. 8.
inline constexpr int all_years_row = 1;
inline int year_row(int year) {
    return all_years_row + year;
}

// A pair of table-11 columns: all pupils and the girls among them.
struct ColumnPair {
    int all;
    int girls;
    const char* label;  // the name the outputs give it; "" when none
};
std::span<const ColumnPair> special_need_categories();  // the eight categories, 05/06 .. 30/31
inline constexpr ColumnPair pupils_columns{1, 2, ""};
inline constexpr ColumnPair repeaters_columns{3, 4, "Opakujúci žiaci podľa druhu štúdia"};
inline constexpr ColumnPair new_entrants_columns{19, 20, ""};
inline constexpr ColumnPair graduates_columns{21, 22, ""};
inline constexpr ColumnPair disadvantaged_columns{32, 33, "zo spolu žiaci zo SZP"};
// The outputs label an even (girls) column with one of these.
inline constexpr const char* girls_label = "z toho dievčatá";
inline constexpr const char* women_label = "z toho ženy";
// Columns 19 to 22 feed this section of the outputs.
inline constexpr const char* entrants_graduates_section = "Tab5 - Novoprijatí, absolventi";
// Columns 23 to 28 split column 01; with 29 and 34 they feed this section.
std::span<const int> practice_columns();  // 23 .. 29, 34
inline constexpr const char* practice_section =
    "Žiaci v odbornom výcviku, praxi podľa druhu štúdia";

// Table 12 pupil categories `kto` and the table-11 counts each one's total equals.
enum class YearSpan { all_years, lower_years, upper_years };
enum class CategoryCounts { pupils, integrated, new_entrants, graduates };
struct PupilCategory {
    const char* kto;
    YearSpan years;
    CategoryCounts counts;
};
std::span<const PupilCategory> pupil_categories();  // "STUD", "ST14", .. "ABSO"
const PupilCategory* find_pupil_category(std::string_view kto);
// The table-11 rows of the category for a kind of study; empty for the lower and upper years of
// a kind that is no six- or eight-year programme.
std::vector<int> category_rows(const PupilCategory& category, std::string_view kind);
// The table-11 columns of the category (all pupils or girls).
std::vector<int> category_columns(const PupilCategory& category, AgeColumn column);

// The school total record of table 11: its fixed type values.
struct FieldValue {
    const char* field;
    const char* value;
};
std::span<const FieldValue> school_total_values();  // p1100_a "xxxxxxx" .. p1100_e "xx"
// The field of study `p1100_a` of the school total record: "xxxxxxx".
inline constexpr const char* school_total_field = "p1100_a";
const char* school_total_code();
// The prefix test every reader uses: the field of study begins with "x".
inline constexpr const char* school_total_prefix = "x";
bool is_school_total(std::string_view p1100_a);

// Table 12 pupil-category and age rows.
inline constexpr int age_rows = 24;
inline constexpr int age_total_row = 25;

}  // namespace data
