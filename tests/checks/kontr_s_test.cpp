/*
 * Tests the sum rules of SUCTOVE from two sides. Some tests read the rule objects themselves,
 * their codes and the cell names in their conditions, without running anything. The others change
 * a few cells of a fixture school, run the check and compare its findings as text. The table of
 * cases drives both the parameterised test, one mutation on a fresh fixture each time, and the
 * last test, which piles nearly all mutations on one fixture and compares two ways of running the
 * rules. LOGIC1 findings are kept beside those of SUCTOVE, so a case must also list the logical
 * rules its change breaks.
 */
#include <functional>
#include <regex>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "check_fixture.h"
#include "checks/kontr_s.h"
#include "checks/logical/kontr_l1.h"
#include "data/cells.h"

namespace checks_test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Conditions for the `where` argument of set(): the total record of bqnc is the one whose p1100_a
// holds seven x, and anything else there is a field-of-study record.
constexpr const char* field_record = "\"p1100_a\" <> 'xxxxxxx'";
constexpr const char* total_record = "\"p1100_a\" = 'xxxxxxx'";
// The key part of a finding on the fixture's field-of-study record, between the code and the
// `riadok` part. It must match the printed finding character by character.
constexpr const char* field_keys =
    "formas=D special=F druhst=3VX odbor=2381K00 dlzkast=4 jazykst=20";
// The total record has x fillers in its last four keys, three, seven, one and two characters wide.
// S11TwoTotalRecords writes the same fillers into the record it adds.
constexpr const char* total_keys =
    "formas=D special=F druhst=xxx odbor=xxxxxxx dlzkast=x jazykst=xx";

// What the sum and the logical rules of tables 01 to 10 find on the fixture school.
std::vector<std::string> found(CheckFixture& fx) {
    // Findings of other modules are dropped here, so a mutation that also upsets one of those need
    // not list it.
    return of_modules(fx.check_school(), {"SUCTOVE", "LOGIC1"});
}

TEST(Suctove, HoldsItsRulesAndCodes) {
    const auto rules = checks::SUCTOVE({std::chrono::year{2026} / 10 / 1, false});
    // Far more rules than codes: the 13 codes listed below and the 33 from S11003 to S11035 make
    // 46, shared by 265 rules, since a code such as S07001 has one rule per column.
    EXPECT_EQ(rules.size(), 265u);
    std::set<std::string> codes;
    for (const auto& rule : rules) codes.insert(rule.code);
    std::set<std::string> expected = {"S01001", "S01002", "S03001", "S07001", "S07002",
                                      "S08001", "S08002", "S09001", "S10001", "S11001",
                                      "S11002", "S12001", "S12002"};
    // In the cases below, column n of table 11 reports under S11 with n + 2: column 1 under
    // S11003, column 33 under S11035. Column 34 shares S11035, so the range ends there.
    for (int n = 3; n <= 35; ++n) expected.insert(fmt::format("S11{:03}", n));
    EXPECT_EQ(codes, expected);
}

TEST(Suctove, NoRuleReadsACrossedOutCellOfTable07) {
    // Matches names such as p0706_04. Each one found in a condition must be accepted by
    // parse_cell, so a crossed-out cell is caught from the rule text alone, whatever values the
    // data holds.
    const std::regex cell("p07[0-9]{2}_[0-9]{2}");
    for (const auto& rule : checks::SUCTOVE({std::chrono::year{2026} / 10 / 1, false}))
        for (std::sregex_iterator it(rule.where.text.begin(), rule.where.text.end(), cell), end;
             it != end; ++it)
            EXPECT_TRUE(data::parse_cell(it->str())) << rule.code << " reads " << it->str();
}

