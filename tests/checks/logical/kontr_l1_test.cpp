/*
 * Tests the LOGIC1 rules first as a list, by number, codes and order, and then by what they find
 * in a school. A finding test builds a fresh CheckFixture, writes cells into it, and compares what
 * found returns with the expected lines. The parameterised tests expect the complete output of the
 * two modules that found keeps, so a mutation that also upsets a sum has to name the S finding
 * too. The parameter tables differ in what they carry: Case a mutation, Band the two sides of a
 * quotient, Pupils four counts.
 */
#include <functional>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "check_fixture.h"
#include "checks/logical/kontr_l1.h"
#include "girls_and_boys_cases.h"

namespace checks_test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The key of the list record as it is printed after a code. Tests join it to a bare code, so it
// has to change together with the fixture's record.
constexpr const char* entry = "formas=D special=F druhst=3VX odbor=040 Rak dlzkast=1";

// Runs the whole school check and keeps the findings of two modules. The sum module is included
// because many cells tested here also feed a sum, and a case should show both effects.
std::vector<std::string> found(CheckFixture& fx) {
    return of_modules(fx.check_school(), {"SUCTOVE", "LOGIC1"});
}

// The number of rules and the set of codes are pinned separately: one more row under an existing
// code changes the count alone, while a new code changes both.
TEST(Logic1, HoldsItsRulesAndCodes) {
    const auto rules = checks::LOGIC1({std::chrono::year{2026} / 10 / 1, false});
    EXPECT_EQ(rules.size(), 124u);
    std::set<std::string> codes;
    // The set drops repeats, since one code can stand for several rules, such as one for each row
    // of a table.
    for (const auto& rule : rules) codes.insert(rule.code);
    std::set<std::string> expected;
    // Each pair is a table number and its highest rule number, with numbering from 1 without gaps.
    // Table 04 has no entry, so an L04 code would fail the comparison.
    const std::pair<int, int> families[] = {{1, 4}, {2, 5}, {3, 1}, {5, 4}, {6, 10},
                                            {7, 4}, {8, 2}, {9, 1}, {10, 5}};
    // The padding gives codes of a fixed width: table 2 with n = 3 becomes L02003, table 10 with n
    // = 5 becomes L10005.
    for (auto [table, last] : families)
        for (int n = 1; n <= last; ++n) expected.insert(fmt::format("L{:02}{:03}", table, n));
    EXPECT_EQ(codes, expected);
}

// The rows of table 02 run interleaved: L02002 and L02003 row by row, then L02004 and L02005.
TEST(Logic1, Table02PairsRunRowByRow) {
    std::vector<std::string> order;
    // Comparing the codes as text works as a range test because they have equal length and
    // zero-padded numbers.
    for (const auto& rule : checks::LOGIC1({std::chrono::year{2026} / 10 / 1, false}))
        if (rule.code >= "L02002" && rule.code <= "L02005") order.push_back(rule.code);
    // Three rows give three pairs in each half. The matcher compares position by position, so
    // grouping the rules by code would fail here although the codes and their number stayed the
    // same.
    EXPECT_THAT(order,
                ElementsAreArray({"L02002", "L02003", "L02002", "L02003", "L02002", "L02003",
                                  "L02004", "L02005", "L02004", "L02005", "L02004", "L02005"}));
}

using Case = MutationCase;  // expected: every finding of the sum and logical rules

class Logic1Case : public ::testing::TestWithParam<Case> {};

// The expected lines are sorted because the matcher respects order; a case can therefore list them
// in whatever order reads best. A finding too many fails as surely as a missing one.
TEST_P(Logic1Case, FindsExactlyThis) {
    CheckFixture fx;
    GetParam().mutate(fx);
    EXPECT_THAT(found(fx), ElementsAreArray(sorted(GetParam().expected)));
}

using Cells = std::vector<std::pair<const char*, Value>>;
// Builds a mutation that writes the cells in list order. The lambda captures by value, so the cell
// list lives on after this call returns; capturing by reference would leave it dangling when the
// test runs.
std::function<void(CheckFixture&)> set(const char* table, Cells cells) {
    return [=](CheckFixture& fx) {
        for (const auto& [field, value] : cells) fx.set(table, field, value);
    };
}

