// The publications on two selected schools: a vocational school with ordinary classes, special
// classes and an external form, and a special school.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "data/fields.h"
#include "data/tables.h"
#include "platform/sheet/workbook.h"
#include "yearbook/publikacie.h"

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::sheet::Value;
using platform::sheet::Workbook;
using platform::table::FieldDef;
using TValue = platform::table::Value;
using Fields = std::map<std::string, TValue>;

std::string padded(std::string text, int width) {
    int chars = 0;
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
    return text + std::string(std::max(0, width - chars), ' ');
}
std::string trimmed(const Value& v) {
    auto* t = std::get_if<std::string>(&v);
    if (!t) return {};
    return t->substr(0, t->find_last_not_of(' ') + 1);
}
double number(const Value& v) {
    auto* d = std::get_if<double>(&v);
    return d ? *d : -1;
}
std::vector<std::string> column(platform::sheet::Sheet& s, int col, int first, int last) {
    std::vector<std::string> out;
    for (int r = first; r <= last; ++r) out.push_back(trimmed(s.value(r, col)));
    return out;
}

struct Publications : testing::Test {
    platform::ui::ScriptedServices ui;
    fs::path dir = fs::temp_directory_path() / ("publikacie_test_" + std::to_string(::getpid()));
    data::Program program{dir, ui};
    platform::table::Workspace& ws = program.workspace;

    void SetUp() override {
        fs::create_directories(dir);
        program.cesta3 = fs::path(SK_BINARY_DIR) / "ZOSTAVY";
        auto bqn = data::to_field_defs(data::input_table(data::InputTable::BQN_01).fields);
        for (const char* f : {"pozn", "znazev", "adrobe", "adruli", "psc"})
            bqn.push_back({f, 'C', f == std::string("pozn") ? 1 : 30, 0});
        ws.create_table("bqn", bqn);
        auto c = data::to_field_defs(data::input_table(data::InputTable::BQN_01C).fields);
        for (const char* f : {"icoz", "icrkoko", "druhsk", "formaz", "vyujaz"})
            c.push_back({f, 'C', f == std::string("icoz") ? 8 : 3, 0});
        ws.create_table("bqnc", c);
        ws.create_table("pom", {{"kodsko", 'C', 9, 0}});
        const std::pair<const char*, const char*> criteria[] = {
            {"pom11", "kraj"}, {"pom12", "druhsk"}, {"pom13", "formaz"}, {"pom14", "vyujaz"}};
        for (auto [t, f] : criteria) {
            ws.create_table(t, {{f, 'C', 35, 0}});
            add(t, {{f, "0xx Všetky"}});
        }
        for (auto list : {data::CodeList::postih, data::CodeList::jazykst, data::CodeList::icrkoko,
                          data::CodeList::zriadova})
            ws.create_table(data::code_list_table(list),
                            data::to_field_defs(data::code_list(list).fields));
        for (auto [kod, nazov] : {std::pair{"X", "bez postihu"},
                                  {"1", "mentálne postihnutie"},
                                  {"2", "sluchové postihnutie"}})
            add(data::code_list_table(data::CodeList::postih), {{"kod", kod}, {"nazov", nazov}});
        add(data::code_list_table(data::CodeList::jazykst), {{"kod", "20"}, {"skratka", "SK"}});
        add(data::code_list_table(data::CodeList::icrkoko),
            {{"kod", "101"}, {"nazov", "Bratislava I"}});
        add(data::code_list_table(data::CodeList::icrkoko), {{"kod", "201"}, {"nazov", "Trnava"}});
        add(data::code_list_table(data::CodeList::zriadova), {{"ico", "111"}, {"naz44", "Kraj A"}});
        add(data::code_list_table(data::CodeList::zriadova), {{"ico", "222"}, {"naz44", "Kraj B"}});

        school("1", "411", "101", "111", "SOŠ A", "Hlavná 1");
        school("2", "561", "201", "222", "OU B", "Dlhá 2");
        // School 1: ordinary day classes, special classes and an external form.
        record("1", "411", "101", "111", "D", false, "xxxxxxx", "xxx", "X", 30);
        record("1", "411", "101", "111", "D", false, "6317M00", "3VX", "X", 20, "4");
        record("1", "411", "101", "111", "D", false, "6445H00", "2VX", "X", 10, "3");
        record("1", "411", "101", "111", "D", true, "xxxxxxx", "xxx", "X", 4);
        record("1", "411", "101", "111", "D", true, "6445H00", "2VX", "1", 4, "3");
        record("1", "411", "101", "111", "E", false, "xxxxxxx", "xxx", "X", 5);
        record("1", "411", "101", "111", "E", false, "6317M00", "3VX", "X", 5, "4");
        // School 2: a special school.
        record("2", "561", "201", "222", "D", false, "xxxxxxx", "xxx", "X", 6);
        record("2", "561", "201", "222", "D", false, "6492E00", "1PX", "2", 6, "3");
    }
    void TearDown() override { fs::remove_all(dir); }

