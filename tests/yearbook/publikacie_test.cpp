// The two publications on a few schools: three in one district and a special school elsewhere.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <map>

#include "data/fields.h"
#include "platform/sheet/workbook.h"
#include "yearbook/publikacie.h"

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::sheet::Value;
using platform::sheet::Workbook;
using platform::table::FieldDef;
using TValue = platform::table::Value;

// The fields of a code list in the form that create_table takes.
std::vector<FieldDef> list(data::CodeList l) {
    return data::to_field_defs(data::code_list(l).fields);
}

// One row of bqnc as a test describes it. The defaults make an ordinary day-form gymnázium field,
// taught in Slovak and without a disability, so a test names only what is different.
struct Record {
    std::string kodsko;
    std::string formas = "D";
    bool special = false;
    std::string field = "7902J00";  // p1100_a .. p1100_e and postih
    std::string name = "gymnázium";
    // The school lists show the kind without its last character: 3GX comes out as 3G and 2VX as
    // 2V.
    std::string kind = "3GX";
    std::string length = "4";
    std::string language = "20";
    std::string postih = "X";
    // Column names with their figures. A column that is not in the map is not named in the INSERT
    // at all.
    std::map<std::string, std::int64_t> counts;
};

// A program with its workspace filled by hand: the register of schools in bqn, their records in
// bqnc, the criteria tables and the code lists. Tests add records with add and its relatives, then
// call siet or odbor, which write a workbook and open it again for reading.
struct Publikacie : testing::Test {
    // ui and dir must stay ahead of program, which is built from both, and ws after it, since it
    // refers to a member of program.
    platform::ui::ScriptedServices ui;
    fs::path dir = fs::temp_directory_path() / ("publikacie_test_" + std::to_string(::getpid()));
    // The clock gives the same day on every run, so nothing in the output can depend on when the
    // tests are run.
    data::Program program{dir, ui, [] {
                              return std::chrono::year_month_day{std::chrono::year{2026},
                                                                 std::chrono::month{9},
                                                                 std::chrono::day{15}};
                          }};
    platform::table::Workspace& ws = program.workspace;