// Several cases come in pairs around a limit: p0109_01 = 4 draws L01004 while 3 draws nothing, and
// p0503_01 = 2 draws L05002 while 1 draws nothing.
const Case cases[] = {
    // Table 01.
    {"L01001FirstRow", set("bqna", {{"p0101_02", 1}}), {"L01001 riadok=R 0101"}},
    {"L01001LastRow", set("bqna", {{"p0114_04", 1}}), {"L01001 riadok=R 0114"}},
    {"L01002FirstColumn",
     set("bqna", {{"p0111_01", 4}}),
     {"L01002 riadok=Stĺ. 1", "L01004 riadok=R 0111"}},
    {"L01002LastColumn",
     set("bqna", {{"p0111_04", 1}}),
     {"L01002 riadok=Stĺ. 4", "L01001 riadok=R 0111"}},
    {"L01003Row0102", set("bqna", {{"p0102_01", 4}, {"p0103_01", 1}}), {"L01003 riadok=R 0102"}},
    {"L01003Row0106", set("bqna", {{"p0106_01", 4}, {"p0107_01", 4}}), {"L01003 riadok=R 0106"}},
    {"L01004Row0109", set("bqna", {{"p0109_01", 4}}), {"L01004 riadok=R 0109"}},
    {"L01004Row0109AtItsLimit", set("bqna", {{"p0109_01", 3}}), {}},

    // Table 02.
    {"L02001FirstRow", set("bqna", {{"p0201_03", 1}}), {"L02001 riadok=R 0201"}},
    {"L02001LastRow", set("bqna", {{"p0203_06", 1}}), {"L02001 riadok=R 0203"}},
    {"L02002FirstRow", set("bqna", {{"p0201_01", 1}}), {"L02002 riadok=R 0201"}},
    {"L02003LastRow", set("bqna", {{"p0203_04", 1}}), {"L02003 riadok=R 0203"}},
    {"L02004FirstRow", set("bqna", {{"p0201_01", 7}, {"p0201_02", 7}}), {"L02004 riadok=R 0201"}},
    {"L02005LastRow", set("bqna", {{"p0203_04", 7}, {"p0203_05", 7}}), {"L02005 riadok=R 0203"}},

    // Table 03 and its total row.
    {"L03001FirstRow",
     set("bqna", {{"p0301_02", 1}}),
     {"L03001 riadok=R 0301", "S03001 riadok=Stĺ. 2"}},
    {"L03001TotalRow",
     set("bqna", {{"p0319_08", 1}}),
     {"L03001 riadok=R 0319", "S03001 riadok=Stĺ. 8"}},

    // Table 05.
    {"L05001BothZero", set("bqna", {{"p0501_01", 0}}), {"L05001"}},
    {"L05001Equal", set("bqna", {{"p0501_01", 2}, {"p0502_01", 2}}), {"L05001"}},
    {"L05002", set("bqna", {{"p0503_01", 2}}), {"L05002"}},
    {"L05002Equal", set("bqna", {{"p0503_01", 1}}), {}},
    {"L05003", set("bqna", {{"p0504_01", 1}}), {"L05003"}},
    {"L05004", set("bqna", {{"p0505_01", 1}}), {"L05004"}},

    // Table 06: equal pairs of rows.
    {"L06009",
     set("bqna", {{"p0601_01", 1}, {"p0602_01", 1}, {"p0603_01", 100}, {"p0604_01", 200}}),
     {"L06009"}},
    {"L06010",
     set("bqna", {{"p0601_01", 1}, {"p0602_01", 2}, {"p0603_01", 200}, {"p0604_01", 200}}),
     {"L06010"}},

    // Table 07.
    {"L07001FirstRow",
     set("bqnb", {{"p0701_10", 1}}),
     {"L07001 formas=D special=F riadok=R 0701", "S07001 formas=D special=F riadok=Stĺ. 10"}},
    // The clean school reports one class of year 1 in rows 0704 and 0712.
    {"L07001TotalRow",
     set("bqnb", {{"p0712_10", 2}}),
     {"L07001 formas=D special=F riadok=R 0712", "S07001 formas=D special=F riadok=Stĺ. 10",
      "L07003 formas=D special=F"}},
    {"L07002LastColumn",
     set("bqnb", {{"p0713_09", 2}}),
     {"L07002 formas=D special=F riadok=Stĺ. 9", "S07002 formas=D special=F riadok=R 0713",
      "L07003 formas=D special=F"}},
    {"L07003NeverOnTheExternalForm",
     [](CheckFixture& fx) {
         // The same p0713_09 = 2 on the D record in the case above also draws L07003. Here the
         // added E record draws L07002 and S07002 alone, which shows that the form decides.
         fx.add("bqnb", {{"formas", "E"}, {"p1000_01", 0}, {"p0713_09", 2}});
     },
     {"L07002 formas=E special=F riadok=Stĺ. 9", "S07002 formas=E special=F riadok=R 0713"}},
    {"L07004",
     set("bqnb", {{"p0712_01", 2}}),
     {"L07004 formas=D special=F", "S07001 formas=D special=F riadok=Stĺ. 1",
      "S07002 formas=D special=F riadok=R 0712"}},

    // Table 08: the row of L08002 stands in odbor, its column in riadok.
    {"L08001",
     set("bqnb", {{"p0811_01", 1}, {"p0811_09", 1}}),
     {"L08001 formas=D special=F", "S08001 formas=D special=F riadok=Stĺ. 1",
      "S08001 formas=D special=F riadok=Stĺ. 9"}},
    {"L08002Row0805",
     set("bqnb", {{"p0805_03", 1}, {"p0805_08", 20}, {"p0805_09", 21}, {"p0805_09", 20}}),
     {"L08002 formas=D special=F odbor=R 0805 riadok=Stĺ. 8",
      "S08002 formas=D special=F riadok=R 0805", "S08001 formas=D special=F riadok=Stĺ. 3",
      "S08001 formas=D special=F riadok=Stĺ. 8", "S08001 formas=D special=F riadok=Stĺ. 9"}},
    {"L08002LastRow",
     set("bqnb", {{"p0811_01", 1}}),
     {"L08001 formas=D special=F", "L08002 formas=D special=F odbor=R 0811 riadok=Stĺ. 8",
      "S08001 formas=D special=F riadok=Stĺ. 1", "S08002 formas=D special=F riadok=R 0811"}},

    // Table 09.
    {"L09001FirstRow",
     set("bqnb", {{"p0901_02", 20}}),
     {"L09001 formas=D special=F riadok=R 0901", "S09001 formas=D special=F riadok=Stĺ. 2"}},

    // Table 10: L10004 on the total row of part B, the others on the list of part E.
    {"L10004OnPartB", set("bqnb", {{"p1000_05", 2}}), {"L10004 formas=D special=F"}},
    {"L10001AndL10005",
     [](CheckFixture& fx) {
         // Zero pupils with one girl breaks three rules at once. Both tables get the same counts,
         // so no sum finding joins them.
         for (const char* table : {"bqnb", "bqne"}) {
             fx.set(table, "p1000_01", 0);
             fx.set(table, "p1000_02", 1);
         }
     },
     {fmt::format("L10001 {}", entry), fmt::format("L10003 {}", entry),
      fmt::format("L10005 {}", entry)}},
};

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Logic1, Logic1Case, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The quotient bands of table 06. Both pairs of rows (0601/0603 and 0602/0604) take the same
// values, so each code is found twice and the equality rules L06009 and L06010 stay silent.
struct Band {
    // The divisor comes first in the initialiser, but the quotient is printed the other way round:
    // Band{2, 199} means 199/2.
    int divisor;
    int dividend;
    // Each code is listed once for one pair of rows; TeachersBand doubles it for its two pairs.
    std::vector<std::string> codes;
};

