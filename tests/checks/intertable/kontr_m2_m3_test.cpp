// The classes of table 07 against the pupils of table 11: MEDZI7A (rows 0701 to 0706) and MEDZI7B
// (the other rows, the external form, row 0713, column 10 and the field without classes).
#include <functional>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../check_fixture.h"
#include "checks/intertable/kontr_m2.h"
#include "checks/intertable/kontr_m3.h"
#include "checks/kontrola.h"
#include "data/cells.h"

namespace checks_test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Leaves out the total record of bqnc, whose p1100_a is seven x, so that a change reaches the
// fields of study and not their total.
constexpr const char* field_record = "\"p1100_a\" <> 'xxxxxxx'";
constexpr const char* ordinary = "\"special\" = 0";

void school_kind(CheckFixture& fx, const char* druhsk) {
    fx.set("bqn", "druhsk", druhsk);
    fx.set_register("druhsk", druhsk);
}

// The clean school's field of study as another kind of study with all its pupils in year 1, and
// its classes moved from row 0704 to a row of that kind, all in year 1.
void year_1(CheckFixture& fx, const char* kind, int row, std::int64_t pupils,
            std::int64_t classes) {
    fx.set("bqnc", "p1100_c", kind, field_record);
    fx.set("bqnc", "p1101_01", pupils, field_record);
    fx.set("bqnc", "p1102_01", pupils, field_record);
    // Row 0704 is emptied before the new row is filled. With row 4 both steps write the same
    // cells, and in the other order the classes just set would be lost.
    fx.set("bqnb", "p0704_01", 0);
    fx.set("bqnb", "p0704_09", 0);
    fx.set("bqnb", data::cell_name(7, row, 1), classes);
    fx.set("bqnb", data::cell_name(7, row, 9), classes);
}

std::vector<std::string> classes_findings(CheckFixture& fx) {
    return only(fx.check_school(), "M07");
}

// ---- Pupils per class ---------------------------------------------------------------------

struct Ratio {
    const char* name;
    const char* druhsk;
    // The kind has to be the one the row stands for, as 3VX for row 4. Otherwise pupils and
    // classes find no partner and there is no quotient to judge.
    const char* kind;
    int row;
    std::int64_t pupils, classes;
    std::vector<std::string> columns;  // "Stĺ. 9", "Stĺ. 1" reported
    const char* odbor;
};

void PrintTo(const Ratio& c, std::ostream* os) {
    *os << c.name;
}

class PupilsPerClass : public ::testing::TestWithParam<Ratio> {};

TEST_P(PupilsPerClass, ReportsTheColumnsOutsideTheBandOfTheSchoolKind) {
    const Ratio& c = GetParam();
    CheckFixture fx;
    school_kind(fx, c.druhsk);
    year_1(fx, c.kind, c.row, c.pupils, c.classes);
    std::vector<std::string> expected;
    for (const std::string& column : c.columns)
        expected.push_back(std::string("M07003 formas=D special=F druhst=") + c.kind +
                           " odbor=" + c.odbor + " riadok=" + column);
    EXPECT_THAT(only(fx.check_school(), "M07003"), ElementsAreArray(sorted(expected)));
}

// In year_1 the total (column 9) and year 1 (column 1) get the same pupils and classes, so they
// share one quotient and a fault in it mostly shows in both. Defined above ratios, which copies
// it: objects of one file are initialised in the order of their definition.
const std::vector<std::string> both = {"Stĺ. 9", "Stĺ. 1"};

