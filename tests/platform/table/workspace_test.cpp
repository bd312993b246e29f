/*
 * Drives a table workspace through its public calls: loading and writing DBF files, bound SQL,
 * tables made from queries, join lists, parallel reads, rows read in place and group sums.
 * TableSchool writes a two-record DBF and loads it as bqn before its tests, while the
 * TableWorkspace tests fill small tables of their own in an empty Workspace. Files written back
 * are checked by comparing two independent dumps, and the in-place and summing calls are compared
 * with what plain SQL gives for the same data. After a failure that must change nothing, the tests
 * look at the old table again.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "platform/table/dbf_format.h"
#include "platform/table/workspace.h"
#include "support.h"

namespace {

using namespace platform::table;
using table_test::dbfdump;
using table_test::dbfread;
using table_test::read_bytes;
using table_test::ScratchDir;

using Rows = std::vector<Row>;
// SQL NULL, which the tests keep apart from an empty text and from zero.
const Value null = std::monostate{};
// This helper and num fix which alternative of the variant a literal becomes, std::string here and
// a 64-bit integer there, so that comparisons of whole rows compare types as well as values.
Value text(const char* s) {
    return std::string(s);
}
Value num(std::int64_t i) {
    return i;
}

class TableSchool : public testing::Test {
  protected:
    // The second record has gaps on purpose. A null written to an N field loads as 0, while one
    // written to an L field loads as NULL, and the tests below expect exactly that difference.
    void SetUp() override {
        write_dbf(file, {0x03,
                         CodePage::cp852,
                         {{"KODSKO", 'C', 6, 0},
                          {"nazov", 'C', 10, 0},
                          {"pocet", 'N', 4, 0},
                          {"podiel", 'N', 6, 2},
                          {"special", 'L', 1, 0},
                          {"datum", 'D', 8, 0},
                          {"cislo", 'I', 4, 0},
                          {"suma", 'Y', 8, 0},
                          {"cas", 'T', 8, 0},
                          {"memo", 'M', 10, 0}},
                         {{text("100001"), text("Škola"), num(12), 0.5, num(1), text("20240915"),
                           num(7), 1.25, text("2024-09-15 10:00:00"), text("         3")},
                          {text("100002"), text("Gymnázium"), null, null, null, text(""), num(-1),
                           0.0, text(""), text("          ")}}});
        // Loaded under a mixed-case name; the tests ask for BQN, bqn and bQn, so table names must
        // match without regard to case.
        ws.load_dbf("Bqn", file);
    }
    // Must stay ahead of file, because members are initialised in the order of declaration and
    // file is built from dir.
    ScratchDir dir;
    std::filesystem::path file = dir / "BQN_01.dbf";
    Workspace ws;
};

TEST_F(TableSchool, LoadStoresEachTypeAsDocumented) {
    EXPECT_TRUE(ws.has_table("BQN"));
    EXPECT_EQ(ws.count("bqn"), 2);
    EXPECT_EQ(ws.code_page("bqn"), CodePage::cp852);
    EXPECT_EQ(ws.fields("bQn").at(3), (FieldDef{"podiel", 'N', 6, 2}));
    // The number of decimals decides how an N field is stored: pocet with none is an integer,
    // podiel with two is a real. Dates, times and memo references stay text.
    const std::string types =
        "SELECT typeof(kodsko), typeof(pocet), typeof(podiel), typeof(special), typeof(datum), "
        "typeof(cislo), typeof(suma), typeof(cas), typeof(memo) FROM bqn";
    // Only the first record will do here: in the second, special is NULL, and typeof would give
    // null for it.
    EXPECT_EQ(ws.query(types + " LIMIT 1")[0],
              (Row{text("text"), text("integer"), text("real"), text("integer"), text("text"),
                   text("integer"), text("real"), text("text"), text("text")}));
    // Character values keep the padding of their field, counted in characters and not in UTF-8
    // bytes: Škola has five characters and gets five blanks to fill the ten of nazov. Empty dates
    // and times come back as an empty text without padding, while the memo keeps its ten blanks.
    EXPECT_EQ(
        ws.query("SELECT nazov, pocet, podiel, special, datum, cas, memo FROM bqn "
                 "ORDER BY kodsko COLLATE SK"),
        (Rows{{text("Škola     "), num(12), 0.5, num(1), text("20240915"),
               text("2024-09-15 10:00:00"), text("         3")},
              {text("Gymnázium "), num(0), 0.0, null, text(""), text(""), text("          ")}}));
}

TEST_F(TableSchool, ValuesAreBoundNeverPasted) {
    const Value hostile = text("x'); DROP TABLE bqn; --");
    // The bound text is longer than the ten characters of nazov and still comes back whole, so the
    // declared width does not cut what an UPDATE stores.
    ws.exec("UPDATE bqn SET nazov = ? WHERE kodsko = ?", {hostile, text("100001")});
    EXPECT_EQ(ws.query("SELECT nazov FROM bqn WHERE kodsko = ?", {text("100001")}),
              (Rows{{hostile}}));
    EXPECT_EQ(ws.count("bqn"), 2);
    EXPECT_THROW(ws.query("SELECT * FROM bqn WHERE kodsko = ?"), TableError);  // unbound
    EXPECT_THROW(ws.query("SELECT nic FROM bqn"), TableError);
    // One call runs one statement. A second one after the semicolon raises TableError, even though
    // the first has its value bound.
    EXPECT_THROW(ws.exec("DELETE FROM bqn WHERE kodsko = ?; DELETE FROM bqn", {text("1")}),
                 TableError);
}

TEST_F(TableSchool, FailedLoadKeepsTheTableItReplaces) {
    std::string bytes = read_bytes(file);
    // Offsets within the file: the header is 32 bytes, ten field descriptors of 32 and an end
    // mark, together 353. A record is its deletion mark and 65 bytes of fields. The number pocet
    // starts after the mark, kodsko and nazov, at 17, so the byte changed is 353 + 66 + 17 = 436.
    const std::size_t header = 32 + 10 * 32 + 1, record = 66, pocet = 1 + 6 + 10;
    bytes[header + record + pocet] = 'x';  // the second record's number is broken
    table_test::write_bytes(dir / "zle.dbf", bytes);
    // The first record of the broken file is still good, so a load that emptied or filled the old
    // table as it went would show in the row count below.
    EXPECT_THROW(ws.load_dbf("bqn", dir / "zle.dbf"), TableError);
    EXPECT_EQ(ws.count("bqn"), 2);
    EXPECT_EQ(ws.fields("bqn").size(), 10u);
}

// Written in the code page of their source; the independent reader sees what we stored.
TEST_F(TableSchool, WritesInTheSourceCodePage) {
    ws.write_dbf("bqn", dir / "kopia.dbf");
    // Byte 29 of a DBF header names the code page of the texts.
    EXPECT_EQ(static_cast<unsigned char>(read_bytes(dir / "kopia.dbf")[29]),
              dbf_format::driver_852);
    EXPECT_EQ(dbfdump(dir / "kopia.dbf"), dbfread(dir / "kopia.dbf"));
    // This table has no source file to take a code page from, and its file is marked as 1250. The
    // five letters of the name just fill the field, although they take six bytes in UTF-8.
    ws.create_table("nova", {{"meno", 'C', 5, 0}});
    ws.insert("nova", {{text("Žilin")}});
    ws.write_dbf("nova", dir / "nova.dbf");
    EXPECT_EQ(static_cast<unsigned char>(read_bytes(dir / "nova.dbf")[29]),
              dbf_format::driver_1250);
    EXPECT_EQ(dbfdump(dir / "nova.dbf"), dbfread(dir / "nova.dbf"));
}

TEST_F(TableSchool, SelectionCarriesFieldDefinitions) {
    // Plain columns keep the definition of the field they come from, even when renamed. Computed
    // ones are described by their values: integers as N 18,0, reals as N 18,6, texts by the
    // longest one in characters (Gymnázium! has 10), and a column of NULLs as C 1. Both rows pass
    // the condition, since the empty pocet was loaded as 0.
    ws.create_from_query("vyber",
                         "SELECT b.kodsko AS kod, nazov, podiel, special, pocet * 2 AS dvakrat, "
                         "podiel / 3 AS tretina, trim(nazov) || '!' AS vykrik, NULL AS nic "
                         "FROM bqn b WHERE pocet >= ?",
                         {num(0)});
    EXPECT_EQ(ws.fields("vyber"), (std::vector<FieldDef>{{"kod", 'C', 6, 0},
                                                         {"nazov", 'C', 10, 0},
                                                         {"podiel", 'N', 6, 2},
                                                         {"special", 'L', 1, 0},
                                                         {"dvakrat", 'N', 18, 0},
                                                         {"tretina", 'N', 18, 6},
                                                         {"vykrik", 'C', 10, 0},
                                                         {"nic", 'C', 1, 0}}));
    // The new table takes over the code page of the table it was selected from.
    EXPECT_EQ(ws.code_page("vyber"), CodePage::cp852);
    ws.write_dbf("vyber", dir / "vyber.dbf");
    EXPECT_EQ(dbfdump(dir / "vyber.dbf"), dbfread(dir / "vyber.dbf"));
    // Column 6 is vykrik: the six characters of the first school's text are filled up to the width
    // of 10 that the second school's longer text gave the field.
    EXPECT_EQ(read_dbf(dir / "vyber.dbf").records.at(0).at(6), text("Škola!    "));

    // A selection may replace the table it reads.
    ws.create_from_query("vyber", "SELECT kod FROM vyber WHERE sk_eq(kod, ?)", {text("1000")});
    // The shorter second argument is compared as a beginning: 1000 matches both 100001 and 100002,
    // so no row is lost.
    EXPECT_EQ(ws.count("VYBER"), 2);
    EXPECT_EQ(ws.fields("vyber"), (std::vector<FieldDef>{{"kod", 'C', 6, 0}}));
    // A selection that fails on its rows leaves the table it would replace as it was.
    EXPECT_THROW(ws.create_from_query("vyber", "SELECT kod, sk_in(kod) AS zle FROM vyber"),
                 TableError);
    EXPECT_EQ(ws.count("vyber"), 2);
    EXPECT_EQ(ws.fields("vyber"), (std::vector<FieldDef>{{"kod", 'C', 6, 0}}));
    // A failed selection must leave nothing in the temporary schema. A leftover there would also
    // stop the side-by-side reads, which refuse to start while a temporary table exists.
    EXPECT_EQ(ws.query("SELECT count(*) FROM sqlite_temp_schema"), (Rows{{num(0)}}));
    // A table changed by plain SQL is described afresh.
    ws.exec("ALTER TABLE vyber ADD COLUMN pridane INTEGER");
    // The column added by ALTER TABLE has no field definition to carry over, so it gets the one
    // that computed integers get.
    EXPECT_EQ(ws.fields("vyber").at(1), (FieldDef{"pridane", 'N', 18, 0}));
}

// "All columns of a join": a shared name once per table, suffixed by its place among the
// tables having it.
TEST(TableWorkspace, JoinSelectListSuffixesSharedNames) {
    Workspace ws;
    ws.create_table("t1", {{"kod", 'C', 3, 0}, {"x", 'N', 2, 0}});
    ws.create_table("t2", {{"KOD", 'C', 3, 0}, {"y", 'N', 2, 0}});
    ws.create_table("t3", {{"kod", 'C', 3, 0}, {"x", 'N', 2, 0}, {"z", 'C', 1, 0}});
    // Each pair is a table and its alias; an empty alias means that the table goes by its own
    // name, as t1 does in the query.
    const std::string list = join_select_list(ws, {{"t1", ""}, {"t2", "b"}, {"t3", "c"}});
    ws.create_from_query("spolu", "SELECT " + list +
                                      " FROM t1 JOIN t2 b ON b.kod = t1.kod JOIN t3 c ON c.kod = "
                                      "t1.kod");
    std::vector<std::string> names;
    for (const FieldDef& f : ws.fields("spolu")) names.push_back(f.name);
    // kod is in all three tables and gets a, b and c. x is in the first and third only, so the one
    // from t3 is x_b and not x_c. KOD counts as the same name but keeps its own case, and y and z
    // stay bare because one table has them.
    EXPECT_EQ(names, (std::vector<std::string>{"kod_a", "x_a", "KOD_b", "y", "kod_c", "x_b", "z"}));
    EXPECT_EQ(ws.fields("spolu").at(1), (FieldDef{"x_a", 'N', 2, 0}));
}

TEST(TableWorkspace, FullOuterJoinLeavesTheUnmatchedSideNull) {
    Workspace ws;
    ws.create_table("ziaci", {{"kodsko", 'C', 3, 0}, {"formas", 'C', 1, 0}});
    ws.create_table("kat", {{"kod", 'C', 3, 0}, {"fo", 'C', 1, 0}, {"spec", 'L', 1, 0}});
    ws.insert("ziaci", {{text("001"), text("D")}, {text("002"), text("D")}});
    ws.insert("kat", {{text("001"), text("D"), num(0)}, {text("003"), text("D"), num(1)}});
    const std::string join =
        "SELECT kodsko, formas, kod, fo, spec FROM ziaci FULL OUTER JOIN kat "
        "ON sk_eq(kodsko, kod) AND sk_eq(formas, fo)";
    // Either side's code may be missing, so the order needs the first of the two that is there.
    EXPECT_EQ(ws.query(join + " ORDER BY coalesce(kodsko, kod) COLLATE SK"),
              (Rows{{text("001"), text("D"), text("001"), text("D"), num(0)},
                    {text("002"), text("D"), null, null, null},
                    {null, null, text("003"), text("D"), num(1)}}));
    // A comparison with the missing side is not true, and neither is its negation.
    for (const char* condition :
         {"sk_eq(fo, 'D')", "NOT sk_eq(fo, 'D')", "fo = 'D'", "fo <> 'D'", "sk_in(fo, 'D', 'E')",
          "NOT sk_in(fo, 'E')", "spec = 0", "NOT spec"}) {
        SCOPED_TRACE(condition);
        // WHERE keeps a row only if its condition is true. For pupil row 002 both fo and spec are
        // NULL, so sk_eq and sk_in have to give NULL for a NULL argument: a plain 0 would turn
        // true under NOT and let the row through. Column 2 is kod, which is NULL in just that row.
        for (const Row& r : ws.query(join + " WHERE " + condition))
            EXPECT_FALSE(is_null(r[2])) << "matched a row whose side is missing";
    }
    EXPECT_EQ(ws.query(join + " WHERE kod IS NULL"),
              (Rows{{text("002"), text("D"), null, null, null}}));
}

}  // namespace

// Side-by-side reads see the tables as they were at the call, Slovak order included, and the
// first failure in order is the one thrown, after every read has finished.
TEST_F(TableSchool, ReadsSideBySideSeeTheTablesAsTheyAre) {
    ws.exec("CREATE INDEX bqn_nazov ON bqn(nazov)");
    // In byte order Á comes after G, so Ábel would stand behind Gymnázium; only the Slovak
    // collation puts it first. This name is stored without padding, unlike the loaded ones, hence
    // the rtrim in the read below.
    ws.exec("INSERT INTO bqn(kodsko, nazov, pocet) VALUES ('100003', 'Ábel', 3)");
    Rows names, counts, indexes;
    // Each read stores into a variable of its own, so they need no lock among themselves, and the
    // results are looked at only after the call has returned.
    ws.read_side_by_side({
        [&](const Workspace& w) {
            names = w.query("SELECT rtrim(nazov) FROM bqn ORDER BY nazov COLLATE SK");
        },
        [&](const Workspace& w) { counts = w.query("SELECT count(*), sum(pocet) FROM bqn"); },
        [&](const Workspace& w) {
            // Within a read the copied tables stand in the schema sk_image, so its own list of
            // objects is asked. Finding the index there shows that the copy carries indexes too.
            indexes = w.query("SELECT name FROM sk_image.sqlite_schema WHERE type = 'index'");
        },
    });
    EXPECT_EQ(names, (Rows{{text("Ábel")}, {text("Gymnázium")}, {text("Škola")}}));
    EXPECT_EQ(counts, (Rows{{num(3), num(15)}}));
    EXPECT_EQ(indexes, (Rows{{text("bqn_nazov")}}));

    // Atomic because the read that sets it may run beside the others.
    std::atomic<bool> last_ran = false;
    try {
        // The second and third reads both fail, with different types. Only TableError is caught
        // below, so if the third one's runtime_error were thrown instead, it would escape and fail
        // the test.
        ws.read_side_by_side({
            [](const Workspace& w) { w.query("SELECT 1"); },
            [](const Workspace& w) { w.query("SELECT nic FROM bqn"); },
            [](const Workspace&) { throw std::runtime_error("druha"); },
            [&](const Workspace& w) {
                w.query("SELECT count(*) FROM bqn");
                last_ran = true;
            },
        });
        FAIL() << "no failure thrown";
    } catch (const TableError&) {
    }
    EXPECT_TRUE(last_ran);

    // The copies hold the main tables only, so a temporary table stops them.
    ws.exec("CREATE TEMP TABLE kratka (a)");
    EXPECT_THROW(ws.snapshots(1), TableError);
}

// Read in place, a row gives what a query gives: NULL apart from "" and 0, each value converted
// as SQLite converts it.
TEST(TableWorkspace, RowsReadInPlaceAgreeWithTheQuery) {
    Workspace ws;
    ws.exec("CREATE TABLE t (s TEXT, i INTEGER, r REAL)");
    // SQLite converts a text to a number by its leading digits, so 12 x reads as 12 and the empty
    // text as 0. The 2 goes into a REAL column and is stored as a real.
    ws.exec("INSERT INTO t VALUES ('12 x', 7, 0.5), ('', 0, NULL), (NULL, NULL, 2)");
    const Sql select("SELECT s, i, r FROM t ORDER BY rowid");
    Rows values;
    std::vector<std::string> seen;
    ws.each_row(select, [&](const ResultRow& row) {
        Row& r = values.emplace_back();
        for (int c = 0; c < 3; ++c) r.push_back(row.value(c));
        // The second row shows the differences: its empty text stays empty and not NULL, its 0 is
        // not null, and its NULL real reads as 0 through number but as no value through
        // number_or_null, which prints -1.
        seen.push_back(fmt::format("{}|{}|{}|{}|{}|{}", row.text_or_null(0).value_or("NULL"),
                                   row.integer(0), row.number(2), row.text(1),
                                   row.number_or_null(2).value_or(-1), row.is_null(1)));
    });
    EXPECT_EQ(values, ws.query(select));
    EXPECT_EQ(seen, (std::vector<std::string>{"12 x|12|0.5|7|0.5|false", "|0|0|0|-1|false",
                                              "NULL|0|2||2|true"}));
}

// Group sums agree with SQL's GROUP BY: keys alike in type and bytes (trailing blanks count, NULLs
// form one group), NULL where a group has no value, a real making its sum real; shares of the
// rows read apart add up to the whole.
TEST(TableWorkspace, GroupSumsAgreeWithGroupBy) {
    Workspace ws;
    ws.exec("CREATE TABLE t (k1 TEXT, k2 INTEGER, a INTEGER, b INTEGER, r REAL)");
    // The rows make six groups. ('x', 1) sums to 3, NULL and 1.5, ('x ', 1) stays apart for its
    // blank, and the two rows with a NULL name fall together to 24, 5 and 0.25. One group already
    // holds the largest 64-bit integer.
    ws.exec(
        "INSERT INTO t VALUES ('x', 1, 1, NULL, 0.5), ('x', 1, 2, NULL, 1), ('x ', 1, 4, 1, NULL), "
        "(NULL, 1, 8, 2, NULL), (NULL, 1, 16, 3, 0.25), ('x', 2, 32, 4, NULL), "
        "('x', NULL, 9223372036854775807, 5, NULL), ('y', 1, NULL, NULL, NULL)");
    // Neither way of grouping is held to an order of groups, so both results are sorted before
    // they are compared.
    auto sorted = [](Rows rows) {
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    const Rows expected =
        sorted(ws.query("SELECT k1, k2, SUM(a), SUM(b), SUM(r) FROM t GROUP BY k1, k2"));
    ASSERT_EQ(expected.size(), 6u);
    // The 2 says how many leading columns are keys; the columns after them are summed.
    EXPECT_EQ(sorted(ws.sum_groups(Sql("SELECT k1, k2, a, b, r FROM t"), 2)), expected);
    std::vector<Rows> shares;
    // Splitting by rowid cuts through groups: rows 1 and 2, both ('x', 1), go to shares 1 and 2,
    // so their sums must be joined again.
    for (std::int64_t share = 0; share < 3; ++share)
        shares.push_back(ws.sum_groups(
            Sql("SELECT k1, k2, a, b, r FROM t WHERE rowid % 3 = ") + bound(share), 2));
    EXPECT_EQ(sorted(add_group_sums(shares, 2)), expected);

    // One more in the group that holds 9223372036854775807 takes its sum past the 64-bit range,
    // which must be an error and not a wrapped or rounded number.
    ws.exec("INSERT INTO t VALUES ('x', NULL, 1, NULL, NULL)");
    EXPECT_THROW(ws.sum_groups(Sql("SELECT k1, k2, a FROM t"), 2), TableError);
    // The two addends of the overflow lie in different shares.
    shares.clear();
    // The largest integer is in row 7, share 1, and the added 1 in row 9, share 0. Each share sums
    // without trouble, and the overflow appears only when the shares are added.
    for (std::int64_t share = 0; share < 3; ++share)
        shares.push_back(
            ws.sum_groups(Sql("SELECT k1, k2, a FROM t WHERE rowid % 3 = ") + bound(share), 2));
    EXPECT_THROW(add_group_sums(shares, 2), TableError);
}