// GoogleTest finds this overload through the namespace of Band and uses it to show the parameter
// of a failing test.
void PrintTo(const Band& b, std::ostream* os) {
    *os << b.dividend << "/" << b.divisor;
}

class TeachersBand : public ::testing::TestWithParam<Band> {};

TEST_P(TeachersBand, ReportsOutsideTheBandOnly) {
    CheckFixture fx;
    for (const char* f : {"p0601_01", "p0602_01"}) fx.set("bqna", f, GetParam().divisor);
    for (const char* f : {"p0603_01", "p0604_01"}) fx.set("bqna", f, GetParam().dividend);
    std::vector<std::string> expected;
    // Inserts two copies of each code, one for each pair of rows; an empty list stays empty and so
    // demands silence.
    for (const std::string& code : GetParam().codes) expected.insert(expected.end(), 2, code);
    EXPECT_THAT(found(fx), ElementsAreArray(sorted(expected)));
}

// The band runs from 100 to 1200 with both ends allowed. 199/2 = 99.5 is too low, and 12001/10 =
// 1200.1 is too high, which integer division would cut to 1200 and miss. A zero divisor draws
// L06002 without a band finding, a zero dividend draws L06001 and also L06003, and 0/0 draws
// nothing.
INSTANTIATE_TEST_SUITE_P(Logic1, TeachersBand,
                         ::testing::Values(Band{1, 100, {}}, Band{2, 199, {"L06003"}},
                                           Band{10, 1000, {}}, Band{1, 1200, {}},
                                           Band{1, 1201, {"L06004"}}, Band{10, 12001, {"L06004"}},
                                           Band{0, 500, {"L06002"}},
                                           Band{5, 0, {"L06001", "L06003"}}, Band{0, 0, {}}));

class RoomsBand : public ::testing::TestWithParam<Band> {};

