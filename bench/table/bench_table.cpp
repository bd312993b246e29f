// A table of 100,000 records and 40 fields: read into memory, into the workspace, and with the
// independent Python reader in a subprocess (timed around the whole run and inside it); written
// back from memory and from the workspace.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "platform/table/dbf.h"
#include "platform/table/workspace.h"

namespace {

using namespace platform::table;

constexpr int record_count = 100'000;

// Seconds per run of each contender, for the comparison printed at the end.
double seconds_read = 0, seconds_scan = 0, seconds_load = 0, seconds_dbfread = 0;

// Measures wall-clock seconds of one call. CPU time would miss the work done by the Python
// subprocess.
template <typename F>
double timed(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The file is built on the first call and its path kept in a static, so all benchmarks here read
// the same table. main makes that first call before any timing and deletes the file at the end.
const std::filesystem::path& table_file() {
    static const std::filesystem::path file = [] {
        // The random number in the name keeps two runs at the same time from writing over each
        // other's table.
        const auto path = std::filesystem::temp_directory_path() /
                          fmt::format("bench_table_{}.dbf", std::random_device{}());
        // Ten texts, 24 whole numbers, three decimals, a flag, a date and a code make 40 fields.
        // The record loop below fills them by position: 0 to 9, 10 to 33, 34 to 36, then 37, 38
        // and 39, so a field added here shifts those indexes.
        std::vector<FieldDef> fields;
        for (int i = 0; i < 10; ++i) fields.push_back({fmt::format("text{}", i), 'C', 12, 0});
        for (int i = 0; i < 24; ++i) fields.push_back({fmt::format("p{:02}", i), 'N', 6, 0});
        for (int i = 0; i < 3; ++i) fields.push_back({fmt::format("real{}", i), 'N', 9, 2});
        fields.push_back({"flag", 'L', 1, 0});
        fields.push_back({"datum", 'D', 8, 0});
        fields.push_back({"kod", 'C', 7, 0});
        // A fixed seed gives the same records in each run, so timings of different runs compare
        // like with like.
        std::mt19937 rng(42);
        const char* words[] = {"Štátna", "Súkromná", "Cirkevná", "gymnázium", "škola", "odborná"};
        DbfWriter w(path, fields, CodePage::cp1250);
        Row row(fields.size());
        for (int r = 0; r < record_count; ++r) {
            for (std::size_t i = 0; i < 10; ++i) row[i] = std::string(words[rng() % 6]);
            for (std::size_t i = 10; i < 34; ++i) row[i] = std::int64_t(rng() % 1000);
            // Two decimals from 0.00 to 999.99, which fit the width of 9.
            for (std::size_t i = 34; i < 37; ++i) row[i] = (rng() % 100000) / 100.0;
            row[37] = std::int64_t(rng() % 2);
            row[38] = std::string("20240915");
            // Padded with zeros to the field's full width: 42 becomes "0000042".
            row[39] = fmt::format("{:07}", rng() % 10000000);
            w.add(row);
        }
        w.close();
        return path;
    }();
    return file;
}

// DoNotOptimize keeps the unused result from being optimised away. The result is a temporary
// inside the timed call, so freeing it counts too. seconds_read is overwritten each time and ends
// as the last iteration's time, not an average; the other seconds variables work the same way.
void BM_ReadDbf(benchmark::State& state) {
    for (auto _ : state)
        seconds_read = timed([] { benchmark::DoNotOptimize(read_dbf(table_file())); });
    state.SetItemsProcessed(state.iterations() * record_count);
}
BENCHMARK(BM_ReadDbf)->Unit(benchmark::kMillisecond);

// Decoding alone, one record at a time, as the workspace load consumes it.
void BM_ScanDbf(benchmark::State& state) {
    // The reader is opened anew in each iteration, as it runs to the end of the file, while one
    // Row is reused for all its records.
    for (auto _ : state) {
        seconds_scan = timed([] {
            DbfReader reader(table_file());
            Row row;
            while (reader.next(row)) benchmark::DoNotOptimize(row);
        });
    }
    state.SetItemsProcessed(state.iterations() * record_count);
}
BENCHMARK(BM_ScanDbf)->Unit(benchmark::kMillisecond);

// The workspace is created once, outside the loop, and each iteration loads under the same table
// name.
void BM_LoadWorkspace(benchmark::State& state) {
    Workspace ws;
    for (auto _ : state) seconds_load = timed([&] { ws.load_dbf("bqn", table_file()); });
    state.SetItemsProcessed(state.iterations() * record_count);
}
BENCHMARK(BM_LoadWorkspace)->Unit(benchmark::kMillisecond);

// Reading the table is left out of the timing. The output lies beside the source with the
// extension .out.dbf, so the shared table is not overwritten.
void BM_WriteDbf(benchmark::State& state) {
    const DbfData data = read_dbf(table_file());
    const auto out = std::filesystem::path(table_file()).replace_extension(".out.dbf");
    for (auto _ : state) write_dbf(out, data);
    std::filesystem::remove(out);
    state.SetItemsProcessed(state.iterations() * record_count);
}
BENCHMARK(BM_WriteDbf)->Unit(benchmark::kMillisecond);

// The load comes before the loop, so the writing alone is timed. The output has the same name as
// in BM_WriteDbf; each removes it after its loop.
void BM_WriteWorkspace(benchmark::State& state) {
    Workspace ws;
    ws.load_dbf("bqn", table_file());
    const auto out = std::filesystem::path(table_file()).replace_extension(".out.dbf");
    for (auto _ : state) ws.write_dbf("bqn", out);
    std::filesystem::remove(out);
    state.SetItemsProcessed(state.iterations() * record_count);
}
BENCHMARK(BM_WriteWorkspace)->Unit(benchmark::kMillisecond);

// The independent reader: manual time is the whole subprocess; the counter "inside_s" is the
// reader's own time without the interpreter's start.
void BM_Dbfread(benchmark::State& state) {
    // The script walks through the records without keeping them and prints its seconds, then the
    // count.
    const std::string command = fmt::format(
        "{} -c \"import sys, time; from dbfread import DBF; t = time.perf_counter(); "
        "n = sum(1 for _ in DBF(sys.argv[1])); print(time.perf_counter() - t, n)\" '{}'",
        SK_PYTHON, table_file().string());
    double inside = 0;
    for (auto _ : state) {
        // pclose waits for the child to end, so the measured time spans the whole process. atof
        // stops at the blank after the first number: "1.25 100000" gives 1.25.
        seconds_dbfread = timed([&] {
            std::FILE* pipe = ::popen(command.c_str(), "r");
            char buf[128] = {};
            if (pipe && std::fgets(buf, sizeof buf, pipe)) inside = std::atof(buf);
            if (pipe) ::pclose(pipe);
        });
        // UseManualTime makes the library take its time from this call, which is therefore needed
        // in each iteration.
        state.SetIterationTime(seconds_dbfread);
    }
    state.counters["inside_s"] = inside;
    state.SetItemsProcessed(state.iterations() * record_count);
}
BENCHMARK(BM_Dbfread)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

// A main of its own, because the table must exist before the benchmarks start and the comparison
// can be printed only after they end.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    table_file();  // written before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A contender left out by a benchmark filter keeps 0 seconds. Without the Python reader there
    // is nothing to compare with and the block is skipped; the check on s below drops single lines
    // and avoids a division by zero. With 1.5 s against 0.05 s the line shows 30.0x.
    if (seconds_dbfread > 0) {
        std::printf("\n%d records, 40 fields; dbfread %.3f s\n", record_count, seconds_dbfread);
        const std::pair<const char*, double> ours[] = {{"scan (DbfReader)", seconds_scan},
                                                       {"read_dbf into memory", seconds_read},
                                                       {"load into the workspace", seconds_load}};
        for (const auto& [what, s] : ours)
            if (s > 0) std::printf("%-24s %.3f s  %5.1fx faster\n", what, s, seconds_dbfread / s);
    }
    std::filesystem::remove(table_file());
    return 0;
}
