// The regional writers on sheets of their own, and the regular tables on a few schools of
// working tables built in code, against figures computed by hand.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "data/fields.h"
#include "data/tables.h"
#include "padded_records.h"
#include "platform/sheet/workbook.h"
#include "yearbook/rocenka.h"
#include "yearbook/vyber.h"

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::sheet::Value;
using platform::sheet::Workbook;
using platform::table::FieldDef;
using TValue = platform::table::Value;
using yearbook::Place;
using yearbook::Writer;
using yearbook::YearbookRow;

using sk_test::padded;

// A cell that holds no string reads as "", so an empty cell and a numeric one look alike here.
// Tests that must tell a truly empty cell compare with Value{} instead.
std::string text(const Value& v) {
    auto* t = std::get_if<std::string>(&v);
    return t ? *t : std::string();
}
// Returns -1 for a cell without a number. An expected 0 therefore proves that a zero was really
// written, since an empty cell would give -1 and fail the comparison.
double number(const Value& v) {
    auto* d = std::get_if<double>(&v);
    return d ? *d : -1;
}

// The labels of column A from `first` to `last`, trailing blanks removed; "" for an empty row.
std::vector<std::string> labels(const platform::sheet::Sheet& sheet, int first, int last) {
    std::vector<std::string> out;
    for (int r = first; r <= last; ++r) {
        std::string t = text(sheet.value(r, 1));
        // For a text of blanks alone, find_last_not_of gives npos, and npos + 1 wraps round to 0,
        // so the substring is "". Padding is thus removed here, and tests that care about the
        // padded width compare with padded() directly.
        out.push_back(t.substr(0, t.find_last_not_of(' ') + 1));
    }
    return out;
}

// The kind name is the same in each row built here. The ROC tests still expect headings such as
// "Gymnáziá", which follow the list of kinds passed to the writer, while the ROCSP test expects
// this name itself in the heading.
YearbookRow row(std::string kraj, std::string formaz, std::vector<double> s,
                std::string postihnaz = {}, std::string rok = "2024") {
    return {rok, "Praktické školy", kraj, formaz, postihnaz, s};
}

// The place {1, 8} puts the heading in row 1 and the first data row in row 8. One region then
// gives row 8 for the region, 9 for the group total, 10 empty and 11 for the country.
TEST(RegionalWriter, OneRegionGivesItsRowTheGroupTotalAndTheCountry) {
    Workbook book = Workbook::create();
    auto& sheet = book.active_sheet();
    // The row brings two values although the table has 22 value columns, B to W. The checks below
    // expect the columns without a value to hold a written 0, as in column 23, and column 24 to
    // stay empty.
    auto w = yearbook::ROC(sheet, R"(("321","322","341"))", {row("1", "801", {3, 1})}, {1, 8});
    EXPECT_EQ(text(sheet.value(1, 1)), "Gymnáziá k 15. 9. 2024");
    EXPECT_EQ(text(sheet.value(8, 1)), padded("Bratislavský kraj", 20));
    EXPECT_EQ(text(sheet.value(9, 1)), padded("Spolu štátne", 30));
    EXPECT_EQ(sheet.value(10, 1), Value{});
    EXPECT_EQ(text(sheet.value(11, 1)), padded("Slovenská republika", 30));
    // k is the row where writing could go on: the country row 11, one empty row under it, then 13.
    // The other tests keep the same distance, for example country row 16 and k 18.
    EXPECT_EQ(w.k, 13);
    EXPECT_EQ(w.rozsah, "11:11");
    // Every one of the 22 value columns, zeros included; only the total rows bold.
    for (int r : {8, 9, 11}) {
        EXPECT_EQ(number(sheet.value(r, 2)), 3);
        EXPECT_EQ(number(sheet.value(r, 3)), 1);
        EXPECT_EQ(number(sheet.value(r, 23)), 0);
    }
    EXPECT_EQ(sheet.value(8, 24), Value{});
    // The region row and the total row must differ in format, while the group total and the
    // country share one. Comparing indexes with each other keeps the test free of the actual index
    // numbers.
    EXPECT_NE(sheet.format_index(8, 2), sheet.format_index(9, 2));
    EXPECT_EQ(sheet.format_index(9, 2), sheet.format_index(11, 2));
    // The grid runs from the first row through the national total, the empty rows between
    // included, and leaves the empty row under the total alone.
    EXPECT_EQ(sheet.format_index(8, 1), sheet.format_index(10, 23));
    EXPECT_NE(sheet.format_index(10, 23), 0);
    EXPECT_EQ(sheet.format_index(12, 1), 0);
    EXPECT_EQ(sheet.format_index(8, 24), 0);
}

