// The scanner that reads the rows of a sheet must give what the DOM reader gives, on the forms it
// reads itself and on those it hands back.

#include <gtest/gtest.h>

#include <string>

#include "platform/sheet/internal.h"

namespace {

using namespace platform::sheet;

// The sheetPr attribute holds the word sheetData ahead of the real element, so a search for the
// bare word would stop too early. The x14ac prefix is declared because one of the rows uses it.
const std::string head =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac"><sheetPr codeName="sheetData1"/><dimension ref="A1:C3"/><sheetViews><sheetView workbookViewId="0"/></sheetViews><cols><col min="1" max="3" width="9" customWidth="1"/></cols>)";
// Stands after the rows, so that both readers must also find their way past the sheet data; the
// merge is compared in the test.
const std::string tail =
    R"(<mergeCells count="1"><mergeCell ref="A5:B5"/></mergeCells><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>)";

struct SheetCase {
    const char* name;
    std::string xml;
};

// Expects the whole sheetData element with its tags, so that a self-closed or oddly spaced one can
// be tried too.
std::string with_rows(const std::string& sheet_data) {
    return head + sheet_data + tail;
}

// No case states an expected result, since only agreement between the two readers is tested. In
// the case with entities, "1&#48;" is 10 once decoded, so a scanner that took the raw characters
// would differ from the DOM. The prefixed case brings a whole document, because head and tail use
// no prefix. The table is built from head and tail and must stay below them, as globals of one
// source file are initialised in order.
const SheetCase cases[] = {
    {"common cells",
     with_rows(
         R"(<sheetData><row r="1" spans="1:3" s="2" customFormat="1" x14ac:dyDescent="0.25"><c r="A1" s="8" t="s"><v>12</v></c><c r="B1" s="5"/><c r="C1"><v>-1.5e3</v></c></row><row r="3" ht="30" customHeight="1"><c r="A3" t="b"><v>1</v></c><c r="B3" t="n"><v>7</v></c></row><row r="4"/></sheetData>)")},
    {"formulas, inline and formula texts",
     with_rows(
         R"(<sheetData><row r="1"><c r="A1"><f>B1*2</f><v>4</v></c><c r="B1" t="inlineStr"><is><t xml:space="preserve"> a&amp;b </t></is></c><c r="C1" t="str"><f>"x"</f><v>x</v></c></row></sheetData>)")},
    {"cells and rows without references, out of order, twice",
     with_rows(
         R"(<sheetData><row><c><v>1</v></c><c><v>2</v></c></row><row><c r="C2"><v>3</v></c><c r="A2"><v>4</v></c><c r="C2"><v>5</v></c></row></sheetData>)")},
    {"blanks and line ends between the elements",
     with_rows("<sheetData>\n  <row r=\"1\" >\r\n    <c r=\"A1\" s=\"1\" >\n<v>9</v>\n</c >\n  "
               "</row >\n</sheetData>")},
    {"attributes and children the scanner does not know",
     with_rows(
         R"(<sheetData><row r="1"><c r="A1" cm="1"><v>1</v></c><c r="B1"><v>2</v><extLst/></c><c r="C1" s="x"/><c r="D1" t="s"/><c r="E1" t="e"><v>#N/A</v></c></row></sheetData>)")},
    {"entities and odd numbers",
     with_rows(
         R"(<sheetData><row r="1" ht="1&#48;"><c r="A1"><v>1&#48;</v></c><c r="B1" t="s"><v> 3</v></c><c r="C1"><v/></c><c r="D1"><v><![CDATA[5]]></v></c></row></sheetData>)")},
    {"a comment among the rows",
     with_rows(
         R"(<sheetData><!-- laid out --><row r="1"><c r="A1"><v>1</v></c></row></sheetData>)")},
    {"a prefixed namespace",
     R"(<?xml version="1.0"?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData><x:row r="2"><x:c r="B2" t="s"><x:v>0</x:v></x:c><x:c r="C2"><x:f>B2</x:f></x:c></x:row></x:sheetData></x:worksheet>)"},
    {"an empty sheetData", with_rows("<sheetData/>")},
    {"no sheetData", head + tail},
};

TEST(SheetLoad, ScannerAndDomReadTheSame) {
    for (const SheetCase& c : cases) {
        // Both start empty and get the same XML; only the last argument differs, true for the
        // scanner and false for the DOM reader.
        SheetData scanned, parsed;
        detail::load_sheet(scanned, c.xml, "xl/worksheets/sheet1.xml", true);
        detail::load_sheet(parsed, c.xml, "xl/worksheets/sheet1.xml", false);
        // Serialising compares the sheets as they would be written. Merges and columns are also
        // compared directly, so a difference there is reported by itself.
        EXPECT_EQ(detail::serialize_sheet(scanned), detail::serialize_sheet(parsed)) << c.name;
        EXPECT_EQ(scanned.merges, parsed.merges) << c.name;
        EXPECT_EQ(scanned.columns, parsed.columns) << c.name;
    }
}

TEST(SheetLoad, BrokenSheetsAreRefusedAsBefore) {
    // In the first text the row closes while its cell is still open; the second simply stops after
    // a cell. Both run with the scanner switched on, which must not accept rows that the XML rules
    // forbid.
    for (const std::string& xml :
         {with_rows(R"(<sheetData><row r="1"><c r="A1"><v>1</v></row></sheetData>)"),
          head + R"(<sheetData><row r="1"><c r="A1"><v>1</v></c>)"}) {
        SheetData d;
        EXPECT_THROW(detail::load_sheet(d, xml, "xl/worksheets/sheet1.xml", true), Error) << xml;
    }
}

}  // namespace