    void SetUp() override {
        fs::create_directories(dir);
        // The workbooks are filled from the templates made by the build, so these tests need it to
        // have run.
        program.cesta3 = fs::path(SK_BINARY_DIR) / "ZOSTAVY";
        auto bqn = data::to_field_defs(data::input_table(data::InputTable::BQN_01).fields);
        // The school's name and address come on top of the input table's own fields, and school()
        // fills them.
        for (const char* f : {"znazev", "adrobe", "adruli", "psc"}) bqn.push_back({f, 'C', 30, 0});
        ws.create_table("bqn", bqn);
        auto bqnc = data::to_field_defs(data::input_table(data::InputTable::BQN_01C).fields);
        // Codes of the founder, the district and the kind of school, which add() copies from the
        // register into each record.
        for (const char* f : {"icoz", "icrkoko", "druhsk"}) bqnc.push_back({f, 'C', 8, 0});
        ws.create_table("bqnc", bqnc);
        ws.create_table("pom", {{"kodsko", 'C', 9, 0}});
        // Each criteria table gets a single line that stands for everything. Their length matters,
        // because a long block pushes the lists further down.
        for (auto [table, column] : {std::pair{"pom11", "kraj"},
                                     {"pom12", "druhsk"},
                                     {"pom13", "formaz"},
                                     {"pom14", "vyujaz"}}) {
            ws.create_table(table, {{column, 'C', 35, 0}});
            ws.insert(table, {{std::string("0xx Všetky")}});
        }
        ws.create_table("ciselnik_postih", list(data::CodeList::postih));
        // The lists are left short so that tests can use codes outside them: disability 9, founder
        // 00000009 and district 999 have no entry.
        ws.insert("ciselnik_postih", {{std::string("X"), std::string("bez postihnutia"), ""},
                                      {std::string("2"), std::string("sluchovo postihnutí"), ""}});
        ws.create_table("ciselnik_jazykst", list(data::CodeList::jazykst));
        ws.insert("ciselnik_jazykst", {{std::string("20"), std::string("slovenský"), "SJ"},
                                       {std::string("30"), std::string("maďarský"), "MJ"}});
        ws.create_table("ciselnik_zriadova", list(data::CodeList::zriadova));
        ws.insert("ciselnik_zriadova", {{std::string("00000001"), std::string("Kraj Nitra")},
                                        {std::string("00000002"), std::string("Cirkev")}});
        ws.create_table("ciselnik_icrkoko", list(data::CodeList::icrkoko));
        ws.insert("ciselnik_icrkoko", {{std::string("401"), std::string("Nitra")},
                                       {std::string("802"), std::string("Košice I")}});

        // 401000002 and 401000001 share a town and street; 401000003 has a founder missing from
        // the list; 802000001 is a special school.
        school("401000002", "Gymnázium Beta", "Nitra", "Hlavná 1", "00000001", "401", "320");
        // Registered after Beta although its code is lower, so a list in the order of insertion
        // would not pass for one ordered by code.
        school("401000001", "Gymnázium Alfa", "Nitra", "Hlavná 1", "00000001", "401", "320");
        school("401000003", "SOŠ Gama", "Nitra", "Dlhá 5", "00000009", "401", "451");
        school("802000001", "SŠ Delta", "Košice", "Nová 2", "00000002", "802", "521");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Founder, district and kind of each school by its code, filled by school() and read by add().
    std::map<std::string, std::tuple<std::string, std::string, std::string>> register_codes;

    // Enters the school in bqn and pom and remembers its codes. It has to come before the first
    // add() for the same school.
    void school(const std::string& kodsko, const std::string& name, const std::string& town,
                const std::string& street, const std::string& icoz, const std::string& district,
                const std::string& kind) {
        ws.exec("INSERT INTO bqn (kodsko, znazev, adrobe, adruli, psc) VALUES (?, ?, ?, ?, ?)",
                {kodsko, name, town, street, std::string("94901")});
        ws.exec("INSERT INTO pom (kodsko) VALUES (?)", {kodsko});
        register_codes[kodsko] = {icoz, district, kind};
    }

    // Inserts one record into bqnc. A school that was not registered makes the lookup throw, so a
    // mistyped code cannot slip in without its district and founder.
    void add(const Record& r) {
        const auto& [icoz, district, kind] = register_codes.at(r.kodsko);
        // The columns and the values below are matched by position alone, so a change in one list
        // needs the same change in the other.
        std::string columns =
            "kodsko, formas, special, p1100_a, p1100_b, p1100_c, p1100_d, "
            "p1100_e, postih, icoz, icrkoko, druhsk";
        std::vector<TValue> values = {r.kodsko, r.formas,   std::int64_t{r.special},
                                      r.field,  r.name,     r.kind,
                                      r.length, r.language, r.postih,
                                      icoz,     district,   kind};
        // Column names cannot be bound as parameters, so they are joined into the statement, while
        // the figures are bound like the rest.
        for (const auto& [cell, n] : r.counts) {
            columns += ", " + cell;
            // In place: g++ 12 at -O2 takes the move of a temporary for a read of an unset text.
            values.emplace_back(std::in_place_type<std::int64_t>, n);
        }
        // One mark for each value: the 12 fixed ones and, say, the 4 from pupils() give 16.
        std::string marks = "?";
        for (std::size_t i = 1; i < values.size(); ++i) marks += ", ?";
        ws.exec("INSERT INTO bqnc (" + columns + ") VALUES (" + marks + ")", values);
    }
    // The school total record of a record's school, form and flag, with its counts.
    void add_total(Record r) {
        // The publications take their summary rows from records with these filler codes and do not
        // add up the field rows. The record is taken by value, so the caller's copy keeps its real
        // field.
        r.field = "xxxxxxx";
        r.name = "spolu";
        r.kind = "xxx";
        r.length = "x";
        r.language = "xx";
        add(r);
    }
    // A field record and the school total record of its form and flag with the same counts.
    void add_with_total(const Record& r) {
        add(r);
        add_total(r);
    }

    // With 1 the schools of every class are listed, with 2 only the special ones. The file has the
    // same name each time, so a second call in a test replaces the first. On failure the messages
    // shown to the user are printed, as they tell the reason.
    Workbook siet(int vyber3 = 1) {
        const fs::path meno = dir / "SIET.xlsm";
        EXPECT_TRUE(yearbook::SIET(program, meno, vyber3)) << testing::PrintToString(ui.messages());
        return Workbook::open(meno);
    }
    // The first choice picks the form of study and the second the group of fields; the text for
    // everything switches the group filter off.
    Workbook odbor(int vyber1, const std::string& vyber2) {
        const fs::path meno = dir / "ODBOR.xlsm";
        EXPECT_TRUE(yearbook::SIET3(program, meno, vyber1, vyber2))
            << testing::PrintToString(ui.messages());
        return Workbook::open(meno);
    }
};

// A number or an empty cell gives a marker that no expected text equals, so the failure shows what
// happened.
std::string text(const platform::sheet::Sheet& sheet, const std::string& address) {
    const Value v = sheet.value(address);
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return "<no text>";
}
// A cell without a number gives -1, which no count can be, so an expected 0 means that a zero
// really stands there.
double number(const platform::sheet::Sheet& sheet, const std::string& address) {
    const Value v = sheet.value(address);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return -1;
}

// Figures for all years together, then for year 1. In each pair the column ending in 01 counts
// everybody and the one ending in 02 the girls among them.
std::map<std::string, std::int64_t> pupils(std::int64_t all, std::int64_t girls,
                                           std::int64_t year1 = 0, std::int64_t girls1 = 0) {
    return {{"p1101_01", all}, {"p1101_02", girls}, {"p1102_01", year1}, {"p1102_02", girls1}};
}

TEST_F(Publikacie, RecapitulationGroupsByFormKindAndLengthWithTotalAndGirlsRows) {
    add_with_total({.kodsko = "401000001", .counts = pupils(100, 60, 30, 20)});
    // The other kind of field, with two more columns filled so that their sum can be found in the
    // table.
    add_with_total({.kodsko = "401000003",
                    .field = "2697K00",
                    .name = "mechanik",
                    .kind = "3VX",
                    .counts = {{"p1101_01", 50}, {"p1101_23", 5}, {"p1101_27", 7}}});
    add_with_total({.kodsko = "401000002", .formas = "E", .counts = pupils(10, 4)});
    auto book = siet();
    auto& s = book.sheet("Rekapit");
    EXPECT_EQ(text(s, "A24"), "Denná forma");
    EXPECT_EQ(book.sheet("Rekapit").merges().size(), 2u);
    // Kinds descending: 3VX before 3GX, then the total and the girls row.
    EXPECT_EQ(text(s, "A25"), "odborné -  úplné stredné vzdelanie");
    EXPECT_EQ(number(s, "L25"), 50);
    // Adds p1101_23 and p1101_27: 5 + 7.
    EXPECT_EQ(number(s, "R25"), 12);
    EXPECT_EQ(text(s, "A26"), "všeobecné -  úplné stredné vzdelanie");
    EXPECT_EQ(text(s, "C26"), "4");
    EXPECT_EQ(text(s, "B27"), "Denná forma spolu");
    // The summary of the form: 100 + 50 from the two total records, without the 10 of the external
    // form.
    EXPECT_EQ(number(s, "L27"), 150);
    EXPECT_EQ(text(s, "B28"), "     z toho dievčatá");
    EXPECT_EQ(number(s, "D28"), 20);  // the girls of year 1
    // The 60 girls entered for all years do not appear in this column of the girls row, which
    // holds 0.
    EXPECT_EQ(number(s, "L28"), 0);
    // The day form takes rows 24 to 28: heading, two kinds, total and girls. After an empty row
    // the next form starts at 30.
    EXPECT_EQ(text(s, "A30"), "Externá forma");
    EXPECT_EQ(text(s, "B32"), "Externá forma spolu");
    EXPECT_EQ(s.selected(), (platform::sheet::CellRef{8, 1}));
    EXPECT_EQ(book.active_sheet().name(), "Prehlad");
}

TEST_F(Publikacie, SchoolListNumbersSchoolsAndShowsDisabilities) {
    add_with_total({.kodsko = "401000002", .counts = pupils(20, 10)});
    add_with_total({.kodsko = "401000001", .counts = pupils(30, 10)});
    add_with_total({.kodsko = "401000003", .counts = pupils(40, 10)});  // founder not listed
    add_with_total({.kodsko = "802000001",
                    .special = true,
                    .field = "2697G00",
                    .name = "mechanik",
                    .kind = "2VX",
                    .length = "3",
                    .postih = "2",
                    .counts = pupils(8, 2)});
    // A school takes four rows, its own line, one field, the total and the girls, and then an
    // empty row. So Alfa starts at 23, Beta at 28 and Delta at 33, and the last row used is 36.
    auto book = siet();
    auto& s = book.sheet("Prehlad");
    // Same district, town and street: by school code.
    EXPECT_EQ(text(s, "A23"), "401 Nitra");
    EXPECT_EQ(text(s, "B23"), "1.  Gymnázium Alfa, 94901 Nitra, Hlavná 1  ***  Kraj Nitra");
    EXPECT_EQ(text(s, "A24"), "7902J00 gymnázium");
    EXPECT_EQ(text(s, "C24"), "D");
    EXPECT_EQ(text(s, "D24"), "3G");
    EXPECT_EQ(text(s, "F24"), "SJ");
    EXPECT_EQ(number(s, "O24"), 30);
    EXPECT_EQ(text(s, "B25"), "Denná forma spolu");
    EXPECT_EQ(text(s, "B26"), "     z toho dievčatá");
    EXPECT_EQ(text(s, "B28"), "2.  Gymnázium Beta, 94901 Nitra, Hlavná 1  ***  Kraj Nitra");
    // The school whose founder is not listed takes no number; numbering runs across districts.
    EXPECT_EQ(text(s, "A33"), "802 Košice I");
    EXPECT_EQ(text(s, "B33"),
              "3.  SŠ Delta, 94901 Košice, Nová 2  ***  Cirkev *** Postih sluchovo postihnutí");
    // In a special school the name of the disability follows the field in brackets.
    EXPECT_EQ(text(s, "A34"), "2697G00 mechanik (sluchovo postihnutí)");
    EXPECT_EQ(text(s, "B35"), "Špeciálna trieda");
    EXPECT_EQ(s.used_rows().back(), 36);
    // The rows with figures are the list's grid; the school lines and the empty rows are not.
    EXPECT_EQ(s.format_index(23, 3), 0);
    EXPECT_NE(s.format_index(24, 21), 0);
    EXPECT_NE(s.format_index(26, 1), 0);
    EXPECT_EQ(s.format_index(27, 1), 0);
}

TEST_F(Publikacie, SchoolListSumsRecordsOfEqualKeysAndKeepsRowsApartByEveryKey) {
    // Together with the next record this makes 30 + 5 = 35 in a single row, although that one's
    // disability code has trailing blanks.
    add({.kodsko = "401000001", .counts = pupils(30, 10)});
    // The same keys: one row. Codes match their lists without their trailing blanks.
    add({.kodsko = "401000001", .postih = "X  ", .counts = pupils(5, 1)});
    add({.kodsko = "401000001", .postih = "2 ", .counts = pupils(8, 2)});  // the disability alone
    add({.kodsko = "401000001", .language = "30 ", .counts = pupils(4, 1)});
    // The total is entered by hand to match the four records: 30 + 5 + 8 + 4 = 47, and 14 girls.
    add_total({.kodsko = "401000001", .counts = pupils(47, 14)});
    auto book = siet();
    auto& s = book.sheet("Prehlad");
    // By language (MJ before SJ), then by the disability's name (none first).
    const std::pair<const char*, double> rows[] = {{"MJ", 4}, {"SJ", 35}, {"SJ", 8}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text(s, fmt::format("A{}", 24 + i)), "7902J00 gymnázium");
        EXPECT_EQ(text(s, fmt::format("F{}", 24 + i)), rows[i].first);
        EXPECT_EQ(number(s, fmt::format("O{}", 24 + i)), rows[i].second);
    }
    EXPECT_EQ(text(s, "B27"), "Denná forma spolu");
    EXPECT_EQ(number(s, "O27"), 47);
    // One school line, three field rows, the total and the girls: rows 23 to 28.
    EXPECT_EQ(s.used_rows().back(), 28);
    EXPECT_EQ(number(book.sheet("Rekapit"), "L25"), 47);  // 3GX: every field row
}

