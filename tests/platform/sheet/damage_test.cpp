// Damaged templates and texts a workbook cannot hold are refused with a Slovak message, never
// written into a workbook that does not open.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "package_fixture.h"
#include "platform/sheet/workbook.h"

namespace {

namespace fs = std::filesystem;
using namespace sheet_test;
using platform::sheet::Error;
using platform::sheet::Workbook;

// Every test gets a folder named after the process and the test, so parallel runs do not share
// files. The member initialiser can ask for the running test because the fixture is constructed
// inside it.
struct ScratchFolder : ::testing::Test {
    fs::path dir = fs::temp_directory_path() /
                   ("sk_sheet_damage_" + std::to_string(getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        // Process numbers come round again, so a folder left by an interrupted run may stand here
        // under the same name.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        // ReadOnlyFolderIsNamed takes the write permission away, and entries cannot be removed
        // from a folder without it, so the permission comes back before the removal. The
        // error_code overloads keep a failed cleanup from throwing out of TearDown.
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
};

// Changes the first occurrence only. When the searched text is absent, the ASSERT records a
// failure and leaves this helper alone, so the calling test still runs on with the text unchanged.
void replace(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// The message is compared as a beginning, not as a whole, because the XML errors go on with a
// position that the table does not fix.
struct Damage {
    const char* name;
    std::function<void(Parts&)> apply;
    const char* message;
};

TEST_F(ScratchFolder, DamagedTemplatesAreRefusedWithTheirFault) {
    const Damage damages[] = {
        {"string_index_out_of_range",
         [](Parts& p) {
             // The cell pointed at shared text 1 and now points at 7, past the end of the table.
             // The message must name the cell, the sheet and the index found there.
             replace(p["xl/worksheets/sheet1.xml"], "t=\"s\"><v>1</v>", "t=\"s\"><v>7</v>");
         },
         "Bunka A2 hárka „Prvý“ odkazuje na text č. 7, ktorý zošit nemá."},
        {"no_shared_strings_part", [](Parts& p) { p.erase("xl/sharedStrings.xml"); },
         "Bunka A1 hárka „Prvý“ odkazuje na text č. 0, ktorý zošit nemá."},
        {"no_styles_part", [](Parts& p) { p.erase("xl/styles.xml"); },
         "Bunka A1 hárka „Data“ odkazuje na formát č. 1, ktorý zošit nemá."},
        {"negative_row",
         [](Parts& p) {
             replace(p["xl/worksheets/sheet2.xml"], "<row r=\"2\">", "<row r=\"-3\">");
         },
         "Hárok „Data“ zošita má riadok s neplatným číslom -3."},
        {"huge_row",
         [](Parts& p) {
             replace(p["xl/worksheets/sheet2.xml"], "<row r=\"2\">", "<row r=\"99999999\">");
         },
         "Hárok „Data“ zošita má riadok s neplatným číslom 99999999."},
        {"mismatched_tags",
         [](Parts& p) {
             // Both closing tags are still present but in the wrong order, so a mere count of tags
             // would not notice; the nesting has to be checked.
             replace(p["xl/worksheets/sheet2.xml"], "</c></row></sheetData>",
                     "</row></c></sheetData>");
         },
         "Časť xl/worksheets/sheet2.xml zošita je poškodená (chybné XML na pozícii"},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Parts are made anew for each case, so one damage does not carry over into the next.
        Parts parts = template_parts();
        damage.apply(parts);
        write_zip(dir / "t.xlsm", parts);
        try {
            auto book = Workbook::open(dir / "t.xlsm");
            // Touches each sheet by name before the save. The refusal may come at the opening, at
            // this reading or at the save; the test asks only that it comes before an output
            // exists.
            for (const auto& name : book.sheet_names()) book.sheet(name).value(1, 1);
            book.save(dir / "o.xlsm");
            ADD_FAILURE() << "saved";
        } catch (const Error& e) {
            // rfind with position 0 can match only at the very start, so a result of 0 means that
            // the text begins with the expected message.
            EXPECT_EQ(std::string(e.what()).rfind(damage.message, 0), 0u) << e.what();
            // The error has to carry the template that was read, not the output that was asked
            // for.
            EXPECT_EQ(e.file(), dir / "t.xlsm");
        }
        EXPECT_FALSE(fs::exists(dir / "o.xlsm"));
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the workbook is opened.
    std::ofstream(dir / "zly.xlsm") << "not a zip";
    try {
        Workbook::open(dir / "zly.xlsm");
        ADD_FAILURE() << "opened";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Súbor nie je zošit alebo je poškodený.");
    }
}

// A part no output fills is written back as it came, so it is checked as the workbook opens:
// each template of the program with any one sheet cut in half, and a damaged drawing, is refused
// with the fault a filled sheet gives.
TEST_F(ScratchFolder, ADamagedPartAnywhereRefusesTheWorkbook) {
    std::vector<std::pair<fs::path, Parts>> books;
    // Entries are taken without a look at their extension, so the folder must hold nothing but
    // workbooks.
    for (const auto& e : fs::directory_iterator(fs::path(SK_BINARY_DIR) / "ZOSTAVY"))
        books.emplace_back(e.path().filename(), read_zip(e.path()));
    // Without a lower bound a half-built ZOSTAVY would leave little to loop over, and the test
    // would pass having checked almost nothing.
    ASSERT_GE(books.size(), 9u);
    Parts fixture = template_parts();
    books.emplace_back("fixture.xlsm", fixture);
    for (const auto& [name, parts] : books) {
        std::vector<std::string> damaged;
        for (const auto& [part, data] : parts)
            if (part.starts_with("xl/worksheets/sheet") || part == "xl/drawings/drawing1.xml")
                damaged.push_back(part);
        // A book in which no sheet part was recognised would otherwise drop out of the test
        // unnoticed.
        ASSERT_FALSE(damaged.empty()) << name;
        for (const auto& part : damaged) {
            SCOPED_TRACE(name.string() + " " + part);
            // The copy keeps the other parts whole, so the message can only be about the one part
            // cut in this round.
            Parts cut = parts;
            // Halving the bytes, 1001 to 500 for instance, loses the closing tag of the root
            // element, so what is left cannot be well-formed XML.
            cut[part].resize(cut[part].size() / 2);
            write_zip(dir / name, cut);
            try {
                // Opening and saving are chained because a refusal from either satisfies the test.
                // No sheet is read in between, so the damage has to be found without anyone asking
                // for the part.
                Workbook::open(dir / name).save(dir / "o.xlsm");
                ADD_FAILURE() << "saved";
            } catch (const Error& e) {
                EXPECT_TRUE(std::string(e.what()).starts_with(
                    "Časť " + part + " zošita je poškodená (chybné XML na pozícii"))
                    << e.what();
                EXPECT_EQ(e.file(), dir / name);
            }
            EXPECT_FALSE(fs::exists(dir / "o.xlsm"));
        }
    }
}

TEST_F(ScratchFolder, TextsAWorkbookCannotHoldAreRefused) {
    auto book = Workbook::create();
    auto& sheet = book.active_sheet();
    // The first four strings break UTF-8 in different ways: in the first, a byte that opens a
    // two-byte character is followed by a plain parenthesis. The fifth is well-formed UTF-8 but
    // holds a character that XML excludes, hence its own message. The last is one character over
    // the limit of 32767.
    const std::pair<std::string, const char*> refused[] = {
        {"a\xC3(", "Text pre bunku A1 hárka „Hárok1“ nie je platný text UTF-8."},
        {"\xC0\xAF", "Text pre bunku A1 hárka „Hárok1“ nie je platný text UTF-8."},
        {"\xED\xA0\x80", "Text pre bunku A1 hárka „Hárok1“ nie je platný text UTF-8."},
        {"koniec\xE2\x82", "Text pre bunku A1 hárka „Hárok1“ nie je platný text UTF-8."},
        {"\xEF\xBF\xBE",
         "Text pre bunku A1 hárka „Hárok1“ obsahuje znak U+FFFE, ktorý zošit nemôže obsahovať."},
        {std::string(32768, 'a'),
         "Text pre bunku A1 hárka „Hárok1“ má 32768 znakov; bunka zošita pojme najviac 32767."},
    };
    for (const auto& [text, message] : refused) {
        try {
            // The same cell is used throughout, which is why the messages name A1 and the default
            // sheet name Hárok1.
            sheet.set_text(1, 1, text);
            ADD_FAILURE() << "taken: " << text.substr(0, 20);
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
    // The limit itself is still accepted, and the sheet goes on taking texts after the refusals
    // above.
    EXPECT_NO_THROW(sheet.set_text(1, 1, std::string(32767, 'a')));
    EXPECT_NO_THROW(sheet.set_text(1, 1, "Žltý 😀"));
}

// A literal escape form reads back as written, not as the character it would stand for.
TEST_F(ScratchFolder, EscapeLikeTextsReadBackUnchanged) {
    // The first three only look like escapes. The fourth holds a bare carriage return, which an
    // XML reader would turn into a line feed, and a control character XML 1.0 forbids, so it
    // survives only in some escaped form.
    const std::string texts[] = {"a_x000D_b", "x_x0041_y", "_x00_ _X000D_ _xZZZZ_", "\r\x01"};
    auto book = Workbook::create();
    for (int i = 0; i < 4; ++i) book.active_sheet().set_text(1, i + 1, texts[i]);
    book.save(dir / "o.xlsm");
    // The independent reader is asked about the first three texts; the fourth, in D1, is checked
    // only by the reopening below.
    EXPECT_EQ(openpyxl(dir / "o.xlsm",
                       "ws = wb.active\nprint(repr([ws['A1'].value, ws['B1'].value, "
                       "ws['C1'].value]))\n"),
              "['a_x000D_b', 'x_x0041_y', '_x00_ _X000D_ _xZZZZ_']\n");
    auto again = Workbook::open(dir / "o.xlsm");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(again.active_sheet().value(1, i + 1), platform::sheet::Value(texts[i]));
}

// A folder that refuses the file is named, with the reason in Slovak.
TEST_F(ScratchFolder, ReadOnlyFolderIsNamed) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into any folder";
    auto book = Workbook::create();
    // Reading and entering stay allowed and only writing is taken away, so the refusal can come
    // from nothing but the missing write permission.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    try {
        book.save(dir / "o.xlsm");
        ADD_FAILURE() << "saved";
    } catch (const Error& e) {
        // Compared whole: the message names the folder, not the file that was to be written into
        // it.
        EXPECT_EQ(std::string(e.what()),
                  "Do priečinka " + dir.string() + " sa nedá zapisovať (prístup je zamietnutý).");
    }
}

}  // namespace
