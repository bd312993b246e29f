/*
 * Tests the writing of output sheets on the template Test.xlsm, then the whole run of an output
 * from template to saved file. The first group calls the list and criteria functions directly on a
 * workbook in memory. The second passes a Job and a fill function to run() and looks at its
 * result, the messages, the files shown and the folder. A failed run must leave an earlier output
 * untouched.
 */
#include "outputs/zostava.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include "unique_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace outputs;
using platform::sheet::Error;

const fs::path templates = fs::path(SK_BINARY_DIR) / "ZOSTAVY";

// Row i holds "kód i" and i * 1.5, so 3 gives "kód 3" with 4.5; 0 gives no rows.
Rows numbered_rows(int n) {
    Rows rows;
    for (int i = 1; i <= n; ++i) rows.push_back({std::string("kód ") + std::to_string(i), i * 1.5});
    return rows;
}

// The template Test.xlsm: "Zoznam" has its format row at 7 (height 18), "Anal" above its list at
// 24 (height 20, the constant "vzor" in C).
class TestTemplate : public ::testing::Test {
  protected:
    Workbook book = Workbook::open(templates / "Test.xlsm");
};

TEST_F(TestTemplate, FormatRowAsTheFirstRowOfTheList) {
    // No row, just the format row itself, and rows beyond it.
    for (int n : {0, 1, 3}) {
        auto copy = Workbook::open(templates / "Test.xlsm");
        Sheet& s = copy.sheet("Zoznam");
        // Read before the list is written, to compare the format of the rows below with it.
        int bold_code = s.format_index(7, 1);
        write_list_from_format_row(s, 7, numbered_rows(n));
        finish_list(s, ListSheet::Cudzinci);
        EXPECT_EQ(s.selected(), (platform::sheet::CellRef{7, 1}));
        EXPECT_EQ(s.row_height(7), 18) << n;
        // An empty list clears the value in the format row but leaves its height.
        EXPECT_EQ(s.value(7, 1), n ? Value(std::string("kód 1")) : Value()) << n;
        // With n = 3 the list fills rows 7 to 9, so 10 must stay bare. Row 8 is the second record:
        // (8 - 6) * 1.5 = 3.
        for (int row = 8; row <= 10; ++row) {
            bool listed = row < 7 + n;
            EXPECT_EQ(s.row_height(row), listed ? 18 : 0) << "n " << n << " row " << row;
            EXPECT_EQ(s.format_index(row, 1), listed ? bold_code : 0)
                << "n " << n << " row " << row;
            EXPECT_EQ(s.value(row, 2), listed ? Value((row - 6) * 1.5) : Value());
        }
    }
}

TEST_F(TestTemplate, FormatRowAboveTheList) {
    for (int n : {0, 1, 3}) {
        auto copy = Workbook::open(templates / "Test.xlsm");
        Sheet& s = copy.sheet("Anal");
        // Returns the first row after the list: 28 for three records, and 25, the start itself,
        // for none.
        int k = write_list_below_format_row(s, 24, 25, numbered_rows(n));
        EXPECT_EQ(k, 25 + n);
        EXPECT_EQ(s.value(24, 1), Value()) << "the format row keeps what the template gives it";
        EXPECT_EQ(s.value(24, 3), Value(std::string("vzor")));
        // The constant from column C of the format row must come down with each record, though the
        // records have just two fields.
        for (int row = 25; row <= 28; ++row) {
            bool listed = row < 25 + n;
            EXPECT_EQ(s.row_height(row), listed ? 20 : 0) << "n " << n << " row " << row;
            EXPECT_EQ(s.value(row, 3), listed ? Value(std::string("vzor")) : Value());
            EXPECT_EQ(s.value(row, 1), listed ? Value("kód " + std::to_string(row - 24)) : Value());
        }
    }
}

TEST_F(TestTemplate, CriteriaBlockAndBoldRows) {
    Sheet& s = book.sheet("Strana 1");
    // One inner list per criterion. They start at B5, J5, U5 and AG5 and run downwards, so the
    // third language lands in AG7 and B6 stays blank.
    Criteria criteria{{"0xx Slovenská republika"},
                      {"1xx Gymnáziá", "4xx Stredné odborné školy"},
                      {"0xx Všetci"},
                      {"20 slovenský", "30 maďarský", "40 ukrajinský"}};
    write_criteria(s, CriteriaBlock::Sumar, criteria);
    EXPECT_EQ(s.value("B5"), Value(std::string("0xx Slovenská republika")));
    EXPECT_EQ(s.value("J6"), Value(std::string("4xx Stredné odborné školy")));
    EXPECT_EQ(s.value("U5"), Value(std::string("0xx Všetci")));
    EXPECT_EQ(s.value("AG7"), Value(std::string("40 ukrajinský")));
    EXPECT_EQ(s.value("B6"), Value());
    // Taken from J5 before the change; row 5 is not in the list and must keep this format.
    int plain = s.format_index(5, 10);
    const int rows[] = {6, 7};
    bold_rows(s, rows);
    EXPECT_EQ(s.format_index(5, 10), plain);
    EXPECT_NE(s.format_index(6, 10), plain);
    // Column 33 is AG. Both cells share one bold format.
    EXPECT_EQ(s.format_index(6, 10), s.format_index(7, 33));
}

