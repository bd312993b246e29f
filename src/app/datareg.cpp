#include "app/datareg.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "app/names.h"
#include "app/start.h"
#include "data/tables.h"
#include "platform/table/dbf.h"
#include "platform/table/faults.h"
#include "platform/table/files.h"

namespace app {

namespace fs = std::filesystem;
using platform::table::sql_name;
using platform::table::TableError;
using platform::table::Workspace;

namespace {

// The register's fields in the register selection, with their names there.
struct Renamed {
    const char* field;
    const char* as;
};
constexpr Renamed pom_columns[] = {
    {"kodsko", "KODSKOR"}, {"icoz", "ICOZR"},     {"icrkoko", "ICRKOKOR"}, {"druhsk", "DRUHSKR"},
    {"vyujaz", "VYUJAZR"}, {"formaz", "FORMAZR"}, {"zriadz", "ZRIADZR"},   {"pozn", "pozn"},
    {"datzan", "datzan"},  {"znazev", "znazev"},  {"adrobe", "adrobe"},    {"adruli", "adruli"},
    {"psc", "psc"},        {"cistfs", "cistfs"},  {"cistel", "cistel"},    {"email", "email"},
};
constexpr Renamed reg_columns[] = {
    {"kodsko", "KODSKOR"}, {"icoz", "icoz"},     {"icrkoko", "icrkoko"}, {"druhsk", "druhsk"},
    {"vyujaz", "vyujaz"},  {"formaz", "formaz"}, {"zriadz", "zriadz"},   {"pozn", "pozn"},
};

// Register kinds strictly between these enter the working tables (text order).
constexpr const char* kind_above = "320";
constexpr const char* kind_below = "700";

constexpr char parts[] = "ABCDEF";

std::string part_table(char part) {
    return lower_name(fmt::format("bqn{}", part));
}

template <std::size_t N>
std::string select_list(const Renamed (&columns)[N]) {
    std::string list;
    for (const auto& c : columns) {
        if (!list.empty()) list += ", ";
        list += fmt::format("g.{} AS {}", sql_name(c.field), sql_name(c.as));
    }
    return list;
}

// Every column of the left table, then those of the right table whose names the left lacks.
struct JoinColumns {
    std::vector<platform::table::FieldDef> fields;
    std::string select;  // r."a", b."b", ...
};
JoinColumns join_columns(const Workspace& ws, const std::string& left, const std::string& right) {
    JoinColumns out;
    std::set<std::string> taken;
    auto add = [&](const std::string& table, const char* alias) {
        for (const auto& field : ws.fields(table)) {
            if (!taken.insert(lower_name(field.name)).second) continue;
            if (!out.select.empty()) out.select += ", ";
            out.select += fmt::format("{}.{}", alias, sql_name(field.name));
            out.fields.push_back(field);
        }
    };
    add(left, "r");
    add(right, "b");
    return out;
}

// School codes are equal when they agree up to trailing blanks, so fields of different widths
// join; the index on the same expression keeps the join linear.
void index_code(Workspace& ws, const std::string& table) {
    ws.exec(fmt::format("CREATE INDEX {} ON {}(rtrim(\"KODSKOR\"))", sql_name(table + "_kodskor"),
                        sql_name(table)));
}

// Joins a register table with a submission table, ordered by district and school code. The
// order is settled on the record numbers alone and the wide records are then copied once, in
// that order, inside the database. Faults name the submission file.
platform::table::TableBuild join_build(const Workspace& ws, const std::string& target,
                                       const std::string& registry, const std::string& submission,
                                       const std::string& district_side, const fs::path& source) {
    const JoinColumns columns = join_columns(ws, registry, submission);
    return {
        target,
        columns.fields,
        ws.code_page(submission),
        {"DROP TABLE IF EXISTS temp.\"datareg_order\"",
         fmt::format("CREATE TEMP TABLE \"datareg_order\" AS SELECT b.rowid AS br, r.rowid AS rr "
                     "FROM {} b JOIN {} r ON rtrim(r.\"KODSKOR\") = rtrim(b.\"kodsko\") "
                     "ORDER BY {}.\"icrkoko\" COLLATE SK, b.\"kodsko\" COLLATE SK, b.rowid, "
                     "r.rowid",
                     sql_name(submission), sql_name(registry), district_side),
         fmt::format("INSERT INTO {} SELECT {} FROM temp.\"datareg_order\" o "
                     "CROSS JOIN {} b ON b.rowid = o.br CROSS JOIN {} r ON r.rowid = o.rr "
                     "ORDER BY o.rowid",
                     sql_name(target), columns.select, sql_name(submission), sql_name(registry)),
         "DROP TABLE temp.\"datareg_order\""},
        source};
}

// Loads the register and the input tables in that order, the files read side by side. A missing
// file fails in its turn, after the tables before it.
void load_inputs(data::Program& program) {
    std::vector<std::pair<std::string, fs::path>> files = {
        {"register", program.cesta1 / "register.dbf"}};
    for (const auto& table : input_tables())
        files.emplace_back(table, program.cesta / (table + ".dbf"));
    std::vector<std::pair<std::string, fs::path>> found;
    for (const auto& [table, file] : files) {
        auto on_disk = platform::table::find_file(file.parent_path(), file.filename().string());
        if (!on_disk) {
            program.workspace.load_dbfs(found);
            throw TableError(file, "súbor chýba");
        }
        found.emplace_back(table, *on_disk);
    }
    program.workspace.load_dbfs(found);

    // The fields the selections below read, named before any of them runs.
    std::vector<const char*> register_fields;
    for (const auto& c : pom_columns) register_fields.push_back(c.field);
    for (const auto& c : reg_columns) register_fields.push_back(c.field);
    constexpr const char* header_fields[] = {"kodsko", "icrkoko"};
    constexpr const char* part_fields[] = {"kodsko"};
    for (const auto& [table, file] : found)
        data::require_fields(program.workspace, table, file,
                             table == "register" ? std::span<const char* const>(register_fields)
                             : table == "BQN_01" ? std::span<const char* const>(header_fields)
                                                 : std::span<const char* const>(part_fields));
}

// A register text that a submission's code page cannot hold would fail only as its joined table
// is written, naming that table; the submission, whose code page it is, is named instead, with the
// register record that carries the text.
template <std::size_t N>
void check_register_texts(const Workspace& ws, const fs::path& register_file,
                          const std::string& submission, const fs::path& submission_file,
                          const Renamed (&columns)[N], const std::string& filter,
                          const std::vector<platform::table::Value>& bounds) {
    const platform::table::CodePage code_page = ws.code_page(submission);
    if (ws.code_page("register") == code_page) return;
    std::string list;
    for (const auto& c : columns) list += fmt::format(", g.{}", sql_name(c.field));
    const auto rows = ws.query(
        fmt::format("SELECT g.rowid{} FROM \"register\" g WHERE {} AND rtrim(g.\"kodsko\") IN "
                    "(SELECT rtrim(b.\"kodsko\") FROM {} b) ORDER BY g.rowid",
                    list, filter, sql_name(submission)),
        bounds);
    namespace fault = platform::table::fault;
    for (const auto& row : rows)
        for (std::size_t i = 0; i < N; ++i) {
            const std::string text = platform::table::as_text(row[i + 1]);
            if (platform::table::can_encode(text, code_page)) continue;
            throw TableError(submission_file,
                             fmt::format(fault::code_page_lacks_text, static_cast<int>(code_page),
                                         register_file.filename().string(),
                                         platform::table::as_int(row[0]), columns[i].field, text));
        }
}

}  // namespace

const std::vector<WorkingTable>& working_tables() {
    static const std::vector<WorkingTable> tables = [] {
        std::vector<WorkingTable> list = {
            {"pom", "pom.dbf"}, {"bqn", "BQN.dbf"}, {"REG", "REG.dbf"}};
        for (const char* p = parts; *p; ++p)
            list.push_back({part_table(*p), fmt::format("BQN{}.dbf", *p)});
        return list;
    }();
    return tables;
}

void DATAREG(data::Program& program) {
    Workspace& ws = program.workspace;
    load_inputs(program);

    // A selection that fails names the input it reads.
    auto from = [&](const fs::path& source, const auto& build) {
        try {
            build();
        } catch (const TableError& error) {
            if (!error.file().empty()) throw;
            throw TableError(source, error.what());
        } catch (const std::exception& error) {
            throw TableError(source, error.what());
        }
    };
    const fs::path register_file = program.cesta1 / "register.dbf";
    const std::string filter =
        "g.\"druhsk\" > (? COLLATE BINARY) AND g.\"druhsk\" < (? COLLATE BINARY)";
    const std::vector<platform::table::Value> bounds = {std::string(kind_above),
                                                        std::string(kind_below)};

    from(register_file, [&] {
        ws.create_from_query("pom",
                             fmt::format("SELECT {} FROM \"register\" g WHERE {} ORDER BY g.rowid",
                                         select_list(pom_columns), filter),
                             bounds);
        index_code(ws, "pom");
    });
    from(register_file, [&] {
        ws.create_from_query(
            "REG",
            fmt::format("SELECT {} FROM \"register\" g WHERE {} ORDER BY g.\"icrkoko\" "
                        "COLLATE SK, g.\"kodsko\" COLLATE SK, g.rowid",
                        select_list(reg_columns), filter),
            bounds);
        index_code(ws, "REG");
    });

    check_register_texts(ws, register_file, "BQN_01", program.cesta / "BQN_01.dbf", pom_columns,
                         filter, bounds);
    for (const char* p = parts; *p; ++p) {
        const std::string input = fmt::format("BQN_01{}", *p);
        check_register_texts(ws, register_file, input, program.cesta / (input + ".dbf"),
                             reg_columns, filter, bounds);
    }

    // The joins are independent of each other and are built side by side.
    std::vector<platform::table::TableBuild> joins;
    const fs::path header_file = program.cesta / "BQN_01.dbf";
    from(header_file,
         [&] { joins.push_back(join_build(ws, "bqn", "pom", "BQN_01", "b", header_file)); });
    for (const char* p = parts; *p; ++p) {
        const std::string input = fmt::format("BQN_01{}", *p);
        const fs::path file = program.cesta / (input + ".dbf");
        from(file,
             [&] { joins.push_back(join_build(ws, part_table(*p), "REG", input, "r", file)); });
    }
    ws.build_tables(joins);

    std::vector<std::pair<std::string, fs::path>> files;
    for (const auto& table : working_tables())
        files.emplace_back(table.table, program.cesta / table.file);
    // The files follow while the program goes on; each fault names its file.
    ws.write_dbfs_in_background(files);
}

const std::vector<std::string>& bqn_tags() {
    static const std::vector<std::string> tags = {"kodsko", "icrkoko", "druhsk",
                                                  "vyujaz", "formaz",  "adrobe"};
    return tags;
}

std::optional<std::string> bqn_order(std::string_view tag) {
    // The town tag orders by town and street as one text, each at its full width.
    if (tag == "adrobe")
        return "ORDER BY (\"bqn\".\"adrobe\" || \"bqn\".\"adruli\") COLLATE SK, \"bqn\".rowid";
    const auto& tags = bqn_tags();
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) return std::nullopt;
    return fmt::format("ORDER BY \"bqn\".{} COLLATE SK, \"bqn\".rowid", sql_name(tag));
}

}  // namespace app
