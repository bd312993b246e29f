// The complete batch check of the whole country (check copies, the rule modules,
// the completeness check and the batch error list) on the sample folders, from working tables
// already built; and the check run alone, without the list.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/sample_country.h"
#include "checks/kontrola.h"
#include "checks/vypis.h"

namespace {

namespace fs = std::filesystem;

using bench::Country;

Country& country(int factor) {
    return bench::country("bench_checks", factor);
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
    for (auto _ : state) {
        // A run writes its own files before it ends.
        if (!checks::CHYBY2(*c.program, {})) state.SkipWithError("CHYBY2 failed");
    }
    counters(state, c);
}

// One rule module's rules alone on the check copies of the whole country (range 0: the module's
// place in the run order).
void module_rules(benchmark::State& state) {
    Country& c = country(static_cast<int>(state.range(1)));
    const checks::RuleModule& m = checks::rule_modules()[std::size_t(state.range(0))];
    state.SetLabel(m.name);
    auto& ws = c.program->workspace;
    checks::copy_for_check(ws, checks::Scope::batch({}));
    if (m.prepare) m.prepare(*c.program);
    const auto rules = m.rules({c.program->clock(), true});
    for (auto _ : state) {
        checks::create_chybove(ws, true);
        checks::run_rules(ws, rules);
    }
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

// The rule modules of one batch run in their order, each timed on its own: a counter per module
// gives its milliseconds per run.
void rule_modules(benchmark::State& state) {
    Country& c = country(static_cast<int>(state.range(0)));
    auto& ws = c.program->workspace;
    std::map<std::string, double> ms;
    for (auto _ : state) {
        checks::copy_for_check(ws, checks::Scope::batch({}));
        checks::create_chybove(ws, true);
        const checks::RuleContext context{c.program->clock(), true};
        for (const checks::RuleModule& m : checks::rule_modules()) {
            const auto start = std::chrono::steady_clock::now();
            if (m.prepare) m.prepare(*c.program);
            checks::run_rules(ws, m.rules(context));
            ms[m.name] +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
        }
    }
    for (const auto& [name, total] : ms)
        state.counters[name + " ms"] = total / static_cast<double>(state.iterations());
    counters(state, c);
}

// One rule module on the check copies of the whole country (range 1: its place in the run order).
void rule_module(benchmark::State& state) {
    Country& c = country(static_cast<int>(state.range(0)));
    const checks::RuleModule& m = checks::rule_modules()[static_cast<std::size_t>(state.range(1))];
    state.SetLabel(m.name);
    checks::copy_for_check(c.program->workspace, checks::Scope::batch({}));
    if (m.prepare) m.prepare(*c.program);
    const auto rules = m.rules({c.program->clock(), true});
    for (auto _ : state) {
        checks::create_chybove(c.program->workspace, true);
        checks::run_rules(c.program->workspace, rules);
    }
    counters(state, c);
}

}  // namespace

BENCHMARK(rule_modules)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(rule_module)
    ->ArgsProduct({{1, 10}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(complete_batch_check)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(check_run)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(module_rules)
    ->ArgsProduct({{0, 1, 2, 5}, {1, 10}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(completeness_check)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(error_list)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
