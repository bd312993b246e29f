// The summary of the whole country (with every field of study) and one school's report, on the
// sample folders, from working tables already built.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/sample_country.h"
#include "outputs/jednotka.h"
#include "outputs/kriteria.h"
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

}  // namespace

BENCHMARK(summary)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(criteria)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(one_school)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
