#pragma once
// The workspace: one in-memory SQLite database with a catalogue of dBase field definitions.
//
// Storage of dBase types (see dbf.h for how values are read):
//   C D T M -> TEXT        N F with 0 decimals, L, I -> INTEGER        N F with decimals, Y, B ->
//   REAL
// Texts are stored as read, trailing blanks included. Column names are the field names as stored.
// Table names match without regard to case (SQLite's rule; the catalogue follows it).
// The connection has the collation SK and the functions sk_eq, sk_ne, sk_in (text.h).
// Every value goes in as a bound parameter: write "?" in the SQL, pass the values in params.
//
// create_from_query takes each column's field definition from its source column where the
// column is a plain column of a catalogued table (renamed to the result's name); a computed
// column gets, from the values it holds:
//   all integers (or NULL)     N(18,0)
//   any real among numbers     N(18,d), d = decimals the values need, 1..6
//   texts (or mixed)           C(w), w = longest value in characters, 1..254
//   only NULLs                 C(1)
// A table not made through the workspace (e.g. by exec("CREATE TABLE ...")) gets its field
// definitions the same way the first time they are asked for.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/table/dbf.h"
#include "platform/table/sql.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform::table {

// A table made by statements of its own, for Workspace::build_tables.
struct TableBuild {
    std::string table;
    std::vector<FieldDef> fields;
    CodePage code_page = CodePage::cp1250;
    std::vector<std::string> statements;  // run once the empty table is there; no parameters
    std::filesystem::path source;         // named by a fault that names no file
};

// One row of a result as Workspace::each_row hands it over, read in place: each value costs one
// look-up in the row and no copy. A text stays valid only until the next row. Values convert as
// SQLite converts them: NULL reads as 0 and "", a text as its leading number, a number as its
// text. Values are read unprotected, as only the connection's own thread reads a row (every use
// of the connection holds its lock).
class ResultRow {
  public:
    explicit ResultRow(sqlite3_stmt* stmt) : stmt_(stmt) {}
    bool is_null(int column) const;
    std::int64_t integer(int column) const;
    double number(int column) const;
    std::optional<double> number_or_null(int column) const;
    std::string_view text(int column) const;
    std::optional<std::string_view> text_or_null(int column) const;
    Value value(int column) const;

  private:
    sqlite3_stmt* stmt_;
};

class Workspace {
  public:
    Workspace();  // :memory:, SK collation and comparison functions
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // Loads a .dbf into table, replacing a table of that name. Throws TableError on a bad file.
    void load_dbf(const std::string& table, const std::filesystem::path& file);
    // Loads each table as load_dbf does, in order, decoding the files on several threads.
    // Stops at the first failure, leaving the tables after it unloaded.
    void load_dbfs(const std::vector<std::pair<std::string, std::filesystem::path>>& tables);
    void load(const std::string& table, const DbfData& data);  // same, from memory
    void create_table(const std::string& table, const std::vector<FieldDef>& fields,
                      CodePage code_page = CodePage::cp1250);  // empty; replaces
    void create_from_query(const std::string& table, const std::string& select_sql,
                           const std::vector<Value>& params = {});  // replaces
    void create_from_query(const std::string& table, const Sql& select) {
        create_from_query(table, select.text, select.params);
    }
    void create_from_query(const std::string& table, const char* select_sql) {
        create_from_query(table, std::string(select_sql));
    }
    // Builds each table as create_table and then exec of its statements would, in order, but
    // side by side on private copies of the workspace: the statements see the workspace as it
    // was at the call, and only the built tables are taken over. Stops at the first failure,
    // leaving the tables after it unbuilt.
    void build_tables(const std::vector<TableBuild>& builds);
    // Workspaces for threads of their own that read this one's tables as they are now, read-only,
    // and make tables of their own, which hide a table of the same name read from here. Each
    // knows the field definitions this one knows; none has its queued files. Only the main
    // tables are copied: taken while temporary tables exist, it throws rather than hide them.
    std::vector<std::unique_ptr<Workspace>> snapshots(std::size_t count) const;
    // Runs each read on a thread of its own, against a snapshot of the tables as they are now,
    // and returns when every read is done; the first read to fail, in order, is thrown.
    void read_side_by_side(const std::vector<std::function<void(const Workspace&)>>& reads) const;
    // Replaces each named table with the table of that name in from, as it is there.
    void take_tables(const Workspace& from, const std::vector<std::string>& tables);
    // Appends rows (values in field order) in one transaction.
    void insert(const std::string& table, const std::vector<Row>& rows);