TEST_F(Publikacie, SpecialClassesOnlyAndRecordsOutsideTheCodeLists) {
    add_with_total({.kodsko = "401000001", .counts = pupils(30, 10)});
    // Its disability is missing from the list: left out of the kind rows, counted in the total.
    add({.kodsko = "401000002", .postih = "9", .counts = pupils(7, 1)});
    // The total record has the usual disability code, so it counts although the field record
    // beside it is left out.
    add_total({.kodsko = "401000002", .counts = pupils(7, 1)});
    add_with_total({.kodsko = "802000001", .special = true, .postih = "X", .counts = pupils(5, 2)});
    {
        auto book = siet();
        auto& s = book.sheet("Rekapit");
        EXPECT_EQ(number(s, "L25"), 30);  // 3GX ordinary: only 401000001
        // 30 from the first school and 7 from the total record of the second. The 5 of the special
        // school belong to a block of their own.
        EXPECT_EQ(number(s, "L26"), 37);  // Denná forma spolu
        auto& p = book.sheet("Prehlad");
        // The second school's line is row 28 and its total follows at once, with no field row
        // between them.
        EXPECT_EQ(text(p, "B29"), "Denná forma spolu");     // its field row left out
        EXPECT_EQ(text(p, "A33"), "7902J00 gymnázium ()");  // "X" gives an empty pair
    }
    // With special classes only, the ordinary schools disappear and the numbering starts at 1 with
    // the remaining one.
    auto book = siet(2);
    auto& p = book.sheet("Prehlad");
    EXPECT_EQ(text(p, "B23"), "1.  SŠ Delta, 94901 Košice, Nová 2  ***  Cirkev *** Postih ");
    EXPECT_EQ(p.used_rows().back(), 26);
    auto& r = book.sheet("Rekapit");
    EXPECT_EQ(text(r, "B26"), "Špeciálna trieda");
}

