// MEDZI8: the pupils learning foreign languages (table 08) against the day pupils of table 11.
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../check_fixture.h"

namespace checks_test {
namespace {

using ::testing::ElementsAreArray;

constexpr const char* field_record = "\"p1100_a\" <> 'xxxxxxx'";

// The clean school's pupils as another kind of study, its row 0803 of learners cleared.
void pupils(CheckFixture& fx, const char* kind, std::int64_t all) {
    fx.set("bqnc", "p1100_c", kind, field_record);
    fx.set("bqnc", "p1101_01", all, field_record);
    fx.set("bqnc", "p1102_01", all, field_record);
    fx.set("bqnb", "p0803_01", 0);
    fx.set("bqnb", "p0803_09", 0);
}

using Case = MutationCase;  // expected: the findings of codes M08

class LearnersCase : public ::testing::TestWithParam<Case> {};

TEST_P(LearnersCase, FindsExactlyThis) {
    CheckFixture fx;
    GetParam().mutate(fx);
    EXPECT_THAT(only(fx.check_school(), "M08"), ElementsAreArray(sorted(GetParam().expected)));
}

// Row 0802, the upper gymnasium years, with 40 pupils of which all learn the first language.
std::function<void(CheckFixture&)> upper_gymnasium(std::int64_t total) {
    return [total](CheckFixture& fx) {
        pupils(fx, "3GX", 40);
        fx.set("bqnb", "p0802_01", 40);
        fx.set("bqnb", "p0802_09", total);
    };
}

std::function<void(CheckFixture&)> row_0803(std::int64_t first, std::int64_t none,
                                            std::int64_t total) {
    return [=](CheckFixture& fx) {
        fx.set("bqnb", "p0803_01", first);
        fx.set("bqnb", "p0803_08", none);
        fx.set("bqnb", "p0803_09", total);
    };
}

const std::string row_0803_findings = "formas=D special=F odbor=R 0803 riadok=Stĺ. ";

const Case cases[] = {
    {"Row0802BelowItsPupils",
     upper_gymnasium(39),
     {"M08002 formas=D special=F odbor=R 0802 riadok=Stĺ. 9",
      "M08004 formas=D special=F odbor=R 0802 riadok=Stĺ. 9"}},
    {"Row0802BelowTwiceItsPupils",
     upper_gymnasium(60),
     {"M08004 formas=D special=F odbor=R 0802 riadok=Stĺ. 9"}},
    {"Row0802TwiceItsPupils", upper_gymnasium(80), {}},
    // Every column, 0 included, is above the negative rest of the pupils.
    {"Column08AboveThePupils", row_0803(20, 21, 41),
     [] {
         std::vector<std::string> all;
         for (int column = 1; column <= 8; ++column)
             all.push_back("M08001 " + row_0803_findings + std::to_string(column));
         return all;
     }()},
    {"Column08AllThePupils", row_0803(20, 20, 40), {"M08001 " + row_0803_findings + "1"}},
    {"NoLearnersRowForThePupils", row_0803(0, 0, 0), {"M08002 " + row_0803_findings + "9"}},
    {"LearnersAboveTheirPupils", row_0803(20, 0, 19), {"M08002 " + row_0803_findings + "9"}},
    {"LearnersWithoutPupils",
     [](CheckFixture& fx) {
         fx.set("bqnb", "p0806_01", 5);
         fx.set("bqnb", "p0806_09", 5);
     },
     {"M08003 formas=D special=F odbor=R 0806"}},
    // Pupils and learners of one school pair by the special flag only.
    {"LearnersOnlyInTheSpecialRecord",
     [](CheckFixture& fx) {
         fx.set("bqnb", "p0803_01", 0);
         fx.set("bqnb", "p0803_09", 0);
         fx.add("bqnb", {{"special", 1}, {"p0803_01", 20}, {"p0803_09", 20}});
     },
     {"M08002 " + row_0803_findings + "9", "M08003 formas=D special=T odbor=R 0803"}},
    // Years 7 and 8 of a six-year gymnasium and a 2VX of length 5 belong to no row.
    {"SixYearGymnasiumYears7And8",
     [](CheckFixture& fx) {
         pupils(fx, "3G6", 40);
         fx.set("bqnc", "p1102_01", 0, field_record);
         fx.set("bqnc", "p1108_01", 20, field_record);
         fx.set("bqnc", "p1109_01", 20, field_record);
     },
     {}},
    {"SixYearGymnasiumYears1And3",
     [](CheckFixture& fx) {
         pupils(fx, "3G6", 40);
         fx.set("bqnc", "p1102_01", 15, field_record);
         fx.set("bqnc", "p1104_01", 25, field_record);
     },
     {"M08002 formas=D special=F odbor=R 0801 riadok=Stĺ. 9",
      "M08002 formas=D special=F odbor=R 0802 riadok=Stĺ. 9"}},
    {"TwoYearStudyOfLength5",
     [](CheckFixture& fx) {
         pupils(fx, "2VX", 20);
         fx.set("bqnc", "p1100_d", "5", field_record);
     },
     {}},
    {"TwoYearStudyOfLength3",
     [](CheckFixture& fx) {
         pupils(fx, "2VX", 20);
         fx.set("bqnc", "p1100_d", "3", field_record);
     },
     {"M08002 formas=D special=F odbor=R 0809 riadok=Stĺ. 9"}},
    // A kind whose summed years are all 0 has no pupils for the row.
    {"PupilsOfOtherYearsOnly",
     [](CheckFixture& fx) {
         pupils(fx, "6V8", 20);
         fx.set("bqnb", "p0804_01", 20);
         fx.set("bqnb", "p0804_09", 20);
         fx.set("bqnb", "p0805_01", 20);
         fx.set("bqnb", "p0805_09", 20);
     },
     {"M08003 formas=D special=F odbor=R 0805"}},
    {"ExternalFormTakesNoPart",
     [](CheckFixture& fx) {
         fx.set("bqnc", "formas", "E");
         fx.set("bqnb", "formas", "E");
     },
     {}},
};

INSTANTIATE_TEST_SUITE_P(Rules, LearnersCase, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace checks_test
