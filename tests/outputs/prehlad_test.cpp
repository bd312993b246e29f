// The overview by school on four selected schools and one outside the selection: a complete
// school, one without a part-A record, one whose founder form is missing from its code list, and
// one with an external form and a form that has table 11 but no part-B record.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "outputs/prehlad.h"
#include "working_tables.h"

namespace {

using namespace working_tables;
using platform::sheet::column_number;
using platform::sheet::Sheet;

// The 52 values of a form row in the order of columns V to BU.
std::vector<std::string> form_fields() {
    std::vector<std::string> f;
    for (int c = 1; c <= 10; ++c) f.push_back(fmt::format("p0712_{:02}", c));
    for (int c = 1; c <= 18; ++c) f.push_back(fmt::format("p1101_{:02}", c));
    for (int c = 30; c <= 34; ++c) f.push_back(fmt::format("p1101_{:02}", c));
    for (int c = 19; c <= 29; ++c) f.push_back(fmt::format("p1101_{:02}", c));
    for (int c = 1; c <= 8; ++c) f.push_back(fmt::format("p0812_{:02}", c));
    return f;
}

// Part A in columns E to T of the first row.
const char* const part_a_cells[] = {
    "p0601_01", "p0603_01", "p0604_01", "p0501_01", "p0101_01", "p0101_02", "p0102_01", "p0102_02",
    "p0106_01", "p0106_02", "p0110_01", "p0110_02", "p0112_01", "p0112_02", "p0113_01", "p0113_02"};
// Table 02, rows 0201 to 0203 in the rows k + 3 to k + 5: columns 04, 05, 06, 02, 03.
const std::pair<int, const char*> table_02[] = {
    {4, "AD"}, {5, "AF"}, {6, "AG"}, {2, "BD"}, {3, "BE"}};

struct Overview : Fixture {
    void SetUp() override {
        Fixture::SetUp();
        code(data::CodeList::forma, "801", "samosprávny kraj");
        code(data::CodeList::vyujaz, "200", "slovenský");
        code(data::CodeList::druhst, "3VX", "odborné");
        code(data::CodeList::druhst, "2VX", "stredné");
        code(data::CodeList::postih, "X", "bez");
        code(data::CodeList::postih, "A", "mentálne");
        code(data::CodeList::jazykst, "20", "slovenský");
        // Inserted out of order: the blocks follow district and school code.
        school(3, "201", "999", true);
        school(1, "101", "801", true);
        school(4, "102", "801", true);
        school(2, "101", "801", false);
        school(5, "101", "801", true);
        for (int s : {3, 1, 4, 2}) add("pom", {{"kodsko", kodsko(s)}});
        // School 1: day ordinary and special; school 4: day ordinary, external, and a day
        // special total record without a part-B record; schools 2 and 3: day ordinary.
        for (int s : {1, 2, 3, 4, 5}) form(s, "D", false);
        form(1, "D", true);
        form(4, "E", false);
        add("bqnc", total(4, "D", true, 1));
        // Fields of study of school 1: a kind missing from its list is left out of "Odbory1".
        add("bqnc", field(1, "3VX", "2697K00", "mechanik", "X", 7));
        add("bqnc", field(1, "2VX", "3178H00", "kuchár", "A", 3));
        add("bqnc", field(1, "9ZZ", "9999Z99", "neznámy", "X", 1));
    }

    static std::string kodsko(int s) { return fmt::format("{}0000000{}", s == 3 ? 2 : 1, s); }
    static std::string district(int s) { return s == 3 ? "201" : s == 4 ? "102" : "101"; }
    // Each value tells school, slot and field: 1000 * school + 100 * slot + position.
    static double value(int s, int slot, int i) { return 1000.0 * s + 100.0 * slot + i; }

    void school(int s, const std::string& icrkoko, const std::string& formaz, bool part_a) {
        add("bqn", {{"kodsko", kodsko(s)},
                    {"icrkoko", icrkoko},
                    {"druhsk", "431"},
                    {"formaz", formaz},
                    {"vyujaz", "200"},
                    {"znazev", "SOŠ " + std::to_string(s)},
                    {"psc", "81101"},
                    {"adrobe", "Bratislava"},
                    {"adruli", "Hlavná 1"},
                    {"cistfs", " 02  "},
                    {"cistel", "5555"},
                    {"email", "s@edu.sk"},
                    {"znazevo", "Škola " + std::to_string(s)},
                    {"psco", "81102"},
                    {"adrobeo", "Petržalka"},
                    {"adrulio", "Nová 2"},
                    {"cistelo", "6666"},
                    {"emailo", "own@edu.sk"},
                    {"tmenop1o", "Ján Novák"}});
        if (!part_a) return;
        Record a = {{"kodsko", kodsko(s)}, {"icrkoko", icrkoko}};
        for (size_t i = 0; i < std::size(part_a_cells); ++i)
            a[part_a_cells[i]] = std::int64_t(10 * s + static_cast<int>(i));
        for (int row = 1; row <= 3; ++row)
            for (auto [c, letters] : table_02)
                a[fmt::format("p02{:02}_{:02}", row, c)] = std::int64_t(100 * s + 10 * row + c);
        add("bqna", a);
    }

