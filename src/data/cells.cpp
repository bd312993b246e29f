/*
 * Describes the cells of the twelve report tables and answers questions about them from constant
 * tables. The first query that needs cells expands the table shapes into one shared model of rows,
 * columns and cells, which stays unchanged afterwards. Parsing a name and testing a cell look into
 * that model, while the formatting functions work without it and accept numbers that no table has.
 * A second group of functions maps a kind, length and year to report rows, and a pupil category to
 * the rows and columns that hold its counts. The returned spans, references and pointers refer to
 * static data that the caller does not own.
 */
#include "data/cells.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <stdexcept>

#include <fmt/format.h>

#include "data/vocab.h"

namespace data {
namespace {

// Rows with fewer years take a prefix of this array as a span, so it needs static storage.
constexpr std::array<int, 8> years_1_to_8{1, 2, 3, 4, 5, 6, 7, 8};

// A total_row of 0 means that the table has no total row. Table 10 has the single row 0, and table
// 12 has 0 columns because its cells are named by an age letter.
struct TableShape {
    int table;
    int first_row;
    int last_row;
    int total_row;
    int columns;
    const char* output_sheet;
};

// Rows and columns of the report tables; tables 07, 11 and 12 have their own cell rules below.
constexpr std::array<TableShape, 12> shapes{{
    {1, 1, 14, 0, 4, "Tab8 - Zamestnanci a učitelia vo fyzických osobách"},
    {2, 1, 3, 0, 6, "Tab1 - Školy "},
    {3, 1, 19, 19, 8, ""},
    {4, 1, 18, 0, 1, ""},
    {5, 1, 5, 0, 1, "Tab2 - Učebne, 2. zmena"},
    {6, 1, 6, 0, 1, ""},
    {7, 1, 13, 12, 10, "Tab3 - Triedy"},
    {8, 1, 12, 12, 9, "Tab7 - Žiaci učiaci sa cudzí jazyk"},
    {9, 1, 10, 10, 2, "Tab6 - Žiaci podľa občianstva a národnosti"},
    {10, 0, 0, 0, 5, "Cudzinci"},
    {11, 1, 9, 0, 34, ""},
    {12, 1, 25, 25, 0, ""},
}};

// Table 07: the year columns each kind has; the crossed-out cells are the missing years.
struct ClassRowYears {
    int row;
    std::span<const int> years;
};
// Year 4 is left out, which a prefix of years_1_to_8 cannot express. With the two columns added to
// each row, row 6 has columns 1, 2, 3, 5, 6, 9 and 10, so p0706_04 is no cell.
constexpr std::array<int, 5> years_6vx{1, 2, 3, 5, 6};
const std::array<ClassRowYears, 13> class_row_years{{
    {1, std::span(years_1_to_8)},
    {2, std::span(years_1_to_8).first(6)},
    {3, std::span(years_1_to_8).first(5)},
    {4, std::span(years_1_to_8).first(5)},
    {5, std::span(years_1_to_8)},
    {6, std::span(years_6vx)},
    {7, std::span(years_1_to_8).first(3)},
    {8, std::span(years_1_to_8).first(3)},
    {9, std::span(years_1_to_8).first(4)},
    {10, std::span(years_1_to_8).first(2)},
    {11, std::span(years_1_to_8).first(3)},
    {12, std::span(years_1_to_8)},
    {13, std::span(years_1_to_8)},
}};
constexpr int class_row_total_column = 9;
constexpr int class_row_foreign_column = 10;

// The last string lists the accepted first characters of the length, and an empty one accepts
// every length. Only 2VX needs it, to divide its classes between rows 9 and 10. Rows 12 and 13 of
// table 07 belong to no kind and are absent here.
constexpr std::array<ClassRow, 11> class_row_list{{
    {1, {"3G8", 1, 8, ""}},
    {2, {"3G6", 1, 8, ""}},
    {3, {"3GX", 1, 8, ""}},
    {4, {"3VX", 1, 8, ""}},
    {5, {"6V8", 1, 8, ""}},
    {6, {"6VX", 1, 8, ""}},
    {7, {"5VX", 1, 8, ""}},
    {8, {"4VX", 1, 8, ""}},
    {9, {"2VX", 1, 8, "34"}},
    {10, {"2VX", 1, 8, "12"}},
    {11, {"1PX", 1, 8, ""}},
}};

// The year limits are inclusive. 3G8 and 3G6 are divided between rows 1 and 2: 3G8 in year 4
// belongs to row 1 and in year 5 to row 2, while 3G6 changes rows after year 2.
constexpr std::array<KindYears, 2> lang_0801{{{"3G8", 1, 4, ""}, {"3G6", 1, 2, ""}}};
constexpr std::array<KindYears, 3> lang_0802{
    {{"3G8", 5, 8, ""}, {"3G6", 3, 6, ""}, {"3GX", 1, 8, ""}}};
constexpr std::array<KindYears, 1> lang_0803{{{"3VX", 1, 8, ""}}};
constexpr std::array<KindYears, 1> lang_0804{{{"6V8", 1, 4, ""}}};
constexpr std::array<KindYears, 1> lang_0805{{{"6V8", 5, 8, ""}}};
constexpr std::array<KindYears, 1> lang_0806{{{"6VX", 1, 8, ""}}};
constexpr std::array<KindYears, 1> lang_0807{{{"5VX", 1, 8, ""}}};
constexpr std::array<KindYears, 1> lang_0808{{{"4VX", 1, 8, ""}}};
constexpr std::array<KindYears, 1> lang_0809{{{"2VX", 1, 8, "34"}}};
constexpr std::array<KindYears, 1> lang_0810{{{"2VX", 1, 8, "12"}}};
constexpr std::array<KindYears, 1> lang_0811{{{"1PX", 1, 8, ""}}};
const std::array<LanguageRow, 11> language_row_list{{
    {1, lang_0801},
    {2, lang_0802},
    {3, lang_0803},
    {4, lang_0804},
    {5, lang_0805},
    {6, lang_0806},
    {7, lang_0807},
    {8, lang_0808},
    {9, lang_0809},
    {10, lang_0810},
    {11, lang_0811},
}};

// Table 11: columns 19 to 29 exist only in the all-years row.
constexpr int year_row_first_gap_column = 19;
// Both gap limits are inclusive, so a single-year row has 34 - 11 = 23 columns, and columns 30 to
// 34 exist in each row.
constexpr int year_row_last_gap_column = 29;

// The pairs are not evenly spaced: 17, 18 is followed by 30, 31, because the columns between them
// include the gap of the single-year rows. Take the numbers from this list instead of stepping by
// two.
constexpr std::array<ColumnPair, 8> special_needs{{
    {5, 6, "intelektovo nadaní"},
    {7, 8, "syndróm autizmu"},
    {9, 10, "sluchové postihnutie"},
    {11, 12, "zrakové postihnutie"},
    {13, 14, "telesné postihnutie"},
    {15, 16, "poruchy správania"},
    {17, 18, "vývinové poruchy aktivity"},
    {30, 31, "vývinové poruchy učenia"},
}};

// Columns 23 to 29 lie in the gap of table 11, so in a single-year row only column 34 of this list
// is a cell.
constexpr std::array<int, 8> practice{23, 24, 25, 26, 27, 28, 29, 34};

constexpr std::array<PupilCategory, 8> categories{{
    {"STUD", YearSpan::all_years, CategoryCounts::pupils},
    {"ST14", YearSpan::lower_years, CategoryCounts::pupils},
    {"ST58", YearSpan::upper_years, CategoryCounts::pupils},
    {"INTG", YearSpan::all_years, CategoryCounts::integrated},
    {"IN14", YearSpan::lower_years, CategoryCounts::integrated},
    {"IN58", YearSpan::upper_years, CategoryCounts::integrated},
    {"NOVO", YearSpan::all_years, CategoryCounts::new_entrants},
    {"ABSO", YearSpan::all_years, CategoryCounts::graduates},
}};

// Lower and upper years of the six- and eight-year programmes.
struct ProgrammeYears {
    int programme;
    int lower_last;
    int upper_first;
    int upper_last;
};
// The lower years start at 1 and need no field. The six-year programme has lower years 1 to 2 and
// upper years 3 to 6.
constexpr std::array<ProgrammeYears, 2> programmes{{{8, 4, 5, 8}, {6, 2, 3, 6}}};

// The code entry must stay first, because school_total_code reads element 0.
constexpr std::array<FieldValue, 5> school_total{{
    {school_total_field, "xxxxxxx"},
    {"p1100_b", "spolu"},
    {"p1100_c", "xxx"},
    {"p1100_d", "x"},
    {"p1100_e", "xx"},
}};

// The report tables of each input table, in file order.
struct PartTables {
    InputTable part;
    std::vector<int> tables;
};
// Each table of shapes must be listed under one part, since report_tables uses the part it finds
// without testing for a miss. A part with an empty list still gets an entry in the model, so
// looking it up does not throw.
const std::array<PartTables, 7> part_tables{{
    {InputTable::BQN_01, {}},
    {InputTable::BQN_01A, {1, 2, 3, 5, 6}},
    {InputTable::BQN_01B, {7, 8, 9, 10}},
    {InputTable::BQN_01C, {11}},
    {InputTable::BQN_01D, {12}},
    {InputTable::BQN_01E, {}},  // the table-10 list, below
    {InputTable::BQN_01F, {4}},
}};
constexpr int list_columns_table_10 = 4;

const TableShape& shape(int table) {
    auto it = std::find_if(shapes.begin(), shapes.end(),
                           [table](const TableShape& s) { return s.table == table; });
    if (it == shapes.end()) throw std::out_of_range(fmt::format("no report table {}", table));
    return *it;
}

// For table 7 the row must be in class_row_years, as the search result is used unchecked; the
// constructor passes rows 1 to 13, which are all there. Table 12 gives an empty list because it
// has no numbered columns.
std::vector<int> compute_columns(int table, int row) {
    std::vector<int> columns;
    if (table == 12) return columns;
    if (table == 7) {
        auto it = std::find_if(class_row_years.begin(), class_row_years.end(),
                               [row](const ClassRowYears& r) { return r.row == row; });
        columns.assign(it->years.begin(), it->years.end());
        columns.push_back(class_row_total_column);
        columns.push_back(class_row_foreign_column);
        return columns;
    }
    for (int column = 1; column <= shape(table).columns; ++column) {
        bool gap = table == 11 && row != all_years_row && column >= year_row_first_gap_column &&
                   column <= year_row_last_gap_column;
        if (!gap) columns.push_back(column);
    }
    return columns;
}

// The maps are complete when the constructor ends and are then reached through a const reference,
// which keeps the spans into their vectors valid.
struct CellModel {
    std::map<std::pair<int, int>, std::vector<int>> columns;  // (table, row) -> columns
    std::map<int, std::vector<int>> rows;
    std::map<int, std::vector<Cell>> table_cells;
    std::map<InputTable, std::vector<Cell>> part_cells;

