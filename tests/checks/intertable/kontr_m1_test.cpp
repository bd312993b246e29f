/*
 * Runs the reconciliations of module MEDZI15 on a school that starts out without findings. A case
 * changes a few cells, runs the check and compares the module's complete list of findings; most of
 * the separate tests further down filter by code instead, since their changes may upset other
 * rules. Table bqnc holds pupils both by field of study and as a school total, so a change has to
 * reach both records or deliberately one. The age-structure tests call programme() first, which
 * empties bqnd, and then fill it with category(). The last test pins the number and order of the
 * rules.
 */
#include <functional>
#include <string_view>

#include <fmt/format.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../check_fixture.h"
#include "checks/intertable/kontr_m1.h"

namespace checks_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// With the next filter it divides bqnc into field records and school totals; a change through one
// of them alone makes the two disagree.
constexpr const char* field_record = "\"p1100_a\" <> 'xxxxxxx'";
constexpr const char* total_record = "\"p1100_a\" = 'xxxxxxx'";
// The fixture's two records of table 12.
constexpr const char* stud = "\"kto\" = 'STUD'";
constexpr const char* novo = "\"kto\" = 'NOVO'";

// The reconciliations' findings of a one-school check.
std::vector<std::string> reconciliations(CheckFixture& fx) {
    // Selected by module and not by code, so a case has to account for side effects within MEDZI15
    // too.
    return of_modules(fx.check_school(), {"MEDZI15"});
}

// Sets a field in both the field-of-study record and the school total record.
void both(CheckFixture& fx, const std::string& field, const Value& value) {
    // No where is passed, so the change reaches all records of bqnc and the field stays in step
    // with the school total.
    fx.set("bqnc", field, value);
}

// The ground for the cases below: as the untouched school has no finding in either kind of check,
// whatever a case reports comes from its mutation.
TEST(Medzi15, CleanSchoolHasNoFinding) {
    CheckFixture fx;
    EXPECT_THAT(fx.check_school(), IsEmpty());
    EXPECT_THAT(fx.check_batch(), IsEmpty());
}

using Case = MutationCase;  // expected: every finding of the module

class Medzi15Case : public ::testing::TestWithParam<Case> {};

TEST_P(Medzi15Case, FindsExactlyThis) {
    CheckFixture fx;
    GetParam().mutate(fx);
    EXPECT_THAT(reconciliations(fx), ElementsAreArray(sorted(GetParam().expected)));
}

// Every pupil of the school in the external form, 751 of them; the day part-B record stays.
void external_only(CheckFixture& fx) {
    // Pupils, age structure and the list of foreign pupils change form together, because records
    // of one form do not pair with those of another.
    for (const char* part : {"bqnc", "bqnd", "bqne"}) fx.set(part, "formas", "E");
    // Total, year 1 and new entrants all become 751, in the field and the total record alike; the
    // next line gives the STUD and NOVO records the same number.
    for (const char* cell : {"p1101_01", "p1102_01", "p1101_19"}) fx.set("bqnc", cell, 751);
    for (const char* cell : {"p1207_s", "p1225_s"}) fx.set("bqnd", cell, 751);
}

