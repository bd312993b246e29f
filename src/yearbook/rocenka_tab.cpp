// The regular yearbook tables tab1 to tab8 (day form), tab10 and tab11 (external form).

#include <stdexcept>

#include "data/cells.h"
#include "data/vocab.h"
#include "yearbook/rocenka.h"

namespace yearbook {

namespace {

using platform::table::bound;
using platform::table::bound_list;
using platform::table::Sql;

// Describes the regular and special yearbook tables as data: where each block starts, which
// records each selection takes and which aggregate fills which column. No query runs here. Small
// helpers assemble SQL fragments, `Builder` keeps the shared conditions and lists, and its table
// methods combine them into `Table` values. The special tables reuse several regular ones with
// another filter, and their conditions name the alias `s`, which the scope's join has to supply.
// `regular_tables` and `special_tables` build their lists once on first use, and `yearbook_table`
// searches both by procedure name.
std::string f(const std::string& field) {
    return "t." + field;
}
// The arguments are table, row and column, in that order. As all three are plain integers, a
// swapped pair compiles and silently names another field.
std::string cell(int table, int row, int column) {
    return f(data::cell_name(table, row, column));
}

// The expression is pasted into the SQL as it stands, so it may be arithmetic such as `a + b`, but
// it must come from this code and not from input. Texts go through `equals` and are bound.
ValueColumn sum(int column, const std::string& expression) {
    return {column, Sql("sum(" + expression + ")")};
}
// Sums of consecutive fields from s<first>.
std::vector<ValueColumn> sums(int first, const std::vector<std::string>& expressions) {
    std::vector<ValueColumn> out;
    // The position in the list decides the column: sums(3, {x, y}) fills s3 with x and s4 with y.
    for (const auto& e : expressions) out.push_back(sum(first++, e));
    return out;
}
// Each value carries its own column number, so joining two lists moves no column. This allows
// gaps, as in the fifth block of `tab3`.
std::vector<ValueColumn> operator+(std::vector<ValueColumn> a, const std::vector<ValueColumn>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// 1 per school that has a qualifying record.
ValueColumn schools(int column) {
    // Counts distinct schools because `bqnc` can hold several records for one school, one for each
    // field of study beside the total.
    return {column, "count(DISTINCT t.kodsko)"};
}
// 1 per record that meets the condition, else 0.
ValueColumn count_if(int column, const Sql& condition) {
    // The condition stands alone between WHEN and THEN, so one containing OR needs no brackets
    // here. A condition that comes out NULL falls to ELSE and counts 0.
    return {column, Sql("sum(CASE WHEN ") + condition + Sql(" THEN 1 ELSE 0 END)")};
}
// The expression equals the text, bound.
Sql equals(const char* expression, const std::string& text) {
    return Sql(expression) + Sql(" = ") + bound(text);
}

// An empty side drops out, so no dangling AND is left. Neither side is put in brackets, so a
// condition containing OR must bring its own, as `language_like` does.
Sql both(const Sql& a, const Sql& b) {
    return a.empty() ? b : b.empty() ? a : a + Sql(" AND ") + b;
}

// Unlike with the value columns, order matters here: once the joined list goes through `sums`, the
// place of an expression is its column.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The pieces of the selections and the tables made of them; built when first asked for, so that
// no other file's start-up order matters.
struct Builder {
    // The length of study of the eight-year programmes.
    static constexpr const char* eight_years = "8";
    // Members are initialised in the order they are declared, so a condition must stand below
    // those it is built from: `day_ordinary` reads `day`, `other_language` reads the two language
    // tests and `day_same_flag` reads `same_flag`. Moving one above its source would read an `Sql`
    // that isn't constructed yet.
    const Sql day = equals("t.formas", data::day_form);
    const Sql day_ordinary = day + Sql(" AND t.special = 0");
    const Sql external = equals("t.formas", data::external_form);
    const Sql in_operation_condition =
        Sql("sk_eq(t.pozn, ") + bound(std::string(data::in_operation)) + Sql(")");
    // The school total record of table 11 and the field-of-study records.
    const Sql total_x = equals("substr(t.p1100_a, 1, 1)", data::school_total_prefix);
    // `total_x` and `field_record` look at the first character of p1100_a and exclude each other,
    // while `total_condition` compares the whole code. Summing without one of them would add a
    // school's total record to its field records.
    const Sql total_condition = equals("t.p1100_a", data::school_total_code());
    const Sql field_record =
        Sql("substr(t.p1100_a, 1, 1) <> ") + bound(std::string(data::school_total_prefix));
    // A record without pupils adds nothing to a sum, but it would still make its school count in
    // `schools` and could bring a row of zeros into a block.
    const Sql pupils_condition = "t.p1101_01 > 0";

    // The field language of table 11 by its first character; the total records' is "x".
    static constexpr const char* field_languages[] = {"2", "3", "4", "x"};
    Sql field_language(char first) const {
        return equals("substr(t.p1100_e, 1, 1)", std::string(1, first));
    }
    // The "x" in the list keeps the total records out of this remainder. Without it their pupils
    // would be added to the column for other languages.
    const Sql other_field_language =
        Sql("substr(t.p1100_e, 1, 1) NOT IN (") + bound_list(field_languages) + Sql(")");

    // The school's language for the column-10 classes; "23x" and "24x" go with "230" and "240".
    static Sql language_like(const char* first_two, const char* first) {
        // The outer brackets are needed because callers put AND after the test or NOT before it.
        // With "23" and "3", the codes "230", "235" and "300" match, while "200" and "240" do not.
        return Sql("(") + equals("substr(t.vyujaz, 1, 2)", first_two) + Sql(" OR ") +
               equals("substr(t.vyujaz, 1, 1)", first) + Sql(")");
    }
    const Sql hungarian_like = language_like("23", "3");
    const Sql ukrainian_like = language_like("24", "4");
    // The two tests can't both hold, since they ask for different beginnings, so with this
    // remainder each language code falls into exactly one of the three classes. "200", for
    // example, lands here.
    const Sql other_language = Sql("NOT ") + hungarian_like + Sql(" AND NOT ") + ukrainian_like;

    // The kinds of study in the order of the kind blocks.
    const std::vector<std::string> kind_order = {"3G8", "3G6", "3GX", "3VX", "4VX",
                                                 "5VX", "6V8", "6VX", "2VX", "1PX"};
    Sql kind_is(const std::string& kind) const { return equals("t.p1100_c", kind); }

    // Table 11 pairs: the all-years row, then years 1 .. `years`, columns `all` and `all` + 1.
    std::vector<std::string> year_pairs(int all, int years) const {
        // year_pairs(3, 8) takes rows 1 to 9 with columns 3 and 4 of each, row by row, which makes
        // 18 expressions. Row 1 is the all-years row, hence the extra step in the loop bound.
        std::vector<std::string> out;
        for (int row = 1; row <= 1 + years; ++row) {
            out.push_back(cell(11, row, all));
            out.push_back(cell(11, row, all + 1));
        }
        return out;
    }
    std::vector<std::string> pair(int table, int row, int column) const {
        return {cell(table, row, column), cell(table, row, column + 1)};
    }
    // Both ends are included: columns 1 to 8 give eight expressions. A `first` greater than `last`
    // gives none.
    std::vector<std::string> cells(int table, int row, int first, int last) const {
        std::vector<std::string> out;
        for (int c = first; c <= last; ++c) out.push_back(cell(table, row, c));
        return out;
    }

    // Column-10 classes of row 0712 by the school's language (Tab3 block 1, Tab10).
    std::vector<Selection> column10_partials(const std::string& from, const Sql& where) const {
        // Splits column 9 of row 0712 into the part outside column 10 (s10) and the column-10 part
        // by language (s11 to s13). With 12 in column 9, 5 in column 10 and the language "230",
        // s10 gets 7 and s11 gets 5. The parts need separate selections because each filters the
        // records differently.
        const std::string classes = cell(7, 12, 10);
        const std::string others = cell(7, 12, 9) + " - " + classes;
        const Sql with_classes = Sql(" AND " + classes + " > 0");
        return {
            {from, both(where, Sql(others + " > 0")), {sum(10, others)}},
            {from, both(where, hungarian_like + with_classes), {sum(11, classes)}},
            {from, both(where, ukrainian_like + with_classes), {sum(12, classes)}},
            {from, both(where, other_language + with_classes), {sum(13, classes)}},
        };
    }

    // Tab4 block 2 and Tab11 block 2: pupils by the language of the field of study.
    std::vector<Selection> field_language_block(const std::string& from, const Sql& where) const {
        // The selections fill s1 to s8 in pairs, for "2", "3", "4" and the remaining languages.
        // The first one asks for a field record instead of for pupils, so a group whose "2"
        // records have no pupils can still yield a row of zeros.
        const auto pupils = pair(11, 1, 1);
        return {
            {from, both(where, field_record + " AND " + field_language('2')), sums(1, pupils)},
            {from, both(where, field_language('3') + " AND " + pupils_condition), sums(3, pupils)},
            {from, both(where, field_language('4') + " AND " + pupils_condition), sums(5, pupils)},
            {from, both(where, other_field_language + " AND " + pupils_condition), sums(7, pupils)},
        };
    }

    Table tab1() const {
        const std::string with_a = "bqn t JOIN bqna a ON a.kodsko = t.kodsko";
        const std::string c = "bqnc t";
        Block schools_block{1, 8, {}};
        // The selections of a block fill different columns of the same rows. The first takes s1
        // and s4 to s6 from the school records joined with `bqna`, so a school without a `bqna`
        // record is not counted there. The others count schools through `bqnc` into s2, s3, s8 and
        // s7.
        schools_block.selections = {
            {with_a,
             in_operation_condition,
             {count_if(1, "1"), count_if(4, "t.formas3 = 1 AND a.p0201_05 > 0"),
              count_if(5, "t.formas4 = 1 AND a.p0202_05 > 0"),
              count_if(6, "t.formas5 = 1 AND a.p0203_05 > 0")}},
            {c, total_x + " AND " + day + " AND " + pupils_condition, {schools(2)}},
            {c, total_x + " AND " + external + " AND " + pupils_condition, {schools(3)}},
            {c, total_x + " AND t.special = 1 AND " + pupils_condition, {schools(8)}},
            {c,
             field_record + " AND " + day + " AND " + equals("t.p1100_d", eight_years) + " AND " +
                 pupils_condition,
             {schools(7)}},
        };
        struct Language {
            int column;
            Sql condition;
        };
        // These codes lie between "200" and "400" but end in 9 or 0, so no column from 2 to 12
        // takes them. Without the list they would be missing from s13 as well.
        static constexpr const char* other_languages[] = {"209", "260", "270"};
        // Columns 2 to 6 compare the whole code and columns 7 to 12 only its third character, in
        // the order 1, 2, 5, 6, 3, 4. A column can't be worked out from the digit. "235", for
        // example, counts in s9.
        const std::vector<Language> languages = {
            {2, equals("t.vyujaz", "200")},
            {3, equals("t.vyujaz", "230")},
            {4, equals("t.vyujaz", "240")},
            {5, equals("t.vyujaz", "300")},
            {6, equals("t.vyujaz", "400")},
            {7, equals("substr(t.vyujaz, 3, 1)", "1")},
            {8, equals("substr(t.vyujaz, 3, 1)", "2")},
            {9, equals("substr(t.vyujaz, 3, 1)", "5")},
            {10, equals("substr(t.vyujaz, 3, 1)", "6")},
            {11, equals("substr(t.vyujaz, 3, 1)", "3")},
            {12, equals("substr(t.vyujaz, 3, 1)", "4")},
            {13, Sql("t.vyujaz < ") + bound(std::string("200")) + Sql(" OR t.vyujaz > ") +
                     bound(std::string("400")) + Sql(" OR t.vyujaz IN (") +
                     bound_list(other_languages) + Sql(")")},
        };
        // All thirteen counts come from one pass over the school records, since the conditions sit
        // inside the aggregates and not in the filter. s1 counts each school record in operation,
        // whatever its language.
        Selection by_language{"bqn t", in_operation_condition, {count_if(1, "1")}};
        for (const auto& l : languages)
            by_language.values.push_back(count_if(l.column, l.condition));
        return {"tab1", "Tab1", 13, {schools_block, {40, 46, {by_language}}}};
    }

    Table tab2() const {
        // The filter of this selection is empty, so the records are limited only by what the scope
        // of the run adds.
        std::vector<std::string> classrooms;
        for (int r = 1; r <= 5; ++r) classrooms.push_back(cell(5, r, 1));
        return {"tab2", "Tab2", 5, {{1, 6, {{"bqna t", "", sums(1, classrooms)}}}}};
    }

    Table tab3() const {
        const std::string from = "bqnb t";
        auto classes = [](int row) { return cell(7, row, 9); };
        auto years = [this](int row, int first, int last) { return cells(7, row, first, last); };
        // Builds the filter of a block from the class counts it shows: rows {2, 3} give "a + b >
        // 0", where addition binds before the comparison. Records without such classes then bring
        // no rows of zeros into the block. The order of the rows has no effect here, unlike in the
        // column lists.
        auto positive = [&](const std::vector<int>& rows) {
            std::string sum;
            for (int r : rows) sum += (sum.empty() ? "" : " + ") + classes(r);
            return day_ordinary + Sql(" AND " + sum + " > 0");
        };
        Block total{
            1, 5, {{from, day_ordinary, sums(1, std::vector{classes(12)} + years(12, 1, 8))}}};
        // The total block fills s1 to s9 itself, and the partial selections continue at s10.
        // Another column in the first list would collide with them.
        for (auto& s : column10_partials(from, day_ordinary)) total.selections.push_back(s);
        const std::string sums_0709_0710 = classes(9) + " + " + classes(10);
        // In the fourth block row 8 stands before row 7, and the columns follow that order. The
        // fifth block fills s1 to s13 and then s15 and s16; s14 gets no value and counts 0, which
        // makes this the widest block with 16 columns.
        return {
            "tab3",
            "Tab3",
            16,
            {total,
             {37, 41, {{from, positive({1}), sums(1, std::vector{classes(1)} + years(1, 1, 8))}}},
             {73,
              77,
              {{from, positive({2, 3}),
                sums(1, std::vector{classes(2)} + years(2, 1, 6) + std::vector{classes(3)} +
                            years(3, 1, 5))}}},
             {109,
              113,
              {{from, positive({4, 7, 8}),
                sums(1, std::vector{classes(4)} + years(4, 1, 5) + std::vector{classes(8)} +
                            years(8, 1, 3) + std::vector{classes(7)} + years(7, 1, 3))}}},
             {145,
              149,
              {{from, positive({5, 6}),
                sums(1, std::vector{classes(5)} + years(5, 1, 8) + std::vector{classes(6)} +
                            years(6, 1, 3)) +
                    sums(15, years(6, 5, 6))}}},
             {181,
              185,
              {{from, positive({9, 10, 11}),
                sums(1, {sums_0709_0710, cell(7, 9, 1) + " + " + cell(7, 10, 1),
                         cell(7, 9, 2) + " + " + cell(7, 10, 2), cell(7, 9, 3), cell(7, 9, 4),
                         classes(11)}) +
                    sums(7, years(11, 1, 3))}}}}};
    }

    Table tab4() const {
        const std::string from = "bqnc t";
        const auto pupils = year_pairs(1, 8);
        std::vector<Block> blocks = {
            {1, 6, {{from, day_ordinary + " AND " + total_condition, sums(1, pupils)}}},
            {38, 42, field_language_block(from, day_ordinary)},
        };
        // The ten kind blocks start at rows 75, 112 and so on up to 408, each 37 rows after the
        // last and with its data five rows below the heading. The next block is fixed at 445,
        // which is 75 + 10 * 37, so an eleventh kind would land on it.
        int heading = 75;
        for (const auto& kind : kind_order) {
            blocks.push_back(
                {heading,
                 heading + 5,
                 {{from, day_ordinary + " AND " + kind_is(kind) + " AND " + pupils_condition,
                   sums(1, pupils)}}});
            heading += 37;
        }
        blocks.push_back(
            {445,
             450,
             {{from,
               day_ordinary + " AND " + total_condition + Sql(" AND " + cell(11, 1, 3) + " > 0"),
               sums(1, year_pairs(3, 8))}}});
        blocks.push_back(
            {482,
             487,
             {{from, day_ordinary + " AND " + total_condition, sums(1, cells(11, 1, 23, 29))}}});
        return {"tab4", "Tab4", 18, blocks};
    }

    Table tab5() const {
        const std::string from = "bqnc t";
        // `column` is the first of two neighbouring fields in row 1 of table 11: 19 gives 19 and
        // 20, 21 gives 21 and 22. The totals take s1 and s2 and the ten kinds s3 to s22, which
        // uses up `value_column_count`; another kind would have no columns left.
        auto block = [&](int heading, int k, int column) {
            const auto entrants = pair(11, 1, column);
            Block b{
                heading, k, {{from, day_ordinary + " AND " + total_condition, sums(1, entrants)}}};
            int s = 3;
            for (const auto& kind : kind_order) {
                b.selections.push_back(
                    {from, day_ordinary + " AND " + kind_is(kind), sums(s, entrants)});
                s += 2;
            }
            return b;
        };
        return {"tab5", "Tab5", 22, {block(1, 7, 19), block(39, 45, 21)}};
    }

    Table tab6() const {
        const std::string p0910 = cell(9, 10, 1), p1000 = cell(10, 0, 1);
        std::vector<std::string> rows0901_0909;
        for (int r = 1; r <= 9; ++r) rows0901_0909.push_back(cell(9, r, 1));
        // s1 is the sum of the two parts shown alone in s2 and s12. Between them s3 to s11 hold
        // rows 1 to 9 of table 09, and s13 closes the row.
        return {"tab6",
                "Tab6",
                13,
                {{1,
                  7,
                  {{"bqnb t", day_ordinary,
                    sums(1, std::vector{p0910 + " + " + p1000, p0910} + rows0901_0909 +
                                std::vector{p1000, cell(10, 0, 3)})}}}}};
    }

    Table tab7() const {
        // The subtracted cell is also the last of the cells that follow, so s1 is the joint figure
        // of tables 09 and 10 without what s9 shows.
        const std::string learners =
            cell(9, 10, 1) + " + " + cell(10, 0, 1) + " - " + cell(8, 12, 8);
        return {
            "tab7",
            "Tab7",
            9,
            {{1,
              6,
              {{"bqnb t", day_ordinary, sums(1, std::vector{learners} + cells(8, 12, 1, 8))}}}}};
    }

    Table tab8() const {
        // Each row gives two neighbouring columns, and the list order is the column order: in the
        // first block row 11 comes after row 14 and fills s11 and s12.
        auto staff = [this](const std::vector<int>& rows) {
            std::vector<std::string> out;
            for (int r : rows) out = out + pair(1, r, 1);
            return out;
        };
        return {"tab8",
                "Tab8",
                16,
                {{1, 6, {{"bqna t", "", sums(1, staff({1, 10, 12, 13, 14, 11}))}}},
                 {38, 43, {{"bqna t", "", sums(1, staff({2, 3, 4, 5, 6, 7, 8}))}}}}};
    }

    Table tab10() const {
        const std::string from = "bqnb t";
        Block block{1,
                    5,
                    {{from, external + Sql(" AND " + cell(7, 12, 9) + " > 0"),
                      sums(1, std::vector{cell(7, 12, 9)} + cells(7, 12, 1, 8))}}};
        // As in `tab3`, the first selection ends at s9 and the partials add s10 to s13, here over
        // the external form.
        for (auto& s : column10_partials(from, external)) block.selections.push_back(s);
        return {"tab10", "Tab10", 13, {block}};
    }

    Table tab11() const {
        const std::string from = "bqnc t";
        // Seven pairs for all years and years 1 to 6 fill s1 to s14, and the two further pairs
        // fill s15 to s18. Every total and kind block shares this list, so a change to it shifts
        // them together.
        const auto columns = year_pairs(1, 6) + pair(11, 1, 19) + pair(11, 1, 21);
        std::vector<Block> blocks = {
            {1, 6, {{from, external + " AND " + total_condition, sums(1, columns)}}},
            {38, 42, field_language_block(from, external)},
        };
        int heading = 75;
        for (const auto& kind : kind_order) {
            blocks.push_back({heading,
                              heading + 5,
                              {{from, external + " AND " + kind_is(kind), sums(1, columns)}}});
            heading += 37;
        }
        return {"tab11", "Tab11", 18, blocks};
    }

    // ---- The special tables, over the special-school selection `s` ----

    // The disability groups of the special tables' columns, in column order.
    const std::vector<std::string> disability_groups = {"N", "2", "3", "5", "M",
                                                        "S", "Z", "T", "8", "9"};
    // Lines of kinds of study, each one column (pair) of the special tables.
    struct KindLine {
        // `tab4sp` and `tab5sp` select records by these kinds, while `tab3sp` sums the table 07
        // rows beside them. Both lists of a line have to describe the same studies, or the tables
        // disagree.
        std::vector<std::string> kinds;
        std::vector<int> rows;  // the rows of table 07 that hold them
    };
    // The rows don't follow the position in the list: "4VX" is row 8 and "5VX" row 7. A line with
    // two kinds is added up into one column or pair.
    const std::vector<KindLine> kind_lines = {
        {{"3G8", "3G6"}, {1, 2}}, {{"3GX"}, {3}},           {{"3VX"}, {4}},     {{"4VX"}, {8}},
        {{"5VX"}, {7}},           {{"6VX", "6V8"}, {5, 6}}, {{"2VX"}, {9, 10}}, {{"1PX"}, {11}}};
    const Sql same_flag = "t.special = s.special";
    // Tests the joined selection row, not the record. It serves the `bqna` selections, which have
    // no condition on `t.special`.
    const Sql special_school = "s.special = 0";
    const Sql day_same_flag = same_flag + " AND " + day;

    static Sql kind_in(const std::vector<std::string>& kinds) {
        return Sql("t.p1100_c IN (") + bound_list(kinds) + Sql(")");
    }

    Table tab1sp() const {
        // The kind bound itself belongs to neither side, so a school of exactly that kind counts
        // in s1 but not in s2 or s3. The ten disability groups follow in s4 to s13.
        Selection rows{
            "bqn t",
            in_operation_condition,
            {count_if(1, "1"),
             count_if(2, Sql("s.druhsk > ") + bound(std::string(data::special_kind_bound))),
             count_if(3, Sql("s.druhsk < ") + bound(std::string(data::special_kind_bound)))}};
        int column = 4;
        for (const auto& d : disability_groups)
            rows.values.push_back(count_if(column++, equals("s.postih", d)));
        return {"tab1sp", "Tab1", 13, {{1, 8, {rows}}}};
    }

    Table tab2sp() const {
        std::vector<std::string> classrooms;
        for (int r = 1; r <= 5; ++r) classrooms.push_back(cell(5, r, 1));
        return {"tab2sp", "Tab2", 5, {{1, 6, {{"bqna t", special_school, sums(1, classrooms)}}}}};
    }

    Table tab3sp() const {
        // Each line becomes one expression, for example the classes of row 1 plus those of row 2
        // for the first. The eight lines fill s10 to s17, after the total and its eight cells, and
        // the second selection sets s18.
        std::vector<std::string> by_kind;
        for (const auto& line : kind_lines) {
            std::string sum;
            for (int r : line.rows) sum += (sum.empty() ? "" : " + ") + cell(7, r, 9);
            by_kind.push_back(sum);
        }
        return {"tab3sp",
                "Tab3",
                18,
                {{1,
                  7,
                  {{"bqnb t", same_flag,
                    sums(1, std::vector{cell(7, 12, 9)} + cells(7, 12, 1, 8) + by_kind)},
                   {"bqnb t", "t.special = 1", {sum(18, cell(7, 12, 9))}}}}}};
    }

    Table tab4sp() const {
        const std::string from = "bqnc t";
        const Sql totals = day_same_flag + " AND " + total_condition;
        const auto pupils = pair(11, 1, 1);
        // s19 and s20 repeat the all-years pair of s1 and s2 for the records with `t.special` = 1,
        // so they are a part of those columns and must not be added to them.
        Block by_year{1,
                      6,
                      {{from, totals, sums(1, year_pairs(1, 8))},
                       {from, totals + " AND t.special = 1", sums(19, pupils)}}};
        // The ten disability groups take two columns each, s1 to s20, and so set the table's
        // width. The kind block starts again at s1 and needs 16.
        Block by_disability{39, 44, {}};
        int column = 1;
        for (const auto& d : disability_groups) {
            by_disability.selections.push_back(
                {from, day_same_flag + " AND " + field_record + " AND " + equals("s.postih", d),
                 sums(column, pupils)});
            column += 2;
        }
        Block by_kind{77, 83, {}};
        column = 1;
        for (const auto& line : kind_lines) {
            by_kind.selections.push_back(
                {from, day_same_flag + " AND " + kind_in(line.kinds), sums(column, pupils)});
            column += 2;
        }
        return {
            "tab4sp",
            "Tab4",
            20,
            {by_year,
             by_disability,
             by_kind,
             {115,
              120,
              {{from, totals + Sql(" AND " + cell(11, 1, 3) + " > 0"), sums(1, year_pairs(3, 8))}}},
             {153, 159, {{from, totals, sums(1, cells(11, 1, 23, 29))}}}}};
    }

    Table tab5sp() const {
        const std::string from = "bqnc t";
        const Sql totals = day_same_flag + " AND " + total_condition;
        auto block = [&](int heading, int k, int column) {
            const auto pair_ = pair(11, 1, column);
            Block b{heading, k, {{from, totals, sums(1, pair_)}}};
            // The eight kind lines take s3 to s18, and the pair for `t.special` = 1 stands fixed
            // at s19 and s20. A ninth line would write into the same columns.
            int s = 3;
            for (const auto& line : kind_lines) {
                b.selections.push_back(
                    {from, day_same_flag + " AND " + kind_in(line.kinds), sums(s, pair_)});
                s += 2;
            }
            b.selections.push_back({from, totals + " AND t.special = 1", sums(19, pair_)});
            return b;
        };
        return {"tab5sp", "Tab5", 20, {block(1, 7, 19), block(39, 45, 21)}};
    }

    Table tab6sp() const {
        // Copies the regular table and replaces its filter, so a column changed in `tab6` changes
        // here too. This relies on `tab6` having a single block with a single selection; a second
        // one would keep the regular filter.
        Table t = tab6();
        t.procedure = "tab6sp";
        t.blocks[0].selections[0].where = same_flag;
        return t;
    }

    Table tab7sp() const {
        Table t = tab7();
        t.procedure = "tab7sp";
        t.blocks[0].selections[0].where = same_flag;
        return t;
    }

    Table tab8sp() const {
        Table t = tab8();
        t.procedure = "tab8sp";
        // Each copied block has one selection, whose empty filter is replaced here. The block
        // added below comes after this loop and therefore carries the condition itself.
        for (auto& b : t.blocks) b.selections[0].where = special_school;
        std::vector<std::string> teachers;
        // The four rows are read from columns 3 and 4, where the copied blocks read columns 1 and
        // 2, and give s1 to s8.
        for (int r : {1, 2, 6, 10}) teachers = teachers + pair(1, r, 3);
        t.blocks.push_back({75, 81, {{"bqna t", special_school, sums(1, teachers)}}});
        return t;
    }
};

}  // namespace

const std::vector<Table>& regular_tables() {
    static const Builder b;
    // The list is built on the first call and lives until the program ends, so references to its
    // tables stay valid. `b` has to be declared first, as the tables are made from it.
    static const std::vector<Table> all = {b.tab1(), b.tab2(), b.tab3(), b.tab4(),  b.tab5(),
                                           b.tab6(), b.tab7(), b.tab8(), b.tab10(), b.tab11()};
    return all;
}

const std::vector<Table>& special_tables() {
    static const Builder b;
    static const std::vector<Table> all = {b.tab1sp(), b.tab2sp(), b.tab3sp(), b.tab4sp(),
                                           b.tab5sp(), b.tab6sp(), b.tab7sp(), b.tab8sp()};
    return all;
}

// Returns a reference into one of the two static lists, so the caller owns nothing. The "sp"
// ending keeps the names of the lists apart. The field-of-study tables are in neither, so "tab9"
// or "tab12" ends in the exception.
const Table& yearbook_table(const std::string& procedure) {
    for (const auto* list : {&regular_tables(), &special_tables()})
        for (const Table& t : *list)
            if (t.procedure == procedure) return t;
    throw std::out_of_range("yearbook table " + procedure);
}

}  // namespace yearbook