// The rows each column total of table 07 adds up: only the cells that take part.
TEST(Suctove, ColumnTotalsOfTable07AddTheCellsThatTakePart) {
    // Entry 0 is column 1. Column 3 leaves out row 10 and column 4 leaves out row 6, which are the
    // cells p0710_03 and p0706_04 that the next test fills.
    const std::vector<std::vector<int>> rows_of_column = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                                                          {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                                                          {1, 2, 3, 4, 5, 6, 7, 8, 9, 11},
                                                          {1, 2, 3, 4, 5, 9},
                                                          {1, 2, 3, 4, 5, 6},
                                                          {1, 2, 5, 6},
                                                          {1, 5},
                                                          {1, 5},
                                                          {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                                                          {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
    const std::regex cell("p07([0-9]{2})_([0-9]{2})");
    // Counts the S07001 rules met so far. The nth of them must be the rule of column n, so the
    // module has to return them in column order; the check on the second capture group enforces
    // this.
    int column = 0;
    for (const auto& rule : checks::SUCTOVE({std::chrono::year{2026} / 10 / 1, false})) {
        if (rule.code != "S07001") continue;
        ++column;
        // A set, because a condition may name the same cell more than once.
        std::set<int> rows;
        for (std::sregex_iterator it(rule.where.text.begin(), rule.where.text.end(), cell), end;
             it != end; ++it) {
            EXPECT_EQ(std::stoi((*it)[2]), column);
            // Row 12 holds the total that the parts are compared with, so it is not counted among
            // the rows added up.
            if (std::stoi((*it)[1]) != 12) rows.insert(std::stoi((*it)[1]));
        }
        const auto& want = rows_of_column[std::size_t(column - 1)];
        EXPECT_EQ(rows, std::set<int>(want.begin(), want.end())) << "column " << column;
    }
    // Without this the test would also pass if no rule carried the code S07001 and the loop
    // compared nothing.
    EXPECT_EQ(column, 10);
}

// A record that holds values in the crossed-out cells p0706_04 and p0710_03 (as a file of
// another layout might): no sum takes them.
TEST(Suctove, ValuesInCrossedOutCellsEnterNoSum) {
    CheckFixture fx;
    auto& ws = fx.program->workspace;
    // The field list is taken before the drop, as the new table is built from it. The fixture's
    // own bqnb rows go with the old table, and the record added below takes their place.
    auto fields = ws.fields("bqnb");
    fields.push_back({"p0706_04", 'N', 3, 0});
    fields.push_back({"p0710_03", 'N', 3, 0});
    ws.drop("bqnb");
    ws.create_table("bqnb", fields);
    fx.add("bqnb", {{"p0706_04", 5}, {"p0710_03", 7}});
    EXPECT_THAT(found(fx), IsEmpty());
}

using Case = MutationCase;  // expected: every finding of the sum and logical rules

// Holds no state: each case builds its own CheckFixture, so no mutation reaches the next case.
class SumCase : public ::testing::TestWithParam<Case> {};

// ElementsAreArray compares order and number, so the expected list is sorted first and a case may
// name its findings in any order. A finding that occurs twice must be listed twice, and a surplus
// one fails the case.
TEST_P(SumCase, FindsExactlyThis) {
    CheckFixture fx;
    GetParam().mutate(fx);
    EXPECT_THAT(found(fx), ElementsAreArray(sorted(GetParam().expected)));
}

// Builds a mutation that runs later, when set() has already returned, hence the capture by value.
// Only the pointers of the names are copied, so pass literals or the constants above. The default
// condition "1" holds for every record of the table.
std::function<void(CheckFixture&)> set(const char* table, const char* field, Value value,
                                       const char* where = "1") {
    return [=](CheckFixture& fx) { fx.set(table, field, value, where); };
}

// A finding of a within-record rule of table 11 on the total or on the field-of-study record.
std::string in_record(const char* code, const char* keys, const char* riadok) {
    // With an empty `riadok` the format leaves a blank at the end, which is cut off: S11002 then
    // ends in "jazykst=20", as the finding does.
    const std::string line = fmt::format("{} {} {}", code, keys, riadok);
    return line.back() == ' ' ? line.substr(0, line.size() - 1) : line;
}
std::string in_total(const char* code, const char* riadok = "") {
    return in_record(code, total_keys, riadok);
}
std::string in_field(const char* code, const char* riadok = "") {
    return in_record(code, field_keys, riadok);
}

// Each entry is a name, a mutation and all findings it must cause. The name becomes part of the
// test name, so it has to be unique and made of letters, digits or underscores. A name containing
// "Without" also keeps the case out of the combined run at the end of the file; both cases that
// remove records rely on that.
const Case cases[] = {
    // Table 01: row 0102 (3) against rows 0103 to 0105, row 0106 against 0107 and 0108.
    {"S01001FirstColumn", set("bqna", "p0103_01", 1), {"S01001 riadok=Stĺ. 1"}},
    {"S01001TwoColumns",
     [](CheckFixture& fx) {
         // Two columns out of balance give two S01001 findings, one for each column, not one for
         // the table.
         fx.set("bqna", "p0102_01", 5);
         fx.set("bqna", "p0102_03", 1);
     },
     {"S01001 riadok=Stĺ. 1", "S01001 riadok=Stĺ. 3", "L01003 riadok=R 0102"}},
    {"S01001LastColumn",
     set("bqna", "p0105_04", 1),
     {"S01001 riadok=Stĺ. 4", "L01001 riadok=R 0105"}},
    {"S01002FirstColumn", set("bqna", "p0107_01", 1), {"S01002 riadok=Stĺ. 1"}},
    {"S01002LastColumn",
     set("bqna", "p0106_04", 1),
     {"S01002 riadok=Stĺ. 4", "L01001 riadok=R 0106"}},
    {"S03001FirstColumn", set("bqna", "p0301_01", 1), {"S03001 riadok=Stĺ. 1"}},
    {"S03001LastColumn",
     set("bqna", "p0318_08", 1),
     {"S03001 riadok=Stĺ. 8", "L03001 riadok=R 0318"}},
    // A total without a value is not compared; a cell without a value adds nothing.
    {"NullTotalIsNotCompared", set("bqna", "p0102_01", Value{}), {}},
    {"NullPartAddsNothing", set("bqna", "p0103_01", Value{}), {}},

    // Table 07 by columns (day form only) and by rows.
    {"S07001FirstColumn",
     set("bqnb", "p0701_01", 1),
     {"S07001 formas=D special=F riadok=Stĺ. 1", "S07002 formas=D special=F riadok=R 0701"}},
    {"S07001LastColumn",
     set("bqnb", "p0711_10", 1),
     {"S07001 formas=D special=F riadok=Stĺ. 10", "L07001 formas=D special=F riadok=R 0711"}},
    {"S07001SkipsTheExternalForm",
     [](CheckFixture& fx) {
         // Cells 0712_01 and 0712_09 are both 1, so the row balances, while the two column totals
         // have no parts to match them. The empty result shows that S07001 passes over form E.
         fx.add("bqnb", {{"formas", "E"}, {"p1000_01", 0}, {"p0712_01", 1}, {"p0712_09", 1}});
     },
     {}},
    {"S07002TestsTheExternalForm",
     [](CheckFixture& fx) {
         // The same record without p0712_09: now the row is out of balance, and S07002 does report
         // form E.
         fx.add("bqnb", {{"formas", "E"}, {"p1000_01", 0}, {"p0712_01", 1}});
     },
     {"S07002 formas=E special=F riadok=R 0712", "L07004 formas=E special=F"}},
    {"S07002LastRow",
     set("bqnb", "p0713_01", 2),
     {"S07002 formas=D special=F riadok=R 0713", "L07002 formas=D special=F riadok=Stĺ. 1"}},

    // Tables 08 and 09.
    {"S08001FirstColumn",
     set("bqnb", "p0801_01", 1),
     {"S08001 formas=D special=F riadok=Stĺ. 1", "S08002 formas=D special=F riadok=R 0801",
      "L08002 formas=D special=F odbor=R 0801 riadok=Stĺ. 8"}},
    {"S08001LastColumn",
     set("bqnb", "p0812_09", 1),
     {"S08001 formas=D special=F riadok=Stĺ. 9", "S08002 formas=D special=F riadok=R 0812"}},
    {"S09001FirstColumn", set("bqnb", "p0901_01", 1), {"S09001 formas=D special=F riadok=Stĺ. 1"}},
    // Above the 19 pupils of column 01, so that L09001 finds it too.
    {"S09001LastColumn",
     set("bqnb", "p0910_02", 20),
     {"S09001 formas=D special=F riadok=Stĺ. 2", "L09001 formas=D special=F riadok=R 0910"}},

    // Table 10: the part-B row against the sums of the list.
    {"S10001FirstColumn", set("bqnb", "p1000_01", 2), {"S10001 formas=D special=F riadok=Stĺ. 1"}},
    {"S10001LastColumn",
     set("bqne", "p1000_04", 1),
     {"S10001 formas=D special=F riadok=Stĺ. 4",
      "L10002 formas=D special=F druhst=3VX odbor=040 Rak dlzkast=1"}},
    {"S10001NeverComparesColumn05", set("bqnb", "p1000_05", 1), {}},
    {"S10001WithoutListRecords", [](CheckFixture& fx) { fx.remove("bqne"); }, {}},
    {"S10001ListOfAnotherGroup", set("bqne", "special", 1), {}},

    // Table 11 within each record, the school total record included.
    {"S11001OnAFieldRecord",
     set("bqnc", "p1102_01", 21, field_record),
     {in_field("S11001", "riadok=Stĺ. 1"), "S11003 formas=D special=F riadok=R 1102"}},
    {"S11001OnTheTotalRecord",
     set("bqnc", "p1109_18", 1, total_record),
     {in_total("S11001", "riadok=Stĺ. 18"), "S11020 formas=D special=F riadok=R 1109"}},
    {"S11002HasNoDesignation",
     set("bqnc", "p1101_23", 19, field_record),
     {in_field("S11002"), "S11025 formas=D special=F riadok=R 1101"}},

    // The school total record against its field-of-study records: the code map at its ends.
    {"S11012Column10",
     set("bqnc", "p1101_10", 1, total_record),
     {in_total("S11001", "riadok=Stĺ. 10"), "S11012 formas=D special=F riadok=R 1101"}},
    {"S11013Column11",
     set("bqnc", "p1109_11", 1, field_record),
     {in_field("S11001", "riadok=Stĺ. 11"), "S11013 formas=D special=F riadok=R 1109"}},
    {"S11021Column19",
     set("bqnc", "p1101_19", 1, total_record),
     {"S11021 formas=D special=F riadok=R 1101"}},
    {"S11035Columns33And34",
     [](CheckFixture& fx) {
         // Both columns report under one code and name only the row, so the two findings read
         // alike and are both expected.
         fx.set("bqnc", "p1101_33", 1, total_record);
         fx.set("bqnc", "p1101_34", 1, total_record);
     },
     {"S11035 formas=D special=F riadok=R 1101", "S11035 formas=D special=F riadok=R 1101"}},
    {"S11NullFieldCellIsSkipped", set("bqnc", "p1101_19", Value{}, field_record), {}},
    {"S11TotalWithoutFieldRecords", [](CheckFixture& fx) { fx.remove("bqnc", field_record); }, {}},
    {"S11TwoTotalRecords",
     [](CheckFixture& fx) {
         // A second total record beside the fixture's own. Changing the field-of-study record
         // below puts both totals out of step with it, and each total gives a finding of its own.
         fx.add("bqnc", {{"p1100_a", "xxxxxxx"},
                         {"p1100_b", "spolu"},
                         {"p1100_c", "xxx"},
                         {"p1100_d", "x"},
                         {"p1100_e", "xx"}});
         fx.set("bqnc", "p1101_21", 1, field_record);
     },
     {"S11023 formas=D special=F riadok=R 1101", "S11023 formas=D special=F riadok=R 1101"}},

    // Table 12.
    {"S12001",
     set("bqnd", "p1201_s", 1, "\"kto\" = 'STUD'"),
     {"S12001 formas=D special=F druhst=3VX odbor=STUD"}},
    {"S12002OnACategoryRecord",
     [](CheckFixture& fx) {
         fx.add("bqnd", {{"kto", "INTG"}, {"p1224_d", 2}});
     },
     {"S12002 formas=D special=F druhst=3VX odbor=INTG"}},
};

// Names each test after its case instead of its index, so a failure tells which mutation it was.
INSTANTIATE_TEST_SUITE_P(Suctove, SumCase, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every mutation above at once, so that many rules of one source fire together.
TEST(Suctove, OneSelectionPerSourceAppendsWhatOneSelectionPerRuleWould) {
    // Each call starts from a new fixture with the same mutations, so the two results can differ
    // only through the grouping.
    auto run = [](checks::Grouping grouping) {
        CheckFixture fx;
        // The cases named "Without" remove records that other mutations change, so they are left
        // out.
        for (const Case& c : cases)
            if (std::string_view(c.name).find("Without") == std::string_view::npos) c.mutate(fx);
        // Takes the steps of a check one by one, because the grouping is an argument of run_rules.
        // The copies and the error table must be there before the rules run, as these read the
        // former and append to the latter.
        checks::copy_for_check(fx.program->workspace, checks::Scope::one_school(school_code));
        checks::create_chybove(fx.program->workspace, false);
        for (auto module : {checks::SUCTOVE, checks::LOGIC1})
            checks::run_rules(fx.program->workspace, module({fx.today, false}), grouping);
        return fx.chybove();
    };
    const auto grouped = run(checks::Grouping::per_source);
    // Two empty lists would be equal too; this makes sure there is enough to compare.
    EXPECT_GT(grouped.size(), 30u);
    EXPECT_EQ(grouped, run(checks::Grouping::per_rule));
}

}  // namespace
}  // namespace checks_test
