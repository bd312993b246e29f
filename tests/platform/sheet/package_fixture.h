/*
 * Holds workbook packages in memory as a map from part name to bytes, so that a test can change
 * one part, write the lot as a zip archive and later compare what was saved part by part.
 * template_parts builds a new map at each call and with_chart_sheet alters a copy of it; write_zip
 * puts the map on disk and read_zip brings an archive back into the same form, from which
 * sheet_cells takes a sheet apart. openpyxl gives a second opinion on a saved file by running
 * Python in a child process and returning its output. An archive that cannot be opened throws,
 * while read_file answers an unreadable file with an empty string.
 */
#pragma once
// Packages built in the tests: a template with a macro project, a drawing, a theme, printer
// settings and a calculation chain; and readers for what the editor wrote.

#include <unistd.h>
#include <zip.h>
#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/sheet/address.h"

namespace sheet_test {

using Parts = std::map<std::string, std::string>;

// Replaces a file already at the path, which lets a test write another package over the one its
// fixture made.
inline void write_zip(const std::filesystem::path& file, const Parts& parts) {
    int code = 0;
    zip_t* z = zip_open(file.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) throw std::runtime_error("zip_open");
    for (const auto& [name, data] : parts) {
        // The last argument 0 leaves the bytes with the caller: libzip neither copies nor frees
        // them and reads them only in zip_close. The map must therefore outlive that call, as a
        // temporary passed as the argument does.
        zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
        zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8);
    }
    // The parts are compressed and written here and not in the loop, so a full disk or an
    // unwritable folder shows up at this point.
    if (zip_close(z) != 0) throw std::runtime_error("zip_close");
}

// Takes the entries in archive order; of two entries with one name the later stays in the map.
inline Parts read_zip(const std::filesystem::path& file) {
    int code = 0;
    zip_t* z = zip_open(file.string().c_str(), ZIP_RDONLY, &code);
    if (!z) throw std::runtime_error("cannot open " + file.string());
    Parts parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, i, 0, &st);
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, i, 0);
        // An empty part has nothing to read, yet it still goes into the map, so a test can tell it
        // from an absent one.
        if (st.size) zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        parts[st.name] = data;
    }
    // The archive was only read, so it is let go without the writing that zip_close stands for.
    zip_discard(z);
    return parts;
}

// The cells a sheet part holds by where a reader puts them: its reference, or the column after
// the cell before it in its row; each as its XML without the reference.
inline std::map<std::string, std::string> sheet_cells(const std::string& xml) {
    pugi::xml_document doc;
    doc.load_buffer(xml.data(), xml.size());
    std::map<std::string, std::string> cells;
    int row_number = 0;
    // pugixml answers a lookup that finds nothing with a null node, and its children are an empty
    // range: a part with no sheetData gives an empty map and not a crash.
    for (pugi::xml_node row : doc.document_element().child("sheetData").children("row")) {
        // A row without a number follows the row before it: after row 4 it is 5, and at the very
        // start, from 0, it is 1.
        row_number = row.attribute("r").as_int(row_number + 1);
        int column = 0;
        for (pugi::xml_node c : row.children("c")) {
            // Only the column is taken from the reference, the row comes from the row element. In
            // a row whose cells read C3, none, F3, none, the columns are 3, 4, 6 and 7.
            const auto ref = platform::sheet::parse_cell(c.attribute("r").value());
            column = ref ? ref->column : column + 1;
            // With the reference gone, a cell gives the same text whether or not the writer
            // spelled it out, so a test can compare cells without knowing which were left without
            // one.
            c.remove_attribute("r");
            std::ostringstream text;
            // Raw format adds no indents or line breaks, so the text can be compared exactly, as
            // with <c><f>B1*2</f><v>4</v></c>.
            c.print(text, "", pugi::format_raw);
            cells[platform::sheet::cell_address(row_number, column)] = text.str();
        }
    }
    return cells;
}