    Record total(int s, const std::string& formas, bool special, int slot) {
        Record c = {{"kodsko", kodsko(s)},  {"icrkoko", district(s)},
                    {"formas", formas},     {"special", std::int64_t(special)},
                    {"p1100_a", "xxxxxxx"}, {"p1100_b", "spolu"},
                    {"p1100_c", "xxx"},     {"p1100_d", "x"},
                    {"p1100_e", "xx"},      {"postih", "X"}};
        const auto fields = form_fields();
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].starts_with("p11")) c[fields[i]] = std::int64_t(value(s, slot, int(i)));
        return c;
    }

    // A part-B record and the school total record of part C of one form.
    void form(int s, const std::string& formas, bool special) {
        const int slot = formas == "E" ? 3 : special ? 2 : 1;
        Record b = {{"kodsko", kodsko(s)}, {"formas", formas}, {"special", std::int64_t(special)}};
        const auto fields = form_fields();
        for (size_t i = 0; i < fields.size(); ++i)
            if (!fields[i].starts_with("p11")) b[fields[i]] = std::int64_t(value(s, slot, int(i)));
        add("bqnb", b);
        add("bqnc", total(s, formas, special, slot));
    }

    Record field(int s, const std::string& kind, const std::string& code, const std::string& name,
                 const std::string& postih, int pupils) {
        return {{"kodsko", kodsko(s)},
                {"icrkoko", district(s)},
                {"formas", "D"},
                {"special", std::int64_t{0}},
                {"p1100_a", code},
                {"p1100_b", name},
                {"p1100_c", kind},
                {"p1100_d", "4"},
                {"p1100_e", "20"},
                {"postih", postih},
                {"p1101_01", std::int64_t(pupils)},
                {"p1101_29", std::int64_t(2 * pupils)}};
    }

    std::string bqn_text(const std::string& field, const std::string& value) {
        return padded(value, width("bqn", field));
    }
};

TEST_F(Overview, EveryColumnOfTheFirstSchoolsBlock) {
    ASSERT_TRUE(outputs::PREHLAD(program, dir / "P.xlsm", false)) << ui.messages().front();
    auto book = saved("P.xlsm");
    EXPECT_EQ(book.active_sheet().name(), "Strana 1");
    Sheet& s = book.sheet("Strana 1");
    EXPECT_EQ(s.value("B4"), text(padded("1xx Bratislavský kraj", 35)));
    EXPECT_EQ(s.value("B5"), text(padded("2xx Trnavský kraj", 35)));
    EXPECT_EQ(s.value("D4"), text(padded("0xx Všetky", 35)));
    EXPECT_EQ(s.value("E4"), text(padded("0xx Všetky", 35)));
    EXPECT_EQ(s.value("H4"), text(padded("0xx Všetky", 35)));

    const int k = 31;
    EXPECT_EQ(s.value(k, 1), text("101"));
    EXPECT_EQ(s.value(k, 2), text(kodsko(1)));
    EXPECT_EQ(s.value(k, 4), text("801 " + padded("samosprávny kraj", 60)));
    EXPECT_EQ(s.value(k + 1, 4), text("200 " + padded("slovenský", 60)));
    const std::string school = bqn_text("znazev", "SOŠ 1") + " *** " + bqn_text("psc", "81101") +
                               " " + bqn_text("adrobe", "Bratislava") + "  " +
                               bqn_text("adruli", "Hlavná 1");
    const std::string own = bqn_text("znazevo", "Škola 1") + " *** " + bqn_text("psco", "81102") +
                            " " + bqn_text("adrobeo", "Petržalka") + "  " +
                            bqn_text("adrulio", "Nová 2");
    EXPECT_EQ(s.value(k + 2, 1), text(school));
    EXPECT_EQ(s.value(k + 3, 1),
              text("02/" + bqn_text("cistel", "5555") + " " + bqn_text("email", "s@edu.sk")));
    EXPECT_EQ(s.value(k + 4, 1), text(own));
    EXPECT_EQ(s.value(k + 5, 1),
              text("02/" + bqn_text("cistelo", "6666") + " " + bqn_text("emailo", "own@edu.sk")));
    EXPECT_EQ(s.value(k + 6, 1), text(bqn_text("tmenop1o", "Ján Novák")));
    for (size_t i = 0; i < std::size(part_a_cells); ++i)
        EXPECT_EQ(s.value(k, column_number("E") + int(i)), Value(10.0 + i)) << part_a_cells[i];
    for (int row = 1; row <= 3; ++row)
        for (auto [c, letters] : table_02)
            EXPECT_EQ(s.value(k + 2 + row, column_number(letters)), Value(100.0 + 10 * row + c))
                << row << " " << letters;
    // Day ordinary and day special rows carry the form values; no external data: empty.
    const auto fields = form_fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const int column = column_number("V") + int(i);
        EXPECT_EQ(s.value(k, column), Value(value(1, 1, int(i)))) << fields[i];
        EXPECT_EQ(s.value(k + 1, column), Value(value(1, 2, int(i)))) << fields[i];
        EXPECT_EQ(s.value(k + 2, column), Value()) << fields[i];
    }
    EXPECT_EQ(s.value(k, column_number("BV")), Value());
    EXPECT_EQ(s.selected(), (platform::sheet::CellRef{8, 1}));
}

