/*
 * Tests the L11 rules on the records of table bqnc, which are field-of-study records and a school
 * total record. A test changes the fixture's records or adds new ones, runs check_school, and
 * filters the findings by code before comparing them. The helpers on_field and on_total write the
 * expected lines, while set_field and classify aim at field records through a filter on p1100_a.
 * Because that filter takes in added records too, the cases change the fixture's own record first
 * and add others afterwards. The last test reads the error table itself, since it is about order.
 */
#include <functional>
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

// Filters for fx.set. The total record is the one with the x-filled field code; a record with
// another code counts as a field record.
constexpr const char* field_record = "\"p1100_a\" <> 'xxxxxxx'";
constexpr const char* total_record = "\"p1100_a\" = 'xxxxxxx'";

// Fixes the table number, so the cases give just row and column: cell(1, 30) is column 30 of the
// row reported as R 1101.
std::string cell(int row, int column) {
    return data::cell_name(11, row, column);
}

// A finding on the fixture's field-of-study record (3VX, length 4, language 20) or on its school
// total record, in the day form of ordinary classes.
std::string on_field(const std::string& code, const std::string& riadok = "",
                     const std::string& odbor = "2381K00", const std::string& kind = "3VX",
                     const std::string& length = "4") {
    // The defaults describe the fixture's untouched record, so a case that changes code, kind or
    // length must pass the new value. Form, special flag and language are fixed here, which is why
    // findings in form E are written out in full.
    std::string s = fmt::format("{} formas=D special=F druhst={} odbor={} dlzkast={} jazykst=20",
                                code, kind, odbor, length);
    // A finding about a record as a whole has no row, and then the riadok part is left out
    // entirely, not printed empty.
    return riadok.empty() ? s : s + " riadok=" + riadok;
}
std::string on_total(const std::string& code, const std::string& riadok = "",
                     const std::string& formas = "D") {
    // The key fields of the total record are filled with x to their width. The form can be passed
    // in because some cases move the total record to E as well.
    std::string s = fmt::format(
        "{} formas={} special=F druhst=xxx odbor=xxxxxxx dlzkast=x "
        "jazykst=xx",
        code, formas);
    return riadok.empty() ? s : s + " riadok=" + riadok;
}

// The findings of the given codes.
std::vector<std::string> of_codes(const std::vector<std::string>& findings,
                                  const std::vector<std::string>& codes) {
    // Collects code by code, so the result has to be sorted again before it can be compared. A
    // code named twice would bring its findings twice.
    std::vector<std::string> out;
    for (const std::string& code : codes)
        for (const std::string& f : only(findings, code)) out.push_back(f);
    return sorted(out);
}

TEST(Logic2, CleanSchoolHasNoFinding) {
    CheckFixture fx;
    // L11 is the shared beginning of the codes tested here. The cases below rely on this baseline
    // when they blame a finding on their mutation.
    EXPECT_THAT(only(fx.check_school(), "L11"), IsEmpty());
}

// Places a whole pair and a part pair in the table, by row and column, so that one test body
// serves the rules that share this comparison.
struct PairRule {
    const char* code;
    int whole_row, whole_all, whole_girls;
    int part_row, part_all, part_girls;
};
// L11027 is the exception in the table: its whole stands in row 1102 and its part in row 1101,
// columns 19 and 20. The other rules compare columns within row 1103.
constexpr PairRule pair_rules[] = {
    {"L11014", 3, 1, 2, 3, 3, 4},   {"L11015", 3, 1, 2, 3, 5, 6},   {"L11016", 3, 1, 2, 3, 7, 8},
    {"L11017", 3, 1, 2, 3, 9, 10},  {"L11018", 3, 1, 2, 3, 11, 12}, {"L11019", 3, 1, 2, 3, 13, 14},
    {"L11020", 3, 1, 2, 3, 15, 16}, {"L11021", 3, 1, 2, 3, 17, 18}, {"L11030", 3, 1, 2, 3, 30, 31},
    {"L11031", 3, 1, 2, 3, 32, 33}, {"L11027", 2, 1, 2, 1, 19, 20},
};

class GirlsAndBoys : public ::testing::TestWithParam<PairRule> {};

