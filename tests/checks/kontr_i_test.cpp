/*
 * Checks the identification rules, codes beginning with I, by spoiling a clean fixture school and
 * comparing the findings with exact lines. Most tests build a fresh CheckFixture, change its
 * records or the register through it, run check_school and filter the result to the codes under
 * test. The table of cases feeds the parameterised test one mutation at a time, and the last test
 * applies most of the same mutations together, so an edit of the table touches both. Languages
 * have a table of their own because there the number of equal findings matters.
 */
#include <functional>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "check_fixture.h"
#include "checks/kontr_i.h"

namespace checks_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// SQL conditions that split the pupil records in bqnc: the rows of real fields and the row of
// totals, marked by xxxxxxx in p1100_a. A set without a condition changes both.
constexpr const char* field_record = "\"p1100_a\" <> 'xxxxxxx'";
constexpr const char* total_record = "\"p1100_a\" = 'xxxxxxx'";

TEST(Identif, HoldsItsRulesAndCodes) {
    const auto rules = checks::IDENTIF({std::chrono::year{2026} / 10 / 1, false});
    std::set<std::string> codes;
    for (const auto& rule : rules) codes.insert(rule.code);
    // 87 rules share the 36 codes below, so the set of codes alone would not notice the loss of
    // one rule whose code another rule still carries.
    EXPECT_EQ(rules.size(), 87u);
    const std::set<std::string> expected = {
        "I00001", "I00002", "I00003", "I00004", "I00005", "I00006", "I00011", "I00012", "I00013",
        "I00014", "I00015", "I00016", "I00017", "I00018", "I00019", "I00020", "I00021", "I00022",
        "I00031", "I00032", "I00033", "I00034", "I00035", "I00036", "I00037", "I00038", "I00039",
        "I00041", "I00042", "I00043", "I00044", "I00051", "I00052", "I00061", "I00062", "I00063"};
    EXPECT_EQ(codes, expected);
}

// The baseline of every mutation below: if the untouched fixture had a finding, the exact lists of
// the cases would contain it too.
TEST(Identif, CleanSchoolHasNoFinding) {
    CheckFixture fx;
    EXPECT_THAT(fx.check_school(), IsEmpty());
    EXPECT_THAT(fx.check_batch(), IsEmpty());
}

using Case = MutationCase;  // expected: every finding of the identification rules

// One test per row of cases, each with its own fixture, so a mutation cannot leak into the next
// row.
class IdentifCase : public ::testing::TestWithParam<Case> {};

// The identification findings; the later modules may find more in the same mutation.
TEST_P(IdentifCase, FindsExactlyThis) {
    CheckFixture fx;
    GetParam().mutate(fx);
    // The expected lines are sorted here, so a case may list them in any order. Repeats count: a
    // line that is found twice must stand twice in the case.
    EXPECT_THAT(of_modules(fx.check_school(), {"IDENTIF"}),
                ElementsAreArray(sorted(GetParam().expected)));
}

// Marks only the field record as disabled. On the total record the same column is left alone, as a
// change there brings findings of its own, see UnknownDisabilityOnTotalRecord.
void special_field(CheckFixture& fx) {
    fx.set("bqnc", "postih", "A", field_record);
}
// Changes the school kind in the header and in the register together. With the header alone I00002
// would report the difference, as HeaderKindDiffersFromRegister shows.
void kind(CheckFixture& fx, const char* druhsk) {
    fx.set("bqn", "druhsk", druhsk);
    fx.set_register("druhsk", druhsk);
}
// A special school teaches a field the list allows in special schools.
void special_kind(CheckFixture& fx, const char* druhsk) {
    // The code and the name must change as a pair, because I00015 also reports a known code under
    // another name. Under kind 500 the field 2381K00 would be reported, so the cases that need a
    // quiet special school use 2381E00.
    kind(fx, druhsk);
    fx.set("bqnc", "p1100_a", "2381E00", field_record);
    fx.set("bqnc", "p1100_b", "strojárska výroba", field_record);
}