const Case cases[] = {
    // Staff against pupils.
    {"NoStaffBesidePupils", [](CheckFixture& fx) { fx.set("bqna", "p0102_01", 0); }, {"M01001"}},
    {"StaffWithoutPupils",
     [](CheckFixture& fx) { fx.set("bqnc", "p1101_01", 0, total_record); },
     {"M01002", "M09001 formas=D special=F"}},
    {"ExternalPupilsOnlyAreNoDayQuotient",
     [](CheckFixture& fx) {
         // 751 pupils to 1 member of staff would be far above the limit of 30, yet nothing is
         // reported, as external pupils do not enter the quotient.
         external_only(fx);
         fx.set("bqna", "p0102_01", 1);
     },
     {}},
    {"ExternalPupilsOnlyWithoutStaff",
     [](CheckFixture& fx) {
         // Unlike the quotient, M01001 takes external pupils into account too.
         external_only(fx);
         fx.set("bqna", "p0102_01", 0);
     },
     {"M01001"}},
    {"NoSchoolTotalRecord",
     [](CheckFixture& fx) {
         // Without the school total there is nothing to set staff and rooms against: zero staff
         // and zero classrooms give M01001 and M05001 in other cases, but nothing here.
         fx.remove("bqnc", total_record);
         fx.set("bqna", "p0102_01", 0);
         fx.set("bqna", "p0110_01", 1);
         fx.set("bqna", "p0501_01", 0);
     },
     {}},
    {"PracticeOfLevelTwoWithoutTeachers",
     [](CheckFixture& fx) {
         // Practice in column 23 calls for teachers in row 0110 when the field is of this level;
         // the next case has the same 20 pupils in the unchanged field and gives no finding.
         fx.set("bqnc", "p1100_a", "2381200", field_record);
         both(fx, "p1101_23", 20);
     },
     {"M01004"}},
    {"PracticeOfOtherLevelsNeedsNoTeachersOfRow0110",
     [](CheckFixture& fx) { both(fx, "p1101_23", 20); },
     {}},
    {"TeachersOfPracticeWithoutPractice",
     [](CheckFixture& fx) {
         fx.set("bqna", "p0110_01", 1);
         both(fx, "p1101_23", 0);
     },
     {"M01005"}},
    {"TeachersOfPracticeWithPracticeInColumn24",
     [](CheckFixture& fx) {
         fx.set("bqna", "p0110_01", 1);
         both(fx, "p1101_23", 0);
         both(fx, "p1101_24", 5);
     },
     {}},

    // Table 02 against the total row of table 03, column by column.
    {"Row0201Column02", [](CheckFixture& fx) { fx.set("bqna", "p0201_02", 1); }, {"M02001"}},
    {"Row0201Column03", [](CheckFixture& fx) { fx.set("bqna", "p0319_02", 1); }, {"M02001"}},
    {"Row0201Column05", [](CheckFixture& fx) { fx.set("bqna", "p0201_05", 1); }, {"M02002"}},
    {"Row0201Column06", [](CheckFixture& fx) { fx.set("bqna", "p0319_04", 1); }, {"M02002"}},
    {"Row0202Column02", [](CheckFixture& fx) { fx.set("bqna", "p0202_02", 1); }, {"M02003"}},
    {"Row0202Column03", [](CheckFixture& fx) { fx.set("bqna", "p0319_06", 1); }, {"M02003"}},
    {"Row0202Column05", [](CheckFixture& fx) { fx.set("bqna", "p0202_05", 1); }, {"M02004"}},
    {"Row0202Column06", [](CheckFixture& fx) { fx.set("bqna", "p0319_08", 1); }, {"M02004"}},
    {"Row0203AndColumns01And04AreNotCompared",
     [](CheckFixture& fx) {
         for (const char* cell : {"p0203_02", "p0203_03", "p0203_05", "p0201_01", "p0202_04"})
             fx.set("bqna", cell, 4);
     },
     {}},
    {"MatchingTables02And03",
     [](CheckFixture& fx) {
         // The compared cells pair up in order: columns 02, 03, 05 and 06 of row 0201 with columns
         // 01 to 04 of row 0319, those of row 0202 with columns 05 to 08. So p0202_05 goes with
         // p0319_07, both 7 here.
         fx.set("bqna", "p0202_05", 7);
         fx.set("bqna", "p0319_07", 7);
     },
     {}},

    // Table 04.
    {"FirstYearsWithoutRows0401To0407",
     [](CheckFixture& fx) { fx.set("bqnf", "p0401_01", 0); },
     {"M04001"}},
    {"Rows0408To0416AgainstDayColumn07",
     [](CheckFixture& fx) { fx.set("bqnb", "p0812_07", 3); },
     {"M04002"}},
    {"Rows0408To0416MatchDayRecordsOnly",
     [](CheckFixture& fx) {
         fx.set("bqnb", "p0812_07", 3);
         // Special classes count among the day records: 3 + 2 = 5, matched by 1 + 4 in rows 0408
         // and 0416, while the 9 of the external record stay out. The zeroed cells keep the added
         // records from claiming pupils that table 11 does not have.
         fx.add(
             "bqnb",
             {{"special", 1}, {"p0812_07", 2}, {"p0901_01", 0}, {"p0910_01", 0}, {"p1000_01", 0}});
         fx.add(
             "bqnb",
             {{"formas", "E"}, {"p0812_07", 9}, {"p0901_01", 0}, {"p0910_01", 0}, {"p1000_01", 0}});
         fx.set("bqnf", "p0408_01", 1);
         fx.set("bqnf", "p0416_01", 4);
     },
     {}},

    // Classrooms.
    {"NoClassroomsBesidePupils",
     [](CheckFixture& fx) { fx.set("bqna", "p0501_01", 0); },
     {"M05001"}},
    {"MoreUsableRoomsThanClassesWithSecondShift",
     [](CheckFixture& fx) {
         // 5 - 1 = 4 usable rooms are more than the 3 classes although a second shift is entered.
         // The next case takes away 2 and arrives at 3, which is not more.
         fx.set("bqna", "p0501_01", 5);
         fx.set("bqna", "p0503_01", 1);
         fx.set("bqna", "p0504_01", 1);
         fx.set("bqnb", "p0712_09", 3);
     },
     {"M05002"}},
    {"UsableRoomsEqualClassesWithSecondShift",
     [](CheckFixture& fx) {
         fx.set("bqna", "p0501_01", 5);
         fx.set("bqna", "p0503_01", 2);
         fx.set("bqna", "p0504_01", 1);
         fx.set("bqnb", "p0712_09", 3);
     },
     {}},

    // Tables 09 and 10 against the day pupils.
    {"NationalityAgainstDayPupils",
     [](CheckFixture& fx) {
         fx.set("bqnb", "p0901_01", 18);
         fx.set("bqnb", "p0910_01", 18);
     },
     {"M09001 formas=D special=F"}},
    {"OtherLanguageCountsWithoutSuchPupils",
     [](CheckFixture& fx) { fx.set("bqnb", "p0910_02", 1); },
     {"M09002 formas=D special=F"}},
    {"OtherLanguagePupilsWithoutCounts",
     [](CheckFixture& fx) { fx.set("bqnc", "p1100_e", "30", field_record); },
     {"M09002 formas=D special=F"}},
    // The ordinary record matches; the special-class record's counts have no pupils.
    {"OtherLanguageCountsOfTheSpecialClassRecord",
     [](CheckFixture& fx) {
         // The ordinary record answers for these pupils with 19 + 1 = 20, the sum of p0910_02 and
         // p1000_05. The 2 of the special record are left without pupils.
         fx.set("bqnc", "p1100_e", "30", field_record);
         fx.set("bqnb", "p0910_02", 19);
         fx.set("bqnb", "p1000_05", 1);
         fx.add(
             "bqnb",
             {{"special", 1}, {"p0910_02", 2}, {"p0901_01", 0}, {"p0910_01", 0}, {"p1000_01", 0}});
     },
     {"M09002 formas=D special=T"}},
    // The external form has no day pupils to compare with.
    {"ExternalRecordWithOtherLanguageCounts",
     [](CheckFixture& fx) {
         fx.add("bqnb", {{"formas", "E"},
                         {"p0910_02", 3},
                         {"p1000_05", 1},
                         {"p0901_01", 0},
                         {"p0910_01", 0},
                         {"p1000_01", 0}});
     },
     {}},

    // The list of table 10 against the pupils of its kind.
    {"ForeignPupilsOfAKindWithoutPupils",
     [](CheckFixture& fx) {
         // Both records are of a kind that has no pupils, and each record gets its own finding, so
         // the same line is expected twice.
         fx.set("bqne", "p1000_c", "4VX");
         fx.add("bqne", {{"p1000_c", "4VX"}, {"p1000_d", "2"}});
     },
     {"M10001 formas=D special=F druhst=4VX", "M10001 formas=D special=F druhst=4VX"}},
    {"TwoStatesEachWithinTheYear",
     [](CheckFixture& fx) {
         // Each state is compared with the year by itself; the two are not added up to 30.
         fx.set("bqne", "p1000_01", 15);
         fx.add("bqne", {{"p1000_a", "203"}, {"p1000_b", "Česká republika"}, {"p1000_01", 15}});
     },
     {}},
    {"MoreForeignGirlsThanGirlsOfTheYear",
     [](CheckFixture& fx) { fx.set("bqne", "p1000_02", 1); },
     {"M10002 formas=D special=F druhst=3VX odbor=040 Rak riadok=1. roč."}},
    {"ForeignPupilsInAYearWithoutPupils",
     [](CheckFixture& fx) { fx.set("bqne", "p1000_d", "3"); },
     {"M10002 formas=D special=F druhst=3VX odbor=040 Rak riadok=3. roč."}},
    {"ExternalGroupWithoutExternalPupils",
     [](CheckFixture& fx) {
         fx.add("bqne", {{"formas", "E"}});
     },
     {"M10001 formas=E special=F druhst=3VX"}},
    {"ExternalGroupWithinExternalPupils",
     [](CheckFixture& fx) {
         fx.add("bqne", {{"formas", "E"}});
         // External pupils need a full set of records: the field, the school total and a STUD
         // record in table 12. New entrants are 0, so no NOVO record is called for.
         fx.add("bqnc", {{"formas", "E"}, {"p1101_01", 5}, {"p1102_01", 5}, {"p1101_19", 0}});
         fx.add("bqnc", {{"formas", "E"},
                         {"p1100_a", "xxxxxxx"},
                         {"p1100_b", "spolu"},
                         {"p1100_c", "xxx"},
                         {"p1100_d", "x"},
                         {"p1100_e", "xx"},
                         {"p1101_01", 5},
                         {"p1102_01", 5},
                         {"p1101_19", 0}});
         fx.add("bqnd", {{"formas", "E"}, {"p1207_s", 5}, {"p1225_s", 5}});
     },
     {}},

    // The age structure against table 11.
    {"StudentGirlsDiffer",
     [](CheckFixture& fx) { fx.set("bqnd", "p1225_d", 3, stud); },
     {"M12003 formas=D special=F druhst=3VX riadok=STUD"}},
    {"LowerYearsOfAFourYearKindAreComparedWithNothing",
     [](CheckFixture& fx) {
         fx.add("bqnd", {{"kto", "ST14"}, {"p1225_s", 7}});
     },
     {}},
    {"NewEntrantsRecordWithoutNewEntrants",
     [](CheckFixture& fx) {
         both(fx, "p1101_19", 0);
         // The NOVO record stays, with zeros in it. A record counts as present whatever these
         // cells hold, hence M12001.
         for (const char* cell : {"p1207_s", "p1225_s"}) fx.set("bqnd", cell, 0, novo);
     },
     {"M12001 formas=D special=F druhst=3VX riadok=NOVO"}},
    {"NewEntrantsWithoutTheirRecord",
     [](CheckFixture& fx) { fx.remove("bqnd", novo); },
     {"M12002 formas=D special=F druhst=3VX riadok=NOVO"}},
    {"GraduatesDiffer",
     [](CheckFixture& fx) {
         both(fx, "p1101_21", 4);
         fx.add("bqnd", {{"kto", "ABSO"}, {"p1207_s", 3}, {"p1225_s", 3}});
     },
     {"M12006 formas=D special=F druhst=3VX riadok=ABSO"}},
    {"TwoRecordsOfOneCategoryAreAddedUp",
     [](CheckFixture& fx) {
         fx.set("bqnd", "p1225_s", 12, stud);
         // A second STUD record, since add() starts from the clean school's: 12 + 8 = 20 agrees
         // with table 11. In the next case 12 + 12 = 24 does not, and the sum is reported once,
         // not once per record.
         fx.add("bqnd", {{"p1225_s", 8}});
     },
     {}},
    {"TwoRecordsOfOneCategoryAddUpToTooMany",
     [](CheckFixture& fx) {
         fx.set("bqnd", "p1225_s", 12, stud);
         fx.add("bqnd", {{"p1225_s", 12}});
     },
     {"M12003 formas=D special=F druhst=3VX riadok=STUD"}},
    {"ExternalCategoryPairsOnlyWithExternalPupils",
     [](CheckFixture& fx) { fx.set("bqnd", "formas", "E", stud); },
     {"M12001 formas=E special=F druhst=3VX riadok=STUD",
      "M12002 formas=D special=F druhst=3VX riadok=STUD"}},
    {"DayCategoryNeverPairsWithSpecialClasses",
     [](CheckFixture& fx) { fx.set("bqnd", "special", 1, stud); },
     {"M12001 formas=D special=T druhst=3VX riadok=STUD",
      "M12002 formas=D special=F druhst=3VX riadok=STUD"}},
    // A missing flag is a missing side, and its record is reported once.
    {"CategoryWithoutFlag",
     [](CheckFixture& fx) { fx.set("bqnd", "special", Value{}, stud); },
     {"M12001 formas=D druhst=3VX riadok=STUD",
      "M12002 formas=D special=F druhst=3VX riadok=STUD"}},
};

