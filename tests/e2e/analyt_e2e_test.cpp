// The overview by school and the eight analytic tables of the whole sample country through the
// outputs window, read back with the independent reader and held against the summary of the same
// selection. The workbooks are kept under the build folder (e2e/) for a person to open, each with
// a picture of its first printed page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "generator.h"
#include "outputs/kriteria.h"
#include "outputs_window.h"
#include "printed.h"
#include "sample_folder.h"

namespace {

namespace fs = std::filesystem;

using e2e::find;

// The nine buttons: object name, default name, subfolder.
struct Button {
    const char* object;
    const char* meno1;
    const char* subfolder;
};
constexpr Button buttons[] = {{"Zostava2", "PREHLAD", "PREHLADY"}, {"Command4", "AN1", "SUMARE"},
                              {"Command3", "AN2a", "SUMARE"},      {"Command5", "AN2b", "SUMARE"},
                              {"Command6", "AN2c", "SUMARE"},      {"Command7", "AN3a", "SUMARE"},
                              {"Command8", "AN3b", "SUMARE"},      {"Command9", "AN3c", "SUMARE"},
                              {"Command10", "AN4", "SUMARE"}};

// Reads cells back with the independent reader. A query is "sheet!CELL", or
// "sheet!find!A=Denné;C^xxx!rows!COLUMN": the first row whose cells equal (=) or begin with (^)
// the texts, then the cell `rows` rows below it in COLUMN. Each answer is printed on a line.
constexpr const char* reader = R"(import sys, openpyxl
from openpyxl.utils import column_index_from_string as col
wb = openpyxl.load_workbook(sys.argv[1])
for q in sys.argv[2:]:
    parts = q.split('!')
    ws = wb[parts[0]]
    if len(parts) == 2:
        print(repr(ws[parts[1]].value)); continue
    conds = [(c[0], c[1], c[2:]) for c in parts[2].split(';')]
    found = None
    for r in range(1, ws.max_row + 1):
        ok = True
        for letter, op, text in conds:
            v = ws.cell(r, col(letter)).value
            s = '' if v is None else str(v)
            ok = ok and (s.rstrip() == text if op == '=' else s.startswith(text))
        if ok:
            found = r; break
    print('missing' if found is None else repr(ws.cell(found + int(parts[3]), col(parts[4])).value))
)";

struct SampleFolder : e2e::SampleFolder {
    void SetUp() override {
        e2e::SampleFolder::SetUp();
        std::ofstream(folder / "read.py") << reader;
    }

    std::vector<std::string> read_back(const fs::path& book, const std::vector<std::string>& qs) {
        std::string command =
            std::string(SK_PYTHON) + " " + (folder / "read.py").string() + " " + book.string();
        for (const auto& q : qs) command += " '" + q + "'";
        command += " > " + (folder / "read.txt").string();
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(folder / "read.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        EXPECT_EQ(lines.size(), qs.size());
        lines.resize(qs.size());
        return lines;
    }

    std::vector<fs::path> outputs() const {
        std::vector<fs::path> files;
        for (const char* sub : {"SUMARE", "PREHLADY"})
            for (const auto& e : fs::directory_iterator(folder / "VYSTUPY" / sub))
                files.push_back(e.path());
        return files;
    }
};

TEST_F(SampleFolder, OverviewAndAnalyticTablesOfTheCountry) {
    e2e::OutputsWindow opened(folder, ui);
    data::Program& program = opened.program;
    outputs::Vystupy& window = *opened.window;

    // A selection without schools: every button stops at the count.
    const char* lists[] = {"List1", "List2", "List3", "List4"};
    const int empty_items[] = {1, 5, 3, 4};  // Bratislava, boarding special, church, Ukrainian
    for (int i = 0; i < 4; ++i)
        find<QListWidget>(window.page(1), lists[i])->item(empty_items[i])->setSelected(true);
    window.pages()->setCurrentIndex(1);
    ASSERT_EQ(program.workspace.count("pom"), 0);
    ui.events.clear();
    for (const Button& b : buttons) find<QPushButton>(window.page(2), b.object)->click();
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>(std::size(buttons), outputs::no_school_message));
    EXPECT_EQ(ui.events.size(), std::size(buttons));