// The values are distinct powers of two, so each sum shows which rows went into it. The state
// total 44 is 32 + 8 + 4, the private one 18 is 16 + 2, and the country 63 holds all six rows
// once.
TEST(RegionalWriter, GroupsStandStatePrivateChurchWithRegionsInOrderAndSumsThatAgree) {
    Workbook book = Workbook::create();
    auto& sheet = book.active_sheet();
    // Caller rows in no order; an empty founder form is private; 801 and 802 share a row.
    std::vector<YearbookRow> ja = {row("3", "721", {1}),  row("2", "   ", {2}),
                                   row("6", "802", {4}),  row("6", "801", {8}),
                                   row("1", "999", {16}), row("1", "321", {32})};
    auto w = yearbook::ROC(sheet, R"(("4"))", ja, {1, 5});
    EXPECT_EQ(labels(sheet, 5, 17),
              (std::vector<std::string>{"Bratislavský kraj", "Banskobystrický kraj", "Spolu štátne",
                                        "", "Bratislavský kraj", "Trnavský kraj", "Spolu súkromné",
                                        "", "Trenčiansky kraj", "Spolu cirkevné", "",
                                        "Slovenská republika", ""}));
    // One figure for each row from 5 to 16. The zeros at indexes 3, 7 and 10 stand for the empty
    // rows between the groups, and the loop passes over them.
    const std::vector<double> b = {32, 12, 44, 0, 16, 2, 18, 0, 1, 1, 0, 63};
    for (std::size_t i = 0; i < b.size(); ++i)
        if (b[i] != 0) {
            EXPECT_EQ(number(sheet.value(5 + int(i), 2)), b[i]) << i;
        }
    EXPECT_EQ(text(sheet.value(1, 1)), "Stredné odborné školy k 15. 9. 2024");
    EXPECT_EQ(w.k, 18);
}

// The country row is 10 + 8 = 18, and the disability rows 5, 7 and 5 + 1 = 6 give the same 18.
// They can agree because a school in two groups is counted twice on both sides.
TEST(RegionalWriter, DisabilityRowsStandBeforeTheCountryInTheSlovakOrderAndAddUpToIt) {
    Workbook book = Workbook::create();
    auto& sheet = book.active_sheet();
    // A school in two disability groups stands once under each and twice in its region row.
    std::vector<YearbookRow> ja = {
        row("4", "801", {5}, "zrakové postihnutie"), row("4", "801", {5}, "Mentálny a sluchový"),
        row("7", "721", {7}, "sluchové postihnutie"), row("7", "721", {1}, "zrakové postihnutie")};
    // The disability rows follow the last group's empty row, at 14 to 16, and the country comes
    // straight after them in row 17 with no empty row between.
    auto w = yearbook::ROCSP(sheet, ja, {1, 8, 0});
    EXPECT_EQ(labels(sheet, 8, 19),
              (std::vector<std::string>{"Nitriansky kraj", "Spolu štátne", "", "Prešovský kraj",
                                        "Spolu cirkevné", "", "Mentálny a sluchový",
                                        "sluchové postihnutie", "zrakové postihnutie",
                                        "Slovenská republika", "", ""}));
    // ROCSP pads a region name to 30 characters, where ROC pads it to 20. The labels() helper
    // strips the padding, so the width needs this check of its own.
    EXPECT_EQ(text(sheet.value(8, 1)), padded("Nitriansky kraj", 30));
    EXPECT_EQ(text(sheet.value(1, 1)), "Praktické školy k 15. 9. 2024");
    double disabilities = 0;
    for (int r = 14; r <= 16; ++r) disabilities += number(sheet.value(r, 2));
    EXPECT_EQ(disabilities, number(sheet.value(17, 2)));
    EXPECT_EQ(number(sheet.value(8, 2)), 10);
    EXPECT_EQ(number(sheet.value(16, 2)), 6);
    EXPECT_EQ(w.k, 19);
}

TEST(RegionalWriter, YearsStayApartAndNoRowsWriteNothing) {
    Workbook book = Workbook::create();
    auto& sheet = book.active_sheet();
    // With no rows the writer returns the first data row unchanged as k and leaves the heading
    // cell empty, so a caller that goes on from k loses no space.
    auto none = yearbook::ROC(sheet, R"(("4"))", {}, {1, 5});
    EXPECT_EQ(none.k, 5);
    EXPECT_EQ(sheet.value(1, 1), Value{});
    auto w =
        yearbook::ROC(sheet, R"(("4"))",
                      {row("1", "801", {1}, {}, "2024"), row("1", "801", {2}, {}, "2023")}, {1, 5});
    EXPECT_EQ(labels(sheet, 5, 6),
              (std::vector<std::string>{"Bratislavský kraj", "Bratislavský kraj"}));
    // Two years of one region make six rows: for each year a region row, a group total and a
    // country row. Rows that differ in the year alone must not be added together.
    EXPECT_EQ(w.ja.size(), 6u);
}