// Each test gets an empty folder, so files() shows exactly what a run left there.
class OutputFolder : public ::testing::Test {
  protected:
    void SetUp() override { dir = sk_test::unique_folder("sk_out"); }
    void TearDown() override { fs::remove_all(dir); }
    Job job(std::string template_name, fs::path meno) {
        return Job{templates, std::move(template_name), std::move(meno), ui, "Strana 1"};
    }
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir))
            out.push_back(e.path().filename().string());
        // The order of directory_iterator is unspecified, so the names are sorted before they are
        // compared.
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path dir;
    platform::ui::ScriptedServices ui;
};

TEST_F(OutputFolder, TwoOutputsGiveTwoFilesAndTwoShows) {
    // Makes "Zoznam" the active sheet, yet the saved file must open on "Strana 1", the sheet named
    // in the Job.
    auto fill = [](Zostava& z) {
        z.activate("Zoznam");
        write_list_from_format_row(z.xlsheet(), 7, numbered_rows(2));
    };
    EXPECT_TRUE(run(job("test.XLSM", dir / "SUM.xlsm"), fill));  // the name without regard to case
    EXPECT_TRUE(run(job("Test.xlsm", dir / "SUM1.xlsm"), fill));
    EXPECT_EQ(files(), (std::vector<std::string>{"SUM.xlsm", "SUM1.xlsm"}));
    EXPECT_EQ(ui.shown(), (std::vector<fs::path>{dir / "SUM.xlsm", dir / "SUM1.xlsm"}));
    EXPECT_TRUE(ui.messages().empty());
    auto saved = Workbook::open(dir / "SUM.xlsm");
    EXPECT_EQ(saved.active_sheet().name(), "Strana 1") << "opens on its first sheet";
    EXPECT_EQ(saved.sheet("Zoznam").value(8, 1), Value(std::string("kód 2")));
}

TEST_F(OutputFolder, FailedOutputKeepsTheOldFile) {
    {
        // Content that is no workbook, so any overwriting would show.
        std::ofstream old(dir / "SUM.xlsm");
        old << "old";
    }
    struct Case {
        const char* name;
        std::string template_name;
        fs::path meno;
        std::function<void(Zostava&)> fill;
        std::string file;   // the file the message names
        std::string cause;  // part of the cause
    };
    // The message names the template when it or one of its sheets is missing, and the output file
    // when filling or saving fails.
    const Case cases[] = {
        {"missing template", "Chyba.xlsm", dir / "SUM.xlsm", [](Zostava&) {},
         (templates / "Chyba.xlsm").string(), "Šablóna sa nenašla."},
        {"missing sheet", "Test.xlsm", dir / "SUM.xlsm", [](Zostava& z) { z.activate("Vekovka"); },
         (templates / "Test.xlsm").string(), "Vekovka"},
        {"refused copy", "Test.xlsm", dir / "SUM.xlsm",
         [](Zostava& z) {
             // The merged cells reach from row 30 into row 31, so copying row 30 alone is refused
             // and the cause names the range.
             z.xlsheet().set_text(30, 1, "a");
             z.xlsheet().merge("A30:A31");
             z.xlsheet().copy_row(30, 40);
         },
         (dir / "SUM.xlsm").string(), "A30:A31"},
        {"missing folder", "Test.xlsm", dir / "VYSTUPY" / "SUM.xlsm", [](Zostava&) {},
         (dir / "VYSTUPY" / "SUM.xlsm").string(), "neexistuje"},
    };
    for (const auto& c : cases) {
        // The events of the previous case would otherwise be counted in this one.
        ui.events.clear();
        EXPECT_FALSE(run(job(c.template_name, c.meno), c.fill)) << c.name;
        ASSERT_EQ(ui.messages().size(), 1u) << c.name;
        const std::string text = ui.messages()[0];
        EXPECT_TRUE(text.starts_with("Výstup sa nepodarilo vytvoriť.")) << text;
        EXPECT_NE(text.find("Súbor: " + c.file), std::string::npos) << c.name << ": " << text;
        EXPECT_NE(text.find(c.cause), std::string::npos) << c.name << ": " << text;
        EXPECT_TRUE(ui.shown().empty()) << c.name;
        // Also proves that no partly written file stays beside the old one.
        EXPECT_EQ(files(), (std::vector<std::string>{"SUM.xlsm"})) << c.name;
        std::ifstream in(dir / "SUM.xlsm");
        std::string content((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(content, "old") << c.name;
    }
    // A folder where the template should be is no template.
    fs::create_directories(dir / "ZOSTAVY" / "Sumar.xlsm");
    ui.events.clear();
    // The path exists but is a folder, and the cause differs from that of a missing template.
    EXPECT_FALSE(
        run(Job{dir / "ZOSTAVY", "Sumar.xlsm", dir / "SUM.xlsm", ui, ""}, [](Zostava&) {}));
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>{"Výstup sa nepodarilo vytvoriť.\nSúbor: " +
                                       (dir / "ZOSTAVY" / "Sumar.xlsm").string() +
                                       "\nPríčina: Šablóna Sumar.xlsm nie je súbor."});
}

}  // namespace
