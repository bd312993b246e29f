/*
 * Exercises the L12 checks on table 12, where a record counts all pupils and girls by age row. A
 * test puts records into a CheckFixture through add_ages, runs check_school once, narrows the
 * findings to a code prefix with only(), and compares the rest with its expectation, often as
 * texts built by finding(). Two parameterized suites run one body over a table: pair_rules sets a
 * part category against its whole, age_cases holds the age limits. A record from add_ages has a
 * row 25 as well, so one bad count can show up twice. The last test reads chybove() instead, since
 * it is about append order.
 */
#include <functional>
#include <map>
#include <set>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../check_fixture.h"
#include "data/cells.h"
#include "girls_and_boys_cases.h"

namespace checks_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using Ages = std::map<int, std::pair<int, int>>;  // row -> all pupils, girls

// A record of table 12 in the day form of ordinary classes, its total row the sum of its rows
// unless the ages give row 25 themselves.
void add_ages(CheckFixture& fx, const char* kind, const char* kto, const Ages& ages,
              Values more = {}) {
    Values v = {{"p1200_a", kind}, {"kto", kto}};
    int all = 0, girls = 0;
    for (const auto& [row, counts] : ages) {
        v[data::age_cell_name(row, data::AgeColumn::all)] = counts.first;
        v[data::age_cell_name(row, data::AgeColumn::girls)] = counts.second;
        all += counts.first;
        girls += counts.second;
    }
    // Rows 3 {1, 2} and 8 {5, 5} give a total row of 6 and 7; empty ages give 0 and 0. When the
    // ages bring row 25, the loop has already stored it and also added it to the sums, so the sums
    // must not be written over it.
    if (!ages.count(data::age_total_row)) {
        v[data::age_cell_name(data::age_total_row, data::AgeColumn::all)] = all;
        v[data::age_cell_name(data::age_total_row, data::AgeColumn::girls)] = girls;
    }
    // Applied last, so an extra value overrules whatever was set above under the same name. The
    // tests use it for another form of study and for an empty special flag.
    for (const auto& [name, value] : more) v[name] = value;
    fx.add("bqnd", v);
}

// Has to match the text of check_school character by character. The special flag is fixed to F, so
// only findings on such records can be expected through it. Without a row the riadok part is left
// off entirely, which is how findings about a whole record read.
std::string finding(const std::string& code, const std::string& kind, const std::string& kto,
                    const std::string& riadok = "", const std::string& formas = "D") {
    std::string s =
        fmt::format("{} formas={} special=F druhst={} odbor={}", code, formas, kind, kto);
    return riadok.empty() ? s : s + " riadok=" + riadok;
}

// The fixture's own school gives no L12 finding. The exact lists in the other tests rest on this,
// because they leave no room for findings from the base data.
TEST(Logic3, CleanSchoolHasNoFinding) {
    CheckFixture fx;
    EXPECT_THAT(only(fx.check_school(), "L12"), IsEmpty());
}

// Row 3 has 2 girls among 1 pupil. Row 8 has 5 of 5, and equality passes. The computed total of 6
// pupils and 7 girls fails in its own right, hence the second finding at R 1225.
TEST(Logic3, GirlsAboveAllInTwoRows) {
    CheckFixture fx;
    add_ages(fx, "3VX", "ST58", {{3, {1, 2}}, {8, {5, 5}}});
    EXPECT_THAT(only(fx.check_school(), "L12001"),
                ElementsAre(finding("L12001", "3VX", "ST58", "R 1203"),
                            finding("L12001", "3VX", "ST58", "R 1225")));
}