// Each case stands in a field record of its own, told apart by its field code.
TEST_P(GirlsAndBoys, FailsExactlyTheFailingCases) {
    const PairRule& p = GetParam();
    CheckFixture fx;
    std::set<std::string> failing;
    // The records of the whole case table are added first and then checked in one run.
    for (std::size_t i = 0; i < std::size(girls_and_boys_cases); ++i) {
        const GirlsAndBoysCase& c = girls_and_boys_cases[i];
        // Starting at 10 gives 2381K10 to 2381K14 for the five cases. These stay seven characters
        // long and differ from the fixture's 2381K00.
        const std::string odbor = fmt::format("2381K{:02}", i + 10);
        fx.add("bqnc", {{"p1100_a", odbor},
                        {cell(p.whole_row, p.whole_all), c.a},
                        {cell(p.whole_row, p.whole_girls), c.b},
                        {cell(p.part_row, p.part_all), c.x},
                        {cell(p.part_row, p.part_girls), c.y}});
        if (c.fails) failing.insert(odbor);
    }
    // A set answers which records failed, not how often. The fixture's own record is covered too:
    // a finding on 2381K00 would make the sets differ.
    std::set<std::string> found;
    for (const std::string& f : only(fx.check_school(), p.code))
        found.insert(f.substr(f.find("odbor=") + 6, 7));
    EXPECT_EQ(found, failing);
}

INSTANTIATE_TEST_SUITE_P(Rules, GirlsAndBoys, ::testing::ValuesIn(pair_rules),
                         [](const auto& info) { return std::string(info.param.code); });

struct Case {
    const char* name;
    // Runs on a fresh fixture before the check.
    std::function<void(CheckFixture&)> mutate;
    std::vector<std::string> codes;     // the codes the case looks at
    std::vector<std::string> expected;  // every finding of those codes
};

// Prints the name alone, as a std::function has no readable form.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Logic2Case : public ::testing::TestWithParam<Case> {};

// Looks at the listed codes and ignores the rest, so a mutation may break further rules unnoticed.
// To prove that a rule stays silent, a case lists its code without an expected finding.
TEST_P(Logic2Case, FindsExactlyThis) {
    CheckFixture fx;
    GetParam().mutate(fx);
    EXPECT_THAT(of_codes(fx.check_school(), GetParam().codes),
                ElementsAreArray(sorted(GetParam().expected)));
}

// Changes each record that matches the filter, so calling it after fx.add would also overwrite the
// added field record.
void set_field(CheckFixture& fx, const std::string& name, const Value& value) {
    fx.set("bqnc", name, value, field_record);
}
// A field-of-study record of a kind, length and field code, with pupils.
void classify(CheckFixture& fx, const char* kind, const char* length, const char* odbor) {
    // Replacing p1100_a does not upset later set_field calls, as long as the new code is not the
    // x-filled one that marks the total record.
    set_field(fx, "p1100_c", kind);
    set_field(fx, "p1100_d", length);
    set_field(fx, "p1100_a", odbor);
}
// Sets the kind in the school's record and in the register alike, so that the two do not disagree.
void school_kind(CheckFixture& fx, const char* druhsk) {
    fx.set("bqn", "druhsk", druhsk);
    fx.set_register("druhsk", druhsk);
}