INSTANTIATE_TEST_SUITE_P(Rules, Medzi15Case, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The limit test takes the unrounded quotient; odbor shows it rounded.
TEST(Medzi15, PupilsPerMemberOfStaff) {
    struct Quotient {
        int pupils;
        int staff;
        std::vector<std::string> expected;
    };
    const Quotient quotients[] = {
        {300, 10, {}}, {751, 25, {"M01003 odbor=30.0"}}, {61, 2, {"M01003 odbor=30.5"}}};
    for (const Quotient& q : quotients) {
        CheckFixture fx;
        // Changing the total record is enough, as the quotient takes its pupils from there. Field
        // and total now disagree, so the test looks at M01003 alone.
        fx.set("bqnc", "p1101_01", q.pupils, total_record);
        fx.set("bqna", "p0102_01", q.staff);
        EXPECT_EQ(only(fx.check_school(), "M01003"), q.expected) << q.pupils << "/" << q.staff;
    }
}

// The first years by the length of study, and the kinds exempt from them.
TEST(Medzi15, FirstYearsWithoutTable04) {
    struct FirstYears {
        const char* length;
        int year;  // of the pupils
        const char* druhsk;
        bool found;
    };
    // Most rows lie on either side of a limit: table 04 is still needed in year 2 for length 4,
    // year 3 for length 6 and year 5 for length 8, and no longer one year later. Kinds 503 and 603
    // are exempt even in year 1.
    const FirstYears first_years[] = {
        {"4", 2, "431", true},  {"4", 3, "431", false}, {"8", 5, "431", true},
        {"8", 6, "431", false}, {"6", 3, "431", true},  {"6", 4, "431", false},
        {"4", 1, "503", false}, {"4", 1, "603", false}, {"4", 1, "561", true},
        {"4", 1, "321", true},
    };
    for (const FirstYears& f : first_years) {
        CheckFixture fx;
        fx.set_register("druhsk", f.druhsk);
        fx.set("bqnf", "p0401_01", 0);
        fx.set("bqnc", "p1100_d", f.length, field_record);
        // Year 1 is cleared before the pupils are placed, because f.year may be 1. Year 5 goes to
        // p1106_01, one number above the year.
        fx.set("bqnc", "p1102_01", 0);
        fx.set("bqnc", fmt::format("p11{:02}_01", f.year + 1), 20);
        EXPECT_EQ(only(fx.check_school(), "M04001").size(), f.found ? 1u : 0u)
            << "length " << f.length << " year " << f.year << " kind " << f.druhsk;
    }
}

// The rooms of gymnasia and sports schools, by the whole code of the kind.
TEST(Medzi15, RoomsForClassesAndSecondShift) {
    // 331 begins with the same digits as no tested kind but shares its first digit with 321, 322
    // and 341, so that digit alone cannot decide.
    for (const char* druhsk : {"321", "322", "341", "331", "421"}) {
        CheckFixture fx;
        fx.set_register("druhsk", druhsk);
        fx.set("bqna", "p0501_01", 4);
        fx.set("bqna", "p0503_01", 2);
        fx.set("bqna", "p0504_01", 2);
        // 4 - 2 = 2 usable rooms are not more than the 3 classes, so M05002 stays out and M05006
        // is the only M05 code expected.
        fx.set("bqnb", "p0712_09", 3);
        const bool tested = std::string_view(druhsk) != "331" && std::string_view(druhsk) != "421";
        EXPECT_EQ(only(fx.check_school(), "M05"),
                  tested ? std::vector<std::string>{"M05006"} : std::vector<std::string>{})
            << druhsk;
    }
}

// Pupils of an eight- or six-year kind, years 1 .. 8, all and girls, in one day field.
void programme(CheckFixture& fx, const char* kind, const std::vector<std::pair<int, int>>& years) {
    fx.set("bqnc", "p1100_c", kind, field_record);
    // The third character of the kind is the length of study, "3G8" giving "8", so kind has to end
    // in that digit.
    fx.set("bqnc", "p1100_d", std::string(1, kind[2]), field_record);
    fx.remove("bqne");
    int all = 0, girls = 0;
    for (std::size_t y = 0; y < years.size(); ++y) {
        // Year 1 is held in p1102, hence y + 2 for a list that starts at 0. Years beyond the end
        // of the list keep what they had.
        fx.set("bqnc", fmt::format("p11{:02}_01", y + 2), years[y].first);
        fx.set("bqnc", fmt::format("p11{:02}_02", y + 2), years[y].second);
        all += years[y].first;
        girls += years[y].second;
    }
    fx.set("bqnc", "p1101_01", all);
    fx.set("bqnc", "p1101_02", girls);
    fx.set("bqnc", "p1101_19", 0);
    // Table 12 is emptied so that category() starts from nothing; calling programme() after
    // category() would lose the records just added. New entrants are 0 above, so no NOVO record is
    // due.
    fx.remove("bqnd");
}
void category(CheckFixture& fx, const char* kind, const char* kto, int all, int girls) {
    fx.add("bqnd", {{"p1200_a", kind},
                    {"kto", kto},
                    {"p1207_s", all},
                    {"p1225_s", all},
                    {"p1207_d", girls},
                    {"p1225_d", girls}});
}

TEST(Medzi15, EightYearLowerYears) {
    for (int st14 : {100, 99}) {
        CheckFixture fx;
        // Years 1 to 4 make up ST14: 4 x 25 = 100 pupils and 10 + 10 + 15 + 15 = 50 girls. The 20
        // of year 5 make up ST58. With 99 in ST14 the other two categories still match, so one
        // finding remains.
        programme(fx, "3G8",
                  {{25, 10}, {25, 10}, {25, 15}, {25, 15}, {20, 10}, {0, 0}, {0, 0}, {0, 0}});
        category(fx, "3G8", "STUD", 120, 60);
        category(fx, "3G8", "ST14", st14, 50);
        category(fx, "3G8", "ST58", 20, 10);
        EXPECT_EQ(
            only(fx.check_school(), "M12"),
            st14 == 100
                ? std::vector<std::string>{}
                : std::vector<std::string>{"M12003 formas=D special=F druhst=3G8 riadok=ST14"})
            << st14;
    }
}

TEST(Medzi15, SixYearLowerAndUpperYears) {
    CheckFixture fx;
    // A six-year kind divides after year 2: 10 + 10 = 20 for ST14 and 4 x 7 = 28 for ST58, 48 in
    // all. The 27 set below upsets ST58 alone.
    programme(fx, "3G6", {{10, 5}, {10, 5}, {7, 3}, {7, 3}, {7, 3}, {7, 3}});
    category(fx, "3G6", "STUD", 48, 22);
    category(fx, "3G6", "ST14", 20, 10);
    category(fx, "3G6", "ST58", 28, 12);
    EXPECT_THAT(only(fx.check_school(), "M12"), IsEmpty());
    fx.set("bqnd", "p1225_s", 27, "\"kto\" = 'ST58'");
    EXPECT_THAT(only(fx.check_school(), "M12"),
                ElementsAre("M12003 formas=D special=F druhst=3G6 riadok=ST58"));
}

// Integrated pupils of the lower years of an eight-year kind need their IN14 record; block d is
// content with the INTG record, and a six-year kind compares its IN14 with years 1 and 2.
TEST(Medzi15, IntegratedLowerYears) {
    for (const char* kind : {"3G8", "3G6"}) {
        CheckFixture fx;
        programme(fx, kind, {{25, 10}, {25, 10}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
        for (const char* cell : {"p1102_05", "p1101_05"}) fx.set("bqnc", cell, 2);
        category(fx, kind, "STUD", 50, 20);
        category(fx, kind, "ST14", 50, 20);
        category(fx, kind, "INTG", 2, 0);
        const auto found = only(fx.check_school(), "M12");
        if (std::string_view(kind) == "3G8")
            EXPECT_THAT(found, ElementsAre("M12002 formas=D special=F druhst=3G8 riadok=IN14"));
        else
            EXPECT_THAT(found, IsEmpty());
        // 1 pupil against the 2 integrated ones of year 1 is a difference, M12004, for both kinds.
        // For 3G8 it takes the place of the missing record reported above.
        category(fx, kind, "IN14", 1, 0);
        EXPECT_THAT(
            only(fx.check_school(), "M12"),
            ElementsAre(fmt::format("M12004 formas=D special=F druhst={} riadok=IN14", kind)))
            << kind;
    }
}

TEST(Medzi15, HoldsItsRulesInTheirOrder) {
    const auto rules = checks::MEDZI15({std::chrono::year{2026} / 10 / 1, false});
    std::vector<std::string> codes;
    for (const auto& rule : rules)
        if (codes.empty() || codes.back() != rule.code) codes.push_back(rule.code);
    EXPECT_EQ(rules.size(), 49u);
    EXPECT_THAT(codes, ElementsAre("M01001", "M01002", "M01003", "M01004", "M01005", "M02001",
                                   "M02002", "M02003", "M02004", "M04001", "M04002", "M05001",
                                   "M05002", "M05006", "M09001", "M09002", "M10001", "M10002",
                                   // the six blocks a to f
                                   "M12001", "M12002", "M12003", "M12001", "M12002", "M12005",
                                   "M12001", "M12002", "M12006", "M12001", "M12002", "M12004",
                                   "M12001", "M12002", "M12001", "M12002"));
}

}  // namespace
}  // namespace checks_test
