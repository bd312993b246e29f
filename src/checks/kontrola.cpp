#include "checks/kontrola.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "checks/intertable/kontr_m1.h"
#include "checks/intertable/kontr_m2.h"
#include "checks/intertable/kontr_m3.h"
#include "checks/intertable/kontr_m4.h"
#include "checks/kontr_i.h"
#include "checks/kontr_s.h"
#include "checks/logical/kontr_l1.h"
#include "checks/logical/kontr_l2.h"
#include "checks/logical/kontr_l3.h"
#include "data/failures.h"
#include "data/tables.h"
#include "data/vocab.h"
#include "platform/table/dbf.h"

namespace checks {

using platform::table::sql_name;
using platform::table::Workspace;
using Test = FilterChoice::Test;

namespace {

constexpr const char* above_0[] = {"0"};
// The country, then each region by the first character of the district.
const std::vector<FilterChoice>& kraj_table() {
    static const std::vector<FilterChoice> table = [] {
        std::vector<FilterChoice> out = {
            {1, "icrkoko", 1, Test::above, above_0, data::country_name}};
        for (const data::Region& region : data::regions())
            out.push_back({static_cast<int>(out.size()) + 1, "icrkoko", 1, Test::in,
                           std::span<const char* const>(&region.code, 1), region.short_name});
        return out;
    }();
    return table;
}

constexpr const char* above_300[] = {"300"};
constexpr const char* above_500[] = {data::special_kind_bound};
const std::vector<FilterChoice>& druh_table() {
    using data::SchoolKindGroup;
    auto kinds = [](SchoolKindGroup group) {
        return data::school_kind_groups()[static_cast<std::size_t>(group)].prefixes;
    };
    static const std::vector<FilterChoice> table = {
        {1, "druhsk", 0, Test::above, above_300, "Všetky"},
        {2, "druhsk", 2, Test::in, kinds(SchoolKindGroup::gymnasia),
         "Gymnáziá a stredné športové školy"},
        {3, "druhsk", 1, Test::in, kinds(SchoolKindGroup::vocational), "Stredné odborné školy"},
        {4, "druhsk", 2, Test::in, kinds(SchoolKindGroup::conservatories), "Konzervatóriá"},
        {5, "druhsk", 0, Test::above, above_500, "Špeciálne stredné školy"},
    };
    return table;
}

constexpr const char* above_000[] = {"000"};
const std::vector<FilterChoice>& zriad_table() {
    using data::FounderGroup;
    static const std::vector<const char*> non_private_forms = [] {
        std::vector<const char*> forms;
        for (FounderGroup group : {FounderGroup::state, FounderGroup::church})
            for (const char* form : data::founder_forms(group)) forms.push_back(form);
        return forms;
    }();
    static const std::vector<FilterChoice> table = {
        {1, "formaz", 0, Test::above, above_000, "Všetky"},
        {2, "formaz", 0, Test::in, data::founder_forms(FounderGroup::state), "Štátne"},
        {3, "formaz", 0, Test::not_in, non_private_forms, "Súkromné"},
        {4, "formaz", 0, Test::in, data::founder_forms(FounderGroup::church), "Cirkevné"},
    };
    return table;
}

// Searches by option number, not by position, and returns a reference into a static table, which
// stays valid. `what` only serves the message, as in "no founder option 7".
const FilterChoice& choice(std::span<const FilterChoice> table, int option, const char* what) {
    for (const FilterChoice& c : table)
        if (c.option == option) return c;
    throw std::out_of_range(fmt::format("no {} option {}", what, option));
}

constexpr RuleModule modules[] = {
    {"IDENTIF", "kontr_i", load_code_lists, IDENTIF},  // 87 rules
    {"SUCTOVE", "kontr_s", nullptr, SUCTOVE},          // 265 rules
    {"LOGIC1", "kontr_l1", nullptr, LOGIC1},           // 124 rules
    {"LOGIC2", "kontr_l2", nullptr, LOGIC2},           // 299 rules
    {"LOGIC3", "kontr_l3", nullptr, LOGIC3},           // 322 rules
    {"MEDZI15", "kontr_m1", nullptr, MEDZI15},         // 49 rules
    {"MEDZI7A", "kontr_m2", nullptr, MEDZI7A},         // 301 rules
    {"MEDZI7B", "kontr_m3", nullptr, MEDZI7B, true},   // 231 rules
    {"MEDZI8", "kontr_m4", nullptr, MEDZI8},           // 111 rules
};

}  // namespace

std::span<const FilterChoice> kraj_choices() {
    return kraj_table();
}
std::span<const FilterChoice> druh_choices() {
    return druh_table();
}
std::span<const FilterChoice> zriad_choices() {
    return zriad_table();
}
const FilterChoice& kraj_choice(int option) {
    return choice(kraj_table(), option, "territory");
}
const FilterChoice& druh_choice(int option) {
    return choice(druh_table(), option, "school kind");
}
const FilterChoice& zriad_choice(int option) {
    return choice(zriad_table(), option, "founder");
}

// The column name goes into the text while the compared values are bound. Territory option 4 tests
// `substr` of `icrkoko` from 1 for 1 character against one bound "3".
Sql filter_condition(const FilterChoice& c, std::string_view alias) {
    Sql code = field(alias, c.column);
    if (c.prefix > 0) code = Sql("substr(") + code + Sql(fmt::format(", 1, {})", c.prefix));
    switch (c.test) {
        case Test::above:
            // Only the first value is read, so a choice with this test needs at least one. It is
            // bound as text, not as a number.
            return code + Sql(" > ") + bound(std::string(c.values.front()));
        case Test::in:
            // `coalesce` turns a null answer into 0, so the condition is plainly false instead of
            // null.
            return Sql("coalesce(sk_in(") + code + Sql(", ") + bound_list(c.values) +
                   Sql("), 0) = 1");
        case Test::not_in:
            // Here a null answer stays null, and a WHERE clause does not select such a row; it is
            // not taken for "not in the list".
            return Sql("sk_in(") + code + Sql(", ") + bound_list(c.values) + Sql(") = 0");
    }
    // Reached only by a test value outside the enum; the condition then selects nothing.
    return Sql("0");
}

// A school must pass all three filters. Options 2, 3 and 1 bind "1", "4" and "000", in the order
// of the marks in the text. An option outside the tables throws from the choice lookup.
Sql batch_condition(const BatchFilter& filter, std::string_view alias) {
    return parens(filter_condition(kraj_choice(filter.kraj1), alias)) + Sql(" AND ") +
           parens(filter_condition(druh_choice(filter.druh1), alias)) + Sql(" AND ") +
           parens(filter_condition(zriad_choice(filter.zriad1), alias));
}

Scope Scope::one_school(std::string kodsko) {
    Scope s;
    s.kind = Kind::one_school;
    s.kodsko = std::move(kodsko);
    return s;
}

Scope Scope::batch(BatchFilter filter) {
    Scope s;
    s.kind = Kind::batch;
    s.filter = filter;
    return s;
}

void copy_for_check(Workspace& ws, const Scope& scope) {
    for (const data::InputTableSpec& input : data::input_tables()) {
        const Sql condition = scope.kind == Scope::Kind::one_school
                                  ? Sql("sk_eq(t.\"kodsko\", ") + bound(scope.kodsko) + Sql(")")
                                  : batch_condition(scope.filter, "t");
        ws.create_table(input.check_copy, ws.fields(input.working), ws.code_page(input.working));
        const std::string copy = fmt::format("INSERT INTO {} SELECT * FROM {}",
                                             sql_name(input.check_copy), sql_name(input.working));
        // Where every record is under check (a batch of the whole country), a plain copy lets
        // SQLite move the stored records as they are instead of taking each apart and building
        // it again: the same records in the same order.
        const Sql left_out =
            Sql(fmt::format("SELECT 1 FROM {} t WHERE NOT coalesce(", sql_name(input.working))) +
            parens(condition) + Sql(", 0) LIMIT 1");
        if (ws.query(left_out).empty())
            ws.exec(copy);
        else
            ws.exec(Sql(copy + " t WHERE ") + condition + Sql(" ORDER BY t.rowid"));
        // The rules find a school's records in the other copies by its code.
        ws.exec(fmt::format("CREATE INDEX {} ON {}(rtrim(\"kodsko\"))",
                            sql_name(std::string(input.check_copy) + "_kodsko"),
                            sql_name(input.check_copy)));
    }
}

std::span<const RuleModule> rule_modules() {
    return modules;
}

namespace {

// The rules read every field of the report's tables: an input that lacks one is named before any
// rule runs, not by the SQL text of the first rule that reads it.
void require_report_fields(data::Program& program) {
    for (const data::InputTableSpec& input : data::input_tables()) {
        std::vector<const char*> names;
        for (const data::FieldSpec& f : input.fields) names.push_back(f.name);
        data::require_fields(program.workspace, input.working, program.cesta / input.file, names);
    }
}

// The modules' selections read only what is there before the first of them runs and the builds
// of their own (or of the module before, which then runs first on the same copy), so a batch runs
// them side by side, each on a copy of the workspace. Their findings join chybove in the modules'
// order and their builds are taken back in that order, as if they had run one after another; the
// first module in that order that failed is named.
using Files = std::vector<std::pair<std::string, std::filesystem::path>>;

// Threads that write the check copies' files during a batch: the largest copy takes about as
// long to write as the others together.
constexpr std::size_t copy_writers = 2;

// The check copies' files.
Files check_copy_files(const data::Program& program) {
    Files files;
    for (const data::InputTableSpec& input : data::input_tables())
        files.emplace_back(input.check_copy, program.cesta / input.check_file);
    return files;
}

// The check copies' files are written while the modules run, as the rules only read them.
void run_side_by_side(Workspace& ws, const std::vector<std::vector<Rule>>& rules,
                      const Files& copy_files, const char*& module) {
    // Runs of modules that share a snapshot: [first, last).
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t m = 0; m < rules.size(); ++m)
        if (m > 0 && modules[m].reads_previous)
            runs.back().second = m + 1;
        else
            runs.emplace_back(m, m + 1);
    std::vector<std::vector<std::string>> built(runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r)
        for (std::size_t m = runs[r].first; m < runs[r].second; ++m)
            for (const Rule& rule : rules[m])
                for (const Build& build : rule.builds)
                    if (std::find(built[r].begin(), built[r].end(), build.table) == built[r].end())
                        built[r].push_back(build.table);
    // A build left by an earlier run must not stand in for one a module reads but never makes.
    for (const std::vector<std::string>& tables : built)
        for (const std::string& table : tables) ws.drop(table);
    // The copies' files are written side by side with the modules, the largest first, each
    // writer on a snapshot of its own.
    std::vector<std::size_t> by_size(copy_files.size());
    std::vector<std::int64_t> bytes;
    for (std::size_t f = 0; f < copy_files.size(); ++f) {
        by_size[f] = f;
        std::int64_t record = 1;
        for (const platform::table::FieldDef& field : ws.fields(copy_files[f].first))
            record += field.width;
        bytes.push_back(ws.count(copy_files[f].first) * record);
    }
    std::stable_sort(by_size.begin(), by_size.end(),
                     [&](std::size_t a, std::size_t b) { return bytes[a] > bytes[b]; });
    const std::size_t writers = std::min<std::size_t>(copy_writers, copy_files.size());
    std::vector<std::unique_ptr<Workspace>> snapshots = ws.snapshots(runs.size() + writers);
    for (std::size_t r = 0; r < runs.size(); ++r) create_chybove(*snapshots[r], true);
    std::vector<std::exception_ptr> failures(rules.size());
    std::vector<std::exception_ptr> write_failures(copy_files.size());
    std::atomic<std::size_t> next = 0;
    std::atomic<std::size_t> next_file = 0;
    auto write = [&](Workspace& snapshot) {
        for (std::size_t i; (i = next_file++) < by_size.size();) {
            try {
                snapshot.write_dbf(copy_files[by_size[i]].first, copy_files[by_size[i]].second);
            } catch (...) {
                write_failures[by_size[i]] = std::current_exception();
            }
        }
    };
    auto work = [&] {
        for (std::size_t r; (r = next++) < runs.size();) {
            for (std::size_t m = runs[r].first; m < runs[r].second; ++m) {
                try {
                    run_rules(*snapshots[r], rules[m]);
                } catch (...) {
                    failures[m] = std::current_exception();
                    break;
                }
            }
        }
    };
    {
        const std::size_t threads =
            std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, runs.size());
        std::vector<std::jthread> workers;
        for (std::size_t w = 0; w < writers; ++w)
            workers.emplace_back([&, w] { write(*snapshots[runs.size() + w]); });
        for (std::size_t t = 0; t < threads; ++t) workers.emplace_back(work);
    }
    for (std::size_t m = 0; m < rules.size(); ++m) {
        module = modules[m].name;
        if (failures[m]) std::rethrow_exception(failures[m]);
    }
    module = "";
    for (const std::exception_ptr& failure : write_failures)
        if (failure) std::rethrow_exception(failure);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        ws.insert(chybove_table, snapshots[r]->query("SELECT * FROM " + sql_name(chybove_table) +
                                                     " ORDER BY rowid"));
        ws.take_tables(*snapshots[r], built[r]);
        snapshots[r].reset();
    }
}

}  // namespace

