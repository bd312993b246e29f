// The layout of printed forms: the template commands as the independent reader sees them, kept
// through an edit, and moved with inserted rows and deleted columns.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "package_fixture.h"
#include "platform/sheet/workbook.h"
#include "unique_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::sheet;
using namespace sheet_test;

// Belongs to the build tree, so the template builder has to be built before these tests run.
const std::string build_tool = std::string(SK_BINARY_DIR) + "/tools/xlsxfill/xlsxbuild";

// Offers two ways to a workbook: save() writes one edited in memory, build() runs the template
// builder on source text. Both work in a folder of the test's own.
class Layout : public ::testing::Test {
  protected:
    void SetUp() override { dir = sk_test::unique_folder("sk_layout"); }
    void TearDown() override { fs::remove_all(dir); }
    fs::path save(Workbook& book) {
        book.save(dir / "out.xlsm");
        return dir / "out.xlsm";
    }

    // Builds a template from its source lines; returns the tool's status and messages.
    std::pair<int, std::string> build(const std::string& source, const fs::path& out) {
        // The temporary stream closes the file at the end of the statement, before the tool reads
        // it. WrongArgumentsNameTheLine looks for the name t.tmpl in the messages, so the two must
        // stay in step.
        std::ofstream(dir / "t.tmpl") << source;
        int status = 0;
        // Error output is folded into the returned text, because the messages that name a line are
        // read from there.
        std::string text = run(
            build_tool + " " + (dir / "t.tmpl").string() + " " + out.string() + " 2>&1", &status);
        return {status, text};
    }
    fs::path dir;
};

// The expression is printed through repr on a line of its own, so the expected text is a Python
// literal: strings keep their quotes, and a missing value is None.
struct CommandCase {
    const char* command;
    const char* read_back;  // a python expression on `ws` (sheet "Form") and `wb`
    const char* expected;
};

// Each command of the template sources against what the reader makes of the part it wrote.
const CommandCase commands[] = {
    {"border B2:D4 medium thin",
     "[ws[a].border.left.style + '/' + ws[a].border.top.style + '/' + "
     "ws[a].border.right.style + '/' + ws[a].border.bottom.style for a in ('B2', 'C3', 'D4')]",
     "['medium/medium/thin/thin', 'thin/thin/thin/thin', 'thin/thin/medium/medium']"},
    {"border F2:G3 thin", "(ws['F2'].border.left.style, ws['F2'].border.right.style)",
     "('thin', None)"},
    {"fill B6:C6 D9D9D9",
     "(ws['C6'].fill.fill_type, ws['C6'].fill.fgColor.rgb, ws['D6'].fill.fill_type)",
     "('solid', 'FFD9D9D9', None)"},
    {"align E2:E3 right center", "(ws['E3'].alignment.horizontal, ws['E3'].alignment.vertical)",
     "('right', 'center')"},
    {"align E4 - top", "(ws['E4'].alignment.horizontal, ws['E4'].alignment.vertical)",
     "(None, 'top')"},
    {"wrap A7", "ws['A7'].alignment.wrap_text", "True"},
    {"merge H2:M3 4", "sorted(str(r) for r in ws.merged_cells.ranges if r.min_col >= 8)",
     "['H2:K2', 'H3:K3', 'L2:M2', 'L3:M3']"},
    {"page landscape fit",
     "(ws.page_setup.paperSize, ws.page_setup.orientation, ws.page_setup.fitToWidth, "
     "ws.page_setup.fitToHeight, ws.sheet_properties.pageSetUpPr.fitToPage)",
     "(9, 'landscape', 1, 0, True)"},
    {"margins 1 1.5 2 2.54", "(ws.page_margins.left, ws.page_margins.bottom)", "(0.394, 1.0)"},
    {"titles 5:7 A:B", "(ws.print_title_rows, ws.print_title_cols)", "('$5:$7', '$A:$B')"},
    {"break 40 H 12", "([b.id for b in ws.row_breaks.brk], [b.id for b in ws.col_breaks.brk])",
     "([11, 39], [7])"},
    {"printarea A1:G40", "ws.print_area", "['$A$1:$G$40']"},
    {"freeze C8", "(ws.freeze_panes, ws.sheet_view.pane.state, ws.sheet_view.selection[0].pane)",
     "('C8', 'frozen', 'bottomRight')"},
    {"width C:D 12.5", "ws.column_dimensions['C'].width", "12.5"},
    {"height 7 30", "ws.row_dimensions[7].height", "30.0"},
};