// Pairs of a part category with its whole: each kind of study a pair of its own.
TEST(Logic3, EntrantPairs) {
    CheckFixture fx;
    // All of the whole in the part, with more girls: above and girls-and-boys.
    add_ages(fx, "3GX", "STUD", {{12, {10, 4}}});
    // 10 is not above 10, so the L12002 finding rests on the girls alone, 5 against 4.
    add_ages(fx, "3GX", "NOVO", {{12, {10, 5}}});
    // 6 boys in the whole against 7 in the part: girls-and-boys only.
    add_ages(fx, "4VX", "STUD", {{12, {10, 4}}});
    add_ages(fx, "4VX", "NOVO", {{12, {8, 1}}});
    // Entrants of an eight-year programme are compared with the lower years, never with all.
    add_ages(fx, "3G8", "STUD", {{12, {2, 1}}});
    add_ages(fx, "3G8", "ST14", {{12, {10, 4}}});
    // 5 entrants fit into the 10 of ST14 but not into the 2 of STUD. A check that took STUD as the
    // whole would add findings for 3G8 here. The 6V8 records below turn this round: 5 fits into
    // the 20 of STUD and exceeds the 3 of ST14, so findings are expected.
    add_ages(fx, "3G8", "NOVO", {{12, {5, 2}}});
    add_ages(fx, "6V8", "STUD", {{12, {20, 10}}});
    add_ages(fx, "6V8", "ST14", {{12, {3, 1}}});
    add_ages(fx, "6V8", "NOVO", {{12, {5, 2}}});
    // A part without its whole, and records whose special flag has no value, form no pair.
    add_ages(fx, "3G6", "STUD", {{12, {1, 1}}});
    // 5 entrants against 1 pupil would fail if STUD counted as the whole of this kind. No 3G6
    // finding is expected, which shows that it does not.
    add_ages(fx, "3G6", "NOVO", {{12, {5, 2}}});
    add_ages(fx, "1PX", "STUD", {{12, {1, 1}}}, {{"special", Value{}}});
    add_ages(fx, "1PX", "NOVO", {{12, {5, 2}}}, {{"special", Value{}}});
    const auto found = fx.check_school();
    // The pairs fill row 12 only, so the total row repeats its counts and each failing pair is
    // listed at R 1212 and again at R 1225.
    EXPECT_THAT(only(found, "L12002"), ElementsAre(finding("L12002", "3GX", "NOVO", "R 1212"),
                                                   finding("L12002", "3GX", "NOVO", "R 1225"),
                                                   finding("L12002", "6V8", "NOVO", "R 1212"),
                                                   finding("L12002", "6V8", "NOVO", "R 1225")));
    EXPECT_THAT(only(found, "L12003"), ElementsAre(finding("L12003", "3GX", "NOVO", "R 1212"),
                                                   finding("L12003", "3GX", "NOVO", "R 1225"),
                                                   finding("L12003", "4VX", "NOVO", "R 1212"),
                                                   finding("L12003", "4VX", "NOVO", "R 1225"),
                                                   finding("L12003", "6V8", "NOVO", "R 1212"),
                                                   finding("L12003", "6V8", "NOVO", "R 1225")));
}

// One girls-and-boys rule: the code it reports, and the kto values of the whole and of the part
// that must fit into it.
struct PairRule {
    const char* code;
    const char* whole;
    const char* part;
};
constexpr PairRule pair_rules[] = {
    {"L12003", "STUD", "NOVO"},
    {"L12005", "STUD", "INTG"},
    {"L12005", "ST14", "IN14"},
    {"L12005", "ST58", "IN58"},
};

// Runs the shared girls_and_boys_cases against each entry of pair_rules, so every pair of
// categories meets the same numbers.
class PairGirlsAndBoys : public ::testing::TestWithParam<PairRule> {};

// Each case is a pair of its own kind of study.
TEST_P(PairGirlsAndBoys, FailsExactlyTheFailingCases) {
    const PairRule& p = GetParam();
    constexpr const char* kinds[] = {"1PX", "2VX", "3GX", "4VX", "5VX"};
    // The loop below indexes both arrays with one counter. A case added to the shared table needs
    // another kind here, and the build stops until it has one.
    static_assert(std::size(kinds) == std::size(girls_and_boys_cases));
    CheckFixture fx;
    std::set<std::string> failing;
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        const GirlsAndBoysCase& c = girls_and_boys_cases[i];
        // In a case a and b are the pupils and girls of the whole, x and y those of the part. Each
        // case has its own kind of study, so the kind in a finding tells which case failed.
        add_ages(fx, kinds[i], p.whole, {{12, {c.a, c.b}}});
        add_ages(fx, kinds[i], p.part, {{12, {c.x, c.y}}});
        if (c.fails) failing.insert(kinds[i]);
    }
    // A failing pair may be reported at row 12 and at row 25, and the set folds both into one
    // kind. L12005 serves three pairs, so findings are first narrowed to the part under test. The
    // 7 is the length of "druhst=", and a kind has three characters.
    std::set<std::string> found;
    for (const std::string& f : only(fx.check_school(), p.code))
        if (f.find("odbor=" + std::string(p.part)) != std::string::npos)
            found.insert(f.substr(f.find("druhst=") + 7, 3));
    EXPECT_EQ(found, failing);
}

