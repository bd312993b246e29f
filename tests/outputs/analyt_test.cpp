// The analytic tables on small fixtures, against figures worked out by hand.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "outputs/analyt.h"
#include "working_tables.h"

namespace {

using namespace working_tables;
using platform::sheet::column_number;
using platform::sheet::Sheet;

// A row's texts in A to D (an empty text: an empty cell) and its numbers from E on.
void expect_row(const Sheet& s, int row, std::vector<std::string> texts,
                std::vector<double> numbers, int first_number_column = 5) {
    // Only as many columns as the lists have entries are checked, so a short list says nothing
    // about the cells after it. An empty text is a check too: that cell must hold no value at all.
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(s.value(row, int(i) + 1), texts[i].empty() ? Value() : text(texts[i]))
            << "row " << row << " column " << i + 1;
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(s.value(row, first_number_column + int(i)), Value(numbers[i]))
            << "row " << row << " column " << first_number_column + int(i);
}

// Columns A to Z, with both the first and the last row included.
void expect_empty_rows(const Sheet& s, int first, int last) {
    for (int row = first; row <= last; ++row)
        for (int c = 1; c <= 26; ++c) EXPECT_EQ(s.value(row, c), Value()) << row << " " << c;
}

// Bold rows have a format of their own; every other row of a block has the format row's.
void expect_formats(const Sheet& s, int format_row, const std::vector<int>& rows,
                    const std::vector<int>& bold) {
    // Column E stands for the whole row. A bold row only has to differ from the format row; that
    // bold rows share one format is not checked.
    const int e = column_number("E");
    for (int row : rows) {
        const bool is_bold = std::find(bold.begin(), bold.end(), row) != bold.end();
        if (is_bold)
            EXPECT_NE(s.format_index(row, e), s.format_index(format_row, e)) << row;
        else
            EXPECT_EQ(s.format_index(row, e), s.format_index(format_row, e)) << row;
    }
}

// ---- the numbers of schools

struct Schools : Fixture {
    // With its code in front this name runs past 30 characters, so it shows where the text of a
    // kind is cut.
    const std::string long_kind = "Gymnázium s názvom dlhším ako tridsať znakov";

    void SetUp() override {
        // The fixture's own SetUp has to run first, since this override replaces it and the lines
        // below fill the tables through its helpers.
        Fixture::SetUp();
        code(data::CodeList::druhsk, "431", "SOŠ");
        code(data::CodeList::druhsk, "322", long_kind);
        code(data::CodeList::forma, "801", "štátna");
        code(data::CodeList::forma, "721", "cirkevná");
        code(data::CodeList::vyujaz, "200", "slovenský");
        code(data::CodeList::vyujaz, "300", "maďarský");
        // The four codes by which the blocks group the schools. Kind 999, used further down, is
        // left out of the code lists above.
        const Record ordinary = {
            {"icrkoko", "101"}, {"druhsk", "431"}, {"formaz", "801"}, {"vyujaz", "200"}};
        // 1: day form pupils in ordinary and special classes, row 0201 with pupils.
        school("100000001", ordinary, "1");
        add("bqna", with(ordinary, {{"kodsko", "100000001"}, {"p0201_05", std::int64_t{5}}}));
        add("bqnc", total("100000001", ordinary, "D", false, 10));
        // A second day form record of the same school. The day form column still shows 2 for
        // schools 1 and 3 together, so it counts schools and not records.
        add("bqnc", total("100000001", ordinary, "D", true, 3));
        // 2: header codes of another region, kind, founder and language than its register's;
        // external pupils, row 0203 with pupils, a blank register mark.
        school("200000002",
               {{"icrkoko", "201"}, {"druhsk", "322"}, {"formaz", "721"}, {"vyujaz", "300"}}, " ");
        // The part-A record carries no codes of its own here, so the row it is counted in can only
        // come from the codes in bqn.
        add("bqna", {{"kodsko", "200000002"}, {"p0203_05", std::int64_t{2}}});
        // Region 105 in the pupils' record against 201 in bqn: the external form is counted in the
        // Bratislava row, while the school's part-A figures go to the Trnava row.
        add("bqnc", total("200000002", with(ordinary, {{"icrkoko", "105"}}), "E", false, 4));
        // 3: no part-A record, day form pupils.
        school("100000003", ordinary, "1");
        // It adds to the day form column but not to the selected schools in column C, which need a
        // part-A record.
        add("bqnc", total("100000003", ordinary, "D", false, 6));
        // 4: a school kind missing from its list, in the header and in the register.
        const Record unknown = with(ordinary, {{"druhsk", "999"}});
        // Without a name for its kind the school falls out of every block, the region and language
        // blocks included, but it still counts in F1.
        school("100000004", unknown, " ");
        add("bqna", {{"kodsko", "100000004"}, {"p0201_05", std::int64_t{1}}});
        add("bqnc", total("100000004", unknown, "D", false, 1));
        // 5: not selected.
        school("100000005", ordinary, " ", false);
        add("bqna", {{"kodsko", "100000005"}, {"p0201_05", std::int64_t{9}}});
        add("bqnc", total("100000005", ordinary, "D", false, 9));
    }

