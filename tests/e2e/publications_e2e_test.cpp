// The two publications of page 3 on the sample folder, through the outputs window as a user
// drives it. The workbooks are kept under the build folder (e2e/) for a person to open, each with
// a picture of its first printed page; their national totals, read back by the independent
// reader, agree with the working tables.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "generator.h"
#include "outputs_window.h"
#include "platform/table/value.h"
#include "printed.h"
#include "sample_folder.h"

namespace {

namespace fs = std::filesystem;

// The recapitulation's pupils over its total rows, and the field headings' pupils of "Odbor".
constexpr const char* read_totals_script = R"(import sys, openpyxl
siet = openpyxl.load_workbook(sys.argv[1])
labels = ("Denná forma spolu", "Špeciálna trieda", "Externá forma spolu")
rekapit = siet["Rekapit"]
print(int(sum(rekapit.cell(r, 12).value for r in range(24, rekapit.max_row + 1)
              if rekapit.cell(r, 2).value in labels)))
prehlad = siet["Prehlad"]
print(sum(1 for r in range(23, prehlad.max_row + 1)
          if str(prehlad.cell(r, 2).value or "").split(".  ")[0].isdigit()))
odbor = openpyxl.load_workbook(sys.argv[2])["Odbor"]
print(int(sum(odbor.cell(r, 14).value for r in range(28, odbor.max_row + 1)
              if odbor.cell(r, 1).value and odbor.cell(r, 2).value is None)))
)";

using Publications = e2e::SampleFolder;

TEST_F(Publications, BothPublicationsOfTheCountry) {
    e2e::OutputsWindow opened(folder, ui);
    data::Program& program = opened.program;
    outputs::Vystupy& window = *opened.window;
    window.pages()->setCurrentIndex(2);  // leaving the criteria page: the whole country

    ui.accept_prompt_defaults = true;
    e2e::find<QPushButton>(window.page(3), "Zostava2")->click();
    e2e::find<QPushButton>(window.page(3), "Command1")->click();
    const fs::path publications = folder / "VYSTUPY" / "PUBLIKACIE";
    const fs::path siet = publications / "SIET.xlsm";
    const fs::path odbor = publications / "ODBOR.xlsm";
    ASSERT_TRUE(fs::exists(siet) && fs::exists(odbor)) << testing::PrintToString(ui.messages());
    EXPECT_TRUE(ui.messages().empty()) << testing::PrintToString(ui.messages());
    for (const fs::path& book : {siet, odbor})
        fs::copy_file(book, kept / book.filename(), fs::copy_options::overwrite_existing);
    if (const auto printed =
            e2e::print({kept / siet.filename(), kept / odbor.filename()}, folder)) {
        for (const auto& [book, pages] : *printed)
            EXPECT_EQ(e2e::unreadable(pages), std::vector<std::string>{}) << book;
    }

    // Every record counts once per copy of its school among the selected schools and the
    // schools' records: a school with two register rows counts four times.
    const auto& ws = program.workspace;
    const std::string copies =
        "(SELECT count(*) FROM pom p WHERE rtrim(p.kodsko) = rtrim(c.kodsko)) * "
        "(SELECT count(*) FROM bqn b WHERE rtrim(b.kodsko) = rtrim(c.kodsko))";
    const auto pupils = [&](const std::string& where) {
        return platform::table::as_int(ws.query("SELECT coalesce(sum(c.p1101_01 * " + copies +
                                                "), 0) FROM bqnc c WHERE " + where)[0][0]);
    };
    const auto totals = pupils("substr(c.p1100_a, 1, 1) = 'x'");
    const auto fields = pupils(
        "substr(c.p1100_a, 1, 1) <> 'x' "
        "AND EXISTS (SELECT 1 FROM ciselnik_postih l WHERE rtrim(l.kod) = rtrim(c.postih)) "
        "AND EXISTS (SELECT 1 FROM ciselnik_jazykst l WHERE rtrim(l.kod) = rtrim(c.p1100_e))");
    // Schools with table-11 records whose founder and district are listed.
    const auto listed = platform::table::as_int(ws.query(
        "SELECT count(DISTINCT rtrim(c.kodsko)) FROM bqnc c JOIN pom p ON rtrim(p.kodsko) = "
        "rtrim(c.kodsko) WHERE EXISTS (SELECT 1 FROM ciselnik_zriadova z WHERE rtrim(z.ico) = "
        "rtrim(c.icoz)) AND EXISTS (SELECT 1 FROM ciselnik_icrkoko k WHERE rtrim(k.kod) = "
        "rtrim(c.icrkoko))")[0][0]);
    ASSERT_GT(totals, 0);

    const fs::path script = folder / "totals.py";
    std::ofstream(script) << read_totals_script;
    const fs::path out = folder / "totals.txt";
    const std::string command = std::string(SK_PYTHON) + " " + script.string() + " " +
                                siet.string() + " " + odbor.string() + " > " + out.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(out);
    std::int64_t read_totals = 0, read_schools = 0, read_fields = 0;
    in >> read_totals >> read_schools >> read_fields;
    EXPECT_EQ(read_totals, totals);
    EXPECT_EQ(read_schools, listed);
    EXPECT_EQ(read_fields, fields);
}

}  // namespace