// The code alone would name three tests L12005, and googletest needs distinct names, so the part
// is appended: L12005INTG, L12005IN14, L12005IN58.
INSTANTIATE_TEST_SUITE_P(Rules, PairGirlsAndBoys, ::testing::ValuesIn(pair_rules),
                         [](const auto& info) {
                             return std::string(info.param.code) + info.param.part;
                         });

TEST(Logic3, IntegrationPairs) {
    CheckFixture fx;
    add_ages(fx, "3VX", "INTG", {{7, {21, 0}}});  // above the fixture's 20 3VX pupils
    add_ages(fx, "3G8", "STUD", {{12, {20, 8}}});
    add_ages(fx, "3G8", "INTG", {{12, {7, 4}}});
    add_ages(fx, "3G8", "ST14", {{12, {10, 4}}});
    add_ages(fx, "3G8", "IN14", {{12, {2, 1}}});
    add_ages(fx, "3G8", "ST58", {{12, {5, 2}}});
    // Of the three 3G8 pairs only this one fails, with 3 girls against the 2 of ST58. Against
    // STUD, with 20 pupils and 8 girls, the same record would fit, so the findings prove that ST58
    // is its whole.
    add_ages(fx, "3G8", "IN58", {{12, {5, 3}}});
    const auto found = fx.check_school();
    for (const char* code : {"L12004", "L12005"})
        EXPECT_THAT(only(found, code), ElementsAre(finding(code, "3G8", "IN58", "R 1212"),
                                                   finding(code, "3G8", "IN58", "R 1225"),
                                                   finding(code, "3VX", "INTG", "R 1207"),
                                                   finding(code, "3VX", "INTG", "R 1225")))
            << code;
}

// Two of the five records are reported: integrated pupils, INTG or IN14, with a count above zero
// in form E. The others each miss one condition: 4VX has no pupils, 2VX is STUD, and 1PX keeps the
// day form. The finding concerns the record, so it names no row.
TEST(Logic3, IntegratedPupilsInTheExternalForm) {
    CheckFixture fx;
    add_ages(fx, "4VX", "INTG", {}, {{"formas", "E"}});
    add_ages(fx, "3VX", "INTG", {{20, {1, 0}}}, {{"formas", "E"}});
    add_ages(fx, "3G8", "IN14", {{20, {2, 0}}}, {{"formas", "E"}});
    add_ages(fx, "2VX", "STUD", {{20, {2, 0}}}, {{"formas", "E"}});
    add_ages(fx, "1PX", "INTG", {{20, {2, 0}}});
    EXPECT_THAT(only(fx.check_school(), "L12006"),
                ElementsAre(finding("L12006", "3G8", "IN14", "", "E"),
                            finding("L12006", "3VX", "INTG", "", "E")));
}

// One record and the codes it must raise. A code is listed as many times as it is expected, so
// repeated entries matter.
struct AgeCase {
    const char* name;
    const char* kind;
    const char* kto;
    Ages ages;
    std::vector<std::string> codes;  // every finding L12007 .. L12011 of the record
};

// googletest finds this by the argument's type, so it has to stay in the namespace of AgeCase.
// Failures then show the case name instead of a dump of the object.
void PrintTo(const AgeCase& c, std::ostream* os) {
    *os << c.name;
}

class Logic3Ages : public ::testing::TestWithParam<AgeCase> {};

TEST_P(Logic3Ages, FindsExactlyThis) {
    const AgeCase& c = GetParam();
    CheckFixture fx;
    add_ages(fx, c.kind, c.kto, c.ages);
    std::vector<std::string> found;
    // Codes have six characters, so comparing them as text follows their numbers. This drops the
    // pair and external-form findings L12001 to L12006, which a case does not list.
    for (const std::string& f : only(fx.check_school(), "L12"))
        if (f.substr(0, 6) >= "L12007") found.push_back(f);
    std::vector<std::string> expected;
    for (const std::string& code : c.codes) expected.push_back(finding(code, c.kind, c.kto));
    // The list from check_school is compared in sorted order, while a case may list its codes in
    // any order.
    EXPECT_THAT(found, ElementsAreArray(sorted(expected)));
}

