/*
 * Tests the rule checks from the bottom up: storing findings in `chybove`, the rule modules with
 * their codes, then whole runs for one school and for a batch. The lower tests fill a bare
 * Workspace by hand. The run tests start from a CheckFixture, change one record, table or file,
 * start the run and then look at what it leaves: messages, findings, copies in the workspace and
 * files in the folder. User messages are Slovak and mostly compared whole, so a change of wording
 * in the checks shows up here.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

#include <fmt/format.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "check_fixture.h"
#include "checks/kontrola.h"
#include "data/cells.h"
#include "data/fields.h"

namespace checks_test {
namespace {

using platform::table::Row;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Ordered by rowid, which here is the order of insertion, so a test can match row r with the r-th
// record it appended.
std::vector<Row> rows_of(const platform::table::Workspace& ws) {
    return ws.query("SELECT * FROM \"chybove\" ORDER BY rowid");
}

// The second call passes a result with columns but no rows, and with fewer columns than the first;
// the count must stay at 10.
TEST(Pridaj, AppendsEveryRecordAndNothingForNone) {
    platform::table::Workspace ws;
    checks::create_chybove(ws, false);
    checks::RuleResult ten{{"kodsko", "oznac", "riadok"}, {}};
    for (int i = 0; i < 10; ++i)
        ten.rows.push_back(
            {std::string("101000001"), std::string("S07001"), data::column_designation(i + 1)});
    checks::PRIDAJ(ws, ten);
    EXPECT_EQ(ws.count("chybove"), 10);
    checks::PRIDAJ(ws, checks::RuleResult{{"kodsko", "oznac"}, {}});
    EXPECT_EQ(ws.count("chybove"), 10);
}

// Covers how PRIDAJ converts values: text is cut or padded to the column's width, a logical 1, 0
// or null becomes T, F or a blank, and a number in a text column is written with one decimal
// (12.345 as "12.3", the integer 7 as "7.0"). Columns are matched by name without regard to case,
// absent ones are left blank and unknown ones dropped.
TEST(Pridaj, StoresEachColumnAsTheErrorTableHoldsIt) {
    // Both layouts are needed: a batch's table starts with the school code, while the table of one
    // school has no such column and the `kodsko` of the result is dropped.
    for (bool batch : {false, true}) {
        platform::table::Workspace ws;
        checks::create_chybove(ws, batch);
        // Names in any case; `dlzkast` and `jazykst` absent; `navyse` unknown to chybove.
        checks::PRIDAJ(
            ws, checks::RuleResult{
                    {"KODSKO", "Oznac", "formas", "SPECIAL", "druhst", "odbor", "riadok", "navyse"},
                    {
                        {std::string("101000001"), std::string("M10002"), std::string("D"),
                         std::int64_t{1}, std::string("3VX"), std::string("826 Spojené kráľovstvo"),
                         std::string("Stĺ. 10"), std::string("x")},
                        {std::string("101000001"), std::string("M07003"), std::string("E"),
                         std::int64_t{0}, platform::table::Value{}, 12.345, std::string("R 0712"),
                         std::int64_t{3}},
                        {std::string("101000001"), std::string("M01003"), std::string("D"),
                         platform::table::Value{}, std::string("1PX"), std::int64_t{7},
                         platform::table::Value{}, std::int64_t{3}},
                    }});
        // The stored columns after the school code, at full width. In the first row "826 Spojené
        // kráľovstvo" is cut to the seven characters "826 Spo", while "Stĺ. 10" fits whole: width
        // counts characters, not the bytes of the accented letter.
        const std::vector<std::string> tail[] = {
            {"M10002", "D", "T", "3VX", "826 Spo", " ", "  ", "Stĺ. 10"},
            {"M07003", "E", "F", "   ", "12.3   ", " ", "  ", "R 0712 "},
            {"M01003", "D", " ", "1PX", "7.0    ", " ", "  ", "       "},
        };
        const auto rows = rows_of(ws);
        // ASSERT rather than EXPECT, because the loop below uses the row number as an index into
        // the three entries of `tail`.
        ASSERT_EQ(rows.size(), 3u);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::vector<std::string> expected = tail[r];
            if (batch) expected.insert(expected.begin(), "101000001");
            std::vector<std::string> stored;
            for (const auto& v : rows[r]) stored.push_back(platform::table::as_text(v));
            EXPECT_EQ(stored, expected) << (batch ? "batch" : "one school") << " row " << r;
        }
    }
}

// Without a RuleResult, PRIDAJ takes its records from the table `pom`. The row is read at index 2
// because the one-school layout begins with `oznac` and `formas`, followed by `special`.
TEST(Pridaj, ReadsARuleResultTable) {
    platform::table::Workspace ws;
    checks::create_chybove(ws, false);
    ws.create_table("pom", {{"kodsko", 'C', 9}, {"oznac", 'C', 6}, {"special", 'L', 1}});
    ws.insert("pom", {{std::string("101000001"), std::string("I00043"), std::int64_t{1}}});
    checks::PRIDAJ(ws);
    ASSERT_EQ(ws.count("chybove"), 1);
    EXPECT_EQ(platform::table::as_text(rows_of(ws)[0][2]), "T");
}

// ElementsAre compares positions too, so moving a module fails this test as surely as dropping
// one.
TEST(RuleModules, NineInRunOrder) {
    std::vector<std::string> names;
    for (const auto& m : checks::rule_modules()) names.push_back(m.name);
    EXPECT_THAT(names, ElementsAre("IDENTIF", "SUCTOVE", "LOGIC1", "LOGIC2", "LOGIC3", "MEDZI15",
                                   "MEDZI7A", "MEDZI7B", "MEDZI8"));
}

// The codes first .. last of a family ("L11", 1, 38: "L11001" .. "L11038").
std::set<std::string> code_range(const char* family, int first, int last) {
    std::set<std::string> codes;
    // The number is padded to three digits: 7 in family "L11" gives "L11007", and 101 stays
    // "L11101". Both ends are included.
    for (int n = first; n <= last; ++n) codes.insert(fmt::format("{}{:03}", family, n));
    return codes;
}

// Each module written holds its number of rules and its error codes.
TEST(RuleModules, HoldTheirRulesAndCodes) {
    // Rules and codes are counted apart because several rules may report the same code: the 322
    // rules of LOGIC3 share 11 codes.
    struct Expected {
        const char* module;
        std::size_t rules;
        std::size_t code_count;
        std::set<std::string> codes;  // empty: only counted
    };
    // Two ranges with a gap between them: 38 codes and 27 codes make the 65 expected below.
    std::set<std::string> logic2 = code_range("L11", 1, 38);
    logic2.merge(code_range("L11", 101, 127));
    // Adds up to 5+4+2+2+1+2+2+6 = 24 codes. M05 appears twice because its codes 3 to 5 do not
    // belong to this module.
    std::set<std::string> medzi15;
    for (auto [family, first, last] :
         {std::tuple{"M01", 1, 5}, std::tuple{"M02", 1, 4}, std::tuple{"M04", 1, 2},
          std::tuple{"M05", 1, 2}, std::tuple{"M05", 6, 6}, std::tuple{"M09", 1, 2},
          std::tuple{"M10", 1, 2}, std::tuple{"M12", 1, 6}})
        medzi15.merge(code_range(family, first, last));
    const Expected expected[] = {
        {"IDENTIF", 87, 36, {}},
        {"SUCTOVE", 265, 46, {}},
        {"LOGIC1", 124, 36, {}},
        {"LOGIC2", 299, 65, logic2},
        {"LOGIC3", 322, 11, code_range("L12", 1, 11)},
        {"MEDZI15", 49, 24, medzi15},
        {"MEDZI7A", 301, 3, code_range("M07", 1, 3)},
        {"MEDZI7B", 231, 7, code_range("M07", 1, 7)},
        {"MEDZI8", 111, 4, code_range("M08", 1, 4)},
    };
    // Collects the codes of the three modules named at the end of the loop, to count codes that
    // they share only once.
    std::set<std::string> classes_and_learners;
    for (const Expected& e : expected) {
        // Held in a local so that the iterator `m` and the `end()` it is compared with belong to
        // the same sequence.
        const auto modules = checks::rule_modules();
        // The expected name is turned into a std::string so that the text is compared; two `const
        // char*` would compare addresses.
        const auto m = std::find_if(modules.begin(), modules.end(), [&](const auto& module) {
            return module.name == std::string(e.module);
        });
        // These two must be ASSERTs: the next step goes through `m` and calls its `rules`.
        ASSERT_NE(m, modules.end()) << e.module;
        ASSERT_NE(m->rules, nullptr) << e.module;
        // Rules are built for a date, here 1 October of `report_year`; the counts in the table
        // hold for this argument.
        const auto rules = m->rules({std::chrono::year{report_year} / 10 / 1, false});
        std::set<std::string> codes;
        for (const auto& rule : rules) codes.insert(rule.code);
        EXPECT_EQ(rules.size(), e.rules) << e.module;
        EXPECT_EQ(codes.size(), e.code_count) << e.module;
        if (!e.codes.empty()) {
            EXPECT_EQ(codes, e.codes) << e.module;
        }
        const std::string name = e.module;
        if (name == "MEDZI7A" || name == "MEDZI7B" || name == "MEDZI8")
            classes_and_learners.insert(codes.begin(), codes.end());
    }
    // M07001 to M07003 occur in both MEDZI7A and MEDZI7B, so the union is 7 codes of M07 and 4 of
    // M08, not 3+7+4.
    EXPECT_EQ(classes_and_learners.size(), 11u);
}

// The findings of a rule list are stored together or not at all: I00001 does find the row, as
// "2020" differs from '2026', but the failure of I00002 after it must leave `chybove` empty.
TEST(RunRules, FailingRuleIsNamedAndItsModuleAppendsNothing) {
    platform::table::Workspace ws;
    checks::create_chybove(ws, false);
    ws.create_table("bqnP", {{"kodsko", 'C', 9}, {"rok", 'C', 4}});
    ws.insert("bqnP", {{std::string("101000001"), std::string("2020")}});
    // The order matters, the working rule first, or the empty table would prove nothing. The
    // prefix in `t."missing"` matters too: SQLite may read an unknown double-quoted name without
    // one as a string, and the rule would not fail.
    const std::vector<checks::Rule> rules = {
        {"I00001", "\"bqnP\" t", "t.\"rok\" <> '2026'", {{"kodsko", "t.\"kodsko\""}}, {}},
        {"I00002", "\"bqnP\" t", "t.\"missing\" = 1", {{"kodsko", "t.\"kodsko\""}}, {}},
    };
    // Only RuleError is caught, so an exception of another type that escapes run_rules fails the
    // test as well.
    try {
        checks::run_rules(ws, rules);
        FAIL() << "the rule must fail";
    } catch (const checks::RuleError& error) {
        EXPECT_EQ(error.code(), "I00002");
        EXPECT_THAT(error.cause(), HasSubstr("missing"));
    }
    EXPECT_EQ(ws.count("chybove"), 0);
}

// With a code list file gone the run returns false and gives one message naming the file. An empty
// list of findings would look the same as a school without errors.
TEST(CheckRun, FailureIsShownNeverAnEmptyList) {
    CheckFixture fx;
    std::filesystem::remove(fx.folder / "CISELNIK" / "odborst.dbf");
    EXPECT_FALSE(checks::CHYBY1(*fx.program, school_code));
    ASSERT_EQ(fx.ui.messages().size(), 1u);
    EXPECT_THAT(fx.ui.messages()[0], HasSubstr("odborst.dbf"));
}

// A damaged code list is named with its fault, never as a failed query.
TEST(CheckRun, DamagedCodeListNamesItsFileAndField) {
    // The field list that the damaged file gets, and the entire message expected for it.
    struct Damage {
        std::vector<platform::table::FieldDef> fields;
        const char* message;
    };
    // Three faults: no key field, no name field, and the key field twice. The third shows that
    // field names are compared without regard to case, and that the message quotes the second
    // spelling, KOD.
    const Damage damages[] = {
        {{{"kodx", 'C', 3, 0}, {"nazov", 'C', 20, 0}},
         "Kontrola neprebehla: chyba súboru druhsk.dbf: v súbore chýba pole kod."},
        {{{"kod", 'C', 3, 0}, {"nazvy", 'C', 20, 0}},
         "Kontrola neprebehla: chyba súboru druhsk.dbf: v súbore chýba pole nazov."},
        {{{"kod", 'C', 3, 0}, {"KOD", 'C', 3, 0}, {"nazov", 'C', 20, 0}},
         "Kontrola neprebehla: chyba súboru druhsk.dbf: pole KOD je v súbore dvakrát."},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.message);
        CheckFixture fx;
        // Replaces the fixture's file by one that has a header and no records; `close()` finishes
        // it before the run reads it.
        platform::table::DbfWriter(fx.folder / "CISELNIK" / "druhsk.dbf", damage.fields).close();
        EXPECT_FALSE(checks::CHYBY2(*fx.program, {1, 1, 1}));
        EXPECT_EQ(fx.ui.messages(), std::vector<std::string>{damage.message});
    }
}

// An input without a cell the rules read is named before any rule runs.
TEST(CheckRun, InputWithoutACellFieldNamesItsFileAndField) {
    CheckFixture fx;
    auto& ws = fx.program->workspace;
    // A copy of the field list, shortened by one and then used both to select the columns and to
    // create the table again.
    auto fields = ws.fields("bqnc");
    std::erase_if(fields, [](const auto& f) { return f.name == "p1105_07"; });
    std::string names;
    for (const auto& f : fields)
        names += (names.empty() ? "" : ", ") + platform::table::sql_name(f.name);
    // The rows are parked in a temporary table while `bqnc` is created anew. `SELECT *` puts them
    // back by position, which works because `names` follows the order of `fields`.
    ws.exec("CREATE TEMP TABLE kept AS SELECT " + names + " FROM bqnc");
    ws.create_table("bqnc", fields);
    ws.exec("INSERT INTO bqnc SELECT * FROM temp.kept");
    EXPECT_FALSE(checks::CHYBY1(*fx.program, school_code));
    EXPECT_EQ(fx.ui.messages(),
              std::vector<std::string>{
                  "Kontrola neprebehla: chyba súboru BQN_01C.dbf: v súbore chýba pole p1105_07."});
    // The run stopped before it created its error table, so no empty one is left that could be
    // taken for a result.
    EXPECT_FALSE(ws.has_table("chybove"));
}

// A rule whose statement fails names the rule, its module and the inputs it reads; the statement
// and the database's own words go to the log.
TEST(CheckRun, AFailedRuleIsOneSentenceAndTheStatementIsLogged) {
    CheckFixture fx;
    // A list already loaded without the field that a rule of the identification reads.
    fx.program->workspace.create_table("ciselnik_odborst",
                                       {{"kod", 'C', 7, 0}, {"nazov", 'C', 20, 0}});
    EXPECT_FALSE(checks::CHYBY1(*fx.program, school_code));
    // One failed rule gives one message; the remaining rules add none.
    ASSERT_EQ(fx.ui.messages().size(), 1u);
    const std::string message = fx.ui.messages()[0];
    // The rule's number is left open, so the test does not depend on which rule of IDENTIF meets
    // the missing field first. MatchesRegex covers the whole message, so nothing may follow the
    // mention of the log.
    EXPECT_THAT(message, ::testing::MatchesRegex("Kontrola neprebehla: pravidlo I[0-9]+ modulu "
                                                 "IDENTIF zlyhalo: údaje zo súborov .*odborst.dbf "
                                                 "sa nedajú spracovať \\(podrobnosti sú v súbore "
                                                 "trivelka.log\\)\\."));
    EXPECT_THAT(message, ::testing::Not(HasSubstr("SELECT")));
    std::ifstream log(fx.folder / "trivelka.log");
    // Reads the whole log, as the statement and SQLite's error may stand on different lines.
    const std::string logged{std::istreambuf_iterator<char>(log), {}};
    EXPECT_THAT(logged, HasSubstr("no such column: l.i_sp"));
    EXPECT_THAT(logged, HasSubstr("SELECT"));
}

// A file of the run that cannot be written fails that run, not the next; the next, with the way
// clear again, writes every file anew. A batch writes its copies' files beside its modules.
TEST(CheckRun, AFailedWriteIsToldInItsOwnRun) {
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "one school");
        CheckFixture fx;
        // The same steps serve both kinds of run; an empty filter takes the batch with its default
        // choices.
        auto run = [&] {
            return batch ? checks::CHYBY2(*fx.program, {})
                         : checks::CHYBY1(*fx.program, school_code);
        };
        // A directory with the name of the output file blocks the write on purpose, since a file
        // cannot replace it.
        std::filesystem::create_directory(fx.folder / "BQNCP.dbf");  // where the copy's file goes
        EXPECT_FALSE(run());
        ASSERT_EQ(fx.ui.messages().size(), 1u);
        EXPECT_THAT(fx.ui.messages()[0],
                    ::testing::StartsWith("Kontrola neprebehla: chyba súboru BQNCP.dbf: súbor sa "
                                          "nedá nahradiť"));
        // Clears the way and the recorded events, so that the messages checked next can come only
        // from the second run.
        std::filesystem::remove(fx.folder / "BQNCP.dbf");
        fx.ui.events.clear();
        EXPECT_TRUE(run());
        EXPECT_THAT(fx.ui.messages(), IsEmpty());
        // Asks for regular files rather than mere existence, because a directory left under one of
        // these names would pass for a file.
        for (const auto& input : data::input_tables())
            EXPECT_TRUE(std::filesystem::is_regular_file(fx.folder / input.check_file))
                << input.check_file;
        EXPECT_TRUE(std::filesystem::is_regular_file(fx.folder / "chybove.dbf"));
    }
}

// Month "10" yields one finding and "09" none. The empty second result shows that the error table
// is started afresh and not added to.
TEST(CheckRun, WritesCopiesAndErrorTableAndReplacesTheEarlierRun) {
    CheckFixture fx;
    fx.set("bqn", "mesiac", "10");
    EXPECT_EQ(fx.check_school().size(), 1u);
    // Comes before the existence checks below, which look at the disk and not at the workspace.
    fx.program->workspace.settle_writes();
    // The fixture's school has two records in `bqnc` and `bqnd` and one in the other inputs, so
    // each copy must hold exactly that many.
    for (const auto& input : data::input_tables()) {
        EXPECT_EQ(
            fx.program->workspace.count(input.check_copy),
            input.working == std::string("bqnc") || input.working == std::string("bqnd") ? 2 : 1)
            << input.check_copy;
        EXPECT_TRUE(std::filesystem::exists(fx.folder / input.check_file)) << input.check_file;
    }
    EXPECT_TRUE(std::filesystem::exists(fx.folder / "chybove.dbf"));
    fx.set("bqn", "mesiac", "09");
    EXPECT_THAT(fx.check_school(), IsEmpty());
}

// The added school has month "10", which would give a finding if its header were copied along with
// the checked one.
TEST(CheckRun, OneSchoolCopiesOnlyThatSchool) {
    CheckFixture fx;
    fx.add("bqn", {{"kodsko", "101000002"}, {"KODSKOR", "101000002"}, {"mesiac", "10"}});
    EXPECT_THAT(fx.check_school(), IsEmpty());
    EXPECT_EQ(fx.program->workspace.count("bqnP"), 1);
}

// The header record enters a batch by the codes the school reported, its part records by the
// register's.
TEST(CheckRun, BatchFiltersEachTableOnItsOwnCodes) {
    // Filter choice n stands for region n-1, as choice 1 means all. Choice 2 is therefore region
    // 1: the header with 105 gets in, while the part records, judged by the register's 201, stay
    // out. Choice 3 is region 2 and turns this round.
    CheckFixture fx;
    fx.set_register("icrkoko", "201");  // register: region 2
    fx.set("bqn", "icrkoko", "105");    // header: region 1
    EXPECT_THAT(fx.check_batch(2),
                ElementsAre("I00002 kodsko=101000001 odbor=bqn_01 riadok=ICRKOKO",
                            "I00031 kodsko=101000001 formas=D special=F"));
    EXPECT_EQ(fx.program->workspace.count("bqnP"), 1);
    EXPECT_EQ(fx.program->workspace.count("bqnaP"), 0);
    // The same workspace is checked again, so the counts below also show that the copies of the
    // previous batch were replaced.
    EXPECT_THAT(fx.check_batch(3), ElementsAre("I00031 kodsko=101000001 formas=D special=F"));
    EXPECT_EQ(fx.program->workspace.count("bqnP"), 0);
    EXPECT_EQ(fx.program->workspace.count("bqncP"), 2);
}

// With no header record to join to, the findings on the part table must still come out under the
// school's code. `only` narrows the list to the codes that start with "I".
TEST(CheckRun, BatchKeepsFindingsOfSchoolWithoutHeader) {
    CheckFixture fx;
    fx.remove("bqn");
    fx.set("bqnd", "kto", "XXXX", "\"kto\" = 'STUD'");
    EXPECT_THAT(only(fx.check_batch(), "I"),
                ElementsAre("I00013 kodsko=101000001 formas=D special=F odbor=bqn_01D riadok=XXXX",
                            "I00031 kodsko=101000001 formas=D special=F"));
}

// Each code is stored in all three columns, so the same twelve rows serve every kind of choice and
// `icrkoko` names the row whichever column was filtered.
TEST(BatchFilter, ChoicesSelectTheCodesOfTheirGroup) {
    platform::table::Workspace ws;
    ws.create_table("t", {{"icrkoko", 'C', 3}, {"druhsk", 'C', 3}, {"formaz", 'C', 3}});
    const std::vector<std::string> codes = {"000", "101", "300", "321", "331", "421",
                                            "500", "521", "721", "801", "999", "   "};
    for (const auto& c : codes) ws.insert("t", {{c, c, c}});
    auto passing = [&](const checks::FilterChoice& choice) {
        // The condition comes as text and parameters, which must be passed to the query together.
        const checks::Sql where = checks::filter_condition(choice, "");
        std::vector<std::string> out;
        for (const auto& row : ws.query(
                 "SELECT icrkoko FROM t WHERE " + where.text + " ORDER BY rowid", where.params))
            out.push_back(platform::table::as_text(row[0]));
        return out;
    };
    using V = std::vector<std::string>;
    // Choice 1 is not the absence of a condition: "000" and the blank code fall out. Choice 9 then
    // selects region 8.
    EXPECT_EQ(passing(checks::kraj_choice(1)),
              (V{"101", "300", "321", "331", "421", "500", "521", "721", "801", "999"}));
    EXPECT_EQ(passing(checks::kraj_choice(9)), (V{"801"}));
    // For the kind of school the full choice also leaves out 101 and 300. Code 500 passes choice 1
    // but not choice 5, which begins above it.
    EXPECT_EQ(passing(checks::druh_choice(1)),
              (V{"321", "331", "421", "500", "521", "721", "801", "999"}));
    EXPECT_EQ(passing(checks::druh_choice(2)), (V{"321"}));
    EXPECT_EQ(passing(checks::druh_choice(4)), (V{"331"}));
    EXPECT_EQ(passing(checks::druh_choice(5)), (V{"521", "721", "801", "999"}));
    // Choices 2, 3 and 4 split the twelve codes without overlap into 2, 9 and 1. Choice 3 takes
    // whatever the other two do not, including "000" and the blank code.
    EXPECT_EQ(passing(checks::zriad_choice(2)), (V{"321", "801"}));
    EXPECT_EQ(passing(checks::zriad_choice(3)),
              (V{"000", "101", "300", "331", "421", "500", "521", "999", "   "}));
    EXPECT_EQ(passing(checks::zriad_choice(4)), (V{"721"}));
    EXPECT_STREQ(checks::druh_choice(2).caption, "Gymnáziá a stredné športové školy");
    // The regions end with choice 9; a number beyond that throws instead of selecting nothing.
    EXPECT_THROW(checks::kraj_choice(10), std::out_of_range);
}

}  // namespace
}  // namespace checks_test