TEST_F(Overview, EverySchoolKeepsItsOwnBlock) {
    ASSERT_TRUE(outputs::PREHLAD(program, dir / "P.xlsm", false));
    auto book = saved("P.xlsm");
    Sheet& s = book.sheet("Strana 1");
    // School 2 has no part-A record and school 3 a founder form missing from its list: their
    // blocks hold only their codes and form values, and every later block stays in place.
    const std::pair<int, int> blocks[] = {{1, 31}, {2, 38}, {4, 45}, {3, 52}};
    for (auto [school, k] : blocks) {
        EXPECT_EQ(s.value(k, 2), text(kodsko(school))) << k;
        EXPECT_EQ(s.value(k, 1), text(district(school))) << k;
        EXPECT_EQ(s.value(k, column_number("V")), Value(value(school, 1, 0))) << k;
        const bool first_row = school == 1 || school == 4;
        EXPECT_EQ(s.value(k, 4).index() != 0, first_row) << k;
        EXPECT_EQ(s.value(k + 2, 1).index() != 0, first_row) << k;
        EXPECT_EQ(s.value(k, 5).index() != 0, first_row) << k;
    }
    // School 4: a day special total record without a part-B record leaves its row empty; the
    // external row is filled.
    EXPECT_EQ(s.value(46, column_number("AF")), Value());
    EXPECT_EQ(s.value(47, column_number("AF")), Value(value(4, 3, 10)));
    EXPECT_EQ(s.value(59, 2), Value());  // the school outside the selection has no block
    // Printed, a page begins only with a block (the fifth begins the second page), and the
    // print area ends with the last block.
    EXPECT_EQ(s.row_breaks(), std::vector<int>{52});
    EXPECT_EQ(s.print_area(), platform::sheet::parse_range("A1:BU58"));
    // Every block has the format of the template's first school block (its row designations
    // in C carry one of their own).
    Workbook pristine = Workbook::open(program.cesta3 / "Prehlad.xlsm");
    for (int k : {38, 45, 52})
        for (int r = 0; r < 7; ++r)
            EXPECT_EQ(s.format_index(k + r, column_number("C")),
                      pristine.sheet("Strana 1").format_index(31 + r, column_number("C")));
}

TEST_F(Overview, TotalsBlockSumsTheBlocks) {
    ASSERT_TRUE(outputs::PREHLAD(program, dir / "P.xlsm", false));
    auto book = saved("P.xlsm");
    Sheet& s = book.sheet("Strana 1");
    EXPECT_EQ(s.value("A26"), text("Počet vybraných škôl"));
    EXPECT_EQ(s.value("A28"), text("Celkový súčet údajov za vybrané školy"));
    EXPECT_EQ(s.value("C26"), Value(4.0));
    for (const char* empty : {"A24", "B24", "D24", "D25", "A27", "A29", "A30"})
        EXPECT_EQ(s.value(empty), Value()) << empty;
    // Part A: the first rows of schools 1 and 4 only.
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(s.value(24, column_number("E") + c), Value(10.0 + c + 40.0 + c)) << c;
    EXPECT_EQ(s.value("AD27"), Value(114.0 + 414.0));
    for (int c = 0; c < 52; ++c) {
        const int column = column_number("V") + c;
        double day = 0;
        for (int row : {31, 38, 45, 52}) day += std::get<double>(s.value(row, column));
        EXPECT_EQ(s.value(24, column), Value(day)) << c;
        EXPECT_EQ(s.value(25, column), Value(value(1, 2, c))) << c;
        EXPECT_EQ(s.value(26, column), Value(value(4, 3, c))) << c;
    }
}

