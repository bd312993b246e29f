/*
 * Checks the tables, files, orderings and lists that app::DATAREG and its companions produce from
 * a small program folder. The suite writes the folder and runs DATAREG once, and the tests then
 * query the one shared program. Expected values are written out by hand, so they depend on the
 * fixture's records. A test that changed the workspace tables could upset the others.
 */
#include "app/datareg.h"

#include <gtest/gtest.h>

#include "app/lists.h"
#include "fixture.h"
#include "platform/table/dbf.h"
#include "platform/ui/ui.h"

namespace app_test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Returns every value as text, with a null shown as "NULL" so that it differs from an empty field.
Rows texts(const platform::table::Workspace& ws, const std::string& sql) {
    Rows out;
    for (const auto& row : ws.query(sql)) {
        std::vector<std::string> line;
        for (const auto& v : row)
            line.push_back(platform::table::is_null(v) ? "NULL" : platform::table::as_text(v));
        out.push_back(line);
    }
    return out;
}

// Pads a name to the width of its field, counting characters.
std::string item(const std::string& code, const std::string& name, std::size_t width = 20) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "Košice I" counts as 8
    // characters although it takes 9 bytes, and gets 12 blanks at width 20. The name must not be
    // longer than `width`, because the subtraction is unsigned.
    std::size_t chars = 0;
    for (unsigned char ch : name) chars += (ch & 0xC0) != 0x80;
    return code + " " + name + std::string(width - chars, ' ');
}

class Datareg : public testing::Test {
  protected:
    // Runs once for the whole suite, not before each test. The services object is created before
    // the program that is constructed with it.
    static void SetUpTestSuite() {
        folder_ = new fs::path(temp_folder("datareg"));
        write_program_folder(*folder_);
        ui_ = new platform::ui::ScriptedServices;
        program_ = new data::Program(*folder_, *ui_);
        app::DATAREG(*program_);
    }
    // Deletes in the reverse order of creation, so the program goes before the services and the
    // folder path it was given.
    static void TearDownTestSuite() {
        delete program_;
        delete ui_;
        delete folder_;
    }
    static fs::path* folder_;
    static platform::ui::ScriptedServices* ui_;
    static data::Program* program_;
};
fs::path* Datareg::folder_ = nullptr;
platform::ui::ScriptedServices* Datareg::ui_ = nullptr;
data::Program* Datareg::program_ = nullptr;