    // The whole country; Cancel in the name prompt makes nothing.
    window.pages()->setCurrentIndex(0);
    for (const char* list : lists) find<QListWidget>(window.page(1), list)->clearSelection();
    window.pages()->setCurrentIndex(1);
    ui.events.clear();
    for (const Button& b : buttons) find<QPushButton>(window.page(2), b.object)->click();
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>(std::size(buttons),
                                       "Nezadali ste žiadne meno súboru, nepracujem!"));
    EXPECT_TRUE(outputs().empty());

    // The summary, the overview with every field of study, and the eight tables.
    ui.events.clear();
    ui.accept_prompt_defaults = true;
    ui.yes_no_answers = {false, true};
    find<QPushButton>(window.page(2), "zostava1")->click();
    for (const Button& b : buttons) find<QPushButton>(window.page(2), b.object)->click();
    EXPECT_TRUE(ui.messages().empty()) << testing::PrintToString(ui.messages());
    const fs::path vystupy = folder / "VYSTUPY";
    const fs::path sum = vystupy / "SUMARE" / "SUM.xlsm";
    ASSERT_TRUE(fs::exists(sum));
    std::map<std::string, fs::path> books;
    for (const Button& b : buttons) {
        const fs::path book = vystupy / b.subfolder / (std::string(b.meno1) + ".xlsm");
        ASSERT_TRUE(fs::exists(book)) << book;
        fs::copy_file(book, kept / book.filename(), fs::copy_options::overwrite_existing);
        books[b.meno1] = book;
    }
    EXPECT_EQ(ui.shown().size(), std::size(buttons) + 1);
    std::vector<fs::path> kept_books;
    for (const auto& [name, book] : books) kept_books.push_back(kept / book.filename());
    // The overview's caption rows say what every column holds, and print every word whole, as
    // do its criteria texts.
    const fs::path script = folder / "captions.py";
    std::ofstream(script) << "import sys, openpyxl\n"
                             "from openpyxl.utils import get_column_letter as letter\n"
                             "ws = openpyxl.load_workbook(sys.argv[1])['Strana 1']\n"
                             "for c in range(1, 74):\n"
                             "    if not ws.cell(21, c).value: print('uncaptioned', letter(c))\n"
                             "cells = [(r, c) for r in range(20, 24) for c in range(1, 74)]\n"
                             "cells += [(r, c) for r in range(3, 20) for c in (2, 4, 5, 8)]\n"
                             "for r, c in cells:\n"
                             "    for word in str(ws.cell(r, c).value or '').split():\n"
                             "        print(word)\n";
    const std::string command = std::string(SK_PYTHON) + " " + script.string() + " " +
                                (kept / "PREHLAD.xlsm").string() + " > " +
                                (folder / "captions.txt").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::string> caption_words;
    std::ifstream captions(folder / "captions.txt");
    for (std::string line; std::getline(captions, line);) {
        EXPECT_NE(line.rfind("uncaptioned", 0), 0u) << line;
        caption_words.push_back(line);
    }
    if (auto printed = e2e::print(kept_books, folder)) {
        for (const fs::path& book : kept_books)
            EXPECT_EQ(e2e::unreadable((*printed)[book]), std::vector<std::string>{}) << book;
        const auto& words = (*printed)[kept / "PREHLAD.xlsm"].words;
        for (const std::string& word : caption_words)
            EXPECT_TRUE(words.count(word)) << "a caption word broken or cut: " << word;
    }

    // The summary's totals: day form ordinary and special classes of table 11 (the groups of
    // the schools' own total records), schools, tables 06 and 07.
    const std::string xxx_day = "Odbory!find!A=D;D=False;E^xxx!1!";
    const std::string xxx_special = "Odbory!find!A=D;D=True;E^xxx!1!";
    const auto s = read_back(sum, {"Strana 1!BF4", "Strana 1!BF9", "Strana 1!BA58", "Strana 1!W102",
                                   xxx_day + "C", xxx_day + "E", xxx_day + "G", xxx_special + "G"});
    for (const auto& v : s) EXPECT_NE(v, "missing");

    // The overview's part-B and table-11 sums need both records of a form; those of the planted
    // faults' schools are held against the summary of one region below.
    const auto p =
        read_back(books["PREHLAD"], {"Strana 1!C26", "Strana 1!E24", "Strana 1!A26", "Odbory1!A9"});
    EXPECT_EQ(p[0], s[0]);
    EXPECT_EQ(p[1], s[2]);
    EXPECT_EQ(p[2], "'Počet vybraných škôl'");
    EXPECT_EQ(p[3], "'Okres'");

    const auto a1 = read_back(books["AN1"], {"Anal 1!F1", "Anal 1!find!A^Celkom kraj!0!C",
                                             "Anal 1!find!A^Celkom kraj!0!J"});
    EXPECT_EQ(a1[0], s[0]);
    EXPECT_EQ(a1[1], s[0]);
    EXPECT_EQ(a1[2], s[1]);

    // The "celkom" row of the first block: day form, ordinary classes.
    const std::string celkom = "!find!A=Denné;B=bežné;C=celkom!0!";
    for (const char* name : {"AN2a", "AN2b", "AN2c"}) {
        const auto a = read_back(books[name], {std::string("Anal 2") + celkom + "E"});
        EXPECT_EQ(a[0], s[4]) << name;
    }
    EXPECT_EQ(read_back(books["AN3c"], {"Anal 3" + celkom + "E"})[0], s[5]);
    EXPECT_EQ(read_back(books["AN4"], {"Anal 4" + celkom + "E"})[0], s[4]);
    // Integrated and placed pupils of the first category together: every day-form pupil of it
    // (the sample has no school of kind "500").
    const std::string first_category = ";C=celkom;D=intelektovo nadaní!0!E";
    const auto integrated =
        read_back(books["AN3a"], {"Anal 3!find!A=Denné;B=ind.integr." + first_category});
    const auto placed =
        read_back(books["AN3b"], {"Anal 3!find!A=Denné;B=zaradení" + first_category});
    auto number = [](const std::string& text) { return text == "missing" ? 0.0 : std::stod(text); };
    EXPECT_EQ(number(integrated[0]) + number(placed[0]), number(s[6]) + number(s[7]));

    // One region without planted faults on its day-form ordinary records: the overview's totals
    // of tables 07 and 11 are the summary's.
    window.pages()->setCurrentIndex(0);
    auto* territory = find<QListWidget>(window.page(1), "List1");
    territory->clearSelection();
    territory->item(8)->setSelected(true);  // Košický kraj
    window.pages()->setCurrentIndex(1);
    ui.yes_no_answers = {false, false};
    find<QPushButton>(window.page(2), "zostava1")->click();
    find<QPushButton>(window.page(2), "Zostava2")->click();
    const auto rs = read_back(sum, {"Strana 1!BF4", "Strana 1!W102", xxx_day + "C"});
    const auto rp = read_back(books["PREHLAD"], {"Strana 1!C26", "Strana 1!V24", "Strana 1!AF24"});
    EXPECT_EQ(rp, rs);
    EXPECT_NE(rs[0], s[0]);
}

}  // namespace