// Some expected values need working out. Margins are given in centimetres and stored in inches: 1
// becomes 0.394 and 2.54 becomes 1.0. A break names the row or column that begins a page, while
// the file stores the one before it: 40 and 12 give 39 and 11, H gives 7. Merging H2:M3 by 4 cuts
// six columns into four and two, in each row.
TEST_F(Layout, EachTemplateCommandReadsBackAsItsPart) {
    // All commands go into one sheet, so a new case must use cells and settings that no other case
    // reads back. The text in A7 gives the wrap command something to wrap.
    std::string source = "sheet Form\ntext A7 dlhý text, ktorý sa zalomí\n";
    std::string code = "ws = wb['Form']\n";
    for (const auto& c : commands) {
        source += std::string(c.command) + "\n";
        code += std::string("print(repr(") + c.read_back + "))\n";
    }
    // A second sheet with a print area of its own shows that the two areas are kept apart.
    source += "sheet Druhý\ntext A1 x\nprintarea A1:B2\n";
    auto [status, text] = build(source, dir / "t.xlsm");
    ASSERT_EQ(status, 0) << text;
    std::string out = openpyxl(dir / "t.xlsm", code + "print(wb['Druhý'].print_area)\n");
    std::vector<std::string> lines;
    // Cuts the output at line ends; "a\nb\n" gives two lines, and a last piece without a line end
    // is not counted.
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(out.substr(at, end - at));
    // An expression that prints more or less than one line would shift all later comparisons, so
    // the count is settled before any indexing. The extra line is the print area of the second
    // sheet.
    ASSERT_EQ(lines.size(), std::size(commands) + 1) << out;
    for (size_t i = 0; i < std::size(commands); ++i)
        EXPECT_EQ(lines[i], commands[i].expected) << commands[i].command;
    EXPECT_EQ(lines.back(), "['$A$1:$B$2']") << "each sheet its own print area";
}

// A sheet too wide for one page at a readable size prints across pages or at a scale of its own.
TEST_F(Layout, SheetsPrintAcrossPagesOrAtAFixedScale) {
    // The later page command replaces the earlier one in both directions: Mierka goes from fit to
    // scale and keeps only 70, Jedna goes from scale to fit and keeps no scale. A fitToHeight of 0
    // leaves the number of pages downwards open.
    auto [status, text] = build(
        "sheet Dve\npage landscape fit 2\nsheet Mierka\npage portrait fit\npage portrait scale "
        "70\nsheet Jedna\npage portrait scale 70\npage portrait fit\n",
        dir / "t.xlsm");
    ASSERT_EQ(status, 0) << text;
    EXPECT_EQ(openpyxl(dir / "t.xlsm",
                       "for ws in wb.worksheets:\n"
                       "  p = ws.page_setup\n"
                       "  print(ws.sheet_properties.pageSetUpPr.fitToPage, p.fitToWidth, "
                       "p.fitToHeight, p.scale)\n"),
              "True 2 0 None\nNone None None 70\nTrue 1 0 None\n");
}

TEST_F(Layout, WrongArgumentsNameTheLine) {
    // Arguments of the wrong kind, number or range: a whole column where cells are wanted, an
    // unknown line style, three margins where the command takes four, and freeze A1, which has no
    // row above it and no column to its left to hold in place.
    for (const char* bad :
         {"border A:A thin", "border A1:B2 thick", "fill A1 sivá", "align A1 justify",
          "page sideways", "page portrait fill", "page portrait fit 0", "page portrait scale 5",
          "page portrait scale", "titles A1:B2", "titles 1:2 3:4", "break 0", "break A1",
          "margins 1 1 1", "freeze A1"}) {
        auto [status, text] = build(std::string("sheet Form\n") + bad + "\n", dir / "bad.xlsm");
        EXPECT_NE(status, 0) << bad;
        EXPECT_NE(text.find("t.tmpl:2:"), std::string::npos) << bad << ": " << text;
        // The output name is the same for all cases, so a file written by one of them would also
        // fail those after it.
        EXPECT_FALSE(fs::exists(dir / "bad.xlsm")) << bad;
    }
}