// Most queries sort by rowid, so they check the order in which the records were stored as well as
// their content. School 000000005 shows the two sources of a code: its header says kind 321 and
// district 102, the register 431 and 203. School 000000008 has two register rows, in districts 401
// and 402, and so appears twice wherever the register is joined.
TEST_F(Datareg, TablesHoldTheJoinedRecordsInTheirOrder) {
    struct Case {
        const char* what;
        std::string sql;
        Rows expected;
    };
    const std::vector<Case> cases = {
        {"register selection: kinds 321..699 in register order",
         "SELECT rtrim(KODSKOR), DRUHSKR FROM pom ORDER BY rowid",
         {{"000000001", "321"},
          {"000000004", "699"},
          {"000000005", "431"},
          {"000000006", "421"},
          {"000000008", "451"},
          {"000000008", "451"}}},
        {"bqn: header codes plain, register codes with R, by the header's district",
         "SELECT rtrim(KODSKOR), icrkoko, ICRKOKOR, druhsk, DRUHSKR FROM bqn ORDER BY rowid",
         {{"000000005", "102", "203", "321", "431"},
          {"000000001", "301", "101", "321", "321"},
          {"000000008", "405", "402", "451", "451"},
          {"000000008", "405", "401", "451", "451"},
          {"000000004", "801", "801", "699", "699"}}},
        {"REG: by the register's district",
         "SELECT rtrim(KODSKOR), icrkoko FROM REG ORDER BY rowid",
         {{"000000001", "101"},
          {"000000005", "203"},
          {"000000006", "301"},
          {"000000008", "401"},
          {"000000008", "402"},
          {"000000004", "801"}}},
        {"bqna: register codes plain, doubled by the duplicate register row",
         "SELECT rtrim(kodsko), druhsk, icrkoko, p0101_01 FROM bqna ORDER BY rowid",
         {{"000000001", "321", "101", "4"},
          {"000000005", "431", "203", "2"},
          {"000000008", "451", "401", "1"},
          {"000000008", "451", "402", "1"},
          {"000000004", "699", "801", "3"}}},
        {"bqnb: part records without a header record stay; out-of-range kinds do not",
         "SELECT rtrim(kodsko), formas, p0712_10, special FROM bqnb ORDER BY rowid",
         {{"000000001", "D", "4", "0"},
          {"000000001", "E", "1", "0"},
          {"000000005", "D", "3", "NULL"},
          {"000000006", "D", "2", "0"}}},
        {"bqnc: deleted records are not records",
         "SELECT rtrim(kodsko), p1100_a FROM bqnc ORDER BY rowid",
         {{"000000001", "xxxxxxx"}, {"000000001", "7902J00"}}},
        {"bqn: a null flag stays null",
         "SELECT rtrim(kodsko) FROM bqn WHERE special IS NULL",
         {{"000000004"}}},
        {"bqnd .. bqnf",
         "SELECT (SELECT count(*) FROM bqnd), (SELECT count(*) FROM bqne), (SELECT count(*) FROM "
         "bqnf)",
         {{"1", "1", "1"}}},
        {"a school missing from the register is nowhere",
         "SELECT count(*) FROM (SELECT kodsko FROM bqn UNION ALL SELECT kodsko FROM bqna UNION ALL "
         "SELECT kodsko FROM bqnb) WHERE rtrim(kodsko) = '000000007'",
         {{"0"}}},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and `what` names the case that failed.
    for (const auto& c : cases) EXPECT_EQ(texts(program_->workspace, c.sql), c.expected) << c.what;
}

// Column names are compared with their letter case and position. The 16 selection columns come
// first, then the header fields, which are read from BQN_01.dbf itself so that the test follows
// the fixture file.
TEST_F(Datareg, BqnColumnsAreTheSelectionThenTheHeader) {
    std::vector<std::string> expected = {
        "KODSKOR", "ICOZR",  "ICRKOKOR", "DRUHSKR", "VYUJAZR", "FORMAZR", "ZRIADZR", "pozn",
        "datzan",  "znazev", "adrobe",   "adruli",  "psc",     "cistfs",  "cistel",  "email"};
    const platform::table::DbfReader header(*folder_ / "BQN_01.dbf");
    for (const auto& f : header.fields()) expected.push_back(f.name);
    EXPECT_EQ(program_->workspace.columns("SELECT * FROM bqn"), expected);
    const std::vector<std::string> reg = {"KODSKOR", "icoz",   "icrkoko", "druhsk",
                                          "vyujaz",  "formaz", "zriadz",  "pozn"};
    EXPECT_EQ(program_->workspace.columns("SELECT * FROM REG"), reg);
}

TEST_F(Datareg, FilesCarryWidthsNullsAndRecords) {
    // The files are read from disk below, so the workspace's writes have to be settled first.
    program_->workspace.settle_writes();
    for (const auto& table : app::working_tables())
        EXPECT_TRUE(fs::exists(*folder_ / table.file)) << table.file;
    EXPECT_FALSE(fs::exists(*folder_ / "BQN.cdx"));

    auto bqn = platform::table::read_dbf(*folder_ / "BQN.dbf");
    // ASSERT ends the test here on a wrong count, so records.back() further down is not reached
    // with an empty list.
    ASSERT_EQ(bqn.records.size(), 5u);
    // A missing field yields a default FieldDef, so the comparison fails with a readable
    // difference instead of reading past the list.
    auto field = [&](const platform::table::DbfData& data, const std::string& name) {
        for (const auto& f : data.fields)
            if (f.name == name) return f;
        return platform::table::FieldDef{};
    };
    EXPECT_EQ(field(bqn, "znazev"), (platform::table::FieldDef{"znazev", 'C', 30, 0}));
    EXPECT_EQ(field(bqn, "KODSKOR"), (platform::table::FieldDef{"KODSKOR", 'C', 9, 0}));
    EXPECT_EQ(field(bqn, "special"), (platform::table::FieldDef{"special", 'L', 1, 0}));
    std::size_t special = 0;
    while (bqn.fields[special].name != "special") ++special;
    // School 4, by district last.
    EXPECT_TRUE(platform::table::is_null(bqn.records.back()[special]));

    // The four records are the same part records that the `bqnb` case expects, including the one
    // of school 6, which has no row in `bqn`.
    auto bqnb = platform::table::read_dbf(*folder_ / "BQNB.dbf");
    EXPECT_EQ(field(bqnb, "p0712_10"), (platform::table::FieldDef{"p0712_10", 'N', 5, 0}));
    EXPECT_EQ(bqnb.records.size(), 4u);
}

TEST_F(Datareg, IndexTagsOrderUnderTheSlovakCollation) {
    // The tag must be one that bqn_order knows, since the result is dereferenced unchecked. Only
    // the last two digits of the nine-character code are kept: "000000005" becomes "05".
    auto order = [&](const char* tag) {
        Rows rows =
            texts(program_->workspace, "SELECT rtrim(KODSKOR) FROM bqn " + *app::bqn_order(tag));
        std::vector<std::string> codes;
        for (const auto& r : rows) codes.push_back(r[0].substr(7));
        return codes;
    };
    // Town and street at full width: "Bánovce" + blanks + "Zz" before "Bánovce nad Bebravou";
    // "Zvolen" before "žilina"; the two "Zvolen" rows by street.
    EXPECT_EQ(order("adrobe"), (std::vector<std::string>{"01", "05", "08", "08", "04"}));
    // Both rows of school 8 read "08" above, so the register district tells them apart. By street
    // the 401 row comes first, whereas the stored order has 402 first, which shows that the tag
    // really sorts.
    EXPECT_EQ(
        texts(program_->workspace, "SELECT ICRKOKOR FROM bqn " + *app::bqn_order("adrobe"))[2],
        std::vector<std::string>{"401"});
    EXPECT_EQ(order("kodsko"), (std::vector<std::string>{"01", "04", "05", "08", "08"}));
    EXPECT_EQ(order("icrkoko"), (std::vector<std::string>{"05", "01", "08", "08", "04"}));
    // Schools 5 and 1 are both of header kind 321 and come out in their stored order, not by
    // school code.
    EXPECT_EQ(order("druhsk"), (std::vector<std::string>{"05", "01", "08", "08", "04"}));
    // `znazev` is a column of `bqn` but not an index tag, so no order is offered for it.
    EXPECT_FALSE(app::bqn_order("znazev"));
}

// The lists hold a code once however many schools report it: 451 stands on two `bqn` rows but
// gives one item. Kinds are the header's, so 431, which only the register gives for school 5, is
// absent. Each item is the code, a blank and the name padded to 20 characters, and the padding is
// part of the comparison.
TEST_F(Datareg, ListsOfferReportedCodesTheCodeListKnows) {
    data::WindowValues values;
    app::build_lists(*program_, values);
    // 101 only from a school outside the register, 999 nobody's, 405 and 230 not in their lists.
    EXPECT_EQ(values.vybuz,
              (std::vector<std::string>{item("102", "Bratislava II"), item("301", "Trenčín"),
                                        item("801", "Košice I")}));
    EXPECT_EQ(values.vybdruh,
              (std::vector<std::string>{item("321", "Gymnázium"), item("451", "Stredná odborná"),
                                        item("699", "Špeciálna internátna")}));
    // 721 is reported but only the founder types know it.
    EXPECT_EQ(values.vybzriad,
              (std::vector<std::string>{item("801", "Štátna"), item("999", "Súkromná")}));
    // One code, two names: "š" before "t" in the Slovak order (after it in bytes).
    EXPECT_EQ(values.vybjaz,
              (std::vector<std::string>{item("200", "šarišský"), item("200", "tatranský"),
                                        item("300", "maďarský")}));
}

}  // namespace
}  // namespace app_test