TEST_F(Publikacie, FieldListAddsFormsOfOneFieldAndFiltersByGroup) {
    // The same field at the same school in two forms. Where both forms are chosen, the rows are
    // added: 30 + 5 pupils, and 9 + 5 in year 1.
    add_with_total({.kodsko = "401000001", .counts = pupils(30, 10, 9, 3)});
    add_with_total({.kodsko = "401000001", .formas = "E", .counts = pupils(5, 1, 5, 1)});
    add_with_total({.kodsko = "802000001",
                    .special = true,
                    .field = "2697G00",
                    .name = "mechanik",
                    .kind = "2VX",
                    .postih = "2",
                    .counts = pupils(8, 2)});
    // One choice of form and group, with the headings, cells and last row it should give.
    struct Case {
        int vyber1;
        std::string vyber2;
        std::string b20, b21;
        std::vector<std::pair<std::string, std::string>> texts;  // cell, text
        std::vector<std::pair<std::string, double>> numbers;
        int last_row;
    };
    // The field's own row comes first and its schools below it, so choice 1 fills rows 28 to 31
    // with two fields of one school each. Choice 3 leaves only the 5 external pupils. The group 79
    // Gymnázium keeps 7902J00 and drops 2697G00. A group that matches nothing still gives a
    // workbook, with its headings but no list.
    const Case cases[] = {
        {1,
         "Všetky",
         "Denná a externá forma štúdia spolu",
         "Všetky",
         {{"A28", "2697G00 mechanik"},
          {"A29", "802 Košice I"},
          {"B29", "SŠ Delta, Nová 2, 94901 Košice Šp.T"},
          {"C29", "2V"},
          {"A30", "7902J00 gymnázium"},
          {"B31", "Gymnázium Alfa, Hlavná 1, 94901 Nitra"},
          {"E31", "SJ"}},
         {{"N30", 35}, {"N31", 35}, {"F31", 14}},
         31},
        {3,
         "Všetky",
         "Externá forma štúdia",
         "Všetky",
         {{"A28", "7902J00 gymnázium"}},
         {{"N29", 5}},
         29},
        {7,
         "79 Gymnázium",
         "Denná a externá forma štúdia spolu",
         "79 Gymnázium",
         {{"A28", "7902J00 gymnázium"}},
         {{"N28", 35}},
         29},
        {2, "11 Nič", "Denná forma štúdia", "11 Nič", {}, {}, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vyber2 + " " + std::to_string(c.vyber1));
        auto book = odbor(c.vyber1, c.vyber2);
        auto& s = book.sheet("Odbor");
        EXPECT_EQ(text(s, "B20"), c.b20);
        EXPECT_EQ(text(s, "B21"), c.b21);
        for (const auto& [cell, t] : c.texts) EXPECT_EQ(text(s, cell), t) << cell;
        for (const auto& [cell, n] : c.numbers) EXPECT_EQ(number(s, cell), n) << cell;
        EXPECT_EQ(s.used_rows().back(), c.last_row);
        EXPECT_EQ(book.active_sheet().name(), "Odbor");
    }
}

