// The built templates against their sources: the layout (merged cells above all) hides no text.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "unique_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs a small Python script on each template and its workbook. It prints a line for every cell
// that differs, so agreement means exit code 0 and empty output. A cell covered by a merge reads
// as None in openpyxl, so a text hidden there is reported.
TEST(Templates, EveryTextOfTheSourceStandsInTheWorkbook) {
    const fs::path work = sk_test::unique_folder("sk_templates_test");
    // A sheet line sets the sheet for the lines after it. A value line is compared as a number if
    // the cell holds one, so 5.0 agrees with 5. The temporary stream closes at the end of this
    // statement, before Python reads the file.
    std::ofstream(work / "texts.py")
        << "import re, sys, openpyxl\n"
           "source, book = sys.argv[1], sys.argv[2]\n"
           "wb = openpyxl.load_workbook(book)\n"
           "sheet = None\n"
           "for n, line in enumerate(open(source, encoding='utf-8'), 1):\n"
           "    line = line.rstrip('\\r\\n')\n"
           "    if line.startswith('sheet '):\n"
           "        sheet = line[6:]\n"
           "    m = re.match(r'(text|value) ([A-Z]+[0-9]+) (.*)$', line)\n"
           "    if not m:\n"
           "        continue\n"
           "    want, got = m.group(3), wb[sheet][m.group(2)].value\n"
           "    if m.group(1) == 'value' and isinstance(got, (int, float)):\n"
           "        ok = float(want) == got\n"
           "    else:\n"
           "        ok = got == want\n"
           "    if not ok:\n"
           "        print(f'{source}:{n}: {sheet}!{m.group(2)} holds {got!r}')\n";
    int templates = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(SK_SOURCE_DIR) / "templates")) {
        if (entry.path().extension() != ".tmpl") continue;
        const fs::path book = fs::path(SK_BINARY_DIR) / "ZOSTAVY" /
                              entry.path().filename().replace_extension(".xlsm");
        ASSERT_TRUE(fs::exists(book)) << book;
        ++templates;
        const fs::path out = work / "out.txt";
        // Errors of Python itself go to the same file, so they show up in the failed comparison.
        const std::string command = std::string(SK_PYTHON) + " " + (work / "texts.py").string() +
                                    " '" + entry.path().string() + "' '" + book.string() + "' > " +
                                    out.string() + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(out);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "") << entry.path();
    }
    // Without this, a folder with no templates would pass unchecked.
    EXPECT_GT(templates, 0);
    fs::remove_all(work);
}

}  // namespace