// Each expected list is complete for the identification rules, side effects included: a null
// formas1, for example, brings I00011 and also I00031. The names matter too, since the last test
// chooses its cases by them.
const Case cases[] = {
    {"MonthOtherThanSeptember",
     [](CheckFixture& fx) { fx.set("bqn", "mesiac", "10"); },
     {"I00001 odbor=bqn_01 riadok=Mesiac"}},
    {"HeaderKindDiffersFromRegister",
     [](CheckFixture& fx) { fx.set("bqn", "druhsk", "421"); },
     {"I00002 odbor=bqn_01 riadok=DRUHSK"}},
    {"FounderMissingFromList",
     [](CheckFixture& fx) {
         // The register gets the same founder, so the finding comes from the list of founders and
         // not from a difference between header and register.
         fx.set("bqn", "icoz", "99999999");
         fx.set_register("icoz", "99999999");
     },
     {"I00002 odbor=bqn_01 riadok=ICOZ"}},
    // A code of a narrower field than the list's key matches as far as it reaches.
    {"NarrowFounderCodeMatchesAsPrefix",
     [](CheckFixture& fx) {
         // Written with a direct UPDATE and not through fx.set. The value has six characters where
         // the case above has eight: 001234 passes as the start of a key in the list, while 001299
         // in the next case starts none.
         fx.program->workspace.exec("UPDATE bqn SET icoz = ?", {std::string("001234")});
     },
     {}},
    {"NarrowFounderCodeNotInList",
     [](CheckFixture& fx) {
         fx.program->workspace.exec("UPDATE bqn SET icoz = ?", {std::string("001299")});
     },
     {"I00002 odbor=bqn_01 riadok=ICOZ"}},
    {"StateFormWithFounderType2Passes",
     [](CheckFixture& fx) {
         // The founder type stays as the fixture has it. Form 803 goes with it and form 321 in the
         // next case does not, so the two cases differ in the form alone.
         fx.set("bqn", "formaz", "803");
         fx.set_register("formaz", "803");
     },
     {}},
    {"Form321WithFounderType2",
     [](CheckFixture& fx) {
         fx.set("bqn", "formaz", "321");
         fx.set_register("formaz", "321");
     },
     {"I00003 odbor=FORMAZ riadok=ZRIADZ"}},
    {"ChurchFormWithFounderType1",
     [](CheckFixture& fx) {
         // Both fields change in header and register, which leaves their combination as the only
         // thing to report.
         for (auto [f, v] : {std::pair{"formaz", "721"}, {"zriadz", "1"}}) {
             fx.set("bqn", f, v);
             fx.set_register(f, v);
         }
     },
     {"I00003 odbor=FORMAZ riadok=ZRIADZ"}},
    {"InOperationWithClosureDate",
     [](CheckFixture& fx) { fx.set("bqn", "datzan", "20270101"); },
     {"I00004 odbor=1 riadok=202701"}},
    {"ClosedWithoutClosureDate",
     [](CheckFixture& fx) { fx.set("bqn", "pozn", "2"); },
     {"I00004 odbor=2"}},
    {"ClosedOn15SeptemberOfYearBefore",
     [](CheckFixture& fx) {
         // A closed school has pozn 2 and needs a closure date, otherwise I00004 fires as in the
         // case above. This case and the next hold the limit of I00005: 20250915 is reported and
         // 20250916 is not. The finding shows the first six digits, here 202509.
         fx.set("bqn", "pozn", "2");
         fx.set("bqn", "datzan", "20250915");
     },
     {"I00005 odbor=2 riadok=202509"}},
    {"ClosedOn16SeptemberOfYearBefore",
     [](CheckFixture& fx) {
         fx.set("bqn", "pozn", "2");
         fx.set("bqn", "datzan", "20250916");
     },
     {}},
    {"PupilsInClosedSchool",
     [](CheckFixture& fx) { fx.set("bqnc", "pozn", "2"); },
     {"I00006 odbor=2"}},
    {"NullFormas1",
     [](CheckFixture& fx) { fx.set("bqn", "formas1", Value{}); },
     {"I00011 odbor=bqn_01 riadok=FORMAS1", "I00031 formas=D special=F"}},
    {"NullFormas3",
     [](CheckFixture& fx) { fx.set("bqn", "formas3", Value{}); },
     {"I00011 odbor=bqn_01 riadok=FORMAS3"}},
    {"NullHeaderSpecial",
     [](CheckFixture& fx) { fx.set("bqn", "special", Value{}); },
     {"I00012 odbor=bqn_01 riadok=SPECIAL"}},
    {"BlankFormOfStudyInPartB",
     [](CheckFixture& fx) { fx.set("bqnb", "formas", " "); },
     {"I00011 special=F odbor=bqn_01B riadok=FORMAS"}},
    {"NullSpecialInPartD",
     [](CheckFixture& fx) { fx.set("bqnd", "special", Value{}, "\"kto\" = 'STUD'"); },
     {"I00012 formas=D odbor=bqn_01D riadok=SPECIAL"}},
    {"UnknownCategory",
     [](CheckFixture& fx) { fx.set("bqnd", "kto", "XXXX", "\"kto\" = 'STUD'"); },
     {"I00013 formas=D special=F odbor=bqn_01D riadok=XXXX"}},
    {"UnknownDisabilityOnTotalRecord",
     [](CheckFixture& fx) { fx.set("bqnc", "postih", "Q", total_record); },
     {"I00014 formas=D special=F druhst=xxx odbor=xxxxxxx riadok=Q",
      "I00036 formas=D special=F druhst=xxx odbor=xxxxxxx"}},
    {"FieldMissingFromList",
     [](CheckFixture& fx) { fx.set("bqnc", "p1100_a", "9999E00", field_record); },
     {"I00015 formas=D special=F druhst=3VX odbor=9999E00"}},
    {"FieldNameDiffers",
     [](CheckFixture& fx) { fx.set("bqnc", "p1100_b", "iný názov", field_record); },
     {"I00015 formas=D special=F druhst=3VX odbor=2381K00"}},
    {"FieldNotAllowedInSpecialSchoolWithLevelK",
     [](CheckFixture& fx) {
         // The same line is expected twice, and one copy would fail the test. Under the fixture's
         // own kind this field gives no finding.
         kind(fx, "500");
         fx.set("bqnc", "p1100_a", "2381K00", field_record);
         fx.set("bqnc", "p1100_b", "strojárstvo", field_record);
     },
     {"I00015 formas=D special=F druhst=3VX odbor=2381K00",
      "I00015 formas=D special=F druhst=3VX odbor=2381K00"}},
    {"TotalRecordIgnoredByFieldRules",
     [](CheckFixture& fx) {
         // A kind of zzz and a changed name on a field record would be matters for the field
         // rules. On the total record only I00019 answers, and its line shows the length x and the
         // language xx.
         fx.set("bqnc", "p1100_c", "zzz", total_record);
         fx.set("bqnc", "p1100_b", "súčet", total_record);
     },
     {"I00019 formas=D special=F druhst=zzz dlzkast=x jazykst=xx"}},
    {"UnknownLengthAndLanguage",
     [](CheckFixture& fx) {
         // The language 99 costs two findings: I00018 because it is unknown and I00051 because it
         // does not fit the language of instruction.
         fx.set("bqnc", "p1100_d", "9", field_record);
         fx.set("bqnc", "p1100_e", "99", field_record);
     },
     {"I00017 formas=D special=F druhst=3VX odbor=2381K00 dlzkast=9",
      "I00018 formas=D special=F druhst=3VX odbor=2381K00 jazykst=99",
      "I00051 formas=D special=F druhst=3VX odbor=2381K00 jazykst=99"}},
    {"UnknownStateWithLongName",
     [](CheckFixture& fx) {
         // The finding holds the state code and the first three letters of the name, so 999 with
         // this name becomes "999 Nez".
         fx.set("bqne", "p1000_a", "999");
         fx.set("bqne", "p1000_b", "Neznámy štát");
     },
     {"I00020 formas=D special=F druhst=3VX odbor=999 Nez riadok=bqn_01E"}},
    {"StateNameDiffers",
     [](CheckFixture& fx) { fx.set("bqne", "p1000_b", "Rakúska"); },
     {"I00020 formas=D special=F druhst=3VX odbor=040 Rak riadok=bqn_01E"}},
    {"UnknownKindAndYearInPartE",
     [](CheckFixture& fx) {
         // Both findings print the changed kind 9ZZ, since the line is built from the spoiled
         // record itself.
         fx.set("bqne", "p1000_c", "9ZZ");
         fx.set("bqne", "p1000_d", "0");
     },
     {"I00021 formas=D special=F druhst=9ZZ odbor=040 Rak riadok=bqn_01E",
      "I00022 formas=D special=F druhst=9ZZ odbor=040 Rak riadok=bqn_01E"}},
    {"SchoolWithoutPartC",
     [](CheckFixture& fx) { fx.remove("bqnc"); },
     {"I00031 formas=D special=F"}},
    {"ExternalTotalWithoutFlag",
     [](CheckFixture& fx) {
         // Only a total record of form E is added. The header flag formas2, which the later cases
         // raise together with form E, is not set here.
         fx.add("bqnc", {{"formas", "E"},
                         {"p1100_a", "xxxxxxx"},
                         {"p1100_b", "spolu"},
                         {"p1100_c", "xxx"},
                         {"p1100_d", "x"},
                         {"p1100_e", "xx"}});
     },
     {"I00032 formas=E special=F"}},
    {"Formas3WithoutPupilsInRow0201",
     [](CheckFixture& fx) { fx.set("bqn", "formas3", 1); },
     {"I00033"}},
    {"Row0203WithoutFormas5", [](CheckFixture& fx) { fx.set("bqna", "p0203_05", 2); }, {"I00035"}},
    {"I00036HeaderSpecialKind421",
     [](CheckFixture& fx) { fx.set("bqn", "special", 1); },
     {"I00036 formas=D special=T", "I00036 formas=D special=T"}},
    {"I00036SpecialTotalWithoutHeaderFlag",
     [](CheckFixture& fx) {
         // The reverse of the case above: here the special total exists and the header flag is
         // missing, which gives one finding and not two.
         fx.add("bqnc", {{"special", 1},
                         {"p1100_a", "xxxxxxx"},
                         {"p1100_b", "spolu"},
                         {"p1100_c", "xxx"},
                         {"p1100_d", "x"},
                         {"p1100_e", "xx"}});
     },
     {"I00036 formas=D special=T"}},
    {"I00036DisabledFieldKind421",
     [](CheckFixture& fx) { special_field(fx); },
     {"I00036 formas=D special=F druhst=3VX odbor=2381K00"}},
    {"I00036DisabledFieldKind500",
     [](CheckFixture& fx) {
         // The same disabled field that I00036 reports under kind 421 passes here, because kind
         // 500 is a special school.
         special_kind(fx, "500");
         special_field(fx);
     },
     {}},
    {"I00036SpecialFlagKind521",
     [](CheckFixture& fx) {
         // The disabled field keeps I00039 away, which NoDisabilityInSpecialKind gets for the same
         // kind without it. What remains comes from the header flag: the two I00036 lines known
         // from kind 421, and I00037.
         special_kind(fx, "521");
         special_field(fx);
         fx.set("bqn", "special", 1);
     },
     {"I00036 formas=D special=T", "I00036 formas=D special=T", "I00037 special=T"}},
    {"SpecialSchoolDoneRightKind421",
     [](CheckFixture& fx) {
         // Three things must agree for a school of kind 421 with special classes: the header flag,
         // a total record with special 1 and a field record with special 1 and a disability. Cases
         // above that have only one of them get I00036.
         fx.set("bqn", "special", 1);
         fx.add("bqnc", {{"special", 1},
                         {"p1100_a", "xxxxxxx"},
                         {"p1100_b", "spolu"},
                         {"p1100_c", "xxx"},
                         {"p1100_d", "x"},
                         {"p1100_e", "xx"}});
         fx.add("bqnc", {{"special", 1}, {"postih", "A"}});
     },
     {}},
    {"NoDisabilityInSpecialKind",
     [](CheckFixture& fx) { special_kind(fx, "521"); },
     {"I00039 formas=D special=F druhst=3VX odbor=2381E00"}},
    {"Table04WithoutDayForm",
     [](CheckFixture& fx) {
         // The header flags follow the pupils from form D to form E, so that the form rules stay
         // quiet and the 5 left in table 04 is the only fault.
         fx.set("bqn", "formas1", 0);
         fx.set("bqnc", "formas", "E");
         fx.set("bqn", "formas2", 1);
         fx.set("bqnf", "p0407_01", 5);
     },
     {"I00038"}},
    {"ExternalSpecialRecordInEveryPart",
     [](CheckFixture& fx) {
         // Without a condition every record of the four parts changes, and I00043 answers once for
         // each: one in bqnb, two in bqnc, two in bqnd and one in bqne, six lines in all.
         for (const char* part : {"bqnb", "bqnc", "bqnd", "bqne"}) {
             fx.set(part, "formas", "E");
             fx.set(part, "special", 1);
         }
         fx.set("bqnb", "p0705_09", 1);
         fx.set("bqnb", "p0910_01", 1);
         fx.set("bqn", "formas1", 0);
         fx.set("bqn", "formas2", 1);
         fx.set("bqn", "special", 1);
         // With formas1 at 0 a figure in table 04 would be a matter for I00038, as in the case
         // above, so it is cleared here.
         fx.set("bqnf", "p0401_01", 0);
     },
     {"I00041 formas=E special=T riadok=bqn_01B", "I00042 formas=E special=T riadok=bqn_01B",
      "I00043 formas=E special=T riadok=bqn_01B",
      "I00043 formas=E special=T druhst=3VX odbor=2381K00 riadok=Od.XI",
      "I00043 formas=E special=T druhst=xxx odbor=xxxxxxx riadok=Od.XI",
      "I00043 formas=E special=T druhst=3VX riadok=Od.XII",
      "I00043 formas=E special=T druhst=3VX riadok=Od.XII",
      "I00043 formas=E special=T druhst=3VX odbor=040 Rak riadok=Od.X",
      "I00036 formas=D special=T"}},
    {"Row0202Column05OutsideConservatory",
     [](CheckFixture& fx) {
         // formas4 is raised along with the column, as the cases above tie the flags formas3 and
         // formas5 to rows 0201 and 0203. That leaves I00044 alone.
         fx.set("bqna", "p0202_05", 1);
         fx.set("bqn", "formas4", 1);
     },
     {"I00044"}},
    {"TeachersOfSpecialClassesWithoutFlag",
     [](CheckFixture& fx) { fx.set("bqna", "p0105_04", 1); },
     {"I00061"}},
    {"NoTeachersOfRows0104And0108",
     [](CheckFixture& fx) { fx.set("bqna", "p0104_01", 0); },
     {"I00062"}},
    {"Kind487WithoutRow0417", [](CheckFixture& fx) { kind(fx, "487"); }, {"I00063"}},
};

