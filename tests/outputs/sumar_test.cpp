// The summary and the per-school report on a small set of working tables: two selected schools
// and one school outside the selection.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "data/fields.h"
#include "outputs/jednotka.h"
#include "outputs/sumar.h"
#include "padded_records.h"
#include "platform/sheet/workbook.h"

#include <unistd.h>

namespace {

using platform::sheet::Value;
using platform::sheet::Workbook;
using platform::table::FieldDef;
using TValue = platform::table::Value;

// The list is taken by value, so the caller's copy stays as it is, and the extra fields follow the
// part's own. Names are not compared, so a field present in both lists would be there twice.
std::vector<FieldDef> plus(std::vector<FieldDef> fields, const std::vector<FieldDef>& more) {
    fields.insert(fields.end(), more.begin(), more.end());
    return fields;
}

// The layout comes from the program's own table description, so the test tables follow the widths
// and types it declares, with no second copy here to keep in step.
std::vector<FieldDef> defs(data::InputTable t) {
    return data::to_field_defs(data::input_table(t).fields);
}
std::vector<FieldDef> list(data::CodeList l) {
    return data::to_field_defs(data::code_list(l).fields);
}

// The register codes and marks that the working tables carry beside a part's own fields.
const std::vector<FieldDef> register_codes = {
    {"icrkoko", 'C', 3, 0}, {"druhsk", 'C', 3, 0}, {"formaz", 'C', 3, 0}, {"vyujaz", 'C', 3, 0}};

// A cell holding a number, a truth value or nothing gives false, not an error. Comparing only the
// beginning spares the tests from spelling out the blanks that pad a name to its field width.
bool starts(const Value& value, const std::string& prefix) {
    auto* text = std::get_if<std::string>(&value);
    return text && text->starts_with(prefix);
}

// Both reports are tested on this one set of tables, built anew for each test. Every amount is a
// small multiple of the school's number n, so an expected sum shows which schools and records went
// into it. The member order matters: program is initialised from dir and ui, and ws refers into
// program.
struct Fixture : testing::Test {
    platform::ui::ScriptedServices ui;
    // The process id keeps test processes that run side by side out of each other's folder.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("sumar_test_" + std::to_string(::getpid()));
    // A fixed clock makes the date cell predictable: 15 September 2024 is day 45550 in the sheet's
    // day count, which the summary test expects in S173.
    data::Program program{dir, ui, [] {
                              return std::chrono::year_month_day{std::chrono::year{2024},
                                                                 std::chrono::month{9},
                                                                 std::chrono::day{15}};
                          }};
    platform::table::Workspace& ws = program.workspace;