// The template's layout survives an edit of the sheet; the sheet left alone stays byte for byte.
TEST_F(Layout, EditingASheetKeepsItsLayoutAndTheOthersUntouched) {
    auto [status, text] = build(
        "sheet Form\ntext A1 Nadpis\nborder A1:C3 medium thin\npage landscape fit\n"
        "margins 1 1 1.5 1.5\nfreeze A2\ntitles 1:1\nprintarea A1:C3\n"
        "sheet Druhý\ntext A1 x\npage portrait fit\nfreeze B1\n",
        dir / "t.xlsm");
    ASSERT_EQ(status, 0) << text;
    Parts before = read_zip(dir / "t.xlsm");
    auto book = Workbook::open(dir / "t.xlsm");
    // B2 lies inside the bordered range: writing a value must leave its border as it was, which
    // the reader confirms at the end.
    book.sheet("Form").set_number(2, 2, 42);
    book.save(dir / "out.xlsm");
    Parts after = read_zip(dir / "out.xlsm");
    // Form was edited and is written anew; this sheet was not, so its part must be identical to
    // the last byte.
    EXPECT_EQ(after["xl/worksheets/sheet2.xml"], before["xl/worksheets/sheet2.xml"]);
    const std::string& form = after["xl/worksheets/sheet1.xml"];
    for (const char* element : {"<sheetPr>", "<pane ", "<pageMargins ", "<pageSetup "}) {
        const std::string& old = before["xl/worksheets/sheet1.xml"];
        size_t at = old.find(element);
        ASSERT_NE(at, std::string::npos) << element;
        // Takes the opening tag with all its attributes, up to the first closing bracket. The tag
        // may stand elsewhere in the new part, but its text must be the same.
        std::string whole = old.substr(at, old.find('>', at) - at + 1);
        EXPECT_NE(form.find(whole), std::string::npos) << whole;
    }
    EXPECT_EQ(openpyxl(dir / "out.xlsm",
                       "ws = wb['Form']\nprint(ws['B2'].value, ws['B2'].border.right.style, "
                       "ws.print_area, ws.print_title_rows)\n"),
              "42 thin ['$A$1:$C$3'] $1:$1\n");
}

TEST_F(Layout, InsertedRowsMoveBordersPrintAreaTitlesAndBreaks) {
    auto book = Workbook::create();
    Sheet& s = book.active_sheet();
    s.set_print_titles("3:3", "A:A");
    // Given out of order on purpose: they come back sorted. Each number is the row that begins a
    // new page.
    s.set_row_breaks({20, 3, 10});
    s.set_column_breaks({2});
    book.rename_sheet(book.sheet_names().front(), "Zoznam");  // the names follow the sheet
    // Another sheet's print name does not stand in the way, even where its name begins alike.
    Sheet& other = book.add_sheet("Zoznam2");
    other.set_print_area("A1:B5");
    s.set_text(3, 1, "kód");
    s.set_number(4, 2, 7);
    // The outer line is medium and the inner one thin. After both insertions the block's first row
    // is 8 and its last, once row 5, is 12, which is where the reader looks for the medium edges.
    s.set_borders("A3:B5", BorderLine::Medium, BorderLine::Thin);
    s.set_print_area("A3:B20");
    // Both ends of the area move by 5, from rows 3 to 20 into 8 to 25. The next insertion starts
    // at row 10, below the first row of the area, so only the end moves, to 27.
    s.insert_rows("1:5");  // above everything: all of it moves down
    EXPECT_EQ(s.print_area(), parse_range("A8:B25"));
    s.insert_rows("10:11");  // inside the area: it grows, the rows below it move
    EXPECT_EQ(s.print_area(), parse_range("A8:B27"));
    // A page that began with a row begins with it still, wherever it went.
    EXPECT_EQ(s.row_breaks(), (std::vector<int>{8, 17, 27}));
    EXPECT_EQ(s.column_breaks(), std::vector<int>{2});
    // Sets only the last row of the area, 27 to 12. The breaks beyond it stay, as the list read
    // from the file shows.
    s.end_print_area(12);
    EXPECT_EQ(s.print_area(), parse_range("A8:B12"));
    EXPECT_EQ(
        openpyxl(save(book),
                 "ws = wb['Zoznam']\n"
                 "print(ws['A8'].value, ws['A8'].border.top.style, ws['A3'].border.top.style)\n"
                 "print(ws['B9'].value, ws['B9'].border.right.style)\n"
                 "print(ws['B12'].border.bottom.style, ws['B12'].border.right.style)\n"
                 "print(ws.print_area, ws.print_title_rows, ws.print_title_cols, "
                 "wb['Zoznam2'].print_area)\n"
                 "print([b.id for b in ws.row_breaks.brk])\n"),
        "kód medium None\n7 medium\nmedium medium\n['$A$8:$B$12'] $8:$8 $A:$A ['$A$1:$B$5']\n"
        "[7, 16, 26]\n");
}

