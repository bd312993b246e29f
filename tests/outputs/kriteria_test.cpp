/*
 * Checks how the items chosen on the criteria page become a set of schools, its code tables and
 * its listings. The fixture fills the table bqn, and outputs::leave_criteria_page then reads it
 * together with a Choice, leaves its results in the pom tables of the same Workspace and returns
 * the count, the overview and the school list. The tests compare the tables with the returned
 * values, and write_tables comes last, because it exports what that call has left in the
 * workspace.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "outputs/kriteria.h"
#include "platform/table/dbf.h"
#include "unique_folder.h"

namespace {

using outputs::Choice;
using platform::table::as_text;
using platform::table::FieldDef;
using platform::table::Row;
using platform::table::Workspace;

// Ten schools covering every group of every criterion. S03 reported codes other than the
// register's: the selection must go by what it reported. S05 and S06 have blank codes; S07's
// kind "301" belongs to no group.
struct SchoolFixture : ::testing::Test {
    Workspace ws;
    platform::ui::ScriptedServices ui;

    void SetUp() override {
        std::vector<FieldDef> fields = {
            {"kodsko", 'C', 9, 0},  {"icrkoko", 'C', 3, 0}, {"druhsk", 'C', 3, 0},
            {"formaz", 'C', 3, 0},  {"vyujaz", 'C', 3, 0},  {"ICRKOKOR", 'C', 3, 0},
            {"DRUHSKR", 'C', 3, 0}, {"FORMAZR", 'C', 3, 0}, {"VYUJAZR", 'C', 3, 0},
            {"znazev", 'C', 20, 0}, {"adrobe", 'C', 12, 0}, {"adruli", 'C', 12, 0}};
        ws.create_table("bqn", fields);
        // Writes the four codes twice, first as reported and then into the R columns. The values
        // must follow the order of fields above, since a Row carries no column names.
        auto school = [](const char* kod, const char* icr, const char* druh, const char* form,
                         const char* jaz, const char* town, const char* street) {
            return Row{kod,  icr,   druh, form, jaz,
                       icr,  druh,  form, jaz,  std::string("Škola ") + kod,
                       town, street};
        };
        std::vector<Row> rows = {
            school("S01      ", "101", "321", "801", "201", "Bratislava  ", "Zeleninová  "),
            school("S02      ", "102", "341", "321", "201", "Bratislava  ", "Hlavná      "),
            school("S03      ", "205", "431", "721", "231", "Trnava      ", "Štúrova     "),
            school("S04      ", "301", "331", "999", "301", "Trenčín     ", "Nová        "),
            school("S05      ", "401", "521", "   ", "401", "Nitra       ", "Krátka      "),
            school("S06      ", "402", "621", "802", "   ", "Nitra       ", "Dlhá        "),
            school("S07      ", "801", "301", "803", "241", "Košice      ", "Masarykova  "),
            school("S08      ", "705", "451", "001", "501", "Prešov      ", "Sabinovská  "),
            school("S09      ", "102", "351", "721", "201", "Bratislava  ", "Čierna      "),
            school("S10      ", "603", "431", "801", "202", "Zvolen      ", "Lesná       "),
        };
        // Only the R columns of S03 change. If the selection read them, S03 would join S07 under
        // "8xx Košický kraj" through 801, while its reported 205 keeps it out.
        rows[2][5] = "801";  // ICRKOKOR
        rows[2][6] = "321";  // DRUHSKR
        rows[2][7] = "801";  // FORMAZR
        rows[2][8] = "301";  // VYUJAZR
        ws.insert("bqn", rows);
    }

    // Without a name the query takes * and the first column is used, which suits the one-column
    // tables. Ordering by rowid returns rows as they were inserted, so the tests can check order
    // as well as content.
    std::vector<std::string> column(const std::string& table, const std::string& name = "") {
        std::vector<std::string> out;
        std::string col = name.empty() ? "*" : name;
        for (const Row& r : ws.query("SELECT " + col + " FROM " + table + " ORDER BY rowid"))
            out.push_back(as_text(r.at(0)));
        return out;
    }
};

// Pads to the nine characters of kodsko: S, two digits and six blanks.
std::vector<std::string> codes(std::initializer_list<int> numbers) {
    std::vector<std::string> out;
    for (int n : numbers) out.push_back((n < 10 ? "S0" : "S") + std::to_string(n) + "      ");
    return out;
}

struct SelectionCase {
    const char* name;
    // Four lists in fixed order: territory, kind, founder, language.
    Choice chosen;
    std::vector<std::string> selected;
};

TEST_F(SchoolFixture, SelectsSchoolsByTheirReportedCodes) {
    // Items of one criterion add up, while the criteria narrow each other: region 1xx gives S01,
    // S02 and S09, church founders S03 and S09, and together they leave S09. An empty list admits
    // everything, as a 0xx item does. A group isn't just a first digit: the state founders admit
    // 321 as well as 801 to 803, and the private ones a blank code.
    const std::vector<SelectionCase> cases = {
        {"nothing chosen", {}, codes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
        {"all items",
         {{{"0xx Slovenská republika"}, {"0xx Všetky"}, {"0xx Všetky"}, {"0xx Všetky"}}},
         codes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
        {"two regions",
         {{{"1xx Bratislavský kraj", "3xx Trenčiansky kraj"}, {}, {}, {}}},
         codes({1, 2, 4, 9})},
        {"reported region, not the register's", {{{"8xx Košický kraj"}, {}, {}, {}}}, codes({7})},
        {"gymnasia and sports schools", {{{}, {"1xx Gymnáziá a SŠŠ"}, {}, {}}}, codes({1, 2})},
        {"vocational", {{{}, {"2xx Stredné odborné školy"}, {}, {}}}, codes({3, 8, 10})},
        {"conservatories", {{{}, {"3xx Konzervatóriá"}, {}, {}}}, codes({4})},
        {"special kinds",
         {{{}, {"5xx Špeciálne SŠ", "6xx Špeciálne SŠ internátne"}, {}, {}}},
         codes({5, 6})},
        {"a kind of no group, by its exact item", {{{}, {"301 Iná škola"}, {}, {}}}, codes({7})},
        {"state founders admit 321", {{{}, {}, {"1xx Štátne"}, {}}}, codes({1, 2, 6, 7, 10})},
        {"private admits a blank founder", {{{}, {}, {"2xx Súkromné"}, {}}}, codes({4, 5, 8})},
        {"church", {{{}, {}, {"3xx Cirkevné"}, {}}}, codes({3, 9})},
        {"all item dominates its groups",
         {{{}, {}, {"0xx Všetky", "1xx Štátne", "3xx Cirkevné"}, {}}},
         codes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
        {"Slovak", {{{}, {}, {}, {"1xx Slovenský"}}}, codes({1, 2, 9, 10})},
        {"Slovak-mixed", {{{}, {}, {}, {"2xx Slovensko-zmiešaný"}}}, codes({3, 7})},
        {"Hungarian and Ukrainian",
         {{{}, {}, {}, {"3xx Maďarský", "4xx Ukrajinský"}}},
         codes({4, 5})},
        {"other admits a blank language", {{{}, {}, {}, {"9xx Iný"}}}, codes({6, 8})},
        {"exact districts", {{{"102 Bratislava II", "603 Zvolen"}, {}, {}, {}}}, codes({2, 9, 10})},
        {"criteria combine", {{{"1xx Bratislavský kraj"}, {}, {"3xx Cirkevné"}, {}}}, codes({9})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs again on the same workspace for each case, so the call has to replace the tables of
        // the case before.
        auto departure = outputs::leave_criteria_page(ws, c.chosen, ui);
        EXPECT_EQ(column("pom", "kodsko"), c.selected);
        EXPECT_EQ(departure.pocet, static_cast<std::int64_t>(c.selected.size()));
        EXPECT_EQ(outputs::KRITERIA(ws), departure.pocet);
        // Each case selects at least one school, so the no-school message must not appear; ui
        // collects over the whole loop.
        EXPECT_TRUE(ui.messages().empty());
    }
}

TEST_F(SchoolFixture, CodeTablesHoldEachAdmittedCodeOnce) {
    outputs::leave_criteria_page(ws,
                                 {{{"0xx Slovenská republika"},
                                   {"2xx Stredné odborné školy"},
                                   {"3xx Cirkevné", "2xx Súkromné"},
                                   {"201 Slovenský", "401 Ukrajinský"}}},
                                 ui);
    // Ten schools give nine codes, because S02 and S09 share 102.
    EXPECT_EQ(column("pom5"), (std::vector<std::string>{"101", "102", "205", "301", "401", "402",
                                                        "603", "705", "801"}));
    // 431 comes from both S03 and S10 but is listed once.
    EXPECT_EQ(column("pom6"), (std::vector<std::string>{"431", "451"}));
    // Groups in the order of the criteria table, codes sorted within a group.
    EXPECT_EQ(column("pom7"), (std::vector<std::string>{"721", "   ", "001", "999"}));
    EXPECT_EQ(column("pom8"), (std::vector<std::string>{"201", "401"}));
    EXPECT_EQ(ws.fields("pom5"), (std::vector<FieldDef>{{"kod", 'C', 3, 0}}));
}

TEST_F(SchoolFixture, DepartureWritesCriteriaOverviewAndSchoolList) {
    const std::string long_item = "102 Bratislava II - Ružinov, Vrakuňa";  // longer than 25
    auto departure = outputs::leave_criteria_page(
        ws, {{{long_item}, {}, {"0xx Všetky", "1xx Štátne"}, {"1xx Slovenský"}}}, ui);

    // The cut counts characters, not bytes: Ružin ends at the 25th character although ž takes two
    // bytes in UTF-8. The schools are still found by the leading 102.
    EXPECT_EQ(column("pom11"), (std::vector<std::string>{"102 Bratislava II - Ružin"}));
    // A criterion without a choice is written out as its all item.
    EXPECT_EQ(column("pom12"), (std::vector<std::string>{outputs::fit_width("0xx Všetky", 35)}));
    EXPECT_EQ(column("pom13"), (std::vector<std::string>{outputs::fit_width("0xx Všetky", 35)}));
    EXPECT_EQ(ws.fields("pom11"), (std::vector<FieldDef>{{"kraj", 'C', 25, 0}}));
    EXPECT_EQ(ws.fields("pom14"), (std::vector<FieldDef>{{"vyujaz", 'C', 35, 0}}));

    // Four headings, four items and three separator lines make the 11 rows, each padded to 35. The
    // territory item appears here already cut to 25.
    std::vector<std::string> overview;
    for (const char* row :
         {">>>   Územie", "102 Bratislava II - Ružin", "________________________________",
          ">>>   Druh", "0xx Všetky", "________________________________", ">>>   Zriaďovateľ",
          "0xx Všetky", "________________________________", ">>>   Vyučovací jazyk",
          "1xx Slovenský"})
        overview.push_back(outputs::fit_width(row, 35));
    EXPECT_EQ(departure.overview, overview);
    EXPECT_EQ(column("pom9"), overview);

    // By district, then town and street in the Slovak order ("Čierna" before "Hlavná").
    ASSERT_EQ(departure.schools.size(), 2u);
    // Both schools are in district 102 and in Bratislava, so the street decides; by bytes Č would
    // come after H.
    EXPECT_EQ(departure.schools[0].kodsko, "S09      ");
    EXPECT_EQ(departure.schools[0].znazev, "Škola S09      ");
    EXPECT_EQ(departure.schools[1].kodsko, "S02      ");
    // The name is needed here because kodsko is the second column of pom10.
    EXPECT_EQ(column("pom10", "kodsko"), (std::vector<std::string>{"S09      ", "S02      "}));
    EXPECT_EQ(ws.columns("SELECT * FROM pom10"),
              (std::vector<std::string>{"icrkoko", "kodsko", "znazev", "adrobe", "adruli"}));
}

TEST_F(SchoolFixture, NoSchoolGivesTheMessageOnceAndAnEmptyList) {
    // No school in the fixture has a region code starting with 5.
    auto departure = outputs::leave_criteria_page(ws, {{{"5xx Žilinský kraj"}, {}, {}, {}}}, ui);
    EXPECT_EQ(departure.pocet, 0);
    EXPECT_TRUE(departure.schools.empty());
    EXPECT_EQ(ui.messages(), std::vector<std::string>{outputs::no_school_message});
    // The overview is built even when nothing is selected: each criterion contributes one item,
    // chosen or all.
    EXPECT_EQ(departure.overview.size(), 11u);
    EXPECT_EQ(ws.count("pom"), 0);
}

TEST_F(SchoolFixture, TablesBecomeFilesInTheProgramFolder) {
    const auto folder = sk_test::unique_folder("kriteria_test_files");
    outputs::leave_criteria_page(ws, {{{"1xx Bratislavský kraj"}, {}, {}, {}}}, ui);
    outputs::write_tables(ws, folder, outputs::departure_tables);
    for (const auto& table : outputs::departure_tables)
        EXPECT_TRUE(std::filesystem::exists(folder / (table + ".dbf"))) << table;
    auto pom = platform::table::read_dbf(folder / "pom.dbf");
    // S01, S02 and S09 are the schools with a 1xx region.
    EXPECT_EQ(pom.records.size(), 3u);
    EXPECT_EQ(pom.fields, (std::vector<FieldDef>{{"kodsko", 'C', 9, 0}}));
    std::filesystem::remove_all(folder);
}

}  // namespace