// Reads in binary mode, so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string, just as an empty file does.
inline std::string read_file(const std::filesystem::path& file) {
    std::string out;
    if (FILE* f = std::fopen(file.string().c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

// Runs a command and returns what it printed.
inline std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    // The command goes through the shell, so quotes and redirections in it work. Only standard
    // output is caught; a caller that wants the error messages too adds 2>&1.
    FILE* p = popen(command.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // Waits for the command to end. The value is a wait status and not the bare exit code, so exit
    // code 1 usually arrives as 256; compare it with 0 only, as the callers do.
    int rc = pclose(p);
    if (status) *status = rc;
    return out;
}

// Runs python code with the workbook loaded by openpyxl as `wb`; returns what it printed.
inline std::string openpyxl(const std::filesystem::path& file, const std::string& code) {
    // The process number in the name keeps test programs that run side by side from overwriting
    // each other's script. Calls within one process use the same name in turn.
    std::string script = (std::filesystem::temp_directory_path() /
                          ("sk_openpyxl_" + std::to_string(getpid()) + ".py"))
                             .string();
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        // The code passed in runs after these lines and may use sys, openpyxl, wb and sys.argv[1],
        // the path of the workbook.
        std::fputs(
            "import sys, openpyxl\nwb = openpyxl.load_workbook(sys.argv[1], keep_vba=True)\n", f);
        std::fputs(code.c_str(), f);
        std::fclose(f);
    }
    // Python's errors are folded into the result, so when the workbook does not load, the
    // traceback appears in the failure message of the test that searched the output.
    std::string out = run(std::string(SK_PYTHON) + " " + script + " '" + file.string() + "' 2>&1");
    // The script can go now, since run returns only after the interpreter has ended.
    std::remove(script.c_str());
    return out;
}

// Every cell with a value as "Sheet!A1 type repr".
inline std::string openpyxl_cells(const std::filesystem::path& file) {
    // The repr shows blanks at the ends of a text and tells '0101' from 101. Formulas come as
    // their text, since the workbook is not loaded for values only: C1 of the template prints as
    // str '=B1*2'.
    return openpyxl(
        file,
        "for ws in wb.worksheets:\n"
        "  for row in ws.iter_rows():\n"
        "    for c in row:\n"
        "      if c.value is not None:\n"
        "        print(f'{ws.title}!{c.coordinate} {type(c.value).__name__} {c.value!r}')\n");
}

// Holds zero bytes within, so its length cannot be found by looking for the end; whoever copies it
// must give the 20 bytes explicitly.
inline const char* vba_bytes = "\xD0\xCF\x11\xE0\x00\x01\x02macro\x00project";

// The tests lean on details of these parts: the ids that tie them together, the order of the tabs,
// the cached formula value and the odd white space. A change here has to be carried over to their
// expectations.
inline Parts template_parts() {
    Parts p;
    // The workbook is declared with the plain workbook type although the package has a macro
    // project; the round trip test expects the saved file to declare the macro-enabled type. The
    // default for bin covers both the macro project and the printer settings.
    p["[Content_Types].xml"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="bin" ContentType="application/vnd.ms-office.vbaProject"/><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/><Override PartName="/xl/drawings/drawing1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/><Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/></Types>)";
    p["_rels/.rels"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
    // activeTab counts from 0, so 1 makes "Data" the active sheet. The prefix x15 occurs only in
    // mc:Ignorable, where a writer that drops seemingly unused namespaces would leave it
    // undeclared.
    p["xl/workbook.xml"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="x15" xmlns:x15="http://schemas.microsoft.com/office/spreadsheetml/2010/11/main"><workbookPr codeName="TentoZosit"/><bookViews><workbookView xWindow="0" yWindow="0" activeTab="1"/></bookViews><sheets><sheet name="Prvý" sheetId="1" r:id="rId1"/><sheet name="Data" sheetId="2" r:id="rId2"/></sheets><calcPr calcId="191029"/></workbook>)";
    // The ids rId1 and rId2 are what the sheet elements of the workbook part refer to; rId6, the
    // calculation chain, is the one a save has to take out.
    p["xl/_rels/workbook.xml.rels"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme" Target="theme/theme1.xml"/><Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rId6" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/><Relationship Id="rId7" Type="http://schemas.microsoft.com/office/2006/relationships/vbaProject" Target="vbaProject.bin"/></Relationships>)";
    // A1 and A2 are indexes into the shared texts, and C1 has a formula with its cached result 4.
    // The drawing and the page setup refer to the sheet's own relationships by id, so those ids
    // must survive an edit of the cells.
    p["xl/worksheets/sheet1.xml"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="x14ac" xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac"><dimension ref="A1:C2"/><sheetViews><sheetView workbookViewId="0"/></sheetViews><sheetFormatPr defaultRowHeight="15" x14ac:dyDescent="0.25"/><sheetData><row r="1" spans="1:3" x14ac:dyDescent="0.25"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>2</v></c><c r="C1"><f>B1*2</f><v>4</v></c></row><row r="2" spans="1:3" ht="30" customHeight="1"><c r="A2" t="s"><v>1</v></c></row></sheetData><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/><pageSetup paperSize="9" r:id="rId2"/><drawing r:id="rId1"/></worksheet>)";
    p["xl/worksheets/_rels/sheet1.xml.rels"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing" Target="../drawings/drawing1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/printerSettings" Target="../printerSettings/printerSettings1.bin"/></Relationships>)";
    // This sheet starts out selected, in step with activeTab in the workbook part. Its four cells
    // use format 1 and fill only A1 to B2, which leaves the rows below free for the tests.
    p["xl/worksheets/sheet2.xml"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheetViews><sheetView tabSelected="1" workbookViewId="0"/></sheetViews><sheetFormatPr defaultRowHeight="15"/><sheetData><row r="1"><c r="A1" s="1"><v>7</v></c><c r="B1" s="1"><v>8</v></c></row><row r="2"><c r="A2" s="1"><v>8</v></c><c r="B2" s="1"><v>9</v></c></row></sheetData><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>)";
    // The first text is in two runs, one bold, and must read as one, "Tučný nadpis". The second
    // has blanks at both ends, which xml:space="preserve" protects.
    p["xl/sharedStrings.xml"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2"><si><r><rPr><b/></rPr><t>Tučný</t></r><r><t xml:space="preserve"> nadpis</t></r></si><si><t xml:space="preserve">  s medzerami  </t></si></sst>)";
    // Two cell formats: index 0 is the default, and index 1, used by the cells of "Data", shows
    // three decimals through the custom number format 164.
    p["xl/styles.xml"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="x14ac" xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac"><numFmts count="1"><numFmt numFmtId="164" formatCode="0.000"/></numFmts><fonts count="1" x14ac:knownFonts="1"><font><sz val="10"/><name val="Arial"/><family val="2"/></font></fonts><fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>)";
    // The line breaks and the double blanks are there to be lost: a part that is parsed and
    // printed again would hardly come out with the same bytes, while a copied one does.
    p["xl/theme/theme1.xml"] =
        "<?xml version=\"1.0\"?>\r\n<a:theme "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Motív\">  "
        "<a:themeElements/>\r\n</a:theme>";
    p["xl/drawings/drawing1.xml"] =
        "<?xml version=\"1.0\"?><xdr:wsDr "
        "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\"  />";
    // The length, 4 bytes and the 7 letters, is given because the first byte is zero; built from
    // the bare literal the string would be empty.
    p["xl/printerSettings/printerSettings1.bin"] = std::string("\x00\x01\x02\x03printer", 11);
    // 7 bytes, "macro", a zero and "project" make 7 + 5 + 1 + 7 = 20. Without the count the copy
    // would end at the first zero, after 4 bytes.
    p["xl/vbaProject.bin"] = std::string(vba_bytes, 20);
    // Lists C1 of the first sheet, the one formula in the package.
    p["xl/calcChain.xml"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="C1" i="1"/></calcChain>)";
    return p;
}

// The template with a chart sheet as its first tab, which openpyxl cannot read.
inline Parts with_chart_sheet(Parts p) {
    // When the mark is not found, find gives npos and insert throws out_of_range, so a template
    // that has drifted from these edits stops the test at once.
    auto insert_before = [](std::string& text, const std::string& at, const std::string& what) {
        text.insert(text.find(at), what);
    };
    // The tabs become "Graf", "Prvý" and "Data", at 0, 1 and 2; the sheet id 3 and rId8 are the
    // next ones not yet taken.
    insert_before(p["xl/workbook.xml"], "<sheet name=\"Prvý\"",
                  "<sheet name=\"Graf\" sheetId=\"3\" r:id=\"rId8\"/>");
    // "Data" has moved from 1 to 2 and stays the active tab. The 13 is the length of
    // activeTab="1", and the digit is replaced with the rest.
    p["xl/workbook.xml"].replace(p["xl/workbook.xml"].find("activeTab=\"1\""), 13,
                                 "activeTab=\"2\"");
    insert_before(p["xl/_rels/workbook.xml.rels"], "</Relationships>",
                  "<Relationship Id=\"rId8\" "
                  "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                  "chartsheet\" Target=\"chartsheets/sheet1.xml\"/>");
    // Without an entry of its own the part would fall under the default for xml, which does not
    // say that it is a chart sheet.
    insert_before(p["[Content_Types].xml"], "</Types>",
                  "<Override PartName=\"/xl/chartsheets/sheet1.xml\" "
                  "ContentType=\"application/"
                  "vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml\"/>");
    p["xl/chartsheets/sheet1.xml"] =
        "<?xml version=\"1.0\"?>\n<chartsheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetViews>"
        "<sheetView workbookViewId=\"0\"/></sheetViews></chartsheet>";
    return p;
}

}  // namespace sheet_test
