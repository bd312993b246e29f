// The complete batch check of the whole country (check copies, the rule modules written so far,
// the completeness check and the batch error list) on the sample folders, from working tables
// already built; and the check run alone, without the list.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/datareg.h"
#include "app/start.h"
#include "checks/kontrola.h"
#include "checks/vypis.h"
#include "generator.h"

namespace {

namespace fs = std::filesystem;

struct Country {
    fs::path folder;
    platform::ui::ScriptedServices ui;
    std::unique_ptr<data::Program> program;
};

Country& country(int factor) {
    static std::map<int, std::unique_ptr<Country>> countries;
    auto& c = countries[factor];
    if (!c) {
        c = std::make_unique<Country>();
        c->folder = fs::temp_directory_path() / ("bench_checks_" + std::to_string(factor));
        fs::remove_all(c->folder);
        sample::write_folder(c->folder, {.factor = factor});
        fs::copy(fs::path(SK_TEMPLATE_DIR), c->folder / "ZOSTAVY", fs::copy_options::recursive);
        c->program = std::make_unique<data::Program>(c->folder, c->ui);
        app::start_up(*c->program);
        app::DATAREG(*c->program);
    }
    return *c;
}

void counters(benchmark::State& state, Country& c) {
    state.counters["schools"] = static_cast<double>(c.program->workspace.count("bqnP"));
    state.counters["findings"] = static_cast<double>(c.program->workspace.count("chybove"));
}

// "Kontrola úplná - údaje a chýbajúce školy" for the whole country, all kinds and founders.
void complete_batch_check(benchmark::State& state) {
    Country& c = country(static_cast<int>(state.range(0)));
    const checks::BatchFilter all;
    const fs::path meno = c.folder / "CHYBY.xlsm";
    for (auto _ : state) {
        if (!checks::CHYBY2(*c.program, all)) state.SkipWithError("CHYBY2 failed");
        checks::UPLNOST(*c.program, all);
        if (!checks::VYPIS2(*c.program, checks::CheckType::complete, all, meno))
            state.SkipWithError("VYPIS2 failed");
    }
    counters(state, c);
}

void check_run(benchmark::State& state) {
    Country& c = country(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (!checks::CHYBY2(*c.program, {})) state.SkipWithError("CHYBY2 failed");
    counters(state, c);
}

// The two steps of the list after one check run: the completeness check and the error list.
void completeness_check(benchmark::State& state) {
    Country& c = country(static_cast<int>(state.range(0)));
    for (auto _ : state) checks::UPLNOST(*c.program, {});
}

void error_list(benchmark::State& state) {
    Country& c = country(static_cast<int>(state.range(0)));
    const fs::path meno = c.folder / "CHYBY.xlsm";
    if (!checks::CHYBY2(*c.program, {})) state.SkipWithError("CHYBY2 failed");
    checks::UPLNOST(*c.program, {});
    for (auto _ : state)
        if (!checks::VYPIS2(*c.program, checks::CheckType::complete, {}, meno))
            state.SkipWithError("VYPIS2 failed");
    counters(state, c);
}

}  // namespace

BENCHMARK(complete_batch_check)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(check_run)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(completeness_check)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(error_list)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