const Case cases[] = {
    {"GirlsAboveAllInTwoRows",
     [](CheckFixture& fx) {
         // Row 1101 has 20 pupils, so 21 girls is one too many. The rule reports each row on its
         // own.
         set_field(fx, cell(1, 2), 21);
         set_field(fx, cell(2, 2), 21);
     },
     {"L11001"},
     {on_field("L11001", "R 1101"), on_field("L11001", "R 1102")}},
    {"EqualValuesPassTheOrderChecks",
     [](CheckFixture& fx) {
         set_field(fx, cell(1, 2), 20);
         set_field(fx, cell(1, 19), 5);
         set_field(fx, cell(1, 20), 5);
     },
     {"L11001", "L11022"},
     {}},
    {"EveryPupilARepeater",
     [](CheckFixture& fx) {
         // Equality is refused here, unlike in L11001: 20 in column 3 against 20 pupils draws
         // L11010. Row 1103 draws L11014 alone, though its column 3 is above its pupils as well.
         set_field(fx, cell(1, 3), 20);
         set_field(fx, cell(3, 3), 3);  // row 1103 has no pupils
     },
     {"L11010", "L11014"},
     {on_field("L11010", "R 1101"), on_field("L11014", "R 1103")}},
    // Column 30 counts in the sum of row 1101 only.
    {"Column30CountsInRow1101Only",
     [](CheckFixture& fx) {
         // Both rows get the same values. In row 1101 the sum 6 + 4 reaches the 10 pupils and is
         // reported; row 1105 counts just the 6 and passes.
         for (int row : {1, 5}) {
             set_field(fx, cell(row, 1), 10);
             set_field(fx, cell(row, 2), 10);
             set_field(fx, cell(row, 5), 6);
             set_field(fx, cell(row, 6), 6);
             set_field(fx, cell(row, 30), 4);
             set_field(fx, cell(row, 31), 4);
         }
     },
     {"L11012", "L11013"},
     {on_field("L11012", "R 1101"), on_field("L11013", "R 1101")}},
    {"Column34InEveryRowRow1101Alone",
     [](CheckFixture& fx) {
         // Row 1101 also has a 1 in column 34 but draws no L11036. Its L11037 comes from column
         // 26, where 2 stands against that 1.
         set_field(fx, cell(9, 34), 1);
         set_field(fx, cell(1, 26), 2);
         set_field(fx, cell(1, 34), 1);
     },
     {"L11036", "L11037"},
     {on_field("L11036", "R 1109"), on_field("L11037", "R 1101")}},
    {"Column34InAGymnasiumField",
     [](CheckFixture& fx) {
         classify(fx, "3G8", "8", "7902J00");
         set_field(fx, cell(1, 34), 1);
         // The total record gets the same value and stays silent, which shows that L11038 depends
         // on the classification of the record.
         fx.set("bqnc", cell(1, 34), 1, total_record);
     },
     {"L11038"},
     {on_field("L11038", "R 1101", "7902J00", "3G8", "8")}},
    {"NewEntrantsAndYear1Agree",
     [](CheckFixture& fx) {
         // Row 1102 less its column 3 gives 10 - 2 = 8, the value in column 19 of row 1101. One
         // more, as in the next case, draws L11025 but not L11023.
         set_field(fx, cell(2, 1), 10);
         set_field(fx, cell(2, 3), 2);
         set_field(fx, cell(1, 19), 8);
     },
     {"L11023", "L11025"},
     {}},
    {"OneNewEntrantTooMany",
     [](CheckFixture& fx) {
         set_field(fx, cell(2, 1), 10);
         set_field(fx, cell(2, 3), 2);
         set_field(fx, cell(1, 19), 9);
     },
     {"L11023", "L11025"},
     {on_field("L11025")}},
    {"IntegratedPupilsInTheExternalForm",
     [](CheckFixture& fx) {
         // Without a filter this moves the field record and the total record to form E together.
         fx.set("bqnc", "formas", "E");
         set_field(fx, cell(1, 30), 3);  // the eighth category is not counted
         fx.set("bqnc", cell(1, 17), 1, total_record);
         // Reported with special=T and a row, so the rule reaches special records too.
         fx.add("bqnc", {{"formas", "E"}, {"special", 1}, {cell(1, 5), 2}});
     },
     {"L11029"},
     {"L11029 formas=E special=T druhst=3VX odbor=2381K00 dlzkast=4 jazykst=20 riadok=R 1101",
      on_total("L11029", "R 1101", "E")}},
    {"TotalRecordGoesThroughTheRowTemplate",
     [](CheckFixture& fx) { fx.set("bqnc", cell(1, 2), 21, total_record); },
     {"L11001"},
     {on_total("L11001", "R 1101")}},

    // Classification.
    {"LengthAgainstYearsWithPupils",
     [](CheckFixture& fx) {
         // Length 3 with a pupil in row 1105 breaks both rules. The record of length 8 with pupils
         // in row 1109 passes, and a blank length draws L11105 alone, with dlzkast missing from
         // its key.
         set_field(fx, "p1100_d", "3");
         set_field(fx, cell(5, 1), 1);
         fx.add("bqnc", {{"p1100_a", "7902J00"},
                         {"p1100_c", "3G8"},
                         {"p1100_d", "8"},
                         {cell(9, 1), 5},
                         {cell(1, 28), 20}});
         fx.add("bqnc", {{"p1100_d", " "}, {cell(9, 1), 5}});
         fx.set("bqnc", cell(9, 1), 10, total_record);
     },
     {"L11101", "L11105"},
     {on_field("L11101", "", "2381K00", "3VX", "3"), on_field("L11105", "", "2381K00", "3VX", "3"),
      "L11105 formas=D special=F druhst=3VX odbor=2381K00 jazykst=20"}},
    {"EmptyRecords",
     [](CheckFixture& fx) {
         fx.add("bqnc", {{cell(1, 1), 0}, {cell(1, 23), 0}});
         // Differs from the record before it by the 4 in column 21, which is enough for it not to
         // count as empty.
         fx.add("bqnc", {{cell(1, 1), 0}, {cell(1, 23), 0}, {cell(1, 21), 4}});
         fx.set("bqnc", cell(1, 1), 0, total_record);
         fx.set("bqnc", cell(1, 23), 0, total_record);
     },
     {"L11102"},
     {on_field("L11102"), on_total("L11102")}},
    {"DigitLevelLetterWithAndWithoutPupils",
     [](CheckFixture& fx) {
         // The code with pupils is expected twice under L11125 and the one without pupils once.
         // The repeated line is intended, as the matcher counts duplicates.
         classify(fx, "3G6", "6", "7902500");
         set_field(fx, cell(1, 28), 20);
         fx.add("bqnc", {{"p1100_a", "7902501"},
                         {"p1100_c", "3G6"},
                         {"p1100_d", "6"},
                         {cell(1, 1), 0},
                         {cell(1, 23), 0}});
     },
     {"L11113", "L11122", "L11125"},
     {on_field("L11125", "", "7902500", "3G6", "6"), on_field("L11125", "", "7902500", "3G6", "6"),
      on_field("L11125", "", "7902501", "3G6", "6")}},
    // Codes compare case-sensitively: a lower-case letter is none of the lists' letters.
    {"LowerCaseLevelLetter",
     [](CheckFixture& fx) {
         set_field(fx, "p1100_a", "2381k00");
         set_field(fx, cell(1, 23), 0);
     },
     {"L11114", "L11121", "L11125"},
     {on_field("L11114", "", "2381k00"), on_field("L11125", "", "2381k00")}},
    {"PracticalSchoolExemptByItsWholeCode",
     [](CheckFixture& fx) {
         school_kind(fx, "521");
         classify(fx, "1PX", "3", "6492E00");
         set_field(fx, cell(1, 23), 0);
         // Shares the first six characters with the exempt 6492E00 and is still reported, so the
         // exemption compares the whole code.
         fx.add("bqnc",
                {{"p1100_a", "6492E01"}, {"p1100_c", "1PX"}, {"p1100_d", "3"}, {cell(1, 23), 0}});
     },
     {"L11120"},
     {on_field("L11120", "", "6492E01", "1PX", "3")}},
    {"ArtsFieldsExemptByTheirPrefix",
     [](CheckFixture& fx) {
         set_field(fx, "p1100_a", "8211M00");
         set_field(fx, cell(1, 23), 0);
         set_field(fx, cell(4, 1), 5);
         // The same values as on 8211M00 draw a finding here, so the beginning of the code makes
         // the difference. The third record repeats them in form E and passes.
         fx.add("bqnc", {{"p1100_a", "8311M00"}, {cell(1, 23), 0}, {cell(4, 1), 5}});
         fx.add("bqnc",
                {{"p1100_a", "8311M00"}, {"formas", "E"}, {cell(1, 23), 0}, {cell(4, 1), 5}});
     },
     {"L11127"},
     {on_field("L11127", "", "8311M00")}},
    {"TrainingRulesOnTheTotalRecord",
     [](CheckFixture& fx) {
         fx.set("bqnc", cell(1, 24), 1, total_record);
         fx.set("bqnc", cell(1, 29), 21, total_record);
     },
     {"L11123", "L11124"},
     {on_total("L11123"), on_total("L11124")}},
    {"ExternalPupilsInYears7And8",
     [](CheckFixture& fx) {
         fx.set("bqnc", "formas", "E");
         // Has no filter, so both records get the pupils and both are reported. Length 8 on the
         // field record does not spare it.
         fx.set("bqnc", cell(9, 1), 2);
         set_field(fx, "p1100_d", "8");
     },
     {"L11119"},
     {"L11119 formas=E special=F druhst=3VX odbor=2381K00 dlzkast=8 jazykst=20",
      on_total("L11119", "", "E")}},
    {"SpecialLetterInAnOrdinarySchool",
     [](CheckFixture& fx) {
         // The school keeps the fixture's kind here, whereas the practical-school case sets 521
         // before using the same field code.
         classify(fx, "1PX", "3", "6492E00");
         fx.add("bqnc", {{"p1100_a", "6489G00"}, {"p1100_c", "2VX"}, {"p1100_d", "3"}});
     },
     {"L11126"},
     {on_field("L11126", "", "6492E00", "1PX", "3"),
      on_field("L11126", "", "6489G00", "2VX", "3")}},
};

