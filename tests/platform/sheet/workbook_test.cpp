/*
 * Tests the workbook editor by what it leaves on disk: each test opens the template or creates a
 * workbook, edits cells through a Sheet, saves to a new file in a folder of its own and then
 * examines that file. The checks come from up to three sides: the raw parts of the archive, the
 * editor opening its own file again, and openpyxl as a reader that shares no code with it. Rows
 * and columns are passed in that order and count from 1, so (5, 2) is B5.
 */
#include "platform/sheet/workbook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "package_fixture.h"
#include "unique_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::sheet;
using namespace sheet_test;

// Gives each test a new folder with the template in it and deletes the folder with all output
// afterwards, so tests share no files.
class TemplateFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = sk_test::unique_folder("sk_sheet");
        source = dir / "Sablona.xlsm";
        write_zip(source, template_parts());
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir, source;
};

// Edits both sheets and moves the active tab, then checks three groups of parts: those to be
// copied byte for byte, those that have to change with the save, and the edited sheets.
TEST_F(TemplateFolder, RoundTripKeepsUntouchedPartsAndSetsTheWorkbookUp) {
    // Kept to show that a save under another name does not touch the file the workbook came from.
    std::string before = read_file(source);
    auto book = Workbook::open(source);
    Sheet& data = book.sheet("DATA");  // without regard to case
    data.set_text(5, 2, "nový");
    data.set_number(5, 3, 1.5);
    book.activate("prvý");
    book.sheet("Prvý").set_text(3, 1, "ďalší");
    fs::path out = dir / "out.xlsm";
    book.save(out);

    EXPECT_EQ(read_file(source), before) << "the template changed";
    Parts in = template_parts();
    Parts saved = read_zip(out);
    // None of these parts is concerned by the edits, so they are compared whole; the irregular
    // white space in the theme and the drawing would give away a part that was parsed and written
    // anew.
    for (const char* part : {"xl/vbaProject.bin", "xl/theme/theme1.xml", "xl/drawings/drawing1.xml",
                             "xl/printerSettings/printerSettings1.bin",
                             "xl/worksheets/_rels/sheet1.xml.rels", "_rels/.rels"})
        EXPECT_EQ(saved.at(part), in.at(part)) << part;

    const std::string& types = saved.at("[Content_Types].xml");
    EXPECT_NE(
        types.find(
            R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.ms-excel.sheet.macroEnabled.main+xml"/>)"),
        std::string::npos);
    // The calculation chain has to go from three places together, the part, its content type and
    // its relationship; one left behind would refer to a part that is not there.
    EXPECT_EQ(types.find("calcChain"), std::string::npos);
    EXPECT_FALSE(saved.count("xl/calcChain.xml"));
    EXPECT_EQ(saved.at("xl/_rels/workbook.xml.rels").find("calcChain"), std::string::npos);

    const std::string& wb = saved.at("xl/workbook.xml");
    // The flag asks the program that opens the file to compute the formulas again, since the
    // cached results, such as the 4 in C1, are carried over as they were.
    EXPECT_NE(wb.find(R"(<calcPr calcId="191029" fullCalcOnLoad="1"/>)"), std::string::npos) << wb;
    // "Prvý" is tab 0. The selection mark must move with it: with both sheets marked, a
    // spreadsheet program would open them as a group and type into both.
    EXPECT_NE(wb.find(R"(activeTab="0")"), std::string::npos);
    EXPECT_NE(
        wb.find(R"(xmlns:x15="http://schemas.microsoft.com/office/spreadsheetml/2010/11/main")"),
        std::string::npos);
    const std::string& first = saved.at("xl/worksheets/sheet1.xml");
    EXPECT_NE(first.find(R"(tabSelected="1")"), std::string::npos);
    EXPECT_EQ(saved.at("xl/worksheets/sheet2.xml").find("tabSelected"), std::string::npos);
    EXPECT_NE(first.find(R"(mc:Ignorable="x14ac")"), std::string::npos);
    EXPECT_NE(first.find(R"(xmlns:x14ac=)"), std::string::npos);
    // The spans attribute of the template's row is gone, while the row number and the attribute
    // with the foreign prefix stay.
    EXPECT_NE(first.find(R"(<row r="1" x14ac:dyDescent="0.25">)"), std::string::npos);
    EXPECT_EQ(sheet_cells(first)["C1"], R"(<c><f>B1*2</f><v>4</v></c>)") << first;
    EXPECT_NE(first.find(R"(<drawing r:id="rId1"/>)"), std::string::npos);

    std::string cells = openpyxl_cells(out);
    for (const char* expected :
         {"Prvý!A1 str 'Tučný nadpis'", "Prvý!B1 int 2", "Prvý!C1 str '=B1*2'",
          "Prvý!A2 str '  s medzerami  '", "Prvý!A3 str 'ďalší'", "Data!B5 str 'nový'",
          "Data!C5 float 1.5", "Data!A1 int 7"})
        EXPECT_NE(cells.find(expected), std::string::npos) << expected << "\n" << cells;
}

// The active tab is an index over all tabs, chart sheets included, although only worksheets have
// cells to edit.
TEST_F(TemplateFolder, ChartSheetsCountAmongTheTabs) {
    // Takes the place of the template that SetUp wrote.
    write_zip(source, with_chart_sheet(template_parts()));
    auto book = Workbook::open(source);
    // activeTab is 2 here. Counted among the two worksheets alone, that index would point past the
    // end.
    EXPECT_EQ(book.active_sheet().name(), "Data");
    book.activate("Prvý");
    book.save(dir / "out.xlsm");
    Parts saved = read_zip(dir / "out.xlsm");
    // "Prvý" is the second tab after "Graf", hence 1; an index among worksheets would be 0.
    EXPECT_NE(saved.at("xl/workbook.xml").find(R"(activeTab="1")"), std::string::npos);
    EXPECT_EQ(saved.at("xl/chartsheets/sheet1.xml"),
              with_chart_sheet(template_parts()).at("xl/chartsheets/sheet1.xml"));
}

// One value to write and the text openpyxl_cells should print for it after the address.
struct ValueCase {
    const char* name;
    Value value;
    const char* openpyxl;  // type and repr as openpyxl reads them
};

TEST_F(TemplateFolder, ValuesKeepTheirTypes) {
    // The order matters: case n goes to row n of column A, and the checks at the end pick rows 1,
    // 2 and 4 by number. A text of digits must stay a text, while 40.0 comes back as int, since
    // openpyxl goes by how the number is written.
    const ValueCase cases[] = {
        {"trailing blanks", std::string("Bratislava   "), "str 'Bratislava   '"},
        {"leading zero", std::string("0101"), "str '0101'"},
        {"digits", std::string("321"), "str '321'"},
        {"logical", true, "bool True"},
        {"date", Date{2024, 9, 15}, "datetime datetime.datetime(2024, 9, 15, 0, 0)"},
        {"number", 12.25, "float 12.25"},
        {"whole number", 40.0, "int 40"},
        {"markup", std::string("a<b & \"c\""), "str 'a<b & \"c\"'"},
    };
    auto book = Workbook::create();
    Sheet& sheet = book.active_sheet();
    int row = 1;
    for (const auto& c : cases) sheet.set(row++, 1, c.value);
    fs::path out = dir / "values.xlsm";
    book.save(out);

    std::string cells = openpyxl_cells(out);
    row = 1;
    for (const auto& c : cases) {
        // The line break at the end makes the match cover the whole line; without it "int 40"
        // would also be found in "int 400".
        std::string expected = "Hárok1!A" + std::to_string(row++) + " " + c.openpyxl + "\n";
        EXPECT_NE(cells.find(expected), std::string::npos) << c.name << "\n" << cells;
    }
    std::string sheet_xml = read_zip(out).at("xl/worksheets/sheet1.xml");
    // "0101" stored as a number would lose its leading zero and appear as 101.
    EXPECT_EQ(sheet_xml.find("<v>101</v>"), std::string::npos) << "a text written as a number";

    auto again = Workbook::open(out);
    EXPECT_EQ(again.active_sheet().value(2, 1), Value(std::string("0101")));
    EXPECT_EQ(again.active_sheet().value(1, 1), Value(std::string("Bratislava   ")));
    EXPECT_EQ(again.active_sheet().value(4, 1), Value(true));
}

// A blank cell that has its row's format (a row with a format of its own) or its column's is not
// written, since a reader gives an absent cell just that; every cell reads back with the format
// it had.
TEST_F(TemplateFolder, BlankCellsOfTheirRowsOrColumnsFormatAreNotWritten) {
    auto book = Workbook::open(source);
    Sheet& s = book.sheet("Data");
    // Row 4 and column D get formats of their own and cross in D4, one of the cells whose format
    // is compared after reopening.
    s.set_number_format("4:4", "0.00");
    s.set_number_format("D:D", "0");
    s.clear(4, 2);
    s.clear(6, 4);
    s.set_number(4, 3, 2.5);
    // B6 stays blank, but its fill is neither its row's nor its column's format, so it has to be
    // written or the fill would be lost.
    s.set_fill("B6", "D9D9D9");
    s.clear(7, 1);
    // Taken before the save over A1 to E8, untouched cells included, because a format could also
    // turn up where there was none.
    std::map<std::pair<int, int>, int> formats;
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 5; ++c) formats[{r, c}] = s.format_index(r, c);
    fs::path out = dir / "out.xlsm";
    book.save(out);

    const std::string xml = read_zip(out).at("xl/worksheets/sheet2.xml");
    const auto cells = sheet_cells(xml);
    for (const char* absent : {"B4", "D6", "A7"})
        EXPECT_FALSE(cells.contains(absent)) << absent << "\n" << xml;
    for (const char* present : {"C4", "B6"}) EXPECT_TRUE(cells.contains(present)) << present;
    // A row's format counts for a reader only when the row carries this mark.
    EXPECT_NE(xml.find(R"(customFormat="1")"), std::string::npos) << xml;
    auto again = Workbook::open(out);
    for (const auto& [cell, format] : formats)
        EXPECT_EQ(again.sheet("Data").format_index(cell.first, cell.second), format)
            << cell_address(cell.first, cell.second);
}