// The records of the selected schools are found alike among a few unselected schools and among
// many.
TEST_F(Overview, SchoolsOutsideTheSelectionChangeNoCell) {
    ASSERT_TRUE(outputs::PREHLAD(program, dir / "Few.xlsm", true));
    for (int s = 6; s <= 15; ++s) {
        school(s, "101", "801", true);
        form(s, "D", false);
        add("bqnc", field(s, "3VX", "2697K00", "mechanik", "X", s));
    }
    ASSERT_TRUE(outputs::PREHLAD(program, dir / "Many.xlsm", true));
    auto few = saved("Few.xlsm");
    auto many = saved("Many.xlsm");
    for (const char* name : {"Strana 1", "Odbory1"}) {
        Sheet& a = few.sheet(name);
        Sheet& b = many.sheet(name);
        ASSERT_EQ(a.used_rows(), b.used_rows()) << name;
        for (int row : a.used_rows())
            for (int column = 1; column <= column_number("BU"); ++column)
                EXPECT_EQ(a.value(row, column), b.value(row, column)) << name << " " << row;
    }
}

TEST_F(Overview, FieldsOfStudyOnlyWithYes) {
    ASSERT_TRUE(outputs::PREHLAD(program, dir / "No.xlsm", false));
    EXPECT_EQ(saved("No.xlsm").sheet("Odbory1").used_rows(),
              Workbook::open(program.cesta3 / "Prehlad.xlsm").sheet("Odbory1").used_rows());

    ASSERT_TRUE(outputs::PREHLAD(program, dir / "Yes.xlsm", true));
    auto book = saved("Yes.xlsm");
    EXPECT_EQ(book.active_sheet().name(), "Strana 1");
    Sheet& o = book.sheet("Odbory1");
    EXPECT_EQ(o.value("A9"), text("Okres"));
    EXPECT_EQ(o.value("C9"), text("101"));
    EXPECT_EQ(
        o.value("E9"),
        text(kodsko(1) + " " + bqn_text("znazev", "SOŠ 1") + " *** " + bqn_text("psc", "81101") +
             " " + bqn_text("adrobe", "Bratislava") + "  " + bqn_text("adruli", "Hlavná 1")));
    // School 1, day ordinary: the fields by kind (the unknown kind left out), then the total.
    EXPECT_EQ(o.value("A10"), text("D"));
    EXPECT_EQ(o.value("C10"), Value(false));
    EXPECT_EQ(o.value("E10"), text("2VX " + padded("stredné", 60)));
    EXPECT_EQ(o.value("M10"), text("3178H00 " + padded("kuchár", 80)));
    EXPECT_EQ(o.value("V10"), text("A " + padded("mentálne", 60)));
    EXPECT_EQ(o.value("Y10"), text("dĺžka 4"));
    EXPECT_EQ(o.value("AA10"), text("20 " + padded("slovenský", 60)));
    EXPECT_EQ(o.value("A11"), text("n"));
    EXPECT_EQ(o.value("C11"), Value(3.0));
    EXPECT_EQ(o.value("AJ11"), Value(6.0));  // column 29 last
    EXPECT_EQ(o.value("V12"), text("  bez postihu"));
    EXPECT_EQ(o.value("E14"), text("xxx " + std::string(60, ' ')));
    EXPECT_EQ(o.value("M14"), text("xxxxxxx " + padded("spolu", 80)));
    EXPECT_EQ(o.value("V14"), text("X " + std::string(60, ' ')));
    EXPECT_EQ(o.value("Y14"), text("dĺžka x"));
    EXPECT_EQ(o.value("C15"), Value(value(1, 1, 10)));  // p1101_01 of the total record
    EXPECT_EQ(o.value("U15"), Value(value(1, 1, 28)));  // p1101_30
    EXPECT_EQ(o.value("C16"), Value(true));             // the day special total
    EXPECT_EQ(o.value("A18"), text("Okres"));           // school 2 directly below
    EXPECT_EQ(o.value("E18").index(), 2u);
    EXPECT_EQ(o.value("A21"), text("Okres"));  // school 4: three forms under one heading
    EXPECT_EQ(o.value("A28"), text("Okres"));  // school 3 last
    EXPECT_EQ(o.value("A31"), Value());
    EXPECT_EQ(o.selected(), (platform::sheet::CellRef{8, 1}));
}

}  // namespace
