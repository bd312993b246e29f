// The two publications of the whole country, on the sample folders, from working tables already
// built and the criteria page left with every criterion at its all item.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/sample_country.h"
#include "outputs/kriteria.h"
#include "yearbook/publikacie.h"

namespace {

namespace fs = std::filesystem;

bench::Country& country(benchmark::State& state) {
    bench::Country& c = bench::country("bench_publications", static_cast<int>(state.range(0)));
    outputs::leave_criteria_page(c.program->workspace, {}, c.ui);
    return c;
}

void siet(benchmark::State& state) {
    bench::Country& c = country(state);
    const fs::path meno = c.folder / "VYSTUPY" / "PUBLIKACIE" / "SIET.xlsm";
    for (auto _ : state)
        if (!yearbook::SIET(*c.program, meno, 1)) state.SkipWithError("SIET failed");
}

void odbor(benchmark::State& state) {
    bench::Country& c = country(state);
    const fs::path meno = c.folder / "VYSTUPY" / "PUBLIKACIE" / "ODBOR.xlsm";
    for (auto _ : state)
        if (!yearbook::SIET3(*c.program, meno, 1, "Všetky")) state.SkipWithError("SIET3 failed");
}

}  // namespace

BENCHMARK(siet)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(odbor)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