// The case name becomes the test name, so it must be unique and hold only letters, digits and
// underscores, or GoogleTest refuses the suite.
INSTANTIATE_TEST_SUITE_P(Rules, IdentifCase, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Identif, EveryRecordOfEveryPartInAnotherYear) {
    // The check runs on 10 January of the year after report_year while the records keep their
    // year. Each of the nine records is then reported for its year, and none for its month.
    CheckFixture fx(std::chrono::year{report_year + 1} / std::chrono::January / 10);
    EXPECT_THAT(only(fx.check_school(), "I"),
                ElementsAreArray(sorted({
                    "I00001 odbor=bqn_01 riadok=Rok",
                    "I00001 odbor=bqn_01A riadok=Rok",
                    "I00001 formas=D special=F odbor=bqn_01B riadok=Rok",
                    "I00001 formas=D special=F druhst=3VX odbor=2381K00 riadok=Rok",
                    "I00001 formas=D special=F druhst=xxx odbor=xxxxxxx riadok=Rok",
                    "I00001 formas=D special=F odbor=bqn_01D riadok=Rok",
                    "I00001 formas=D special=F odbor=bqn_01D riadok=Rok",
                    "I00001 formas=D special=F odbor=bqn_01E riadok=Rok",
                    "I00001 odbor=bqn_01F riadok=Rok",
                })));
}

