#include "outputs/exc_zdroj.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <regex>
#include <utility>

#include "data/cells.h"
#include "data/tables.h"
#include "data/vocab.h"

namespace outputs {

namespace {

using platform::table::add_group_sums;
using platform::table::as_double;
using platform::table::as_int;
using platform::table::as_text;
using platform::table::bound;
using platform::table::FieldDef;
using platform::table::is_null;
using platform::table::Row;
using platform::table::Sql;
using platform::table::sql_name;
using platform::table::Workspace;

const std::regex cell_field("p[0-9]{4}_[0-9a-z]{2}", std::regex::icase);

bool is_numeric(char type) {
    return std::string_view("NFIYB").find(type) != std::string::npos;
}

// The cell fields of a part table: its numeric fields named by the cell scheme.
std::vector<std::string> cell_fields(const Workspace& ws, const std::string& table) {
    std::vector<std::string> names;
    for (const FieldDef& f : ws.fields(table))
        if (is_numeric(f.type) && std::regex_match(f.name, cell_field)) names.push_back(f.name);
    return names;
}

std::string join_list(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// The items keep the order of `fields`, which the callers rely on when they read the sums back by
// position. The queried table must have the alias t.
std::string sums(const std::vector<std::string>& fields, std::string_view aggregate = "SUM") {
    std::vector<std::string> items;
    for (const auto& f : fields) items.push_back(fmt::format("{}(t.{})", aggregate, sql_name(f)));
    return join_list(items);
}

// Rows form the outer loop and columns the inner one: row 1 with columns 1 and 30 gives
// "p1101_01", "p1101_30" for the table 11 pattern. The pattern is checked at run time, so a
// malformed one throws.
std::vector<std::string> field_names(std::string_view pattern, int first_row, int last_row,
                                     const std::vector<int>& columns) {
    std::vector<std::string> names;
    for (int row = first_row; row <= last_row; ++row)
        for (int c : columns) names.push_back(fmt::format(fmt::runtime(pattern), row, c));
    return names;
}

std::string text_of(const platform::table::Value& v) {
    return is_null(v) ? "" : as_text(v);
}

// The grouping keys of the summed tables 11 and 12, each column behind `alias`.
std::string field_group_keys(std::string_view alias) {
    return fmt::format(
        "{0}formas, coalesce({0}special, 0), {0}p1100_a, {0}p1100_b, {0}p1100_c, {0}postih, "
        "{0}p1100_d, {0}p1100_e",
        alias);
}
std::string age_group_keys(std::string_view alias) {
    return fmt::format("{0}formas, coalesce({0}special, 0), {0}kto, {0}p1200_a", alias);
}

// The records of a scope whose rowid is `share` modulo `shares`: sums of the shares read side by
// side add up to those of the whole.
Sql in_share(std::size_t share, std::size_t shares) {
    if (shares <= 1) return Sql();
    return Sql(" WHERE t.rowid % ") + bound(static_cast<std::int64_t>(shares)) + Sql(" = ") +
           bound(static_cast<std::int64_t>(share));
}

// Rows in a temporary table while the selections that go on from them read it.
class ScratchTable {
  public:
    ScratchTable(Workspace& ws, std::string name, const std::vector<std::string>& columns,
                 const std::vector<Row>& rows)
        : ws_(ws), name_(std::move(name)) {
        ws_.exec("DROP TABLE IF EXISTS " + from());
        ws_.exec(fmt::format("CREATE TEMP TABLE {} ({})", sql_name(name_), join_list(columns)));
        try {
            ws_.insert(name_, rows);
        } catch (...) {
            ws_.drop(name_);
            throw;
        }
    }
    ~ScratchTable() {
        try {
            ws_.drop(name_);
        } catch (...) {
        }
    }
    ScratchTable(const ScratchTable&) = delete;
    ScratchTable& operator=(const ScratchTable&) = delete;
    std::string from() const { return "temp." + sql_name(name_); }

  private:
    Workspace& ws_;
    std::string name_;
};

// The summed columns of the age table: all pupils, then girls.
std::vector<std::string> age_columns() {
    std::vector<std::string> all, girls;
    for (int r = 1; r <= 25; ++r) {
        all.push_back(sql_name(fmt::format("p12{:02}_s", r)));
        girls.push_back(sql_name(fmt::format("p12{:02}_d", r)));
    }
    all.insert(all.end(), girls.begin(), girls.end());
    return all;
}

// The summed columns of table 11: row 1101, then the year rows.
std::vector<std::string> field_columns() {
    std::vector<std::string> names;
    for (const auto& f : field_names("p11{:02}_{:02}", 1, 1, table11_total_columns()))
        names.push_back(sql_name(f));
    for (const auto& f : field_names("p11{:02}_{:02}", 2, 9, table11_year_columns()))
        names.push_back(sql_name(f));
    return names;
}

const std::vector<std::string> age_keys = {"formas", "special", "kto", "kind"};
const std::vector<std::string> field_keys = {"formas", "special", "a",      "b",
                                             "c",      "postih",  "length", "e"};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The columns of the table aliased `t`, listed.
std::string of_t(const std::vector<std::string>& columns) {
    std::vector<std::string> cells;
    for (const auto& c : columns) cells.push_back("t." + c);
    return join_list(cells);
}

// The sums of `columns` of `table` per group of the `keys` columns (a select list over `t`) of
// the scope's records in the share.
std::vector<Row> sums_in_share(const Workspace& ws, const Scope& scope, const std::string& table,
                               const std::string& keys, std::size_t key_count,
                               const std::vector<std::string>& columns, std::size_t share,
                               std::size_t shares) {
    return ws.sum_groups(
        Sql(fmt::format("SELECT {}, {} FROM {} t ", keys, of_t(columns), sql_name(table))) +
            scope.join + in_share(share, shares),
        key_count);
}

}  // namespace

const char* const no_disability_label = "  bez postihu";
// The kind column of the age table's group totals.
constexpr const char* group_kind = "***";

Sql part_b_block() {
    const Sql day = bound(std::string(data::day_form));
    return Sql("CASE WHEN t.formas = ") + day + Sql(" AND t.special = 0 THEN 1 WHEN t.formas = ") +
           day + Sql(" AND t.special = 1 THEN 2 WHEN t.formas = ") +
           bound(std::string(data::external_form)) + Sql(" THEN 3 END");
}

// Just the table's field name is folded to lower case, so `field` must already be lower case. The
// size test comes first because std::equal reads as many characters of `field` as the name has. An
// unknown field gives an empty text, not an error.
std::string blank_name(const Workspace& ws, const std::string& table, std::string_view field) {
    for (const FieldDef& f : ws.fields(table))
        if (f.name.size() == field.size() &&
            std::equal(f.name.begin(), f.name.end(), field.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            }))
            return std::string(f.width, ' ');
    return {};
}

Scope selected_schools() {
    return {"JOIN pom s ON s.kodsko = t.kodsko", false};
}

Scope one_school(const std::string& kodsko) {
    // The trimmed code compared as it stands lets an index on rtrim(kodsko) find the records.
    return {Sql("JOIN (SELECT rtrim(") + bound(kodsko) +
                Sql(") AS kodsko) s ON rtrim(t.kodsko) = s.kodsko"),
            true};
}

std::map<int, CellRecord> cell_records(const Workspace& ws, const std::string& table,
                                       const Scope& scope, const Sql& key_sql) {
    const auto fields = cell_fields(ws, table);
    std::map<int, CellRecord> records;
    if (fields.empty()) return records;
    std::string cells;
    for (const auto& f : fields) cells += ", t." + sql_name(f);
    const Sql from = Sql(fmt::format("FROM {} t ", sql_name(table))) + scope.join;
    auto take = [&](int block, const Row& row) {
        auto [it, fresh] = records.try_emplace(block);
        if (!fresh) return;  // one school: its first record of the block
        for (size_t i = 0; i < fields.size(); ++i) it->second.set(fields[i], as_double(row[i + 1]));
    };
    if (scope.one_school) {
        for (const Row& row : ws.query(Sql("SELECT ") + key_sql + Sql(" AS blok" + cells + " ") +
                                       from + Sql(" ORDER BY t.rowid")))
            if (!is_null(row[0])) take(static_cast<int>(as_int(row[0])), row);
        return records;
    }
    // Every block summed in one pass: grouping the wide records in SQL would sort them whole.
    const Sql key = Sql("(") + key_sql + Sql(")");
    for (const Row& row : ws.sum_groups(Sql("SELECT ") + key + Sql(" AS blok" + cells + " ") +
                                            from + Sql(" WHERE blok IS NOT NULL"),
                                        1))
        take(static_cast<int>(as_int(row[0])), row);
    return records;
}

std::array<ForeignRows, 2> foreign_lists(const Workspace& ws, const Scope& scope) {
    const std::vector<std::string> keys = {"p1000_a", "p1000_b", "p1000_c", "p1000_d"};
    const std::vector<std::string> counts = {"p1000_01", "p1000_02", "p1000_03", "p1000_04"};
    std::vector<std::string> key_columns;
    for (const auto& k : keys) key_columns.push_back("t." + k);
    const Sql where = Sql(" WHERE t.formas = ") + bound(std::string(data::day_form)) +
                      Sql(" AND t.special IN (0, 1)");
    Sql sql;
    if (scope.one_school) {
        std::vector<std::string> plain;
        for (const auto& c : counts) plain.push_back("t." + c);
        sql = Sql(fmt::format("SELECT t.special, {}, {} FROM bqne t ", join_list(key_columns),
                              join_list(plain))) +
              scope.join + where + Sql(" ORDER BY t.rowid");
    } else {
        // Equal state names keep one order: by the state code last.
        sql = Sql(fmt::format("SELECT t.special, {}, {} FROM bqne t ", join_list(key_columns),
                              sums(counts))) +
              scope.join + where +
              Sql(fmt::format(" GROUP BY t.special, {} "
                              "ORDER BY t.special, t.p1000_b COLLATE SK, t.p1000_c COLLATE SK, "
                              "t.p1000_d COLLATE SK, t.p1000_a COLLATE SK",
                              join_list(key_columns)));
    }
    std::array<ForeignRows, 2> lists;
    for (const Row& row : ws.query(sql)) {
        std::vector<Value> values;
        for (size_t i = 1; i <= keys.size(); ++i) values.emplace_back(text_of(row[i]));
        for (size_t i = 0; i < counts.size(); ++i)
            values.emplace_back(as_double(row[1 + keys.size() + i]));
        lists[as_int(row[0]) ? 1 : 0].push_back(std::move(values));
    }
    return lists;
}

namespace {

// The age table from `source`, the records or sums per form, flag, category and kind, from
// which every part of the result is taken. Groups are formed on the bytes of the texts, which
// the collation calls equal only when they are; it orders the result.
std::vector<AgeRow> age_rows_from(const Workspace& ws, const Sql& source) {
    const std::vector<std::string> columns = age_columns();
    const auto half = columns.begin() + static_cast<std::ptrdiff_t>(columns.size() / 2);
    const std::vector<std::string> all(columns.begin(), half), girls(half, columns.end());
    auto detail = [&](const std::vector<std::string>& values, const char* label) {
        return Sql("SELECT formas, special, kto, kind, ") + bound(std::string(label)) +
               Sql(fmt::format(", {}, ord FROM g", join_list(values)));
    };
    auto group = [&](const std::vector<std::string>& values, const char* label) {
        std::vector<std::string> summed;
        for (const auto& v : values) summed.push_back("SUM(" + v + ")");
        return Sql("SELECT formas, special, substr(kto, 1, 1) || '   ', ") +
               bound(std::string(group_kind)) + Sql(", ") + bound(std::string(label)) +
               Sql(fmt::format(", {}, 0 FROM g GROUP BY formas, special, substr(kto, 1, 1)",
                               join_list(summed)));
    };
    const Sql sql =
        Sql("WITH g AS MATERIALIZED (") + source + Sql(") ") + detail(all, "spolu       ") +
        Sql(" UNION ALL ") + detail(girls, "diev.       ") + Sql(" UNION ALL ") +
        group(all, "celkom spolu") + Sql(" UNION ALL ") + group(girls, "celkom diev.") +
        Sql(" ORDER BY 1 COLLATE SK, 2, 3 COLLATE SK DESC, 4 COLLATE SK, 5 COLLATE SK DESC, 31");
    std::vector<AgeRow> rows;
    for (const Row& row : ws.query(sql)) {
        AgeRow a{text_of(row[0]), as_int(row[1]) != 0, text_of(row[2]),
                 text_of(row[3]), text_of(row[4]),     {}};
        for (size_t i = 0; i < a.values.size(); ++i) a.values[i] = as_double(row[5 + i]);
        rows.push_back(std::move(a));
    }
    return rows;
}

}  // namespace

std::vector<Row> age_sums(const Workspace& ws, const Scope& scope, std::size_t share,
                          std::size_t shares) {
    return sums_in_share(ws, scope, "bqnd", age_group_keys("t."), age_keys.size(), age_columns(),
                         share, shares);
}

std::vector<AgeRow> age_rows(Workspace& ws, const std::vector<Row>& sums) {
    const ScratchTable table(ws, "sk_age_sums", joined(age_keys, age_columns()), sums);
    return age_rows_from(ws,
                         Sql(fmt::format("SELECT formas, special, kto, kind, 0 AS ord, {} FROM {}",
                                         join_list(age_columns()), table.from())));
}

std::vector<AgeRow> age_rows(Workspace& ws, const Scope& scope) {
    if (!scope.one_school) return age_rows(ws, age_sums(ws, scope));
    return age_rows_from(
        ws, Sql(fmt::format("SELECT t.formas AS formas, coalesce(t.special, 0) AS special, "
                            "t.kto AS kto, t.p1200_a AS kind, t.rowid AS ord, {} FROM bqnd t ",
                            of_t(age_columns()))) +
                scope.join);
}

std::vector<Row> field_sums(const Workspace& ws, const Scope& scope, std::size_t share,
                            std::size_t shares) {
    return sums_in_share(ws, scope, "bqnc", field_group_keys("t."), field_keys.size(),
                         field_columns(), share, shares);
}

FieldGroups field_groups(Workspace& ws, const Scope& scope, bool detail) {
    return field_groups(ws, field_sums(ws, scope), detail);
}

FieldGroups field_groups(Workspace& ws, const std::vector<Row>& sums, bool detail) {
    const std::vector<std::string> names = field_columns();
    std::vector<std::string> cells, summed;
    for (const auto& f : names) {
        cells.push_back("r." + f);
        summed.push_back("SUM(n." + f + ")");
    }
    // The records summed per code first, so that the names are looked up once per code.
    const ScratchTable codes(ws, "sk_field_sums", joined(field_keys, names), sums);
    // The field-of-study records with the names of their kind, disability and language (inner
    // joins: a code missing from its list leaves the record out), then the schools' own total
    // records, which carry no names.
    const std::string druhst = data::code_list_table(data::CodeList::druhst);
    const std::string postih = data::code_list_table(data::CodeList::postih);
    const std::string jazykst = data::code_list_table(data::CodeList::jazykst);
    const Sql total = bound(std::string(data::school_total_code()));
    const Sql named =
        Sql("SELECT r.formas AS formas, r.special AS special, r.c || ' ' || d.nazov AS kind, "
            "r.a || ' ' || r.b AS field, CASE WHEN substr(r.postih, 1, 1) = ") +
        bound(std::string(data::no_disability)) + Sql(" THEN ") +
        bound(std::string(no_disability_label)) +
        Sql(fmt::format(" ELSE r.postih || ' ' || po.nazov END AS disability, "
                        "r.length AS length, r.e || ' ' || j.nazov AS language, {} FROM r "
                        "JOIN {} d ON rtrim(d.kod) = rtrim(r.c) "
                        "JOIN {} po ON rtrim(po.kod) = rtrim(r.postih) "
                        "JOIN {} j ON rtrim(j.kod) = rtrim(r.e) WHERE r.a <> ",
                        join_list(cells), sql_name(druhst), sql_name(postih), sql_name(jazykst))) +
        total + Sql(" UNION ALL SELECT r.formas, r.special, r.c || ' ' || ") +
        bound(blank_name(ws, druhst)) + Sql(", r.a || ' ' || r.b, r.postih || ' ' || ") +
        bound(blank_name(ws, postih)) + Sql(", r.length, r.e || ' ' || ") +
        bound(blank_name(ws, jazykst)) + Sql(", " + join_list(cells) + " FROM r WHERE r.a = ") +
        total;

    // Groups are formed on the bytes of the texts (the collation tells equal texts only when
    // their bytes are equal), ordered by the collation: first by kind of study, then, with
    // `detail`, by single field; equal fields, lengths and languages by the disability text last.
    Sql sql =
        Sql("WITH r AS MATERIALIZED (SELECT * FROM " + codes.from() + "), n AS MATERIALIZED (") +
        named +
        Sql(fmt::format(") SELECT 1, n.formas, n.special, n.kind, '', '', '', '', {} FROM n "
                        "GROUP BY n.formas, n.special, n.kind",
                        join_list(summed)));
    if (detail)
        sql += Sql(fmt::format(
            " UNION ALL SELECT 2, n.formas, n.special, n.kind, n.field, n.disability, n.length, "
            "n.language, {} FROM n GROUP BY n.formas, n.special, n.kind, n.field, n.disability, "
            "n.length, n.language",
            join_list(summed)));
    sql +=
        " ORDER BY 1, 2 COLLATE SK, 3, 4 COLLATE SK, 5 COLLATE SK, 7 COLLATE SK, 8 COLLATE SK, "
        "6 COLLATE SK";

    FieldGroups groups;
    for (const Row& row : ws.query(sql)) {
        FieldGroup g{text_of(row[1]),
                     as_int(row[2]) != 0,
                     text_of(row[3]),
                     text_of(row[4]),
                     text_of(row[5]),
                     text_of(row[6]),
                     text_of(row[7]),
                     {},
                     {}};
        size_t at = 8;
        for (double& v : g.total) v = as_double(row[at++]);
        for (auto& year : g.years)
            for (double& v : year) v = as_double(row[at++]);
        (as_int(row[0]) == 1 ? groups.by_kind : groups.by_field).push_back(std::move(g));
    }
    return groups;
}

void write_sections(Zostava& zostava, Workspace& ws, const Scope& scope, const std::string& part_a,
                    bool detail, const std::vector<std::function<void(const Workspace&)>>& also) {
    std::map<int, CellRecord> a, f, b;
    std::array<ForeignRows, 2> foreign;
    std::vector<AgeRow> ages;
    FieldGroups fields;
    std::vector<std::function<void(const Workspace&)>> reads = {
        [&](const Workspace& w) { a = cell_records(w, part_a, scope); },
        [&](const Workspace& w) { f = cell_records(w, "bqnf", scope); },
        [&](const Workspace& w) { b = cell_records(w, "bqnb", scope, part_b_block()); },
        [&](const Workspace& w) { foreign = foreign_lists(w, scope); },
    };
    reads.insert(reads.end(), also.begin(), also.end());
    // Summing the whole selection repays copying the workspace for threads of their own; one
    // school's records do not.
    if (scope.one_school) {
        for (const auto& read : reads) read(ws);
        ages = age_rows(ws, scope);
        fields = field_groups(ws, scope, detail);
    } else {
        // The sections read independently of each other, each on a copy of the workspace of its
        // own. Tables 12 and 11 take the longest to sum by far, so their records are summed in
        // shares, each on a thread of its own, and the shares' sums are added up.
        const std::size_t age_shares = 2, field_shares = 4;
        std::vector<std::vector<Row>> age_parts(age_shares), field_parts(field_shares);
        for (std::size_t p = 0; p < age_shares; ++p)
            reads.push_back(
                [&, p](const Workspace& w) { age_parts[p] = age_sums(w, scope, p, age_shares); });
        for (std::size_t p = 0; p < field_shares; ++p)
            reads.push_back([&, p](const Workspace& w) {
                field_parts[p] = field_sums(w, scope, p, field_shares);
            });
        ws.read_side_by_side(reads);
        ages = age_rows(ws, add_group_sums(age_parts, age_keys.size()));
        fields = field_groups(ws, add_group_sums(field_parts, field_keys.size()), detail);
    }
    Sheet& strana1 = zostava.xlsheet();
    EXC1(strana1, a[1]);
    EXC23(strana1, a[1]);
    EXC56(strana1, a[1]);
    EXC4(strana1, f[1]);
    for (int k = 1; k <= 3; ++k) EXC78910(strana1, b[k], k);

    EXC10(zostava, foreign[0], 1);
    EXC10(zostava, foreign[1], 2, static_cast<int>(foreign[0].size()));
    EXC12(zostava, ages);
    EXC11(zostava.activate("Odbory"), fields.by_kind);
    if (detail) EXC11(zostava.activate("Odbory1"), fields.by_field);
}

}  // namespace outputs