// The quotient is pupils / classes, and a bound itself is still allowed: 76 / 2 = 38 passes, 77 /
// 2 = 38.5 does not. The unrounded value is compared, so 249 / 25 = 9.96 is below 10 although it
// prints as 10.0. In the band 3 cases of rows 0701 and 0705, 8 / 2 = 4 passes in column 9 but is
// under 5 in column 1, while 4 / 2 = 2 fails in both.
const Ratio ratios[] = {
    {"OrdinaryAtUpperBound", "431", "3VX", 4, 76, 2, {}, ""},
    {"OrdinaryAboveUpperBound", "431", "3VX", 4, 77, 2, both, "38.5"},
    {"UnroundedBelowLowerBound", "431", "3VX", 4, 249, 25, both, "10.0"},
    {"Band1AtUpperBound", "561", "3VX", 4, 32, 2, {}, ""},
    {"Band1AboveUpperBound", "561", "3VX", 4, 33, 2, both, "16.5"},
    {"Band2AboveUpperBound", "562", "3VX", 4, 24, 2, both, "12.0"},
    {"Band4AboveUpperBound", "571", "3VX", 4, 26, 2, both, "13.0"},
    // Band 3 takes the lower bound 5 in the year columns of rows 0701 to 0705 of MEDZI7A only.
    {"Band3YearColumnOfRow0701", "575", "3G8", 1, 8, 2, {"Stĺ. 1"}, "4.0"},
    {"Band3YearColumnOfRow0705", "575", "6V8", 5, 8, 2, {"Stĺ. 1"}, "4.0"},
    {"Band3InRow0706", "575", "6VX", 6, 8, 2, {}, ""},
    {"Band3InRow0707", "575", "5VX", 7, 8, 2, {}, ""},
    {"Band3BelowLowerBoundEverywhere", "575", "3G8", 1, 4, 2, both, "2.0"},
    {"Kind500NeverReported", "500", "3VX", 4, 100, 1, {}, ""},
    {"Kind520NeverReported", "520", "3VX", 4, 100, 1, {}, ""},
    {"Kind600NeverReported", "600", "5VX", 7, 100, 1, {}, ""},
    {"Kind640NeverReported", "640", "1PX", 11, 100, 1, {}, ""},
    // A kind "56N" or "66N" takes band 5 alone (10 to 38), in both modules: reported once.
    {"Kind56NWithinBand5", "56N", "3VX", 4, 24, 2, {}, ""},
    {"Kind56NBelowBand5", "56N", "3VX", 4, 8, 2, both, "4.0"},
    {"Kind66NWithinBand5InRow0707", "66N", "5VX", 7, 24, 2, {}, ""},
    {"Kind66NAboveBand5InRow0711", "66N", "1PX", 11, 80, 2, both, "40.0"},
};

