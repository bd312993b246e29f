/*
 * Pins the map of the form's cells to expectations written out by hand: which row and column of a
 * table is a real cell, which input table stores it, and which rows and columns a kind of study or
 * a pupil category falls into. The cases sit in local arrays and run through EXPECT checks, so one
 * wrong case is reported and the rest still run. ASSERT is used where the next step would
 * dereference or index a missing result. The tests share no state and may run in any order.
 */
#include "data/cells.h"

#include <set>

#include <gtest/gtest.h>

namespace data {
namespace {

struct CellCase {
    int table, row, column;
    bool exists;
};

TEST(DataCells, ExistenceFollowsTheForm) {
    // Most cases come as neighbours on either side of an edge. In table 7 row 6, columns 3, 5 and
    // 6 exist but 4 and 7 do not. In table 11 only row 1 is shown with columns 19 and 29, while
    // row 5 lacks 19 and has 30 again. Table 10 has its cells in row 0, so row 1 fails. Table 12
    // fails by number because its cells carry the letters s and d instead of a column, and 13 lies
    // past the last table.
    const CellCase cases[] = {
        {7, 1, 8, true},    {7, 2, 6, true},    {7, 2, 7, false},   {7, 3, 5, true},
        {7, 3, 6, false},   {7, 6, 3, true},    {7, 6, 4, false},   {7, 6, 5, true},
        {7, 6, 6, true},    {7, 6, 7, false},   {7, 9, 4, true},    {7, 9, 5, false},
        {7, 10, 2, true},   {7, 10, 3, false},  {7, 11, 9, true},   {7, 11, 10, true},
        {7, 12, 8, true},   {7, 13, 10, true},  {7, 14, 1, false},  {7, 1, 11, false},
        {11, 1, 19, true},  {11, 1, 29, true},  {11, 1, 34, true},  {11, 1, 35, false},
        {11, 5, 19, false}, {11, 2, 29, false}, {11, 5, 30, true},  {11, 9, 18, true},
        {11, 9, 34, true},  {11, 10, 1, false}, {1, 14, 4, true},   {1, 14, 5, false},
        {1, 15, 1, false},  {3, 19, 8, true},   {3, 20, 1, false},  {4, 18, 1, true},
        {4, 18, 2, false},  {8, 12, 9, true},   {8, 12, 10, false}, {9, 10, 2, true},
        {9, 10, 3, false},  {10, 0, 5, true},   {10, 0, 6, false},  {10, 1, 1, false},
        {12, 1, 1, false},  {13, 1, 1, false},
    };
    for (const CellCase& c : cases)
        EXPECT_EQ(cell_exists(c.table, c.row, c.column), c.exists)
            << cell_name(c.table, c.row, c.column);
}

// A cell of the form belongs to one input table only, so a real name asked of the wrong table must
// fail. Row p1000 is split: 04 is stored in BQN_01E and 05 in BQN_01B. Some names fail everywhere:
// p0706_04 is a gap in its row, p1226_s is past row 25, and p1100_a is a describing field of
// BQN_01C, not a cell.
TEST(DataCells, InputTablesHoldTheirOwnCells) {
    struct Case {
        InputTable table;
        const char* name;
        bool exists;
    } cases[] = {
        {InputTable::BQN_01B, "p1000_05", true}, {InputTable::BQN_01E, "p1000_05", false},
        {InputTable::BQN_01E, "p1000_04", true}, {InputTable::BQN_01B, "p0706_04", false},
        {InputTable::BQN_01B, "p0706_05", true}, {InputTable::BQN_01A, "p0712_01", false},
        {InputTable::BQN_01A, "p0606_01", true}, {InputTable::BQN_01A, "p0401_01", false},
        {InputTable::BQN_01F, "p0418_01", true}, {InputTable::BQN_01C, "p1105_19", false},
        {InputTable::BQN_01C, "p1105_30", true}, {InputTable::BQN_01D, "p1225_s", true},
        {InputTable::BQN_01D, "p1225_d", true},  {InputTable::BQN_01D, "p1226_s", false},
        {InputTable::BQN_01D, "p1201_x", false}, {InputTable::BQN_01, "p0101_01", false},
        {InputTable::BQN_01C, "p1100_a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(cell_exists(c.table, c.name), c.exists) << c.name;
}

// Crossed-out cells left in a row would enter every total of the table.
TEST(DataCells, CellCountsOfTheIrregularTables) {
    // A full block of 13 rows and 10 columns would give 130, so 36 positions are crossed out.
    EXPECT_EQ(cells_of(7).size(), 94u);
    // Row 1 has all 34 columns; the other eight rows lack the eleven columns 19 to 29, leaving 23
    // each. The sum is 34 + 184 = 218.
    EXPECT_EQ(cells_of(11).size(), 34u + 8u * 23u);
    // 25 age rows with two cells each, one for all pupils and one for girls.
    EXPECT_EQ(cells_of(12).size(), 50u);
    EXPECT_EQ(cells_of(InputTable::BQN_01E).size(), 4u);
    // Columns 4, 7 and 8 are the gaps of this row.
    EXPECT_EQ(std::vector<int>(columns_of(7, 6).begin(), columns_of(7, 6).end()),
              (std::vector<int>{1, 2, 3, 5, 6, 9, 10}));
}

TEST(DataCells, NamesAndDesignations) {
    // Table, row and column are each padded to two digits, and row 0 is written as 00.
    EXPECT_EQ(cell_name(7, 12, 10), "p0712_10");
    EXPECT_EQ(cell_name(10, 0, 1), "p1000_01");
    EXPECT_EQ(age_cell_name(25, AgeColumn::all), "p1225_s");
    EXPECT_EQ(age_cell_name(1, AgeColumn::girls), "p1201_d");
    EXPECT_EQ(row_code(7, 12), "0712");
    EXPECT_EQ(row_designation("0712"), "R 0712");
    // The overload taking table and row must agree with the one taking a ready row code. Column
    // designations, unlike cell names, are not padded.
    EXPECT_EQ(row_designation(12, 25), "R 1225");
    EXPECT_EQ(column_designation(1), "Stĺ. 1");
    EXPECT_EQ(column_designation(10), "Stĺ. 10");
    // Parsing must refuse a name without a column, one with a letter among its digits, and an
    // ordinary field name, since all of these can be met when walking the fields of a table.
    EXPECT_FALSE(parse_cell("p0712"));
    EXPECT_FALSE(parse_cell("p07a2_10"));
    EXPECT_FALSE(parse_cell("kodsko"));
}

// Covers the cells of every input table, so a naming rule that parse_cell does not understand
// shows up even where no case was written by hand.
TEST(DataCells, EveryCellNameParsesBackToItsCell) {
    for (const InputTableSpec& table : input_tables()) {
        // Started afresh for each table, so names must be unique within a table, not across
        // tables.
        std::set<std::string> names;
        for (const Cell& cell : cells_of(table.id)) {
            auto parsed = parse_cell(cell.name());
            ASSERT_TRUE(parsed) << cell.name();
            EXPECT_EQ(*parsed, cell) << cell.name();
            EXPECT_TRUE(names.insert(cell.name()).second) << "twice: " << cell.name();
        }
    }
}

TEST(DataCells, ReportTablesKnowTheirParts) {
    EXPECT_EQ(report_table(4).part, InputTable::BQN_01F);
    EXPECT_EQ(report_table(10).part, InputTable::BQN_01B);
    EXPECT_EQ(report_table(12).part, InputTable::BQN_01D);
    // Row 19 is also the last row of table 3; row 20 does not exist.
    EXPECT_EQ(report_table(3).total_row, 19);
    // The trailing blank is part of the name and must stay.
    EXPECT_STREQ(report_table(2).output_name, "Tab1 - Školy ");
    // An unknown number throws instead of returning a null or a default entry.
    EXPECT_THROW(report_table(13), std::out_of_range);
}

TEST(DataCells, ClassAndLanguageRowsByKind) {
    ASSERT_EQ(class_rows().size(), 11u);
    // The index counts from 0 and the form's rows from 1, so index 5 is row 6 and index 8 below is
    // row 9.
    EXPECT_STREQ(class_rows()[5].kind.kind, "6VX");
    const KindYears& long_vocational = class_rows()[8].kind;
    EXPECT_STREQ(long_vocational.kind, "2VX");
    // The length decides between two rows of the same kind: 2VX of length 4 belongs to row 9, of
    // length 2 to row 10.
    EXPECT_TRUE(length_matches(long_vocational, "4"));
    EXPECT_FALSE(length_matches(long_vocational, "2"));
    EXPECT_TRUE(length_matches(class_rows()[0].kind, "8"));

    // Row 0802 collects the upper years of the long programmes, so each group carries its own span
    // of years; 3G6 enters it from year 3 to year 6.
    const LanguageRow& row_0802 = language_rows()[1];
    ASSERT_EQ(row_0802.groups.size(), 3u);
    EXPECT_STREQ(row_0802.groups[1].kind, "3G6");
    EXPECT_EQ(row_0802.groups[1].first_year, 3);
    EXPECT_EQ(row_0802.groups[1].last_year, 6);
}

// The class row depends on kind and length, the language row on the year as well. 3G8 stays in
// class row 1 but moves from language row 1 to 2 between years 4 and 5; 3G6 moves between years 2
// and 3. A kind without a row gives 0, which is free for that meaning because rows count from 1.
TEST(DataCells, RowsOfAKindOfStudy) {
    struct Case {
        const char* kind;
        const char* length;
        int year;
        int class_row, language_row;
    } cases[] = {
        {"3G8", "8", 4, 1, 1},   {"3G8", "8", 5, 1, 2}, {"3G6", "6", 2, 2, 1},
        {"3G6", "6", 3, 2, 2},   {"3GX", "4", 1, 3, 2}, {"6V8", "8", 5, 5, 5},
        {"2VX", "4", 1, 9, 9},   {"2VX", "3", 3, 9, 9}, {"2VX", "2", 1, 10, 10},
        {"1PX", "3", 2, 11, 11}, {"7VX", "3", 1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(class_row_of(c.kind, c.length), c.class_row) << c.kind << c.length;
        EXPECT_EQ(language_row_of(c.kind, c.length, c.year), c.language_row)
            << c.kind << c.length << " year " << c.year;
    }
}

// The same category covers different rows for different kinds: ST14 means rows 2 to 5 for 3G8 but
// only 2 and 3 for 3G6, and ST58 then starts at 4 instead of 6. An empty list means the category
// does not occur for that kind.
TEST(DataCells, PupilCategoriesMapToTable11) {
    struct Case {
        const char* kto;
        const char* kind;
        std::vector<int> rows;
    } cases[] = {
        {"STUD", "2VX", {1}},    {"ST14", "3G8", {2, 3, 4, 5}}, {"ST58", "3G8", {6, 7, 8, 9}},
        {"ST14", "3G6", {2, 3}}, {"ST58", "3G6", {4, 5, 6, 7}}, {"IN58", "6V8", {6, 7, 8, 9}},
        {"ST14", "3GX", {}},     {"IN14", "2VX", {}},           {"NOVO", "3G8", {1}},
    };
    for (const Case& c : cases) {
        const PupilCategory* category = find_pupil_category(c.kto);
        ASSERT_TRUE(category) << c.kto;
        EXPECT_EQ(category_rows(*category, c.kind), c.rows) << c.kto << " " << c.kind;
    }
    // The whole name must match; a leading part of STUD is not enough.
    EXPECT_FALSE(find_pupil_category("STU"));

    const PupilCategory& intg = *find_pupil_category("INTG");
    // Each girls' column stands directly after its column for all pupils: 5 and 6, 17 and 18, 30
    // and 31.
    EXPECT_EQ(category_columns(intg, AgeColumn::all),
              (std::vector<int>{5, 7, 9, 11, 13, 15, 17, 30}));
    EXPECT_EQ(category_columns(intg, AgeColumn::girls),
              (std::vector<int>{6, 8, 10, 12, 14, 16, 18, 31}));
    EXPECT_EQ(category_columns(*find_pupil_category("ABSO"), AgeColumn::girls),
              std::vector<int>{22});
}

TEST(DataCells, SchoolTotalRecord) {
    EXPECT_TRUE(is_school_total("xxxxxxx"));
    // A single x is enough, while an empty code is not a total.
    EXPECT_TRUE(is_school_total("x"));
    EXPECT_FALSE(is_school_total("7902K00"));
    EXPECT_FALSE(is_school_total(""));
    // Copied into strings so that the comparison is by text; the order of the fields is checked
    // along with the values.
    std::vector<std::pair<std::string, std::string>> values;
    for (const FieldValue& v : school_total_values()) values.emplace_back(v.field, v.value);
    EXPECT_EQ(values, (std::vector<std::pair<std::string, std::string>>{{"p1100_a", "xxxxxxx"},
                                                                        {"p1100_b", "spolu"},
                                                                        {"p1100_c", "xxx"},
                                                                        {"p1100_d", "x"},
                                                                        {"p1100_e", "xx"}}));
}

}  // namespace
}  // namespace data