    void SetUp() override {
        std::filesystem::create_directories(dir);
        // The templates are read from the build tree, while the results go to dir. A test can
        // point cesta3 elsewhere before it calls a report.
        program.cesta3 = std::filesystem::path(SK_BINARY_DIR) / "ZOSTAVY";
        program.menozam = "Eva Nová";
        program.tel = "02/123";
        program.mail = "eva@example.sk";
        // The register table needs name, address and contact fields beyond its input layout. They
        // are 20 characters wide, except the one-character mark pozn.
        auto bqn_fields = defs(data::InputTable::BQN_01);
        for (const char* f :
             {"pozn", "znazev", "adrobe", "adruli", "psc", "cistfs", "cistel", "email"})
            bqn_fields.push_back({f, 'C', f == std::string("pozn") ? 1 : 20, 0});
        ws.create_table("bqn", bqn_fields);
        // Part A exists twice, bare under its input name and as bqna with the register codes.
        // school() writes the same amounts to both, so they must be changed together.
        ws.create_table("BQN_01A", defs(data::InputTable::BQN_01A));
        ws.create_table("bqna", plus(defs(data::InputTable::BQN_01A), register_codes));
        // Only the first pair names its type; the braces after it take their type from that one,
        // so it has to stay a full std::pair.
        for (auto [name, t] : {std::pair{"bqnb", data::InputTable::BQN_01B},
                               {"bqnc", data::InputTable::BQN_01C},
                               {"bqnd", data::InputTable::BQN_01D},
                               {"bqne", data::InputTable::BQN_01E},
                               {"bqnf", data::InputTable::BQN_01F}})
            ws.create_table(name, plus(defs(t), register_codes));
        ws.create_table("ciselnik_druhst", list(data::CodeList::druhst));
        ws.create_table("ciselnik_postih", list(data::CodeList::postih));
        ws.create_table("ciselnik_jazykst", list(data::CodeList::jazykst));
        ws.create_table("ciselnik_sucasti", list(data::CodeList::sucasti));
        // This table is the selection itself: sums and lists by school depend on which kodsko
        // values stand here, not on the criteria tables below.
        ws.create_table("pom", {{"kodsko", 'C', 9, 0}});
        for (const char* t : {"pom5", "pom6", "pom7", "pom8"})
            ws.create_table(t, {{"kod", 'C', 3, 0}});
        // The width of 35 shows in the results: "1 Bratislavský" has 14 characters, so the summary
        // test expects 21 blanks after it. The count is in characters, not bytes.
        const std::pair<const char*, const char*> criteria[] = {
            {"pom11", "kraj"}, {"pom12", "druhsk"}, {"pom13", "formaz"}, {"pom14", "vyujaz"}};
        for (auto [t, f] : criteria) ws.create_table(t, {{f, 'C', 35, 0}});

        add("ciselnik_druhst", {{"kod", "3VX"}, {"nazov", "SOŠ s maturitou"}});
        add("ciselnik_druhst", {{"kod", "2VX"}, {"nazov", "bez maturity"}});
        add("ciselnik_postih", {{"kod", "X"}, {"nazov", "bez"}});
        add("ciselnik_postih", {{"kod", "A"}, {"nazov", "mentálne"}});
        add("ciselnik_jazykst", {{"kod", "20"}, {"nazov", "slovenský"}});
        add("ciselnik_jazykst", {{"kod", "30"}, {"nazov", "maďarský"}});
        add("pom11", {{"kraj", "1 Bratislavský"}});
        add("pom12", {{"druhsk", "4xx Odborné školy"}});
        add("pom13", {{"formaz", "0xx Všetky"}});
        add("pom14", {{"vyujaz", "0xx Všetky"}});
        // One table of permitted codes for each register code: district, school kind, founder,
        // language. Founder 999 of school 3 is left out of pom7 on purpose, as the count in BF4
        // relies on it.
        add("pom5", {{"kod", "101"}});
        add("pom6", {{"kod", "441"}});
        for (const char* k : {"801", "721"}) add("pom7", {{"kod", k}});
        add("pom8", {{"kod", "20"}});

        // Schools 1 and 2 are selected; school 3 is not, but its register codes qualify.
        school("000000001", "801", "1", 1);
        school("000000002", "721", " ", 2);
        // With n = 100 a leak is easy to see: p0101_01 would add up to 103 instead of 1 + 2 = 3.
        school("000000003", "999", "1", 100);
        add("pom", {{"kodsko", "000000001"}});
        add("pom", {{"kodsko", "000000002"}});
    }
    // This also runs when an ASSERT ends a test early, so the next test in the process starts with
    // an empty folder.
    void TearDown() override { std::filesystem::remove_all(dir); }

    void add(const std::string& table, const std::map<std::string, TValue>& values) {
        sk_test::add_record(ws, table, values);
    }

