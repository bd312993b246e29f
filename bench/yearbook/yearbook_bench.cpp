// Each regular yearbook table of the vocational schools of the whole country, and the
// special-school selection of every special school, on the sample folders, from working tables
// already built.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/sample_country.h"
#include "yearbook/rocenka.h"
#include "yearbook/vyber.h"

namespace {

namespace fs = std::filesystem;

// The country is built on the first call for a factor and then shared by every benchmark of that
// factor. What one benchmark sets in the program is still there for the next, so each sets up the
// choices it relies on.
bench::Country& country(int factor) {
    return bench::country("bench_yearbook", factor);
}

// Runs the table named by the procedure, which also names the workbook. On failure the latest
// message of the scripted user interface becomes the error text, with a fixed text when there is
// none.
void regular_table(benchmark::State& state, const std::string& procedure) {
    bench::Country& c = country(static_cast<int>(state.range(0)));
    c.program->predruh = yearbook::kind_choices()[1].predruh;  // "Stredné odborné školy"
    const fs::path meno = c.folder / "VYSTUPY" / "PUBLIKACIE" / (procedure + ".xlsm");
    for (auto _ : state)
        if (!yearbook::run_regular(*c.program, procedure, meno))
            state.SkipWithError(c.ui.messages().empty() ? "table failed"
                                                        : c.ui.messages().back().c_str());
    state.counters["schools"] = static_cast<double>(c.program->workspace.count("bqn"));
}

void special_selection(benchmark::State& state) {
    bench::Country& c = country(static_cast<int>(state.range(0)));
    // Relies on the last group being the one that takes in every special school; a group appended
    // after it would change what is measured.
    const auto& all = yearbook::special_groups().back();
    for (auto _ : state) yearbook::choose_group(*c.program, all);
    // Counted once after the loop, so it shows the selection left by the last pass.
    state.counters["rows"] =
        static_cast<double>(c.program->workspace.count(yearbook::selection_table));
}

// The special tables over every special school and the special classes of the others.
void special_table(benchmark::State& state, const std::string& procedure) {
    // The selection is made before the loop, so its cost stays out of the table's time;
    // special_selection measures it.
    bench::Country& c = country(static_cast<int>(state.range(0)));
    yearbook::choose_group(*c.program, yearbook::special_groups().back());
    const fs::path meno = c.folder / "VYSTUPY" / "PUBLIKACIE" / (procedure + ".xlsm");
    for (auto _ : state)
        if (!yearbook::run_special(*c.program, procedure, meno))
            state.SkipWithError(c.ui.messages().empty() ? "table failed"
                                                        : c.ui.messages().back().c_str());
}

// Needs both the kind of school and the special group set beforehand. The tables write to the same
// field.xlsm, so the file left behind belongs to whichever ran last.
void field_table(benchmark::State& state, yearbook::FieldTable table) {
    bench::Country& c = country(static_cast<int>(state.range(0)));
    c.program->predruh = yearbook::kind_choices()[1].predruh;
    yearbook::choose_group(*c.program, yearbook::special_groups().back());
    const fs::path meno = c.folder / "VYSTUPY" / "PUBLIKACIE" / "field.xlsm";
    for (auto _ : state)
        if (!yearbook::run_field_table(*c.program, table, yearbook::state_preforma, meno))
            state.SkipWithError("table failed");
}

// Initialising this constant runs the registrations before main starts, which is when the
// benchmarks must be known. The names come from the yearbook's own lists at run time, so a table
// added there is measured without a change here.
const int registered = [] {
    for (const auto& table : yearbook::regular_tables())
        benchmark::RegisterBenchmark(table.procedure.c_str(), regular_table, table.procedure)
            ->Arg(1)
            ->Arg(10)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    // The procedure is passed twice: as the benchmark's name and as the argument handed to the
    // function on each run.
    for (const auto& table : yearbook::special_tables())
        benchmark::RegisterBenchmark(table.procedure.c_str(), special_table, table.procedure)
            ->Arg(1)
            ->Arg(10)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    const std::pair<const char*, yearbook::FieldTable> fields[] = {
        {"tab9", yearbook::FieldTable::tab9},
        {"tab12", yearbook::FieldTable::tab12},
        {"tab9sp", yearbook::FieldTable::tab9sp}};
    for (auto [name, table] : fields)
        benchmark::RegisterBenchmark(name, field_table, table)
            ->Arg(1)
            ->Arg(10)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    // The value itself is not used; it only gives the constant something to hold.
    return 0;
}();

}  // namespace

// Takes nothing but the size factor, 1 or 10, so the macro is enough here.
BENCHMARK(special_selection)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
