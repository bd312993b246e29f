/*
 * Tests the reading, writing and compaction of dbf tables and the file lookup beside them. Tables
 * are made with the writer under test, and where a case needs content the writer would not
 * produce, the test patches the bytes at offsets counted from the format and reads the file again.
 * Those offsets share one layout: a header of 32 bytes, 32 more for each field, one closing byte,
 * then records that begin with a deletion flag, and an end mark. Results are checked against an
 * independent reader, against ICU for code pages, and by comparing raw bytes to show that failed
 * operations leave the file alone.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "platform/table/dbf.h"
#include "platform/table/dbf_format.h"
#include "platform/table/files.h"
#include "support.h"

namespace {

using namespace platform::table;
using table_test::dbfdump;
using table_test::dbfread;
using table_test::read_bytes;
using table_test::ScratchDir;
using table_test::write_bytes;

// Every field type; the B double only where the header family defines it.
std::vector<FieldDef> every_type(std::uint8_t version) {
    // Each entry is name, type, width and decimals. The rows of every_type_rows list their values
    // in this order, so the two have to change together.
    std::vector<FieldDef> f = {{"nazov", 'C', 14, 0}, {"pocet", 'N', 5, 0},
                               {"podiel", 'N', 8, 2}, {"miera", 'F', 10, 3},
                               {"platny", 'L', 1, 0}, {"datum", 'D', 8, 0},
                               {"cislo", 'I', 4, 0},  {"suma", 'Y', 8, 0},
                               {"cas", 'T', 8, 0},    {"poznamka", 'M', 10, 0}};
    // Comes last, so the rows can take their value for it with a push_back.
    if (dbf_format::has_backlink(version)) f.push_back({"vaha", 'B', 8, 0});
    return f;
}

// Values at the edges of their fields: 99999 fills N(5,0), 2147483647 is the largest 32-bit
// integer, and an empty string stands for a blank date or time. Texts are already padded to the
// field's 14 characters, because they are read back with their blanks and must compare equal.
std::vector<Row> every_type_rows(std::uint8_t version) {
    std::vector<Row> rows = {
        {std::string("Štátne školy  "), std::int64_t{-12}, 3.25, 0.125, std::int64_t{1},
         std::string("20240915"), std::int64_t{-70000}, 12.3456, std::string("2024-09-15 08:30:05"),
         std::string("         7")},
        {std::string("Súkromné \"ž\"  "), std::int64_t{0}, 0.0, 0.0, std::int64_t{0}, std::string(),
         std::int64_t{2147483647}, -0.5, std::string(), std::string("          ")},
        {std::string("čľňôäťďĺŕ     "), std::int64_t{99999}, -9.99, 1.5, std::monostate{},
         std::string("19991231"), std::int64_t{0}, 0.0, std::string("1999-12-31 23:59:59"),
         std::string("        12")},
    };
    if (dbf_format::has_backlink(version)) {
        // A third has no exact decimal or binary form, so it comes back equal only if all bits of
        // the double are kept.
        rows[0].push_back(1.0 / 3);
        rows[1].push_back(-2.5e10);
        rows[2].push_back(0.0);
    }
    return rows;
}

// A version byte and a code page, the two choices that set one run of the test apart from another.
struct Family {
    std::uint8_t version;
    CodePage code_page;
};

class HeaderFamilies : public testing::TestWithParam<Family> {};

// Written by us with a deleted record among them, read by us and by the independent reader.
TEST_P(HeaderFamilies, RoundTripEveryFieldType) {
    const Family fam = GetParam();
    ScratchDir dir;
    const auto file = dir / "tabulka.dbf";
    const auto rows = every_type_rows(fam.version);
    DbfWriter writer(file, every_type(fam.version), fam.code_page, fam.version);
    writer.add(rows[0]);
    Row gone = rows[1];
    // A text found nowhere else, so the dump can be searched for the deleted record. The search
    // leaves out the last letter, and with it the one character that is not ASCII.
    gone[0] = std::string("zmazaný");
    writer.add(gone, true);
    writer.add(rows[1]);
    writer.add(rows[2]);
    writer.close();

    // Checks the two header bytes directly, since a writer and a reader that were wrong in the
    // same way would still agree: byte 0 is the version and byte 29 the language driver.
    const std::string bytes = read_bytes(file);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[0]), fam.version);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[29]), fam.code_page == CodePage::cp852 ? 0x64 : 0xC8);

    const DbfData data = read_dbf(file);
    EXPECT_EQ(data.version, fam.version);
    EXPECT_EQ(data.code_page, fam.code_page);
    EXPECT_EQ(data.fields, every_type(fam.version));
    // The deleted record was the second of four and is absent here, with the others still in
    // order.
    EXPECT_EQ(data.records, rows);

    const std::string ours = dbfdump(file);
    EXPECT_EQ(ours, dbfread(file));
    EXPECT_EQ(ours.find("zmazan"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeaderFamilies,
    testing::Values(Family{0x03, CodePage::cp1250}, Family{0x03, CodePage::cp852},
                    Family{0x83, CodePage::cp1250}, Family{0x8B, CodePage::cp852},
                    Family{0xF5, CodePage::cp1250}, Family{0x30, CodePage::cp1250},
                    Family{0x31, CodePage::cp852}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores and must differ. Version 03
        // runs with both code pages, so the name needs both parts, as in v03_1250 and v03_852.
        return fmt::format("v{:02X}_{}", info.param.version,
                           info.param.code_page == CodePage::cp852 ? "852" : "1250");
    });

TEST(TableDbf, BlankNumbersReadAsZeroAndMissingLogicalAsNull) {
    ScratchDir dir;
    const auto file = dir / "prazdne.dbf";
    // Null in all three fields: the writer stores blanks for the numbers and a question mark for
    // the logical.
    write_dbf(file, {0x03,
                     CodePage::cp1250,
                     {{"n", 'N', 4, 0}, {"d", 'N', 6, 2}, {"l", 'L', 1, 0}},
                     {{std::monostate{}, std::monostate{}, std::monostate{}}}});
    std::string bytes = read_bytes(file);
    // Counted from the end: one byte of end mark and a record of 1 + 4 + 6 + 1 = 12 bytes.
    const std::size_t record = bytes.size() - 1 - 12;
    EXPECT_EQ(bytes.substr(record, 12), std::string(" ") + "    " + "      " + "?");
    // The logical is at 1 + 4 + 6 = 11 in the record. Other programs leave it blank instead of
    // writing the question mark, and that has to read as null too.
    bytes[record + 11] = ' ';
    write_bytes(file, bytes);
    // A blank number is zero in the type of its field: an integer without decimals, a double with
    // them.
    const Row expected = {std::int64_t{0}, 0.0, std::monostate{}};
    EXPECT_EQ(read_dbf(file).records, std::vector<Row>{expected});
    EXPECT_EQ(dbfdump(file), dbfread(file));
}

// A NUL or a line break inside a text must not cut the dump's line.
TEST(TableDbf, DumpPrintsTextsWithControlCharactersWhole) {
    ScratchDir dir;
    const auto file = dir / "riadiace.dbf";
    // The length 10 is given because the text has a zero byte in second place, where a plain
    // literal would end.
    write_dbf(file, {0x03,
                     CodePage::cp1250,
                     {{"t", 'C', 12, 0}, {"n", 'N', 2, 0}},
                     {{std::string("a\0b\nc\\d\x01\"e", 10), std::int64_t{7}}}});
    const std::string dump = dbfdump(file);
    // Zero, line break, backslash and the control byte 01 become escapes and the quote is doubled.
    // The two blanks before the closing quote fill the field from 10 to 12 characters.
    EXPECT_EQ(dump, "t:C:12:0,n:N:2:0\n\"a\\0b\\nc\\\\d\\x01\"\"e  \",7\n");
    EXPECT_EQ(dump, dbfread(file));
}

// 0.25 is exactly halfway between 0.2 and 0.3 even in binary, so a printf-style rounding to the
// even digit would give 0.2, not the expected 0.3.
TEST(TableDbf, NumbersRoundHalvesAwayFromZeroAndDriverZeroReadsAs1250) {
    ScratchDir dir;
    const auto file = dir / "bez_strany.dbf";
    write_dbf(file, {0x03,
                     CodePage::cp1250,
                     {{"n", 'N', 6, 1}, {"t", 'C', 5, 0}},
                     {{0.25, std::string("Žiak ")}, {-0.25, std::string("ďaľej")}}});
    std::string bytes = read_bytes(file);
    // Byte 0 names no code page; the accented letters show that the text is then decoded as 1250.
    bytes[dbf_format::off_language_driver] = 0;
    write_bytes(file, bytes);
    const DbfData data = read_dbf(file);
    EXPECT_EQ(data.code_page, CodePage::cp1250);
    EXPECT_EQ(data.records,
              (std::vector<Row>{{0.3, std::string("Žiak ")}, {-0.3, std::string("ďaľej")}}));
    EXPECT_EQ(dbfdump(file), dbfread(file));
}

// A 0x30-family table whose hidden null-flags field marks the second field null in record 1.
TEST(TableDbf, NullFlagsOfTheVisualFamily) {
    ScratchDir dir;
    const auto file = dir / "nuly.dbf";
    // The flags are written as an ordinary one-character field and turned into the hidden one
    // below by patching its descriptor. Record 1 has the lowest bit set, record 2 none; the zero
    // byte again needs its length given.
    write_dbf(file, {0x30,
                     CodePage::cp1250,
                     {{"kod", 'C', 3, 0}, {"pocet", 'N', 3, 0}, {"flags", 'C', 1, 0}},
                     {{std::string("abc"), std::int64_t{5}, std::string("\x01")},
                      {std::string("def"), std::int64_t{6}, std::string("\x00", 1)}}});
    std::string bytes = read_bytes(file);
    // Field descriptors are 32 bytes each and follow the 32 bytes of the header, so the second
    // starts at 64 and the third at 96.
    char* second = bytes.data() + 32 + 32;
    // Only this field is nullable, which gives it the lowest bit of the flags; "kod" before it
    // takes none.
    second[dbf_format::off_field_flags] = dbf_format::flag_nullable;
    char* third = bytes.data() + 32 + 64;
    // Clears the name's 11 bytes first, so that the 10 letters of the new name are followed by a
    // zero and nothing of the old one remains.
    std::memset(third, 0, 11);
    std::memcpy(third, "_NullFlags", 10);
    third[dbf_format::off_field_type] = '0';
    third[dbf_format::off_field_flags] = dbf_format::flag_system;
    write_bytes(file, bytes);

    const DbfData data = read_dbf(file);
    // The hidden field is missing from the list and from the records, and record 1 gives null
    // although the digit 5 is still stored in its cell.
    EXPECT_EQ(data.fields, (std::vector<FieldDef>{{"kod", 'C', 3, 0}, {"pocet", 'N', 3, 0}}));
    EXPECT_EQ(data.records, (std::vector<Row>{{std::string("abc"), std::monostate{}},
                                              {std::string("def"), std::int64_t{6}}}));
}

// Starts each test with five records of 8 bytes, k1 to k5, of which the second and the fourth are
// marked deleted, and keeps the file's bytes to compare with.
class TableCompaction : public testing::Test {
  protected:
    void SetUp() override {
        DbfWriter w(file, {{"kod", 'C', 4, 0}, {"n", 'N', 3, 0}}, CodePage::cp852);
        for (int i = 1; i <= 5; ++i)
            w.add({std::string("k") + std::to_string(i), std::int64_t{i}}, i == 2 || i == 4);
        w.close();
        original = read_bytes(file);
    }
    // The index counts from 0 and includes deleted records. The header takes 32 + 2 * 32 + 1 = 97
    // bytes, so record 2 begins at 97 + 2 * 8 = 113.
    std::string record(const std::string& bytes, int index) const {
        const std::size_t header = 32 + 2 * 32 + 1, length = 1 + 4 + 3;
        return bytes.substr(header + static_cast<std::size_t>(index) * length, length);
    }
    // Must stay declared before file, whose initializer uses it.
    ScratchDir dir;
    std::filesystem::path file = dir / "BQN_01.dbf";
    std::string original;
};

TEST_F(TableCompaction, DropsOnlyMarkedRecordsKeepingSurvivorsByteForByte) {
    EXPECT_TRUE(compact_dbf(file));
    const std::string after = read_bytes(file);
    // The first four bytes, the version and the date of the last change, stay as they were. Only
    // the record count in bytes 4 to 7 may differ; the rest of the header is compared from byte 8
    // on.
    EXPECT_EQ(after.substr(0, 4), original.substr(0, 4));
    EXPECT_EQ(static_cast<unsigned char>(after[4]), 3);
    EXPECT_EQ(after.substr(8, 32 + 64 + 1 - 8), original.substr(8, 32 + 64 + 1 - 8));
    // i walks the original records and kept the surviving ones, so the originals 0, 2 and 4 are
    // compared with the new 0, 1 and 2.
    for (int kept = 0, i = 0; i < 5; ++i)
        if (i != 1 && i != 3) {
            EXPECT_EQ(record(after, kept++), record(original, i));
        }
    // Three records remain: 97 + 3 * 8 + 1 = 122 bytes.
    EXPECT_EQ(after.size(), 32 + 64 + 1 + 3 * 8 + 1u);
    EXPECT_EQ(read_dbf(file).records.size(), 3u);

    // Nothing left to drop: the file is not rewritten.
    const auto stamp = std::filesystem::last_write_time(file);
    EXPECT_FALSE(compact_dbf(file));
    EXPECT_EQ(read_bytes(file), after);
    EXPECT_EQ(std::filesystem::last_write_time(file), stamp);
}

TEST_F(TableCompaction, InterruptedAtAnyStepLeavesTheOriginalWhole) {
    // The callback is told each step, and throwing from it stands for a failure at that step. The
    // same file serves all three rounds because each has to leave it unchanged.
    for (CompactStep failing : {CompactStep::write, CompactStep::flush, CompactStep::rename}) {
        EXPECT_THROW(compact_dbf(file,
                                 [&](CompactStep s) {
                                     if (s == failing) throw TableError(file, "disk full");
                                 }),
                     TableError);
        EXPECT_EQ(read_bytes(file), original);
        // The table is the only entry in the folder, so no temporary file was left behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

TEST_F(TableCompaction, HeaderCountingTooFewRecordsIsRefusedBeforeAnythingIsDropped) {
    std::string bytes = original;
    // Compaction that believed this count would take the last two records for excess and lose k5,
    // which is not deleted.
    bytes[4] = 3;  // five records in the file
    write_bytes(file, bytes);
    EXPECT_THROW(check_dbf(file), TableError);
    EXPECT_THROW(compact_dbf(file), TableError);
    EXPECT_EQ(read_bytes(file), bytes);

    // Without the end mark the file is still whole.
    bytes = original;
    // The last byte is the end mark; all five records are still there and agree with the count.
    bytes.pop_back();
    write_bytes(file, bytes);
    EXPECT_NO_THROW(check_dbf(file));
    EXPECT_TRUE(compact_dbf(file));
    EXPECT_EQ(read_dbf(file).records.size(), 3u);
}

TEST_F(TableCompaction, ReadOnlyInputIsLeftAloneWhoeverRuns) {
    namespace fs = std::filesystem;
    // Permission bits do not stop the superuser, and a file replaced by renaming needs only a
    // writable folder. The refusal therefore has to come from a look at the file's mode, whoever
    // runs the test.
    const auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(file, read_only);
    try {
        compact_dbf(file);
        ADD_FAILURE() << "compacted";
    } catch (const TableError& e) {
        EXPECT_EQ(e.file(), file);
        EXPECT_NE(e.fault().find("je len na čítanie"), std::string::npos) << e.fault();
    }
    EXPECT_EQ(read_bytes(file), original);
    EXPECT_EQ(fs::status(file).permissions(), read_only);
}

TEST_F(TableCompaction, LinkIsCompactedAtItsTargetKeepingModeAndOwner) {
    namespace fs = std::filesystem;
    const fs::path target = dir / "data" / "bqn_01.dbf";
    fs::create_directories(target.parent_path());
    fs::rename(file, target);
    // The link's target is relative, so it is resolved from the link's folder and not from the
    // current directory.
    fs::create_symlink(fs::path("data") / "bqn_01.dbf", file);
    // A mode a newly created file is unlikely to have by itself, so finding it afterwards means
    // that it was carried over.
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(target, mode);
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    // Only the superuser can give a file away to see that the owner stays.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
    }

    EXPECT_TRUE(compact_dbf(file));
    // Renaming a new file onto the link's own path would put a plain file in its place and leave
    // the target as it was.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(read_dbf(target).records.size(), 3u);
    EXPECT_EQ(fs::status(target).permissions(), mode);
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, root ? 4321u : before.st_uid);
    EXPECT_EQ(after.st_gid, root ? 4322u : before.st_gid);
    // Nothing but the table is in the target's folder, so no temporary file stayed there either.
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()),
              1);
}

TEST(TableFiles, TemporaryNamesAreOnlyTheWritersOwn) {
    ScratchDir dir;
    const std::filesystem::path target = dir / "BQN_01.dbf";
    {
        // A writer never closed leaves nothing; while open, its file has the temporary name.
        DbfWriter w(target, {{"kod", 'C', 4, 0}});
        // The folder was empty before, so its one entry is the file the writer has open. The
        // assertion that there is an entry has to come before it is looked at.
        const auto entries = std::filesystem::directory_iterator(dir.path());
        ASSERT_NE(entries, std::filesystem::directory_iterator());
        EXPECT_TRUE(is_temporary_file(entries->path().filename().string())) << entries->path();
    }
    // The accepted form is a table name ending in .dbf, then eight lowercase hexadecimal digits,
    // then .tmp; both extensions may be in capitals.
    for (const char* name : {"BQN_01.dbf.0123abcd.tmp", "pom.DBF.ffffffff.TMP"})
        EXPECT_TRUE(is_temporary_file(name)) << name;
    // Each name breaks the form in one place: no table name, no digits, seven digits, capital
    // digits, another extension, nothing before .dbf, a ninth character, and no .tmp.
    for (const char* name : {"x.tmp", "BQN_01.dbf.tmp", "BQN_01.dbf.0123abc.tmp",
                             "BQN_01.dbf.0123ABCD.tmp", "BQN_01.xlsm.0123abcd.tmp",
                             ".dbf.0123abcd.tmp", "BQN_01.dbf.0123abcdx.tmp", "BQN_01.dbf"})
        EXPECT_FALSE(is_temporary_file(name)) << name;
}

// What a numeric cell may hold: one table of stored texts, read into N(6,0) and N(6,2).
TEST(TableDbf, NumberCellsAreDbaseNumbersOrRefused) {
    // One stored text with the number expected when the field has no decimals and when it has two.
    // The fault text matters only where a number is refused.
    struct Case {
        const char* stored;
        std::optional<double> whole, decimal;  // nothing: refused
        const char* fault = "neplatné číslo";
    };
    // Each text is exactly six bytes, the width of the field. 123456 passes as N(6,0) but would
    // need nine characters as N(6,2). The words nan and inf and the form 0x1A are here because
    // common number parsers accept them.
    const Case cases[] = {
        {"    42", 42, 42},
        {"  -1.5", -1.5, -1.5},
        {"  +7  ", 7, 7},
        {"   .25", 0.25, 0.25},
        {"  1e2 ", 100, 100},
        {"      ", 0, 0},
        {"123456", 123456, std::nullopt, "číslo sa nezmestí do poľa"},
        {"  9e20", std::nullopt, std::nullopt, "číslo sa nezmestí do poľa"},
        {"   nan", std::nullopt, std::nullopt},
        {"   inf", std::nullopt, std::nullopt},
        {"  -inf", std::nullopt, std::nullopt},
        {"  +-1 ", std::nullopt, std::nullopt},
        {"  --1 ", std::nullopt, std::nullopt},
        {"  0x1A", std::nullopt, std::nullopt},
        {"  1e  ", std::nullopt, std::nullopt},
        {" 1 000", std::nullopt, std::nullopt},
        {"   abc", std::nullopt, std::nullopt},
        {"   ...", std::nullopt, std::nullopt},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        for (int decimals : {0, 2}) {
            const auto file = dir / "cisla.dbf";
            write_dbf(file, {0x03,
                             CodePage::cp1250,
                             {{"kod", 'C', 2, 0}, {"n", 'N', 6, decimals}},
                             {{std::string("a"), std::int64_t{0}}, {std::string("b"), 0.0}}});
            std::string bytes = read_bytes(file);
            // The cell of n in the second record: 97 bytes of header, 9 of the first record, 1 for
            // the deletion flag and 2 for kod make 109. The first record stays good, so the fault
            // has to name record 2.
            std::memcpy(bytes.data() + 32 + 2 * 32 + 1 + 9 + 1 + 2, c.stored, 6);
            write_bytes(file, bytes);
            const std::optional<double> expected = decimals == 0 ? c.whole : c.decimal;
            try {
                const DbfData data = read_dbf(file);
                // Reading must succeed exactly when a number is expected; the assertion also
                // guards the access to expected on the next line.
                ASSERT_TRUE(expected) << "read as " << as_text(data.records[1][1]);
                EXPECT_EQ(as_double(data.records[1][1]), *expected);
            } catch (const TableError& e) {
                EXPECT_FALSE(expected) << e.what();
                EXPECT_EQ(e.file(), file);
                EXPECT_EQ(e.fault(), fmt::format("záznam 2, pole n: {}", c.fault));
            }
        }
    }
}

// ICU's bytes for text in the converter's code page; nothing when one character has none.
std::optional<std::string> icu_bytes(const char* converter, const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(converter, &status);
    if (U_FAILURE(status)) return std::nullopt;
    // By default ICU puts a substitute for a character it cannot convert and reports success; with
    // this callback the conversion fails, which is how the caller learns that the text does not
    // fit the code page.
    ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    char out[128];
    status = U_ZERO_ERROR;
    const int32_t n =
        ucnv_fromUChars(cnv, out, sizeof out, unicode.getBuffer(), unicode.length(), &status);
    // Closed before the status is looked at, so the converter is released on failure as well.
    ucnv_close(cnv);
    if (U_FAILURE(status)) return std::nullopt;
    return std::string(out, static_cast<std::size_t>(n));
}

// ICU's text of one byte; nothing when the code page leaves it undefined.
std::optional<std::string> icu_text(const char* converter, char byte) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(converter, &status);
    if (U_FAILURE(status)) return std::nullopt;
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    UChar units[4];
    status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(cnv, units, 4, &byte, 1, &status);
    ucnv_close(cnv);
    // ICU maps some unassigned bytes to the control characters U+0080 to U+009F and does not fail;
    // they count as undefined here, in line with the reader, which refuses byte 81 in code page
    // 1250.
    if (U_FAILURE(status) || n != 1 || (units[0] >= 0x80 && units[0] <= 0x9F)) return std::nullopt;
    std::string out;
    icu::UnicodeString(units, n).toUTF8String(out);
    return out;
}

TEST(TableDbf, EveryKnownLanguageDriverDecodesAsIcuDoes) {
    struct Driver {
        std::uint8_t byte;
        const char* converter;
    };
    // The driver byte in the header against the ICU converter that should decode the same way.
    // Many bytes share a converter, since they differ in language and not in code page.
    const Driver drivers[] = {
        {0x00, "windows-1250"},   {0x01, "ibm-437"},        {0x02, "ibm-850"},
        {0x03, "windows-1252"},   {0x04, "macos-0_2-10.2"}, {0x08, "ibm-865"},
        {0x09, "ibm-437"},        {0x0A, "ibm-850"},        {0x0B, "ibm-437"},
        {0x0D, "ibm-437"},        {0x0E, "ibm-850"},        {0x0F, "ibm-437"},
        {0x10, "ibm-850"},        {0x11, "ibm-437"},        {0x12, "ibm-850"},
        {0x14, "ibm-850"},        {0x15, "ibm-437"},        {0x16, "ibm-850"},
        {0x17, "ibm-865"},        {0x18, "ibm-437"},        {0x19, "ibm-437"},
        {0x1A, "ibm-850"},        {0x1B, "ibm-437"},        {0x1C, "ibm-863"},
        {0x1D, "ibm-850"},        {0x1F, "ibm-852"},        {0x22, "ibm-852"},
        {0x23, "ibm-852"},        {0x24, "ibm-860"},        {0x25, "ibm-850"},
        {0x26, "ibm-866"},        {0x37, "ibm-850"},        {0x40, "ibm-852"},
        {0x50, "windows-874"},    {0x57, "windows-1252"},   {0x58, "windows-1252"},
        {0x59, "windows-1252"},   {0x64, "ibm-852"},        {0x65, "ibm-866"},
        {0x66, "ibm-865"},        {0x67, "ibm-861"},        {0x6A, "ibm-737"},
        {0x6B, "ibm-857"},        {0x6C, "ibm-863"},        {0x7C, "windows-874"},
        {0x86, "ibm-737"},        {0x87, "ibm-852"},        {0x88, "ibm-857"},
        {0x96, "macos-7_3-10.2"}, {0x97, "macos-29-10.2"},  {0x98, "macos-6_2-10.4"},
        {0xC8, "windows-1250"},   {0xC9, "windows-1251"},   {0xCA, "windows-1254"},
        {0xCB, "windows-1253"},   {0xCC, "windows-1257"},
    };
    // Three languages in two scripts. A code page that lacks a letter of one skips that text, so
    // each is tried where it can be stored.
    const std::string texts[] = {"Žltý kôň ďaleko ľúbi", "Größe der Äpfel", "Съешь же ещё"};
    constexpr int width = 40;
    ScratchDir dir;
    const auto file = dir / "jazyk.dbf";
    for (const Driver& d : drivers) {
        SCOPED_TRACE(fmt::format("0x{:02X} {}", d.byte, d.converter));
        int written = 0;
        for (const std::string& text : texts) {
            const auto stored = icu_bytes(d.converter, text);
            if (!stored) continue;
            ++written;
            write_dbf(file,
                      {0x03, CodePage::cp1250, {{"nazov", 'C', width, 0}}, {{std::string()}}});
            // The file is first written blank in 1250; then the driver byte and ICU's bytes are
            // put in, so the writer's own encoding has no part in the result.
            std::string bytes = read_bytes(file);
            bytes[dbf_format::off_language_driver] = static_cast<char>(d.byte);
            // The cell starts at 32 + 32 + 1 + 1 = 66, after the header, one descriptor, the
            // closing byte and the deletion flag. As many bytes are replaced as are put in, so the
            // file keeps its size.
            bytes.replace(32 + 32 + 1 + 1, stored->size(), *stored);
            write_bytes(file, bytes);
            const DbfData data = read_dbf(file);
            // The rest of the cell stays blank: the 15 letters and blanks of the German text leave
            // 25 of 40.
            EXPECT_EQ(data.records.at(0).at(0),
                      Value(text + std::string(width - stored->size(), ' ')));
        }
        // Every upper byte the code page defines, in one cell.
        std::string stored, text;
        for (int b = 0x80; b <= 0xFF; ++b)
            if (auto t = icu_text(d.converter, static_cast<char>(b))) {
                stored.push_back(static_cast<char>(b));
                text += *t;
            }
        // There are 128 bytes from 80 to FF, so a cell of that width holds them all and replacing
        // cannot run past it.
        ASSERT_LE(stored.size(), 128u);
        write_dbf(file, {0x03, CodePage::cp1250, {{"znaky", 'C', 128, 0}}, {{std::string()}}});
        std::string bytes = read_bytes(file);
        bytes[dbf_format::off_language_driver] = static_cast<char>(d.byte);
        bytes.replace(32 + 32 + 1 + 1, stored.size(), stored);
        write_bytes(file, bytes);
        EXPECT_EQ(read_dbf(file).records.at(0).at(0),
                  Value(text + std::string(128 - stored.size(), ' ')));
        // A converter that ICU cannot open gives nothing in both helpers, and the checks above
        // would pass without testing; this makes such a driver fail.
        EXPECT_GE(written + stored.size(), 100u);
    }
    // Multi-byte code pages, code pages without a converter and bytes of no table.
    for (std::uint8_t unknown : {0x13, 0x4D, 0x4E, 0x4F, 0x68, 0x69, 0x7B, 0x05, 0xFF}) {
        write_dbf(file, {0x03, CodePage::cp1250, {{"nazov", 'C', 4, 0}}, {{std::string("a")}}});
        std::string bytes = read_bytes(file);
        bytes[dbf_format::off_language_driver] = static_cast<char>(unknown);
        write_bytes(file, bytes);
        // Reading has to refuse the table and not fall back on some code page. The cast makes the
        // message show a number instead of a character.
        EXPECT_THROW(read_dbf(file), TableError) << int(unknown);
    }
}

// A way to damage a good table in memory and a piece of the message that reading it must give.
struct BadFile {
    const char* name;
    std::function<void(std::string&)> damage;
    const char* fault;
};

class BadFiles : public testing::TestWithParam<BadFile> {};

TEST_P(BadFiles, GiveTableErrorNamingFileAndFaultWithoutChangingIt) {
    ScratchDir dir;
    const auto file = dir / "poskodeny.dbf";
    // The good table is 32 + 2 * 32 + 1 + 2 * 8 + 1 = 114 bytes long, the size that the expected
    // messages refer to.
    write_dbf(file,
              {0x03,
               CodePage::cp1250,
               {{"kod", 'C', 4, 0}, {"n", 'N', 3, 0}},
               {{std::string("abcd"), std::int64_t{1}}, {std::string("efgh"), std::int64_t{2}}}});
    std::string bytes = read_bytes(file);
    GetParam().damage(bytes);
    write_bytes(file, bytes);
    try {
        read_dbf(file);
        ADD_FAILURE() << "no error";
    } catch (const TableError& e) {
        EXPECT_NE(std::string(e.what()).find("poskodeny.dbf"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(GetParam().fault), std::string::npos) << e.what();
    }
    // The header check alone gives the same verdict on what the header and the size show.
    try {
        // No error is acceptable here, since faults inside cells, such as an invalid number, are
        // not visible in the header; but if there is one, it must be the same fault.
        check_dbf(file);
    } catch (const TableError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().fault), std::string::npos) << e.what();
    }
    // Compaction reads only the structure: it refuses a damaged one and leaves the rest alone.
    try {
        // No record is marked deleted, so the answer is either false or a refusal, and in both
        // cases the file must keep its damaged bytes.
        EXPECT_FALSE(compact_dbf(file));
    } catch (const TableError&) {
    }
    EXPECT_EQ(read_bytes(file), bytes);
}

// Offset 98, the first letter of kod in record 1. Adding 4 gives n of that record, and adding 8,
// the length of a record, gives kod of record 2.
constexpr std::size_t first_cell = 32 + 2 * 32 + 1 + 1;

// The damages hit the count at byte 4, the header length at 8 and 9, the record length at 10, the
// driver at 29, the first field's type at 32 + 11, or the size of the file. Cutting 6 bytes leaves
// 108 - 97 = 11 for records, one whole and a part, hence "v súbore 1". A header length of 99 would
// need 99 + 16 = 115 bytes of 114, so the file counts as cut short.
INSTANTIATE_TEST_SUITE_P(
    Table, BadFiles,
    testing::Values(
        BadFile{"truncated_header", [](std::string& b) { b.resize(20); },
                "súbor je kratší ako hlavička"},
        BadFile{"truncated_records", [](std::string& b) { b.resize(b.size() - 6); },
                "súbor je skrátený: počet záznamov v hlavičke je 2, v súbore 1"},
        BadFile{"count_too_small", [](std::string& b) { b[4] = 1; },
                "hlavička nezodpovedá súboru: počet záznamov v hlavičke je 1, v súbore 2"},
        BadFile{"count_too_small_without_end_mark",
                [](std::string& b) {
                    // With the end mark gone as well, 113 - 97 = 16 bytes remain, exactly two
                    // records, so the wrong count must be noticed from the size alone.
                    b[4] = 1;
                    b.pop_back();
                },
                "počet záznamov v hlavičke je 1, v súbore 2"},
        BadFile{"count_too_large", [](std::string& b) { b[4] = 3; },
                "súbor je skrátený: počet záznamov v hlavičke je 3, v súbore 2"},
        BadFile{"bytes_after_the_records", [](std::string& b) { b += "xyz"; },
                "hlavička nezodpovedá súboru: dĺžka súboru je 117 bajtov, podľa hlavičky má byť "
                "114"},
        BadFile{"record_length_shorter", [](std::string& b) { b[10] = 7; },
                "dĺžka záznamu 7 nezodpovedá poliam (8)"},
        BadFile{"header_length_longer", [](std::string& b) { b[8] = 99; }, "súbor je skrátený"},
        BadFile{"header_length", [](std::string& b) { b[8] = 40; }, "dĺžka hlavičky 40"},
        BadFile{"header_length_beyond_file", [](std::string& b) { b[9] = 0x10; },
                "súbor je skrátený"},
        BadFile{"record_length", [](std::string& b) { b[10] = 9; },
                "dĺžka záznamu 9 nezodpovedá poliam (8)"},
        BadFile{"unknown_type", [](std::string& b) { b[32 + 11] = 'Q'; },
                "neznámy typ poľa „Q“ (pole kod)"},
        BadFile{"unknown_code_page", [](std::string& b) { b[29] = 0x13; },
                "nepodporovaná kódová stránka (jazykový ovládač 0x13)"},
        BadFile{"unknown_version", [](std::string& b) { b[0] = 0x02; }, "neznámy bajt verzie 0x02"},
        BadFile{"undecodable_text", [](std::string& b) { b[first_cell + 8] = '\x81'; },
                "záznam 2, pole kod: text sa nedá previesť z kódovej stránky 1250"},
        BadFile{"invalid_number", [](std::string& b) { b[first_cell + 4] = 'x'; },
                "záznam 1, pole n: neplatné číslo"}),
    [](const auto& info) { return std::string(info.param.name); });

// A text the file's code page lacks names the file, the record, the field and the code page.
TEST(TableDbf, TextOutsideTheCodePageIsNamedWithItsPlace) {
    ScratchDir dir;
    // Code page 866 is Cyrillic with plain Latin letters: it takes "Kyiv" but has no Š.
    DbfWriter writer(dir / "t.dbf", {{"kod", 'C', 3, 0}, {"nazov", 'C', 10, 0}}, CodePage::cp866);
    writer.add({std::string("A"), std::string("Kyiv")});
    try {
        writer.add({std::string("B"), std::string("Škola")});
        ADD_FAILURE() << "written";
    } catch (const TableError& error) {
        // The error names the table asked for, not the temporary file that the open writer is
        // filling.
        EXPECT_EQ(error.file(), dir / "t.dbf");
        EXPECT_EQ(error.fault(),
                  "záznam 2, pole nazov: text sa nedá previesť do kódovej stránky 866 (hodnota "
                  "„Škola“)");
    }
}

// The returned path has the spelling found on disk, not the one asked for.
TEST(TableFiles, FindFileMatchesEveryComponentWithoutCase) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "CISELNIK");
    // The same name exists in the subfolder and beside it in different case, so a search that
    // ignored the folder would return the wrong one.
    write_bytes(dir / "CISELNIK" / "Bqn_01A.DBF", "x");
    write_bytes(dir / "bqn_01a.dbf", "y");
    EXPECT_EQ(find_file(dir.path(), "ciselnik/BQN_01A.dbf"), dir / "CISELNIK" / "Bqn_01A.DBF");
    EXPECT_EQ(find_file(dir.path(), "BQN_01A.DBF"), dir / "bqn_01a.dbf");
    EXPECT_EQ(find_file(dir.path(), "Ciselnik"), dir / "CISELNIK");
    EXPECT_EQ(find_file(dir.path(), "ciselnik/chyba.dbf"), std::nullopt);
    // A path that leads through a plain file finds nothing and does not throw.
    EXPECT_EQ(find_file(dir.path(), "bqn_01a.dbf/x"), std::nullopt);
}

}  // namespace
