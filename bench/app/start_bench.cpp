// Start-up on the sample folders: file checks, compaction of tables that need none, the working
// tables and their files, until the main window could open (the files' share as files_ms); the
// deletions at the end are not timed.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/datareg.h"
#include "app/start.h"
#include "platform/ui/ui.h"

namespace {

namespace fs = std::filesystem;

fs::path sample_folder(int factor) {
    fs::path folder = fs::temp_directory_path() / ("bench_app_sample" + std::to_string(factor));
    if (!fs::exists(folder / "BQN_01.dbf")) {
        fs::remove_all(folder);
        std::string command = std::string(SK_SAMPLE_TOOL) + " " + folder.string() + " --factor " +
                              std::to_string(factor) + " > /dev/null";
        if (std::system(command.c_str()) != 0) return {};
    }
    return folder;
}

void start_up(benchmark::State& state) {
    const fs::path folder = sample_folder(static_cast<int>(state.range(0)));
    if (folder.empty()) {
        state.SkipWithError("the sample tool failed");
        return;
    }
    platform::ui::ScriptedServices ui;
    {
        data::Program first(folder, ui);
        app::start_up(first);  // drops the planted deleted records once
    }
    std::int64_t records = 0;
    double files_ms = 0;
    for (auto _ : state) {
        data::Program program(folder, ui);
        if (!app::start_up(program)) state.SkipWithError("start-up failed");
        app::DATAREG(program);
        records = program.workspace.count("bqnc") + program.workspace.count("bqnd");
        // The main window opens once the working tables' files are written.
        const auto started = std::chrono::steady_clock::now();
        program.workspace.settle_writes();
        files_ms +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        state.PauseTiming();
        app::delete_created_files(folder);
        state.ResumeTiming();
    }
    state.counters["bqnc+bqnd"] = static_cast<double>(records);
    state.counters["files_ms"] = files_ms / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(start_up)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