// Languages of the fields against the school's language of instruction.
struct LanguageCase {
    const char* vyujaz;
    const char* p1100_e;
    int broken;  // language rules the field breaks
};

// GoogleTest finds this function through the namespace of LanguageCase, so it must stay beside the
// struct. Without it a failure would print the bytes of the struct.
void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.vyujaz << "/" << c.p1100_e;
}

class LanguageRules : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageRules, CountsEveryBrokenRule) {
    CheckFixture fx;
    // The language of instruction changes on all records of the part, the language of study only
    // on the field record, as the total record carries xx there.
    fx.set("bqnc", "vyujaz", GetParam().vyujaz);
    fx.set("bqnc", "p1100_e", GetParam().p1100_e, field_record);
    const auto found = only(fx.check_school(), "I00051");
    const std::string line = fmt::format(
        "I00051 formas=D special=F druhst=3VX odbor=2381K00 jazykst={}", GetParam().p1100_e);
    // Builds as many copies of the line as rules are broken, so both number and text are compared.
    // 231 with 33 expects two equal lines, and 200 with 20 expects an empty list.
    EXPECT_EQ(found, std::vector<std::string>(std::size_t(GetParam().broken), line));
}

// 231 is the case that needs a count: 21 fits, 30 and 23 break one rule each, and 33 breaks two.
INSTANTIATE_TEST_SUITE_P(
    I00051, LanguageRules,
    ::testing::Values(
        LanguageCase{"200", "20", 0}, LanguageCase{"200", "30", 1}, LanguageCase{"300", "20", 1},
        LanguageCase{"230", "30", 0}, LanguageCase{"230", "40", 1}, LanguageCase{"240", "40", 0},
        LanguageCase{"240", "30", 1}, LanguageCase{"260", "60", 0}, LanguageCase{"260", "40", 1},
        LanguageCase{"231", "21", 0}, LanguageCase{"231", "30", 1}, LanguageCase{"231", "23", 1},
        LanguageCase{"231", "33", 2}, LanguageCase{"400", "40", 0}, LanguageCase{"400", "20", 1}),
    [](const auto& info) { return std::string(info.param.vyujaz) + "_" + info.param.p1100_e; });

