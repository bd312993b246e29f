/*
 * Runs the built xlsxfill program as a separate process on the template and judges it by its exit
 * status, its messages and the workbook it writes. One good run takes cells from arguments and
 * from a file; the three bad runs after it must fail with a message and leave no output file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "package_fixture.h"
#include "unique_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace sheet_test;

const std::string tool = std::string(SK_BINARY_DIR) + "/tools/xlsxfill/xlsxfill";

TEST(Xlsxfill, FillsCellsFromArgumentsAndFile) {
    const fs::path dir = sk_test::unique_folder("sk_xlsxfill");
    write_zip(dir / "t.xlsm", template_parts());
    {
        // The stream lives in a block of its own so that it is closed, and its lines are on disk,
        // before the program reads them.
        std::ofstream lines(dir / "cells.txt");
        // The blank before the line break belongs to the value and has to reach the cell.
        lines << "Data!C3=s medzerou \nData!C4=-2.5\n";
    }
    int status = 0;
    // The single quotes are for the shell, which would otherwise split 'Prvý!D1=a b' into two
    // arguments.
    run(tool + " " + (dir / "t.xlsm").string() + " " + (dir / "o.xlsm").string() +
            " 'Data!B4=0101x' B3=42 'Prvý!D1=a b' -f " + (dir / "cells.txt").string(),
        &status);
    ASSERT_EQ(status, 0);
    std::string cells = openpyxl_cells(dir / "o.xlsm");
    for (const char* expected : {"Data!B4 str '0101x'", "Data!C3 str 's medzerou '",
                                 "Data!C4 float -2.5", "Prvý!D1 str 'a b'"})
        EXPECT_NE(cells.find(expected), std::string::npos) << expected << "\n" << cells;
    // B3 without a sheet lands on the active sheet "Data".
    EXPECT_NE(cells.find("Data!B3 int 42"), std::string::npos) << cells;

    // The workbook has no sheet of this name, and the message must repeat the name asked for.
    std::string message = run(tool + " " + (dir / "t.xlsm").string() + " " +
                                  (dir / "p.xlsm").string() + " Chýba!A1=1 2>&1",
                              &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(message.find("Chýba"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(dir / "p.xlsm"));

    // The stream is a temporary, closed at the end of the statement. The byte C3 opens a two-byte
    // UTF-8 character, but a line break follows. A1 before it is fine, yet no workbook may come
    // out with only that cell filled.
    std::ofstream(dir / "bad.txt") << "Data!A1=ok\nData!A2=zl\xC3\n";
    message = run(tool + " " + (dir / "t.xlsm").string() + " " + (dir / "q.xlsm").string() +
                      " -f " + (dir / "bad.txt").string() + " 2>&1",
                  &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(message.find("Text pre bunku A2 hárka „Data“ nie je platný text UTF-8."),
              std::string::npos)
        << message;
    EXPECT_FALSE(fs::exists(dir / "q.xlsm"));

    // none.txt is never created, so here the list itself cannot be read.
    message = run(tool + " " + (dir / "t.xlsm").string() + " " + (dir / "r.xlsm").string() +
                      " -f " + (dir / "none.txt").string() + " 2>&1",
                  &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(message.find("Súbor sa nedá čítať."), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(dir / "r.xlsm"));
    fs::remove_all(dir);
}

}  // namespace
