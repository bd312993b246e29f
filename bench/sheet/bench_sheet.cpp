// Cells written into a template and saved, by the workbook layer and, side by side in the same
// run, the same fill by openpyxl.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sheet/workbook.h"

namespace {

namespace fs = std::filesystem;
// Cell counts are divided by this to get rows, so a count that is not a multiple of 20 loses its
// remainder. The cell addresses for xlsxfill are built as a single letter starting at C, which
// holds for at most 24 columns.
constexpr int column_count = 20;

const fs::path template_file = fs::path(SK_TEMPLATE_DIR) / "Test.xlsm";

// Half the columns hold numbers, half texts from a small vocabulary, as the outputs' lists do.
std::vector<std::string> vocabulary() {
    std::vector<std::string> words;
    // The script in BM_OpenpyxlFill builds the same 200 texts, three trailing blanks included, so
    // a change here has to be made there too.
    for (int i = 0; i < 200; ++i) words.push_back("položka " + std::to_string(i) + "   ");
    return words;
}

void BM_SheetFill(benchmark::State& state) {
    const int cells = static_cast<int>(state.range(0));
    const int rows = cells / column_count;
    const auto words = vocabulary();
    fs::path out = fs::temp_directory_path() / "sk_bench_sheet.xlsm";
    // Opening the template and saving the result are timed along with the fill, as they are in the
    // openpyxl run; the vocabulary is built beforehand.
    for (auto _ : state) {
        auto book = platform::sheet::Workbook::open(template_file);
        auto& sheet = book.sheet("Anal");
        // A million cells make 50,000 rows, 25 to 50,024. Odd columns take numbers and even ones
        // texts: row 26 (r = 1) gets 1 * 0.5 + 3 = 3.5 in column 3 and words[3] in column 2.
        for (int r = 0; r < rows; ++r)
            for (int c = 1; c <= column_count; ++c) {
                if (c % 2)
                    sheet.set_number(25 + r, c, r * 0.5 + c);
                else
                    sheet.set_text(25 + r, c, words[(r + c) % words.size()]);
            }
        book.save(out);
    }
    // Counted from whole rows, so the rate covers the cells really written and compares with
    // openpyxl's, although that run fills fewer cells.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows) * column_count);
    fs::remove(out);
}
BENCHMARK(BM_SheetFill)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenpyxlFill(benchmark::State& state) {
    const int cells = static_cast<int>(state.range(0));
    fs::path script = fs::temp_directory_path() / "sk_bench_openpyxl.py";
    fs::path out = fs::temp_directory_path() / "sk_bench_openpyxl.xlsm";
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        // A doubled percent sign reaches the script as one. The two numbers filled in are 10,000
        // rows and 21, because Python's range stops before its end and the columns must run from 1
        // to 20.
        std::fprintf(f,
                     "import sys, openpyxl\n"
                     "words = ['položka %%d   ' %% i for i in range(200)]\n"
                     "wb = openpyxl.load_workbook(sys.argv[1], keep_vba=True)\n"
                     "ws = wb['Anal']\n"
                     "for r in range(%d):\n"
                     "  for c in range(1, %d):\n"
                     "    ws.cell(row=25 + r, column=c, value=(r * 0.5 + c) if c %% 2 else "
                     "words[(r + c) %% 200])\n"
                     "wb.save(sys.argv[2])\n",
                     cells / column_count, column_count + 1);
        std::fclose(f);
    }
    std::string command = std::string(SK_PYTHON) + " " + script.string() + " " +
                          template_file.string() + " " + out.string();
    // The pass starts a new Python process, so interpreter start, import, load, fill and save are
    // all in the time.
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("openpyxl failed");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cells / column_count) *
                            column_count);
    fs::remove(out);
    fs::remove(script);
}
// The work happens in a child process, whose CPU time is not counted for this one, so the wall
// clock is what gets reported.
BENCHMARK(BM_OpenpyxlFill)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The summary template's sheet "Odbory1" filled with 250,000 cells through xlsxfill, and the same
// cells by openpyxl in the same run: half numbers, half texts, 20 columns from row 9, below the
// merged cells of row 8, which openpyxl does not write into.
constexpr int odbory_cells = 250'000;
constexpr int odbory_row = 9;
const fs::path sumar = fs::path(SK_TEMPLATE_DIR) / "Sumar.xlsm";

// Here c counts from 0, unlike the fill above: r = 2 gives "odbor 4" for c = 2 and "7" for c = 1.
// BM_OpenpyxlOdbory1 repeats this rule in its script, and both must agree for the comparison to
// hold.
std::string odbory_value(int r, int c) {
    return c % 2 ? std::to_string(r * 3 + c) : "odbor " + std::to_string((r + c) % 500);
}

void BM_XlsxfillOdbory1(benchmark::State& state) {
    const fs::path cells = fs::temp_directory_path() / "sk_bench_odbory.txt";
    const fs::path out = fs::temp_directory_path() / "sk_bench_odbory.xlsm";
    if (FILE* f = std::fopen(cells.c_str(), "w")) {
        // One line per cell, such as Odbory1!D9=1 for r = 0 and c = 1; the 12,500 rows end at
        // 12,508 and the columns run from C to V. The list is written before the timing starts.
        for (int r = 0; r < odbory_cells / column_count; ++r)
            for (int c = 0; c < column_count; ++c)
                std::fprintf(f, "Odbory1!%c%d=%s\n", 'C' + c, odbory_row + r,
                             odbory_value(r, c).c_str());
        std::fclose(f);
    }
    const std::string command = std::string(SK_XLSXFILL) + " " + sumar.string() + " " +
                                out.string() + " -f " + cells.string();
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("xlsxfill failed");
    state.SetItemsProcessed(state.iterations() * odbory_cells);
    // Has to be read before the file is removed below. Passes share one output path, so this is
    // the size after the last of them.
    state.counters["bytes"] = static_cast<double>(fs::file_size(out));
    fs::remove(out);
    fs::remove(cells);
}
BENCHMARK(BM_XlsxfillOdbory1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_OpenpyxlOdbory1(benchmark::State& state) {
    const fs::path script = fs::temp_directory_path() / "sk_bench_odbory.py";
    const fs::path out = fs::temp_directory_path() / "sk_bench_odbory_py.xlsm";
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        // The numbers filled in are the rows, the columns and the first row. Column 3 + c puts c =
        // 0 in C, where the xlsxfill list starts.
        std::fprintf(f,
                     "import sys, openpyxl\n"
                     "wb = openpyxl.load_workbook(sys.argv[1], keep_vba=True)\n"
                     "ws = wb['Odbory1']\n"
                     "for r in range(%d):\n"
                     "  for c in range(%d):\n"
                     "    ws.cell(row=%d + r, column=3 + c, value=(r * 3 + c) if c %% 2 else "
                     "'odbor %%d' %% ((r + c) %% 500))\n"
                     "wb.save(sys.argv[2])\n",
                     odbory_cells / column_count, column_count, odbory_row);
        std::fclose(f);
    }
    const std::string command =
        std::string(SK_PYTHON) + " " + script.string() + " " + sumar.string() + " " + out.string();
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("openpyxl failed");
    state.SetItemsProcessed(state.iterations() * odbory_cells);
    fs::remove(out);
    fs::remove(script);
}
BENCHMARK(BM_OpenpyxlOdbory1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
