/*
 * Builds the rule list for table 11, with every rule selecting from part C and reading one record
 * through the alias t. A template of checks is made once and stamped onto each row, with the cell
 * names worked out per row. After the row rules come rules on the whole record, which set its
 * codes for length, kind, level, form and school kind against one another and against its counts.
 * All of them append to one Rules object, and LOGIC2's call order becomes the order of the
 * findings.
 */
#include "checks/logical/kontr_l2.h"

#include <string>
#include <vector>

#include "checks/rule_pieces.h"
#include "data/cells.h"

namespace checks {

namespace {

using data::ColumnPair;

constexpr int table = 11;
constexpr int first_row = data::all_years_row;
const int last_row = data::year_row(8);

// The columns need not be adjacent, which is why they come as a list: the two totals tested by
// L11102, for instance, are picked singly.
Sql cells_of_row(int row, const std::vector<int>& columns) {
    std::vector<std::string> names;
    for (int column : columns) names.push_back(data::cell_name(table, row, column));
    return sum("t", names);
}
// Adds no brackets. Sums may be passed as they are, since + binds tighter than <, but an operand
// with a comparison or AND in it would need its own.
Sql less(const Sql& a, const Sql& b) {
    return a + Sql(" < ") + b;
}

Sql day_form() {
    return is(t("formas"), text(data::day_form));
}
Sql external_form() {
    return is(t("formas"), text(data::external_form));
}

// Every error record names the record: its keys and its classification.
Columns record_columns() {
    return with(field_keys(), {{"dlzkast", t("p1100_d")}, {"jazykst", t("p1100_e")}});
}
// For findings tied to one row. Rules that compare several rows, or only the record's codes, use
// record_columns() and leave riadok out.
Columns in_row(int row) {
    return with(record_columns(), {riadok(data::row_designation(table, row))});
}

// ---- Row checks -----------------------------------------------------------------------------

// The columns of the categories of integrated pupils, all pupils or girls; the eighth (columns
// 30/31) only where asked, as the sums of row 1101 take it.
std::vector<int> category_columns(bool with_eighth, bool girls) {
    std::vector<int> columns;
    const auto categories = data::special_need_categories();
    // The eighth category is dropped by position, so it has to stay last in
    // special_need_categories(); the list must not be empty either, as the size is unsigned.
    const std::size_t taken = with_eighth ? categories.size() : categories.size() - 1;
    for (std::size_t i = 0; i < taken; ++i)
        columns.push_back(girls ? categories[i].girls : categories[i].all);
    return columns;
}

enum class Test {
    fewer,           // column a < column b
    covered,         // column a > 0 and column b >= column a
    categories,      // column a > 0 and the categories of a's side >= column a
    girls_and_boys,  // the pair (a, b) against the pair (x, y)
};

// What the numbers mean depends on the test: fewer and covered read a and b, categories reads only
// a, and girls_and_boys reads all four, with (a, b) as the whole and (x, y) as the part.
struct RowCheck {
    const char* code;
    Test test;
    int a, b;
    int x = 0, y = 0;
};

constexpr ColumnPair pupils = data::pupils_columns;
constexpr ColumnPair repeaters = data::repeaters_columns;
constexpr ColumnPair disadvantaged = data::disadvantaged_columns;
// A column used without a girls' counterpart. L11036 reports a row where it is above the number of
// pupils.
constexpr int single_count = 34;

// The 28 checks of each row, in their order.
std::vector<RowCheck> row_template() {
    // The codes are not in numeric order: L11030 to L11036 follow L11021 because L11022 to L11029
    // belong to link_rules. The position in this list, not the code, decides the order of the
    // findings. The category indexes rely on the order of special_need_categories().
    const auto category = data::special_need_categories();
    auto within = [](const char* code, ColumnPair whole, ColumnPair part) {
        return RowCheck{code, Test::girls_and_boys, whole.all, whole.girls, part.all, part.girls};
    };
    return {
        {"L11001", Test::fewer, pupils.all, pupils.girls},
        {"L11002", Test::fewer, repeaters.all, repeaters.girls},
        {"L11003", Test::fewer, category[0].all, category[0].girls},
        {"L11004", Test::fewer, category[1].all, category[1].girls},
        {"L11005", Test::fewer, category[2].all, category[2].girls},
        {"L11006", Test::fewer, category[3].all, category[3].girls},
        {"L11007", Test::fewer, category[4].all, category[4].girls},
        {"L11008", Test::fewer, category[5].all, category[5].girls},
        {"L11009", Test::fewer, category[6].all, category[6].girls},
        {"L11010", Test::covered, pupils.all, repeaters.all},
        {"L11011", Test::covered, pupils.girls, repeaters.girls},
        {"L11012", Test::categories, pupils.all, 0},
        {"L11013", Test::categories, pupils.girls, 0},
        within("L11014", pupils, repeaters),
        within("L11015", pupils, category[0]),
        within("L11016", pupils, category[1]),
        within("L11017", pupils, category[2]),
        within("L11018", pupils, category[3]),
        within("L11019", pupils, category[4]),
        within("L11020", pupils, category[5]),
        within("L11021", pupils, category[6]),
        within("L11030", pupils, category[7]),
        within("L11031", pupils, disadvantaged),
        {"L11032", Test::fewer, category[7].all, category[7].girls},
        {"L11033", Test::fewer, disadvantaged.all, disadvantaged.girls},
        {"L11034", Test::covered, pupils.all, disadvantaged.all},
        {"L11035", Test::covered, pupils.girls, disadvantaged.girls},
        {"L11036", Test::fewer, pupils.all, single_count},
    };
}

Sql row_condition(const RowCheck& c, int row) {
    switch (c.test) {
        case Test::fewer:
            return less(cell_or_0(table, row, c.a), cell_or_0(table, row, c.b));
        case Test::covered:
            // Equality is reported as well: 20 pupils with 20 repeaters is a finding, 20 with 19
            // is not. The positive test keeps empty rows out, where 0 >= 0 would hold.
            return all({positive(cell_or_0(table, row, c.a)),
                        cell_or_0(table, row, c.b) + Sql(" >= ") + cell_or_0(table, row, c.a)});
        case Test::categories:
            // The side is chosen by comparing a with the girls' column, so only the two pupils
            // columns make sense as a. The eighth category counts in the first row alone. With 10
            // pupils, 8 in the first seven categories and 2 in the eighth, row 1101 is reported
            // (10 >= 10), while the same figures in another row pass (8 < 10).
            return all({positive(cell_or_0(table, row, c.a)),
                        cells_of_row(row, category_columns(row == first_row, c.a == pupils.girls)) +
                            Sql(" >= ") + cell_or_0(table, row, c.a)});
        case Test::girls_and_boys:
            return girls_and_boys(cell_or_0(table, row, c.a), cell_or_0(table, row, c.b),
                                  cell_or_0(table, row, c.x), cell_or_0(table, row, c.y));
    }
    // Reached by none of the four tests; a condition of 0 is false and selects no record.
    return Sql("0");
}

void row_rules(Rules& r, const std::vector<RowCheck>& checks, int row) {
    // The row is fixed while the checks run, so all codes of one row precede those of the next.
    for (const RowCheck& c : checks) r.add(c.code, source('C'), row_condition(c, row), in_row(row));
}

// Checks of row 1101 alone.
void first_row_rules(Rules& r) {
    constexpr int in_practice = 26;
    constexpr const char* without_column_34[] = {"3G", "5V", "6V"};
    // Applies only where the row has pupils: 5 in column 34 against 6 in column 26 is reported, 6
    // against 6 is not.
    r.add("L11037", source('C'),
          all({positive(cell_or_0(table, first_row, pupils.all)),
               less(cell_or_0(table, first_row, single_count),
                    cell_or_0(table, first_row, in_practice))}),
          in_row(first_row));
    // For the listed kinds of study any count in column 34 is reported, however small.
    r.add("L11038", source('C'),
          all({positive(cell_or_0(table, first_row, single_count)),
               one_of(t("p1100_c"), without_column_34)}),
          in_row(first_row));
}

// New entrants against year 1, graduates, and integrated pupils in the external form.
void link_rules(Rules& r) {
    constexpr ColumnPair entrants = data::new_entrants_columns;
    constexpr ColumnPair graduates = data::graduates_columns;
    const int year_1 = data::year_row(1);
    // New entrants are read from row 1101 and set against the row of year 1, so these rules span
    // two rows.
    auto entered = [&](bool girls) {
        return girls ? cell_or_0(table, first_row, entrants.girls)
                     : cell_or_0(table, first_row, entrants.all);
    };
    auto in_year_1 = [&](int column) { return cell_or_0(table, year_1, column); };
    r.add("L11022", source('C'), less(entered(false), entered(true)), record_columns());
    r.add("L11023", source('C'), less(in_year_1(pupils.all), entered(false)), record_columns());
    r.add("L11024", source('C'), less(in_year_1(pupils.girls), entered(true)), record_columns());
    // No brackets are needed, because + binds tighter than <>: the year 1 pupils are compared with
    // repeaters plus entrants. With 30 pupils and 2 repeaters, 28 entrants pass and 27 are
    // reported. More entrants than pupils breaks this rule too, so such a record gets L11023 and
    // L11025 together.
    r.add("L11025", source('C'),
          in_year_1(pupils.all) + Sql(" <> ") + in_year_1(repeaters.all) + Sql(" + ") +
              entered(false),
          record_columns());
    r.add("L11026", source('C'),
          in_year_1(pupils.girls) + Sql(" <> ") + in_year_1(repeaters.girls) + Sql(" + ") +
              entered(true),
          record_columns());
    r.add("L11027", source('C'),
          girls_and_boys(in_year_1(pupils.all), in_year_1(pupils.girls), entered(false),
                         entered(true)),
          record_columns());
    r.add("L11028", source('C'),
          less(cell_or_0(table, first_row, graduates.all),
               cell_or_0(table, first_row, graduates.girls)),
          record_columns());
    // The eighth category is left out here although the row is 1101, so an external-form record
    // with integrated pupils in that category alone is not reported.
    r.add("L11029", source('C'),
          all({external_form(), positive(cells_of_row(first_row, category_columns(false, false)))}),
          in_row(first_row));
}

// ---- Classification -------------------------------------------------------------------------

constexpr const char* practical = "1PX";
constexpr const char* apprentice = "2VX";

// Columns 23 to 27 of row 1101, which split column 01 by the kind of practical training.
Sql in_training() {
    return cells_of_row(first_row, {23, 24, 25, 26, 27});
}

// The kinds of study a rule looks at (a code or its first characters) and the values it allows.
struct Allowed {
    const char* code;
    std::vector<const char*> kinds;
    // Lengths of study in kind_rules, level letters in letter_rules. A record of a listed kind is
    // reported when its own value is not among them.
    std::vector<const char*> values;
};

// Length of study against the years that have pupils.
void length_rules(Rules& r) {
    // A study of n years must have no pupils in year n + 1 or later: for length 3 the sum covers
    // years 4 to 8, for length 7 only year 8. Length 8 has no later year and so no rule. A record
    // has one length, so at most one of the seven rules reports it.
    for (int length = 7; length >= 1; --length)
        r.add("L11101", source('C'),
              all({is(t("p1100_d"), text(std::to_string(length))),
                   positive(sum(
                       "t", cell_range(table, data::year_row(length + 1), last_row, pupils.all)))}),
              record_columns());
    // A record with neither pupils nor graduates in row 1101 is itself a finding.
    r.add("L11102", source('C'),
          zero(cells_of_row(first_row, {pupils.all, data::graduates_columns.all})),
          record_columns());
}

void kind_rules(Rules& r) {
    const std::vector<const char*> one_to_three = {"1", "2", "3"};
    const Allowed first = {"L11103", {practical}, one_to_three};
    const Allowed others[] = {
        {"L11105", {"3GX", "3VX"}, {"4", "5"}},
        {"L11106", {"3G6"}, {"6"}},
        {"L11107", {"3G8"}, {"8"}},
        {"L11108", {"4VX", "5VX"}, one_to_three},
        {"L11109", {"6VX"}, {"1", "2", "3", "6"}},
        {"L11110", {"6V8"}, {"8"}},
    };
    auto kind_rule = [&](const Allowed& k) {
        r.add(k.code, source('C'),
              all({one_of(t("p1100_c"), k.kinds), none_of(t("p1100_d"), k.values)}),
              record_columns());
    };
    // Added apart from the others so that L11103 comes before the L11104 rules, which need more
    // than an Allowed can express.
    kind_rule(first);

    // "2VX" by school kind and form of study; a school kind of exactly "500" gets no check.
    const std::vector<const char*> forms_2_3 = {"2", "3"};
    const Sql special_kind = above(t("druhsk"), data::special_kind_bound);
    const Sql ordinary_kind = below(t("druhsk"), data::special_kind_bound);
    const Sql kind_2_3 = one_of(last_char(t("druhsk")), forms_2_3);
    struct Apprentice {
        Sql school;
        std::vector<const char*> lengths;
    };
    // The four cases exclude one another, so a record gets L11104 at most once. Length 4 passes
    // only in a special school kind ending in 2 or 3; an ordinary school must have length 3 in the
    // day form but may have 1, 2 or 3 in the external form.
    const Apprentice apprentices[] = {
        {all({special_kind, kind_2_3}), {"1", "2", "3", "4"}},
        {all({special_kind, Sql("NOT ") + kind_2_3}), one_to_three},
        {all({ordinary_kind, external_form()}), one_to_three},
        {all({ordinary_kind, day_form()}), {"3"}},
    };
    for (const Apprentice& a : apprentices)
        r.add("L11104", source('C'),
              all({is(t("p1100_c"), text(apprentice)), a.school, none_of(t("p1100_d"), a.lengths)}),
              record_columns());

    for (const Allowed& k : others) kind_rule(k);
}

void letter_rules(Rules& r) {
    const Allowed letters[] = {
        {"L11111", {practical}, {"E", "F"}}, {"L11112", {apprentice}, {"H", "G", "I"}},
        {"L11113", {"3G"}, {"5", "J"}},      {"L11114", {"3VX"}, {"6", "K", "M"}},
        {"L11115", {"4VX"}, {"L"}},          {"L11116", {"5VX"}, {"N"}},
        {"L11117", {"6V"}, {"7", "Q"}},
    };
    // Only the pairing of kind and letter is tested here: a "4VX" record with any letter but L
    // gets L11115. A digit accepted by one of these lists is still reported by L11125.
    for (const Allowed& k : letters)
        r.add(k.code, source('C'),
              all({one_of(t("p1100_c"), k.kinds), none_of(level_letter(), k.values)}),
              record_columns());
}

void form_and_training_rules(Rules& r) {
    const Sql pupils_1101 = cell_or_0(table, first_row, pupils.all);
    // No count is asked for: the combination of kind and form is enough.
    r.add("L11118", source('C'), all({is(t("p1100_c"), text(practical)), external_form()}),
          record_columns());
    // In the external form, pupils in year 7 or 8 are reported whatever the stated length.
    r.add("L11119", source('C'),
          all({external_form(),
               positive(sum("t", cell_range(table, data::year_row(7), last_row, pupils.all)))}),
          record_columns());
    const std::vector<const char*> practical_kinds = {practical, apprentice};
    // Pupils in the day form need at least one entry in columns 23 to 27. The one p1100_a code
    // named here is exempt from this rule but not from L11121, which asks the same of level K
    // whatever the kind.
    r.add("L11120", source('C'),
          all({one_of(t("p1100_c"), practical_kinds), day_form(), positive(pupils_1101),
               zero(in_training()), is_not(t("p1100_a"), text("6492E00"))}),
          record_columns());
    r.add("L11121", source('C'),
          all({is(level_letter(), text("K")), day_form(), positive(pupils_1101),
               zero(in_training())}),
          record_columns());
    r.add("L11122", source('C'),
          all({is(level_letter(), text("5")),
               pupils_1101 + Sql(" <> ") + cell_or_0(table, first_row, 28)}),
          record_columns());
    // The training columns split the pupils, so their sum may fall short of column 01 but not
    // exceed it: 6 and 5 against 10 pupils is reported.
    r.add("L11123", source('C'), less(pupils_1101, in_training()), record_columns());
    r.add("L11124", source('C'), less(pupils_1101, cell_or_0(table, first_row, 29)),
          record_columns());
}

void level_rules(Rules& r) {
    const std::vector<const char*> digits = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    // The lower-case "x" is the school total record's letter.
    const std::vector<const char*> known = {"x", "E", "F", "G", "H", "I",
                                            "J", "K", "M", "L", "N", "Q"};
    // A digit is reported even for a record without counts. The second L11125 looks for letters
    // outside the known list and needs pupils or graduates; as digits are not on that list, a
    // record with a digit and counts is reported twice.
    r.add("L11125", source('C'), one_of(level_letter(), digits), record_columns());
    r.add("L11125", source('C'),
          all({none_of(level_letter(), known),
               positive(cells_of_row(first_row, {pupils.all, data::graduates_columns.all}))}),
          record_columns());
    const std::vector<const char*> special_letters = {"E", "G"};
    // Levels E and G belong to special school kinds; a kind equal to the bound passes, since only
    // those below it are selected.
    r.add("L11126", source('C'),
          all({one_of(level_letter(), special_letters),
               below(t("druhsk"), data::special_kind_bound)}),
          record_columns());
    // Training is asked for only once year 3 has pupils, so a record with pupils just in years 1
    // and 2 passes.
    r.add("L11127", source('C'),
          all({is(level_letter(), text("M")), day_form(),
               positive(cell_or_0(table, data::year_row(3), pupils.all)), zero(in_training()),
               is_not(t("p1100_a"), text("82"))}),
          record_columns());
}

}  // namespace

std::vector<Rule> LOGIC2(const RuleContext&) {
    Rules r;
    const std::vector<RowCheck> checks = row_template();
    // Row 1101 is taken out of the loop so that its two extra rules, L11037 and L11038, come
    // directly after its own checks and before the next row's. The loop then starts one row
    // further on, so the row is not checked twice.
    row_rules(r, checks, first_row);
    first_row_rules(r);
    for (int row = first_row + 1; row <= last_row; ++row) row_rules(r, checks, row);
    link_rules(r);
    length_rules(r);
    kind_rules(r);
    letter_rules(r);
    form_and_training_rules(r);
    level_rules(r);
    return std::move(r.list);
}

}  // namespace checks