    // The founder passed in goes only into bqn; the part tables carry 801 for every school. That
    // is why the counts by header codes and by register codes differ. The school code must have
    // nine characters, as its last one is cut out to build names and part codes.
    void school(const std::string& kodsko, const std::string& formaz, const std::string& pozn,
                std::int64_t n) {
        const std::map<std::string, TValue> reg = {{"kodsko", kodsko},
                                                   {"icrkoko", "101"},
                                                   {"druhsk", "441"},
                                                   {"formaz", "801"},
                                                   {"vyujaz", "20 "}};
        // Adds the register codes to a part record. Insert leaves keys that are already there, so
        // a value given in the record itself would win over the register's.
        auto with = [&](std::map<std::string, TValue> more) {
            more.insert(reg.begin(), reg.end());
            return more;
        };
        add("bqn", {{"kodsko", kodsko},
                    {"icrkoko", "101"},
                    {"druhsk", "441"},
                    {"formaz", formaz},
                    {"vyujaz", "20 "},
                    {"pozn", pozn},
                    {"znazev", "SOŠ " + kodsko.substr(8)},
                    {"psc", "81101"},
                    {"adrobe", "Bratislava"},
                    {"cistfs", "02"},
                    {"cistel", "5555"},
                    {"formas1", std::int64_t{1}},
                    {"special", std::int64_t{1}}});
        add("BQN_01A", {{"kodsko", kodsko}, {"p0101_01", n}, {"p0319_08", 10 * n}});
        add("bqna", with({{"p0101_01", n}, {"p0319_08", 10 * n}}));
        add("bqnf", with({{"p0418_01", n}}));
        // Three part-B records: day ordinary, day special and external. Each fills a different
        // field, so an amount put under the wrong form shows up as a wrong cell.
        add("bqnb", with({{"formas", "D"}, {"special", std::int64_t{0}}, {"p0712_10", n}}));
        add("bqnb", with({{"formas", "D"}, {"special", std::int64_t{1}}, {"p0910_02", n}}));
        add("bqnb", with({{"formas", "E"}, {"special", std::int64_t{0}}, {"p0712_01", n}}));
        add("bqne", with({{"formas", "D"},
                          {"special", std::int64_t{0}},
                          {"p1000_a", "703"},
                          {"p1000_b", "Slovensko"},
                          {"p1000_c", "3VX"},
                          {"p1000_d", "1"},
                          {"p1000_01", n}}));
        // The two age records differ by a factor of ten, so the S total tells whether both were
        // added: n + 10n gives 11 for school 1 and 22 for school 2, together 33.
        add("bqnd", with({{"formas", "D"},
                          {"special", std::int64_t{0}},
                          {"p1200_a", "3VX"},
                          {"kto", "STUD"},
                          {"p1201_s", n},
                          {"p1225_d", n}}));
        add("bqnd", with({{"formas", "D"},
                          {"special", std::int64_t{0}},
                          {"p1200_a", "3VX"},
                          {"kto", "ST14"},
                          {"p1201_s", 10 * n}}));
        // Two fields of study (one language each, one with a disability) and the total record.
        add("bqnc", with({{"formas", "D"},
                          {"special", std::int64_t{0}},
                          {"p1100_a", "2697K00"},
                          {"p1100_b", "mechanik"},
                          {"p1100_c", "3VX"},
                          {"p1100_d", "4"},
                          {"p1100_e", "20"},
                          {"postih", "X"},
                          {"p1101_01", n},
                          {"p1109_34", n}}));
        add("bqnc", with({{"formas", "D"},
                          {"special", std::int64_t{0}},
                          {"p1100_a", "3178H00"},
                          {"p1100_b", "kuchár"},
                          {"p1100_c", "2VX"},
                          {"p1100_d", "3"},
                          {"p1100_e", "30"},
                          {"postih", "A"},
                          {"p1101_01", 2 * n}}));
        // The total is a stored record marked with x codes, and its 3n must equal the n and 2n of
        // the two fields above. Schools 1 and 2 give 3 + 6 = 9; adding the fields in as well would
        // give 18.
        add("bqnc", with({{"formas", "D"},
                          {"special", std::int64_t{0}},
                          {"p1100_a", "xxxxxxx"},
                          {"p1100_b", "spolu"},
                          {"p1100_c", "xxx"},
                          {"p1100_d", "x"},
                          {"p1100_e", "xx"},
                          {"postih", "X"},
                          {"p1101_01", 3 * n}}));
        // The part's code is built from the school's last digit and a 9, so school 2 gets
        // 000000029. Its link to the school is kodskom, not kodsko.
        add("ciselnik_sucasti", {{"kodsko", "0000000" + kodsko.substr(8) + "9"},
                                 {"znazev", "Dielne"},
                                 {"adrobe", "Pezinok"},
                                 {"adruli", "Hlavná 1"},
                                 {"kodskom", kodsko}});
    }