    // Works on a copy of `r`; on a key that both records have, `more` wins, which is how a test
    // record departs from `ordinary` in a single code.
    static Record with(Record r, const Record& more) {
        for (const auto& [k, v] : more) r[k] = v;
        return r;
    }
    void school(const std::string& kodsko, const Record& codes, const std::string& pozn,
                bool selected = true) {
        add("bqn", with(codes, {{"kodsko", kodsko}, {"pozn", pozn}}));
        // A row in pom is what selects a school. One without it stays in the working tables and
        // must not show up in any figure.
        if (selected) add("pom", {{"kodsko", kodsko}});
    }
    static Record total(const std::string& kodsko, const Record& codes, const std::string& formas,
                        bool special, int pupils) {
        // The field code xxxxxxx marks the record that holds the sum over all fields of one
        // school, form and sort of class.
        return with(codes, {{"kodsko", kodsko},
                            {"formas", formas},
                            {"special", std::int64_t(special)},
                            {"p1100_a", "xxxxxxx"},
                            {"p1101_01", std::int64_t(pupils)}});
    }
};

TEST_F(Schools, SixBlocksWithTheirTotalRows) {
    ASSERT_TRUE(outputs::ANALYT1(program, dir / "AN1.xlsm")) << ui.messages().front();
    auto book = saved("AN1.xlsm");
    EXPECT_EQ(book.active_sheet().name(), "Anal 1");
    Sheet& s = book.sheet("Anal 1");
    EXPECT_EQ(s.selected(), (platform::sheet::CellRef{8, 1}));
    // Schools 1 to 4 are in pom. Column C of the blocks adds up to 2 only, because school 3 has no
    // part-A record and school 4 has an unlisted kind.
    EXPECT_EQ(s.value("F1"), Value(4.0));
    EXPECT_EQ(s.value("A4"), text(padded("1xx Bratislavský kraj", 35)));
    EXPECT_EQ(s.value("A5"), text(padded("2xx Trnavský kraj", 35)));
    for (const char* cell : {"B4", "C4", "G4"})
        EXPECT_EQ(s.value(cell), text(padded("0xx Všetky", 35)));

    // Code and name together are cut to 30 characters, not bytes: "322 " takes 4 and "Gymnázium s
    // názvom dlhším " the other 26, the last of them a space. The accented letters take two bytes
    // each in UTF-8.
    const std::string kind = padded("431 SOŠ", 30), gym = "322 Gymnázium s názvom dlhším ";
    const std::string bratislava = padded("1 Bratislava", 20), trnava = padded("2 Trnava", 20);
    const std::string slovak = padded("200 slovenský", 30), hungarian = padded("300 maďarský", 30);
    const std::string state = padded("801 štátna", 30), church = padded("721 cirkevná", 30);
    // Counts C to J: selected, day form, external, special classes, 0201, 0202, 0203, mark.
    const std::vector<double> first = {1, 2, 1, 1, 1, 0, 0, 0}, second = {1, 0, 0, 0, 0, 0, 1, 1},
                              all = {2, 2, 1, 1, 1, 0, 1, 1};
    // A block is two groups, a total row and two empty rows, hence the step of 5 between the
    // calls. The Bratislava row has C 1 (school 1), D 2 (schools 1 and 3) and E 1 (school 2 by its
    // pupils' record); the Trnava row has school 2's part-A record, its row 0203 and its blank
    // mark.
    auto check = [&](int k, const std::string& a1, const std::string& b1, const std::string& a2,
                     const std::string& b2, const std::string& ta, const std::string& tb,
                     bool kinds = false) {
        // Rows sort by code. By region and language the group of school 1 comes first, but by kind
        // 322 stands before 431 and by founder 721 before 801, so there `kinds` swaps the two rows
        // of figures.
        expect_row(s, k, {a1, b1}, kinds ? second : first, 3);
        expect_row(s, k + 1, {a2, b2}, kinds ? first : second, 3);
        expect_row(s, k + 2, {ta, tb}, all, 3);
        expect_empty_rows(s, k + 3, k + 4);
    };
    check(26, bratislava, "", trnava, "", padded("Celkom kraj", 20), "");
    check(31, gym, "", kind, "", padded("Celkom druh", 30), "", true);
    check(36, slovak, "", hungarian, "", padded("Celkom jazyk", 30), "");
    check(41, church, "", state, "", padded("Celkom zriaďovateľ", 30), "", true);
    // The last two blocks have two keys, so column B is filled as well, in the total row too.
    check(46, bratislava, slovak, trnava, hungarian, padded("Celkom kraj", 20),
          padded("Celkom jazyk", 30));
    check(51, bratislava, state, trnava, church, padded("Celkom kraj", 20),
          padded("Celkom zriaďovateľ", 30));
    // The first and the last block are both compared with row 25, so the format has to carry
    // through all six.
    expect_formats(s, 25, {26, 27, 28, 51, 52, 53}, {28, 53});
}

TEST_F(Schools, NoRowLeftGivesTotalRowsOfZeros) {
    // Only school 4 stays selected, and its kind is missing from the list, so no block has a group
    // to show. F1 still counts it.
    ws.exec("DELETE FROM pom WHERE kodsko <> '100000004'");
    ASSERT_TRUE(outputs::ANALYT1(program, dir / "AN1.xlsm"));
    auto book = saved("AN1.xlsm");
    Sheet& s = book.sheet("Anal 1");
    EXPECT_EQ(s.value("F1"), Value(1.0));
    const char* totals[] = {"Celkom kraj",        "Celkom druh", "Celkom jazyk",
                            "Celkom zriaďovateľ", "Celkom kraj", "Celkom kraj"};
    for (int b = 0; b < 6; ++b) {
        // With no groups a block shrinks to its total row and two empty rows, so the blocks start
        // at 26, 29, 32 and so on up to 41.
        const int k = 26 + 3 * b;
        // The width goes with the first key: 20 for a region, which blocks 1, 5 and 6 start with,
        // and 30 for a kind, language or founder.
        EXPECT_EQ(s.value(k, 1), text(padded(totals[b], b == 0 || b > 3 ? 20 : 30))) << k;
        expect_row(s, k, {}, std::vector<double>(8, 0), 3);
    }
}

// ---- the pupils of table 11

struct Pupils : Fixture {
    void SetUp() override {
        Fixture::SetUp();
        code(data::CodeList::druhst, "3VX", "odborné");
        code(data::CodeList::druhst, "2VX", "stredné");
        // This name is not what the sheet shows: pupils with code X appear there as "bez postihu"
        // with blanks in place of the code.
        code(data::CodeList::postih, "X", "bez");
        code(data::CodeList::postih, "A", "mentálne");
        code(data::CodeList::jazykst, "20", "slovenský");
        code(data::CodeList::jazykst, "30", "maďarský");
        // The fifth character of the code, K here and H in the next one, is the level that ANALYT3
        // groups by; kod_s and nazov_s give its field group.
        code(data::CodeList::odborst, "2697K00", "mechanik",
             {{"kod_s", "26"}, {"nazov_s", "Elektrotechnika"}});
        code(data::CodeList::odborst, "3178H00", "kuchár",
             {{"kod_s", "31"}, {"nazov_s", "Textil"}});
        // School 1 (kind 431), day form: two fields, a kind missing from its list, and the
        // total record (which counts that field too); special classes: one field.
        field("100000001", "431", "D", false, "2697K00", "mechanik", "3VX", "4", "20", "X",
              {{"p1101_01", 10},
               {"p1101_02", 4},
               {"p1101_03", 1},
               {"p1101_05", 2},
               {"p1101_19", 3},
               {"p1101_23", 5}});
        field("100000001", "431", "D", false, "3178H00", "kuchár", "2VX", "3", "30", "A",
              {{"p1101_01", 6}});
        // Kind 9ZZ is not in the list, so this pupil is missing from every row of a group, even by
        // language or length, whose codes are known.
        field("100000001", "431", "D", false, "2697K00", "mechanik", "9ZZ", "4", "20", "X",
              {{"p1101_01", 1}, {"p1101_05", 1}});
        // The sums of the three records above: 10 + 6 + 1 = 17 pupils, and 2 + 1 = 3 in p1101_05.
        // They are written out by hand, so a change to a field record has to be carried over here.
        total("100000001", "431", "D", false,
              {{"p1101_01", 17},
               {"p1101_02", 4},
               {"p1101_03", 1},
               {"p1101_05", 3},
               {"p1101_19", 3},
               {"p1101_23", 5}});
        field("100000001", "431", "D", true, "2697K00", "mechanik", "3VX", "4", "20", "A",
              {{"p1101_01", 2}, {"p1101_05", 1}});
        total("100000001", "431", "D", true, {{"p1101_01", 2}, {"p1101_05", 1}});
        // School 2, of kind "500" itself, day form ordinary classes.
        field("100000002", "500", "D", false, "3178H00", "kuchár", "2VX", "3", "30", "A",
              {{"p1101_01", 5}, {"p1101_05", 2}});
        total("100000002", "500", "D", false, {{"p1101_01", 5}, {"p1101_05", 2}});
        // School 3, a special school (kind 571), external form.
        field("100000003", "571", "E", false, "2697K00", "mechanik", "3VX", "4", "20", "A",
              {{"p1101_01", 4}, {"p1101_05", 1}});
        total("100000003", "571", "E", false, {{"p1101_01", 4}, {"p1101_05", 1}});
        // School 4 is not selected.
        field("100000004", "431", "D", false, "2697K00", "mechanik", "3VX", "4", "20", "X",
              {{"p1101_01", 100}, {"p1101_05", 100}});
        total("100000004", "431", "D", false, {{"p1101_01", 100}, {"p1101_05", 100}});
        // School 4 is left out. Its figures of 100 are far above the others, so they would stand
        // out in any row they reached.
        for (const char* s : {"100000001", "100000002", "100000003"}) add("pom", {{"kodsko", s}});
    }