// Three separate fixtures, so no change carries over: one language is reported, two languages
// pass, and a school without field records passes too.
TEST(Identif, BilingualSchoolNeedsTwoLanguages) {
    CheckFixture one_language;
    one_language.set("bqnc", "vyujaz", "230");
    EXPECT_THAT(only(one_language.check_school(), "I00052"), ElementsAre("I00052"));

    CheckFixture two_languages;
    two_languages.set("bqnc", "vyujaz", "230");
    // The added record states vyujaz itself, because the set before it reached only the records
    // that existed then.
    two_languages.add("bqnc", {{"vyujaz", "230"}, {"p1100_e", "30"}});
    EXPECT_THAT(only(two_languages.check_school(), "I00052"), IsEmpty());

    CheckFixture no_fields;
    no_fields.set("bqnc", "vyujaz", "230");
    // Removes the field records and keeps the total record, whose xx must not count as a single
    // language.
    no_fields.remove("bqnc", field_record);
    EXPECT_THAT(only(no_fields.check_school(), "I00052"), IsEmpty());
}

// Every mutation above at once, so that many rules of one source fire together.
TEST(Identif, OneSelectionPerSourceAppendsWhatOneSelectionPerRuleWould) {
    // Repeats the steps of a check by hand, because the grouping has to be passed to run_rules.
    // The mutations come before copy_for_check, and the results table and the code lists are ready
    // before the rules run.
    auto run = [](checks::Grouping grouping) {
        CheckFixture fx;
        // Mutations pile up in table order, so a later one may overwrite an earlier one. Cases
        // with "Kind" in their name are left out, and a new case so named will be skipped
        // silently. SchoolWithoutPartC would delete the bqnc records that later mutations change.
        for (const Case& c : cases)
            if (std::string_view(c.name).find("Kind") == std::string_view::npos &&
                std::string_view(c.name) != "SchoolWithoutPartC")
                c.mutate(fx);
        checks::copy_for_check(fx.program->workspace, checks::Scope::one_school(school_code));
        checks::create_chybove(fx.program->workspace, false);
        checks::load_code_lists(*fx.program);
        checks::run_rules(fx.program->workspace, checks::IDENTIF({fx.today, false}), grouping);
        return fx.chybove();
    };
    const auto grouped = run(checks::Grouping::per_source);
    // Two empty results would also be equal, so this makes sure that the comparison below has
    // enough findings to mean something.
    EXPECT_GT(grouped.size(), 20u);
    EXPECT_EQ(grouped, run(checks::Grouping::per_rule));
}

}  // namespace
}  // namespace checks_test