INSTANTIATE_TEST_SUITE_P(Bands, PupilsPerClass, ::testing::ValuesIn(ratios),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Missing counterparts -----------------------------------------------------------------

using Case = MutationCase;  // expected: the findings of codes M07

class ClassesCase : public ::testing::TestWithParam<Case> {};

TEST_P(ClassesCase, FindsExactlyThis) {
    CheckFixture fx;
    GetParam().mutate(fx);
    EXPECT_THAT(classes_findings(fx), ElementsAreArray(sorted(GetParam().expected)));
}

// Adds nothing but the total record, marked by the x in p1100_a, because the external form is
// compared by its totals and not by field; its findings therefore carry no druhst. No classes are
// added with it, so 15 pupils are tolerated and 16 give M07002.
void external_totals(CheckFixture& fx, std::int64_t pupils) {
    fx.add("bqnc", {{"formas", "E"},
                    {"p1100_a", "xxxxxxx"},
                    {"p1100_b", "spolu"},
                    {"p1100_c", "xxx"},
                    {"p1100_d", "x"},
                    {"p1100_e", "xx"},
                    {"p1101_01", pupils},
                    {"p1102_01", pupils}});
}

// The clean school's pupils in a field taught in another language, with their classes in
// column 10 and row 0713 as far as set.
void other_language(CheckFixture& fx, const char* language, bool column_10, bool row_0713) {
    fx.set("bqnc", "p1100_e", language, field_record);
    // The braces turn the flag into one class or none. column_10 fills the cell of row 0704 alone;
    // row_0713 fills the total of column 10 in row 0712 together with row 0713. Without those
    // totals the row's own cell does not count either: OtherLanguageWithoutColumn10Total expects R
    // 0704 although p0704_10 is 1.
    fx.set("bqnb", "p0704_10", std::int64_t{column_10});
    fx.set("bqnb", "p0712_10", std::int64_t{row_0713});
    fx.set("bqnb", "p0713_01", std::int64_t{row_0713});
    fx.set("bqnb", "p0713_09", std::int64_t{row_0713});
}

const Case cases[] = {
    {"ClassesOfRow0701WithoutPupils",
     [](CheckFixture& fx) {
         // No pupils of 3G8 exist, so the two classes have nothing to be paired with: M07001
         // reports the total and year 1, and without a pair there is no quotient for M07003.
         fx.set("bqnb", "p0701_01", 2);
         fx.set("bqnb", "p0701_09", 2);
     },
     {"M07001 formas=D special=F druhst=3G8 riadok=Stĺ. 9",
      "M07001 formas=D special=F druhst=3G8 riadok=Stĺ. 1"}},
    {"ElevenPupilsWithoutClasses",
     [](CheckFixture& fx) { year_1(fx, "3G8", 4, 11, 1); },
     {"M07001 formas=D special=F druhst=3VX riadok=Stĺ. 9",
      "M07001 formas=D special=F druhst=3VX riadok=Stĺ. 1",
      "M07002 formas=D special=F druhst=3G8 riadok=Stĺ. 9",
      "M07002 formas=D special=F druhst=3G8 riadok=Stĺ. 1"}},
    {"TenPupilsWithoutClasses",
     [](CheckFixture& fx) {
         year_1(fx, "3G8", 4, 10, 1);
         // year_1 has just put a class into row 0704, which would count as classes of 3VX without
         // pupils. Taking it out leaves the 10 pupils alone, the highest number that needs no
         // classes.
         fx.set("bqnb", "p0704_01", 0);
         fx.set("bqnb", "p0704_09", 0);
     },
     {}},
    // A year with classes and no pupils also has the quotient 0.
    {"YearColumnWithClassesAndNoPupils",
     [](CheckFixture& fx) {
         // Year 2 gets a class but no pupils, and here the pair exists, so 0 / 1 = 0.0 falls below
         // the band as well. The total stays silent: 20 pupils in 2 classes make 10, just the
         // lower bound.
         fx.set("bqnb", "p0704_02", 1);
         fx.set("bqnb", "p0704_09", 2);
     },
     {"M07001 formas=D special=F druhst=3VX riadok=Stĺ. 2",
      "M07003 formas=D special=F druhst=3VX odbor=0.0 riadok=Stĺ. 2"}},
    {"YearColumnWithPupilsAndNoClasses",
     [](CheckFixture& fx) {
         // The total is raised with the year: 20 pupils remain in year 1 and 12 come into year 2,
         // which is above the 10 that may lack classes. In column 9 the 32 pupils still fit their
         // one class.
         fx.set("bqnc", "p1101_01", 32, field_record);
         fx.set("bqnc", "p1103_01", 12, field_record);
     },
     {"M07002 formas=D special=F druhst=3VX riadok=Stĺ. 2"}},
    {"OrdinaryClassesNeverPairWithSpecialPupils",
     [](CheckFixture& fx) { fx.set("bqnc", "special", 1, field_record); },
     {"M07001 formas=D special=F druhst=3VX riadok=Stĺ. 9",
      "M07001 formas=D special=F druhst=3VX riadok=Stĺ. 1",
      "M07002 formas=D special=T druhst=3VX riadok=Stĺ. 9",
      "M07002 formas=D special=T druhst=3VX riadok=Stĺ. 1"}},
    // A row whose total is 0 is in no classes row, whatever its year cells hold.
    {"RowTotal0",
     [](CheckFixture& fx) { fx.set("bqnb", "p0704_09", 0); },
     {"M07002 formas=D special=F druhst=3VX riadok=Stĺ. 9",
      "M07002 formas=D special=F druhst=3VX riadok=Stĺ. 1"}},
    {"FieldWithoutPupilsAddsNothing",
     [](CheckFixture& fx) {
         // The total decides whether a field takes part. With p1101_01 at 0 the 30 pupils of year
         // 1 are ignored, though they would otherwise exceed the 10 allowed without classes.
         fx.add("bqnc", {{"p1100_c", "3G8"}, {"p1101_01", 0}, {"p1102_01", 30}});
     },
     {}},
    // Rows 0709 and 0710 share the kind 2VX and are told apart by the length of study.
    {"Long2VXAgainstShortRow",
     [](CheckFixture& fx) {
         // Row 0710 holds the class while length 3 puts the pupils into row 0709. Neither side
         // finds its partner, and as the findings name the kind and not the row, both codes show
         // the same druhst 2VX.
         year_1(fx, "2VX", 10, 20, 1);
         fx.set("bqnc", "p1100_d", "3", field_record);
     },
     {"M07001 formas=D special=F druhst=2VX riadok=Stĺ. 9",
      "M07001 formas=D special=F druhst=2VX riadok=Stĺ. 1",
      "M07002 formas=D special=F druhst=2VX riadok=Stĺ. 9",
      "M07002 formas=D special=F druhst=2VX riadok=Stĺ. 1"}},
    {"Short2VXInItsRow",
     [](CheckFixture& fx) {
         year_1(fx, "2VX", 10, 20, 1);
         fx.set("bqnc", "p1100_d", "2", field_record);
     },
     {}},
    {"2VXOfLength5InNoRow",
     [](CheckFixture& fx) {
         year_1(fx, "2VX", 10, 20, 1);
         fx.set("bqnc", "p1100_d", "5", field_record);
     },
     {"M07001 formas=D special=F druhst=2VX riadok=Stĺ. 9",
      "M07001 formas=D special=F druhst=2VX riadok=Stĺ. 1"}},
    // The external form: its totals against row 0712, above 15 pupils without classes.
    {"External15PupilsWithoutClasses", [](CheckFixture& fx) { external_totals(fx, 15); }, {}},
    {"External16PupilsWithoutClasses",
     [](CheckFixture& fx) { external_totals(fx, 16); },
     {"M07002 formas=E special=F riadok=Stĺ. 9", "M07002 formas=E special=F riadok=Stĺ. 1"}},
    {"ExternalClassesWithoutPupils",
     [](CheckFixture& fx) {
         // For the external form row 0712 is the row of classes itself, so its column 10 is
         // checked like that of a single row: a class there without pupils of another language
         // gives M07004 on top of M07001.
         fx.add("bqnb", {{"formas", "E"}, {"p0712_01", 1}, {"p0712_09", 1}, {"p0712_10", 1}});
     },
     {"M07001 formas=E special=F riadok=Stĺ. 9", "M07001 formas=E special=F riadok=Stĺ. 1",
      "M07004 formas=E special=F riadok=R 0712"}},
    // Fields taught in another language than Slovak against column 10 and row 0713.
    {"OtherLanguageWithItsClasses",
     [](CheckFixture& fx) { other_language(fx, "30", true, true); },
     {}},
    {"OtherLanguageWithoutColumn10Total",
     [](CheckFixture& fx) { other_language(fx, "30", true, false); },
     {"M07005 formas=D special=F riadok=R 0704", "M07005 formas=D special=F riadok=Stĺ. 9",
      "M07005 formas=D special=F riadok=Stĺ. 1"}},
    {"OtherLanguageWithoutItsRowCell",
     [](CheckFixture& fx) { other_language(fx, "30", false, true); },
     {"M07005 formas=D special=F riadok=R 0704"}},
    {"Column10ClassesWithoutOtherLanguage",
     [](CheckFixture& fx) { other_language(fx, "23", true, true); },
     {"M07004 formas=D special=F druhst=3VX riadok=R 0704",
      "M07004 formas=D special=F riadok=Stĺ. 9", "M07004 formas=D special=F riadok=Stĺ. 1"}},
    {"SlovakVariantsNeverCountForColumn10",
     [](CheckFixture& fx) { other_language(fx, "23", false, false); },
     {}},
    {"Row0713AtUpperBound",
     [](CheckFixture& fx) {
         other_language(fx, "30", true, true);
         fx.set("bqnc", "p1101_01", 38, field_record);
         fx.set("bqnc", "p1102_01", 38, field_record);
     },
     {}},
    {"Row0713BelowLowerBoundUnrounded",
     [](CheckFixture& fx) {
         // 124 / 25 = 4.96 prints as 5.0 yet is reported, because the quotient is judged before
         // rounding. It also lies under the 10 of the ordinary band, hence M07003 beside M07006.
         other_language(fx, "30", true, true);
         fx.set("bqnc", "p1101_01", 124, field_record);
         fx.set("bqnc", "p1102_01", 124, field_record);
         for (const char* cell :
              {"p0704_01", "p0704_09", "p0704_10", "p0712_10", "p0713_01", "p0713_09"})
             fx.set("bqnb", cell, 25);
     },
     {"M07003 formas=D special=F druhst=3VX odbor=5.0 riadok=Stĺ. 9",
      "M07003 formas=D special=F druhst=3VX odbor=5.0 riadok=Stĺ. 1",
      "M07006 formas=D special=F odbor=5.0 riadok=R 0704",
      "M07006 formas=D special=F odbor=5.0 riadok=Stĺ. 9",
      "M07006 formas=D special=F odbor=5.0 riadok=Stĺ. 1"}},
};

INSTANTIATE_TEST_SUITE_P(Rules, ClassesCase, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NoClassesField, EveryDayRecordWithoutClassesOfASchoolTeachingIt) {
    CheckFixture fx;
    fx.set("bqnc", "p1100_a", "6492000", field_record);
    fx.set("bqnb", "p0712_09", 0);
    fx.add("bqnb", {{"special", 1}});  // the special classes' record, without classes
    EXPECT_THAT(only(fx.check_school(), "M07007"),
                ElementsAreArray({"M07007 formas=D special=F", "M07007 formas=D special=T"}));

    // Pupils of special classes count against the ordinary record, too.
    fx.set("bqnc", "special", 1, field_record);
    // The condition keeps the class off the special record. That one must stay without classes to
    // be reported, while the ordinary one drops out.
    fx.set("bqnb", "p0712_09", 1, ordinary);
    EXPECT_THAT(only(fx.check_school(), "M07007"), ElementsAreArray({"M07007 formas=D special=T"}));
}

// MEDZI7B starts from the pupils MEDZI7A left behind and builds them nowhere itself.
TEST(ClassModules, SecondHalfReadsTheAggregateOfTheFirst) {
    const auto& modules = checks::rule_modules();
    std::size_t first = 0, second = 0;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        if (modules[i].rules == checks::MEDZI7A) first = i;
        if (modules[i].rules == checks::MEDZI7B) second = i;
    }
    EXPECT_EQ(second, first + 1);

    CheckFixture fx;
    auto& ws = fx.program->workspace;
    checks::copy_for_check(ws, checks::Scope::one_school(school_code));
    checks::create_chybove(ws, false);
    // Removes an aggregate that might already be there, so that the first call of MEDZI7B has
    // nothing to read and must throw. MEDZI7A then builds the table, and the same call goes
    // through in the same workspace.
    ws.drop(checks::day_pupil_aggregate);
    EXPECT_THROW(checks::run_rules(ws, checks::MEDZI7B({})), checks::RuleError);
    checks::run_rules(ws, checks::MEDZI7A({}));
    EXPECT_NO_THROW(checks::run_rules(ws, checks::MEDZI7B({})));
}

