#include "outputs/exc_zdroj.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <regex>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "data/cells.h"
#include "data/tables.h"
#include "data/vocab.h"

namespace outputs {

namespace {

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

std::string sums(const std::vector<std::string>& fields, std::string_view aggregate = "SUM") {
    std::vector<std::string> items;
    for (const auto& f : fields) items.push_back(fmt::format("{}(t.{})", aggregate, sql_name(f)));
    return join_list(items);
}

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

// The i-th sum of a group in the order of the selection: row 1101, then the year rows.
double& value_of(FieldGroup& g, std::size_t i) {
    if (i < g.total.size()) return g.total[i];
    i -= g.total.size();
    return g.years[i / g.years[0].size()][i % g.years[0].size()];
}

// Adds the sums of `piece`, the same rows in the same order, to `into`.
template <typename Row, typename Key, typename Sums>
void add_sums(std::vector<Row>& into, std::vector<Row>& piece, Key key, Sums sums) {
    if (into.size() != piece.size()) throw std::logic_error("pieces of a section differ in rows");
    for (std::size_t r = 0; r < into.size(); ++r) {
        if (key(into[r]) != key(piece[r]))
            throw std::logic_error("pieces of a section differ in rows");
        sums(into[r], piece[r]);
    }
}

void add_sums(std::vector<FieldGroup>& into, std::vector<FieldGroup>& piece) {
    add_sums(
        into, piece,
        [](const FieldGroup& g) {
            return std::tie(g.formas, g.special, g.kind, g.field, g.disability, g.length,
                            g.language);
        },
        [](FieldGroup& to, FieldGroup& from) {
            for (std::size_t i = 0; i < table11_sum_count; ++i)
                value_of(to, i) += value_of(from, i);
        });
}

void add_sums(std::vector<AgeRow>& into, std::vector<AgeRow>& piece) {
    add_sums(
        into, piece,
        [](const AgeRow& a) { return std::tie(a.formas, a.special, a.kto, a.kind, a.label); },
        [](AgeRow& to, AgeRow& from) {
            for (std::size_t i = 0; i < to.values.size(); ++i) to.values[i] += from.values[i];
        });
}

// While the whole selection is summed, tables 11 and 12 have an index in the order of their
// grouping, so SQLite sums the wide records as it meets them instead of sorting them whole
// first. It goes when the sections are written, so no other selection meets it.
class GroupingIndexes {
  public:
    explicit GroupingIndexes(Workspace& ws) : ws_(ws) {
        for (const auto& [table, keys] : indexes()) {
            ws_.exec("DROP INDEX IF EXISTS " + name(table));
            ws_.exec(fmt::format("CREATE INDEX {} ON {}({})", name(table), sql_name(table), keys));
        }
    }
    ~GroupingIndexes() {
        for (const auto& [table, keys] : indexes()) try {
                ws_.exec("DROP INDEX IF EXISTS " + name(table));
            } catch (...) {
            }
    }
    GroupingIndexes(const GroupingIndexes&) = delete;
    GroupingIndexes& operator=(const GroupingIndexes&) = delete;

  private:
    static std::vector<std::pair<std::string, std::string>> indexes() {
        return {{"bqnc", field_group_keys("")}, {"bqnd", age_group_keys("")}};
    }
    static std::string name(const std::string& table) { return sql_name(table + "_groups"); }
    Workspace& ws_;
};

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
    // Each block summed by a pass of its own: grouping the wide records would sort them whole.
    const Sql key = Sql("(") + key_sql + Sql(")");
    for (const Row& block : ws.query(Sql("SELECT DISTINCT ") + key + Sql(" AS blok ") + from +
                                     Sql(" WHERE blok IS NOT NULL"))) {
        const Row row = ws.query(Sql("SELECT count(*), " + sums(fields) + " ") + from +
                                 Sql(" WHERE ") + key + Sql(" = ") + bound(block[0]))[0];
        take(static_cast<int>(as_int(block[0])), row);
    }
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

std::vector<AgeRow> age_rows(const Workspace& ws, const Scope& scope, std::size_t first,
                             std::size_t last) {
    last = std::min(last, age_value_count);
    first = std::min(first, last);
    std::vector<std::string> all, girls;
    for (int r = static_cast<int>(first) + 1; r <= static_cast<int>(last); ++r) {
        all.push_back(sql_name(fmt::format("p12{:02}_s", r)));
        girls.push_back(sql_name(fmt::format("p12{:02}_d", r)));
    }
    // One pass over the table: the school's records, or the sums per form, flag, category and
    // kind, from which every part of the result is taken. Groups are formed on the bytes of the
    // texts, which the collation calls equal only when they are; it orders the result.
    std::vector<std::string> cells;
    for (const auto* values : {&all, &girls})
        for (const auto& v : *values)
            cells.push_back(scope.one_school ? "t." + v : fmt::format("SUM(t.{0}) AS {0}", v));
    const Sql source =
        Sql(fmt::format("SELECT t.formas AS formas, coalesce(t.special, 0) AS special, "
                        "t.kto AS kto, t.p1200_a AS kind, {} AS ord, {} FROM bqnd t ",
                        scope.one_school ? "t.rowid" : "0", join_list(cells))) +
        scope.join + Sql(scope.one_school ? "" : " GROUP BY " + age_group_keys("t."));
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
    const Sql sql = Sql("WITH g AS MATERIALIZED (") + source + Sql(") ") +
                    detail(all, "spolu       ") + Sql(" UNION ALL ") +
                    detail(girls, "diev.       ") + Sql(" UNION ALL ") +
                    group(all, "celkom spolu") + Sql(" UNION ALL ") + group(girls, "celkom diev.") +
                    Sql(fmt::format(" ORDER BY 1 COLLATE SK, 2, 3 COLLATE SK DESC, 4 COLLATE SK, "
                                    "5 COLLATE SK DESC, {}",
                                    6 + all.size()));
    std::vector<AgeRow> rows;
    for (const Row& row : ws.query(sql)) {
        AgeRow a{text_of(row[0]), as_int(row[1]) != 0, text_of(row[2]),
                 text_of(row[3]), text_of(row[4]),     {}};
        for (std::size_t i = first; i < last; ++i) a.values[i] = as_double(row[5 + i - first]);
        rows.push_back(std::move(a));
    }
    return rows;
}

FieldGroups field_groups(const Workspace& ws, const Scope& scope, bool detail, std::size_t first,
                         std::size_t last) {
    std::vector<std::string> names;
    for (const auto& f : field_names("p11{:02}_{:02}", 1, 1, table11_total_columns()))
        names.push_back(sql_name(f));
    for (const auto& f : field_names("p11{:02}_{:02}", 2, 9, table11_year_columns()))
        names.push_back(sql_name(f));
    last = std::min(last, names.size());
    first = std::min(first, last);
    names = std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(first),
                                     names.begin() + static_cast<std::ptrdiff_t>(last));
    std::vector<std::string> grouped, cells, summed;
    for (const auto& f : names) {
        grouped.push_back(fmt::format("SUM(t.{0}) AS {0}", f));
        cells.push_back("r." + f);
        summed.push_back("SUM(n." + f + ")");
    }

