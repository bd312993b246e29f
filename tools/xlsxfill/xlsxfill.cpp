// xlsxfill TEMPLATE OUT [CELL=VALUE ...] [-f FILE]
// Fills cells of a copy of TEMPLATE and saves it as OUT (a macro-enabled workbook).

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "fill.h"

namespace {

// Returns 2 so that main can pass it straight on as the exit status, distinct from the 1 used for
// failures while filling.
int usage() {
    std::cerr << "usage: xlsxfill TEMPLATE OUT [CELL=VALUE ...] [-f FILE]\n"
                 "  CELL is 'Sheet name!B5' or B5 (the active sheet); FILE holds one CELL=VALUE a "
                 "line\n";
    return 2;
}

// Splits at the first '=' only, so the value may itself contain one: "B5=a=b" puts "a=b" in B5,
// and "B5=" passes an empty value.
void fill(platform::sheet::Workbook& book, std::string_view assignment) {
    size_t eq = assignment.find('=');
    if (eq == std::string_view::npos)
        throw platform::sheet::Error("Chýba „=“ v „" + std::string(assignment) + "“.");
    tools::xlsx::fill_cell(book, assignment.substr(0, eq), assignment.substr(eq + 1));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    std::vector<std::string> assignments;
    std::vector<std::string> files;
    for (int i = 3; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-f") {
            if (++i == argc) return usage();
            files.push_back(argv[i]);
        } else {
            assignments.push_back(arg);
        }
    }
    try {
        auto book = platform::sheet::Workbook::open(argv[1]);
        // Command-line assignments run before those from files, wherever -f stood among the
        // arguments.
        for (const auto& a : assignments) fill(book, a);
        for (const auto& name : files) {
            std::ifstream in(name, std::ios::binary);
            if (!in) throw platform::sheet::Error("Súbor sa nedá čítať.", name);
            std::string text(std::istreambuf_iterator<char>(in), {});
            for (size_t at = 0; at < text.size();) {
                // Without a final newline, find returns npos and min cuts it to the text size. For
                // "A1=x\nB2=y" (9 characters) the lines end at 4 and 9, then at becomes 10 and the
                // loop stops.
                size_t end = std::min(text.find('\n', at), text.size());
                std::string_view line(text.data() + at, end - at);
                // Binary mode can leave the '\r' of a CRLF ending, which would otherwise become
                // part of the value.
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                if (!line.empty()) fill(book, line);
                at = end + 1;
            }
        }
        // Reached only once every assignment has succeeded, since an exception skips the save.
        book.save(argv[2]);
    } catch (const platform::sheet::Error& e) {
        std::cerr << "xlsxfill: " << e.what();
        if (!e.file().empty()) std::cerr << " (" << e.file().string() << ")";
        std::cerr << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "xlsxfill: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
