// The summary of the whole country (with every field of study) and one school's report, on the
// sample folders, from working tables already built.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/datareg.h"
#include "app/start.h"
#include "generator.h"
#include "outputs/jednotka.h"
#include "outputs/kriteria.h"
#include "outputs/sumar.h"
#include "platform/table/value.h"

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
        c->folder = fs::temp_directory_path() / ("bench_outputs_" + std::to_string(factor));
        fs::remove_all(c->folder);
        sample::write_folder(c->folder, {.factor = factor});
        fs::copy(fs::path(SK_TEMPLATE_DIR), c->folder / "ZOSTAVY", fs::copy_options::recursive);
        c->program = std::make_unique<data::Program>(c->folder, c->ui);
        app::start_up(*c->program);
        app::DATAREG(*c->program);
    }
    return *c;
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
