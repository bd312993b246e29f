/*
 * Checks the counts of registered schools and submitted headers, first as records and then in the
 * workbook that POCETVIET writes. A common fixture registers five schools and submits two, and the
 * tests vary only the filter. Grouping depends on codes recoded from the register and the header,
 * so the expected rows follow from the codes set in SetUp.
 */
#include <gtest/gtest.h>

#include "checks/pocetviet.h"
#include "outputs/kriteria.h"
#include "vypis_fixture.h"

namespace {

using namespace vypis_test;
using checks::BatchFilter;
using checks::RecordCount;

std::string group(const char* name) {
    return outputs::fit_width(name, 30);  // the register's town column
}

// Founder "321", language recodes, kinds without a group, a school whose header codes differ
// from the register's, a church school.
struct CountFolder : ::testing::Test {
    ListFolder f{"counts"};
    void SetUp() override {
        f.registered("000000001", "101", {{"druhsk", "321"}, {"formaz", "321"}, {"vyujaz", "231"}});
        f.registered("000000002", "102", {{"vyujaz", "230"}});
        f.registered("000000003", "103", {{"druhsk", "500"}, {"formaz", "721"}, {"vyujaz", "331"}});
        f.registered("000000004", "104", {{"druhsk", "700"}, {"formaz", "802"}});
        f.registered("000000005", "105", {{"druhsk", "315"}});
        f.submitted("000000001");
        f.submitted("000000002", {{"icrkoko", "201"}});
    }
};

// The last two numbers are registered and submitted schools. School 000000002 is registered under
// 102 but its header says 201, so it appears twice: as 1, 0 in region 1 and as 0, 1 in region 2.
// Languages 231 and 331 are counted as "20B" and "30B", while 230 stays.
TEST_F(CountFolder, GroupsAndOrder) {
    const std::vector<RecordCount> expected = {
        {"1", "1", group("Štátne"), group(""), "200", 2, 0},
        {"1", "1", group("Štátne"), group("Stredná odborná škola"), "230", 1, 0},
        {"1", "1", group("Súkromné"), group("Gymnázium"), "20B", 1, 1},
        {"1", "1", group("Cirkevné"), group(""), "30B", 1, 0},
        {"1", "2", group("Štátne"), group("Stredná odborná škola"), "230", 0, 1},
    };
    EXPECT_EQ(checks::record_counts(*f.program, BatchFilter{}), expected);
}

// Founder 321 passes the state filter yet keeps its private label; only the church group drops out
// of the five.
TEST_F(CountFolder, StateFilterKeeps321AsPrivate) {
    const auto counts = checks::record_counts(*f.program, BatchFilter{1, 1, 2});
    ASSERT_EQ(counts.size(), 4u);
    EXPECT_EQ(counts[2].nazzria, group("Súkromné"));
    for (const auto& c : counts) EXPECT_NE(c.nazzria, group("Cirkevné"));
}

// Sheet row 7 is `rows[6]`, as the vector counts from zero. Its last value is 0 because the
// school's header belongs to region 2.
TEST_F(CountFolder, WorkbookRowsFromSevenAndCaptions) {
    const fs::path meno = f.folder / "VETY1.xlsm";
    ASSERT_TRUE(checks::POCETVIET(*f.program, BatchFilter{2, 3, 1}, meno));
    const auto rows = sheet_rows(meno, 7);
    EXPECT_EQ(rows[1][4], "Bratislava");
    EXPECT_EQ(rows[2][4], "Stredné odborné školy");
    EXPECT_EQ(rows[3][4], "Všetky");
    ASSERT_EQ(rows.size(), 7u);  // the one vocational group of region 1
    EXPECT_EQ(rows[6], (std::vector<std::string>{"1", "1", "Štátne", "Stredná odborná škola", "230",
                                                 "1", "0"}));
}

// An empty selection is no failure: the workbook is still written, with its six rows of captions.
TEST_F(CountFolder, NoRowPassingGivesOnlyTheCaptions) {
    const fs::path meno = f.folder / "VETY2.xlsm";
    ASSERT_TRUE(checks::POCETVIET(*f.program, BatchFilter{6, 1, 1}, meno));
    const auto rows = sheet_rows(meno, 7);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1][4], "Žilina");
}

}  // namespace
