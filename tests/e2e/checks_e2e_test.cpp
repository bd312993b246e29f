// The check roads on the sample folder, through the check windows as a user drives them: the
// complete batch check of the whole country, one school's check and the record counts. The list
// of planted faults is the oracle. The workbooks are kept under the build folder (e2e/) for a
// person to open, each with a picture of its first printed page.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "app/datareg.h"
#include "app/start.h"
#include "checks/kontrol1.h"
#include "checks/kontrol2.h"
#include "faults.h"
#include "generator.h"
#include "outputs/jednotka.h"
#include "platform/table/dbf.h"
#include "platform/table/files.h"
#include "printed.h"
#include "sample_folder.h"

namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;
using ::testing::IsSubsetOf;
using Codes = std::map<std::string, std::set<std::string>>;  // school -> error codes

using e2e::application;

std::string trimmed(const std::string& s) {
    const auto end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string part; std::getline(in, part, separator);) out.push_back(part);
    return out;
}

bool completeness(const std::string& code) {
    return code == "I00100" || code == "I00101";
}

// The codes each planted school must show, from the list the sample folder was built with.
Codes planted() {
    Codes out;
    for (const auto& fault : sample::parse_planted(sample::planted_faults_tsv()))
        for (const std::string& code : fault.finds) out[fault.kodsko].insert(code);
    return out;
}

// The schools of the error table with their codes (`kodsko` in a batch run only).
Codes error_table(data::Program& program, const std::string& school = {}) {
    Codes out;
    const std::string columns = school.empty() ? "kodsko, oznac" : "oznac";
    for (const auto& row : program.workspace.query("SELECT " + columns + " FROM chybove")) {
        const std::string code = trimmed(platform::table::as_text(row.back()));
        out[school.empty() ? trimmed(platform::table::as_text(row[0])) : school].insert(code);
    }
    return out;
}

struct CheckRoads : ::testing::Test {
    static inline fs::path folder;
    static inline platform::ui::ScriptedServices* ui = nullptr;
    static inline data::Program* program = nullptr;
    static inline Codes expected;
    const fs::path kept = fs::path(SK_BINARY_DIR) / "e2e";
    data::WindowValues values;
    checks::CheckHooks hooks;

    static void SetUpTestSuite() {
        application();
        folder =
            fs::temp_directory_path() / ("checks_e2e_" + std::to_string(std::random_device{}()));
        e2e::write_sample(folder);
        ui = new platform::ui::ScriptedServices;
        ui->accept_prompt_defaults = true;
        program = new data::Program(folder, *ui);
        ASSERT_TRUE(app::start_up(*program));
        app::DATAREG(*program);
        expected = planted();
    }
    static void TearDownTestSuite() {
        delete program;
        delete ui;
        fs::remove_all(folder);
    }
    void SetUp() override {
        ui->events.clear();
        hooks.jednotka = outputs::JEDNOTKA;
        hooks.bqn_order = app::bqn_order;
        fs::create_directories(kept);
    }

    // Keeps a written workbook under the build folder with a picture of its first printed page;
    // returns its page count, 0 where nothing can print here. Every page reads.
    int keep(const fs::path& book, const std::string& name) {
        EXPECT_TRUE(fs::exists(book)) << testing::PrintToString(ui->messages());
        if (!fs::exists(book)) return 0;
        fs::copy_file(book, kept / name, fs::copy_options::overwrite_existing);
        const fs::path work = folder / ("print_" + fs::path(name).stem().string());
        fs::create_directories(work);
        auto printed = e2e::print({kept / name}, work);
        fs::remove_all(work);
        if (!printed) return 0;
        EXPECT_EQ(e2e::unreadable((*printed)[kept / name]), std::vector<std::string>{}) << name;
        return (*printed)[kept / name].pages;
    }