// A cell written right after the one before it in its row goes without its reference; after a
// gap, a cell left out as blank of its row's format, or first in its row but not in column A, it
// keeps it. The editor and an independent reader put every cell where it was.
TEST_F(TemplateFolder, CellsStandWhereTheyWereWrittenWithOrWithoutReferences) {
    auto book = Workbook::open(source);
    Sheet& s = book.sheet("Data");
    // Row 11 has gaps at C and F, row 12 starts at C, and in row 13 the cleared B13 stands between
    // A and C. So D11, G11, C12 and C13 need their references, while B11, E11 and D12 can go
    // without.
    const std::vector<std::pair<int, int>> written = {{11, 1}, {11, 2}, {11, 4}, {11, 5}, {11, 7},
                                                      {12, 3}, {12, 4}, {13, 1}, {13, 3}};
    s.set_number_format("13:13", "0.0");
    s.clear(13, 2);  // a blank of its row's format, left out
    // The value spells out the place, 1104 for D11, so a cell that slips one column to the side is
    // caught by its number.
    for (const auto& [r, c] : written) s.set_number(r, c, r * 100 + c);
    fs::path out = dir / "places.xlsm";
    book.save(out);

    const auto cells = sheet_cells(read_zip(out).at("xl/worksheets/sheet2.xml"));
    EXPECT_FALSE(cells.contains("B13"));
    const std::string listed = openpyxl_cells(out);
    auto again = Workbook::open(out);
    for (const auto& [r, c] : written) {
        const std::string at = cell_address(r, c);
        EXPECT_NE(cells.at(at).find("<v>" + std::to_string(r * 100 + c) + "</v>"),
                  std::string::npos)
            << at;
        EXPECT_EQ(again.sheet("Data").value(r, c), Value(static_cast<double>(r * 100 + c))) << at;
        EXPECT_NE(listed.find("Data!" + at + " int " + std::to_string(r * 100 + c) + "\n"),
                  std::string::npos)
            << at << "\n"
            << listed;
    }
}