    // Reads the file back from disk, so the tests check what was really saved.
    Workbook saved(const std::string& name) { return Workbook::open(dir / name); }
};

using Sumar = Fixture;

TEST_F(Sumar, CountsCriteriaProcessorAndEveryTablesSums) {
    ASSERT_TRUE(outputs::SUMAR(program, dir / "SUM.xlsm", false)) << ui.messages().front();
    ASSERT_EQ(ui.shown().size(), 1u);
    Workbook book = saved("SUM.xlsm");
    EXPECT_EQ(book.active_sheet().name(), "Strana 1");
    auto& s = book.sheet("Strana 1");
    EXPECT_EQ(s.value("B5"), Value(std::string("1 Bratislavský") + std::string(21, ' ')));
    EXPECT_EQ(s.value("J5"), Value(std::string("4xx Odborné školy") + std::string(18, ' ')));
    EXPECT_EQ(s.value("AV173"), Value(std::string("Eva Nová")));
    EXPECT_EQ(s.value("AV175"), Value(std::string("eva@example.sk")));
    EXPECT_EQ(s.value("S173"), Value(45550.0));  // 15.09.2024
    // Schools 1 and 2 pass the header codes ("999" is no selected founder); school 2's mark is
    // blank. The register codes of all three qualify for the table-11 counts.
    EXPECT_EQ(s.value("BF4"), Value(2.0));
    EXPECT_EQ(s.value("BF9"), Value(1.0));
    EXPECT_EQ(s.value("BF6"), Value(3.0));
    EXPECT_EQ(s.value("BF7"), Value(0.0));
    EXPECT_EQ(s.value("BF8"), Value(0.0));
    // Sums over the selected schools only (1 + 2), for every part.
    EXPECT_EQ(s.value("S26"), Value(3.0));    // p0101_01 from BQN_01A
    // School 1 brings 10 and school 2 brings 20.
    EXPECT_EQ(s.value("AF75"), Value(30.0));  // p0319_08
    EXPECT_EQ(s.value("BA42"), Value(3.0));   // p0418_01
    EXPECT_EQ(s.value("AX102"), Value(3.0));  // p0712_10, day ordinary
    EXPECT_EQ(s.value("M173"), Value(3.0));   // p0910_02, special classes
    EXPECT_EQ(s.value("W117"), Value(3.0));   // p0712_01, external form
    // A number is expected here, not an empty cell: a sum with nothing to add still shows as zero.
    EXPECT_EQ(s.value("W104"), Value(0.0));

    auto& c = book.sheet("Cudzinci");
    EXPECT_TRUE(starts(c.value("B7"), "Slovensko "));
    // Both schools have a record for the same country and kind, so they merge into one row with 1
    // + 2, and the next row stays empty.
    EXPECT_EQ(c.value("E7"), Value(3.0));
    EXPECT_EQ(c.value("A8"), Value{});
    EXPECT_EQ(c.value("I7"), Value{});

    auto& v = book.sheet("Vekovka");
    // STUD comes before ST14, which is not alphabetical order, and each group has a row for all
    // pupils followed by one for girls. The closing S rows have a kind of stars and are padded to
    // the field width.
    const char* order[][3] = {{"STUD", "3VX", "spolu       "}, {"STUD", "3VX", "diev.       "},
                              {"ST14", "3VX", "spolu       "}, {"ST14", "3VX", "diev.       "},
                              {"S   ", "***", "celkom spolu"}, {"S   ", "***", "celkom diev."}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v.value(4 + i, 3), Value(std::string(order[i][0]))) << i;
        EXPECT_EQ(v.value(4 + i, 4), Value(std::string(order[i][1]))) << i;
        EXPECT_EQ(v.value(4 + i, 5), Value(std::string(order[i][2]))) << i;
    }
    EXPECT_EQ(v.value("F4"), Value(3.0));
    EXPECT_EQ(v.value("F8"), Value(33.0));  // the S total adds STUD and ST14
    EXPECT_EQ(v.value("AD5"), Value(3.0));
    EXPECT_EQ(v.value("A10"), Value{});

    // Each kind takes ten rows, starting at 8, 18 and 28. 2VX comes first although its record was
    // added after 3VX, and the stored total closes the list. C9 is 2n over both schools: 2 + 4 =
    // 6.
    auto& o = book.sheet("Odbory");
    EXPECT_TRUE(starts(o.value("E8"), "2VX ")) << "E8";
    EXPECT_EQ(o.value("C9"), Value(6.0));
    EXPECT_TRUE(starts(o.value("E18"), "3VX ")) << "E18";
    EXPECT_EQ(o.value("Y27"), Value(3.0));  // p1109_34
    EXPECT_TRUE(starts(o.value("E28"), "xxx ")) << "E28";
    EXPECT_EQ(o.value("C29"), Value(9.0));
    // A kind may cover several lengths of study, so the label stands without a value here; the
    // detail sheet fills it in.
    EXPECT_EQ(o.value("Y28"), Value(std::string("dĺžka ")));
    EXPECT_EQ(o.value("A38"), Value{});

    // No detail asked: "Odbory1" as the template has it.
    Workbook pristine = Workbook::open(program.cesta3 / "Sumar.xlsm");
    auto& d = book.sheet("Odbory1");
    auto& t = pristine.sheet("Odbory1");
    EXPECT_EQ(d.used_rows(), t.used_rows());
    for (int row : {8, 9, 18, 28})
        for (int col = 1; col <= 36; ++col) EXPECT_EQ(d.value(row, col), t.value(row, col));
}