// The rules of a row share their scratch tables; run one by one they find the same.
TEST(ClassModules, OneSelectionPerSourceFindsWhatEachRuleFinds) {
    CheckFixture fx;
    // Gives both modules something to find: row 0701 with classes but no pupils for MEDZI7A, the
    // missing column 10 cell and 90 special pupils of 1PX without classes for MEDZI7B.
    other_language(fx, "30", false, true);
    fx.set("bqnb", "p0701_01", 2);
    fx.set("bqnb", "p0701_09", 2);
    fx.add("bqnc", {{"p1100_c", "1PX"}, {"p1101_01", 90}, {"p1102_01", 90}, {"special", 1}});
    auto& ws = fx.program->workspace;
    std::vector<std::vector<platform::table::Row>> found;
    for (auto grouping : {checks::Grouping::per_source, checks::Grouping::per_rule}) {
        checks::copy_for_check(ws, checks::Scope::one_school(school_code));
        checks::create_chybove(ws, false);
        checks::run_rules(ws, checks::MEDZI7A({}), grouping);
        checks::run_rules(ws, checks::MEDZI7B({}), grouping);
        found.push_back(fx.chybove());
    }
    // Two empty tables would be equal as well, so the comparison means something only with
    // findings present.
    EXPECT_FALSE(found[0].empty());
    EXPECT_EQ(found[0], found[1]);
}

}  // namespace
}  // namespace checks_test