// A sheet many times larger than the pieces its part is deflated in reads back whole, by the
// editor and by an independent reader; its texts, more than the shared texts are written in at
// once and each written many times, stand once each.
TEST_F(TemplateFolder, LargeSheetsReadBackWhole) {
    // Half of the 200000 cells are texts, 100000 of them drawn from 45000 different ones.
    constexpr int row_count = 20000, column_count = 10, text_count = 45000;
    auto text = [](int r, int c) {
        return "riadok " + std::to_string((r * 7 + c) % text_count) + " stĺpec";
    };
    auto book = Workbook::open(source);
    Sheet& s = book.sheet("Data");
    for (int r = 1; r <= row_count; ++r)
        for (int c = 1; c <= column_count; ++c) {
            if (c % 2)
                s.set_number(r, c, r * 0.25 + c);
            else
                s.set_text(r, c, text(r, c));
        }
    fs::path out = dir / "large.xlsm";
    book.save(out);
    const auto parts = read_zip(out);
    // Makes sure the sheet really is large, over 4 MiB, as otherwise the test would pass without
    // trying what it is for.
    ASSERT_GT(parts.at("xl/worksheets/sheet2.xml").size(), size_t{4} << 20);
    auto items = [](const std::string& strings) {
        size_t n = 0;
        for (size_t at = strings.find("<si>"); at != std::string::npos;
             at = strings.find("<si>", at + 1))
            ++n;
        return n;
    };
    // The template's two texts stay in the table, so 45002 items are expected; a text stored twice
    // or dropped changes the count.
    EXPECT_EQ(items(parts.at("xl/sharedStrings.xml")),
              text_count + items(template_parts().at("xl/sharedStrings.xml")));

    auto again = Workbook::open(out);
    Sheet& t = again.sheet("Data");
    for (int r = 1; r <= row_count; ++r)
        for (int c = 1; c <= column_count; ++c) {
            const Value expected = c % 2 ? Value(r * 0.25 + c) : Value(text(r, c));
            // Stops at the first difference, where a check that goes on could print up to 200000
            // messages.
            ASSERT_EQ(t.value(r, c), expected) << cell_address(r, c);
        }
    // testzip prints None when the checksums of all members are right. The last cell is (20000 * 7
    // + 10) % 45000 = 140010 - 3 * 45000 = 5010.
    EXPECT_EQ(openpyxl(out,
                       "import zipfile\n"
                       "print(zipfile.ZipFile(sys.argv[1]).testzip())\n"
                       "ws = wb['Data']\n"
                       "print(ws.max_row, ws.cell(row=20000, column=10).value)\n"),
              "None\n20000 riadok 5010 stĺpec\n");
}

}  // namespace
