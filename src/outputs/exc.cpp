#include "outputs/exc.h"

#include <initializer_list>
#include <span>

#include "data/cells.h"

namespace outputs {

namespace {

using platform::sheet::column_number;

constexpr std::string_view cudzinci = "Cudzinci";
constexpr std::string_view vekovka = "Vekovka";
constexpr int foreign_format_row = 7;
constexpr int age_format_row = 4;
constexpr int field_first_row = 8;
constexpr int field_block_rows = 10;
// Blocks a printed page of the field-of-study sheets holds at the template's scale and row
// heights, on the first page under the title and on each further one under the headings.
constexpr int field_blocks_per_page = 4;

// Table 07 is written in the cells the form has, less column 10 of row 0713; its crossed-out
// cells keep the template's content.
bool table07_written(int row, int column) {
    return data::cell_exists(7, row, column) && !(row == 13 && column == 10);
}

// A fixed block: report rows first..last of a table land in sheet rows RR + offset, report column
// c in sheet column columns[c - 1].
struct Block {
    // One line of a block table replaces a hand-written loop. For table 7, row 12, column 10 in
    // the external block, the field "p0712_10" goes to sheet row 12 + 105 = 117 and to the tenth
    // listed column, AX.
    int table;
    int first_row;
    int last_row;
    int offset;
    std::initializer_list<std::string_view> columns;
    bool (*written)(int row, int column) = nullptr;  // nullptr: every cell of the grid
};

const std::initializer_list<std::string_view> table_07_sheet = {"W",  "Z",  "AC", "AF", "AI",
                                                                "AL", "AO", "AR", "AU", "AX"};
const std::initializer_list<std::string_view> table_08_sheet = {"Z",  "AC", "AF", "AI", "AL",
                                                                "AO", "AR", "AU", "AX"};
const std::initializer_list<std::string_view> table_09_sheet = {"J", "M"};
const std::initializer_list<std::string_view> table_10_sheet = {"AO", "AR", "AU", "AX", "BA"};

const Block exc_1[] = {{1, 1, 14, 25, {"S", "W", "AA", "AE"}}};
const Block exc_23[] = {{2, 1, 3, 45, {"Q", "T", "W", "Z", "AC", "AF"}},
                        {3, 1, 19, 56, {"K", "N", "Q", "T", "W", "Z", "AC", "AF"}}};
const Block exc_4[] = {{4, 1, 18, 24, {"BA"}}};
const Block exc_56[] = {{5, 1, 5, 47, {"BA"}}, {6, 1, 6, 57, {"BA"}}};

// Table 10 has no rows: its total row is written as "row 00" of the table at the block's row.
const Block exc_78910_day[] = {{7, 1, 13, 90, table_07_sheet, table07_written},
                               {8, 1, 12, 122, table_08_sheet},
                               {9, 1, 10, 153, table_09_sheet},
                               {10, 0, 0, 154, table_10_sheet}};
const Block exc_78910_special[] = {{7, 1, 13, 103, table_07_sheet, table07_written},
                                   {8, 1, 12, 134, table_08_sheet},
                                   {9, 1, 10, 163, table_09_sheet},
                                   {10, 0, 0, 156, table_10_sheet}};
const Block exc_78910_external[] = {{7, 12, 12, 105, table_07_sheet}};

void write_blocks(Sheet& sheet, const CellRecord& record, std::span<const Block> blocks) {
    for (const Block& b : blocks) {
        // Column letters are resolved once per block instead of once per cell. Report columns
        // count from 1, hence the c - 1 below.
        std::vector<int> sheet_columns;
        for (auto letters : b.columns) sheet_columns.push_back(column_number(letters));
        for (int rr = b.first_row; rr <= b.last_row; ++rr)
            for (int c = 1; c <= static_cast<int>(sheet_columns.size()); ++c)
                if (!b.written || b.written(rr, c))
                    sheet.set_number(rr + b.offset, sheet_columns[c - 1],
                                     record[data::cell_name(b.table, rr, c)]);
    }
}

// Both ends of a span are included and the spans keep their given order: {1, 3}, {7, 8} gives 1,
// 2, 3, 7, 8.
std::vector<int> columns_of(std::initializer_list<std::pair<int, int>> spans) {
    std::vector<int> columns;
    for (auto [first, last] : spans)
        for (int c = first; c <= last; ++c) columns.push_back(c);
    return columns;
}

}  // namespace

double CellRecord::operator[](std::string_view name) const {
    // find leaves the map unchanged for an absent name, and the transparent comparator lets it
    // search by string_view without building a string.
    auto it = values_.find(name);
    return it == values_.end() ? 0.0 : it->second;
}

void EXC1(Sheet& xlsheet, const CellRecord& record) {
    write_blocks(xlsheet, record, exc_1);
}
void EXC23(Sheet& xlsheet, const CellRecord& record) {
    write_blocks(xlsheet, record, exc_23);
}
void EXC56(Sheet& xlsheet, const CellRecord& record) {
    write_blocks(xlsheet, record, exc_56);
}
void EXC4(Sheet& xlsheet, const CellRecord& record) {
    write_blocks(xlsheet, record, exc_4);
}

void EXC78910(Sheet& xlsheet, const CellRecord& record, int k) {
    switch (k) {
        case 1:
            write_blocks(xlsheet, record, exc_78910_day);
            break;
        case 2:
            write_blocks(xlsheet, record, exc_78910_special);
            break;
        case 3:
            write_blocks(xlsheet, record, exc_78910_external);
            break;
        default:
            break;
    }
}

void EXC10(Zostava& zostava, const ForeignRows& ja, int k, int first_count) {
    Sheet& sheet = zostava.activate(cudzinci);
    const int n = static_cast<int>(ja.size());
    if (k == 1) {
        write_list_from_format_row(sheet, foreign_format_row, ja);
    } else if (k == 2) {
        // The format row already holds the first list's first entry: paste it, then empty the
        // first list's columns again.
        for (int i = std::max(first_count, 1); i < n; ++i) {
            sheet.copy_row(foreign_format_row, foreign_format_row + i);
            for (int c = 1; c <= 8; ++c) sheet.clear(foreign_format_row + i, c);
        }
        write_rows(sheet, foreign_format_row, ja, 9);
    }
    finish_list(sheet, ListSheet::Cudzinci);
}

void EXC12(Zostava& zostava, const std::vector<AgeRow>& ja) {
    Sheet& sheet = zostava.activate(vekovka);
    Rows rows;
    std::vector<int> bold;
    rows.reserve(ja.size());
    int row = age_format_row;
    for (const AgeRow& a : ja) {
        std::vector<Value> values = {a.formas, std::string(a.special ? "Špec." : "Bežné"), a.kto,
                                     a.kind, a.label};
        for (double v : a.values) values.emplace_back(v);
        rows.push_back(std::move(values));
        if (a.kind.starts_with("***")) bold.push_back(row);
        ++row;
    }
    write_list_from_format_row(sheet, age_format_row, rows);
    bold_rows(sheet, bold);
    finish_list(sheet, ListSheet::Vekovka);
}

const std::vector<int>& table11_total_columns() {
    // Columns 30-34 come before 19-29 so that the first 23 positions mean the same in the total
    // and year rows and line up on the sheet. The 34 entries match the size of FieldGroup::total.
    static const std::vector<int> columns = columns_of({{1, 18}, {30, 34}, {19, 29}});
    return columns;
}

const std::vector<int>& table11_year_columns() {
    // Its 23 entries match the width of one FieldGroup year row; a change here needs the same
    // change there.
    static const std::vector<int> columns = columns_of({{1, 18}, {30, 34}});
    return columns;
}

int EXC11(Sheet& xlsheet, const std::vector<FieldGroup>& groups) {
    static const int col_c = column_number("C");
    // The template lays out the first block; every further group gets a copy of it, so the
    // sheet holds as many blocks as it has groups.
    for (size_t g = 1; g < groups.size(); ++g)
        for (int r = 0; r < field_block_rows; ++r)
            xlsheet.copy_row(field_first_row + r,
                             field_first_row + static_cast<int>(g) * field_block_rows + r);
    int k = field_first_row;
    for (const FieldGroup& g : groups) {
        const std::pair<std::string_view, std::string> heading[] = {{"A", g.formas},
                                                                    {"E", g.kind},
                                                                    {"M", g.field},
                                                                    {"V", g.disability},
                                                                    {"Y", "dĺžka " + g.length},
                                                                    {"AA", g.language}};
        for (const auto& [letters, text] : heading)
            xlsheet.set_text(k, column_number(letters), text);
        xlsheet.set_bool(k, column_number("D"), g.special);
        // Row 1101 runs on through columns 19-29; the year rows stop after 30-34.
        for (size_t i = 0; i < g.total.size(); ++i)
            xlsheet.set_number(k + 1, col_c + static_cast<int>(i), g.total[i]);
        for (size_t y = 0; y < g.years.size(); ++y)
            for (size_t i = 0; i < g.years[y].size(); ++i)
                xlsheet.set_number(k + 2 + static_cast<int>(y), col_c + static_cast<int>(i),
                                   g.years[y][i]);
        k += field_block_rows;
    }
    // The template's block, when no group fills it, is not printed.
    break_between_blocks(xlsheet, field_first_row, field_block_rows,
                         static_cast<int>(groups.size()), field_blocks_per_page,
                         field_blocks_per_page);
    finish_list(xlsheet, ListSheet::List);
    return k;
}

}  // namespace outputs