// For 3GX pupils row 5 is the bound row: one pupil in row 4 is already too young, three in row 5
// pass and four do not. The bound moves with kind and category. For 3G6 ST14 it is row 1, and one
// pupil in row 5 is too young for 6V8 IN58 but passes for 3G8 ST58. A case is a single record, so
// its codes come from that record alone.
const AgeCase age_cases[] = {
    {"PupilsTooYoung", "3GX", "STUD", {{4, {1, 0}}}, {"L12007"}},
    {"ThreeInTheBoundRowPass", "3GX", "STUD", {{5, {3, 1}}}, {}},
    {"FourInTheBoundRow", "3GX", "STUD", {{5, {4, 1}}}, {"L12008"}},
    {"LowerYearsOfA6YearProgramme", "3G6", "ST14", {{1, {4, 1}}}, {"L12008"}},
    {"LowerYearsHaveNoZeroSpan", "3G6", "ST14", {{2, {9, 1}}}, {}},
    {"AllPupilsOfA6YearProgrammeGetNoAgeRule", "3G6", "STUD", {{1, {9, 1}}}, {}},
    {"UpperYearsTooYoung", "6V8", "IN58", {{5, {1, 0}}}, {"L12007"}},
    {"UpperYearsOfAn8YearProgrammeInTheBoundRow", "3G8", "ST58", {{5, {1, 0}}}, {}},
    {"GraduatesTooYoung", "4VX", "ABSO", {{9, {1, 0}}, {10, {1, 0}}}, {"L12009"}},
    {"FourGraduatesInTheBoundRow", "1PX", "ABSO", {{8, {4, 2}}}, {"L12010"}},
    {"KindOfNoAgeRule", "9ZZ", "STUD", {{1, {9, 1}}}, {}},
    // L12011: its three rules report one record one, two or three times.
    {"GymnasiumGraduatesInRows9And10",
     "3GX",
     "ABSO",
     {{9, {2, 1}}, {10, {4, 2}}},
     {"L12011", "L12011"}},
    {"GymnasiumGraduatesAllInRow10", "3GX", "ABSO", {{10, {6, 2}}}, {"L12011", "L12011", "L12011"}},
    {"GraduatesAllInRow10", "3VX", "ABSO", {{10, {5, 2}}}, {"L12010", "L12011", "L12011"}},
    {"NoGraduates", "3VX", "ABSO", {}, {"L12011"}},
};

INSTANTIATE_TEST_SUITE_P(Rules, Logic3Ages, ::testing::ValuesIn(age_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The pair tables are read row by row, the entrants' first table before the second.
TEST(Logic3, AppendsInRunOrder) {
    // chybove() is read directly because sorting would hide the order. As text 3G8 comes before
    // 3GX, yet 3GX is expected first within each row. The wholes are empty, so any entrant exceeds
    // them. Row 2 of 3GX holds one girl and no boy: L12002 reports it, L12003 does not, so R 1202
    // appears once.
    CheckFixture fx;
    add_ages(fx, "3GX", "STUD", {});
    add_ages(fx, "3GX", "NOVO", {{1, {1, 0}}, {2, {1, 1}}});
    add_ages(fx, "3G8", "ST14", {});
    add_ages(fx, "3G8", "NOVO", {{1, {1, 0}}});
    fx.check_school();
    std::vector<std::string> order;
    for (const auto& row : fx.chybove()) {
        std::string riadok = platform::table::as_text(row.back());
        // On a row value of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so
        // the whole text is erased. That is why the last expected entry ends right after the
        // space.
        riadok.erase(riadok.find_last_not_of(' ') + 1);
        if (platform::table::as_text(row[0]).rfind("L12", 0) != 0) continue;
        order.push_back(platform::table::as_text(row[0]) + " " + platform::table::as_text(row[3]) +
                        " " + riadok);
    }
    EXPECT_THAT(order, ElementsAre("L12002 3GX R 1201", "L12002 3G8 R 1201", "L12002 3GX R 1202",
                                   "L12002 3GX R 1225", "L12002 3G8 R 1225", "L12003 3GX R 1201",
                                   "L12003 3G8 R 1201", "L12003 3GX R 1225", "L12003 3G8 R 1225",
                                   "L12007 3GX "));
}

}  // namespace
}  // namespace checks_test
