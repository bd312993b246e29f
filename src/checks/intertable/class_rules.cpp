/*
 * Builds the SQL for rules that compare numbers of classes with numbers of pupils. `classes_row`
 * selects the classes side from source B, `pupil_aggregate` sums the pupils side from source C,
 * and `with_join` appends the full join of the two. `add_rules` then reads the joined table and
 * adds the rules for a missing side and for pupils per class outside a band. The small condition
 * helpers supply the record filters. Both sides must be built before the join that reads them.
 */
#include "checks/intertable/class_rules.h"

#include "checks/intertable/kit.h"

#include <fmt/format.h>

#include "data/cells.h"
#include "platform/table/dbf.h"

namespace checks::classes {

using platform::table::sql_name;

namespace {

constexpr const char* no_language_prefix = "2";
constexpr int total_column = 9;  // fields taught in Slovak

constexpr const char* special_first_two[] = {"56", "66"};
constexpr const char* banded_first_two[] = {"50", "60", "55", "65", "57",
                                            "67", "58", "68", "59", "69"};
constexpr const char* exactly_band_1[] = {"561", "661"};
constexpr const char* last_band_3[] = {"5"};
constexpr const char* last_band_4[] = {"1", "2", "3", "4", "6", "7", "8", "9"};
constexpr const char* not_band_2[] = {"1", "N"};
constexpr const char* any_kind = "N";

Sql whole_in(const Sql& code, std::span<const char* const> literals) {
    return code + Sql(" IN (") + bound_list(literals) + Sql(")");
}

Sql band_1(const Sql& k) {
    return whole_in(k, exactly_band_1);
}
Sql band_2(const Sql& k) {
    // Kinds beginning with 56 or 66, except those ending in 1 or N: "562" belongs here, "561" to
    // `band_1`, and "56N" to `band_5` through its last character.
    return all({whole_in(first_chars(k, 2), special_first_two),
                Sql("NOT ") + parens(whole_in(last_char(k), not_band_2))});
}
// Shares its first two characters with `band_4`; the last one separates them: "505" falls here,
// "501" there. A kind ending in 0 fits neither.
Sql band_3(const Sql& k) {
    return all(
        {whole_in(first_chars(k, 2), banded_first_two), whole_in(last_char(k), last_band_3)});
}
Sql band_4(const Sql& k) {
    return all(
        {whole_in(first_chars(k, 2), banded_first_two), whole_in(last_char(k), last_band_4)});
}
Sql band_5(const Sql& k) {
    // Two separate ways in: a kind below the bound, or any kind ending in N. Bands 1 to 4 accept
    // no kind ending in N, so such a kind is not tested twice.
    return any({below(k, data::special_kind_bound), whole(last_char(k), any_kind)});
}

// In the third and fourth band the two lower limits differ, 3 and 5; `add_rules` picks one of them
// by `year_bounds`.
constexpr RatioBand bands[] = {
    {band_1, 5, 5, 16}, {band_2, 5, 5, 10},   {band_3, 3, 5, 14},
    {band_4, 3, 5, 12}, {band_5, 10, 10, 38},
};
// The null test means no condition on the kind, so these limits hold for every record.
constexpr RatioBand one_band = {nullptr, 5, 5, 38};

Sql more_than(const Sql& value, int limit) {
    return value + Sql(" > ") + checks::bound(std::int64_t{limit});
}

}  // namespace

std::span<const RatioBand> ratio_bands() {
    return bands;
}
const RatioBand& open_band() {
    return one_band;
}

std::vector<int> tested_columns(int row) {
    std::vector<int> columns = {total_column};
    for (int column : data::columns_of(7, row))
        if (column < total_column) columns.push_back(column);
    return columns;
}

std::string pupils_of(int column) {
    // The pupils stand one row further than the column: column 3 reads row 4 of table 11 and
    // column 8 row 9, while the total, column 9, reads row 1.
    return data::cell_name(11, column <= 8 ? column + 1 : 1, 1);
}

Build pupil_aggregate(const Aggregate& a) {
    NamedList keys = {{"kodsko", t("kodsko")}};
    // A grouping by school keeps `kodsko` as its only key; the others start from `pupil_keys` and
    // add the kinds they need.
    if (a.group != GroupBy::school) keys = pupil_keys();
    if (a.group == GroupBy::kind || a.group == GroupBy::kind_and_school)
        keys.push_back({"druhst", t("p1100_c")});
    if (a.group == GroupBy::kind_and_school) keys.push_back({"druhsk", t("druhsk")});
    NamedList sums;
    if (a.group != GroupBy::school)
        for (int row = 1; row <= (a.years ? 9 : 1); ++row) {
            const std::string cell = data::cell_name(11, row, 1);
            sums.push_back({cell, t(cell)});
        }
    return aggregate(aggregate_table, source('C'), a.records, keys, sums);
}

Sql same_code(const Sql& code, const char* literal) {
    return whole(code, literal);
}
Sql form_is(const char* formas) {
    return whole(t("formas"), formas);
}
Sql cell_above_0(const std::string& cell) {
    return more_than(t(cell), 0);
}
Sql cell_is_0(const std::string& cell) {
    return t(cell) + Sql(" = ") + bound(std::int64_t{0});
}

Sql day_fields(const char* kind, std::span<const char* const> lengths, bool other_language) {
    std::vector<Sql> conditions = {form_is(data::day_form), is_field_record("t"),
                                   cell_above_0(data::cell_name(11, 1, 1))};
    // A null `kind` or an empty `lengths` adds no condition and so leaves that field unrestricted.
    if (kind) conditions.push_back(whole(t("p1100_c"), kind));
    if (!lengths.empty()) conditions.push_back(whole_in(t("p1100_d"), lengths));
    if (other_language) conditions.push_back(not_in_slovak());
    return all(conditions);
}

Sql not_in_slovak() {
    return Sql("NOT ") + parens(whole(first_chars(t("p1100_e"), 1), no_language_prefix));
}

Build classes_row(const ClassesRow& row) {
    NamedList columns = other_side_keys();
    // Writes the row's kind as a constant into each selected record, which gives `with_join` a
    // column to match with `druhst`.
    if (row.kind) columns.push_back({other_kind, text(row.kind)});
    for (const std::string& cell : row.cells) columns.push_back({cell, t(cell)});
    return selection(classes_table, source('B'), row.records, columns);
}

std::vector<Build> with_join(std::vector<Build> builds, JoinOn on, const char* kind) {
    // The keys grow with `on`: the school alone, then `special`, then the kind. `kind` is read
    // only in the last case and must then be given.
    std::vector<KeyPair> keys = {{other_school, "kodsko"}};
    if (on != JoinOn::school) keys.push_back({other_special, "special"});
    if (on != JoinOn::school_special_kind) {
        builds.push_back(full_join(joined_table, classes_table, aggregate_table, keys));
        return builds;
    }
    // Every record of the classes row carries the row's kind, so the aggregate records of other
    // kinds find no partner and the row keeps none of them: they stay out of the join.
    keys.push_back({other_kind, "druhst"});
    builds.push_back({of_kind_table, Sql("SELECT * FROM ") + scratch(aggregate_table) +
                                         Sql(" WHERE ") + whole(t("druhst"), kind)});
    builds.push_back(full_join(joined_table, classes_table, of_kind_table, keys));
    return builds;
}

// Relies on the full join leaving the columns of an absent side null. For each tested cell it adds
// one rule for missing pupils, one for missing classes and one per band.
void add_rules(Rules& r, const Template& tp, const Tested& cell) {
    const Sql c = t(cell.classes);
    const Sql p = t(cell.pupils);
    // Keys are taken from the classes side, since in a record without pupils the pupils' own keys
    // are null.
    Columns classes_side = {
        {"kodsko", t(other_school)}, {"formas", t(other_form)}, {"special", t(other_special)}};
    if (tp.kind != Kind::none) classes_side.push_back({"druhst", t(other_kind)});
    classes_side.push_back(riadok(cell.riadok));
    Columns pupils_side = keys();
    if (tp.kind == Kind::all) pupils_side.push_back({"druhst", t("druhst")});
    pupils_side.push_back(riadok(cell.riadok));
    r.add(tp.codes.missing_pupils, joined_source(), all({absent_number(p), more_than(c, 0)}),
          classes_side, tp.builds);
    // Pupils without classes are reported only above the threshold: with a threshold of 10, 10
    // pupils pass and 11 do not.
    r.add(tp.codes.missing_classes, joined_source(),
          all({more_than(p, tp.threshold), absent_number(c)}), pupils_side, tp.builds);
    // A classes record without a pupils partner has no quotient.
    const Sql per_class = quotient(p, c);
    for (const RatioBand& band : tp.bands) {
        const int lower = tp.year_bounds ? band.lower_years : band.lower;
        // Keeps records that have a pupils side and at least one class, so no quotient with zero
        // classes is reported.
        std::vector<Sql> conditions = {t("kodsko") + Sql(" IS NOT NULL"), more_than(c, 0)};
        if (band.kind_test) conditions.push_back(band.kind_test(t("druhsk")));
        // Both limits themselves pass. In the first band (5 to 16), 34 pupils in 2 classes give 17
        // and are reported, while 32 give 16 and are not.
        conditions.push_back(any({per_class + Sql(" < ") + bound(std::int64_t{lower}),
                                  per_class + Sql(" > ") + bound(std::int64_t{band.upper})}));
        // The test compares `per_class` itself; `rounded_odbor` serves only the reported column.
        r.add(tp.codes.per_class, joined_source(), all(conditions),
              with(pupils_side, {rounded_odbor(per_class)}), tp.builds);
    }
}

Sql joined_source() {
    return scratch(joined_table);
}

}  // namespace checks::classes
