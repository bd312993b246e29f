// The identification rules over the whole sample country: the planted faults and nothing else.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/datareg.h"
#include "checks/kontrola.h"
#include "data/program.h"
#include "platform/table/files.h"

namespace {

namespace fs = std::filesystem;

std::string trimmed(std::string s) {
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST(SampleCountry, BatchCheckFindsThePlantedIdentificationFaults) {
    const fs::path tool = fs::path(SK_BINARY_DIR) / "tools" / "sample" / "sample_tool";
    if (!fs::exists(tool)) GTEST_SKIP() << "no sample tool";
    const fs::path folder = fs::temp_directory_path() / "checks_sample_country";
    fs::remove_all(folder);
    ASSERT_EQ(std::system((tool.string() + " " + folder.string() + " > /dev/null").c_str()), 0);

    platform::ui::ScriptedServices ui;
    data::Program program(folder, ui);
    app::DATAREG(program);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(checks::CHYBY2(program, {})) << ::testing::PrintToString(ui.messages());
    const auto took = std::chrono::steady_clock::now() - start;
    std::cout << "batch check of " << program.workspace.count("bqnP")
              << " schools: " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
              << " ms\n";

    std::set<std::string> found;
    for (const auto& row :
         program.workspace.query("SELECT kodsko, oznac, odbor, riadok FROM chybove ORDER BY rowid"))
        found.insert(trimmed(platform::table::as_text(row[0])) + " " +
                     trimmed(platform::table::as_text(row[1])) + " " +
                     trimmed(platform::table::as_text(row[2])) + " " +
                     trimmed(platform::table::as_text(row[3])));
    EXPECT_THAT(found,
                ::testing::UnorderedElementsAre(
                    "104000008 I00002 bqn_01 DRUHSK", "104000013 I00002 bqn_01 ICRKOKO",
                    "105000013 I00002 bqn_01 FORMAZ", "105000013 I00003 FORMAZ ZRIADZ",
                    "601000023 I00001 bqn_01 Mesiac", "101000013 I00004 2 ", "101000013 I00006 2 ",
                    "207000003 I00011 bqn_01 FORMAS3", "402000013 I00012 bqn_01 SPECIAL",
                    // Part records without a header record.
                    "205000003 I00031  "));
    fs::remove_all(folder);
}

}  // namespace