bool run_checks(data::Program& program, const Scope& scope) {
    Workspace& ws = program.workspace;
    const bool batch = scope.kind == Scope::Kind::batch;
    const char* module = "";
    try {
        require_report_fields(program);
        copy_for_check(ws, scope);
        create_chybove(ws, batch);
        const RuleContext context{program.clock(), batch};
        if (batch) {
            std::vector<std::vector<Rule>> rules;
            for (const RuleModule& m : modules) {
                module = m.name;
                if (m.prepare) m.prepare(program);
                rules.push_back(m.rules(context));
            }
            run_side_by_side(ws, rules, check_copy_files(program), module);
        } else {
            for (const RuleModule& m : modules) {
                module = m.name;
                if (m.prepare) m.prepare(program);
                run_rules(ws, m.rules(context));
            }
        }
        module = "";
        // The run's own files are in place, or their failure is told, before it succeeds; a
        // batch has written the copies' files already.
        Files files = batch ? Files{} : check_copy_files(program);
        files.emplace_back(chybove_table, program.cesta / "chybove.dbf");
        ws.settle_writes();
        ws.write_dbfs(files);
    } catch (const RuleError& error) {
        const std::string rule = fmt::format("pravidlo {} modulu {}", error.code(), module);
        program.ui.message(fmt::format(
            "Kontrola neprebehla: {} zlyhalo: {}.", rule,
            data::failure_cause(program, rule, platform::table::TableError(error.cause()))));
        return false;
    } catch (const std::exception& error) {
        program.ui.message(fmt::format("Kontrola neprebehla: {}.",
                                       data::failure_cause(program, "kontrola", error)));
        return false;
    }
    return true;
}

bool CHYBY1(data::Program& program, const std::string& kodsko) {
    return run_checks(program, Scope::one_school(kodsko));
}

// The filter options are not checked here; a wrong one surfaces in `copy_for_check` and gives a
// message and false.
bool CHYBY2(data::Program& program, const BatchFilter& filter) {
    return run_checks(program, Scope::batch(filter));
}

}  // namespace checks