    // The active sheet's rows from first_row on, read by the independent reader: one line a
    // row, the cells of columns A to K separated by tabs, an empty cell as "".
    static std::vector<std::vector<std::string>> read_rows(const fs::path& book, int first_row) {
        fs::path script = folder / "rows.py";
        std::ofstream(script)
            << "import sys, openpyxl\n"
               "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
               "for row in ws.iter_rows(min_row=int(sys.argv[2]), max_col=11,\n"
               "                        values_only=True):\n"
               "    print('\\t'.join('' if v is None else str(v) for v in row))\n";
        fs::path out = folder / "rows.txt";
        const std::string command = std::string(SK_PYTHON) + " " + script.string() + " " +
                                    book.string() + " " + std::to_string(first_row) + " > " +
                                    out.string();
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(out);
        std::vector<std::vector<std::string>> rows;
        for (std::string line; std::getline(in, line);) {
            auto cells = split(line, '\t');
            cells.resize(11);
            rows.push_back(cells);
        }
        return rows;
    }

    // Clicks a check type of the batch window with the other options at their start values.
    void batch_click(int check_type) {
        checks::Kontrol2 window(*program, values, hooks);
        window.group("Kontrol1")->button(check_type)->click();
    }
};

// The schools whose codes differ, each as "school: found {..}, planted {..}".
std::vector<std::string> differences(const Codes& found, const Codes& planted) {
    std::set<std::string> all;
    for (const Codes* codes : {&found, &planted})
        for (const auto& entry : *codes) all.insert(entry.first);
    std::vector<std::string> out;
    for (const std::string& school : all) {
        const auto f = found.find(school);
        const auto p = planted.find(school);
        const std::set<std::string> none;
        const auto& got = f == found.end() ? none : f->second;
        const auto& want = p == planted.end() ? none : p->second;
        if (got != want)
            out.push_back(school + ": found " + testing::PrintToString(got) + ", planted " +
                          testing::PrintToString(want));
    }
    return out;
}

std::set<std::string> schools(const Codes& codes) {
    std::set<std::string> out;
    for (const auto& entry : codes) out.insert(entry.first);
    return out;
}

// The planted schools' codes without (or only) the completeness codes.
Codes only(const Codes& codes, bool completeness_codes) {
    Codes out;
    for (const auto& [school, set] : codes)
        for (const std::string& code : set)
            if (completeness(code) == completeness_codes) out[school].insert(code);
    return out;
}

TEST_F(CheckRoads, CompleteBatchCheckOfTheCountryFindsEveryPlantedFaultAndNoOther) {
    batch_click(1);
    const fs::path book = folder / "CHYBY.xlsm";
    ASSERT_TRUE(fs::exists(book)) << testing::PrintToString(ui->messages());
    const int pages = keep(book, "CHYBY.xlsm");
    if (e2e::can_print()) {
        EXPECT_GT(pages, 0);
    }
    EXPECT_LE(pages, 50);  // at a readable size
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    EXPECT_EQ(ui->shown(), std::vector<fs::path>{book});

    // The error table: exactly the planted codes, school by school.
    const Codes table = error_table(*program);
    EXPECT_THAT(differences(table, only(expected, false)), IsEmpty());
    EXPECT_THAT(schools(table), IsSubsetOf(schools(expected)));

    // The list: each school line ("***" with its code) followed by that school's errors; the
    // completeness lines carry their own school code.
    Codes listed;
    std::string school;
    int school_lines = 0;
    for (const auto& row : read_rows(book, 6)) {
        const std::string& pom = row[0];
        const std::string& kod = row[4];
        if (pom == "***" && !completeness(kod)) {
            school = row[1];
            ++school_lines;
            continue;
        }
        ASSERT_FALSE(pom == "***" ? row[1].empty() : school.empty()) << "a line without school";
        listed[pom == "***" ? row[1] : school].insert(kod);
    }
    EXPECT_THAT(differences(listed, expected), IsEmpty());
    EXPECT_THAT(schools(listed), IsSubsetOf(schools(expected)));
    // Every checked school has its line, even without errors.
    EXPECT_GE(school_lines, program->workspace.count("bqnP"));
}

