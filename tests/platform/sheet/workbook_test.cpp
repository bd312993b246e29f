#include "platform/sheet/workbook.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "package_fixture.h"
#include "unique_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::sheet;
using namespace sheet_test;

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

TEST_F(TemplateFolder, RoundTripKeepsUntouchedPartsAndSetsTheWorkbookUp) {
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
    for (const char* part : {"xl/vbaProject.bin", "xl/theme/theme1.xml", "xl/drawings/drawing1.xml",
                             "xl/printerSettings/printerSettings1.bin",
                             "xl/worksheets/_rels/sheet1.xml.rels", "_rels/.rels"})
        EXPECT_EQ(saved.at(part), in.at(part)) << part;

    const std::string& types = saved.at("[Content_Types].xml");
    EXPECT_NE(
        types.find(
            R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.ms-excel.sheet.macroEnabled.main+xml"/>)"),
        std::string::npos);
    EXPECT_EQ(types.find("calcChain"), std::string::npos);
    EXPECT_FALSE(saved.count("xl/calcChain.xml"));
    EXPECT_EQ(saved.at("xl/_rels/workbook.xml.rels").find("calcChain"), std::string::npos);

    const std::string& wb = saved.at("xl/workbook.xml");
    EXPECT_NE(wb.find(R"(<calcPr calcId="191029" fullCalcOnLoad="1"/>)"), std::string::npos) << wb;
    EXPECT_NE(wb.find(R"(activeTab="0")"), std::string::npos);
    EXPECT_NE(
        wb.find(R"(xmlns:x15="http://schemas.microsoft.com/office/spreadsheetml/2010/11/main")"),
        std::string::npos);
    const std::string& first = saved.at("xl/worksheets/sheet1.xml");
    EXPECT_NE(first.find(R"(tabSelected="1")"), std::string::npos);
    EXPECT_EQ(saved.at("xl/worksheets/sheet2.xml").find("tabSelected"), std::string::npos);
    EXPECT_NE(first.find(R"(mc:Ignorable="x14ac")"), std::string::npos);
    EXPECT_NE(first.find(R"(xmlns:x14ac=)"), std::string::npos);
    EXPECT_NE(first.find(R"(<row r="1" x14ac:dyDescent="0.25">)"), std::string::npos);
    EXPECT_NE(first.find(R"(<c r="C1"><f>B1*2</f><v>4</v></c>)"), std::string::npos) << first;
    EXPECT_NE(first.find(R"(<drawing r:id="rId1"/>)"), std::string::npos);

    std::string cells = openpyxl_cells(out);
    for (const char* expected :
         {"Prvý!A1 str 'Tučný nadpis'", "Prvý!B1 int 2", "Prvý!C1 str '=B1*2'",
          "Prvý!A2 str '  s medzerami  '", "Prvý!A3 str 'ďalší'", "Data!B5 str 'nový'",
          "Data!C5 float 1.5", "Data!A1 int 7"})
        EXPECT_NE(cells.find(expected), std::string::npos) << expected << "\n" << cells;
}

TEST_F(TemplateFolder, ChartSheetsCountAmongTheTabs) {
    write_zip(source, with_chart_sheet(template_parts()));
    auto book = Workbook::open(source);
    EXPECT_EQ(book.active_sheet().name(), "Data");
    book.activate("Prvý");
    book.save(dir / "out.xlsm");
    Parts saved = read_zip(dir / "out.xlsm");
    EXPECT_NE(saved.at("xl/workbook.xml").find(R"(activeTab="1")"), std::string::npos);
    EXPECT_EQ(saved.at("xl/chartsheets/sheet1.xml"),
              with_chart_sheet(template_parts()).at("xl/chartsheets/sheet1.xml"));
}

struct ValueCase {
    const char* name;
    Value value;
    const char* openpyxl;  // type and repr as openpyxl reads them
};

TEST_F(TemplateFolder, ValuesKeepTheirTypes) {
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
        std::string expected = "Hárok1!A" + std::to_string(row++) + " " + c.openpyxl + "\n";
        EXPECT_NE(cells.find(expected), std::string::npos) << c.name << "\n" << cells;
    }
    std::string sheet_xml = read_zip(out).at("xl/worksheets/sheet1.xml");
    EXPECT_EQ(sheet_xml.find("<v>101</v>"), std::string::npos) << "a text written as a number";

    auto again = Workbook::open(out);
    EXPECT_EQ(again.active_sheet().value(2, 1), Value(std::string("0101")));
    EXPECT_EQ(again.active_sheet().value(1, 1), Value(std::string("Bratislava   ")));
    EXPECT_EQ(again.active_sheet().value(4, 1), Value(true));
}

}  // namespace