TEST_F(Publikacie, FieldSumsCountSchoolsOfUnlistedDistrictsThatShowNoRowOfTheirOwn) {
    // A district that is missing from the code list, while the founder is a listed one.
    school("999000001", "SOŠ Omega", "Levice", "Krátka 3", "00000001", "999", "320");
    add({.kodsko = "401000001", .counts = pupils(30, 10)});
    add({.kodsko = "401000001", .language = "30", .counts = pupils(4, 1)});
    add({.kodsko = "999000001", .counts = pupils(6, 2)});
    // A disability missing from its list leaves the record out of both.
    add({.kodsko = "401000002", .postih = "9", .counts = pupils(7, 1)});
    auto book = odbor(1, "Všetky");
    auto& s = book.sheet("Odbor");
    EXPECT_EQ(text(s, "A28"), "7902J00 gymnázium");
    // 30 + 4 + 6: the school of the unlisted district counts in the field's sum though it has no
    // row. The 7 pupils with the unlisted disability are in neither.
    EXPECT_EQ(number(s, "N28"), 40);
    EXPECT_EQ(number(s, "O28"), 13);
    // One school's rows apart by language, in the order of its code.
    const std::pair<const char*, double> rows[] = {{"SJ", 30}, {"MJ", 4}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text(s, fmt::format("A{}", 29 + i)), "401 Nitra");
        EXPECT_EQ(text(s, fmt::format("B{}", 29 + i)), "Gymnázium Alfa, Hlavná 1, 94901 Nitra");
        EXPECT_EQ(text(s, fmt::format("E{}", 29 + i)), rows[i].first);
        EXPECT_EQ(number(s, fmt::format("N{}", 29 + i)), rows[i].second);
    }
    // The field's row and the two rows of Alfa; a row for Omega would be the 31st.
    EXPECT_EQ(s.used_rows().back(), 30);
}