// The third number of the place is the room of the block, counted from its first data row. Room 4
// from row 3 ends at row 6, so the text in row 7 belongs to the next block and has to move to row
// 8.
TEST(RegionalWriter, BlockLongerThanItsRoomMovesTheNextBlockDown) {
    Workbook book = Workbook::create();
    auto& sheet = book.active_sheet();
    sheet.set_text(7, 1, "next block");
    // The format is set on row 6, the last row of the block's room, before the writer runs. It
    // serves as a mark by which the inserted row 7 can be recognised later.
    sheet.set_number_format("6:6", "0.0");
    // Needs 5 rows from row 3 (region, total + empty, country + empty), has 4.
    auto w = yearbook::ROC(sheet, R"(("4"))", {row("1", "801", {1})}, {1, 3, 4});
    EXPECT_EQ(w.inserted, 1);
    EXPECT_EQ(text(sheet.value(8, 1)), "next block");
    EXPECT_EQ(sheet.value(7, 1), Value{});
    // The inserted row has the format of the block's last row.
    sheet.set_number(7, 25, 1);
    sheet.set_number(2, 25, 1);
    EXPECT_NE(sheet.format_index(7, 25), 0);
    EXPECT_EQ(sheet.format_index(2, 25), 0);
    EXPECT_EQ(labels(sheet, 3, 6), (std::vector<std::string>{"Bratislavský kraj", "Spolu štátne",
                                                             "", "Slovenská republika"}));
    // The same single region again, now with room 5, which is exactly what it needs. Nothing may
    // be inserted when the block just fits.
    auto fits = yearbook::ROC(sheet, R"(("4"))", {row("1", "801", {1})}, {20, 22, 5});
    EXPECT_EQ(fits.inserted, 0);
}

// ---- The regular tables ----

std::vector<FieldDef> plus(std::vector<FieldDef> fields, const std::vector<FieldDef>& more) {
    // The list is taken by value, so the additions go to a copy and the caller's definitions stay
    // as they were.
    fields.insert(fields.end(), more.begin(), more.end());
    return fields;
}
std::vector<FieldDef> defs(data::InputTable t) {
    return data::to_field_defs(data::input_table(t).fields);
}
// The part tables get these four code fields on top of their input fields, because the tables
// under test place a part record by its own codes and not by those of the school's header.
const std::vector<FieldDef> register_codes = {
    {"icrkoko", 'C', 3, 0}, {"druhsk", 'C', 3, 0}, {"formaz", 'C', 3, 0}, {"vyujaz", 'C', 3, 0}};

using Fields = std::map<std::string, TValue>;

struct Tables : testing::Test {
    // The order of the members matters. program is built from dir and ui, and ws refers to a
    // member of program, so each must be declared after what it uses. The process id in the
    // directory name keeps test processes that run at the same time apart.
    platform::ui::ScriptedServices ui;
    fs::path dir = fs::temp_directory_path() / ("rocenka_test_" + std::to_string(::getpid()));
    data::Program program{dir, ui};
    platform::table::Workspace& ws = program.workspace;

    void SetUp() override {
        fs::create_directories(dir);
        // The yearbook template Rocenka.xlsm is read from this directory of the build tree, so it
        // must be there before the tests run.
        program.cesta3 = fs::path(SK_BINARY_DIR) / "ZOSTAVY";
        // The chosen kinds are given as a quoted list in brackets. With "4" the kinds 411 and 421
        // are counted and 322 is not, which shows that an entry is matched against the start of
        // the code.
        program.predruh = R"(("4"))";
        auto bqn = defs(data::InputTable::BQN_01);
        // The header table alone carries this mark. Tab1 counts a school with "1" as in operation,
        // and one with "2" gets no base row.
        bqn.push_back({"pozn", 'C', 1, 0});
        ws.create_table("bqn", bqn);
        ws.create_table("bqna", plus(defs(data::InputTable::BQN_01A), register_codes));
        ws.create_table("bqnb", plus(defs(data::InputTable::BQN_01B), register_codes));
        ws.create_table("bqnc", plus(defs(data::InputTable::BQN_01C), register_codes));
    }
    void TearDown() override { fs::remove_all(dir); }

    void add(const std::string& table, Fields values) {
        // emplace does nothing if the key is already there, so a record that brings its own year
        // keeps it and the others fall in 2024.
        values.emplace("rok", "2024");
        sk_test::add_record(ws, table, values);
    }
    // Register codes of a part record.
    static Fields reg(const std::string& kodsko, const std::string& icrkoko = "101",
                      const std::string& vyujaz = "200", const std::string& druhsk = "411") {
        // The defaults describe a state school of kind 411 in district 101, whose first digit puts
        // it in region 1. Tests pass other values for the codes they are about.
        return {{"kodsko", kodsko},
                {"icrkoko", icrkoko},
                {"druhsk", druhsk},
                {"formaz", "801"},
                {"vyujaz", vyujaz}};
    }
    static Fields with(Fields a, const Fields& b) {
        // insert keeps the value already in the first map when both have a key. The second map can
        // add fields but cannot replace a code set by reg(); a test that wants another founder
        // form assigns it by subscript.
        a.insert(b.begin(), b.end());
        return a;
    }