    void field(const std::string& kodsko, const std::string& druhsk, const std::string& formas,
               bool special, const std::string& a, const std::string& b, const std::string& c,
               const std::string& d, const std::string& e, const std::string& postih,
               const std::map<std::string, int>& values) {
        // Fields not in `values` are left unset. The codes p1100_c, p1100_d and p1100_e come out
        // in the sheets as the kind, the length and the language.
        Record r = {{"kodsko", kodsko}, {"druhsk", druhsk},
                    {"formas", formas}, {"special", std::int64_t(special)},
                    {"p1100_a", a},     {"p1100_b", b},
                    {"p1100_c", c},     {"p1100_d", d},
                    {"p1100_e", e},     {"postih", postih}};
        for (const auto& [f, v] : values) r[f] = std::int64_t(v);
        add("bqnc", r);
    }
    void total(const std::string& kodsko, const std::string& druhsk, const std::string& formas,
               bool special, const std::map<std::string, int>& values) {
        // These placeholder codes reach the sheet: a "celkom" row shows "xx" for the language, "x
        // ročné" for the length and "xxxxxxx spolu" for the field.
        field(kodsko, druhsk, formas, special, "xxxxxxx", "spolu", "xxx", "x", "xx", "X", values);
    }

    static std::string kind(const std::string& code, const std::string& name) {
        return code + " " + padded(name, 60);
    }
    // The name shown for a total record's code, which is in no code list.
    const std::string blank60 = std::string(60, ' ');
};

// The first block's rows by form and class: the kinds and the "celkom" row of the total records.
TEST_F(Pupils, ByKindLanguageLengthAndDisability) {
    ASSERT_TRUE(outputs::ANALYT2(program, dir / "AN2a.xlsm")) << ui.messages().front();
    auto book = saved("AN2a.xlsm");
    EXPECT_EQ(book.active_sheet().name(), "Anal 2");
    Sheet& s = book.sheet("Anal 2");
    EXPECT_EQ(s.value("H1"), Value(3.0));
    EXPECT_EQ(s.value("A4"), text(padded("1xx Bratislavský kraj", 35)));
    for (const char* cell : {"D4", "H4", "M4"})
        EXPECT_EQ(s.value(cell), text(padded("0xx Všetky", 35)));
    EXPECT_EQ(s.value("A19"),
              text("Podľa jednotlivých druhov štúdia, vyučovacieho jazyka odboru, dĺžky štúdia, "
                   "postihu a v kombinácii druh štúdia + jazyk odboru, druh štúdia + dĺžka, druh "
                   "štúdia + postih"));
    EXPECT_EQ(s.selected(), (platform::sheet::CellRef{8, 1}));

    // Block 1 by kind: E and F the pupils and girls, G row 1102, W new entrants.
    expect_row(s, 25, {"Denné", "bežné", kind("2VX", "stredné"), ""}, {11, 0});
    expect_row(s, 26, {"Denné", "bežné", kind("3VX", "odborné"), ""}, {10, 4});
    // The total records give 17 + 5 = 22, one more than the 11 and 10 above, because they include
    // the pupil of the unlisted kind. The row is not a sum of the rows over it.
    expect_row(s, 27, {"Denné", "bežné", "celkom", ""}, {22, 4});
    expect_row(s, 28, {"Denné", "špeciál.T", kind("3VX", "odborné"), ""}, {2, 0});
    expect_row(s, 29, {"Denné", "špeciál.T", "celkom", ""}, {2});
    expect_row(s, 30, {"Exter", "bežné", kind("3VX", "odborné"), ""}, {4});
    expect_row(s, 31, {"Exter", "bežné", "celkom", ""}, {4});
    // Column E holds p1101_01, so W, 18 columns on, holds p1101_19, which is 3 for school 1 alone.
    EXPECT_EQ(s.value("W26"), Value(3.0));
    EXPECT_EQ(s.value("W27"), Value(3.0));
    // Each block has seven rows (three for the ordinary day classes, two for the special ones, two
    // for the external form) and two empty rows after them, so the blocks start nine rows apart:
    // 25, 34, 43 and on to 88.
    expect_empty_rows(s, 32, 33);
    expect_formats(s, 24, {25, 26, 27, 28, 29, 30, 31}, {27, 29, 31});
    // Block 2 by language, block 3 by length: the total records' texts sort last.
    expect_row(s, 34, {"Denné", "bežné", "20 " + padded("slovenský", 60), ""}, {10});
    expect_row(s, 35, {"Denné", "bežné", "30 " + padded("maďarský", 60), ""}, {11});
    expect_row(s, 36, {"Denné", "bežné", "celkom", ""}, {22});
    expect_row(s, 43, {"Denné", "bežné", "3 ročné", ""}, {11});
    expect_row(s, 44, {"Denné", "bežné", "4 ročné", ""}, {10});
    expect_row(s, 45, {"Denné", "bežné", "celkom", ""}, {22});
    // Block 4 by disability: none first, under an empty code.
    expect_row(s, 52, {"Denné", "bežné", "  bez postihu", ""}, {10});
    expect_row(s, 53, {"Denné", "bežné", "A " + padded("mentálne", 60), ""}, {11});
    expect_row(s, 54, {"Denné", "bežné", "celkom", ""}, {22});
    // Two keys: the "celkom" row shows the total records' own second key.
    expect_row(s, 61, {"Denné", "bežné", kind("2VX", "stredné"), "30 " + padded("maďarský", 60)},
               {11});
    expect_row(s, 63, {"Denné", "bežné", "celkom", "xx " + blank60}, {22});
    expect_row(s, 72, {"Denné", "bežné", "celkom", "x ročné"}, {22});
    // Kind and length share column C here, and the language takes column D.
    expect_row(s, 79, {"Denné", "bežné", "2VX 3 ročné", "30 " + padded("maďarský", 60)}, {11});
    expect_row(s, 81, {"Denné", "bežné", "celkom", "xx " + blank60}, {22});
    expect_row(s, 88, {"Denné", "bežné", kind("2VX", "stredné"), "A " + padded("mentálne", 60)},
               {11});
    // Column D has a small x and a blank name, although the total records are stored with postih
    // X.
    expect_row(s, 90, {"Denné", "bežné", "celkom", "x " + blank60}, {22});
    expect_row(s, 94, {"Exter", "bežné", "celkom", "x " + blank60}, {4});
    expect_empty_rows(s, 95, 97);
}

// Kinds whose codes differ in case are rows apart, in the collation's order, not the bytes'.
TEST_F(Pupils, KindsApartByCaseInTheCollationsOrder) {
    // Three more kinds for the external form of school 3, with one pupil each. 2vx differs only in
    // case from 2VX, which is in the list already.
    for (const char* kod : {"2VY", "2vx", "2vy"}) {
        code(data::CodeList::druhst, kod, "iné");
        field("100000003", "571", "E", false, "2697K00", "mechanik", kod, "4", "20", "A",
              {{"p1101_01", 1}});
    }
    ASSERT_TRUE(outputs::ANALYT2(program, dir / "AN2a.xlsm"));
    auto book = saved("AN2a.xlsm");
    Sheet& s = book.sheet("Anal 2");
    // By bytes 2VY would come first, since capitals sort before small letters. The collation
    // compares the letters first and lets case decide only between equals, so 2vx precedes 2vy and
    // 2vy precedes 2VY. The external rows start at 30, after the five day form rows.
    expect_row(s, 30, {"Exter", "bežné", kind("2vx", "iné"), ""}, {1});
    expect_row(s, 31, {"Exter", "bežné", kind("2vy", "iné"), ""}, {1});
    expect_row(s, 32, {"Exter", "bežné", kind("2VY", "iné"), ""}, {1});
    expect_row(s, 33, {"Exter", "bežné", kind("3VX", "odborné"), ""}, {4});
    // Still 4, although the kinds above add up to 7: the total record was not changed, and this
    // row is read from it.
    expect_row(s, 34, {"Exter", "bežné", "celkom", ""}, {4});
}

TEST_F(Pupils, ByLevelAndFieldGroup) {
    ASSERT_TRUE(outputs::ANALYT3(program, dir / "AN2b.xlsm"));
    auto book = saved("AN2b.xlsm");
    Sheet& s = book.sheet("Anal 2");
    EXPECT_EQ(s.value("A19"),
              text("Podľa 5. pozície v kóde odboru, skupiny odborov,  kombinácia s druhom štúdia"));
    // The field with a kind missing from its list is left out of every row but "celkom".
    expect_row(s, 25, {"Denné", "bežné", "odbor xxxxH/xx", ""}, {11});
    expect_row(s, 26, {"Denné", "bežné", "odbor xxxxK/xx", ""}, {10});
    expect_row(s, 27, {"Denné", "bežné", "celkom", ""}, {22});
    // The fifth character of xxxxxxx is an x as well, so the total records show a level of x in
    // the second key.
    expect_row(s, 36, {"Denné", "bežné", "celkom", "odbor xxxxx/xx"}, {22});
    expect_row(s, 43, {"Denné", "bežné", "26 " + padded("Elektrotechnika", 80), ""}, {10});
    expect_row(s, 44, {"Denné", "bežné", "31 " + padded("Textil", 80), ""}, {11});
    expect_row(s, 45, {"Denné", "bežné", "celkom", ""}, {22});
    expect_row(s, 52, {"Denné", "bežné", "odbor xxxxH/xx", "31 " + padded("Textil", 80)}, {11});
    expect_row(s, 54, {"Denné", "bežné", "celkom", "xx " + std::string(80, ' ')}, {22});
    expect_row(s, 61, {"Denné", "bežné", kind("2VX", "stredné"), "31 " + padded("Textil", 80)},
               {11});
    expect_formats(s, 24, {25, 26, 27, 52, 53, 54}, {27, 54});
}

TEST_F(Pupils, ByFieldOfStudy) {
    ASSERT_TRUE(outputs::ANALYT4(program, dir / "AN2c.xlsm"));
    auto book = saved("AN2c.xlsm");
    Sheet& s = book.sheet("Anal 2");
    EXPECT_EQ(s.value("A19"), text("Podľa jednotlivých odborov"));
    // Pupils and girls of 2697K00 in the listed kind only; the eleventh pupil, of kind 9ZZ, is
    // found just in the 22 of the "celkom" row.
    expect_row(s, 25, {"Denné", "bežné", "2697K00 " + padded("mechanik", 80), ""}, {10, 4});
    expect_row(s, 26, {"Denné", "bežné", "3178H00 " + padded("kuchár", 80), ""}, {11, 0});
    expect_row(s, 27, {"Denné", "bežné", "celkom", ""}, {22, 4});
    expect_row(s, 36, {"Denné", "bežné", "celkom", "xxxxxxx " + padded("spolu", 80)}, {22});
    expect_empty_rows(s, 41, 43);
}

TEST_F(Pupils, IntegratedAndPlacedPupils) {
    // The last argument picks the table: 1 the integrated pupils, 0 the placed ones. Both are made
    // from the same records and use the sheet name "Anal 3".
    ASSERT_TRUE(outputs::ANALYT5(program, dir / "AN3a.xlsm", 1));
    ASSERT_TRUE(outputs::ANALYT5(program, dir / "AN3b.xlsm", 0));
    auto integrated = saved("AN3a.xlsm");
    auto placed = saved("AN3b.xlsm");
    Sheet& a = integrated.sheet("Anal 3");
    Sheet& b = placed.sheet("Anal 3");
    EXPECT_EQ(integrated.active_sheet().name(), "Anal 3");
    EXPECT_EQ(a.value("A19"),
              text("Individuálne integrovaní žiaci podľa druhu štúdia a postihnutia"));
    EXPECT_EQ(b.value("A19"), text("Zaradení žiaci s iným postihnutím než je postih špeciálnej "
                                   "školy (triedy) podľa druhu štúdia a postihnutia"));
    // Only the records with gifted pupils: the ordinary classes of school 1 (kind 431); school
    // 2 (kind "500") is in neither table; its special classes and school 3 are placed pupils.
    expect_row(a, 25, {"Denné", "ind.integr.", kind("3VX", "odborné"), "intelektovo nadaní"}, {2});
    // 3 and not 2: the total record also holds the pupil of the unlisted kind.
    expect_row(a, 26, {"Denné", "ind.integr.", "celkom", "intelektovo nadaní"}, {3});
    expect_empty_rows(a, 27, 60);  // the eight categories without pupils: empty blocks
    expect_row(b, 25, {"Denné", "zaradení", kind("3VX", "odborné"), "intelektovo nadaní"}, {1});
    expect_row(b, 26, {"Denné", "zaradení", "celkom", "intelektovo nadaní"}, {1});
    expect_row(b, 27, {"Exter", "zaradení", kind("3VX", "odborné"), "intelektovo nadaní"}, {1});
    expect_row(b, 28, {"Exter", "zaradení", "celkom", "intelektovo nadaní"}, {1});
    expect_empty_rows(b, 29, 60);
    expect_formats(b, 24, {25, 26, 27, 28}, {26, 28});
}

TEST_F(Pupils, RepeatersAndPractice) {
    ASSERT_TRUE(outputs::ANALYT6(program, dir / "AN3c.xlsm"));
    ASSERT_TRUE(outputs::ANALYT7(program, dir / "AN4.xlsm"));
    auto repeaters = saved("AN3c.xlsm");
    auto practice = saved("AN4.xlsm");
    Sheet& r = repeaters.sheet("Anal 3");
    Sheet& p = practice.sheet("Anal 4");
    EXPECT_EQ(repeaters.active_sheet().name(), "Anal 3");
    EXPECT_EQ(practice.active_sheet().name(), "Anal 4");
    EXPECT_EQ(r.value("A19"), text("Opakujúci žiaci podľa druhu štúdia"));
    EXPECT_EQ(p.value("A19"), text("Žiaci v odbornom výcviku, praxi podľa druhu štúdia"));
    // The figure is p1101_03, which only the 3VX record of school 1 has. Kinds without repeaters
    // get no row, so the table is just these two rows.
    expect_row(r, 25, {"Denné", "bežné", kind("3VX", "odborné"), ""}, {1, 0});
    expect_row(r, 26, {"Denné", "bežné", "celkom", ""}, {1, 0});
    expect_empty_rows(r, 27, 30);
    // Practice: E p1101_01, F to L columns 23 to 29, M column 34.
    expect_row(p, 25, {"Denné", "bežné", kind("2VX", "stredné"), ""}, {11, 0});
    // Nine numbers fill E to M: the 10 pupils, the 5 of p1101_23, and 0 for the columns the record
    // leaves unset.
    expect_row(p, 26, {"Denné", "bežné", kind("3VX", "odborné"), ""}, {10, 5, 0, 0, 0, 0, 0, 0, 0});
    expect_row(p, 27, {"Denné", "bežné", "celkom", ""}, {22, 5});
    expect_row(p, 28, {"Denné", "špeciál.T", kind("3VX", "odborné"), ""}, {2});
    expect_row(p, 31, {"Exter", "bežné", "celkom", ""}, {4});
    // M is the last column of this table, so N has to stay without a value.
    EXPECT_EQ(p.value("N26"), Value());
    expect_formats(p, 24, {25, 26, 27, 28, 29, 30, 31}, {27, 29, 31});
}

}  // namespace
