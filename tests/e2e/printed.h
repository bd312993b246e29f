#pragma once
// The kept workbooks as LibreOffice prints them: every page of each, measured as a reader sees it
// (its paper, the size of its text, figures too wide for their column), and a PNG of the first
// printed page of the sheet the workbook opens on, beside the workbook for a person to look at.
// Where LibreOffice or the PDF tools are missing, nothing is printed and the callers skip what
// depends on it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/sheet/workbook.h"

namespace e2e {

namespace fs = std::filesystem;

inline bool can_print() {
    static const bool found =
        std::system(
            "command -v soffice >/dev/null 2>&1 && command -v pdftotext >/dev/null 2>&1 && "
            "command -v pdftoppm >/dev/null 2>&1") == 0;
    return found;
}

inline std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// One workbook as printed.
struct Printed {
    int pages = 0;
    // Each page with text (numbered from 1): the median size of its words, in points.
    std::map<int, double> text_size;
    std::vector<int> hashes;  // pages showing "###", a figure wider than its column
    std::vector<int> off_a4;  // pages of another paper than A4
    // Every word printed on some page, as a reader sees it: a text broken inside a word shows
    // as its pieces.
    std::set<std::string> words;
};

// The pages a reader cannot read, one line each ("page 3: text 5.1 pt", "page 4: ###",
// "page 5: not A4"); empty when every page reads.
inline std::vector<std::string> unreadable(const Printed& printed, double least = 6) {
    std::vector<std::string> out;
    for (const auto& [page, size] : printed.text_size)
        if (size < least) {
            char text[64];
            std::snprintf(text, sizeof text, "page %d: text %.1f pt", page, size);
            out.push_back(text);
        }
    for (int page : printed.hashes) out.push_back("page " + std::to_string(page) + ": ###");
    for (int page : printed.off_a4) out.push_back("page " + std::to_string(page) + ": not A4");
    return out;
}

namespace detail {

struct Word {
    double height;
    std::string text;
};
struct Page {
    double width = 0, height = 0;
    std::vector<Word> words;
};

inline double attribute(const std::string& line, const std::string& name) {
    const auto at = line.find(name + "=\"");
    return at == std::string::npos ? 0 : std::atof(line.c_str() + at + name.size() + 2);
}

// The pages of a PDF with their words, by pdftotext's word boxes.
inline std::vector<Page> read_pages(const fs::path& pdf, const fs::path& work) {
    const fs::path boxes = work / "boxes.html";
    std::system(("pdftotext -bbox " + quoted(pdf) + " " + quoted(boxes) + " 2>/dev/null").c_str());
    std::ifstream in(boxes);
    std::vector<Page> pages;
    for (std::string line; std::getline(in, line);) {
        if (line.find("<page ") != std::string::npos) {
            pages.push_back({attribute(line, "width"), attribute(line, "height"), {}});
        } else if (line.find("<word ") != std::string::npos && !pages.empty()) {
            const auto open = line.find('>'), close = line.rfind("</word>");
            pages.back().words.push_back(
                {attribute(line, "yMax") - attribute(line, "yMin"),
                 close == std::string::npos ? "" : line.substr(open + 1, close - open - 1)});
        }
    }
    return pages;
}

inline double median_height(const Page& page) {
    std::vector<double> heights;
    for (const Word& w : page.words) heights.push_back(w.height);
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

// A word's box is the line of its font, some way taller than the font's size: a workbook of one
// text of this size at full scale tells how much taller, whatever font the machine prints with.
constexpr double calibration_size = 10;

inline void write_calibration(const fs::path& book) {
    auto workbook = platform::sheet::Workbook::create();
    auto& sheet = workbook.active_sheet();
    sheet.set_text(1, 1, "Veľkosť písma desať bodov");
    sheet.set_font_size("A1", calibration_size);
    sheet.set_page_setup(false, 0, 100);
    workbook.save(book);
}

// Copies of the workbooks whose first visible sheet is not the one they open on, with the
// visible sheets before that one hidden, so that their first printed page is the open sheet's.
constexpr const char* open_sheet_first = R"py(import re, sys, zipfile
for source, target in zip(sys.argv[1::2], sys.argv[2::2]):
    with zipfile.ZipFile(source) as z:
        book = z.read('xl/workbook.xml').decode('utf-8')
        active = re.search(r'activeTab="(\d+)"', book)
        active = int(active.group(1)) if active else 0
        sheets = list(re.finditer(r'<(?:\w+:)?sheet\b[^>]*>', book))
        hide = [m for m in sheets[:active]
                if not re.search(r'state="(hidden|veryHidden)"', m.group(0))]
        if not hide:
            continue
        for m in reversed(hide):
            tag = re.sub(r'\s*state="visible"', '', m.group(0))
            end = 2 if tag.endswith('/>') else 1
            tag = tag[:-end] + ' state="hidden"' + tag[-end:]
            book = book[:m.start()] + tag + book[m.end():]
        with zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as out:
            for item in z.infolist():
                data = book.encode('utf-8') if item.filename == 'xl/workbook.xml' else z.read(item)
                out.writestr(item, data)
    print(target)
)py";

inline bool convert(const std::vector<fs::path>& books, const fs::path& out, const fs::path& work,
                    bool first_page_only) {
    if (books.empty()) return true;
    const std::string filter =
        first_page_only ? R"('pdf:calc_pdf_Export:{"PageRange":{"type":"string","value":"1"}}')"
                        : "pdf";
    std::string command = "soffice -env:UserInstallation=file://" + (work / "lo").string() +
                          " --headless --convert-to " + filter + " --outdir " + quoted(out);
    for (const auto& book : books) command += " " + quoted(book);
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace detail

// Prints the workbooks in one run of LibreOffice, with a profile of its own under `work` (tests
// run side by side), measures every page and puts a picture of the open sheet's first page
// beside each workbook (its name with ".png"); returns each workbook's print by its path,
// nullopt when nothing can print here. Workbooks of the same name in different folders are
// told apart.
inline std::optional<std::map<fs::path, Printed>> print(const std::vector<fs::path>& books,
                                                        const fs::path& work) {
    if (!can_print()) {
        std::cout << "LibreOffice is missing: no pictures and no measured pages.\n";
        return std::nullopt;
    }
    const fs::path in = work / "print_in", out = work / "print_pdf", first = work / "print_first",
                   first_out = work / "print_first_pdf";
    for (const fs::path& dir : {in, out, first, first_out}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Numbered copies: two workbooks of one name would print to one PDF.
    std::vector<fs::path> copies;
    for (size_t i = 0; i < books.size(); ++i) {
        copies.push_back(in / (std::to_string(i) + books[i].extension().string()));
        fs::copy_file(books[i], copies.back());
    }
    const fs::path calibration = in / "calibration.xlsx";
    detail::write_calibration(calibration);
    std::vector<fs::path> all = copies;
    all.push_back(calibration);
    EXPECT_TRUE(detail::convert(all, out, work, false));

    const fs::path script = work / "open_sheet_first.py", listed = work / "open_sheet_first.txt";
    std::ofstream(script) << detail::open_sheet_first;
    std::string command = std::string(SK_PYTHON) + " " + quoted(script);
    for (const auto& copy : copies)
        command += " " + quoted(copy) + " " + quoted(first / copy.filename());
    EXPECT_EQ(std::system((command + " > " + quoted(listed)).c_str()), 0) << command;
    std::vector<fs::path> reordered;
    std::ifstream list(listed);
    for (std::string line; std::getline(list, line);) reordered.push_back(line);
    EXPECT_TRUE(detail::convert(reordered, first_out, work, true));

    const auto calibration_pages = detail::read_pages(out / "calibration.pdf", work);
    EXPECT_FALSE(calibration_pages.empty() || calibration_pages[0].words.empty());
    if (calibration_pages.empty() || calibration_pages[0].words.empty()) return std::nullopt;
    const double box_per_point =
        detail::median_height(calibration_pages[0]) / detail::calibration_size;

    constexpr double a4_short = 595.3, a4_long = 841.9, slack = 2;
    std::map<fs::path, Printed> printed;
    for (size_t i = 0; i < books.size(); ++i) {
        const std::string stem = std::to_string(i);
        const fs::path pdf = out / (stem + ".pdf");
        Printed& p = printed[books[i]];
        const auto pages = detail::read_pages(pdf, work);
        p.pages = static_cast<int>(pages.size());
        for (size_t n = 0; n < pages.size(); ++n) {
            const detail::Page& page = pages[n];
            const int number = static_cast<int>(n) + 1;
            const double shorter = std::min(page.width, page.height),
                         longer = std::max(page.width, page.height);
            if (std::abs(shorter - a4_short) > slack || std::abs(longer - a4_long) > slack)
                p.off_a4.push_back(number);
            if (page.words.empty()) continue;
            p.text_size[number] = detail::median_height(page) / box_per_point;
            for (const detail::Word& w : page.words) p.words.insert(w.text);
            for (const detail::Word& w : page.words)
                if (w.text.find("###") != std::string::npos) {
                    p.hashes.push_back(number);
                    break;
                }
        }
        EXPECT_GT(p.pages, 0) << books[i];
        const fs::path first_pdf = first_out / (stem + ".pdf");
        const fs::path picture = books[i].parent_path() / books[i].stem();
        EXPECT_EQ(std::system(("pdftoppm -png -r 60 -f 1 -l 1 -singlefile " +
                               quoted(fs::exists(first_pdf) ? first_pdf : pdf) + " " +
                               quoted(picture) + " 2>/dev/null")
                                  .c_str()),
                  0)
            << books[i];
    }
    return printed;
}

}  // namespace e2e