    platform::sheet::Workbook run(const std::string& procedure) {
        const fs::path meno = dir / (procedure + ".xlsm");
        // EXPECT is used because the fatal ASSERT macros need a function that returns void. After
        // a failure the messages of the program are printed and the workbook is opened all the
        // same.
        EXPECT_TRUE(yearbook::run_regular(program, procedure, meno))
            << testing::PrintToString(ui.messages());
        return Workbook::open(meno);
    }
};

TEST_F(Tables, Tab1CountsHeaderRowsInOperationAndPartialRowsByRegisterCodes) {
    // School 1: header district 101, its part records in district 201 of the register.
    add("bqn", {{"kodsko", "1"},
                {"icrkoko", "101"},
                {"druhsk", "411"},
                {"formaz", "801"},
                {"vyujaz", "401"},
                {"pozn", "1"},
                {"formas3", std::int64_t{1}}});
    // District 201 differs from the header's 101 on purpose: the part records must count in Trnava
    // while the base row stays in Bratislava, so a mix-up of the two sources of codes shows at
    // once.
    add("bqna", with(reg("1", "201"), {{"p0201_05", std::int64_t{4}}}));
    // School 2 is not in operation: no base row, but its pupils count.
    add("bqn", {{"kodsko", "2"},
                {"icrkoko", "102"},
                {"druhsk", "421"},
                {"formaz", "801"},
                {"vyujaz", "209"},
                {"pozn", "2"}});
    add("bqna", reg("2"));
    // Each school gets an ordinary and a special record with 20 and 5 pupils. Tab1 expects 1 in s2
    // and in s8 from them, so it counts schools with such pupils and not the pupils. The cast to
    // std::string makes the comparison one of texts and not of pointers.
    for (const char* s : {"1", "2"}) {
        add("bqnc",
            with(reg(s, s == std::string("1") ? "201" : "101"), {{"p1100_a", "xxxxxxx"},
                                                                 {"formas", "D"},
                                                                 {"special", std::int64_t{0}},
                                                                 {"p1101_01", std::int64_t{20}}}));
        add("bqnc",
            with(reg(s, s == std::string("1") ? "201" : "101"), {{"p1100_a", "xxxxxxx"},
                                                                 {"formas", "D"},
                                                                 {"special", std::int64_t{1}},
                                                                 {"p1101_01", std::int64_t{5}}}));
    }
    // A kind outside the list counts nowhere.
    add("bqn", {{"kodsko", "3"}, {"icrkoko", "101"}, {"druhsk", "322"}, {"pozn", "1"}});

    auto book = run("tab1");
    auto& s = book.sheet("Tab1");
    EXPECT_EQ(text(s.value(1, 1)), "Stredné odborné školy k 15. 9. 2024");
    // Bratislava: school 1's base row (s1, s4) and school 2's partial rows; Trnava: school 1's.
    EXPECT_EQ(labels(s, 8, 14),
              (std::vector<std::string>{"Bratislavský kraj", "Trnavský kraj", "Spolu štátne", "",
                                        "Slovenská republika", "", ""}));
    const std::vector<double> bratislava = {1, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    const std::vector<double> trnava = {0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    // Column A holds the labels, so value s1 stands in column 2 and index c in column c + 2. Row
    // 12 is the country, the sum of both regions because there is one founder group.
    for (int c = 0; c < 13; ++c) {
        EXPECT_EQ(number(s.value(8, c + 2)), bratislava[c]) << c;
        EXPECT_EQ(number(s.value(9, c + 2)), trnava[c]) << c;
        EXPECT_EQ(number(s.value(12, c + 2)), bratislava[c] + trnava[c]) << c;
    }
    EXPECT_EQ(s.value(8, 15), Value{});  // columns O:Z deleted
    // Block 2 by header language: 401 counts in s7 and s13.
    EXPECT_EQ(text(s.value(40, 1)), "Stredné odborné školy k 15. 9. 2024");
    // s1 is 1 although both headers lie in region 1, since school 2 is not in operation. Its
    // language 209 must leave no trace here either.
    const std::vector<double> languages = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    for (int c = 0; c < 13; ++c) EXPECT_EQ(number(s.value(49, c + 2)), languages[c]) << c;
}

// Each case is a school in a region of its own, so one row of the sheet shows one language code.
// Of 5 classes 2 are taught in the other language: the case's column gets 2 and s10 the remaining
// 3.
TEST_F(Tables, LanguageColumnsOfClassesAddUpToTheTotal) {
    struct Case {
        const char* vyujaz;
        int column;  // s11 .. s13
    };
    const Case cases[] = {{"401", 12}, {"209", 13}, {"230", 11}, {"231", 11},
                          {"235", 11}, {"245", 12}, {"300", 11}, {"200", 13}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string kodsko = std::to_string(++n);
        // The same classes are stored under both forms of study. A table that added the two would
        // show 6 in s10 instead of 3, so tab3 and tab10 must each read one form.
        for (const char* formas : {"D", "E"})
            add("bqnb", with(reg(kodsko, std::to_string(n) + "01", c.vyujaz),
                             {{"formas", formas},
                              {"special", std::int64_t{0}},
                              {"p0712_09", std::int64_t{5}},
                              {"p0712_10", std::int64_t{2}}}));
    }
    for (auto [procedure, sheet] : {std::pair{"tab3", "Tab3"}, {"tab10", "Tab10"}}) {
        auto book = run(procedure);
        auto& s = book.sheet(sheet);
        n = 0;
        for (const Case& c : cases) {
            const int r = 5 + n++;  // one region each, in region order
            for (int col = 11; col <= 13; ++col)
                EXPECT_EQ(number(s.value(r, col + 1)), col == c.column ? 2 : 0)
                    << procedure << " " << c.vyujaz << " s" << col;
            EXPECT_EQ(number(s.value(r, 11)), 3) << c.vyujaz;
        }
        // After the loop n is 8 again. The regions fill rows 5 to 12, then come the total in 13,
        // an empty row 14 and the country in 15.
        const int country = 5 + n + 2;
        EXPECT_EQ(labels(s, country, country).front(), "Slovenská republika");
        double languages = 0;
        for (int col = 10; col <= 13; ++col) languages += number(s.value(country, col + 1));
        // The country total is 8 schools with 5 classes, 40. The language columns must give the
        // same: 8 × 3 in s10 and 8 × 2 spread over s11 to s13.
        EXPECT_EQ(languages, number(s.value(country, 2)));
    }
}

// The single record leaves the block at row 37 without rows. That block must neither write its
// heading nor shift the one at row 73, whose data still begin four rows lower, at 77.
TEST_F(Tables, EmptyKindBlockKeepsTheTemplateAndLaterBlocksTheirRows) {
    add("bqnb", with(reg("1"), {{"formas", "D"},
                                {"special", std::int64_t{0}},
                                {"p0712_09", std::int64_t{3}},
                                {"p0702_09", std::int64_t{3}},
                                {"p0702_01", std::int64_t{3}}}));
    auto book = run("tab3");
    auto& s = book.sheet("Tab3");
    auto tmpl = Workbook::open(program.cesta3 / "Rocenka.xlsm");
    // The first check ties the cell to the template, the next shows that the template itself has
    // nothing there. Without the second, a heading left waiting in the template would pass
    // unnoticed.
    EXPECT_EQ(s.value(37, 1), tmpl.sheet("Tab3").value(37, 1));
    EXPECT_EQ(s.value(37, 1), Value{});  // no heading that waits for a kind and a year
    EXPECT_EQ(s.value(41, 1), Value{});
    EXPECT_EQ(text(s.value(73, 1)), "Stredné odborné školy k 15. 9. 2024");
    EXPECT_EQ(labels(s, 77, 77).front(), "Bratislavský kraj");
    EXPECT_EQ(number(s.value(77, 3)), 3);
}

TEST_F(Tables, TableWithNoRowsStillDeletesItsColumns) {
    auto tmpl = Workbook::open(program.cesta3 / "Rocenka.xlsm");
    auto& t = tmpl.sheet("Tab2");
    // The template must give column G a width of its own. Otherwise the later check for width 0
    // would hold even if no column had been deleted.
    ASSERT_GT(t.column_width(7), 0);
    auto book = run("tab2");
    auto& s = book.sheet("Tab2");
    EXPECT_EQ(s.value(1, 1), t.value(1, 1));
    EXPECT_EQ(s.column_width(6), t.column_width(6));
    EXPECT_EQ(s.column_width(7), 0);  // G:Z gone, the default columns moved in
}

// An empty choice of kinds is refused before any output: the call returns false and leaves no
// workbook behind.
TEST_F(Tables, NoChosenKindRunsNoTable) {
    program.predruh.clear();
    EXPECT_FALSE(yearbook::run_regular(program, "tab2", dir / "x.xlsm"));
    EXPECT_FALSE(fs::exists(dir / "x.xlsm"));
}

TEST(TableSpecs, DeletedColumnsFollowTheWidestBlock) {
    // The value columns begin at B, so 13 of them end at N and the deletion starts at O; 22 end at
    // W and leave X:Z.
    EXPECT_EQ(yearbook::deleted_columns(13), "O:Z");
    EXPECT_EQ(yearbook::deleted_columns(22), "X:Z");
    for (const auto& t : yearbook::regular_tables())
        for (const auto& b : t.blocks)
            for (const auto& s : b.selections)
                for (const auto& v : s.values) EXPECT_LE(v.column, t.value_columns) << t.procedure;
}

}  // namespace

// ---- The special tables, over a selection written here ----

struct SpecialTables : Tables {
    void SetUp() override {
        // The base step must come first: it creates the directory and the part tables that the
        // selection is used with.
        Tables::SetUp();
        ws.create_table(yearbook::selection_table, {{"kodsko", 'C', 9, 0},
                                                    {"druhsk", 'C', 3, 0},
                                                    {"special", 'L', 1, 0},
                                                    {"druhnaz", 'C', 30, 0},
                                                    {"postih", 'C', 1, 0},
                                                    {"postihnaz", 'C', 30, 0}});
    }
    // Adds one row of the selection. A school in several disability groups needs one call for
    // each, and special tells whether the school is taken for its special classes (true) or as a
    // special school (false).
    void selected(const std::string& kodsko, const std::string& druhsk, bool special,
                  const std::string& postih, const std::string& postihnaz) {
        add(yearbook::selection_table, {{"kodsko", kodsko},
                                        {"druhsk", druhsk},
                                        {"special", std::int64_t{special}},
                                        {"druhnaz", "Praktické školy"},
                                        {"postih", postih},
                                        {"postihnaz", postihnaz}});
    }
    // Hides the run() of the base fixture, so the tests below go through run_special while the
    // regular ones keep run_regular.
    platform::sheet::Workbook run(const std::string& procedure) {
        const fs::path meno = dir / (procedure + ".xlsm");
        EXPECT_TRUE(yearbook::run_special(program, procedure, meno))
            << testing::PrintToString(ui.messages());
        return Workbook::open(meno);
    }
};

TEST_F(SpecialTables, SchoolInTwoGroupsAndRegularSchoolForItsSpecialClasses) {
    // School 1: a special school in two disability groups; school 2: special classes of a
    // vocational school.
    add("bqn", {{"kodsko", "1"}, {"icrkoko", "101"}, {"formaz", "801"}, {"pozn", "1"}});
    add("bqn", {{"kodsko", "2"}, {"icrkoko", "201"}, {"formaz", "801"}, {"pozn", "1"}});
    selected("1", "561", false, "M", "mentálne postihnutie");
    selected("1", "561", false, "2", "sluchové postihnutie");
    selected("2", "411", true, "3", "zrakové postihnutie");
    // The figures 4, 9 and 2 differ so that a wrongly chosen record shows. The 9 ordinary classes
    // of school 2 must appear nowhere, because it was selected for its special classes.
    for (auto [kodsko, special, classes] : {std::tuple{"1", 0, 4}, {"2", 0, 9}, {"2", 1, 2}})
        add("bqnb", with(reg(kodsko, kodsko == std::string("1") ? "101" : "201"),
                         {{"formas", "D"},
                          {"special", std::int64_t{special}},
                          {"p0712_09", std::int64_t{classes}}}));

    auto tab1 = run("tab1sp");
    auto& s1 = tab1.sheet("Tab1");
    EXPECT_EQ(text(s1.value(1, 1)), "Praktické školy k 15. 9. 2024");
    EXPECT_EQ(labels(s1, 8, 16),
              (std::vector<std::string>{"Bratislavský kraj", "Trnavský kraj", "Spolu štátne", "",
                                        "mentálne postihnutie", "sluchové postihnutie",
                                        "zrakové postihnutie", "Slovenská republika", ""}));
    // s1 schools, s2 special kinds, s3 ordinary kinds, s5 group "2", s6 "3", s8 "M".
    const std::vector<double> bratislava = {2, 2, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0};
    const std::vector<double> country = {3, 2, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0};
    for (int c = 0; c < 13; ++c) {
        EXPECT_EQ(number(s1.value(8, c + 2)), bratislava[c]) << c;
        EXPECT_EQ(number(s1.value(15, c + 2)), country[c]) << c;
    }

    // Classes: the special school's ordinary record twice (two groups); the vocational school's
    // special classes in s1 and again in s18, its ordinary classes nowhere.
    auto tab3 = run("tab3sp");
    auto& s3 = tab3.sheet("Tab3");
    // The 4 classes of school 1 count once for each of its two groups, 8 in all. School 2 gives 2,
    // its special classes alone, and only its row has them in s18, which is column 19.
    EXPECT_EQ(number(s3.value(7, 2)), 8);
    EXPECT_EQ(number(s3.value(8, 2)), 2);
    EXPECT_EQ(number(s3.value(8, 19)), 2);
    EXPECT_EQ(number(s3.value(7, 19)), 0);
    EXPECT_EQ(s3.value(7, 20), Value{});  // T:Z deleted
}

TEST_F(SpecialTables, DisabilityRowsLengthenTab4BlocksAndMoveTheNextOnes) {
    const char* founders[] = {"801", "721", "999"};
    const char* groups[] = {"N", "2", "3", "5", "M", "S", "Z", "T", "8", "9"};
    int n = 0;
    for (int region = 1; region <= 8; ++region)
        for (const char* formaz : founders) {
            const std::string kodsko = std::to_string(++n);
            // The remainder of the running number picks the group, so the 24 schools use all ten
            // groups. Schools 10 and 20 get "N" at index 0, schools 9 and 19 get "9" at index 9.
            const std::string group = groups[n % 10];
            selected(kodsko, "561", false, group, "postih " + group);
            Fields record = reg(kodsko, std::to_string(region) + "01");
            // The founder form is assigned directly because with() would keep the 801 that reg()
            // has set.
            record["formaz"] = formaz;
            for (auto [p1100_a, p1100_c] : {std::pair{"xxxxxxx", "xxx"}, {"6492E00", "1PX"}})
                add("bqnc", with(record, {{"p1100_a", p1100_a},
                                          {"p1100_c", p1100_c},
                                          {"formas", "D"},
                                          {"special", std::int64_t{0}},
                                          {"p1101_01", std::int64_t{10}},
                                          {"p1101_02", std::int64_t{4}}}));
        }
    auto book = run("tab4sp");
    auto& s = book.sheet("Tab4");
    // 24 region rows, three totals, ten disability rows and the country: 42 rows for 33.
    EXPECT_EQ(labels(s, 6 + 40, 6 + 40).front(), "Slovenská republika");
    // 24 schools with 10 pupils each give 240. Every school has two records of 10, so 480 here
    // would mean that both were added.
    EXPECT_EQ(number(s.value(46, 2)), 240);
    EXPECT_EQ(text(s.value(39 + 9, 1)), "Praktické školy k 15. 9. 2024");
    EXPECT_EQ(labels(s, 44 + 9, 44 + 9).front(), "Bratislavský kraj");
    // Block 2: the pupils of each group in its own pair, the country over all of them.
    EXPECT_EQ(number(s.value(44 + 9 + 40, 2)), 20);   // group "N": schools 10 and 20
    EXPECT_EQ(number(s.value(44 + 9 + 40, 20)), 20);  // group "9": schools 9 and 19
    // The second block outgrows its room by another 9 rows, so the third is shifted by 18 in all:
    // the heading from 77 to 95 and the country row to 83 + 18 + 40 = 141.
    EXPECT_EQ(text(s.value(77 + 18, 1)), "Praktické školy k 15. 9. 2024");
    EXPECT_EQ(number(s.value(83 + 18 + 40, 16)), 240);  // kind 1PX
}

// ---- The field-of-study tables ----

struct FieldTables : SpecialTables {
    void SetUp() override {
        SpecialTables::SetUp();
        // The field-of-study tables look up group names and language abbreviations in these two
        // code lists, which are built here from the program's own definitions so that their fields
        // match.
        for (auto list : {data::CodeList::odborst, data::CodeList::jazykst})
            ws.create_table(data::code_list_table(list),
                            data::to_field_defs(data::code_list(list).fields));
        const std::pair<const char*, const char*> fields[] = {
            {"2414L01", "strojárstvo"}, {"6403L00", "podnikanie"}, {"6317M00", "ekonomika"}};
        for (auto [kod, group] : fields)
            add(data::code_list_table(data::CodeList::odborst),
                {{"kod", kod}, {"kod_s", std::string(kod).substr(0, 2)}, {"nazov_s", group}});
        add(data::code_list_table(data::CodeList::jazykst), {{"kod", "20"}, {"skratka", "sk"}});
        add(data::code_list_table(data::CodeList::jazykst), {{"kod", "30"}, {"skratka", "ma"}});
    }
    void field(const std::string& kodsko, const std::string& formaz, const std::string& p1100_a,
               const std::string& kind, const std::string& lang, std::int64_t pupils,
               bool special = false) {
        // The founder form goes in by subscript before with() adds the rest, since with() would
        // not replace it. Girls are half of the pupils by integer division, so tests should pass
        // even numbers if they want exact halves.
        Fields r = reg(kodsko);
        r["formaz"] = formaz;
        add("bqnc", with(r, {{"p1100_a", p1100_a},
                             {"p1100_b", "odbor " + p1100_a.substr(0, 2)},
                             {"p1100_c", kind},
                             {"p1100_d", "2"},
                             {"p1100_e", lang},
                             {"formas", "D"},
                             {"special", std::int64_t{special}},
                             {"p1101_01", pupils},
                             {"p1101_02", pupils / 2},
                             {"p1102_01", pupils},
                             {"p1102_02", pupils / 2},
                             {"p1101_19", pupils}}));
    }
};

// The country is 10 + 20 + 8 + 6 = 44. The 50 pupils of the church school belong to another
// founder, the 100 have a field that is missing from the code list, and the 999 stand under
// "xxxxxxx", which is no field of study.
TEST_F(FieldTables, RowsOfOneFounderGroupByLevelStudyGroupAndField) {
    field("1", "801", "2414L01", "4VX", "20", 10);
    // The two records of school 2 differ only in language and pupils. They must stay two rows of
    // the sheet, 16 and 17, under one subtotal for group 63.
    field("2", "802", "6317M00", "3VX", "20", 20);
    field("2", "802", "6317M00", "3VX", "30", 8);
    field("3", "321", "6403L00", "4VX", "20", 6);
    field("4", "721", "6403L00", "4VX", "20", 50);   // church
    field("5", "801", "9999X99", "3VX", "20", 100);  // not in the code list
    add("bqnc", with(reg("1"), {{"p1100_a", "xxxxxxx"}, {"formas", "D"}, {"p1101_01", 999}}));
    const fs::path meno = dir / "tab9.xlsm";
    ASSERT_TRUE(yearbook::run_field_table(program, yearbook::FieldTable::tab9,
                                          yearbook::state_preforma, meno));
    auto book = Workbook::open(meno);
    auto& s = book.sheet("Tab9");
    EXPECT_EQ(text(s.value(1, 1)), "Stredné odborné školy k 15. 9. 2024");
    EXPECT_EQ(labels(s, 5, 24), (std::vector<std::string>{"Štátne",
                                                          "Nadstavbové štúdium",
                                                          "2414L01 odbor 24",
                                                          "spolu 24 strojárstvo",
                                                          "z toho ženy",
                                                          "6403L00 odbor 64",
                                                          "spolu 64 podnikanie",
                                                          "z toho ženy",
                                                          "spolu za druh štúdia",
                                                          "z toho ženy",
                                                          "Odborné -  úplné stredné vzdelanie",
                                                          "6317M00 odbor 63",
                                                          "6317M00 odbor 63",
                                                          "spolu 63 ekonomika",
                                                          "z toho ženy",
                                                          "spolu za druh štúdia",
                                                          "z toho ženy",
                                                          "",
                                                          "Slovenská republika",
                                                          "z toho ženy"}));
    // The later language first; length and language as texts.
    EXPECT_EQ(text(s.value(16, 3)), "sk");
    EXPECT_EQ(text(s.value(17, 3)), "ma");
    EXPECT_EQ(text(s.value(16, 2)), "2");
    // The country: pupils, girls, year 1, new entrants; its girls row only the years' girls.
    const std::vector<std::pair<int, double>> country = {{4, 44}, {5, 22}, {6, 44}, {14, 44}};
    for (auto [column, value] : country) EXPECT_EQ(number(s.value(23, column)), value) << column;
    const std::vector<std::pair<int, double>> girls = {{4, 0}, {5, 0}, {6, 22}, {14, 0}};
    // The girls row holds 22, half of 44, under year 1. Columns 4, 5 and 14 expect 0 and not an
    // empty cell, as number() would turn the latter into -1.
    for (auto [column, value] : girls) EXPECT_EQ(number(s.value(24, column)), value) << column;
    EXPECT_EQ(s.value(25, 1), Value{});
}

// Unlike tab3sp, which counts the school in two groups twice, this table takes its record once: 10
// from school 1 and 4 from the special classes of school 2 give 14, where doubling would give 24.
TEST_F(FieldTables, SpecialTableCountsARecordOncePerSchoolWhateverItsGroups) {
    selected("1", "561", false, "M", "mentálne postihnutie");
    selected("1", "561", false, "2", "sluchové postihnutie");
    selected("2", "411", true, "3", "zrakové postihnutie");
    field("1", "801", "6403L00", "1PX", "20", 10);
    field("2", "801", "6403L00", "1PX", "20", 4, true);
    // If these 30 pupils were counted, a second field row would appear and the country would no
    // longer be 14.
    field("2", "801", "2414L01", "4VX", "20", 30);  // the ordinary classes stay out
    const fs::path meno = dir / "tab9sp.xlsm";
    ASSERT_TRUE(yearbook::run_field_table(program, yearbook::FieldTable::tab9sp,
                                          yearbook::state_preforma, meno));
    auto book = Workbook::open(meno);
    auto& s = book.sheet("Tab9");
    EXPECT_EQ(text(s.value(1, 1)), "Praktické školy k 15. 9. 2024");
    EXPECT_EQ(labels(s, 5, 7), (std::vector<std::string>{"Štátne",
                                                         "Zvlášť upravené učebné plány, "
                                                         "praktická škola",
                                                         "6403L00 odbor 64"}));
    EXPECT_EQ(number(s.value(7, 4)), 14);
    // One field gives rows 7 to 9, the total for the kind of study and its girls take 10 and 11,
    // and after the empty row 12 the country stands in 13.
    EXPECT_EQ(labels(s, 13, 13).front(), "Slovenská republika");
    EXPECT_EQ(number(s.value(13, 4)), 14);
}