TEST_F(Publikacie, ListStartsBelowALongCriteriaBlock) {
    add_with_total({.kodsko = "401000001", .counts = pupils(30, 10)});
    // Takes out the single line from SetUp, so that the 24 inserted next are the whole block.
    ws.exec("DELETE FROM pom12");
    // Codes 320 to 343. With the last of them in row 27, the block reaches past row 24, where this
    // list starts when the criteria are short.
    for (int i = 0; i < 24; ++i)
        ws.exec("INSERT INTO pom12 (druhsk) VALUES (?)", {fmt::format("{:03} druh", 320 + i)});
    auto book = siet();
    auto& r = book.sheet("Rekapit");
    EXPECT_EQ(text(r, "C27"), "343 druh");     // the last criteria row
    EXPECT_EQ(text(r, "A28"), "Denná forma");  // the list's first row just below it
    // The school list moves down as well, from row 23 to 28.
    auto& p = book.sheet("Prehlad");
    EXPECT_EQ(text(p, "B28").substr(0, 3), "1. ");
    auto o = odbor(1, "Všetky");
    // The list by fields starts in row 28 with short criteria too, so this block does not move it.
    EXPECT_EQ(text(o.sheet("Odbor"), "A28"), "7902J00 gymnázium");
}

}  // namespace
