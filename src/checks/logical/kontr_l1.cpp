/*
 * Turns the plausibility conditions of tables 01 to 10 into a list of Rule values; no SQL runs
 * here. The table functions append to one shared Rules object, giving each rule a code, a source
 * part, the condition under which a record is reported and the columns that name the finding.
 * Conditions are put together from cell expressions on the record aliased t, partly through small
 * helpers that several tables share. Findings are appended rule by rule, so the order of the calls
 * in LOGIC1, and of the loops inside each function, fixes their order in the error table.
 */
#include "checks/logical/kontr_l1.h"

#include <fmt/format.h>

#include "checks/rule_pieces.h"
#include "data/cells.h"

namespace checks {

namespace {

using data::cell_name;
using data::column_designation;
using data::row_designation;

// ---- Conditions on the cells of one record --------------------------------------------------

// a / b with its fractional part; no value when b is not above 0, so no band test fires.
Sql quotient(const Sql& a, const Sql& b) {
    // The cast keeps the fraction: 4803 over 4 must give 1200.75 to count as above 1200, where
    // integer division would give 1200 and miss it. The CASE has no ELSE, so a divisor of 0 yields
    // NULL, and a comparison with NULL selects no record. The divisor follows the slash without
    // added brackets, so it has to be a single term.
    return Sql("(CASE WHEN ") + positive(b) + Sql(" THEN CAST(") + a + Sql(" AS REAL) / ") + b +
           Sql(" END)");
}

// Two cells of one row: "a op b".
struct CellTest {
    int a;
    const char* op;
    int b;
};

// A row family: one rule per row, reported when any of the tests holds.
struct RowFamily {
    const char* code;
    int table;
    int first_row;
    int last_row;
    // Joined by OR, so a row that meets several of the tests is still one finding.
    std::vector<CellTest> any_of;
};

Sql row_condition(const RowFamily& f, int row) {
    std::vector<Sql> tests;
    for (const CellTest& c : f.any_of)
        tests.push_back(compare(cell(f.table, row, c.a), c.op, cell(f.table, row, c.b)));
    return any(tests);
}

void row_family(Rules& r, char part, const RowFamily& f, const Columns& record) {
    // Both bounds are included, and each row becomes a rule of its own under the same code: L01001
    // over rows 1 to 14 adds 14 rules, told apart in the error table by riadok.
    for (int row = f.first_row; row <= f.last_row; ++row)
        r.add(f.code, source(part), row_condition(f, row),
              with(record, {riadok(row_designation(f.table, row))}));
}

// "column a > 0 and column b = 0" of a row.
Sql without_companion(int table, int row, int a, int b) {
    return all({positive(cell(table, row, a)), zero(cell(table, row, b))});
}
// "column a = column b and column a > 0" of a row.
Sql all_are_women(int table, int row, int a, int b) {
    // The second test keeps empty rows out; without it 0 = 0 would be reported.
    return all(
        {compare(cell(table, row, a), "=", cell(table, row, b)), positive(cell(table, row, a))});
}

// ---- Part A ---------------------------------------------------------------------------------

void table01_rules(Rules& r) {
    row_family(r, 'A', {"L01001", 1, 1, 14, {{1, "<", 2}, {1, "<", 3}, {3, "<", 4}}}, school());
    constexpr int total_rows[] = {1, 2, 6, 10};
    for (int c = 1; c <= 4; ++c) {
        std::vector<std::string> whole;
        for (int row : total_rows) whole.push_back(cell_name(1, row, c));
        // Row 11 is tested against rows 1, 2, 6 and 10 of the same column, so riadok carries the
        // column's designation. With 3, 2, 1 and 0 in those rows, 7 in row 11 is reported and 6 is
        // not.
        r.add("L01002", source('A'), compare(cell(1, 11, c), ">", sum("t", whole)),
              with(school(), {riadok(column_designation(c))}));
    }
    // A count of 3 in column 1 with nothing in column 2 still passes; 4 is reported.
    for (int row : {2, 6})
        r.add("L01003", source('A'),
              all({compare(cell(1, row, 1), ">", number(3)), zero(cell(1, row, 2))}),
              with(school(), {riadok(row_designation(1, row))}));
    struct Threshold {
        int row;
        int limit;
    };
    // The limits themselves are allowed: row 9 is reported from 4 on, row 11 from 3 on.
    for (Threshold th : {Threshold{9, 3}, Threshold{11, 2}})
        r.add("L01004", source('A'), compare(cell(1, th.row, 1), ">", number(th.limit)),
              with(school(), {riadok(row_designation(1, th.row))}));
}

void table02_rules(Rules& r) {
    row_family(r, 'A', {"L02001", 2, 1, 3, {{2, "<", 3}, {5, "<", 6}}}, school());
    // Each row in turn gets the rule of its first pair of columns and then of its second.
    struct Pairs {
        const char* first;
        const char* second;
        Sql (*test)(int table, int row, int a, int b);
    };
    const Pairs families[] = {{"L02002", "L02003", without_companion},
                              {"L02004", "L02005", all_are_women}};
    // The rules come out family by family and, inside one, row by row: L02002 and L02003 for row
    // 1, then both for row 2. Swapping the loops would change the order of the findings.
    for (const Pairs& p : families)
        for (int row = 1; row <= 3; ++row) {
            const Columns where = with(school(), {riadok(row_designation(2, row))});
            r.add(p.first, source('A'), p.test(2, row, 1, 2), where);
            r.add(p.second, source('A'), p.test(2, row, 4, 5), where);
        }
}

void table03_rules(Rules& r) {
    row_family(r, 'A', {"L03001", 3, 1, 19, {{1, "<", 2}, {3, "<", 4}, {5, "<", 6}, {7, "<", 8}}},
               school());
}

void table05_rules(Rules& r) {
    const Sql p0501 = cell(5, 1, 1), p0502 = cell(5, 2, 1), p0503 = cell(5, 3, 1),
              p0504 = cell(5, 4, 1), p0505 = cell(5, 5, 1);
    // Equal counts are reported here, unlike in L05002, which needs a strictly smaller one.
    r.add("L05001", source('A'), compare(p0501, "<=", p0502), school());
    r.add("L05002", source('A'), compare(p0501, "<", p0503), school());
    // This rule and the next mirror each other: rows 4 and 5 must be both filled or both empty,
    // and a record can get at most one of the two codes.
    r.add("L05003", source('A'), all({positive(p0504), zero(p0505)}), school());
    r.add("L05004", source('A'), all({zero(p0504), positive(p0505)}), school());
}

void table06_rules(Rules& r) {
    // Divisor and dividend: rows 0601/0603 and 0602/0604, then 0605/0606.
    struct Pair {
        int divisor;
        int dividend;
    };
    struct Band {
        const char* low;   // reported below low (and above 0 where low_above_zero)
        const char* high;  // reported above high
        int low_limit;
        int high_limit;
        bool low_above_zero;
    };
    struct Family {
        std::vector<Pair> pairs;
        const char* without;  // divisor > 0, dividend = 0
        const char* alone;    // divisor = 0, dividend > 0
        Band band;
    };
    const Family families[] = {
        {{{1, 3}, {2, 4}}, "L06001", "L06002", {"L06003", "L06004", 100, 1200, false}},
        {{{5, 6}}, "L06005", "L06006", {"L06007", "L06008", 4, 14, true}},
    };
    for (const Family& f : families) {
        // The condition receives the divisor first and the dividend second, the reverse of
        // quotient's arguments. In the first family a code is added for both pairs before the next
        // code follows.
        auto each = [&](const char* code, auto condition) {
            for (const Pair& p : f.pairs)
                r.add(code, source('A'), condition(cell(6, p.divisor, 1), cell(6, p.dividend, 1)),
                      school());
        };
        each(f.without, [](const Sql& d, const Sql& n) { return all({positive(d), zero(n)}); });
        each(f.alone, [](const Sql& d, const Sql& n) { return all({zero(d), positive(n)}); });
        each(f.band.low, [&](const Sql& d, const Sql& n) {
            const Sql q = quotient(n, d);
            const Sql below = compare(q, "<", number(f.band.low_limit));
            // Take a divisor of 5 and a dividend of 0, so a quotient of 0. In the first family
            // that is below 100 and L06003 joins L06001; in the second the positive test holds
            // L06007 back and leaves the case to L06005.
            return f.band.low_above_zero ? all({positive(q), below}) : below;
        });
        each(f.band.high, [&](const Sql& d, const Sql& n) {
            return compare(quotient(n, d), ">", number(f.band.high_limit));
        });
    }
    const Sql p0601 = cell(6, 1, 1), p0602 = cell(6, 2, 1), p0603 = cell(6, 3, 1),
              p0604 = cell(6, 4, 1);
    // Equal divisors call for equal dividends and unequal ones for unequal: 5 and 5 with 600 and
    // 700 gives L06009, 5 and 6 with 600 and 600 gives L06010.
    r.add("L06009", source('A'), all({compare(p0601, "=", p0602), compare(p0603, "<>", p0604)}),
          school());
    r.add("L06010", source('A'), all({compare(p0601, "<>", p0602), compare(p0603, "=", p0604)}),
          school());
}

// ---- Part B ---------------------------------------------------------------------------------

void table07_rules(Rules& r) {
    row_family(r, 'B', {"L07001", 7, 1, data::class_total_row, {{9, "<", 10}}}, keys());
    for (int c = 1; c <= 9; ++c)
        r.add("L07002", source('B'),
              compare(cell(7, data::class_total_row, c), "<", cell(7, data::class_by_year_row, c)),
              with(keys(), {riadok(column_designation(c))}));
    // Column 10 of the total row is set against column 9 of the by-year row, and a difference in
    // either direction counts.
    r.add("L07003", source('B'),
          all({is(t("formas"), text(data::day_form)),
               compare(cell(7, data::class_total_row, 10), "<>",
                       cell(7, data::class_by_year_row, 9))}),
          keys());
    std::vector<std::string> years;
    for (int c = 1; c <= 8; ++c) years.push_back(cell_name(7, data::class_total_row, c));
    r.add("L07004", source('B'), compare(cell(7, data::class_total_row, 9), "<>", sum("t", years)),
          keys());
}

void table08_rules(Rules& r) {
    auto languages = [](int row) {
        std::vector<std::string> cells;
        for (int c = 1; c <= 7; ++c) cells.push_back(cell_name(8, row, c));
        return sum("t", cells);
    };
    r.add("L08001", source('B'), positive(languages(11)), keys());
    // Row 11 takes part, so a record can get L08002 for it next to L08001. The designation is
    // turned round here: odbor names the row, while riadok names column 8 in all eleven rules.
    for (int row = 1; row <= 11; ++row)
        r.add("L08002", source('B'),
              all({compare(cell(8, row, 8), "=", cell(8, row, 9)), positive(languages(row))}),
              with(keys(), {odbor(row_designation(8, row)), riadok(column_designation(8))}));
}

void table09_rules(Rules& r) {
    row_family(r, 'B', {"L09001", 9, 1, 10, {{1, "<", 2}}}, keys());
}

// ---- Table 10: the list of part E and the total row of part B --------------------------------

void table10_rules(Rules& r) {
    const Sql all_pupils = cell(10, 0, 1), girls = cell(10, 0, 2), part = cell(10, 0, 3),
              part_girls = cell(10, 0, 4);
    const Columns entry = with(state_keys(), {{"dlzkast", t("p1000_d")}});
    // Two tests under one code give a single finding even when both hold.
    r.add("L10001", source('E'),
          any({compare(all_pupils, "<", girls), compare(all_pupils, "<", part)}), entry);
    r.add("L10002", source('E'),
          any({compare(part, "<", part_girls), compare(girls, "<", part_girls)}), entry);
    r.add("L10003", source('E'), girls_and_boys(all_pupils, girls, part, part_girls), entry);
    // The same cell expression as above, but read from a part B record, hence keys() in place of
    // entry.
    r.add("L10004", source('B'), compare(all_pupils, "<", cell(10, 0, 5)), keys());
    r.add("L10005", source('E'), zero(all_pupils), entry);
}

}  // namespace

// The context is not used, so the list is the same for every run.
std::vector<Rule> LOGIC1(const RuleContext&) {
    Rules r;
    table01_rules(r);
    table02_rules(r);
    table03_rules(r);
    table05_rules(r);
    table06_rules(r);
    table07_rules(r);
    table08_rules(r);
    table09_rules(r);
    table10_rules(r);
    // The list is a member of r, so a plain return would copy it; the move hands the vector over.
    return std::move(r.list);
}

}  // namespace checks
