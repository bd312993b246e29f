// The road of "Sumárny výstup" and "Vytlač výkaz" on the sample folder, through the outputs
// window as a user drives it. The workbooks are kept under the build folder (e2e/) for a person
// to open, each with a picture of its first printed page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/datareg.h"
#include "app/start.h"
#include "generator.h"
#include "outputs/jednotka.h"
#include "outputs_window.h"
#include "platform/sheet/workbook.h"
#include "platform/ui/qt_services.h"
#include "printed.h"
#include "sample_folder.h"

namespace {

namespace fs = std::filesystem;

using e2e::find;

struct SampleFolder : e2e::SampleFolder {
    // Reads cells back with the independent reader: one "sheet!cell" a line, its value printed.
    std::string read_back(const fs::path& book, const std::string& cells) {
        fs::path script = folder / "read.py";
        std::ofstream(script) << "import sys, openpyxl\n"
                                 "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                 "for ref in sys.argv[2:]:\n"
                                 "    sheet, cell = ref.split('!')\n"
                                 "    print(repr(wb[sheet][cell].value))\n";
        fs::path out = folder / "read.txt";
        std::string command = std::string(SK_PYTHON) + " " + script.string() + " " + book.string() +
                              " " + cells + " > " + out.string();
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(out);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(SampleFolder, SummaryOfTheCountryAndOneSchoolsReport) {
    e2e::OutputsWindow opened(folder, ui);
    data::Program& program = opened.program;
    data::WindowValues& values = opened.values;
    outputs::Vystupy& window = *opened.window;
    window.grab().save(QString::fromStdString((kept / "vystupy_1.png").string()));
    window.pages()->setCurrentIndex(1);  // leaving the criteria page: the whole country
    window.grab().save(QString::fromStdString((kept / "vystupy_2.png").string()));

    ui.yes_no_answers = {true};  // also every field of study
    ui.prompt_answers = {"SUM"};
    find<QPushButton>(window.page(2), "zostava1")->click();
    const fs::path sum = folder / "VYSTUPY" / "SUMARE" / "SUM.xlsm";
    ASSERT_TRUE(fs::exists(sum)) << testing::PrintToString(ui.messages());
    fs::copy_file(sum, kept / "SUM.xlsm", fs::copy_options::overwrite_existing);

    window.pages()->setCurrentIndex(3);
    auto* skoly = find<QTreeWidget>(window.page(4), "skoly");
    ASSERT_GT(skoly->topLevelItemCount(), 800);
    window.grab().save(QString::fromStdString((kept / "vystupy_4.png").string()));
    skoly->topLevelItem(0)->setSelected(true);
    std::string code = values.kodsko.substr(0, values.kodsko.find_last_not_of(' ') + 1);
    ui.accept_prompt_defaults = true;
    find<QPushButton>(window.page(4), "Vytlac")->click();
    const fs::path one = folder / "VYSTUPY" / "JEDNOTKY" / ("J" + code + ".xlsm");
    ASSERT_TRUE(fs::exists(one)) << testing::PrintToString(ui.messages());
    fs::copy_file(one, kept / one.filename(), fs::copy_options::overwrite_existing);

    EXPECT_TRUE(ui.messages().empty()) << testing::PrintToString(ui.messages());
    EXPECT_EQ(ui.shown(), (std::vector<fs::path>{sum, one}));

    // Both open on their first sheet; the independent reader finds every school of the country
    // counted on the summary.
    for (const fs::path& book : {sum, one})
        EXPECT_EQ(platform::sheet::Workbook::open(book).active_sheet().name(), "Strana 1");
    const auto schools = program.workspace.count("bqn");
    EXPECT_EQ(read_back(sum, "'Strana 1!BF4'"), std::to_string(schools) + "\n");

    // Printed, every page reads, and the whole stays within the form's pages.
    const fs::path kept_sum = kept / "SUM.xlsm", kept_one = kept / one.filename();
    if (auto printed = e2e::print({kept_sum, kept_one}, folder)) {
        for (const fs::path& book : {kept_sum, kept_one})
            EXPECT_EQ(e2e::unreadable((*printed)[book]), std::vector<std::string>{}) << book;
        EXPECT_LE((*printed)[kept_sum].pages, 120);  // the fields of study two pages wide
        EXPECT_LE((*printed)[kept_one].pages, 12);
    }
}

// A finished workbook goes to the desktop's opener (a stand-in first on the path); with no
// opener the user learns where the workbook is saved.
TEST_F(SampleFolder, FinishedWorkbookGoesToTheDesktopOrItsPlaceIsShown) {
    platform::ui::QtServices dialogs;
    data::Program program(folder, dialogs);
    ASSERT_TRUE(app::start_up(program));
    app::DATAREG(program);
    const std::string kodsko = platform::table::as_text(
        program.workspace.query("SELECT kodsko FROM bqn ORDER BY rowid LIMIT 1").at(0).at(0));

    const fs::path bin = folder / "bin", handed = folder / "handed.txt";
    fs::create_directories(bin);
    const std::string saved_path = std::getenv("PATH");
    for (const bool opener : {true, false}) {
        SCOPED_TRACE(opener ? "stand-in opener" : "no opener");
        fs::remove(handed);
        fs::remove(bin / "xdg-open");
        if (opener) {
            std::ofstream(bin / "xdg-open")
                << "#!/bin/sh\nprintf '%s' \"$1\" > '" << handed.string() << "'\n";
            fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        }
        std::vector<std::string> messages;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages.push_back(box->text().toStdString());
                box->accept();
            }
        });
        answer.start(5);
        const fs::path meno = folder / "VYSTUPY" / "JEDNOTKY" / "J_opener.xlsm";
        setenv("PATH", bin.c_str(), 1);
        EXPECT_TRUE(outputs::JEDNOTKA(program, kodsko, meno));
        setenv("PATH", saved_path.c_str(), 1);

        EXPECT_TRUE(fs::exists(meno));
        std::ifstream in(handed);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), opener ? meno.string() : "");
        EXPECT_EQ(messages, opener
                                ? std::vector<std::string>{}
                                : std::vector<std::string>{platform::ui::saved_file_message(meno)});
    }
}

}  // namespace