// Two planted schools of several faults each: one of identification faults in three parts, one
// of sum and logical faults.
TEST_F(CheckRoads, OneSchoolCheckThroughItsWindowListsThatSchoolsFaults) {
    {
        // Both check windows as they open, for a person to look at.
        checks::Kontrol1 one(*program, values, hooks);
        one.show();
        one.grab().save(QString::fromStdString((kept / "kontrol1.png").string()));
        checks::Kontrol2 batch(*program, values, hooks);
        batch.show();
        batch.grab().save(QString::fromStdString((kept / "kontrol2.png").string()));
    }
    for (const std::string school : {"703000005", "309000001"}) {
        SCOPED_TRACE(school);
        ASSERT_GE(expected[school].size(), 3u);
        checks::Kontrol1 window(*program, values, hooks);
        const auto codes = window.shown_codes();
        const auto at = std::find(codes.begin(), codes.end(), school);
        ASSERT_NE(at, codes.end());
        window.grid()->setCurrentCell(int(at - codes.begin()), 0);
        QFocusEvent leave(QEvent::FocusOut);
        QApplication::sendEvent(window.grid(), &leave);  // leaving the grid chooses the school
        window.findChild<QPushButton*>("Skontroluj")->click();

        const fs::path book = folder / "VYSTUPY" / "CHYBOVE" / ("CH" + school + ".xlsm");
        ASSERT_TRUE(fs::exists(book)) << testing::PrintToString(ui->messages());
        keep(book, book.filename().string());
        EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
        EXPECT_TRUE(window.reopen());
        EXPECT_EQ(error_table(*program, school), (Codes{{school, expected[school]}}));

        // Title, six header lines, then one error a row with its code in column C.
        const auto rows = read_rows(book, 1);
        ASSERT_GE(rows.size(), 8u);
        EXPECT_EQ(rows[0][0], "Výpis chýb za školu");
        EXPECT_NE(rows[1][3].find("kód školy: " + school), std::string::npos) << rows[1][3];
        std::set<std::string> listed;
        for (std::size_t r = 7; r < rows.size(); ++r) listed.insert(rows[r][2]);
        EXPECT_EQ(listed, expected[school]);
    }
}

TEST_F(CheckRoads, RecordCountsCountTheWholeRegisterAndEverySubmission) {
    batch_click(4);
    const fs::path book = folder / "VETY1.xlsm";
    ASSERT_TRUE(fs::exists(book)) << testing::PrintToString(ui->messages());
    keep(book, "VETY1.xlsm");
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());

    // Register rows and submissions, in all and of the schools the register marks closed.
    std::int64_t registered = 0, submitted = 0, closed_registered = 0, closed_submitted = 0;
    for (const auto& row : read_rows(book, 7)) {
        if (row[5].empty()) continue;
        registered += std::stoll(row[5]);
        submitted += std::stoll(row[6]);
        if (row[0] == "2") {
            closed_registered += std::stoll(row[5]);
            closed_submitted += std::stoll(row[6]);
        }
    }
    const auto register_rows =
        platform::table::read_dbf(*platform::table::find_file(folder / "CISELNIK", "register.dbf"))
            .records.size();
    EXPECT_EQ(registered, std::int64_t(register_rows));
    EXPECT_EQ(submitted, program->workspace.count("bqn"));
    std::int64_t closed = 0;
    for (const auto& fault : sample::parse_planted(sample::planted_faults_tsv()))
        closed += fault.fault == "register_value" && fault.argument == "pozn=2";
    EXPECT_EQ(closed_registered, closed);
    EXPECT_EQ(closed_submitted, closed);
    EXPECT_EQ(read_rows(book, 2)[0][4], "Slovenská republika");
}

}  // namespace
