// sample_tool OUTDIR [--factor N] [--year YYYY]: writes the sample program folder.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "generator.h"

// Exit status 2 means a bad command line and 1 a run that threw; a finished run gives 0.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [--factor N] [--year YYYY]\n", argv[0]);
        return 2;
    }
    sample::Options options;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        // An option counts only when a value follows it, so a trailing --factor or --year drops to
        // the last branch and is reported as unknown.
        if (arg == "--factor" && i + 1 < argc) {
            options.factor = std::atoi(argv[++i]);
        } else if (arg == "--year" && i + 1 < argc) {
            options.year = argv[++i];
        } else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    try {
        // steady_clock does not jump when the system time is changed, so the reported seconds stay
        // meaningful.
        auto start = std::chrono::steady_clock::now();
        sample::Summary s = sample::write_folder(argv[1], options);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: %d schools, %zu records, %d planted faults, %d catalogue codes, %.2f s\n",
                    argv[1], s.schools, s.records, s.planted, s.catalogue_codes, seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sample: %s\n", e.what());
        return 1;
    }
    return 0;
}
