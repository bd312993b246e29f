// The rules over the whole sample country: every planted fault with the identification codes its
// line in planted_faults.tsv names, and nothing on any other school.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/datareg.h"
#include "checks/kontrola.h"
#include "data/program.h"
#include "platform/table/files.h"

namespace {

namespace fs = std::filesystem;
using Findings = std::map<std::string, std::multiset<std::string>>;

std::string trimmed(std::string s) {
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

// The codes each planted school must show in `chybove`, from the fifth column of the list. The
// completeness codes never enter the error table.
Findings planted_findings() {
    std::ifstream in(fs::path(SK_SOURCE_DIR) / "tools" / "sample" / "planted_faults.tsv");
    Findings out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cols;
        std::stringstream fields(line);
        for (std::string col; std::getline(fields, col, '\t');) cols.push_back(col);
        if (cols.size() < 5) continue;
        std::stringstream codes(cols[4]);
        for (std::string code; codes >> code;)
            if (code != "I00100" && code != "I00101") out[cols[0]].insert(code);
    }
    return out;
}

struct SampleCountry : ::testing::Test {
    static void SetUpTestSuite() {
        const fs::path tool = fs::path(SK_BINARY_DIR) / "tools" / "sample" / "sample_tool";
        // Each test runs in a process of its own, possibly beside the others.
        folder_ = new fs::path(fs::temp_directory_path() /
                               ("checks_sample_country_" + std::to_string(std::random_device{}())));
        fs::remove_all(*folder_);
        ASSERT_EQ(std::system((tool.string() + " " + folder_->string() + " > /dev/null").c_str()),
                  0);
        program_ = new data::Program(*folder_, ui_);
        app::DATAREG(*program_);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(checks::CHYBY2(*program_, {})) << ::testing::PrintToString(ui_.messages());
        const auto took = std::chrono::steady_clock::now() - start;
        std::cout << "batch check of " << program_->workspace.count("bqnP") << " schools: "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
        for (const auto& row : program_->workspace.query(
                 "SELECT kodsko, oznac, odbor, riadok FROM chybove ORDER BY rowid")) {
            std::string code = trimmed(platform::table::as_text(row[0]));
            std::string oznac = trimmed(platform::table::as_text(row[1]));
            codes_[code].insert(oznac);
            rows_.insert(trimmed(fmt::format("{} {} {} {}", code, oznac,
                                             trimmed(platform::table::as_text(row[2])),
                                             trimmed(platform::table::as_text(row[3])))));
        }
    }
    static void TearDownTestSuite() {
        delete program_;
        if (folder_) fs::remove_all(*folder_);
        delete folder_;
    }
    void SetUp() override { ASSERT_NE(program_, nullptr) << "the sample country was not built"; }

    static platform::ui::ScriptedServices ui_;
    static fs::path* folder_;
    static data::Program* program_;
    static Findings codes_;                   // school -> codes of its error records
    static std::multiset<std::string> rows_;  // "kodsko oznac odbor riadok"
};
platform::ui::ScriptedServices SampleCountry::ui_;
fs::path* SampleCountry::folder_ = nullptr;
data::Program* SampleCountry::program_ = nullptr;
Findings SampleCountry::codes_;
std::multiset<std::string> SampleCountry::rows_;

// The distinct codes of each school.
std::map<std::string, std::set<std::string>> distinct(const Findings& findings) {
    std::map<std::string, std::set<std::string>> out;
    for (const auto& [school, codes] : findings) out[school].insert(codes.begin(), codes.end());
    return out;
}

TEST_F(SampleCountry, BatchCheckFindsThePlantedFaultsAndNothingElse) {
    Findings identification;
    for (const auto& [school, codes] : codes_)
        for (const std::string& code : codes)
            if (code[0] == 'I') identification[school].insert(code);
    // One record per offending record: the two tests of a code that both fire count twice.
    const Findings planted = planted_findings();
    Findings expected;
    for (const auto& [school, codes] : planted)
        for (const std::string& code : codes)
            if (code[0] == 'I') expected[school].insert(code);
    for (const char* school : {"301000003", "406000001"}) expected[school].insert("I00036");
    EXPECT_EQ(identification, expected);
    // Every code on its planted school, and no other; school by school, so that a failure names
    // the school.
    auto found = distinct(codes_), named = distinct(planted);
    std::set<std::string> either;
    for (const auto* codes : {&found, &named})
        for (const auto& entry : *codes) either.insert(entry.first);
    for (const std::string& school : either) EXPECT_EQ(found[school], named[school]) << school;
    // Nothing on a clean school.
    for (const auto& entry : codes_) EXPECT_TRUE(planted.count(entry.first)) << entry.first;
}

// Every code of every rule module has a planted fault.
TEST(PlantedFaults, CoverEveryCodeOfTheRuleModules) {
    std::set<std::string> planted;
    for (const auto& [school, codes] : planted_findings())
        planted.insert(codes.begin(), codes.end());
    std::size_t modules = 0;
    for (const checks::RuleModule& m : checks::rule_modules()) {
        ++modules;
        std::set<std::string> rule_codes;
        for (const checks::Rule& rule : m.rules({std::chrono::year_month_day{}, true}))
            rule_codes.insert(rule.code);
        EXPECT_THAT(planted, ::testing::IsSupersetOf(rule_codes)) << m.name;
    }
    EXPECT_EQ(modules, 9u);
}

// Where each fault lies, as the error lists show it.
TEST_F(SampleCountry, DesignationsTellTheFieldTheFileAndTheValue) {
    const std::string closed = fmt::format("{}09", int(program_->clock().year()) - 1);
    EXPECT_THAT(rows_, ::testing::IsSupersetOf(std::vector<std::string>{
                           "104000013 I00002 bqn_01 ICRKOKO",
                           "105000013 I00003 FORMAZ ZRIADZ",
                           "601000023 I00001 bqn_01 Mesiac",
                           "101000026 I00005 2 " + closed,
                           "207000003 I00011 bqn_01 FORMAS3",
                           "703000005 I00001 bqn_01D Rok",
                           "703000005 I00011 bqn_01B FORMAS",
                           "703000005 I00012 bqn_01E SPECIAL",
                           "306000009 I00013 bqn_01D XXXX",
                           "403000024 I00014 3686G00 Q",
                           "502000005 I00015 9999Z99",
                           // The state as code, blank and name, cut to the seven characters.
                           "309000006 I00020 999 Srb bqn_01E",
                           "802000025 I00043  bqn_01B",
                           // Sums and logical rules: the row or the column, and both for L08002.
                           "103000012 L02002  R 0203",
                           "103000012 L08002 R 0803 Stĺ. 8",
                           "103000012 S11009  R 1101",
                           "103000012 S11009  R 1109",
                           // Columns 33 and 34 both report under S11035.
                           "307000018 S11035  R 1101",
                           "307000018 S11035  R 1101",
                       }));
}

}  // namespace