    void add(const std::string& table, Fields values) {
        platform::table::Row r;
        for (const FieldDef& f : ws.fields(table)) {
            auto it = values.find(f.name);
            if (it != values.end() && f.type == 'C')
                r.emplace_back(padded(std::get<std::string>(it->second), f.width));
            else if (it != values.end())
                r.push_back(it->second);
            else if (f.type == 'C')
                r.emplace_back(std::string(f.width, ' '));
            else
                r.emplace_back(std::int64_t{0});
        }
        ws.insert(table, {r});
    }
    void school(const std::string& kodsko, const std::string& druhsk, const std::string& okres,
                const std::string& icoz, const std::string& name, const std::string& street) {
        add("bqn", {{"kodsko", kodsko},
                    {"druhsk", druhsk},
                    {"icrkoko", okres},
                    {"icoz", icoz},
                    {"znazev", name},
                    {"adrobe", okres == "101" ? "Bratislava" : "Trnava"},
                    {"adruli", street},
                    {"psc", okres == "101" ? "81101" : "91701"}});
        add("pom", {{"kodsko", kodsko}});
    }
    void record(const std::string& kodsko, const std::string& druhsk, const std::string& okres,
                const std::string& icoz, const std::string& formas, bool special,
                const std::string& p1100_a, const std::string& kind, const std::string& postih,
                std::int64_t pupils, const std::string& length = "x") {
        const bool total = p1100_a == "xxxxxxx";
        add("bqnc", {{"kodsko", kodsko},
                     {"druhsk", druhsk},
                     {"icrkoko", okres},
                     {"icoz", icoz},
                     {"formas", formas},
                     {"special", std::int64_t{special}},
                     {"p1100_a", p1100_a},
                     {"p1100_b", total ? "spolu" : "odbor " + p1100_a.substr(0, 2)},
                     {"p1100_c", kind},
                     {"p1100_d", length},
                     {"p1100_e", total ? "xx" : "20"},
                     {"postih", postih},
                     {"p1101_01", pupils},
                     {"p1101_02", pupils / 2},
                     {"p1102_01", pupils},
                     {"p1102_02", pupils / 2},
                     {"p1101_23", std::int64_t{1}},
                     {"p1101_27", std::int64_t{1}}});
    }
    Workbook siet(int vyber3) {
        const fs::path meno = dir / "SIET.xlsm";
        EXPECT_TRUE(yearbook::SIET(program, meno, vyber3)) << testing::PrintToString(ui.messages());
        return Workbook::open(meno);
    }
    Workbook siet3(int vyber1, const std::string& vyber2) {
        const fs::path meno = dir / "ODBOR.xlsm";
        EXPECT_TRUE(yearbook::SIET3(program, meno, vyber1, vyber2))
            << testing::PrintToString(ui.messages());
        return Workbook::open(meno);
    }
};

TEST_F(Publications, RecapitulationByFormKindAndLength) {
    auto book = siet(1);
    EXPECT_EQ(book.active_sheet().name(), "Prehlad");
    auto& s = book.sheet("Rekapit");
    EXPECT_EQ(trimmed(s.value(4, 1)), "0xx Všetky");
    EXPECT_EQ(s.value(23, 1), Value{});
    EXPECT_EQ(trimmed(s.value(24, 1)), "Denná forma");
    const auto merges = s.merges();
    ASSERT_FALSE(merges.empty());
    EXPECT_EQ(merges.front().first_row, 24);
    EXPECT_EQ(merges.front().last_column, 2);
    EXPECT_EQ(column(s, 1, 25, 27),
              (std::vector<std::string>{"odborné -  úplné stredné vzdelanie", "stredné vzdelanie",
                                        "zvlášť upravené učebné plány, pracovný zácvik"}));
    EXPECT_EQ(column(s, 3, 25, 27), (std::vector<std::string>{"4", "3", "3"}));
    EXPECT_EQ(column(s, 2, 28, 32),
              (std::vector<std::string>{"Denná forma spolu", "     z toho dievčatá", "",
                                        "Špeciálna trieda", "     z toho dievčatá"}));
    EXPECT_EQ(trimmed(s.value(34, 1)), "Externá forma");
    EXPECT_EQ(column(s, 2, 36, 37),
              (std::vector<std::string>{"Externá forma spolu", "     z toho dievčatá"}));
    // Day-form totals of both schools: year 1, pupils, girls, columns 23 to 27; the girls row
    // only the girls of the years.
    EXPECT_EQ(number(s.value(28, 4)), 36);
    EXPECT_EQ(number(s.value(28, 12)), 36);
    EXPECT_EQ(number(s.value(28, 13)), 18);
    EXPECT_EQ(number(s.value(28, 18)), 4);
    EXPECT_EQ(number(s.value(29, 4)), 18);
    EXPECT_EQ(number(s.value(29, 12)), 0);
    EXPECT_NE(s.format_index(28, 2), s.format_index(25, 2));
}

