// The batch operations of the workspace, which share tables out to several threads, must give
// what the one-table operations give, fail at the same place and leave the same state.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/table/workspace.h"
#include "support.h"

namespace {

using namespace platform::table;
using table_test::read_bytes;
using table_test::ScratchDir;

using Tables = std::vector<std::pair<std::string, std::filesystem::path>>;

// Large enough that loading and writing cut it into several parts.
constexpr int big_records = 8000;
// One record takes 83 bytes: the deletion mark and cells of 7, 60, 6, 8 and 1. BrokenBigTable
// works out its byte offsets from these widths, so change both together.
const std::vector<FieldDef> big_fields = {{"kod", 'C', 7, 0},
                                          {"nazov", 'C', 60, 0},
                                          {"pocet", 'N', 6, 0},
                                          {"podiel", 'N', 8, 2},
                                          {"platny", 'L', 1, 0}};

DbfData big_table() {
    DbfData data{0x03, CodePage::cp1250, big_fields, {}};
    for (int i = 0; i < big_records; ++i)
        data.records.push_back({fmt::format("{:07}", i), fmt::format("Škola č. {}", i),
                                std::int64_t{i % 997}, (i % 1000) / 8.0,
                                i % 3 ? Value(std::int64_t{i % 2}) : Value(std::monostate{})});
    return data;
}

// A table of several parts with one broken number far from its start.
class BrokenBigTable : public testing::Test {
  protected:
    void SetUp() override {
        write_dbf(small, {0x03, CodePage::cp852, {{"kod", 'C', 3, 0}}, {{std::string("abc")}}});
        write_dbf(big, big_table());
        std::string bytes = read_bytes(big);
        // The header is 32 bytes, five descriptors of 32 and an end byte, 193 in all. Skipping
        // 7000 records of 83 bytes, the mark, kod and nazov leads to byte 581261, the first of
        // pocet in the record numbered 7001.
        const std::size_t header = 32 + 5 * 32 + 1, record = 1 + 7 + 60 + 6 + 8 + 1;
        bytes[header + broken_index * record + 1 + 7 + 60] = 'x';
        table_test::write_bytes(broken, bytes);
    }
    // Counted from 0, while error messages count records from 1.
    static constexpr std::size_t broken_index = 7000;
    ScratchDir dir;
    // The paths are built from dir, so dir must stay declared before them.
    std::filesystem::path small = dir / "male.dbf", big = dir / "velke.dbf",
                          broken = dir / "zle.dbf";
};

TEST_F(BrokenBigTable, LoadsInFileOrderLikeOneAtATime) {
    Workspace batch, single;
    batch.load_dbfs({{"male", small}, {"velke", big}});
    single.load_dbf("velke", big);
    const std::string all = "SELECT rowid, * FROM velke ORDER BY rowid";
    // Comparing rowid as well shows that parts loaded by several threads still land in file order.
    EXPECT_EQ(batch.query(all), single.query(all));
    EXPECT_EQ(batch.query("SELECT min(rowid), max(rowid) FROM velke"),
              (std::vector<Row>{{std::int64_t{1}, std::int64_t{big_records}}}));
    EXPECT_EQ(batch.fields("velke"), big_fields);
    EXPECT_EQ(batch.code_page("male"), CodePage::cp852);
    EXPECT_EQ(batch.tables(), (std::vector<std::string>{"male", "velke"}));
}

TEST_F(BrokenBigTable, FailedLoadStopsThereAndKeepsTheTableItReplaces) {
    Workspace ws;
    // An older table of the same name, with other fields, lets the test tell a kept table from a
    // half-loaded one.
    ws.create_table("velke", {{"stare", 'C', 1, 0}});
    try {
        ws.load_dbfs({{"male", small}, {"velke", broken}, {"potom", small}});
        ADD_FAILURE() << "no error";
    } catch (const TableError& e) {
        EXPECT_EQ(e.file(), broken);
        EXPECT_EQ(e.fault(),
                  fmt::format("záznam {}, pole pocet: neplatné číslo", broken_index + 1));
    }
    // The list behaves as if loaded one by one: what stands before the broken file stays, and what
    // follows is absent even though its own file is sound.
    EXPECT_TRUE(ws.has_table("male"));
    EXPECT_FALSE(ws.has_table("potom"));
    EXPECT_EQ(ws.fields("velke"), (std::vector<FieldDef>{{"stare", 'C', 1, 0}}));
    EXPECT_EQ(ws.tables(), (std::vector<std::string>{"male", "velke"}));
}

class SeveralTables : public testing::Test {
  protected:
    void SetUp() override {
        ws.load("velke", big_table());
        ws.create_table("male", {{"meno", 'C', 5, 0}}, CodePage::cp852);
        ws.insert("male", {{std::string("Žilin")}});
        // The view picks the codes that begin with 00001, which are 0000100 to 0000199, hence the
        // 100 records expected of its file.
        ws.exec("CREATE VIEW pohlad AS SELECT kod FROM velke WHERE sk_eq(kod, '00001')");
    }
    ScratchDir dir;
    Workspace ws;
};

TEST_F(SeveralTables, WrittenTogetherAsEachAlone) {
    const Tables tables = {
        {"velke", dir / "V.dbf"}, {"male", dir / "M.dbf"}, {"pohlad", dir / "P.dbf"}};
    ws.write_dbfs(tables);
    for (const auto& [table, file] : tables) {
        // The single write goes over the same file on each pass and serves only as the pattern for
        // the batch's file.
        ws.write_dbf(table, dir / "jeden.dbf");
        EXPECT_EQ(read_bytes(file), read_bytes(dir / "jeden.dbf")) << table;
    }
    EXPECT_EQ(read_dbf(dir / "P.dbf").records.size(), 100u);
}

// Written in the background while the workspace goes on being used: the same files, and a
// failure named with its file and record when the writes are settled.
TEST_F(SeveralTables, WrittenInTheBackgroundAsInTheForeground) {
    const Tables tables = {
        {"velke", dir / "V.dbf"}, {"male", dir / "M.dbf"}, {"pohlad", dir / "P.dbf"}};
    ws.write_dbfs_in_background(tables);
    // Keeps the workspace busy while the files are being written: velke is read and pom replaced
    // twenty times, and neither may show in the files.
    for (int i = 0; i < 20; ++i)
        ws.create_from_query("pom", "SELECT kod FROM velke WHERE pocet = ?", {std::int64_t{i}});
    ws.settle_writes();
    for (const auto& [table, file] : tables) {
        ws.write_dbf(table, dir / "jeden.dbf");
        EXPECT_EQ(read_bytes(file), read_bytes(dir / "jeden.dbf")) << table;
    }

    // One character more than the 60 that nazov holds. The row lies far into the table, so the
    // fault turns up well after writing has begun.
    ws.exec("UPDATE velke SET nazov = ? WHERE rowid = 7001", {std::string(61, 'x')});
    ws.write_dbfs_in_background({{"velke", dir / "V2.dbf"}, {"male", dir / "M2.dbf"}});
    try {
        // The background call itself reports nothing here; the fault of a write comes out when the
        // writes are settled.
        ws.settle_writes();
        ADD_FAILURE() << "no error";
    } catch (const TableError& e) {
        EXPECT_EQ(e.file(), dir / "V2.dbf");
        EXPECT_EQ(e.fault().rfind("záznam 7001, pole nazov: text je dlhší ako pole", 0), 0u)
            << e.fault();
    }
    // Neither the failing file nor the one listed after it may appear.
    EXPECT_FALSE(std::filesystem::exists(dir / "V2.dbf"));
    EXPECT_FALSE(std::filesystem::exists(dir / "M2.dbf"));
    EXPECT_NO_THROW(ws.settle_writes());  // told once
}

// A table replaced or dropped while its file is written never gives a part of a file, and a
// cancel leaves no temporary file behind.
TEST_F(SeveralTables, ReplacedOrCancelledWritesLeaveWholeFilesOnly) {
    ws.write_dbfs_in_background({{"velke", dir / "V.dbf"}, {"male", dir / "M.dbf"}});
    ws.create_table("velke", big_fields);
    ws.drop("male");
    ws.settle_writes();
    // Both outcomes are allowed, since the write may or may not have finished before the table was
    // replaced. A file that exists must hold all 8000 old records; the new velke is empty, so a
    // file made from it would fail here.
    if (std::filesystem::exists(dir / "V.dbf")) {
        EXPECT_EQ(read_dbf(dir / "V.dbf").records.size(), static_cast<std::size_t>(big_records));
    }

    ws.load("velke", big_table());
    ws.write_dbfs_in_background({{"velke", dir / "W.dbf"}});
    ws.cancel_writes();
    // Looks right after the cancel with no settling in between, so cancel_writes must itself wait
    // until its temporary files are gone.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_FALSE(is_temporary_file(entry.path().filename().string())) << entry.path();
    if (std::filesystem::exists(dir / "W.dbf")) {
        EXPECT_EQ(read_dbf(dir / "W.dbf").records.size(), static_cast<std::size_t>(big_records));
    }
}

TEST_F(SeveralTables, FailedWriteNamesFileAndRecordAndLeavesLaterFilesUnwritten) {
    // A text far into the table no longer fits its field.
    ws.exec("UPDATE velke SET nazov = ? WHERE rowid = 7001", {std::string(61, 'x')});
    try {
        ws.write_dbfs(
            {{"male", dir / "M.dbf"}, {"velke", dir / "V.dbf"}, {"pohlad", dir / "P.dbf"}});
        ADD_FAILURE() << "no error";
    } catch (const TableError& e) {
        EXPECT_EQ(e.file(), dir / "V.dbf");
        EXPECT_EQ(e.fault().rfind("záznam 7001, pole nazov: text je dlhší ako pole", 0), 0u)
            << e.fault();
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    // Only the table listed before the fault has a file. The exact listing also rules out a
    // partial V.dbf, the later P.dbf and temporary files.
    EXPECT_EQ(left, std::vector<std::string>{"M.dbf"});

    // A fault that is not the file's own is given its name.
    try {
        ws.write_dbfs({{"male", dir / "M.dbf"}, {"nic", dir / "N.dbf"}});
        ADD_FAILURE() << "no error";
    } catch (const TableError& e) {
        EXPECT_EQ(e.file(), dir / "N.dbf");
        EXPECT_EQ(e.fault(), "tabuľka nic nie je v pracovnom priestore");
    }
}

TEST_F(SeveralTables, BuiltTogetherAsEachAlone) {
    // Lists two tables split by the logical of velke; rows where it is null go to neither. The
    // suffix keeps the names of the two ways of building apart.
    auto builds = [](const std::string& suffix) {
        std::vector<TableBuild> list;
        for (const char* parity : {"0", "1"})
            list.push_back({std::string("parne") + parity + suffix,
                            {{"kod", 'C', 7, 0}, {"pocet", 'N', 6, 0}},
                            CodePage::cp852,
                            {fmt::format("INSERT INTO \"parne{}{}\" SELECT kod, pocet FROM velke "
                                         "WHERE platny = {} ORDER BY nazov COLLATE SK",
                                         parity, suffix, parity)},
                            {}});
        return list;
    };
    ws.build_tables(builds("_spolu"));
    ws.build_tables(builds("_spolu"));  // replacing the tables it built
    for (const TableBuild& b : builds("_zvlast")) ws.build_tables({b});
    for (const char* parity : {"0", "1"}) {
        const std::string together = fmt::format("parne{}_spolu", parity);
        // The rows are inserted sorted by nazov, so equal rowids show that the order of insertion
        // is the same too.
        EXPECT_EQ(ws.query("SELECT rowid, * FROM " + together),
                  ws.query(fmt::format("SELECT rowid, * FROM parne{}_zvlast", parity)));
        EXPECT_EQ(ws.code_page(together), CodePage::cp852);
        EXPECT_EQ(ws.fields(together).at(1), (FieldDef{"pocet", 'N', 6, 0}));
    }
    // Of the 4000 even indexes below 8000, the 1334 divisible by 6 have a null logical, which
    // leaves 2666.
    EXPECT_EQ(ws.count("parne0_spolu"), 2666);
}

TEST_F(SeveralTables, FailedBuildNamesItsSourceAndStopsThere) {
    const std::filesystem::path source = dir / "BQN_01A.dbf";
    try {
        // The second build asks for a column velke does not have. Its last member names a source
        // file, which is never created here: it only serves to label the error.
        ws.build_tables({{"prvy",
                          {{"kod", 'C', 7, 0}},
                          CodePage::cp1250,
                          {"INSERT INTO prvy SELECT kod FROM velke"},
                          {}},
                         {"druhy",
                          {{"kod", 'C', 7, 0}},
                          CodePage::cp1250,
                          {"INSERT INTO druhy SELECT chyba FROM velke"},
                          source},
                         {"treti", {{"kod", 'C', 7, 0}}, CodePage::cp1250, {}, {}}});
        ADD_FAILURE() << "no error";
    } catch (const TableError& e) {
        EXPECT_EQ(e.file(), source);
        EXPECT_NE(e.fault().find("chyba dotazu SQL"), std::string::npos) << e.fault();
    }
    // The finished build stays, the failed one leaves not even an empty table, and the third,
    // which has no statement that could fail, is not there.
    EXPECT_EQ(ws.count("prvy"), big_records);
    EXPECT_FALSE(ws.has_table("druhy"));
    EXPECT_FALSE(ws.has_table("treti"));
}

}  // namespace
