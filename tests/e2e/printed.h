#pragma once
// The kept workbooks as LibreOffice prints them: each one's page count, and a PNG of its first
// page beside the workbook for a person to look at. Where LibreOffice or the PDF tools are
// missing, nothing is printed and the callers skip what depends on it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

inline bool can_print() {
    static const bool found =
        std::system(
            "command -v soffice >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1 && "
            "command -v pdftoppm >/dev/null 2>&1") == 0;
    return found;
}

inline std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// What a print is for: the page counts (the whole workbook is printed), or only the pictures
// (only the first page is, which takes a large workbook seconds instead of half a minute).
enum class Pages { Count, FirstOnly };

// Prints the workbooks in one run of LibreOffice, with a profile of its own under `work` (tests
// run side by side); returns each workbook's page count by its file name (1 with FirstOnly),
// nullopt when nothing can print here.
inline std::optional<std::map<std::string, int>> print(const std::vector<fs::path>& books,
                                                       const fs::path& work,
                                                       Pages pages_wanted = Pages::Count) {
    if (!can_print()) {
        std::cout << "LibreOffice is missing: no pictures and no page counts.\n";
        return std::nullopt;
    }
    const fs::path pdfs = work / "pdf";
    fs::create_directories(pdfs);
    const std::string filter =
        pages_wanted == Pages::Count
            ? "pdf"
            : R"('pdf:calc_pdf_Export:{"PageRange":{"type":"string","value":"1"}}')";
    std::string command = "soffice -env:UserInstallation=file://" + (work / "lo").string() +
                          " --headless --convert-to " + filter + " --outdir " + quoted(pdfs);
    for (const auto& book : books) command += " " + quoted(book);
    EXPECT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
    std::map<std::string, int> pages;
    for (const auto& book : books) {
        const fs::path pdf = pdfs / book.filename().replace_extension(".pdf");
        const fs::path info = work / "pdfinfo.txt";
        std::system(("pdfinfo " + quoted(pdf) + " > " + quoted(info) + " 2>/dev/null").c_str());
        std::ifstream in(info);
        int count = 0;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Pages:", 0) == 0) count = std::atoi(line.c_str() + 6);
        pages[book.filename().string()] = count;
        const fs::path png = book.parent_path() / book.stem();
        EXPECT_EQ(std::system(("pdftoppm -png -r 60 -f 1 -l 1 -singlefile " + quoted(pdf) + " " +
                               quoted(png) + " 2>/dev/null")
                                  .c_str()),
                  0)
            << pdf;
    }
    return pages;
}

// The sheets of the workbooks that are not set to print one page wide on A4, one line each
// ("book: sheet"), by the independent reader.
inline std::string unfitted_sheets(const std::vector<fs::path>& books, const fs::path& work) {
    const fs::path script = work / "fit.py";
    std::ofstream(script) << "import os, sys, openpyxl\n"
                             "for book in sys.argv[1:]:\n"
                             "  for ws in openpyxl.load_workbook(book).worksheets:\n"
                             "    p = ws.page_setup\n"
                             "    if not (ws.sheet_properties.pageSetUpPr and\n"
                             "            ws.sheet_properties.pageSetUpPr.fitToPage and\n"
                             "            p.fitToWidth == 1 and p.fitToHeight == 0 and\n"
                             "            p.paperSize == 9):\n"
                             "        print(os.path.basename(book) + ': ' + ws.title)\n";
    const fs::path out = work / "fit.txt";
    std::string command = std::string(SK_PYTHON) + " " + quoted(script);
    for (const auto& book : books) command += " " + quoted(book);
    command += " > " + quoted(out);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(out);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string unfitted_sheets(const fs::path& book, const fs::path& work) {
    return unfitted_sheets(std::vector<fs::path>{book}, work);
}

}  // namespace e2e