// One pair of rows is written here, so the codes are compared without doubling.
TEST_P(RoomsBand, ReportsOutsideTheBandOnly) {
    CheckFixture fx;
    fx.set("bqna", "p0605_01", GetParam().divisor);
    fx.set("bqna", "p0606_01", GetParam().dividend);
    EXPECT_THAT(found(fx), ElementsAreArray(sorted(GetParam().codes)));
}

// The band runs from 4 to 14 inclusive. 399/100 = 3.99 and 1401/100 = 14.01 lie just outside, and
// the second would pass if the quotient were truncated. Unlike the teachers' band, a zero dividend
// draws L06005 alone, with no finding for being below the band.
INSTANTIATE_TEST_SUITE_P(Logic1, RoomsBand,
                         ::testing::Values(Band{1, 4, {}}, Band{2, 7, {"L06007"}}, Band{1, 14, {}},
                                           Band{2, 29, {"L06008"}}, Band{100, 399, {"L06007"}},
                                           Band{100, 1401, {"L06008"}}, Band{5, 0, {"L06005"}},
                                           Band{0, 3, {"L06006"}}));

// The girls-and-boys test of a list record: all 01 with girls 02 against the part 03 with its
// girls 04. The part-B row holds the same counts, so the sums agree.
struct Pupils {
    int all;
    int girls;
    int part;
    int part_girls;
    // Bare codes; the test adds the key of the list record to each.
    std::vector<const char*> codes;
};

void PrintTo(const Pupils& p, std::ostream* os) {
    *os << p.all << "/" << p.girls << " " << p.part << "/" << p.part_girls;
}

class ListRecordPupils : public ::testing::TestWithParam<Pupils> {};

TEST_P(ListRecordPupils, OfTheListRecord) {
    CheckFixture fx;
    const Pupils& p = GetParam();
    // Writing both tables keeps the sums equal, so what remains comes from comparing the four
    // counts with each other.
    for (const char* table : {"bqnb", "bqne"}) {
        fx.set(table, "p1000_01", p.all);
        fx.set(table, "p1000_02", p.girls);
        fx.set(table, "p1000_03", p.part);
        fx.set(table, "p1000_04", p.part_girls);
    }
    std::vector<std::string> expected;
    for (const char* code : p.codes) expected.push_back(fmt::format("{} {}", code, entry));
    EXPECT_THAT(found(fx), ElementsAreArray(sorted(expected)));
}

// The boys explain L10003: 5/2 leaves 3 boys, so a part of 4/0 with 4 boys fails and 3/0 with 3
// passes. A part of 3/3 has too many girls, which is L10002 instead. L10001 covers both more girls
// than pupils (5/6) and a part larger than the whole (6 of 5).
INSTANTIATE_TEST_SUITE_P(L10003, ListRecordPupils,
                         ::testing::Values(Pupils{5, 2, 5, 2, {}}, Pupils{5, 2, 5, 1, {"L10003"}},
                                           Pupils{5, 2, 4, 0, {"L10003"}}, Pupils{5, 2, 3, 0, {}},
                                           Pupils{5, 2, 3, 1, {}}, Pupils{5, 2, 3, 3, {"L10002"}},
                                           Pupils{5, 6, 3, 0, {"L10001", "L10003"}},
                                           Pupils{5, 2, 6, 2, {"L10001", "L10003"}}));

// The shared girls-and-boys cases, each in the list record and its part-B row.
TEST(Logic1, L10003FollowsTheGirlsAndBoysCases) {
    for (const GirlsAndBoysCase& c : girls_and_boys_cases) {
        // The cases share one test body, so the trace is what tells a failure's reader which
        // counts were in use.
        SCOPED_TRACE(fmt::format("{}/{} {}/{}", c.a, c.b, c.x, c.y));
        // A new fixture for each case keeps the counts of one from reaching the next.
        CheckFixture fx;
        for (const char* table : {"bqnb", "bqne"}) {
            fx.set(table, "p1000_01", c.a);
            fx.set(table, "p1000_02", c.b);
            fx.set(table, "p1000_03", c.x);
            fx.set(table, "p1000_04", c.y);
        }
        // Filters for the one code, because a case can break other rules as well: 0/0 with 3/0
        // also has a part larger than its whole. A failing case must give exactly one finding.
        EXPECT_EQ(only(found(fx), "L10003").size(), c.fails ? 1u : 0u);
    }
}

// The baseline for the tests above: since the untouched fixture gives no finding in these two
// modules, what a mutation case reports comes from its mutation.
TEST(Logic1, CleanSchoolHasNoFinding) {
    CheckFixture fx;
    EXPECT_THAT(found(fx), IsEmpty());
}

}  // namespace
}  // namespace checks_test
