/*
 * Runs the three error lists against a small program folder and holds the saved workbooks against
 * the expected rows. ListFolder fills the register, header records, catalogue and error table;
 * VYPIS1 then writes the list of one school, while VYPIS2 and VYPIS3 write the lists of a batch.
 * The completeness lines of a batch come from tables that UPLNOST fills, so the batch tests call
 * UPLNOST before the list. sheet_rows removes trailing blanks, which is why padding and cell
 * formats are checked apart from the texts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "checks/vypis.h"
#include "vypis_fixture.h"

namespace {

using namespace vypis_test;
using checks::BatchFilter;
using checks::CheckType;
using Rows = std::vector<std::vector<std::string>>;

// One school with errors given out of order, one of them under a code the catalogue lacks.
struct OneSchoolErrors : ::testing::Test {
    // Declared before meno because members are initialised in declaration order and meno is built
    // from f.folder.
    ListFolder f{"one", false};
    fs::path meno = f.folder / "VYSTUPY" / "CHYBOVE" / "CH000000001.xlsm";

    void SetUp() override {
        f.registered("000000001", "101", {{"znazev", "Gymnázium"}, {"adruli", "Hlavná 1"}});
        // The header gives district 102 where the register has 101, so the expected "okres: 102"
        // shows that the submitted value wins. The two names differ as well, and both are printed,
        // the register's first.
        f.submitted("000000001", {{"icrkoko", "102"}, {"znazevo", "Gymnázium vlastné"}});
        f.catalogue("L01001", "Súčet nesedí");
        f.catalogue("I00005", "Zlý dátum");
        f.catalogue("S01001", "Súčet riadkov");
        f.error("000000001", "I00005", {{"formas", "E"}, {"special", std::int64_t(1)}});
        f.error("000000001", "L01001",
                {{"formas", "D"}, {"special", std::int64_t(0)}, {"riadok", "Stĺ. 2"}});
        f.error("000000001", "L01001",
                {{"formas", "D"}, {"special", std::int64_t(0)}, {"riadok", "Stĺ. 10"}});
        // The expected rows hold no line for this code: an error without a catalogue text is left
        // out of the list.
        f.error("000000001", "X99999", {{"formas", "D"}});
        f.error("000000001", "L01001",
                {{"formas", "D"}, {"special", std::int64_t(0)}, {"riadok", "Stĺ. 1"}});
        // Neither form nor special flag is given, so columns A and B of this error's line come out
        // blank.
        f.error("000000001", "S01001", {{"riadok", "R 0102"}});
    }
};

TEST_F(OneSchoolErrors, TitleHeaderLinesAndSortedErrors) {
    ASSERT_TRUE(checks::VYPIS1(*f.program, "000000001", meno));
    const Rows rows = sheet_rows(meno, 9);
    // The form ranks before the code: S01001 with a blank form precedes the L01001 rows of form D,
    // and I00005 of form E comes last although its code sorts first. Within one code the column
    // labels are compared as text, not as numbers, so "Stĺ. 10" stands between "Stĺ. 1" and "Stĺ.
    // 2".
    const Rows expected = {
        {"Výpis chýb za školu", "", "", "", "", "", "", "", ""},
        {"", "", "", "okres: 102  kód školy: 000000001", "", "", "", "", ""},
        {"", "", "", "Gymnázium/  Gymnázium vlastné", "", "", "", "", ""},
        {"", "", "", "Hlavná 1/ Ulica O", "", "", "", "", ""},
        {"", "", "", "Mesto/ Mesto O", "", "", "", "", ""},
        {"", "", "", "02/ 123456/ 999", "", "", "", "", ""},
        {"", "", "", "skola@example.sk/ own@example.sk", "", "", "", "", ""},
        {"", "", "S01001", "Súčet riadkov", "", "R 0102", "", "", ""},
        {"Denné", "Bežné", "L01001", "Súčet nesedí", "", "Stĺ. 1", "", "", ""},
        {"Denné", "Bežné", "L01001", "Súčet nesedí", "", "Stĺ. 10", "", "", ""},
        {"Denné", "Bežné", "L01001", "Súčet nesedí", "", "Stĺ. 2", "", "", ""},
        {"Exter", "ŠpecT", "I00005", "Zlý dátum", "", "", "", "", ""},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(f.ui.shown(), std::vector<fs::path>{meno});
}

TEST_F(OneSchoolErrors, CellsKeepTheListColumnsWidths) {
    ASSERT_TRUE(checks::VYPIS1(*f.program, "000000001", meno));
    auto book = platform::sheet::Workbook::open(meno);
    auto& sheet = book.active_sheet();
    EXPECT_EQ(sheet.value(9, 1), platform::sheet::Value(std::string("Denné")));
    // Row 8 is the first error line, after the title and six header lines. Its blank form is
    // written as five spaces rather than an empty cell, a difference sheet_rows would hide.
    EXPECT_EQ(sheet.value(8, 1), platform::sheet::Value(std::string(5, ' ')));
    // The text has 12 characters and 108 blanks follow, which makes a column 120 characters wide.
    // size() counts bytes, so the accented letters weigh the same on both sides and only the
    // padding is compared.
    EXPECT_EQ(std::get<std::string>(sheet.value(9, 4)).size(),
              std::string("Súčet nesedí").size() + 108);
}

TEST(OneSchoolList, SchoolWithoutErrorsHasTitleAndHeaderOnly) {
    ListFolder f{"clean", false};
    f.registered("000000002", "201");
    f.submitted("000000002");
    const fs::path meno = f.folder / "clean.xlsm";
    ASSERT_TRUE(checks::VYPIS1(*f.program, "000000002", meno));
    // One title row plus six header rows; an error line would make it eight.
    EXPECT_EQ(sheet_rows(meno, 9).size(), 7u);
}

// A batch of three schools in two districts, a school whose header record is missing from the
// copy, a submitted code the register lacks and a register school that sent nothing.
struct BatchErrors : ::testing::Test {
    ListFolder f{"batch"};
    fs::path meno = f.folder / "CHYBY.xlsm";
    BatchFilter all{};

    void SetUp() override {
        f.registered("000000003", "301");
        // The list shortens datzan to year and month, 202308, and shows pozn 2 where the other
        // schools show 1.
        f.registered("000000001", "101", {{"datzan", "20230831"}, {"pozn", "2"}});
        f.registered("000000002", "101");
        f.registered("000000006", "201");                       // part records only
        f.registered("000000009", "801", {{"druhsk", "315"}});  // sent nothing, kind out of range
        f.registered("000000010", "801", {{"druhsk", "421"}, {"formaz", "721"}});  // church
        for (const char* code : {"000000001", "000000002", "000000003"}) f.submitted(code);
        // A part record is enough to count as sent: this school gets no I00101 line even though it
        // has no header record.
        f.part('B', "000000006");
        f.part('A', "000000007");  // unknown to the register
        f.catalogue("L01001", "Súčet nesedí");
        f.catalogue("I00001", "Zlý rok");
        f.error("000000002", "L01001", {{"formas", "D"}, {"riadok", "R 0101"}});
        f.error("000000001", "I00001", {{"riadok", "Rok"}});
        f.error("000000001", "L01001", {{"formas", "E"}, {"riadok", "R 0101"}});
        f.error("000000006", "L01001", {{"formas", "D"}, {"riadok", "R 0102"}});
        // The catalogue lacks Z00000, so the list shows this school's line with no error line
        // under it.
        f.error("000000003", "Z00000", {});
    }
};

TEST_F(BatchErrors, CompleteCheckOrdersSchoolsErrorsAndCompletenessLines) {
    checks::UPLNOST(*f.program, all);
    ASSERT_TRUE(checks::VYPIS2(*f.program, CheckType::complete, all, meno));
    const Rows rows = sheet_rows(meno, 11);
    const Rows title = {
        {"Výpis chýb za vybrané školy/ Kritériá výberu:", "", "", "", "", "", "", "", "", "", ""},
        {"", "Kraj", "", "", "", "Slovenská republika", "", "", "", "", ""},
        {"", "Druh", "", "", "", "Všetky", "", "", "", "", ""},
        {"", "Zriaďovateľ", "", "", "", "Všetky", "", "", "", "", ""},
        {"", "", "", "", "", "", "", "", "", "", ""},
    };
    // Stops the test before the iterator arithmetic below, which would run past the end of a
    // shorter list.
    ASSERT_GE(rows.size(), title.size());
    EXPECT_EQ(Rows(rows.begin(), rows.begin() + 5), title);

    const std::string school1 = "Škola 000000001, Mesto, Ulica 1 / tel: 02/ 123456";
    // After the unknown school the lines run by district and then by code: 000000003 was
    // registered first but follows 000000006, because district 301 comes after 201. The I00101
    // schools close the list here, both being in district 801.
    const Rows lines = {
        {"***", "000000007", "", "", "I00100", checks::unknown_school_text, "", "", "", "", ""},
        {"***", "000000001", "101", "801", "200", school1, "2", "202308", "", "", ""},
        {"", "", "", "", "I00001", "Zlý rok", "", "Rok", "", "", ""},
        {"", "", "Exter", "", "L01001", "Súčet nesedí", "", "R 0101", "", "", ""},
        {"***", "000000002", "101", "801", "200",
         "Škola 000000002, Mesto, Ulica 1 / tel: 02/ 123456", "1", "", "", "", ""},
        {"", "", "Denné", "", "L01001", "Súčet nesedí", "", "R 0101", "", "", ""},
        // Built from the register: the school has part records but no header record.
        {"***", "000000006", "201", "801", "200",
         "Škola 000000006, Mesto, Ulica 1 / tel: 02/ 123456", "1", "", "", "", ""},
        {"", "", "Denné", "", "L01001", "Súčet nesedí", "", "R 0102", "", "", ""},
        {"***", "000000003", "301", "801", "200",
         "Škola 000000003, Mesto, Ulica 1 / tel: 02/ 123456", "1", "", "", "", ""},
        {"***", "000000009", "801", "", "I00101",
         checks::not_loaded_text +
             "Škola 000000009, Mesto, Ulica 1 / tel: 02/ 123456/ skola@example.sk",
         "1", "", "", "", ""},
        {"***", "000000010", "801", "", "I00101",
         checks::not_loaded_text +
             "Škola 000000010, Mesto, Ulica 1 / tel: 02/ 123456/ skola@example.sk",
         "1", "", "", "", ""},
    };
    EXPECT_EQ(Rows(rows.begin() + 5, rows.end()), lines);
}

TEST_F(BatchErrors, DataOnlyCheckShowsNoCompletenessLinesWhateverTheTablesHold) {
    // The completeness tables are filled on purpose, so that the missing I00100 and I00101 lines
    // can only come from the check type.
    checks::UPLNOST(*f.program, all);
    ASSERT_TRUE(checks::VYPIS2(*f.program, CheckType::data_only, all, meno));
    for (const auto& row : sheet_rows(meno, 11)) {
        EXPECT_NE(row[4], "I00100");
        EXPECT_NE(row[4], "I00101");
    }
}

TEST_F(BatchErrors, CompletenessFiltersOnlyTheRegisterSchools) {
    checks::UPLNOST(*f.program, BatchFilter{2, 1, 4});  // Bratislava, church
    const auto unknown = f.ws().query("SELECT rtrim(kodsko) FROM pom2");
    ASSERT_EQ(unknown.size(), 1u);  // outside the region, still listed
    EXPECT_EQ(unknown[0][0], Value(std::string("000000007")));
    EXPECT_EQ(f.ws().count("pom3"), 0);
    // School 000000009 is in the same district but has the default founder 801, so the church
    // filter leaves only 000000010.
    checks::UPLNOST(*f.program, BatchFilter{9, 1, 4});  // Košice, church
    const auto missing = f.ws().query("SELECT rtrim(kodsko), icrkoko FROM pom3");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0][0], Value(std::string("000000010")));
    // The table holds district 999 for this school although its register row says 801; the list
    // made with the open filter above prints 801.
    EXPECT_EQ(missing[0][1], Value(std::string("999")));
    for (const char* file : {"pom1.dbf", "pom2.dbf", "pom3.dbf"})
        EXPECT_TRUE(fs::exists(f.folder / file)) << file;
}

TEST_F(BatchErrors, MissingSchoolsListHoldsOnlyCompletenessLines) {
    checks::UPLNOST(*f.program, all);
    // The filter differs from the one given to UPLNOST and changes only the criteria texts. All
    // three schools still appear, the church school under the heading "Súkromné" too, because the
    // rows come from the tables as UPLNOST left them.
    ASSERT_TRUE(checks::VYPIS3(*f.program, BatchFilter{1, 2, 3}, meno));
    const Rows rows = sheet_rows(meno, 11);
    // Five title rows and three completeness lines.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0][0], "Výpis chýbajúcich škôl/ Kritériá výberu:");
    EXPECT_EQ(rows[2][5], "Gymnáziá a stredné športové školy");
    EXPECT_EQ(rows[3][5], "Súkromné");
    const std::vector<std::string> codes = {rows[5][1], rows[6][1], rows[7][1]};
    EXPECT_EQ(codes, (std::vector<std::string>{"000000007", "000000009", "000000010"}));
}

TEST(CompletenessText, LongRegisterTextIsCutAt120) {
    ListFolder f{"long"};
    f.registered("000000011", "101",
                 {{"znazev", std::string(70, 'x')}, {"adruli", std::string(40, 'y')}});
    checks::UPLNOST(*f.program, BatchFilter{});
    const auto rows = f.ws().query("SELECT chyba FROM pom3");
    ASSERT_EQ(rows.size(), 1u);
    const std::string text = std::get<std::string>(rows[0][0]);
    EXPECT_EQ(text.rfind(checks::not_loaded_text, 0), 0u);
    // The opening text takes 18 places, the name 70 and ", Mesto, " 9, so 23 of the 40 letters of
    // the street fit and the telephone and mail are lost.
    EXPECT_EQ(text, checks::not_loaded_text + std::string(70, 'x') + ", Mesto, " +
                        std::string(120 - 18 - 70 - 9, 'y'));
}

// Formats read back by an independent reader: the text format and bold column B, bold titles.
TEST_F(BatchErrors, FormatsAsAnotherReaderSeesThem) {
    checks::UPLNOST(*f.program, all);
    ASSERT_TRUE(checks::VYPIS3(*f.program, all, meno));
    const fs::path script = f.folder / "read.py";
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before Python starts.
    std::ofstream(script) << "import openpyxl,sys\n"
                             "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                             "print(ws['A6'].number_format, ws['B6'].number_format, "
                             "ws['C6'].number_format, ws['B7'].font.b, ws['A1'].font.b, "
                             "ws['A4'].font.b or ws['B4'].font.b, bool(ws['C7'].font.b))\n";
    const fs::path out = f.folder / "out.txt";
    const std::string command =
        std::string(SK_PYTHON) + " " + script.string() + " " + meno.string() + " > " + out.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string line;
    std::getline(std::ifstream(out), line);
    // "@" is the text format, which keeps codes such as 000000007 from being read as numbers. Row
    // 6 is the first line below the titles; the last value shows that bold stays out of column C.
    EXPECT_EQ(line, "@ @ General True True True False");
}

}  // namespace