    // Writes table as a .dbf (atomically) in the code page of its source, 1250 by default.
    // A fault that is not the file's own (e.g. no such table) is given the file's name.
    void write_dbf(const std::string& table, const std::filesystem::path& file) const;
    // Writes each table as write_dbf does, in order; a file is written to disk while the next
    // table is encoded. Stops at the first failure, leaving the later files unwritten.
    void write_dbfs(const std::vector<std::pair<std::string, std::filesystem::path>>& tables) const;
    // Writes each table as write_dbfs does, but on a thread of the workspace's own, a few hundred
    // records at a time between the caller's own uses of the workspace, so the caller goes on at
    // once. A table replaced or dropped before its file is complete is not written (its newer
    // content is its maker's to write); a table queued must not be changed in place (INSERT,
    // UPDATE) until it is written. A failure drops the files queued after it and is thrown by
    // the next call of this or of settle_writes().
    void write_dbfs_in_background(
        const std::vector<std::pair<std::string, std::filesystem::path>>& tables);
    // Waits until every queued file is in place; throws the first failure.
    void settle_writes();
    // Drops the queued files; one being written is discarded. Failures are forgotten.
    void cancel_writes() noexcept;
    DbfData data(const std::string& table) const;

    std::vector<Row> query(const std::string& sql, const std::vector<Value>& params = {}) const;
    // The rows that "SELECT <keys>, SUM(<v>), ... GROUP BY <keys>" gives, in one pass over the
    // selection and without sorting it: `select` yields `keys` grouping columns, then the summed
    // ones. Rows whose keys are alike in type and bytes form a group; a group's row holds its
    // keys, then its sums (NULL where it holds no value), the groups in the order first met.
    std::vector<Row> sum_groups(const Sql& select, std::size_t keys) const;
    // Column names of a query's result, in order.
    std::vector<std::string> columns(const std::string& sql) const;
    std::vector<Row> query(const Sql& sql) const { return query(sql.text, sql.params); }
    std::vector<Row> query(const char* sql) const { return query(std::string(sql)); }
    // Hands each row of the result to take, in order, without keeping any.
    void each_row(const Sql& sql, const std::function<void(const ResultRow&)>& take) const;
    void exec(const std::string& sql, const std::vector<Value>& params = {});
    void exec(const Sql& sql) { exec(sql.text, sql.params); }
    void exec(const char* sql) { exec(std::string(sql)); }

    const std::vector<FieldDef>& fields(const std::string& table) const;
    void set_fields(const std::string& table, const std::vector<FieldDef>& fields);  // widths only
    CodePage code_page(const std::string& table) const;
    bool has_table(const std::string& table) const;
    void drop(const std::string& table);  // no error when missing
    std::int64_t count(const std::string& table) const;
    std::vector<std::string> tables() const;

    sqlite3* handle() { return db_; }

  private:
    struct Entry {
        std::vector<FieldDef> fields;
        CodePage code_page = CodePage::cp1250;
        std::uint8_t version = 0x03;
    };
    const Entry& entry(const std::string& table) const;
    // Drops a table of the name and makes an empty one, or renames the main table `filled` to
    // it (the same columns, rows already in place).
    void replace_table(const std::string& table, Entry entry, const std::string& filled = {});

    struct Writer;
    friend struct Writer;
    using Lock = std::lock_guard<std::recursive_mutex>;

    sqlite3* db_ = nullptr;
    mutable std::map<std::string, Entry> catalogue_;  // key: lower-case table name
    // The connection is shared with the writer's thread; every use of it holds this.
    mutable std::recursive_mutex mutex_;
    // Counts the replacements of each table (key: lower-case name), so the writer can tell a
    // table from the one it was asked to write.
    std::map<std::string, std::uint64_t> generation_;
    std::unique_ptr<Writer> writer_;
    // The image a snapshot reads, shared with the other snapshots of its workspace.
    std::shared_ptr<unsigned char> image_;
};

// The group sums of several parts of a selection's rows (sum_groups of each) added up: a row per
// group, the groups in the order first met. Sums of integers are exact and fail on overflow, as
// SUM does; a real makes its sum real.
std::vector<Row> add_group_sums(const std::vector<std::vector<Row>>& pieces, std::size_t keys);

// One table of a join and the name it goes by in the FROM clause.
struct JoinSource {
    std::string table;
    std::string alias;  // empty: the table name
};

// The select list of "all columns of a join": a name several of the tables share stands once per
// table, suffixed _a, _b, _c ... by the table's place among the tables having that name; other
// names stand as they are. E.g. {a(kod,x), b(kod,y)} -> a."kod" AS "kod_a", a."x" AS "x",
// b."kod" AS "kod_b", b."y" AS "y". Names compare without regard to case.
std::string join_select_list(const Workspace& ws, const std::vector<JoinSource>& sources);

// A name quoted for SQL text (table and column names only; values are always bound).
std::string sql_name(std::string_view name);

}  // namespace platform::table