    CellModel() {
        for (const TableShape& s : shapes) {
            auto& table_rows = rows[s.table];
            auto& cells = table_cells[s.table];
            for (int row = s.first_row; row <= s.last_row; ++row) {
                table_rows.push_back(row);
                auto& row_columns = columns[{s.table, row}] = compute_columns(s.table, row);
                for (int column : row_columns) cells.push_back({s.table, row, column, 0});
            }
            // The cells of one age column come first for all rows, then those of the other, giving
            // 2 * 25 = 50 cells. This row limit and age_total_row, which age_cell_exists tests,
            // must agree.
            if (s.table == 12) {
                for (AgeColumn age : {AgeColumn::all, AgeColumn::girls})
                    for (int row = s.first_row; row <= s.last_row; ++row)
                        cells.push_back({12, row, 0, static_cast<char>(age)});
            }
        }
        // Copies the finished cell lists, so it must run after the loop over shapes.
        for (const PartTables& p : part_tables) {
            auto& cells = part_cells[p.part];
            for (int table : p.tables)
                cells.insert(cells.end(), table_cells[table].begin(), table_cells[table].end());
        }
        // These cells equal the first four of table 10 in BQN_01B, so p1000_01 is found in both
        // parts, but p1000_05 only in BQN_01B.
        auto& list = part_cells[InputTable::BQN_01E];
        for (int column = 1; column <= list_columns_table_10; ++column)
            list.push_back({10, 0, column, 0});
    }
};

// Built on the first call. part_tables is filled during program start, so the model must not be
// requested by initialisers of globals in other source files.
const CellModel& model() {
    static const CellModel instance;
    return instance;
}

bool parse_number(std::string_view text, int& value) {
    if (text.empty()) return false;
    // from_chars would accept a leading minus sign, so anything but digits is refused first. The
    // callers pass two characters, which keeps the value within 0 to 99.
    for (char c : text)
        if (c < '0' || c > '9') return false;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return true;
}

}  // namespace

std::string Cell::name() const {
    return age != 0 ? age_cell_name(row, static_cast<AgeColumn>(age))
                    : cell_name(table, row, column);
}

// The data:: qualifier is needed because the member of the same name hides the free function.
std::string Cell::row_code() const {
    return data::row_code(table, row);
}

// Table 7, row 6, column 3 gives "p0706_03". parse_cell reads fixed positions, so each number must
// fit two digits for the name to be read back.
std::string cell_name(int table, int row, int column) {
    return fmt::format("p{:02}{:02}_{:02}", table, row, column);
}

std::string age_cell_name(int row, AgeColumn column) {
    return fmt::format("p12{:02}_{}", row, static_cast<char>(column));
}

// The reverse of Cell::name, which also requires that the cell exists. "p0706_05" gives table 7,
// row 6, column 5, while "p0706_04" gives nullopt because that row has no year 4. The caller gets
// the same empty result for a malformed name and for a missing cell.
std::optional<Cell> parse_cell(std::string_view name) {
    // p TT RR _ CC or p 12 RR _ s|d
    if (name.size() < 7 || (name[0] != 'p' && name[0] != 'P') || name[5] != '_')
        return std::nullopt;
    int table = 0, row = 0, column = 0;
    if (!parse_number(name.substr(1, 2), table) || !parse_number(name.substr(3, 2), row))
        return std::nullopt;
    std::string_view tail = name.substr(6);
    Cell cell{table, row, 0, 0};
    if (table == 12 && tail.size() == 1) {
        // Setting this bit turns an ASCII capital into its small letter. The small one is stored,
        // so the cell compares equal to the one in the model.
        char c = static_cast<char>(tail[0] | 0x20);
        if (c != 's' && c != 'd') return std::nullopt;
        cell.age = c;
        if (!age_cell_exists(row)) return std::nullopt;
        return cell;
    }
    if (tail.size() != 2 || !parse_number(tail, column)) return std::nullopt;
    cell.column = column;
    // A table 12 name with a two-digit column ends here, since the column lists of that table are
    // empty.
    if (!cell_exists(table, row, column)) return std::nullopt;
    return cell;
}

// Knows numbered columns only; age cells are tested by age_cell_exists.
bool cell_exists(int table, int row, int column) {
    const auto& columns = model().columns;
    auto it = columns.find({table, row});
    return it != columns.end() &&
           std::find(it->second.begin(), it->second.end(), column) != it->second.end();
}

bool age_cell_exists(int row) {
    return row >= 1 && row <= age_total_row;
}

// A valid name is not enough: the cell must also belong to this input table. p0701_01 is true for
// BQN_01B and false for BQN_01A.
bool cell_exists(InputTable table, std::string_view field_name) {
    auto cell = parse_cell(field_name);
    if (!cell) return false;
    auto cells = cells_of(table);
    return std::find(cells.begin(), cells.end(), *cell) != cells.end();
}

// Cells come row by row with ascending columns, except in table 12, where they are grouped by age
// column. An unknown table gives an empty span.
std::span<const Cell> cells_of(int table) {
    const auto& cells = model().table_cells;
    auto it = cells.find(table);
    if (it == cells.end()) return {};
    return it->second;
}

// Unlike the overload for a table number, this throws std::out_of_range for a value that has no
// entry in part_tables.
std::span<const Cell> cells_of(InputTable table) {
    return model().part_cells.at(table);
}

std::span<const int> rows_of(int table) {
    const auto& rows = model().rows;
    auto it = rows.find(table);
    if (it == rows.end()) return {};
    return it->second;
}

// An empty span means either an unknown row or a row of table 12.
std::span<const int> columns_of(int table, int row) {
    const auto& columns = model().columns;
    auto it = columns.find({table, row});
    if (it == columns.end()) return {};
    return it->second;
}

std::string row_code(int table, int row) {
    return fmt::format("{:02}{:02}", table, row);
}

std::string row_designation(std::string_view row_code) {
    return fmt::format("R {}", row_code);
}

std::string row_designation(int table, int row) {
    return row_designation(row_code(table, row));
}

std::string column_designation(int column) {
    return fmt::format("Stĺ. {}", column);
}

std::span<const ReportTableSpec> report_tables() {
    static const std::vector<ReportTableSpec> tables = [] {
        std::vector<ReportTableSpec> list;
        for (const TableShape& s : shapes) {
            auto part =
                std::find_if(part_tables.begin(), part_tables.end(), [&](const PartTables& p) {
                    return std::find(p.tables.begin(), p.tables.end(), s.table) != p.tables.end();
                });
            list.push_back({s.table, part->part, s.first_row, s.last_row, s.total_row, s.columns,
                            s.output_sheet});
        }
        return list;
    }();
    return tables;
}

const ReportTableSpec& report_table(int table) {
    shape(table);  // throws for an unknown table
    // The index works because shapes lists tables 1 to 12 in order without gaps. The check above
    // also keeps table 0 from becoming a huge index.
    return report_tables()[static_cast<size_t>(table - 1)];
}

// Only the first character of the length counts, so "34" accepts any length that starts with 3 or
// 4. An empty length fails when the group lists lengths.
bool length_matches(const KindYears& group, std::string_view length) {
    std::string_view lengths = group.lengths;
    if (lengths.empty()) return true;
    return length.size() >= 1 && lengths.find(length[0]) != std::string_view::npos;
}

std::span<const ClassRow> class_rows() {
    return class_row_list;
}

std::span<const LanguageRow> language_rows() {
    return language_row_list;
}

namespace {
bool group_holds(const KindYears& group, std::string_view kind, std::string_view length, int year) {
    return kind == group.kind && length_matches(group, length) && year >= group.first_year &&
           year <= group.last_year;
}
}  // namespace

// The years stored in the class rows are not tested here. 2VX with length "1" fails row 9 ("34")
// and gives row 10 ("12"); with an empty length it matches neither and gives 0, which means no
// row.
int class_row_of(std::string_view kind, std::string_view length) {
    for (const ClassRow& row : class_row_list)
        if (kind == row.kind.kind && length_matches(row.kind, length)) return row.row;
    return 0;
}

// The first matching group decides. 3G6 gives row 1 in year 2, row 2 in year 3, and 0 in year 7,
// which is outside both of its groups.
int language_row_of(std::string_view kind, std::string_view length, int year) {
    for (const LanguageRow& row : language_row_list)
        for (const KindYears& group : row.groups)
            if (group_holds(group, kind, length, year)) return row.row;
    return 0;
}

std::span<const ColumnPair> special_need_categories() {
    return special_needs;
}

std::span<const int> practice_columns() {
    return practice;
}

std::span<const PupilCategory> pupil_categories() {
    return categories;
}

// The match is exact and case-sensitive, and an unknown code gives nullptr, so callers must test
// the result.
const PupilCategory* find_pupil_category(std::string_view kto) {
    auto it = std::find_if(categories.begin(), categories.end(),
                           [kto](const PupilCategory& c) { return kto == c.kto; });
    return it == categories.end() ? nullptr : &*it;
}

// Lower and upper years depend on the programme length, not on the digits in the category code:
// ST58 for a six-year programme gives the rows of years 3 to 6. Programmes of other lengths have
// no such division and give an empty list, but all-years categories return their row before the
// kind is looked at.
std::vector<int> category_rows(const PupilCategory& category, std::string_view kind) {
    if (category.years == YearSpan::all_years) return {all_years_row};
    int years = programme_years(kind);
    auto it = std::find_if(programmes.begin(), programmes.end(),
                           [years](const ProgrammeYears& p) { return p.programme == years; });
    if (it == programmes.end()) return {};
    int first = category.years == YearSpan::lower_years ? 1 : it->upper_first;
    int last = category.years == YearSpan::lower_years ? it->lower_last : it->upper_last;
    std::vector<int> rows;
    for (int year = first; year <= last; ++year) rows.push_back(year_row(year));
    return rows;
}

std::vector<int> category_columns(const PupilCategory& category, AgeColumn column) {
    auto pick = [column](const ColumnPair& pair) {
        return column == AgeColumn::all ? pair.all : pair.girls;
    };
    switch (category.counts) {
        case CategoryCounts::pupils:
            return {pick(pupils_columns)};
        case CategoryCounts::new_entrants:
            return {pick(new_entrants_columns)};
        case CategoryCounts::graduates:
            return {pick(graduates_columns)};
        // Integrated pupils are spread over the special needs, so this case leaves the switch and
        // returns eight columns, one from each pair, where the other cases return a single column.
        case CategoryCounts::integrated:
            break;
    }
    std::vector<int> columns;
    for (const ColumnPair& pair : special_needs) columns.push_back(pick(pair));
    return columns;
}

std::span<const FieldValue> school_total_values() {
    return school_total;
}

const char* school_total_code() {
    return school_total[0].value;
}

// Compares just the prefix, so a code with further characters after it also counts as the school
// total.
bool is_school_total(std::string_view p1100_a) {
    return p1100_a.starts_with(school_total_prefix);
}

}  // namespace data
