// The regular yearbook tables of the sample country through the yearbook page, as a user drives
// it: "Stredné odborné školy", then every regular table under its default name. The workbooks
// are kept under the build folder (e2e/rocenka/) for a person to open, each with a picture of
// its first printed page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "generator.h"
#include "outputs_window.h"
#include "printed.h"
#include "sample_folder.h"
#include "yearbook/rocenka.h"
#include "yearbook/stranky.h"
#include "yearbook/vyber.h"

namespace {

namespace fs = std::filesystem;

// The national total of each written block: sheet row and the figure in column B.
std::map<int, double> national_rows(const fs::path& folder, const fs::path& book,
                                    const std::string& sheet, int column = 2) {
    // The workbook is read back from disk by a Python process, so the test sees the saved file and
    // not the program's memory. The script and its output lie in the sample folder, which TearDown
    // removes, and each call overwrites them.
    const fs::path script = folder / "national.py";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before it runs. The escape keeps the script plain ASCII, and strip() lets a padded country
    // name match. row[-1] is the column asked for: 2 gives B, 4 gives D.
    std::ofstream(script) << "import sys, openpyxl\n"
                             "ws = openpyxl.load_workbook(sys.argv[1])[sys.argv[2]]\n"
                             "for row in ws.iter_rows(min_col=1, max_col=int(sys.argv[3])):\n"
                             "    a, b = row[0], row[-1]\n"
                             "    if isinstance(a.value, str) and a.value.strip() == "
                             "'Slovensk\\u00e1 republika':\n"
                             "        print(a.row, b.value)\n";
    const fs::path out = folder / "national.txt";
    const std::string command = std::string(SK_PYTHON) + " " + script.string() + " " +
                                book.string() + " " + sheet + " " + std::to_string(column) + " > " +
                                out.string();
    // EXPECT and not ASSERT, because gtest's ASSERT macros can only stand in a function that
    // returns void.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    // Keyed and sorted by sheet row, which the callers rely on for lower_bound and begin. Reading
    // ends at the first pair that is not a row and a number, so the figures have to be plain
    // numbers in the sheet; openpyxl gives a formula as its text.
    std::map<int, double> rows;
    std::ifstream in(out);
    int row = 0;
    double value = 0;
    while (in >> row >> value) rows[row] = value;
    return rows;
}

// Figure s1 of each block's national total, computed here from the working tables.
struct Expected {
    std::string procedure;
    std::string sheet;
    // In ascending order of heading row, since the test takes the next entry's row as the end of a
    // block.
    std::vector<std::pair<int, std::string>> blocks;  // heading row, SELECT of the figure
};

std::vector<Expected> expected() {
    // The conditions start with a space and name the table as t, so that they can be put straight
    // behind the text that from() builds.
    const std::string kind = " WHERE substr(t.druhsk, 1, 1) = '4'";
    const std::string day = kind + " AND t.formas = 'D' AND t.special = 0";
    const std::string ext = kind + " AND t.formas = 'E'";
    // The figure "1" counts records. coalesce turns the NULL that sum gives over no records into
    // 0, the figure expected of a block that is not written. `where` may also start with a JOIN,
    // as in the first block of tab1.
    auto from = [](const std::string& table, const std::string& figure, const std::string& where) {
        return "SELECT coalesce(sum(" + figure + "), 0) FROM " + table + " t" + where;
    };
    std::vector<Expected> out = {
        {"tab1",
         "Tab1",
         {{1,
           from("bqn", "1",
                " JOIN bqna a ON a.kodsko = t.kodsko" + kind + " AND substr(t.pozn, 1, 1) = '1'")},
          {40, from("bqn", "1", kind + " AND substr(t.pozn, 1, 1) = '1'")}}},
        {"tab2", "Tab2", {{1, from("bqna", "p0501_01", kind)}}},
        {"tab3",
         "Tab3",
         {{1, from("bqnb", "p0712_09", day)},
          {37, from("bqnb", "p0701_09", day)},
          {73, from("bqnb", "p0702_09", day)},
          {109, from("bqnb", "p0704_09", day)},
          {145, from("bqnb", "p0705_09", day)},
          {181, from("bqnb", "p0709_09 + p0710_09", day)}}},
        {"tab5",
         "Tab5",
         {{1, from("bqnc", "p1101_19", day + " AND t.p1100_a = 'xxxxxxx'")},
          {39, from("bqnc", "p1101_21", day + " AND t.p1100_a = 'xxxxxxx'")}}},
        {"tab6", "Tab6", {{1, from("bqnb", "p0910_01 + p1000_01", day)}}},
        {"tab7", "Tab7", {{1, from("bqnb", "p0910_01 + p1000_01 - p0812_08", day)}}},
        {"tab8",
         "Tab8",
         {{1, from("bqna", "p0101_01", kind)}, {38, from("bqna", "p0102_01", kind)}}},
        {"tab10", "Tab10", {{1, from("bqnb", "p0712_09", ext + " AND t.p0712_09 > 0")}}},
    };
    // The order is that of the blocks in the sheet: the loop below gives each kind its heading row
    // by its place here.
    const char* kinds[] = {"3G8", "3G6", "3GX", "3VX", "4VX", "5VX", "6V8", "6VX", "2VX", "1PX"};
    Expected tab4{"tab4",
                  "Tab4",
                  {{1, from("bqnc", "p1101_01", day + " AND t.p1100_a = 'xxxxxxx'")},
                   {38, from("bqnc", "p1101_01",
                             day + " AND substr(t.p1100_e, 1, 1) = '2' AND t.p1100_a <> "
                                   "'xxxxxxx'")}}};
    Expected tab11{"tab11",
                   "Tab11",
                   {{1, from("bqnc", "p1101_01", ext + " AND t.p1100_a = 'xxxxxxx'")},
                    {38, from("bqnc", "p1101_01",
                              ext + " AND substr(t.p1100_e, 1, 1) = '2' AND t.p1100_a <> "
                                    "'xxxxxxx'")}}};
    // Blocks are 37 rows apart, so the first kind follows the block at 38. The ten kinds take 75,
    // 112 and so on up to 408, which leaves heading at 445, the row of the next block of tab4.
    int heading = 75;
    for (const char* k : kinds) {
        const std::string of_kind = " AND t.p1100_c = '" + std::string(k) + "'";
        tab4.blocks.push_back({heading, from("bqnc", "p1101_01", day + of_kind)});
        tab11.blocks.push_back({heading, from("bqnc", "p1101_01", ext + of_kind)});
        heading += 37;
    }
    tab4.blocks.push_back(
        {445, from("bqnc", "p1101_03", day + " AND t.p1100_a = 'xxxxxxx' AND t.p1101_03 > 0")});
    tab4.blocks.push_back({482, from("bqnc", "p1101_23", day + " AND t.p1100_a = 'xxxxxxx'")});
    out.push_back(tab4);
    out.push_back(tab11);
    return out;
}

struct SampleFolder : e2e::SampleFolder {
    // Set in the constructor because SetUp creates the folder `kept` names. create_directories
    // makes the parent as well, where the pictures of the window are saved.
    SampleFolder() { kept /= "rocenka"; }
};

TEST_F(SampleFolder, RegularAndSpecialTablesAgreeWithTheWorkingTables) {
    e2e::OutputsWindow opened(folder, ui);
    data::Program& program = opened.program;
    outputs::Vystupy& window = *opened.window;
    // The tab index counts from 0 and page() from 1, so index 4 goes with page(5), and index 5
    // with page(6) further down.
    window.pages()->setCurrentIndex(4);
    window.page(5)->findChild<QButtonGroup*>("Optiongroup1")->button(2)->click();
    window.grab().save(QString::fromStdString((kept.parent_path() / "vystupy_5.png").string()));
    // The queries of expected() take school kinds starting with 4. With another selection every
    // comparison below would set different schools against each other, so the test stops here.
    ASSERT_EQ(program.predruh, R"(("4"))");

    ui.accept_prompt_defaults = true;
    for (const Expected& table : expected()) {
        SCOPED_TRACE(table.procedure);
        std::string object;
        // The button's object name and the workbook's name come from the program's own button
        // list, looked up by page and procedure. If several buttons matched, the last would count.
        std::string meno1;
        for (const auto& b : yearbook::yearbook_buttons())
            if (b.page == 5 && b.procedure == table.procedure) object = b.object, meno1 = b.meno1;
        window.page(5)->findChild<QPushButton*>(QString::fromStdString(object))->click();
        const fs::path book = folder / "VYSTUPY" / "PUBLIKACIE" / (meno1 + ".xlsm");
        ASSERT_TRUE(fs::exists(book)) << testing::PrintToString(ui.messages());
        fs::copy_file(book, kept / book.filename(), fs::copy_options::overwrite_existing);

        const auto rows = national_rows(folder, book, table.sheet);
        // A block owns the rows from its heading up to the next heading; the last one runs to 1 <<
        // 20, the row limit of an xlsx sheet. In tab8, with headings at 1 and 38, a total found at
        // row 40 for the first block belongs to the second, so the first counts as not written.
        for (std::size_t b = 0; b < table.blocks.size(); ++b) {
            const int first = table.blocks[b].first;
            const int next = b + 1 < table.blocks.size() ? table.blocks[b + 1].first : 1 << 20;
            const double figure =
                platform::table::as_double(program.workspace.query(table.blocks[b].second)[0][0]);
            auto found = rows.lower_bound(first);
            if (found == rows.end() || found->first >= next) {
                // A block may be missing only when the working tables give 0 for it.
                EXPECT_EQ(figure, 0) << "block at row " << first << " not written";
                continue;
            }
            EXPECT_EQ(found->second, figure) << "block at row " << first;
        }
    }
    EXPECT_TRUE(ui.messages().empty()) << testing::PrintToString(ui.messages());
    // Counted before any further button is clicked, so the number speaks of the tables of
    // expected() alone.
    EXPECT_EQ(ui.shown().size(), expected().size());

    // The field-of-study tables of each founder group: the country's pupils over the records
    // whose field and language the code lists know.
    const std::string fields =
        " t JOIN ciselnik_odborst o ON o.kod = t.p1100_a JOIN "
        "ciselnik_jazykst j ON j.kod = t.p1100_e WHERE substr(t.druhsk, 1, "
        "1) = '4' AND t.p1100_a <> 'xxxxxxx' AND ";
    // The letter is the last one of the workbook's name. S is whatever V and C leave over, so no
    // record falls into two groups; a code added to V or C has to be added to the list of S too.
    const std::pair<const char*, const char*> founders[] = {
        {"V", "t.formaz IN ('801', '802', '803', '321')"},
        {"C", "t.formaz = '721'"},
        {"S", "t.formaz NOT IN ('801', '802', '803', '321', '721')"}};
    for (const auto& b : yearbook::yearbook_buttons()) {
        if (b.page != 5 || (b.procedure != "tab9" && b.procedure != "tab12")) continue;
        SCOPED_TRACE(b.meno1);
        window.page(5)->findChild<QPushButton*>(QString::fromStdString(b.object))->click();
        const fs::path book = folder / "VYSTUPY" / "PUBLIKACIE" / (b.meno1 + ".xlsm");
        ASSERT_TRUE(fs::exists(book)) << testing::PrintToString(ui.messages());
        fs::copy_file(book, kept / book.filename(), fs::copy_options::overwrite_existing);
        std::string founder;
        for (auto [letter, test] : founders)
            if (b.meno1.back() == letter[0]) founder = test;
        const std::string form =
            b.procedure == "tab9" ? "t.formas = 'D' AND t.special = 0 AND " : "t.formas = 'E' AND ";
        const double figure = platform::table::as_double(program.workspace.query(
            "SELECT coalesce(sum(t.p1101_01), 0) FROM bqnc" + fields + form + founder)[0][0]);
        // These tables have the figure compared here in column D. The sheet is named without the
        // founder's letter, which only the workbook's name carries.
        const auto rows = national_rows(folder, book, b.procedure == "tab9" ? "Tab9" : "Tab12", 4);
        // A founder group without pupils may have no national row at all, and that counts as 0.
        EXPECT_EQ(rows.empty() ? 0.0 : rows.begin()->second, figure);
    }

    // The special-school selection of the whole country has every disability group.
    window.pages()->setCurrentIndex(5);
    window.page(6)->findChild<QButtonGroup*>("Optiongroup2")->button(5)->click();
    window.grab().save(QString::fromStdString((kept.parent_path() / "vystupy_6.png").string()));
    std::vector<std::string> groups;
    for (const auto& r : program.workspace.query(std::string("SELECT DISTINCT postih FROM ") +
                                                 yearbook::selection_table + " ORDER BY 1"))
        groups.push_back(platform::table::as_text(r[0]));
    EXPECT_EQ(groups, (std::vector<std::string>{"2", "3", "5", "8", "9", "M", "N", "S", "T", "Z"}));

    // Every special table of that selection; the first block's national total (s1) against the
    // working tables joined with the selection, a school counted once per selection row.
    const fs::path kept_sp = fs::path(SK_BINARY_DIR) / "e2e" / "rocenka_sp";
    // SetUp creates only `kept`. The special tables need a folder of their own because their
    // workbooks have the same names as the regular ones and would overwrite them.
    fs::create_directories(kept_sp);
    const std::string sel =
        std::string(" t JOIN ") + yearbook::selection_table + " s ON s.kodsko = t.kodsko WHERE ";
    // The selection can hold a school's ordinary and special classes as separate rows; this ties
    // each record to the row of its own sort.
    const std::string same = "t.special = s.special";
    const std::string totals = same + " AND t.formas = 'D' AND t.p1100_a = 'xxxxxxx'";
    std::vector<std::tuple<std::string, std::string, std::string>> special = {
        {"Command1", "Tab1", "SELECT count(*) FROM bqn" + sel + "substr(t.pozn, 1, 1) = '1'"},
        {"Command2", "Tab2", "SELECT sum(p0501_01) FROM bqna" + sel + "s.special = 0"},
        {"Command3", "Tab3", "SELECT sum(p0712_09) FROM bqnb" + sel + same},
        {"Command4", "Tab4", "SELECT sum(p1101_01) FROM bqnc" + sel + totals},
        {"Command5", "Tab5", "SELECT sum(p1101_19) FROM bqnc" + sel + totals},
        {"Command6", "Tab6", "SELECT sum(p0910_01 + p1000_01) FROM bqnb" + sel + same},
        {"Command7", "Tab7", "SELECT sum(p0910_01 + p1000_01 - p0812_08) FROM bqnb" + sel + same},
        {"Command8", "Tab8", "SELECT sum(p0101_01) FROM bqna" + sel + "s.special = 0"},
    };
    // DISTINCT leaves one row for each school and sort of class, so a school with several
    // disability groups in the selection is counted once here, unlike in the joins through `sel`.
    const std::string field_records =
        " JOIN ciselnik_odborst o ON o.kod = t.p1100_a JOIN ciselnik_jazykst j ON j.kod = "
        "t.p1100_e JOIN (SELECT DISTINCT kodsko, special FROM " +
        std::string(yearbook::selection_table) +
        ") s ON s.kodsko = t.kodsko AND s.special = t.special WHERE t.formas = 'D' AND t.p1100_a "
        "<> 'xxxxxxx' AND ";
    for (const auto& [letter, test] : founders)
        special.push_back(
            {std::string("Command") + (letter[0] == 'V'   ? "9"
                                       : letter[0] == 'C' ? "10"
                                                          : "11"),
             std::string("Tab9") + letter,
             "SELECT coalesce(sum(t.p1101_01), 0) FROM bqnc t" + field_records + test});
    for (const auto& [object, name, figure] : special) {
        // "Tab9V" is cut to the sheet name "Tab9", while the workbook keeps the letter as
        // ROC_Tab9V.xlsm. The fifth letter also marks the tables whose figure is in column D.
        const std::string sheet = name.substr(0, 4);
        SCOPED_TRACE(sheet);
        const fs::path book = folder / "VYSTUPY" / "PUBLIKACIE" / ("ROC_" + name + ".xlsm");
        ui.yes_no_answers = {true};  // the regular table of that name is there
        window.page(6)->findChild<QPushButton*>(QString::fromStdString(object))->click();
        ASSERT_TRUE(fs::exists(book)) << testing::PrintToString(ui.messages());
        fs::copy_file(book, kept_sp / book.filename(), fs::copy_options::overwrite_existing);
        const auto rows = national_rows(folder, book, sheet, name.size() > 4 ? 4 : 2);
        EXPECT_EQ(rows.empty() ? 0.0 : rows.begin()->second,
                  platform::table::as_double(program.workspace.query(figure)[0][0]));
    }
    EXPECT_TRUE(ui.messages().empty()) << testing::PrintToString(ui.messages());

    // Every page of every table reads; a picture of the first page of each table's own sheet, the
    // regular and the special tables each in their folder.
    std::vector<fs::path> books;
    // Neither folder is emptied before a run, so workbooks left there by an earlier run are
    // printed and checked too.
    for (const fs::path& dir : {kept, kept_sp})
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".xlsm") books.push_back(entry.path());
    const auto printed = e2e::print(books, folder);
    // Without printed pages the test ends here without failing, and the checks of the figures
    // above still stand.
    if (!printed) return;
    for (const auto& [book, pages] : *printed)
        EXPECT_EQ(e2e::unreadable(pages), std::vector<std::string>{}) << book;
    const auto bytes = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const auto& entry : fs::directory_iterator(kept_sp)) {
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(entry.path().filename().string());
        // The pictures are paired by file name across the two folders. Equal bytes would mean that
        // a special table prints just like the regular table of its name.
        ASSERT_TRUE(fs::exists(kept / entry.path().filename()));
        EXPECT_NE(bytes(entry.path()), bytes(kept / entry.path().filename()));
    }
}

}  // namespace