// The same ten-row blocks, now one for each field of study with its code, disability, length and
// language. A field marked X reads "bez postihu" and not the name "bez" from the code list.
TEST_F(Sumar, DetailByFieldOfStudy) {
    ASSERT_TRUE(outputs::SUMAR(program, dir / "SUM.xlsm", true));
    auto book = saved("SUM.xlsm");
    auto& d = book.sheet("Odbory1");
    EXPECT_TRUE(starts(d.value("M8"), "3178H00 kuchár ")) << "M8";
    EXPECT_TRUE(starts(d.value("V8"), "A mentálne ")) << "V8";
    EXPECT_EQ(d.value("Y8"), Value(std::string("dĺžka 3")));
    EXPECT_TRUE(starts(d.value("AA8"), "30 maďarský ")) << "AA8";
    EXPECT_TRUE(starts(d.value("V18"), "  bez postihu")) << "V18";
    EXPECT_TRUE(starts(d.value("M28"), "xxxxxxx spolu")) << "M28";
    EXPECT_EQ(d.value("C29"), Value(9.0));
    EXPECT_EQ(d.value("A38"), Value{});
}

// The folder set here is never created. The report must return false with a single message and
// must not leave a half-made workbook behind.
TEST_F(Sumar, MissingTemplateLeavesNoFile) {
    program.cesta3 = dir / "ZOSTAVY";
    EXPECT_FALSE(outputs::SUMAR(program, dir / "SUM.xlsm", false));
    EXPECT_EQ(ui.messages().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "SUM.xlsm"));
}

using Jednotka = Fixture;

// School 2 is used because its amounts differ from the sums over the selection: 2 instead of 3 in
// S26, 3 * 2 = 6 instead of 9 in C29, and 2 + 20 = 22 instead of 33 in F8.
TEST_F(Jednotka, HeaderFlagsListsAndTheSchoolsOwnRecords) {
    ASSERT_TRUE(outputs::JEDNOTKA(program, "000000002", dir / "V.xlsm"));
    auto book = saved("V.xlsm");
    EXPECT_EQ(book.active_sheet().name(), "Strana 1");
    auto& s = book.sheet("Strana 1");
    EXPECT_EQ(s.value("AU4"), Value(std::string("000000002")));
    // The founder is the school's own from bqn, not the 801 carried by the part tables.
    EXPECT_EQ(s.value("BF4"), Value(std::string("721")));
    EXPECT_TRUE(starts(s.value("J4"), "SOŠ 2 ")) << "J4";
    EXPECT_TRUE(starts(s.value("J7"), "02")) << "J7";
    // The area code is padded before the slash, so the phone number is searched for rather than
    // compared as a whole. std::get throws if the cell holds no text.
    EXPECT_NE(std::get<std::string>(s.value("J7")).find("/ 5555"), std::string::npos);
    EXPECT_EQ(s.value("AT6"), Value(std::string("Áno")));
    EXPECT_EQ(s.value("AT7"), Value(std::string("Nie")));
    EXPECT_EQ(s.value("AT10"), Value(std::string("Nie")));
    EXPECT_EQ(s.value("AT12"), Value(std::string("Áno")));
    EXPECT_EQ(s.value("AT11"), Value{});
    EXPECT_TRUE(starts(s.value("AW7"), "20 slovenský ")) << "AW7";
    EXPECT_TRUE(starts(s.value("AW8"), "30 maďarský ")) << "AW8";
    // The list is ordered by code: A comes first although the record with X was added before it.
    EXPECT_TRUE(starts(s.value("AH13"), "A mentálne ")) << "AH13";
    EXPECT_TRUE(starts(s.value("AH14"), "X bez ")) << "AH14";
    EXPECT_EQ(s.value("E15"), Value(std::string("000000029 Dielne Pezinok Hlavná 1")));
    // The parts of the other schools carry a different kodskom, so the list ends after one row.
    EXPECT_EQ(s.value("E16"), Value{});
    EXPECT_EQ(s.value("S26"), Value(2.0));  // the school's own record, not a sum
    EXPECT_EQ(s.value("M173"), Value(2.0));
    EXPECT_EQ(book.sheet("Odbory1").value("C29"), Value(6.0));
    EXPECT_EQ(book.sheet("Vekovka").value("F8"), Value(22.0));
}

TEST_F(Jednotka, SpecialSchoolKindListsNoDisabilities) {
    // Only the kind in bqnc changes, for all schools; bqn keeps 441. The fields of study still
    // carry the codes A and X, so an empty AH13 is due to the kind, not to missing data.
    ws.exec("UPDATE bqnc SET druhsk = '500'");
    ASSERT_TRUE(outputs::JEDNOTKA(program, "000000001", dir / "V.xlsm"));
    auto book = saved("V.xlsm");
    EXPECT_EQ(book.sheet("Strana 1").value("AH13"), Value{});
}

}  // namespace