INSTANTIATE_TEST_SUITE_P(Rules, Logic2Case, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// "2VX" lengths by school kind and form of study.
struct Apprentice {
    const char* druhsk;
    const char* formas;
    const char* length;
    bool fails;
};
// The limits depend on both keys: at kind 421 length 2 fails in form D but passes in E, while
// length 4 fails in both. Kind 500 accepts even length 9.
constexpr Apprentice apprentices[] = {
    {"502", "D", "4", false}, {"563", "E", "4", false}, {"501", "D", "4", true},
    {"501", "D", "3", false}, {"421", "D", "4", true},  {"421", "E", "4", true},
    {"421", "D", "3", false}, {"421", "D", "2", true},  {"421", "E", "2", false},
    {"500", "D", "4", false}, {"500", "E", "9", false},
};

class Logic2Apprentice : public ::testing::TestWithParam<Apprentice> {};

TEST_P(Logic2Apprentice, LengthByKindAndForm) {
    const Apprentice& a = GetParam();
    CheckFixture fx;
    school_kind(fx, a.druhsk);
    fx.set("bqnc", "formas", a.formas);
    classify(fx, "2VX", a.length, "6445H00");
    const auto found = only(fx.check_school(), "L11104");
    // ElementsAre with one line also demands that the total record draws no finding of its own.
    if (a.fails)
        EXPECT_THAT(found,
                    ElementsAre(fmt::format("L11104 formas={} special=F druhst=2VX odbor=6445H00 "
                                            "dlzkast={} jazykst=20",
                                            a.formas, a.length)));
    else
        EXPECT_THAT(found, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rules, Logic2Apprentice, ::testing::ValuesIn(apprentices),
                         [](const auto& info) {
                             // Kind, form and length together make the name unique, as in
                             // Kind421DLength4; a repeated combination in the table would be
                             // rejected by GoogleTest.
                             return fmt::format("Kind{}{}Length{}", info.param.druhsk,
                                                info.param.formas, info.param.length);
                         });

// The error table holds the rules' findings in the run order: row 1101's checks, its own two,
// the other rows, the links, then the classification.
TEST(Logic2, AppendsInRunOrder) {
    CheckFixture fx;
    // Row 1102 is changed before row 1101, so the expected order cannot simply come from the order
    // of these calls.
    set_field(fx, cell(2, 34), 21);  // L11036 in row 1102
    set_field(fx, cell(1, 34), 21);  // L11036 in row 1101
    set_field(fx, cell(1, 22), 1);   // L11028
    set_field(fx, "p1100_d", "7");   // L11105
    fx.check_school();
    std::vector<std::string> order;
    // Reads the rows as the run appended them; the first column holds the code and the last the
    // row label.
    for (const auto& row : fx.chybove()) {
        const std::string code = platform::table::as_text(row[0]);
        std::string riadok = platform::table::as_text(row.back());
        // Cuts trailing blanks. For a label of blanks alone the search gives npos, npos + 1 wraps
        // to 0, and the text becomes empty, which yields "L11028/".
        riadok.erase(riadok.find_last_not_of(' ') + 1);
        // Keeps codes that begin with L11, so findings of other modules in the same table do not
        // disturb the order.
        if (code.rfind("L11", 0) == 0) order.push_back(code + "/" + riadok);
    }
    EXPECT_THAT(order, ElementsAre("L11036/R 1101", "L11036/R 1102", "L11028/", "L11105/"));
}

}  // namespace
}  // namespace checks_test
