#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/table/code_index.h"
#include "platform/table/text.h"
#include "platform/table/workspace.h"

namespace {

using namespace platform::table;

struct Comparison {
    const char* a;
    const char* b;
    bool in_query;  // = inside a query: as far as the shorter reaches
    bool outside;   // = outside queries: as far as the right-hand operand reaches
};

// clang-format off
const Comparison comparisons[] = {
    {"4101",    "4",       true,  true},   // a short literal is a prefix test
    {"4",       "4101",    true,  false},
    {"500",     "500",     true,  true},
    {"501",     "500",     false, false},
    {"xxxxxxx", "x",       true,  true},
    {"6492000", "6492001", false, false},
    {"abc",     "ABC",     false, false},  // case counts
    {"Ab",      "a",       false, false},
    {"šk",      "š",       true,  true},
    {"sk",      "š",       false, false},
    {"ab  ",    "ab",      true,  true},   // padded values
    {"ab",      "ab  ",    true,  false},
    {"",        "",        true,  true},   // an empty operand equals only empty or blank
    {"   ",     "",        true,  true},
    {"",        "  ",      true,  true},
    {"abc",     "",        false, false},
    {"",        "abc",     false, false},
    {"  ",      "ab",      false, false},  // a blank operand is an ordinary value
    {"  ab",    "  ",      true,  true},
};
// clang-format on

TEST(TableTextRules, EqualityOfCodesInAndOutsideQueries) {
    Workspace ws;
    for (const Comparison& c : comparisons) {
        SCOPED_TRACE(std::string("'") + c.a + "' = '" + c.b + "'");
        EXPECT_EQ(query_equal(c.a, c.b), c.in_query);
        EXPECT_EQ(outside_equal(c.a, c.b), c.outside);
        const auto r = ws.query("SELECT sk_eq(?1, ?2), sk_ne(?1, ?2), sk_in(?1, 'zzzz', ?2)",
                                {std::string(c.a), std::string(c.b)});
        EXPECT_EQ(r[0], (Row{std::int64_t{c.in_query}, std::int64_t{!c.in_query},
                             std::int64_t{c.in_query}}));
    }
}

TEST(TableTextRules, OrderComparisonsArePlainText) {
    Workspace ws;
    EXPECT_EQ(
        ws.query("SELECT '500' > ?1, '500' < ?1, '500' >= ?1, '4' < ?1", {std::string("500")})[0],
        (Row{std::int64_t{0}, std::int64_t{0}, std::int64_t{1}, std::int64_t{1}}));
}

TEST(TableTextRules, FieldsOfDifferentWidthsAndListsInQueries) {
    Workspace ws;
    ws.create_table("odbory", {{"p1100_a", 'C', 7, 0}, {"skupina", 'C', 2, 0}});
    ws.insert("odbory", {{std::string("6492000"), std::string("64")},
                         {std::string("xxxxxxx"), std::string("xx")},
                         {std::string("2381400"), std::string("64")},
                         {std::string("4101"), std::monostate{}}});
    auto codes = [&](const std::string& where, const std::vector<Value>& params = {}) {
        std::vector<std::string> r;
        for (const Row& row :
             ws.query("SELECT p1100_a FROM odbory WHERE " + where + " ORDER BY p1100_a COLLATE SK",
                      params))
            r.push_back(std::get<std::string>(row[0]));
        return r;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(codes("sk_eq(p1100_a, skupina)"), (V{"6492000", "xxxxxxx"}));
    EXPECT_EQ(codes("sk_ne(p1100_a, skupina)"), (V{"2381400"}));  // NULL is not true
    EXPECT_EQ(codes("sk_in(p1100_a, ?, ?)", {std::string("64"), std::string("x")}),
              (V{"6492000", "xxxxxxx"}));
    EXPECT_EQ(codes("NOT sk_in(p1100_a, '64', 'x')"), (V{"2381400", "4101"}));
    EXPECT_EQ(codes("NOT sk_in(p1100_a, '64', skupina)"), (V{"2381400"}));  // NULL item: unknown
    EXPECT_EQ(codes("sk_eq(p1100_a, '')"), V{});
    EXPECT_EQ(
        ws.query("SELECT sk_eq(NULL, 'a'), sk_in(NULL, 'a'), sk_eq(5, 5.0), sk_eq(5, '5')"),
        (std::vector<Row>{{std::monostate{}, std::monostate{}, std::int64_t{1}, std::int64_t{1}}}));
}

// The Slovak order: blanks, digits, then letters with č after c, ch after h, ä after a, ô after
// o, š after s, ž after z; case and the other accents count only to break ties.
const std::vector<std::string> golden = {
    "",       " ",        "  Zeta", "007",      "1. roč.",    "10",     "2",     "abc",  "Abc",
    "ábc",    "ABD",      "az",     "äz",       "Cirkevné",   "cukor",  "čaj",   "Čaj",  "ďateľ",
    "dúha",   "dýka",     "dzurko", "džem",     "hudba",      "chemia", "Chrám", "ihla", "ľan",
    "ĺba",    "lyže",     "Nitra",  "Nitra   ", "Nitrianska", "ňuch",   "oko",   "ôsmy", "ŕba",
    "rýchlo", "Súkromné", "sval",   "Štátne",   "ťava",       "tu",     "zima",  "žiak",
};

TEST(TableCollation, SlovakOrderIsTotalAndDeterministic) {
    std::vector<std::string> names = golden;
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    std::sort(names.begin(), names.end(), sk_less);
    EXPECT_EQ(names, golden);
    EXPECT_GT(sk_compare("Štátne", "Súkromné"), 0);
    EXPECT_GT(sk_compare("Súkromné", "Cirkevné"), 0);
    EXPECT_EQ(sk_compare("Nitra", "Nitra"), 0);
    EXPECT_NE(sk_compare("abc", "Abc"), 0);

    Workspace ws;
    ws.create_table("mena", {{"meno", 'C', 12, 0}});
    std::vector<Row> rows;
    for (const std::string& n : names) rows.push_back({n});
    std::shuffle(rows.begin(), rows.end(), std::mt19937(11));
    ws.insert("mena", rows);
    std::vector<std::string> ordered;
    for (const Row& r : ws.query("SELECT meno FROM mena ORDER BY meno COLLATE SK"))
        ordered.push_back(std::get<std::string>(r[0]));
    EXPECT_EQ(ordered, golden);
    // Grouping keeps values that differ only in case apart.
    EXPECT_EQ(
        ws.query("SELECT count(*) FROM (SELECT meno FROM mena GROUP BY meno COLLATE SK)")[0][0],
        Value(static_cast<std::int64_t>(golden.size())));
}

// Values of every kind in the order SQLite gives them, integers beyond a double's precision too.
TEST(TableCollation, ValuesCompareAsSqliteOrdersThem) {
    Workspace ws;
    std::vector<Row> ordered = ws.query(
        "SELECT column1 FROM (VALUES ('sk'), (9007199254740993), ('ch'), (NULL), (2.5), "
        "(9007199254740992), ('Šk'), (-1), ('h'), (2), ('10')) ORDER BY column1 COLLATE SK");
    std::vector<Row> sorted = ordered;
    std::shuffle(sorted.begin(), sorted.end(), std::mt19937(5));
    std::sort(sorted.begin(), sorted.end(),
              [](const Row& a, const Row& b) { return sql_compare(a[0], b[0]) < 0; });
    EXPECT_EQ(sorted, ordered);
    EXPECT_GT(
        sql_compare(Value(std::int64_t{9007199254740993}), Value(std::int64_t{9007199254740992})),
        0);
    EXPECT_EQ(sql_compare(Value(std::int64_t{2}), Value(2.0)), 0);
}

// Texts of digits and blanks alone are ordered by their bytes; the collator must agree with
// that order on such texts, blanks before digits, shorter before longer.
TEST(TableCollation, DigitsAndBlanksOrderAsTheCollatorDoes) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // clang-format off
    const Case cases[] = {
        {"10",      "2",       -1},
        {"2",       "10",       1},
        {"1 2",     "12",      -1},  // a blank before every digit
        {" 9",      "0",       -1},
        {"12",      "12 ",     -1},  // a trailing blank counts
        {"",        "0",       -1},
        {"",        " ",       -1},
        {"007",     "07",      -1},
        {"821 08",  "821 01",   1},
        {"2381400", "2381400",  0},
        {"  ",      " ",        1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.a + "' vs '" + c.b + "'");
        EXPECT_EQ(sk_compare(c.a, c.b), c.order);
        EXPECT_EQ(detail::sk_compare_collated(c.a, c.b), c.order);
    }

    // Random pairs, many sharing a prefix, so that they differ anywhere and in length.
    std::mt19937 random(2027);
    const auto text = [&](std::string prefix) {
        const int length = std::uniform_int_distribution<int>(0, 9)(random);
        for (int i = 0; i < length; ++i)
            prefix += " 0123456789"[std::uniform_int_distribution<int>(0, 10)(random)];
        return prefix;
    };
    for (int i = 0; i < 200000; ++i) {
        const std::string a = text("");
        const std::string b = i % 2 ? text(a.substr(0, a.size() / 2)) : text("");
        ASSERT_EQ(sk_compare(a, b), detail::sk_compare_collated(a, b))
            << "'" << a << "' vs '" << b << "'";
    }
}

// Codes match as an inner join on rtrim(code) matches them: trailing blanks aside, leading ones
// and case counting, every match in the order added.
TEST(TableCodeIndex, CodesMatchTrailingBlanksAside) {
    CodeIndex<int> index;
    index.add("21 ", 1);
    index.add(" 21", 2);
    index.add("21", 3);
    index.add("ab", 4);
    EXPECT_EQ(index.find("21"), (std::vector<int>{1, 3}));
    EXPECT_EQ(index.find("21   "), (std::vector<int>{1, 3}));
    EXPECT_EQ(index.find(" 21"), (std::vector<int>{2}));
    EXPECT_TRUE(index.find("AB").empty());
    EXPECT_TRUE(index.find("2").empty());
}

}  // namespace
