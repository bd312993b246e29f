/*
 * Edits workbooks through Sheet and checks the outcome through the sheet's own getters, through
 * the saved file as openpyxl reads it, or through both. A test starts from Workbook::create() or
 * from template parts written as a zip, takes a reference to a sheet of that book, edits it and
 * may save into the fixture's folder. Expected output is the literal text the Python snippet
 * prints, so snippet and string have to change together. Cells are addressed by row first and
 * column second, both counted from 1. Edits that cannot be carried out have to throw Error.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "package_fixture.h"
#include "platform/sheet/workbook.h"
#include "unique_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::sheet;
using namespace sheet_test;

// Gives each test a folder of its own from unique_folder and removes it afterwards with everything
// saved there.
class Edits : public ::testing::Test {
  protected:
    void SetUp() override { dir = sk_test::unique_folder("sk_edit"); }
    void TearDown() override { fs::remove_all(dir); }
    // The name is fixed, so a second save in one test replaces the first. The path is returned so
    // that the call can stand directly inside openpyxl() or Workbook::open().
    fs::path save(Workbook& book) {
        fs::path out = dir / "out.xlsm";
        book.save(out);
        return out;
    }
    fs::path dir;
};

// Cells A1, B1, A2 and B2 of the template's sheet "Data" share one format (0.000).
TEST_F(Edits, BoldingOneCellLeavesTheOthersOfItsFormat) {
    write_zip(dir / "t.xlsm", template_parts());
    auto book = Workbook::open(dir / "t.xlsm");
    Sheet& s = book.sheet("Data");
    // Remembered before any edit: the cells left alone must still have this index afterwards,
    // which shows that bolding gives a cell another format and does not alter the shared one.
    int shared = s.format_index(1, 1);
    s.set_bold("A1");
    s.set_bold("B2");
    EXPECT_EQ(s.format_index(1, 2), shared);
    EXPECT_EQ(s.format_index(2, 1), shared);
    EXPECT_NE(s.format_index(1, 1), shared);
    // A1 and B2 started from the same format and got the same change, so they must end at one
    // index and not at two equal entries.
    EXPECT_EQ(s.format_index(1, 1), s.format_index(2, 2)) << "the derived format is shared";
    std::string out = openpyxl(save(book),
                               "ws = wb['Data']\n"
                               "for a in ('A1', 'B1', 'A2', 'B2'):\n"
                               "  c = ws[a]\n"
                               "  print(a, c.font.b, c.font.sz, c.font.name, c.number_format)\n");
    EXPECT_EQ(out,
              "A1 True 10.0 Arial 0.000\nB1 False 10.0 Arial 0.000\n"
              "A2 False 10.0 Arial 0.000\nB2 True 10.0 Arial 0.000\n");
}

TEST_F(Edits, RowsColumnsAndFontStylesByName) {
    auto book = Workbook::create();
    Sheet& s = book.active_sheet();
    s.set_text(26, 1, "spolu");
    s.set_text(26, 3, "x");
    // Column B holds no cell yet, so the format has to be kept on the column and picked up by B1
    // when it is written below.
    s.set_number_format("B:B", "@");
    // Adds to the number format just set and must not replace it: B1 is expected to be bold and
    // still carry "@".
    s.set_font_style("B:B", "Tučné");
    s.set_text(1, 2, "00123");
    s.set_bold("26:26");
    s.set_text(26, 5, "neskôr");  // a new cell of a bold row is bold too
    s.set_text(3, 2, "0042");
    s.set_cell_style("3:3", "Tučné");
    // Unknown style names are refused, and A1 reads back below as plain General, so the refused
    // calls left no trace on it.
    EXPECT_THROW(s.set_font_style("A1", "Kurzivne"), Error);
    EXPECT_THROW(s.set_cell_style("A1", "Nadpis 9"), Error);
    std::string out = openpyxl(save(book),
                               "ws = wb.active\n"
                               "for a in ('A26', 'C26', 'E26', 'B1', 'A1'):\n"
                               "  c = ws[a]\n"
                               "  print(a, c.font.b, c.number_format)\n"
                               "print(ws.column_dimensions['B'].number_format)\n");
    EXPECT_EQ(out,
              "A26 True General\nC26 True General\nE26 True General\nB1 True @\n"
              "A1 False General\n@\n");
}

// The merge keeps the text of its first cell, A3. The second merge, C2:E4, has C3 and D3 in common
// with A3:D3, so it is refused, and the saved file still lists only the first.
TEST_F(Edits, MergeWithFontSize) {
    auto book = Workbook::create();
    Sheet& s = book.active_sheet();
    s.set_text(3, 1, "Odbor");
    s.set_text(3, 2, "zmizne");
    s.merge("A3:D3");
    s.set_font_size("A3:D3", 11);
    EXPECT_THROW(s.merge("C2:E4"), Error) << "overlapping merges";
    std::string out = openpyxl(save(book),
                               "ws = wb.active\n"
                               "print([str(r) for r in ws.merged_cells.ranges], ws['A3'].value, "
                               "ws['A3'].font.sz)\n");
    EXPECT_EQ(out, "['A3:D3'] Odbor 11.0\n");
}

TEST_F(Edits, DeletingColumnsMovesOnlyWhatStandsRight) {
    auto book = Workbook::create();
    Sheet& s = book.active_sheet();
    // Each cell holds its own column number, so after the deletion a value tells which column it
    // came from.
    for (int c = 1; c <= 30; ++c) s.set_number(1, c, c);
    s.set_column_width(14, 5);  // N
    s.set_column_width(15, 6);  // O, deleted
    s.set_column_width(27, 9);  // AA, becomes O
    s.merge("A2:B2");
    s.merge("M3:P3");    // cut: keeps M:N
    s.merge("AB4:AC4");  // moves to P:Q
    s.merge("Q5:R5");    // inside the deleted block: gone
    // O:Z is columns 15 to 26, twelve in all, so whatever stood further right moves by 12: AA,
    // column 27, lands on 15, and AD, column 30, on 18.
    s.delete_columns("O:Z");
    EXPECT_EQ(s.value(1, 14), Value(14.0));
    EXPECT_EQ(s.value(1, 15), Value(27.0));
    EXPECT_EQ(s.value(1, 18), Value(30.0));
    EXPECT_EQ(s.value(1, 19), Value());
    EXPECT_EQ(s.column_width(14), 5);
    // Width 9 came along with AA. The 6 set for the old column O went with the deletion.
    EXPECT_EQ(s.column_width(15), 9);
    // A Range lists first row, first column, last row, last column. M3:P3 loses its part in O and
    // P and ends at column 14; AB4:AC4 goes from 28 and 29 to 16 and 17.
    EXPECT_EQ(s.merges(), (std::vector<Range>{{2, 1, 2, 2}, {3, 13, 3, 14}, {4, 16, 4, 17}}));
    std::string out = openpyxl(save(book),
                               "ws = wb.active\n"
                               "print(ws.max_column, ws['N1'].value, ws['O1'].value, "
                               "sorted(str(r) for r in ws.merged_cells.ranges))\n");
    EXPECT_EQ(out, "18 14 27 ['A2:B2', 'M3:N3', 'P4:Q4']\n");
}

TEST_F(Edits, CopyRowBringsFormatsHeightAndConstants) {
    auto book = Workbook::create();
    Sheet& s = book.active_sheet();
    s.set_text(7, 3, "vzor");
    // B7 has a format but no value, so the copy has to carry cells that are formatted and
    // otherwise empty.
    s.set_number_format("B7", "0.00");
    s.set_row_height(7, 21);
    s.merge("D7:E7");
    // The copy replaces the target row as a whole: this text stands where row 7 has nothing, and
    // A8 must be empty afterwards.
    s.set_text(8, 1, "prepíše sa");
    s.copy_row(7, 8);
    EXPECT_EQ(s.value(8, 3), Value(std::string("vzor")));
    EXPECT_EQ(s.value(8, 1), Value());
    EXPECT_EQ(s.format_index(8, 2), s.format_index(7, 2));
    EXPECT_EQ(s.row_height(8), 21);
    EXPECT_EQ(s.merges(), (std::vector<Range>{{7, 4, 7, 5}, {8, 4, 8, 5}}));

    // A copy and its source go their own ways after the copy: a row format, a height and a cell
    // of a format of its own given to one leave the other as it was.
    s.set_number_format("7:7", "0");
    s.copy_row(7, 9);
    s.set_row_height(9, 30);
    s.set_bold("9:9");
    s.set_fill("F9", "D9D9D9");
    s.set_number(9, 7, 5);
    EXPECT_EQ(s.row_height(7), 21);
    EXPECT_EQ(s.row_height(9), 30);
    // Column 10 has no cell in these rows, so its index is the format of the row itself. Row 9 was
    // bolded after the copy and must therefore differ from row 7.
    EXPECT_NE(s.format_index(9, 10), s.format_index(7, 10));
    EXPECT_EQ(s.format_index(8, 10), 0) << "a row copied before its source had a format";
    // The fill given to F9 must not reach back into F7, which still shows the plain format of its
    // row.
    EXPECT_EQ(s.format_index(7, 6), s.format_index(7, 10));
    EXPECT_NE(s.format_index(9, 6), s.format_index(9, 10));
    EXPECT_EQ(s.format_index(9, 7), s.format_index(9, 10)) << "a new cell takes its row's format";
    auto again = Workbook::open(save(book));
    Sheet& t = again.active_sheet();
    // The columns stand for three situations in row 9: F has a cell with a format of its own, G a
    // cell that took the row's format, and J no cell at all. Their indices must come through
    // saving and reopening unchanged.
    for (int column : {6, 7, 10})
        for (int row : {7, 8, 9})
            EXPECT_EQ(t.format_index(row, column), s.format_index(row, column))
                << cell_address(row, column);
    EXPECT_EQ(t.row_height(7), 21);
    EXPECT_EQ(t.row_height(9), 30);
}

TEST_F(Edits, RowsTheEditorCannotMoveAreRefused) {
    write_zip(dir / "t.xlsm", template_parts());
    auto book = Workbook::open(dir / "t.xlsm");
    // Each of the three calls on this sheet would have to copy or move C1 and its formula: as a
    // row copied, a row pushed down, or a column shifted left when B goes.
    Sheet& first = book.sheet("Prvý");  // C1 holds a formula
    EXPECT_THROW(first.copy_row(1, 5), Error);
    EXPECT_THROW(first.insert_rows("1:1"), Error);
    EXPECT_THROW(first.delete_columns("B:B"), Error);
    Sheet& data = book.sheet("Data");
    // The merge is two rows tall. Copying row 4 would take only half of it, and writing over row 5
    // would cut into it.
    data.merge("A4:B5");
    EXPECT_THROW(data.copy_row(4, 9), Error);
    EXPECT_THROW(data.copy_row(1, 5), Error) << "the target row lies in a tall merge";
    // That the call throws is demanded above; here the message must also name C1, the cell that
    // stands in the way.
    try {
        first.copy_row(1, 5);
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("C1"), std::string::npos) << e.what();
    }
}

TEST_F(Edits, InsertedRowsAtTheTopMoveCellsMergesAndSelection) {
    auto book = Workbook::create();
    Sheet& s = book.active_sheet();
    s.set_text(1, 1, "prvý");
    s.set_text(2, 2, "druhý");
    s.merge("A3:B4");
    s.select(2, 2);
    // Five new rows above everything add 5 to each row: 1 becomes 6, 2 becomes 7, and the merge
    // over rows 3 and 4 becomes 8 and 9. The selected cell B2 follows its content to B7.
    s.insert_rows("1:5");
    EXPECT_EQ(s.value(6, 1), Value(std::string("prvý")));
    EXPECT_EQ(s.value(7, 2), Value(std::string("druhý")));
    EXPECT_EQ(s.value(1, 1), Value());
    EXPECT_EQ(s.merges(), (std::vector<Range>{{8, 1, 9, 2}}));
    EXPECT_EQ(s.selected(), (CellRef{7, 2}));
}

TEST_F(Edits, FittedWidthsFollowTheLongestText) {
    auto book = Workbook::create();
    Sheet& s = book.active_sheet();
    s.set_text(1, 1, "krátky");
    s.set_text(2, 1, "oveľa dlhší text v stĺpci");
    s.set_number(1, 2, 12345);
    s.fit_columns("A:G");
    // The longer text has 25 characters, so the width must exceed that by some margin yet stay
    // under 30. The five digits of column B are bounded from below in the same way.
    EXPECT_GT(s.column_width(1), 25);
    EXPECT_LT(s.column_width(1), 30);
    EXPECT_GT(s.column_width(2), 5);
    EXPECT_LT(s.column_width(2), s.column_width(1));
    EXPECT_EQ(s.column_width(3), 0) << "an empty column keeps its width";
}

TEST_F(Edits, GridlinesAndSelectionAsTheFileOpens) {
    auto book = Workbook::create();
    book.add_sheet("Druhý");
    // The sheet was added with a capital letter and is found by a lower-case one, so names are
    // matched without regard to case, while the title keeps its spelling.
    Sheet& s = book.activate("druhý");
    s.show_gridlines(true);
    s.select(8, 1);
    std::string out = openpyxl(save(book),
                               "ws = wb.active\n"
                               "print(ws.title, ws.sheet_view.showGridLines, ws.active_cell, "
                               "[w.sheet_view.tabSelected for w in wb])\n");
    // The first sheet must lose its selected mark. With two marked tabs a spreadsheet program
    // opens them as a group, and typing goes into both.
    EXPECT_EQ(out, "Druhý True A8 [None, True]\n");
}

TEST_F(Edits, FailedSaveLeavesNothingBehind) {
    auto book = Workbook::create();
    book.active_sheet().set_text(1, 1, "x");
    // The parent folder does not exist, and the save must not create it: the listing at the end
    // has no such entry.
    EXPECT_THROW(book.save(dir / "chýba" / "out.xlsm"), Error);
    fs::create_directories(dir / "obsadené" / "vnútri");
    try {
        book.save(dir / "obsadené");  // a folder stands at the name
        ADD_FAILURE() << "saved over a folder";
    } catch (const Error& e) {
        // The error names the path the caller asked for.
        EXPECT_EQ(e.file(), dir / "obsadené");
    }
    // Lists what both failed saves left in the folder. Only the folder made by the test may
    // remain, so a temporary file would show up here. Directory order is unspecified, hence the
    // sort.
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{"obsadené"}));
}

TEST_F(Edits, MissingSheetsAndBrokenFilesAreErrors) {
    write_zip(dir / "t.xlsm", template_parts());
    auto book = Workbook::open(dir / "t.xlsm");
    EXPECT_THROW(book.sheet("Strana 9"), Error);
    EXPECT_THROW(Workbook::open(dir / "nie.xlsm"), Error);
    // Closed before the opening below, since buffered text might not have reached the disk yet.
    std::FILE* f = std::fopen((dir / "zly.xlsm").c_str(), "w");
    std::fputs("not a zip", f);
    std::fclose(f);
    EXPECT_THROW(Workbook::open(dir / "zly.xlsm"), Error);
}

}  // namespace
