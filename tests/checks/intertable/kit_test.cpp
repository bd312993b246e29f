/*
 * Tests the SQL builders of the rules on tiny tables filled by hand, without the school fixture. A
 * builder only describes a query; build() runs it and stores the result under the table name it
 * carries, and a full join then reads its two sides by those names. So pom1 and pom2 have to exist
 * before pom3 is built. Each test owns its workspace and shares no tables with another. The
 * quotient test goes one step further and reads back what PRIDAJ has written into chybove.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "checks/intertable/kit.h"
#include "platform/table/workspace.h"

namespace checks_test {
namespace {

using platform::table::as_text;
using platform::table::is_null;
using platform::table::Row;
using platform::table::Value;
using platform::table::Workspace;

void build(Workspace& ws, const checks::Build& b) {
    ws.create_from_query(b.table, b.select.text, b.select.params);
}

// Pupils of two schools by form; the other side has a partner for one school only, and a group
// of its own.
struct Sides {
    Workspace ws;
    Sides() {
        ws.create_table(
            "c",
            {{"kodsko", 'C', 9}, {"formas", 'C', 1}, {"special", 'L', 1}, {"p1101_01", 'N', 6}});
        // Values follow the order of the columns above. The first two records fall into one group,
        // a null and a 7, to show that the null counts as 0.
        ws.insert("c",
                  {{std::string("101000001"), std::string("D"), std::int64_t{0}, Value{}},
                   {std::string("101000001"), std::string("D"), std::int64_t{0}, std::int64_t{7}},
                   {std::string("101000001"), std::string("E"), std::int64_t{0}, std::int64_t{2}},
                   {std::string("101000002"), std::string("D"), std::int64_t{1}, std::int64_t{5}}});
        ws.create_table(
            "b",
            {{"kodsko", 'C', 9}, {"formas", 'C', 1}, {"special", 'L', 1}, {"p0910_02", 'N', 6}});
        // School 1 has a partner in form D, school 3 has no pupils, and school 2 is absent here,
        // so both kinds of unmatched row occur.
        ws.insert("b",
                  {{std::string("101000001"), std::string("D"), std::int64_t{0}, std::int64_t{7}},
                   {std::string("101000003"), std::string("D"), std::int64_t{0}, std::int64_t{1}}});
    }
};

TEST(Kit, AggregateSumsByKeysCountingMissingCellsZero) {
    Sides s;
    build(s.ws, checks::aggregate("pom1", checks::Sql("\"c\" t"), checks::Sql(),
                                  checks::pupil_keys(), {{"z", checks::t("p1101_01")}}));
    const auto rows =
        s.ws.query("SELECT kodsko, formas, special, z FROM pom1 ORDER BY kodsko, formas");
    // Four records make three groups, with the sums 0 + 7, 2 and 5. ASSERT stops the test on a
    // wrong count, because the lines below index the rows.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(platform::table::as_int(rows[0][3]), 7);
    EXPECT_EQ(platform::table::as_int(rows[1][3]), 2);
    EXPECT_EQ(platform::table::as_int(rows[2][3]), 5);
}

TEST(Kit, FullJoinKeepsBothUnmatchedSidesWithNulls) {
    Sides s;
    using checks::field;
    build(s.ws, checks::aggregate("pom1", checks::Sql("\"c\" t"),
                                  checks::is(checks::t("formas"), checks::text("D")),
                                  checks::pupil_keys(), {{"z", checks::t("p1101_01")}}));
    // The keys are renamed to kod, fo and spec, so that both sides fit into one joined table
    // without clashing names.
    build(s.ws, checks::selection("pom2", checks::Sql("\"b\" t"), checks::Sql(),
                                  checks::with(checks::other_side_keys(),
                                               {{"p0910_02", checks::t("p0910_02")}})));
    build(s.ws, checks::full_join("pom3", "pom1", "pom2",
                                  {{"kodsko", "kod"}, {"formas", "fo"}, {"special", "spec"}}));
    // A side is missing where its own column is null, and the expression then gives 1. School 2
    // has pupils only, hence "0 1"; school 3 has counts only, hence "1 0".
    const checks::Sql missing_pupils = checks::absent_number(field("", "z"));
    const checks::Sql missing_counts = checks::absent_flag(field("", "spec"));
    const auto rows = s.ws.query("SELECT coalesce(kodsko, kod), " + missing_pupils.text + ", " +
                                 missing_counts.text + " FROM pom3 ORDER BY 1");
    ASSERT_EQ(rows.size(), 3u);
    const std::vector<std::string> expected = {"101000001 0 0", "101000002 0 1", "101000003 1 0"};
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(as_text(rows[i][0]) + " " + as_text(rows[i][1]) + " " + as_text(rows[i][2]),
                  expected[i]);
}

// The pair source computed within a selection holds the rows the stored join holds, a left row
// whose key is null among them.
TEST(Kit, PairSourceHoldsTheRowsOfTheStoredJoin) {
    Sides s;
    // In SQL a null key equals nothing, so this record finds no partner and has to come through as
    // an unmatched left row.
    s.ws.insert("c", {{std::string("101000004"), std::string("D"), Value{}, std::int64_t{3}}});
    const checks::Build pupils =
        checks::aggregate("pom1", checks::Sql("\"c\" t"), checks::Sql(), checks::pupil_keys(),
                          {{"z", checks::t("p1101_01")}});
    const checks::Build counts = checks::selection(
        "pom2", checks::Sql("\"b\" t"), checks::Sql(),
        checks::with(checks::other_side_keys(), {{"p0910_02", checks::t("p0910_02")}}));
    const std::vector<checks::KeyPair> keys = {
        {"kodsko", "kod"}, {"formas", "fo"}, {"special", "spec"}};
    for (const checks::Build& b : {pupils, counts, checks::full_join("pom3", "pom1", "pom2", keys)})
        build(s.ws, b);
    const char* columns = "t.kodsko, t.formas, t.special, t.z, t.kod, t.fo, t.spec, t.p0910_02";
    auto rows_of = [&](const checks::Sql& from) {
        // Column 5 is kod. It settles the order of the two rows of school 1, of which the external
        // one has no partner and so a null kod.
        const checks::Sql select = checks::Sql("SELECT ") + checks::Sql(columns) +
                                   checks::Sql(" FROM ") + from + checks::Sql(" ORDER BY 1, 5");
        std::vector<std::string> out;
        for (const Row& row : s.ws.query(select.text, select.params)) {
            std::string line;
            for (const Value& v : row) line += (is_null(v) ? "-" : as_text(v)) + " ";
            out.push_back(line);
        }
        return out;
    };
    const auto stored = rows_of(checks::scratch("pom3"));
    // One pair, three pupil groups without a partner and one count without pupils make five rows.
    EXPECT_EQ(stored.size(), 5u);
    EXPECT_EQ(rows_of(checks::full_join_of(pupils, counts, keys)), stored);
}

TEST(Kit, QuotientIsTestedUnroundedAndShownRounded) {
    Workspace ws;
    checks::create_chybove(ws, false);
    struct Case {
        int pupils;
        int staff;
        bool above;
        const char* shown;
    };
    // 300 / 10 is exactly 30 and not above it; 751 / 25 = 30.04 is above it but shown as 30.0.
    // Rounding before the comparison would lose that case.
    for (const Case& c : {Case{300, 10, false, ""}, Case{751, 25, true, "30.0"},
                          Case{3001, 100, true, "30.0"}, Case{61, 2, true, "30.5"}}) {
        const checks::Sql q = checks::quotient(checks::bound(std::int64_t{c.pupils}),
                                               checks::bound(std::int64_t{c.staff}));
        const checks::Sql above = q + checks::Sql(" > 30");
        const checks::Sql shown = checks::rounded_odbor(q).value;
        const auto row = ws.query("SELECT " + above.text, above.params);
        EXPECT_EQ(platform::table::as_int(row[0][0]) == 1, c.above) << c.pupils << "/" << c.staff;
        if (!c.above) continue;
        checks::RuleResult result{{"oznac", "odbor"}, {}};
        result.rows.push_back(
            {std::string("M01003"), ws.query("SELECT " + shown.text, shown.params)[0][0]});
        // The rounds share one chybove, so it is emptied for the query below to read this round's
        // record.
        ws.exec("DELETE FROM chybove");
        checks::PRIDAJ(ws, result);
        EXPECT_EQ(as_text(ws.query("SELECT rtrim(odbor) FROM chybove")[0][0]), c.shown);
    }
}

// Row labels join the table number and a two-digit row, 7 giving 0707 and 11 giving 0811; column
// and year numbers are not padded.
TEST(Kit, Designations) {
    EXPECT_EQ(checks::column_label(1), "Stĺ. 1");
    EXPECT_EQ(checks::column_label(10), "Stĺ. 10");
    EXPECT_EQ(checks::class_row_label(7), "R 0707");
    EXPECT_EQ(checks::language_row_label(11), "R 0811");
    EXPECT_EQ(checks::year_label(3), "3. roč.");
}

}  // namespace
}  // namespace checks_test
