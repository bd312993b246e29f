/*
 * Composes the SQL rules that hold a school's yearly tables against each other, so that a row
 * meeting a rule's condition is a disagreement to report. `MEDZI15` calls one function per group
 * of rules, and each appends to the same `Rules` in report order. Table 11 is first reduced to the
 * narrow scratch table `table11`; the aggregates of pupils read that copy, so the rules that build
 * it have to come first. Comparisons with a single school record use `derived_with`, an inner
 * join, while lists with several rows per school use `full_join_of`, so that a row without a
 * partner on either side can be reported too.
 */
#include "checks/intertable/kontr_m1.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "checks/intertable/kit.h"
#include "data/cells.h"

namespace checks {

using data::cell_name;

namespace {

// ---- Pieces ---------------------------------------------------------------------------------

Sql ne(const Sql& a, const Sql& b) {
    return compare(a, "<>", b);
}
Sql gt(const Sql& a, const Sql& b) {
    return compare(a, ">", b);
}
Sql lt(const Sql& a, const Sql& b) {
    return compare(a, "<", b);
}

// Gives for instance `p1101_23` for row 1, column 23. The narrow copy keeps these names, so the
// same helper serves both when the copy is filled and when it is read.
std::string p11(int row, int column) {
    return cell_name(11, row, column);
}
// The value of a type field in the school total record of table 11.
std::string total_of(std::string_view type_field) {
    for (const data::FieldValue& v : data::school_total_values())
        if (v.field == type_field) return v.value;
    // A field without a total value gives an empty string, not an error.
    return {};
}

Sql day_form(std::string_view alias = "t") {
    return is(field(alias, "formas"), text(data::day_form));
}

// The single key of the per-school aggregates. `derived_with` matches their rows to the school's
// record by it, so an aggregate without it could not be joined.
const Named school_key{"kodsko", t("kodsko")};

// Table 01 rows 0101, 0102 and 0106, column 01.
Sql staff(std::string_view alias) {
    return sum(alias, cells(1, {1, 2, 6}, {1}));
}

// ---- What the module reads of tables 11 and 12 -----------------------------------------------

// The check copies of tables 11 and 12 are wide, and their records would be parsed again by
// every aggregate: the module's first rule takes what the module reads of them once into two
// narrow scratch tables, and every aggregate reads those.
constexpr const char* table11 = "pom5";
constexpr const char* table12 = "pom6";

// The kinds of study of six- and eight-year programmes, by their last character.
constexpr const char* programme_marks[] = {"8", "6"};

// The rows of table 11 whose special-needs pupils a category counts, for every kind.
std::vector<std::vector<int>> integrated_spans() {
    // Each integrated category is asked for its rows three times: without a mark, for "8" and for
    // "6". Empty answers are dropped and equal ones kept once, because each span becomes one
    // column named after it and a repeat would put two columns of the same name into the copy.
    std::vector<std::vector<int>> spans;
    for (const data::PupilCategory& c : data::pupil_categories()) {
        if (c.counts != data::CategoryCounts::integrated) continue;
        std::vector<std::vector<int>> of_category = {data::category_rows(c, "")};
        for (const char* mark : programme_marks)
            of_category.push_back(data::category_rows(c, mark));
        for (const auto& rows : of_category)
            if (!rows.empty() && std::find(spans.begin(), spans.end(), rows) == spans.end())
                spans.push_back(rows);
    }
    return spans;
}

// The special-needs pupils of rows of table 11 (all or girls), as one column of `table11`.
std::string integrated_of(const std::vector<int>& rows, data::AgeColumn column) {
    // Only the first and last row enter the name, so two spans with the same ends would share a
    // column. `rows` must not be empty. The column's letter, the character value of `AgeColumn`,
    // keeps the counts of all pupils and of girls apart.
    return fmt::format("int{}_{}_{}", data::row_code(11, rows.front()),
                       data::row_code(11, rows.back()), char(column));
}

// This list decides what later rules can read: a column of table 11 that is missing here does not
// exist in `table11`, and a rule naming it would fail in SQL. Extend the list whenever an
// aggregate over `scratch(table11)` needs another cell.
NamedList columns_read_of_table11() {
    NamedList columns = with(pupil_keys(), {});
    for (const char* type : {"p1100_a", "p1100_c", "p1100_d", "p1100_e"})
        columns.push_back({type, t(type)});
    auto cell = [&](int row, int column) {
        columns.push_back({p11(row, column), t(p11(row, column))});
    };
    // Pupil counts are needed for the all-years row and for each of the years 1 to 8, as
    // `foreign_rules` and the year spans of `age_rules` read them singly. The remaining columns
    // are taken from the all-years row alone.
    for (int row = data::all_years_row; row <= data::year_row(8); ++row)
        for (const data::ColumnPair& pair : {data::pupils_columns}) {
            cell(row, pair.all);
            cell(row, pair.girls);
        }
    for (const data::ColumnPair& pair : {data::new_entrants_columns, data::graduates_columns}) {
        cell(data::all_years_row, pair.all);
        cell(data::all_years_row, pair.girls);
    }
    for (int column : {23, 24}) cell(data::all_years_row, column);
    for (const std::vector<int>& rows : integrated_spans())
        for (data::AgeColumn age : {data::AgeColumn::all, data::AgeColumn::girls}) {
            // The special-needs cells are folded into one sum per span and age column here, and
            // the single cells are not copied. That is why `category_sum` has to look integrated
            // pupils up by `integrated_of` and cannot add up cells.
            std::vector<std::string> names;
            for (const data::ColumnPair& pair : data::special_need_categories())
                for (int row : rows)
                    names.push_back(p11(row, age == data::AgeColumn::all ? pair.all : pair.girls));
            columns.push_back({integrated_of(rows, age), sum("t", names)});
        }
    return columns;
}

// The total cells of table 12 as `age_rules` sums them. The sums are stored under the same cell
// names, so its comparisons find them again through `data::age_cell_name`.
const Sql total_all = t(data::age_cell_name(data::age_total_row, data::AgeColumn::all));
const Sql total_girls = t(data::age_cell_name(data::age_total_row, data::AgeColumn::girls));

// The selection has no condition, so total records and field-of-study records stand side by side
// in the copy. An aggregate that adds up pupils must choose one sort, or the same pupils count
// twice.
std::vector<Build> narrow_copies() {
    return {selection(table11, source('C'), Sql(), columns_read_of_table11())};
}

// ---- M01, M05001: staff and classrooms against pupils ----------------------------------------

constexpr int pupils_per_teacher = 30;
// Level letters whose pupils in practice call for teachers of practice in M01004.
constexpr const char* practice_levels[] = {"0", "1", "2", "4"};

// Adds the total records of a school over its forms of study; `staff_rules` has a separate
// aggregate for the day form. The table name given to `aggregate` stays unused when the build goes
// through `derived_with` or `full_join_of`, which take only its SELECT, so repeating "pom1" across
// these rules overwrites nothing.
Build school_pupils() {
    return aggregate("pom1", scratch(table11), is_total("t"), {school_key},
                     {{"p1101_01", t(p11(1, 1))}});
}

void staff_rules(Rules& r) {
    const Build day_pupils = aggregate("pom1", scratch(table11), all({is_total("t"), day_form()}),
                                       {school_key}, {{"p1101_01", t(p11(1, 1))}});
    // Columns 23 and 24 count together as pupils in practice, stored as `p1101_23`.
    const Sql practice = sum("t", {p11(1, 23), p11(1, 24)});
    // The two practice aggregates differ on purpose of use: this one, limited to the listed
    // levels, decides whether missing teachers are an error, while the one over the total records
    // decides whether existing teachers have no pupils at all.
    const Build level_practice =
        aggregate("pom1", scratch(table11), one_of(level_letter(), practice_levels), {school_key},
                  {{"p1101_23", practice}});
    const Build total_practice =
        aggregate("pom1", scratch(table11), is_total("t"), {school_key}, {{"p1101_23", practice}});

    const Sql pupils = t("p1101_01");
    const Sql count = staff("a");
    // The module's first rules build the narrow copies that every later rule reads.
    const Sql with_a = derived_with(school_pupils(), 'A', "a");
    // M01001 and M01002 are the two directions of one test, staff missing and pupils missing. A
    // school with neither is reported by neither rule. As the join is inner, a school without a
    // total record or without its record in copy A is not tested here.
    r.add("M01001", with_a, all({zero(count), positive(pupils)}), school(), narrow_copies());
    r.add("M01002", with_a, all({positive(count), zero(pupils)}), school(), narrow_copies());
    // The limit is tested on the unrounded quotient: 300 pupils and 10 staff give 30.0 and pass,
    // while 301 give 30.1 and are reported. `odbor` shows the value rounded to one decimal place,
    // so 30.04 is reported although it is shown as 30.0.
    const Sql per_teacher = quotient(pupils, count);
    r.add("M01003", derived_with(day_pupils, 'A', "a"),
          all({positive(count), gt(per_teacher, number(pupils_per_teacher))}),
          with(school(), {rounded_odbor(per_teacher)}));
    // Row 10 of table 01, which is not among the rows that `staff` adds up.
    const Sql teachers_of_practice = field("a", cell_name(1, 10, 1));
    r.add("M01004", derived_with(level_practice, 'A', "a"),
          all({zero(teachers_of_practice), positive(t("p1101_23"))}), school());
    r.add("M01005", derived_with(total_practice, 'A', "a"),
          all({positive(teachers_of_practice), zero(t("p1101_23"))}), school());
}

// ---- M02: table 02 against the total row of table 03 -----------------------------------------

void table02_rules(Rules& r) {
    constexpr int total_row_03 = 19;
    // Two columns of a row of table 02 and the columns of the total row of table 03 they equal.
    struct Pair {
        const char* code;
        int row;
        int columns[2];
        int total_columns[2];
    };
    // Read the first line as: row 1 of table 02, columns 2 and 3, must equal columns 1 and 2 of
    // the total row of table 03. The columns are compared by position, so the order within each
    // pair matters.
    constexpr Pair pairs[] = {
        {"M02001", 1, {2, 3}, {1, 2}},
        {"M02002", 1, {5, 6}, {3, 4}},
        {"M02003", 2, {2, 3}, {5, 6}},
        {"M02004", 2, {5, 6}, {7, 8}},
    };
    for (const Pair& p : pairs) {
        // Both cells of a pair go into one condition, so a school with two differing columns still
        // gets one error under the code.
        std::vector<Sql> differs;
        for (int i : {0, 1})
            differs.push_back(ne(t(cell_name(2, p.row, p.columns[i])),
                                 t(cell_name(3, total_row_03, p.total_columns[i]))));
        r.add(p.code, source('A'), any(differs), school());
    }
}

// ---- M04: table 04 against first-year pupils and table 08 ------------------------------------

constexpr const char* exempt_from_first_years[] = {"50", "60"};
// How many years count as first years for a length of study; lengths not listed take
// `other_first_years`.
struct FirstYears {
    const char* length;
    int years;
};
constexpr FirstYears first_years[] = {{"8", 5}, {"6", 3}};
constexpr int other_first_years = 2;

// Adds column 1 over the rows of years 1 to `years`, the last one included.
Sql first_years_of(int years) {
    return sum("t", cell_range(11, data::year_row(1), data::year_row(years), 1));
}

void table04_rules(Rules& r) {
    // The CASE is evaluated per record before the aggregate sums it, so a school with several
    // lengths of study gets the right years for each. A record of length "8" adds years 1 to 5,
    // one of length "6" years 1 to 3, and another years 1 and 2.
    Sql by_length("CASE");
    for (const FirstYears& f : first_years)
        by_length += Sql(" WHEN ") + is(t("p1100_d"), text(f.length)) + Sql(" THEN ") +
                     first_years_of(f.years);
    by_length += Sql(" ELSE ") + first_years_of(other_first_years) + Sql(" END");
    // The total record is left out by its own value in `p1100_d`. It stands for no single length,
    // and would otherwise fall into the ELSE branch and add pupils already counted by the field
    // records.
    const Build first =
        aggregate("pom4", scratch(table11),
                  all({day_form(), is_not(t("p1100_d"), text(total_of("p1100_d")))}), {school_key},
                  {{"r1", by_length}});
    // Only the absence of entries is tested: first-year pupils exist, yet rows 1 to 7 of table 04
    // add up to nothing. The amounts themselves are not compared.
    r.add("M04001", derived_with(first, 'F', "f"),
          all({none_of(field("f", "druhsk"), exempt_from_first_years), positive(t("r1")),
               zero(sum("f", cell_range(4, 1, 7, 1)))}),
          school());

    // The day-form language total of table 08 per school. Its column is called "t" like the alias
    // of the derived table, so `t("t")` below means that column.
    const Build languages = aggregate("pom1", source('B'), day_form(), {school_key},
                                      {{"t", t(cell_name(8, data::language_total_row, 7))}});
    r.add("M04002", derived_with(languages, 'F', "f"),
          ne(t("t"), sum("f", cell_range(4, 8, 16, 1))), school());
}

// ---- M05: classrooms -------------------------------------------------------------------------

constexpr const char* classroom_kinds[] = {"321", "322", "341"};

void classroom_rules(Rules& r) {
    auto classrooms = [](int row) { return field("a", cell_name(5, row, 1)); };
    // Uses the same pupils as M01001, over all forms of study, and names the builds of the narrow
    // copy that its aggregate reads.
    r.add("M05001", derived_with(school_pupils(), 'A', "a"),
          all({zero(classrooms(1)), positive(t("p1101_01"))}), school(), narrow_copies());

    // Day-form classes from the total row of table 07, added over the school's records.
    const Build classes = aggregate("pom1", source('B'), day_form(), {school_key},
                                    {{"t", t(cell_name(7, data::class_total_row, 9))}});
    const Sql with_a = derived_with(classes, 'A', "a");
    // Applies only where row 4 has a positive count. With 12 in row 1, 3 in row 3 and 8 classes, 9
    // exceeds 8 and the school is reported; with 9 classes it is not.
    r.add("M05002", with_a,
          all({gt(classrooms(1) + Sql(" - ") + classrooms(3), t("t")), positive(classrooms(4))}),
          school());
    // The whole code, not its prefix.
    r.add("M05006", with_a,
          all({field("a", "druhsk") + Sql(" IN (") + bound_list(classroom_kinds) + Sql(")"),
               lt(classrooms(1), t("t") + Sql(" + ") + classrooms(4))}),
          school());
}

// ---- M09: nationality and foreign pupils against day pupils ---------------------------------

constexpr const char* state_language = "2";

void nationality_rules(Rules& r) {
    // Grouped by the special flag as well, because the records of copy B are matched by school and
    // flag. The join is an inner one with plain equality, so a record whose flag is null, or that
    // has no total record of pupils, is not compared by M09001.
    const Build by_flag =
        aggregate("pom1", scratch(table11), all({is_total("t"), day_form()}),
                  {school_key, {"special", t("special")}}, {{"p1101_01", t(p11(1, 1))}});
    r.add("M09001",
          source('B') + Sql(" JOIN (") + by_flag.select + Sql(") p ON ") + same_school("p", "t") +
              Sql(" AND p.\"special\" = t.\"special\""),
          all({day_form(),
               ne(sum("t", {cell_name(9, 10, 1), cell_name(10, 0, 1)}), field("p", "p1101_01"))}),
          keys());

    // Pupils of fields taught in a language other than Slovak, against the other-language
    // counts of the day-form records: an external-form record has no day pupils to compare.
    const std::string total_language = total_of("p1100_e").substr(0, 1);
    // The first character of the total record's language value is excluded along with the state
    // language, so that the total is not added to its own fields. The array holds a pointer into
    // `total_language`, which must therefore stay alive until the aggregate has been composed.
    const char* const not_other[] = {state_language, total_language.c_str()};
    const Build pupils =
        aggregate("pom1", scratch(table11),
                  all({day_form(), none_of(t("p1100_e"), not_other), positive(t(p11(1, 1)))}),
                  pupil_keys(), {{"p1101_01", t(p11(1, 1))}});
    const std::vector<std::string> count_cells = {cell_name(9, 10, 2), cell_name(10, 0, 5)};
    const Build counts =
        selection("pom2", source('B'), all({day_form(), positive(sum("t", count_cells))}),
                  with(other_side_keys(),
                       {{count_cells[0], t(count_cells[0])}, {count_cells[1], t(count_cells[1])}}));
    // The form of study is no key here since both sides are limited to the day form already. Each
    // side also keeps positive counts only, so a missing partner means that the other side counted
    // none.
    const Sql pairs =
        full_join_of(pupils, counts, {{"kodsko", other_school}, {"special", other_special}});
    const Sql no_pupils = absent_number(t("p1101_01"));
    const Sql no_counts = absent_text(t(other_school));
    // Takes a key from whichever side is there. For counts without pupils the pupil columns are
    // null, and the error would otherwise name no school.
    auto side = [&](const char* pupil_column, const char* other_column) {
        return Sql("CASE WHEN ") + no_pupils + Sql(" THEN ") + t(other_column) + Sql(" ELSE ") +
               t(pupil_column) + Sql(" END");
    };
    // Three cases are joined: pupils without counts, pupils whose number differs from the counts,
    // and counts without pupils. The missing partner needs its own test because a comparison with
    // null is not true and the difference alone would pass it over.
    r.add("M09002", pairs,
          any({all({Sql("NOT ") + no_pupils,
                    any({no_counts, ne(sum("t", count_cells), t("p1101_01"))})}),
               all({no_pupils, Sql("NOT ") + no_counts})}),
          {{"kodsko", side("kodsko", other_school)},
           {"formas", side("formas", other_form)},
           {"special", side("special", other_special)}});
}

// ---- M10: the list of table 10 against the pupils of its kind -------------------------------

void foreign_rules(Rules& r) {
    // All pupils and girls for the all-years row and each year, so that one join serves M10001 as
    // well as the eight M10002 rules.
    NamedList by_year;
    for (int column : {1, 2})
        for (int row = data::all_years_row; row <= data::year_row(8); ++row)
            by_year.push_back({p11(row, column), t(p11(row, column))});
    const Build pupils =
        aggregate("pom1", scratch(table11), all({is_field_record("t"), positive(t(p11(1, 1)))}),
                  with(pupil_keys(), {{"p1100_c", t("p1100_c")}}), by_year);
    // A group is also split by state and by year of study, neither of which is a join key. One row
    // of pupils may thus meet several groups, and each group is tested on its own, not their sum.
    const Build groups = aggregate(
        "pom2", source('E'), positive(t(cell_name(10, 0, 1))),
        with(other_side_keys(),
             {{"p1000_c", t("p1000_c")}, {"odbor", state_of("t")}, {"p1000_d", t("p1000_d")}}),
        {{"p1000_01", t("p1000_01")}, {"p1000_02", t("p1000_02")}});
    // The form of study is a key too: a group is bounded by the pupils of its own form.
    const Sql pairs = full_join_of(pupils, groups,
                                   {{"kodsko", other_school},
                                    {"p1100_c", "p1000_c"},
                                    {"special", other_special},
                                    {"formas", other_form}});
    const Sql no_pupils = absent_number(t(p11(1, 1)));
    r.add("M10001", pairs, all({no_pupils, positive(t("p1000_01"))}),
          {{"kodsko", t(other_school)},
           {"formas", t(other_form)},
           {"special", t(other_special)},
           {"druhst", t("p1000_c")}});
    for (int year = 1; year <= 8; ++year) {
        const int row = data::year_row(year);
        // One rule per year, as the year decides which row of table 11 is the bound. A group of 5
        // in year 3 is reported if that year has 4 pupils; equal numbers pass. Too many girls are
        // enough for an error even when the total fits.
        r.add("M10002", pairs,
              all({Sql("NOT ") + no_pupils, is(t("p1000_d"), text(std::to_string(year))),
                   any({lt(t(p11(row, 1)), t("p1000_01")), lt(t(p11(row, 2)), t("p1000_02"))})}),
              with(keys(),
                   {{"druhst", t("p1000_c")}, {"odbor", t("odbor")}, riadok(year_label(year))}));
    }
}

// ---- M12: the age structure against table 11 ------------------------------------------------

constexpr const char* eight_year_kinds[] = {"3G8", "6V8"};

struct Block {
    const char* categories;              // the `kto` prefix of the block's categories
    const char* filter_category;         // its pupils: a positive all-pupils count of this category
    std::span<const char* const> kinds;  // both sides of these kinds only; empty: every kind
    const char* missing_label;
    const char* code;  // of the comparisons; none for the blocks that only pair
};
// The prefix "IN" also covers the categories `IN14` and `IN58`, so their numbers are compared in
// that block. Their own blocks have no code and test only whether both sides exist for the listed
// kinds.
const Block blocks[] = {
    {"ST", "STUD", {}, "STUD", "M12003"},
    {"NO", "NOVO", {}, "NOVO", "M12005"},
    {"AB", "ABSO", {}, "ABSO", "M12006"},
    {"IN", "INTG", {}, "INTG", "M12004"},
    {"IN14", "IN14", eight_year_kinds, "IN14", nullptr},
    {"IN58", "IN58", eight_year_kinds, "IN58", nullptr},
};

// The name of a pupil sum: by what it counts, and by its years where not all.
std::string sum_name(const data::PupilCategory& category, data::AgeColumn column,
                     const std::vector<int>& rows) {
    // The prefixes keep sums of different counts apart when they stand as columns in one
    // aggregate.
    static constexpr std::pair<data::CategoryCounts, const char*> all_names[] = {
        {data::CategoryCounts::pupils, "z"},
        {data::CategoryCounts::integrated, "ints"},
        {data::CategoryCounts::new_entrants, "n"},
        {data::CategoryCounts::graduates, "a"}};
    static constexpr std::pair<data::CategoryCounts, const char*> girls_names[] = {
        {data::CategoryCounts::pupils, "d"},
        {data::CategoryCounts::integrated, "intd"},
        {data::CategoryCounts::new_entrants, "nd"},
        {data::CategoryCounts::graduates, "ad"}};
    std::string name;
    for (const auto& [counts, text] : column == data::AgeColumn::all ? all_names : girls_names)
        if (counts == category.counts) name = text;
    // The all-years row alone gives the bare prefix. Otherwise the first and last row follow,
    // counted from the all-years row: with that row at 1, pupils in rows 2 to 5 become `z14` and
    // the girls `d14`. `rows` must not be empty.
    if (rows.size() == 1 && rows.front() == data::all_years_row) return name;
    return fmt::format("{}{}{}", name, rows.front() - data::all_years_row,
                       rows.back() - data::all_years_row);
}

Sql category_sum(const data::PupilCategory& category, data::AgeColumn column,
                 const std::vector<int>& rows) {
    std::vector<std::string> names;
    if (category.counts == data::CategoryCounts::integrated) {
        // The column exists only if `integrated_spans` produced exactly this span, so the rows
        // have to come from `data::category_rows` in the same way.
        return t(integrated_of(rows, column));
    }
    for (int c : data::category_columns(category, column))
        for (int row : rows) names.push_back(p11(row, c));
    return sum("t", names);
}

// A comparison of a block: a category, for kinds with a given last character or any kind.
struct Comparison {
    // Points into the list of `data::pupil_categories()`, which must outlive the comparison.
    const data::PupilCategory* category;
    const char* mark;  // nullptr: any kind
    std::vector<int> rows;
};

// The all-years categories first, then the lower and upper years of each kind of programme.
std::vector<Comparison> comparisons_of(const Block& block) {
    // `rfind` with position 0 can match only at the start, which makes this a prefix test.
    auto of_block = [&](const data::PupilCategory& c) {
        return std::string_view(c.kto).rfind(block.categories, 0) == 0;
    };
    std::vector<Comparison> out;
    for (const data::PupilCategory& c : data::pupil_categories())
        if (of_block(c) && c.years == data::YearSpan::all_years)
            out.push_back({&c, nullptr, data::category_rows(c, "")});
    // A category limited to some years is added once per mark, because the rows it covers depend
    // on the length of the programme.
    for (const char* mark : programme_marks)
        for (const data::PupilCategory& c : data::pupil_categories())
            if (of_block(c) && c.years != data::YearSpan::all_years)
                out.push_back({&c, mark, data::category_rows(c, mark)});
    return out;
}

void age_rules(Rules& r) {
    for (const Block& block : blocks) {
        // The result is dereferenced at once, so each `filter_category` in `blocks` must name a
        // category that the lookup finds.
        const data::PupilCategory& filter = *data::find_pupil_category(block.filter_category);
        // The first kind stands for all kinds of the block when the rows are chosen. Kinds listed
        // together must therefore share their year rows, as "3G8" and "6V8" do by ending in the
        // same character.
        const std::string filter_kind = block.kinds.empty() ? "" : block.kinds.front();
        std::vector<Sql> pupil_filter = {
            is_field_record("t"), positive(category_sum(filter, data::AgeColumn::all,
                                                        data::category_rows(filter, filter_kind)))};
        std::vector<Sql> category_filter = {is(t("kto"), text(block.categories))};
        if (!block.kinds.empty()) {
            pupil_filter.push_back(one_of(t("p1100_c"), block.kinds));
            category_filter.push_back(one_of(t("p1200_a"), block.kinds));
        }
        // Without a code there are no comparisons and hence no sums; the pupil side then carries
        // its keys alone, which is enough for M12001 and M12002.
        const std::vector<Comparison> comparisons =
            block.code ? comparisons_of(block) : std::vector<Comparison>{};
        NamedList sums;
        for (const Comparison& c : comparisons)
            for (data::AgeColumn column : {data::AgeColumn::all, data::AgeColumn::girls}) {
                // Comparisons may share a sum, for instance when two marks lead to the same years.
                // It is added once, since a second column of that name would make the reference
                // ambiguous.
                const std::string name = sum_name(*c.category, column, c.rows);
                bool known = false;
                for (const Named& s : sums) known = known || s.name == name;
                if (!known) sums.push_back({name, category_sum(*c.category, column, c.rows)});
            }
        // `kto` is not a join key, so one row of pupils meets every category record of the block
        // for its kind. M12002 therefore reports pupils only when the block has no matching record
        // at all, and the comparisons must select their category themselves.
        const Sql pairs = full_join_of(
            aggregate("pom1", scratch(table11), all(pupil_filter),
                      with(pupil_keys(), {{"p1100_c", t("p1100_c")}}), sums),
            aggregate(
                "pom2", source('D'), all(category_filter),
                with(other_side_keys(), {{"p1200_a", t("p1200_a")}, {"kto", t("kto")}}),
                {{data::age_cell_name(data::age_total_row, data::AgeColumn::all), total_all},
                 {data::age_cell_name(data::age_total_row, data::AgeColumn::girls), total_girls}}),
            {{"kodsko", other_school},
             {"p1100_c", "p1200_a"},
             {"special", other_special},
             {"formas", other_form}});
        // A side is missing when a key of it is; the side reported must be there, so that a
        // record whose own flag is missing is reported once, never as a record of blanks.
        const Sql pupil_texts = any({absent_text(t("p1100_c")), absent_text(t("formas"))});
        const Sql category_texts = any({absent_text(t("p1200_a")), absent_text(t(other_form))});
        // Trace a category record with its texts filled and a null flag: null equals nothing, so
        // it joins as a row without pupils. `no_pupils` holds and `category_texts` does not, so
        // M12001 reports it; M12002 stays silent because `pupil_texts` holds.
        const Sql no_pupils = any({pupil_texts, absent_flag(t("special"))});
        const Sql no_category = any({category_texts, absent_flag(t(other_special))});
        // The place is taken from the category side, as the pupil columns of such a row are null.
        r.add("M12001", pairs, all({no_pupils, Sql("NOT ") + category_texts}),
              {{"kodsko", t(other_school)},
               {"formas", t(other_form)},
               {"special", t(other_special)},
               {"druhst", t("p1200_a")},
               {"riadok", t("kto")}});
        const Columns pupil_side = with(keys(), {{"druhst", t("p1100_c")}});
        r.add("M12002", pairs, all({no_category, Sql("NOT ") + pupil_texts}),
              with(pupil_side, {riadok(block.missing_label)}));
        for (const Comparison& c : comparisons) {
            // A row without a category record has a null `kto` and drops out here, which leaves it
            // to M12002.
            std::vector<Sql> taken = {Sql("NOT ") + no_pupils, is(t("kto"), text(c.category->kto))};
            if (c.mark) taken.push_back(is(last_char(t("p1100_c")), text(c.mark)));
            const auto total = [&](data::AgeColumn column) {
                return t(data::age_cell_name(data::age_total_row, column));
            };
            const auto pupils = [&](data::AgeColumn column) {
                return t(sum_name(*c.category, column, c.rows));
            };
            // All pupils and girls share one error: 120 pupils with 60 girls against 120 with 59
            // gives a single record for the category.
            taken.push_back(
                any({ne(pupils(data::AgeColumn::all), total(data::AgeColumn::all)),
                     ne(pupils(data::AgeColumn::girls), total(data::AgeColumn::girls))}));
            r.add(block.code, pairs, all(taken), with(pupil_side, {riadok(c.category->kto)}));
        }
    }
}

}  // namespace

// `staff_rules` has to stay first because its rules build `table11`, which later groups read
// without naming the build. The list is moved explicitly, since a member of a local object is not
// moved by a plain return.
std::vector<Rule> MEDZI15(const RuleContext&) {
    Rules r;
    staff_rules(r);
    table02_rules(r);
    table04_rules(r);
    classroom_rules(r);
    nationality_rules(r);
    foreign_rules(r);
    age_rules(r);
    return std::move(r.list);
}

}  // namespace checks