TEST_F(Publications, SchoolsNumberedWithTheirFieldsAndTheDisabilityOfSpecialRecords) {
    auto book = siet(1);
    auto& s = book.sheet("Prehlad");
    EXPECT_EQ(trimmed(s.value(23, 1)), "101 Bratislava I");
    EXPECT_EQ(trimmed(s.value(23, 2)), "1.  SOŠ A, 81101 Bratislava, Hlavná 1  ***  Kraj A");
    EXPECT_EQ(column(s, 1, 24, 31),
              (std::vector<std::string>{"6317M00 odbor 63", "6445H00 odbor 64", "", "",
                                        "6445H00 odbor 64 (mentálne "
                                        "postihnutie)",
                                        "", "", "6317M00 odbor 63"}));
    EXPECT_EQ(column(s, 2, 26, 33),
              (std::vector<std::string>{"Denná forma spolu", "     z toho dievčatá", "",
                                        "Špeciálna trieda", "     z toho dievčatá", "",
                                        "Externá forma spolu", "     z toho dievčatá"}));
    EXPECT_EQ(column(s, 3, 24, 24), std::vector<std::string>{"D"});
    EXPECT_EQ(column(s, 4, 24, 24), std::vector<std::string>{"3V"});
    EXPECT_EQ(number(s.value(24, 15)), 20);
    // The numbering goes on in the next district; a special kind names its disability.
    EXPECT_EQ(trimmed(s.value(35, 2)),
              "2.  OU B, 91701 Trnava, Dlhá 2  ***  Kraj B *** Postih sluchové postihnutie");

    // Special classes only: the special school's records are ordinary ones.
    auto only = siet(2);
    auto& p = only.sheet("Prehlad");
    EXPECT_EQ(column(p, 1, 24, 24),
              std::vector<std::string>{"6445H00 odbor 64 (mentálne postihnutie)"});
    EXPECT_EQ(p.value(28, 2), Value{});
}

TEST_F(Publications, FieldsWithTheirSchoolsByFormAndStudyGroup) {
    struct Case {
        int vyber1;
        std::string vyber2;
        std::string b20, b21;
        std::vector<std::string> rows;  // column A from row 28
        double pupils;                  // the first field heading's pupils
    };
    const Case cases[] = {
        {1,
         "Všetky",
         "Denná a externá forma štúdia spolu",
         "Všetky",
         {"6317M00 odbor 63", "101 Bratislava I", "6445H00 odbor 64", "101 Bratislava I",
          "101 Bratislava I", "6492E00 odbor 64", "201 Trnava"},
         25},
        {3,
         "Všetky",
         "Externá forma štúdia",
         "Všetky",
         {"6317M00 odbor 63", "101 Bratislava I", ""},
         5},
        {2,
         "64 Ekonomika",
         "Denná forma štúdia",
         "64 Ekonomika",
         {"6445H00 odbor 64", "101 Bratislava I", "101 Bratislava I", "6492E00 odbor 64"},
         14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.b20);
        auto book = siet3(c.vyber1, c.vyber2);
        auto& s = book.sheet("Odbor");
        EXPECT_EQ(book.active_sheet().name(), "Odbor");
        EXPECT_EQ(trimmed(s.value(20, 2)), c.b20);
        EXPECT_EQ(trimmed(s.value(21, 2)), c.b21);
        EXPECT_EQ(s.value(27, 1), Value{});
        EXPECT_EQ(column(s, 1, 28, 27 + int(c.rows.size())), c.rows);
        EXPECT_EQ(number(s.value(28, 14)), c.pupils);
    }
    // Day and external records of one field are one school row; the special classes their own.
    auto book = siet3(1, "Všetky");
    auto& s = book.sheet("Odbor");
    EXPECT_EQ(number(s.value(29, 14)), 25);
    EXPECT_EQ(trimmed(s.value(29, 2)), "SOŠ A, Hlavná 1, 81101 Bratislava");
    EXPECT_EQ(trimmed(s.value(32, 2)), "SOŠ A, Hlavná 1, 81101 Bratislava Šp.T");
}

TEST_F(Publications, ListsStartBelowALongCriteriaBlock) {
    for (int i = 0; i < 24; ++i) add("pom11", {{"kraj", "1" + std::to_string(i) + " okres"}});
    // The criteria reach row 28: every list starts in the row after it.
    auto book = siet(1);
    EXPECT_EQ(trimmed(book.sheet("Rekapit").value(28, 1)), "123 okres");
    EXPECT_EQ(trimmed(book.sheet("Rekapit").value(29, 1)), "Denná forma");
    EXPECT_EQ(trimmed(book.sheet("Prehlad").value(29, 1)), "101 Bratislava I");
    auto odbor = siet3(1, "Všetky");
    EXPECT_EQ(trimmed(odbor.sheet("Odbor").value(29, 1)), "6317M00 odbor 63");
}

}  // namespace
