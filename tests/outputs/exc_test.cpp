// Placement of the report sections: every cell of a record with distinct values lands in its
// cell of the report form and nowhere else.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "data/cells.h"
#include "data/fields.h"
#include "outputs/exc.h"

namespace {

using outputs::CellRecord;
using platform::sheet::column_number;
using platform::sheet::Value;
using platform::sheet::Workbook;

// The form is opened afresh from this path by each test and never saved here, so one test's writes
// don't reach another.
const std::filesystem::path template_file =
    std::filesystem::path(SK_BINARY_DIR) / "ZOSTAVY/Sumar.xlsm";

// What each sheet cell holds, over the rows the sheet uses and the columns of the form.
using Snapshot = std::map<std::pair<int, int>, Value>;
// Empty cells, the variant's first alternative, are left out, so absence from the map means empty.
// Columns 1 to 60 reach BH, past BA, the rightmost column a writer case expects.
Snapshot snapshot(const platform::sheet::Sheet& sheet) {
    Snapshot cells;
    for (int row : sheet.used_rows())
        for (int column = 1; column <= 60; ++column)
            if (auto v = sheet.value(row, column); v.index() != 0) cells[{row, column}] = v;
    return cells;
}

// The cells a writer may change and what they must hold afterwards.
using Expected = std::map<std::pair<int, int>, Value>;

// Compares in three passes, because either map may lack a cell the other has. An expected cell
// that is missing from after counts as Value{} and so fails against a number.
void expect_only(const Snapshot& before, const Snapshot& after, const Expected& expected) {
    for (const auto& [cell, value] : expected)
        EXPECT_EQ(after.count(cell) ? after.at(cell) : Value{}, value)
            << platform::sheet::cell_address(cell.first, cell.second);
    for (const auto& [cell, value] : after) {
        if (!expected.count(cell)) {
            EXPECT_EQ(before.count(cell) ? before.at(cell) : Value{}, value)
                << "changed " << platform::sheet::cell_address(cell.first, cell.second);
        }
    }
    // A cell the writer cleared is not in after, so the pass above can't see it; this one looks
    // from the template's side.
    for (const auto& [cell, value] : before) {
        if (!expected.count(cell)) {
            EXPECT_TRUE(after.count(cell))
                << "emptied " << platform::sheet::cell_address(cell.first, cell.second);
        }
    }
}

// A record whose every cell field of the part holds its own value: 1, 2, 3 ... in file order.
CellRecord distinct(data::InputTable part, std::map<std::string, double>* by_name) {
    CellRecord record;
    double v = 0;
    for (const auto& field : data::input_table(part).cells) {
        // Counting from 1 keeps the values apart from the 0 that is written for a field absent
        // from the record.
        record.set(field.name, ++v);
        (*by_name)[field.name] = v;
    }
    return record;
}

// Maps a block of one table to the sheet: row rr goes to sheet row rr + offset, and table column n
// to the letter columns[n - 1]. With {1, 1, 14, 25, {"S", ...}} the field p0101_01 belongs in S26.
struct Grid {
    int table, first_row, last_row, offset;
    std::vector<const char*> columns;
};

std::string name(int table, int row, int column) {
    char text[16];
    std::snprintf(text, sizeof text, "p%02d%02d_%02d", table, row, column);
    return text;
}

// Table 07's rows and the columns written in each (the kinds' years; 0713 without column 10).
const std::map<int, std::vector<int>> table_07 = {{1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                                                  {2, {1, 2, 3, 4, 5, 6, 9, 10}},
                                                  {3, {1, 2, 3, 4, 5, 9, 10}},
                                                  {4, {1, 2, 3, 4, 5, 9, 10}},
                                                  {5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                                                  {6, {1, 2, 3, 5, 6, 9, 10}},
                                                  {7, {1, 2, 3, 9, 10}},
                                                  {8, {1, 2, 3, 9, 10}},
                                                  {9, {1, 2, 3, 4, 9, 10}},
                                                  {10, {1, 2, 9, 10}},
                                                  {11, {1, 2, 3, 9, 10}},
                                                  {12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                                                  {13, {1, 2, 3, 4, 5, 6, 7, 8, 9}}};

const std::vector<const char*> k07 = {"W", "Z", "AC", "AF", "AI", "AL", "AO", "AR", "AU", "AX"};
const std::vector<const char*> k08 = {"Z", "AC", "AF", "AI", "AL", "AO", "AR", "AU", "AX"};
// Table 10 is addressed as row 0, so its five fields are p1000_01 to p1000_05.
const std::vector<const char*> k10 = {"AO", "AR", "AU", "AX", "BA"};

struct WriterCase {
    const char* label;
    data::InputTable part;
    // std::function gives the plain two-argument writers and the lambdas that fix EXC78910's block
    // number one type.
    std::function<void(platform::sheet::Sheet&, const CellRecord&)> write;
    std::vector<Grid> grids;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing parameter is printed as
// raw bytes.
void PrintTo(const WriterCase& c, std::ostream* os) {
    *os << c.label;
}

// The instances run as Writers/Placement, apart from the plain TESTs below that reuse the name
// Placement without this fixture.
class Placement : public testing::TestWithParam<WriterCase> {};

TEST_P(Placement, EveryCellInItsPlaceAndNowhereElse) {
    const WriterCase& c = GetParam();
    Workbook book = Workbook::open(template_file);
    auto& sheet = book.sheet("Strana 1");
    // Taken before the write, so the form's printed texts count as content to be kept.
    Snapshot before = snapshot(sheet);
    std::map<std::string, double> values;
    CellRecord record = distinct(c.part, &values);
    c.write(sheet, record);

    Expected expected;
    for (const Grid& g : c.grids)
        for (int rr = g.first_row; rr <= g.last_row; ++rr)
            for (size_t col = 1; col <= g.columns.size(); ++col) {
                // Cells missing from table_07 are not expected, which makes expect_only demand the
                // template's content there: row 6 has no column 4, so in the first block AF96 must
                // stay as it was.
                if (g.table == 7 && !(table_07.at(rr).end() != std::find(table_07.at(rr).begin(),
                                                                         table_07.at(rr).end(),
                                                                         static_cast<int>(col))))
                    continue;
                // at() throws for a name the input table doesn't define, so a wrong grid fails
                // instead of comparing against zero.
                expected[{rr + g.offset, column_number(g.columns[col - 1])}] =
                    values.at(name(g.table, rr, static_cast<int>(col)));
            }
    // A case whose grids yield nothing would otherwise check merely that the sheet stayed
    // unchanged.
    ASSERT_FALSE(expected.empty());
    expect_only(before, snapshot(sheet), expected);
}

// The last argument of EXC78910 picks the block of rows. Table 07 takes sheet rows 91 to 103 for 1
// and 104 to 116 for 2, while 3 fills a single row, 12 + 105 = 117. The closing lambda turns the
// label into the test's name suffix, so labels must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Writers, Placement,
    testing::Values(WriterCase{"EXC1",
                               data::InputTable::BQN_01A,
                               outputs::EXC1,
                               {{1, 1, 14, 25, {"S", "W", "AA", "AE"}}}},
                    WriterCase{"EXC23",
                               data::InputTable::BQN_01A,
                               outputs::EXC23,
                               {{2, 1, 3, 45, {"Q", "T", "W", "Z", "AC", "AF"}},
                                {3, 1, 19, 56, {"K", "N", "Q", "T", "W", "Z", "AC", "AF"}}}},
                    WriterCase{"EXC56",
                               data::InputTable::BQN_01A,
                               outputs::EXC56,
                               {{5, 1, 5, 47, {"BA"}}, {6, 1, 6, 57, {"BA"}}}},
                    WriterCase{
                        "EXC4", data::InputTable::BQN_01F, outputs::EXC4, {{4, 1, 18, 24, {"BA"}}}},
                    WriterCase{"EXC78910_day",
                               data::InputTable::BQN_01B,
                               [](auto& s, const auto& r) { outputs::EXC78910(s, r, 1); },
                               {{7, 1, 13, 90, k07},
                                {8, 1, 12, 122, k08},
                                {9, 1, 10, 153, {"J", "M"}},
                                {10, 0, 0, 154, k10}}},
                    WriterCase{"EXC78910_special",
                               data::InputTable::BQN_01B,
                               [](auto& s, const auto& r) { outputs::EXC78910(s, r, 2); },
                               {{7, 1, 13, 103, k07},
                                {8, 1, 12, 134, k08},
                                {9, 1, 10, 163, {"J", "M"}},
                                {10, 0, 0, 156, k10}}},
                    WriterCase{"EXC78910_external",
                               data::InputTable::BQN_01B,
                               [](auto& s, const auto& r) { outputs::EXC78910(s, r, 3); },
                               {{7, 12, 12, 105, k07}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Placement, Table07CrossedOutCellsKeepTheTemplate) {
    Workbook book = Workbook::open(template_file);
    auto& sheet = book.sheet("Strana 1");
    std::map<std::string, double> values;
    outputs::EXC78910(sheet, distinct(data::InputTable::BQN_01B, &values), 1);
    // The second block starts at row 104, directly below the first, so this call must leave row
    // 103 alone.
    outputs::EXC78910(sheet, distinct(data::InputTable::BQN_01B, &values), 2);
    EXPECT_EQ(sheet.value("AF96"), Value(std::string("x")));   // row 0706 has no column 04
    EXPECT_EQ(sheet.value("AX116"), Value(std::string("x")));  // row 0713, column 10
    EXPECT_EQ(sheet.value("AU103"), Value(values.at("p0713_09")));
}

TEST(Placement, UnknownBlockWritesNothingAndEmptyRecordWritesZeros) {
    Workbook book = Workbook::open(template_file);
    auto& sheet = book.sheet("Strana 1");
    Snapshot before = snapshot(sheet);
    // Block 4 is none of the three used above, and the sheet must come through untouched.
    outputs::EXC78910(sheet, CellRecord{}, 4);
    expect_only(before, snapshot(sheet), {});
    // Fields absent from the record come out as 0. Row 12 is written across all ten columns, so
    // W117 and AX117 are its two ends.
    outputs::EXC78910(sheet, CellRecord{}, 3);
    EXPECT_EQ(sheet.value("W117"), Value(0.0));
    EXPECT_EQ(sheet.value("AX117"), Value(0.0));
}

// The list sheets.

outputs::ForeignRows foreign(int n, double base) {
    // The fractions .0 to .3 tell a row's four numbers apart, and base tells the two lists apart.
    outputs::ForeignRows rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({std::string("S") + std::to_string(i), std::string("Štát"),
                        std::string("3VX"), std::string("1"), base + i, base + i + 0.1,
                        base + i + 0.2, base + i + 0.3});
    return rows;
}

TEST(Cudzinci, TwoListsSideBySideEveryRowFormatted) {
    struct Case {
        int first, second;
    };
    // The cases make the second list longer, the first empty and the first longer, since the rows
    // down to the longer list's end must be formatted on both sides.
    for (Case c : {Case{2, 5}, Case{0, 3}, Case{3, 1}}) {
        outputs::Zostava z(Workbook::open(template_file));
        // Read before EXC10 runs, so it is the template's own format of the first list row.
        const int format = z.workbook().sheet("Cudzinci").format_index(7, 5);
        outputs::EXC10(z, foreign(c.first, 100), 1);
        // A list takes eight columns, so the second starts at column 9 and its numbers at 13. The
        // call is also given the first list's length.
        outputs::EXC10(z, foreign(c.second, 200), 2, c.first);
        auto& sheet = z.xlsheet();
        EXPECT_EQ(sheet.name(), "Cudzinci");
        EXPECT_EQ(sheet.selected(), (platform::sheet::CellRef{7, 1}));
        for (int i = 0; i < std::max(c.first, c.second); ++i) {
            const int row = 7 + i;
            EXPECT_EQ(sheet.format_index(row, 5), format) << "row " << row;
            EXPECT_EQ(sheet.format_index(row, 13), format) << "row " << row;
            EXPECT_EQ(sheet.value(row, 5), i < c.first ? Value(100.0 + i) : Value{}) << row;
            EXPECT_EQ(sheet.value(row, 1), i < c.first ? Value("S" + std::to_string(i)) : Value{});
            EXPECT_EQ(sheet.value(row, 9), i < c.second ? Value("S" + std::to_string(i)) : Value{});
            EXPECT_EQ(sheet.value(row, 16), i < c.second ? Value(200.3 + i) : Value{});
        }
        EXPECT_EQ(sheet.value(7 + std::max(c.first, c.second), 1), Value{});
    }
}

TEST(Vekovka, GroupRowsBoldAndSpecialFlagAsText) {
    outputs::Zostava z(Workbook::open(template_file));
    std::vector<outputs::AgeRow> rows(3);
    rows[0] = {"D", false, "STUD", "3VX", "spolu       ", {}};
    rows[1] = {"D", true, "STUD", "3VX", "diev.       ", {}};
    rows[2] = {"D", false, "S   ", "***", "celkom spolu", {}};
    // The 25 values fill F to AD (columns 6 to 30), so AE must stay empty.
    for (int i = 0; i < 25; ++i) rows[0].values[i] = i + 1;
    outputs::EXC12(z, rows);
    auto& sheet = z.xlsheet();
    EXPECT_EQ(sheet.name(), "Vekovka");
    EXPECT_EQ(sheet.value("A4"), Value(std::string("D")));
    EXPECT_EQ(sheet.value("B4"), Value(std::string("Bežné")));
    EXPECT_EQ(sheet.value("B5"), Value(std::string("Špec.")));
    EXPECT_EQ(sheet.value("C6"), Value(std::string("S   ")));
    EXPECT_EQ(sheet.value("E5"), Value(std::string("diev.       ")));
    EXPECT_EQ(sheet.value("F4"), Value(1.0));
    EXPECT_EQ(sheet.value("AD4"), Value(25.0));
    EXPECT_EQ(sheet.value("AE4"), Value{});
    EXPECT_EQ(sheet.format_index(4, 6), sheet.format_index(5, 6));
    EXPECT_NE(sheet.format_index(4, 6), sheet.format_index(6, 6));  // bold
    EXPECT_EQ(sheet.selected(), (platform::sheet::CellRef{4, 1}));
}

TEST(Odbory, TenRowsPerGroupFromRow8) {
    Workbook book = Workbook::open(template_file);
    auto& sheet = book.sheet("Odbory1");
    // The return value is the first row after the blocks: 8 with no group, 8 + 2 * 10 = 28 with
    // two.
    EXPECT_EQ(outputs::EXC11(sheet, {}), 8);
    EXPECT_EQ(sheet.selected(), (platform::sheet::CellRef{8, 1}));

    std::vector<outputs::FieldGroup> groups(2);
    // groups[0] keeps its default values, which puts the filled group into the second block, rows
    // 18 to 27.
    groups[1] = {"E", true, "3VX x", "2697K00 mechanik", "  bez postihu", "4", "20 slovenský",
                 {},  {}};
    for (int i = 0; i < 34; ++i) groups[1].total[i] = 1000 + i;
    // The hundreds match the last digit of the form's row number: y = 0 gives 200 and up for 1102,
    // y = 7 gives 900 and up for 1109.
    for (int y = 0; y < 8; ++y)
        for (int i = 0; i < 23; ++i) groups[1].years[y][i] = 100 * (y + 2) + i;
    EXPECT_EQ(outputs::EXC11(sheet, groups), 28);
    EXPECT_EQ(sheet.value("A18"), Value(std::string("E")));
    EXPECT_EQ(sheet.value("D18"), Value(true));
    EXPECT_EQ(sheet.value("E18"), Value(std::string("3VX x")));
    EXPECT_EQ(sheet.value("M18"), Value(std::string("2697K00 mechanik")));
    EXPECT_EQ(sheet.value("V18"), Value(std::string("  bez postihu")));
    EXPECT_EQ(sheet.value("Y18"), Value(std::string("dĺžka 4")));
    EXPECT_EQ(sheet.value("AA18"), Value(std::string("20 slovenský")));
    EXPECT_EQ(sheet.value("Y8"), Value(std::string("dĺžka ")));
    // Values run from column C in array order, i to sheet column 3 + i. The form's own numbering
    // jumps: after 18 come 30 to 34, then 19 to 29, so total[18] stands under 30.
    EXPECT_EQ(sheet.value("C19"), Value(1000.0));   // 1101, column 01
    EXPECT_EQ(sheet.value("T19"), Value(1017.0));   // column 18
    EXPECT_EQ(sheet.value("U19"), Value(1018.0));   // column 30
    EXPECT_EQ(sheet.value("Z19"), Value(1023.0));   // column 19
    EXPECT_EQ(sheet.value("AJ19"), Value(1033.0));  // column 29
    EXPECT_EQ(sheet.value("C20"), Value(200.0));    // 1102, column 01
    EXPECT_EQ(sheet.value("Y27"), Value(922.0));    // 1109, column 34
    EXPECT_EQ(sheet.value("Z27"), Value{});         // the year rows have no columns 19-29
    EXPECT_EQ(sheet.value("C28"), Value{});
    // The second group stands in a copy of the template's block, and printing stops after it.
    EXPECT_EQ(sheet.value("B20"), sheet.value("B10"));
    for (int col : {1, 2, 5, 30})
        EXPECT_EQ(sheet.format_index(18, col), sheet.format_index(8, col));
    EXPECT_EQ(sheet.format_index(28, 2), 0);
    EXPECT_EQ(sheet.print_area(), platform::sheet::parse_range("A1:AJ27"));
}

// A block split across two printed pages loses its heading: pages break only before a block.
TEST(Odbory, PagesBreakOnlyBeforeABlock) {
    Workbook book = Workbook::open(template_file);
    for (const char* name : {"Odbory", "Odbory1"}) {
        auto& sheet = book.sheet(name);
        // Four blocks go on a page: the fifth starts at 8 + 40 = 48 and the ninth at 88. With just
        // four groups the list ends at row 47, so no break is set.
        EXPECT_EQ(outputs::EXC11(sheet, std::vector<outputs::FieldGroup>(4)), 48);
        EXPECT_EQ(sheet.row_breaks(), std::vector<int>{}) << name;
        EXPECT_EQ(outputs::EXC11(sheet, std::vector<outputs::FieldGroup>(9)), 98);
        EXPECT_EQ(sheet.row_breaks(), (std::vector<int>{48, 88})) << name;
    }
}

}  // namespace
