/*
 * Runs a list of rules with few SQL selections and adds what they find to chybove as fixed-width
 * text. run_rules puts rules with equal builds and source into one group, select_group reads each
 * group in one query with a flag column per rule, and the rows are then dealt back to the rules
 * and added through PRIDAJ. Selections all finish before the first insert, so a RuleError from
 * run_rules means that this call has added nothing to chybove, although tables it built may
 * remain.
 */
#include "checks/kontrola_rules.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include <fmt/format.h>

#include "platform/table/ascii.h"
#include "platform/table/dbf.h"
#include "platform/table/text.h"

namespace checks {

using platform::table::ascii_lower;
using platform::table::FieldDef;
using platform::table::Row;
using platform::table::sql_name;
using platform::table::Value;
using platform::table::Workspace;

namespace {

// Gives the text form of a value for chybove: null becomes empty, text stays as it is, and a
// number gets one decimal, so 12 becomes "12.0". With `logical` set a number becomes "T" or "F"
// instead, as "1.0" would not fit a one-character column.
std::string stored_text(const Value& value, bool logical) {
    if (platform::table::is_null(value)) return {};
    if (auto* text = std::get_if<std::string>(&value)) return *text;
    if (logical) return platform::table::as_double(value) != 0 ? "T" : "F";
    return fmt::format("{:.1f}", platform::table::as_double(value));
}

}  // namespace

// The base class is initialised first, so its message is formatted before `code` is moved into
// code_.
RuleError::RuleError(std::string code, const std::string& cause)
    : std::runtime_error(fmt::format("{}: {}", code, cause)),
      code_(std::move(code)),
      cause_(cause) {}

std::vector<FieldDef> chybove_fields(bool batch) {
    std::vector<FieldDef> fields;
    // Only a batch needs to tell schools apart. In a one-school table the column is missing, and
    // PRIDAJ then drops a result's kodsko.
    if (batch) fields.push_back({"kodsko", 'C', 9, 0});
    static const FieldDef columns[] = {
        {"oznac", 'C', 6, 0}, {"formas", 'C', 1, 0},  {"special", 'C', 1, 0}, {"druhst", 'C', 3, 0},
        {"odbor", 'C', 7, 0}, {"dlzkast", 'C', 1, 0}, {"jazykst", 'C', 2, 0}, {"riadok", 'C', 7, 0},
    };
    fields.insert(fields.end(), std::begin(columns), std::end(columns));
    return fields;
}

void create_chybove(Workspace& ws, bool batch) {
    ws.create_table(chybove_table, chybove_fields(batch));
}

// Matches columns by name, not position, so a result may list them in any order. Result columns
// unknown to chybove are dropped, and chybove columns the result lacks are filled from an empty
// text.
void PRIDAJ(Workspace& ws, const RuleResult& result) {
    if (result.rows.empty()) return;
    const std::vector<FieldDef>& fields = ws.fields(chybove_table);
    // For each column of chybove, the result column of the same name.
    std::vector<std::optional<std::size_t>> source(fields.size());
    for (std::size_t f = 0; f < fields.size(); ++f)
        for (std::size_t c = 0; c < result.columns.size(); ++c)
            if (ascii_lower(result.columns[c]) == ascii_lower(fields[f].name)) {
                // The first match wins when a result repeats a column name.
                source[f] = c;
                break;
            }
    std::vector<Row> rows;
    rows.reserve(result.rows.size());
    for (const Row& record : result.rows) {
        Row row;
        row.reserve(fields.size());
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const bool logical = ascii_lower(fields[f].name) == "special";
            // A record shorter than the column list also gives an empty text here instead of
            // reading past its end.
            std::string text = source[f] && *source[f] < record.size()
                                   ? stored_text(record[*source[f]], logical)
                                   : std::string();
            row.emplace_back(platform::table::fit_width(text, fields[f].width));
        }
        rows.push_back(std::move(row));
    }
    ws.insert(chybove_table, rows);
}

void PRIDAJ(Workspace& ws, const std::string& table) {
    RuleResult result;
    // Names come from the table's field list and values from SELECT *, so both must be in the same
    // column order.
    for (const FieldDef& f : ws.fields(table)) result.columns.push_back(f.name);
    result.rows = ws.query("SELECT * FROM " + sql_name(table));
    PRIDAJ(ws, result);
}