TEST_F(Layout, DeletedColumnsNarrowThePrintAreaTitlesAndBreaksOrDropThem) {
    auto book = Workbook::create();
    Sheet& s = book.active_sheet();
    s.set_print_area("B1:F9");
    s.set_print_titles("1:2", "B:C");
    s.set_column_breaks({4, 7, 9});
    s.set_row_breaks({5});
    // The area B:F loses two columns and becomes B:D. Break 4 stood on a deleted column and stays
    // at 4, where the old F now is; 7 and 9 move left to 5 and 7.
    s.delete_columns("D:E");
    EXPECT_EQ(s.print_area(), parse_range("B1:D9"));
    // The page that began with D begins with what took its place.
    EXPECT_EQ(s.column_breaks(), (std::vector<int>{4, 5, 7}));
    // Nothing is left of the area, so it is dropped. Breaks 4 and 5 would both come to column 1,
    // where no break is needed before the first page, and vanish; 7 becomes 3. The title columns
    // go as well, while the title rows and the row break are untouched.
    s.delete_columns("A:D");
    EXPECT_EQ(s.print_area(), std::nullopt);
    EXPECT_EQ(s.column_breaks(), (std::vector<int>{3}));
    EXPECT_EQ(s.row_breaks(), std::vector<int>{5});
    EXPECT_EQ(
        openpyxl(save(book), "ws = wb.active\nprint(ws.print_title_rows, ws.print_title_cols)\n"),
        "$1:$2 None\n");
}

TEST_F(Layout, NamesTheEditorCannotMoveStillRefuseTheMove) {
    auto book = Workbook::create();
    Sheet& s = book.active_sheet();
    // Set only so that the saved file has a list of names into which the name below can be put.
    s.set_print_area("A1:C3");
    save(book);
    // A name of its own on the sheet that is no print area of a single range.
    Parts parts = read_zip(dir / "out.xlsm");
    // A reference into the parts, so the changes below are what write_zip packs.
    std::string& wb = parts["xl/workbook.xml"];
    wb.insert(wb.find("</definedNames>"),
              "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">'H\u00e1rok1'!$A$1:$B$2,"
              "'H\u00e1rok1'!$D$1:$E$2</definedName>");
    // The new name was added at the end, so the first one found is the editor's own, and it is
    // removed. The space in the search text keeps it from matching the enclosing definedNames
    // element; 14 is the length of the closing tag.
    wb.erase(wb.find("<definedName "), wb.find("</definedName>") + 14 - wb.find("<definedName "));
    write_zip(dir / "two.xlsm", parts);
    auto reopened = Workbook::open(dir / "two.xlsm");
    // A name made of two ranges cannot be shifted by the editor, so the insertion is refused
    // rather than leaving the name pointing at the old rows.
    EXPECT_THROW(reopened.active_sheet().insert_rows("1:1"), Error);
    EXPECT_EQ(reopened.active_sheet().print_area(), std::nullopt);
}

}  // namespace