    // The records summed per code first, so that the names are looked up once per code.
    const Sql codes =
        Sql(fmt::format("SELECT t.formas AS formas, coalesce(t.special, 0) AS special, "
                        "t.p1100_a AS a, t.p1100_b AS b, t.p1100_c AS c, t.postih AS postih, "
                        "t.p1100_d AS length, t.p1100_e AS e, {} FROM bqnc t ",
                        join_list(grouped))) +
        scope.join + Sql(" GROUP BY " + field_group_keys("t."));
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
    Sql sql = Sql("WITH r AS MATERIALIZED (") + codes + Sql("), n AS MATERIALIZED (") + named +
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
        std::size_t at = 8;
        for (std::size_t i = first; i < last; ++i) value_of(g, i) = as_double(row[at++]);
        (as_int(row[0]) == 1 ? groups.by_kind : groups.by_field).push_back(std::move(g));
    }
    return groups;
}

void write_sections(Zostava& zostava, Workspace& ws, const Scope& scope, const std::string& part_a,
                    bool detail) {
    std::optional<GroupingIndexes> indexes;
    if (!scope.one_school) indexes.emplace(ws);
    std::map<int, CellRecord> a, f, b;
    std::array<ForeignRows, 2> foreign;
    std::vector<std::function<void(const Workspace&)>> reads = {
        [&](const Workspace& w) { a = cell_records(w, part_a, scope); },
        [&](const Workspace& w) { f = cell_records(w, "bqnf", scope); },
        [&](const Workspace& w) { b = cell_records(w, "bqnb", scope, part_b_block()); },
        [&](const Workspace& w) { foreign = foreign_lists(w, scope); },
    };
    // Tables 12 and 11 take the longest to sum by far, so their columns are summed in pieces, each
    // on a thread of its own. A piece leaves the others' columns zero: the pieces added up are
    // the whole, exactly.
    const std::size_t age_pieces = scope.one_school ? 1 : 2;
    const std::size_t field_pieces = scope.one_school ? 1 : 4;
    std::vector<std::vector<AgeRow>> ages(age_pieces);
    std::vector<FieldGroups> fields(field_pieces);
    for (std::size_t p = 0; p < age_pieces; ++p)
        reads.push_back([&, p](const Workspace& w) {
            ages[p] = age_rows(w, scope, p * age_value_count / age_pieces,
                               (p + 1) * age_value_count / age_pieces);
        });
    for (std::size_t p = 0; p < field_pieces; ++p)
        reads.push_back([&, p](const Workspace& w) {
            fields[p] = field_groups(w, scope, detail, p * table11_sum_count / field_pieces,
                                     (p + 1) * table11_sum_count / field_pieces);
        });
    // The sections read independently of each other. Summing the whole selection repays copying
    // the workspace for threads of their own; one school's records do not.
    if (scope.one_school)
        for (const auto& read : reads) read(ws);
    else
        ws.read_side_by_side(reads);
    for (std::size_t p = 1; p < age_pieces; ++p) add_sums(ages[0], ages[p]);
    for (std::size_t p = 1; p < field_pieces; ++p) {
        add_sums(fields[0].by_kind, fields[p].by_kind);
        add_sums(fields[0].by_field, fields[p].by_field);
    }
    Sheet& strana1 = zostava.xlsheet();
    EXC1(strana1, a[1]);
    EXC23(strana1, a[1]);
    EXC56(strana1, a[1]);
    EXC4(strana1, f[1]);
    for (int k = 1; k <= 3; ++k) EXC78910(strana1, b[k], k);

    EXC10(zostava, foreign[0], 1);
    EXC10(zostava, foreign[1], 2, static_cast<int>(foreign[0].size()));
    EXC12(zostava, ages[0]);
    EXC11(zostava.activate("Odbory"), fields[0].by_kind);
    if (detail) EXC11(zostava.activate("Odbory1"), fields[0].by_field);
}

}  // namespace outputs
