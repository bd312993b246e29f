#include "checks/kontr_s.h"

#include <algorithm>

#include <fmt/format.h>

#include "checks/rule_pieces.h"
#include "data/cells.h"

namespace checks {

namespace {

using data::cell_exists;
using data::cell_name;
using data::column_designation;
using data::row_designation;

struct Range {
    int first;
    int last;
};

// A total of a within-record family: in each tested column a total row against other rows
// (by_column), or in each tested row a total column against other columns. Cells the form
// lacks (the crossed-out cells of table 07) are neither tested nor summed.
struct WithinRecord {
    const char* code;
    char part;
    int table;
    bool by_column;
    int total;                // the total row, or the total column
    std::vector<int> summed;  // the rows (or columns) it totals
    Range tested;             // the columns (or rows) tested
    bool day_form_only = false;
};

std::vector<int> range(int first, int last) {
    std::vector<int> out;
    for (int i = first; i <= last; ++i) out.push_back(i);
    return out;
}

const std::vector<WithinRecord>& within_record() {
    static const std::vector<WithinRecord> families = {
        {"S01001", 'A', 1, true, 2, {3, 4, 5}, {1, 4}},
        {"S01002", 'A', 1, true, 6, {7, 8}, {1, 4}},
        {"S03001", 'A', 3, true, 19, range(1, 18), {1, 8}},
        {"S07001", 'B', 7, true, 12, range(1, 11), {1, 10}, true},
        {"S07002", 'B', 7, false, 9, range(1, 8), {1, 13}},
        {"S08001", 'B', 8, true, 12, range(1, 11), {1, 9}},
        {"S08002", 'B', 8, false, 9, range(1, 8), {1, 12}},
        {"S09001", 'B', 9, true, 10, range(1, 9), {1, 2}},
    };
    return families;
}

void within_record_rules(Rules& r) {
    for (const WithinRecord& f : within_record()) {
        const Columns record = f.part == 'A' ? school() : keys();
        for (int tested = f.tested.first; tested <= f.tested.last; ++tested) {
            auto at = [&](int summed) {
                return f.by_column ? cell_name(f.table, summed, tested)
                                   : cell_name(f.table, tested, summed);
            };
            auto exists = [&](int summed) {
                return f.by_column ? cell_exists(f.table, summed, tested)
                                   : cell_exists(f.table, tested, summed);
            };
            std::vector<std::string> parts;
            for (int s : f.summed)
                if (exists(s)) parts.push_back(at(s));
            Sql offending = t(at(f.total)) + Sql(" <> ") + sum("t", parts);
            if (f.day_form_only)
                offending = all({is(t("formas"), text(data::day_form)), offending});
            const std::string where =
                f.by_column ? column_designation(tested) : row_designation(f.table, tested);
            r.add(f.code, source(f.part), offending, with(record, {riadok(where)}));
        }
    }
}

// The keys every across-record aggregate groups by.
constexpr const char* group_keys = "t.\"kodsko\", t.\"formas\", t.\"special\"";

// An aggregate of `pom1`: per school, form and special flag, the sums of the cells of a source
// over the records that meet where, each named as given.
Build aggregate(char part, const Sql& where,
                const std::vector<std::pair<std::string, std::string>>& sums) {
    std::vector<Sql> items{Sql(group_keys)};
    for (const auto& [cell, name] : sums)
        items.push_back(Sql("sum(") + t(cell) + Sql(") AS ") + field("", name));
    return {"pom1", Sql("SELECT ") + joined(items, ", ") + Sql(" FROM ") + source(part) +
                        Sql(" WHERE ") + where + Sql(" GROUP BY ") + Sql(group_keys)};
}

// A record of part against its group in `pom1` (an inner join: both sides must be there).
Sql with_group(const Sql& records) {
    return records + Sql(" JOIN \"pom1\" g ON ") + same_school("g", "t") +
           Sql(" AND g.\"formas\" = t.\"formas\" AND g.\"special\" = t.\"special\"");
}
Sql with_group(char part) {
    return with_group(source(part));
}

void table10_rules(Rules& r) {
    constexpr int columns = 4;
    std::vector<std::pair<std::string, std::string>> sums;
    for (int c = 1; c <= columns; ++c) sums.push_back({cell_name(10, 0, c), fmt::format("s{}", c)});
    const Build build = aggregate('E', Sql("1"), sums);
    for (int c = 1; c <= columns; ++c)
        r.add("S10001", with_group('B'),
              t(cell_name(10, 0, c)) + Sql(" <> ") + field("g", fmt::format("s{}", c)),
              with(keys(), {riadok(column_designation(c))}), {build});
}

void table11_record_rules(Rules& r) {
    const Columns record =
        with(field_keys(), {{"dlzkast", t("p1100_d")}, {"jazykst", t("p1100_e")}});
    const int all_years = data::all_years_row;
    for (int c = 1; c <= 18; ++c)
        r.add("S11001", source('C'),
              t(cell_name(11, all_years, c)) + Sql(" <> ") +
                  sum("t", cell_range(11, data::year_row(1), data::year_row(8), c)),
              with(record, {riadok(column_designation(c))}));
    std::vector<std::string> practice;
    for (int c = 23; c <= 28; ++c) practice.push_back(cell_name(11, all_years, c));
    r.add("S11002", source('C'), t(cell_name(11, all_years, 1)) + Sql(" <> ") + sum("t", practice),
          record);
}

// The code of each column 1 .. 34 of a school total record; column 34 shares the code of
// column 33.
constexpr const char* school_total_codes[] = {
    "S11003", "S11004", "S11005", "S11006", "S11007", "S11008", "S11009", "S11010", "S11011",
    "S11012", "S11013", "S11014", "S11015", "S11016", "S11017", "S11018", "S11019", "S11020",
    "S11021", "S11022", "S11023", "S11024", "S11025", "S11026", "S11027", "S11028", "S11029",
    "S11030", "S11031", "S11032", "S11033", "S11034", "S11035", "S11035",
};
static_assert(std::size(school_total_codes) == 34);

void school_total_rules(Rules& r) {
    struct Block {
        Range columns;
        Range rows;
    };
    const int all_years = data::all_years_row;
    const Block blocks[] = {
        {{1, 10}, {all_years, data::year_row(8)}},
        {{11, 18}, {all_years, data::year_row(8)}},
        {{19, 34}, {all_years, all_years}},
    };
    for (const Block& b : blocks) {
        std::vector<std::pair<std::string, std::string>> sums;
        for (int row = b.rows.first; row <= b.rows.last; ++row)
            for (int c = b.columns.first; c <= b.columns.last; ++c)
                sums.push_back({cell_name(11, row, c), cell_name(11, row, c)});
        const Build build = aggregate('C', is_field_record("t"), sums);
        // The block's rules share their first test, so a record is tested for it once.
        const Sql totals =
            Sql("(SELECT * FROM ") + source('C') + Sql(" WHERE ") + is_total("t") + Sql(") t");
        for (int c = b.columns.first; c <= b.columns.last; ++c)
            for (int row = b.rows.first; row <= b.rows.last; ++row) {
                const std::string cell = cell_name(11, row, c);
                r.add(school_total_codes[c - 1], with_group(totals),
                      t(cell) + Sql(" <> ") + field("g", cell),
                      with(keys(), {riadok(row_designation(11, row))}), {build});
            }
    }
}

void table12_rules(Rules& r) {
    struct Half {
        const char* code;
        data::AgeColumn column;
    };
    constexpr Half halves[] = {{"S12001", data::AgeColumn::all},
                               {"S12002", data::AgeColumn::girls}};
    for (const Half& h : halves) {
        std::vector<std::string> ages;
        for (int row = 1; row <= data::age_rows; ++row)
            ages.push_back(data::age_cell_name(row, h.column));
        r.add(h.code, source('D'),
              t(data::age_cell_name(data::age_total_row, h.column)) + Sql(" <> ") + sum("t", ages),
              with(keys(), {{"druhst", t("p1200_a")}, {"odbor", t("kto")}}));
    }
}

}  // namespace

std::vector<Rule> SUCTOVE(const RuleContext&) {
    Rules r;
    within_record_rules(r);
    table10_rules(r);
    table11_record_rules(r);
    school_total_rules(r);
    table12_rules(r);
    return std::move(r.list);
}

}  // namespace checks