namespace {

// Rules that share builds and source, run in one selection.
struct Group {
    // Both pointers borrow from the first rule of the group, so the rules must outlive it.
    const std::vector<Build>* builds;
    const Sql* from;
    std::vector<std::size_t> rules;
};

struct GroupResult {
    std::vector<Row> rows;
    // Per rule of the group: its flag column and, per designation, the result column.
    std::vector<std::size_t> flag;
    std::vector<std::vector<std::size_t>> columns;
};

// The result has the group's flags first, then the distinct designations. For two rules with
// designations {a, b} and {b} the columns are flag, flag, a, b; `flag` is {0, 1} and `columns` is
// {{2, 3}, {3}}.
GroupResult select_group(Workspace& ws, std::span<const Rule> rules, const Group& group) {
    for (const Build& build : *group.builds) ws.create_from_query(build.table, build.select);
    GroupResult out;
    std::vector<Sql> items;
    std::vector<Sql> conditions;
    for (std::size_t i : group.rules) {
        out.flag.push_back(items.size());
        // A condition that is null in SQL takes the ELSE branch, so the flag is 1 or 0 and never
        // null.
        items.push_back(Sql("CASE WHEN ") + parens(rules[i].where) + Sql(" THEN 1 ELSE 0 END"));
        conditions.push_back(parens(rules[i].where));
    }
    // Designation expressions that several rules share are selected once.
    std::vector<const Sql*> designations;
    for (std::size_t i : group.rules) {
        std::vector<std::size_t> columns;
        for (const Designation& d : rules[i].columns) {
            auto it = std::find_if(designations.begin(), designations.end(),
                                   [&](const Sql* s) { return *s == d.value; });
            if (it == designations.end()) {
                designations.push_back(&d.value);
                it = designations.end() - 1;
            }
            columns.push_back(group.rules.size() + std::size_t(it - designations.begin()));
        }
        out.columns.push_back(std::move(columns));
    }
    for (const Sql* d : designations) items.push_back(*d);
    // OR keeps a row that meets at least one rule; a row that meets two comes back once with both
    // flags set, and run_rules makes a finding of it for each.
    const Sql select = Sql("SELECT ") + joined(items, ", ") + Sql(" FROM ") + *group.from +
                       Sql(" WHERE ") + joined(conditions, " OR ");
    out.rows = ws.query(select);
    return out;
}

}  // namespace

void run_rules(Workspace& ws, std::span<const Rule> rules, Grouping grouping) {
    std::vector<Group> groups;
    std::vector<std::size_t> group_of(rules.size());
    for (std::size_t i = 0; i < rules.size(); ++i) {
        auto it = groups.end();
        // Under another grouping `it` stays at the end, so each rule gets a group of its own.
        if (grouping == Grouping::per_source)
            it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
                return *g.builds == rules[i].builds && *g.from == rules[i].from;
            });
        if (it == groups.end()) {
            groups.push_back({&rules[i].builds, &rules[i].from, {}});
            // push_back may move the groups, so the iterator is taken anew.
            it = groups.end() - 1;
        }
        it->rules.push_back(i);
        group_of[i] = std::size_t(it - groups.begin());
    }

    std::vector<GroupResult> results;
    for (const Group& group : groups) {
        try {
            results.push_back(select_group(ws, rules, group));
        } catch (const std::exception& error) {
            // Name the first rule of the group that fails on its own.
            for (std::size_t i : group.rules) {
                // A shared query does not tell which rule broke it, so each rule is run alone
                // until one fails. If none does, the group's first rule is named with the original
                // error.
                try {
                    select_group(ws, rules, Group{group.builds, group.from, {i}});
                } catch (const std::exception& own) {
                    throw RuleError(rules[i].code, own.what());
                }
            }
            throw RuleError(rules[group.rules.front()].code, error.what());
        }
    }

    // Findings are added in rule order, not group order. If rules 0 and 2 share a group and rule 1
    // has its own, chybove still receives 0, 1, 2; for rule 2, k is 1, its place within the group.
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const Group& group = groups[group_of[i]];
        const GroupResult& found = results[group_of[i]];
        const std::size_t k =
            std::size_t(std::find(group.rules.begin(), group.rules.end(), i) - group.rules.begin());
        RuleResult result;
        result.columns.push_back("oznac");
        for (const Designation& d : rules[i].columns) result.columns.push_back(d.column);
        for (const Row& row : found.rows) {
            if (platform::table::as_int(row[found.flag[k]]) != 1) continue;
            Row record;
            record.reserve(result.columns.size());
            record.emplace_back(rules[i].code);
            // Values follow the order in which the designation names were added above, after the
            // rule's code.
            for (std::size_t c : found.columns[k]) record.push_back(row[c]);
            result.rows.push_back(std::move(record));
        }
        PRIDAJ(ws, result);
    }
}

}  // namespace checks
