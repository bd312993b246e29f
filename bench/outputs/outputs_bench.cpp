// The summary of the whole country (with every field of study), one school's report, the
// overview by school and the analytic tables, on the sample folders, from working tables already
// built.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bench/sample_country.h"
#include "outputs/analyt.h"
#include "outputs/jednotka.h"
#include "outputs/kriteria.h"
#include "outputs/prehlad.h"
#include "outputs/sumar.h"
#include "platform/table/value.h"

namespace {

namespace fs = std::filesystem;

using bench::Country;

Country& country(int factor) {
    return bench::country("bench_outputs", factor);
}

void summary(benchmark::State& state) {
    Country& c = country(static_cast<int>(state.range(0)));
    const fs::path meno = c.folder / "VYSTUPY" / "SUMARE" / "SUM.xlsm";
    outputs::leave_criteria_page(c.program->workspace, {}, c.ui);
    for (auto _ : state)
        if (!outputs::SUMAR(*c.program, meno, true)) state.SkipWithError("SUMAR failed");
    state.counters["schools"] = static_cast<double>(c.program->workspace.count("pom"));
}

// Leaving the criteria page with the whole country: the criteria tables, `KRITERIA`, the list.
void criteria(benchmark::State& state) {
    Country& c = country(static_cast<int>(state.range(0)));
    for (auto _ : state) outputs::leave_criteria_page(c.program->workspace, {}, c.ui);
}

void one_school(benchmark::State& state) {
    Country& c = country(static_cast<int>(state.range(0)));
    const std::string kodsko =
        platform::table::as_text(c.program->workspace.query("SELECT kodsko FROM bqn")[0][0]);
    const fs::path meno = c.folder / "VYSTUPY" / "JEDNOTKY" / "J.xlsm";
    for (auto _ : state)
        if (!outputs::JEDNOTKA(*c.program, kodsko, meno)) state.SkipWithError("JEDNOTKA failed");
}

// The overview (with every field of study, range(1) = 1, or without) and the eight analytic
// tables of the whole country, by the number of the output.
const std::pair<const char*, std::function<bool(data::Program&, const fs::path&)>> workbooks[] = {
    {"PREHLAD", [](data::Program& p, const fs::path& m) { return outputs::PREHLAD(p, m, true); }},
    {"PREHLAD_bez_odborov",
     [](data::Program& p, const fs::path& m) { return outputs::PREHLAD(p, m, false); }},
    {"AN1", outputs::ANALYT1},
    {"AN2a", outputs::ANALYT2},
    {"AN2b", outputs::ANALYT3},
    {"AN2c", outputs::ANALYT4},
    {"AN3a", [](data::Program& p, const fs::path& m) { return outputs::ANALYT5(p, m, 1); }},
    {"AN3b", [](data::Program& p, const fs::path& m) { return outputs::ANALYT5(p, m, 0); }},
    {"AN3c", outputs::ANALYT6},
    {"AN4", outputs::ANALYT7},
};

void workbook(benchmark::State& state) {
    Country& c = country(static_cast<int>(state.range(0)));
    const auto& [name, procedure] = workbooks[state.range(1)];
    state.SetLabel(name);
    const fs::path meno = c.folder / "VYSTUPY" / "SUMARE" / (std::string(name) + ".xlsm");
    outputs::leave_criteria_page(c.program->workspace, {}, c.ui);
    for (auto _ : state)
        if (!procedure(*c.program, meno)) state.SkipWithError(name);
    state.counters["kB"] = static_cast<double>(fs::file_size(meno)) / 1024;
}

}  // namespace

BENCHMARK(workbook)
    ->ArgsProduct({{1, 10}, benchmark::CreateDenseRange(0, std::size(workbooks) - 1, 1)})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(summary)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(criteria)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(one_school)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
