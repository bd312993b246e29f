/*
 * Keeps tables in a private in-memory SQLite database and moves them between it, dBase files and
 * callers. catalogue_ holds the dBase description that SQLite's schema lacks, and entry brings it
 * into line with the actual columns on demand. Bulk loads, builds and writes share work among
 * threads by giving each worker a connection of its own, and pass tables between connections as
 * database images. Replacing a table runs inside a savepoint. Background writes read in short
 * chunks under mutex_ and give up when generation_ shows that the table was replaced or dropped.
 */
#include "platform/table/workspace.h"

#include <fmt/format.h>
#include <sqlite3.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <limits>
#include <optional>
#include <thread>

#include "platform/table/codec.h"
#include "platform/table/encoder.h"
#include "platform/table/faults.h"
#include "platform/table/text.h"

namespace platform::table {

namespace {

// Folds ASCII letters only, as SQLite does when it compares table and column names, so the result
// can serve as the key of catalogue_ and generation_.
std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// Freed memory goes back to the system once workers or a workspace are done, rather than staying
// with their allocator arenas for the rest of the run.
struct ReleaseFreedMemory {
    ~ReleaseFreedMemory() {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    }
};

// Must be called before db is used again, as sqlite3_errmsg describes the most recent call.
TableError sql_error(sqlite3* db, std::string_view sql) {
    return TableError(fmt::format(fault::sql_failed, sqlite3_errmsg(db), sql));
}

// Owns one prepared statement and throws a TableError when preparing, binding or stepping fails.
// It cannot be copied, since two objects would finalize the same stmt_.
class Statement {
  public:
    // Compiles only the first statement of sql; tail, when given, receives the position after it,
    // which lets exec walk through several. Text that holds only blanks or comments gives a null
    // stmt_, seen through empty().
    Statement(sqlite3* db, std::string_view sql, const char** tail = nullptr) : db_(db) {
        const char* end = nullptr;
        // On failure SQLite sets stmt_ to null, so nothing is lost although the destructor does
        // not run after a throw from here.
        if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, &end) !=
            SQLITE_OK)
            throw sql_error(db, sql);
        if (tail) *tail = end;
        sql_ = sql.substr(0, static_cast<std::size_t>(end - sql.data()));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return stmt_; }
    bool empty() const { return stmt_ == nullptr; }

    // Texts are bound without a copy: v must live until the statement is reset.
    void bind(int index, const Value& v) {
        int rc = SQLITE_OK;
        if (auto i = std::get_if<std::int64_t>(&v))
            rc = sqlite3_bind_int64(stmt_, index, *i);
        else if (auto d = std::get_if<double>(&v))
            rc = sqlite3_bind_double(stmt_, index, *d);
        else if (auto s = std::get_if<std::string>(&v))
            rc = sqlite3_bind_text(stmt_, index, s->data(), static_cast<int>(s->size()),
                                   SQLITE_STATIC);
        else
            rc = sqlite3_bind_null(stmt_, index);
        if (rc != SQLITE_OK) throw sql_error(db_, sql_);
    }
    void bind_all(const std::vector<Value>& params) {
        const int wanted = sqlite3_bind_parameter_count(stmt_);
        // SQLite treats an unbound parameter as NULL and would run on quietly, so the counts must
        // match exactly.
        if (wanted != static_cast<int>(params.size()))
            throw TableError(fmt::format(fault::sql_parameters, params.size(), wanted, sql_));
        for (std::size_t i = 0; i < params.size(); ++i) bind(static_cast<int>(i) + 1, params[i]);
    }
    // True while a row is there.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw sql_error(db_, sql_);
    }
    // Clearing the bindings also drops the pointers to texts bound without a copy. Loops that bind
    // every parameter again for the next row call sqlite3_reset alone.
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    // Copies the cell, so the Value stays valid after the next step. A blob falls under default
    // and comes back as a string of its bytes.
    Value column(int i) const {
        switch (sqlite3_column_type(stmt_, i)) {
            case SQLITE_INTEGER:
                return sqlite3_column_int64(stmt_, i);
            case SQLITE_FLOAT:
                return sqlite3_column_double(stmt_, i);
            case SQLITE_NULL:
                return std::monostate{};
            default: {
                // The text is fetched before its length, as sqlite3_column_text may convert the
                // cell and so change the byte count.
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
                return std::string(p ? p : "",
                                   static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)));
            }
        }
    }

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::string_view sql_;
};

// The counterpart of Statement::column without a copy: c.s points into SQLite's memory and holds
// only until the statement is stepped, reset or finalized.
detail::Cell column_cell(sqlite3_stmt* stmt, int i) {
    detail::Cell c;
    switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            c.kind = detail::Cell::Kind::integer;
            c.i = sqlite3_column_int64(stmt, i);
            break;
        case SQLITE_FLOAT:
            c.kind = detail::Cell::Kind::real;
            c.d = sqlite3_column_double(stmt, i);
            break;
        case SQLITE_NULL:
            break;
        default: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            c.kind = detail::Cell::Kind::text;
            c.s = std::string_view(p ? p : "",
                                   static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
        }
    }
    return c;
}

std::string column_list(const std::vector<FieldDef>& fields) {
    std::string list;
    for (const FieldDef& f : fields) list += (list.empty() ? "" : ", ") + sql_name(f.name);
    return list;
}

// Encodes the rows of table into encoder straight from their columns: every row, or those whose
// rowid lies in [range.first, range.second].
void encode_rows(sqlite3* db, const std::string& table, const std::vector<FieldDef>& fields,
                 const std::optional<std::pair<std::int64_t, std::int64_t>>& range,
                 detail::DbfEncoder& encoder) {
    std::string sql = "SELECT " + column_list(fields) + " FROM " + sql_name(table);
    if (range) sql += " WHERE rowid BETWEEN ? AND ?";
    Statement select(db, sql);
    if (range) {
        sqlite3_bind_int64(select.get(), 1, range->first);
        sqlite3_bind_int64(select.get(), 2, range->second);
    }
    // One buffer serves every row, as add is called before the next step replaces the texts the
    // cells point to.
    std::vector<detail::Cell> cells(fields.size());
    const int n = static_cast<int>(fields.size());
    while (select.step()) {
        for (int i = 0; i < n; ++i)
            cells[static_cast<std::size_t>(i)] = column_cell(select.get(), i);
        encoder.add(cells.data(), cells.size());
    }
}

// Runs SQL of one or more statements without parameters; sqlite3_exec stops at the first that
// fails.
void run(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        TableError e(fmt::format(fault::sql_failed, message ? message : "?", sql));
        sqlite3_free(message);
        throw e;
    }
}

// All-or-nothing changes, nested safely inside a caller's transaction.
class Savepoint {
  public:
    // Savepoints of one name may nest, and ROLLBACK TO and RELEASE act on the innermost. load
    // relies on this, as it holds one while insert opens another.
    explicit Savepoint(sqlite3* db) : db_(db) { run(db_, "SAVEPOINT sk_change"); }
    // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE has to follow. run
    // is avoided here because it could throw from a destructor.
    ~Savepoint() {
        if (!done_) {
            sqlite3_exec(db_, "ROLLBACK TO sk_change", nullptr, nullptr, nullptr);
            sqlite3_exec(db_, "RELEASE sk_change", nullptr, nullptr, nullptr);
        }
    }
    // done_ is set only after RELEASE has succeeded; if run throws, the destructor still rolls
    // back.
    void commit() {
        run(db_, "RELEASE sk_change");
        done_ = true;
    }

  private:
    sqlite3* db_;
    bool done_ = false;
};

// Picks the SQLite type of a dBase field: 'N' with 0 decimals is INTEGER and with 2 is REAL, while
// types not listed become TEXT. Inference::is_numeric reads these names back when a column holds
// no values, so the two must agree.
const char* storage_type(const FieldDef& f) {
    switch (f.type) {
        case 'N':
        case 'F':
            return f.decimals == 0 ? "INTEGER" : "REAL";
        case 'L':
        case 'I':
            return "INTEGER";
        case 'Y':
        case 'B':
            return "REAL";
        default:
            return "TEXT";
    }
}

// Field definition of a computed column, from the values it holds.
class Inference {
  public:
    // Widens the running maxima by one value; result later turns them into a field. NULLs leave no
    // trace, so a column of NULLs looks like an empty one.
    void add(sqlite3_value* v) {
        switch (sqlite3_value_type(v)) {
            case SQLITE_NULL:
                return;
            case SQLITE_INTEGER:
                any_number_ = true;
                number_chars_ =
                    std::max(number_chars_, std::to_string(sqlite3_value_int64(v)).size());
                return;
            case SQLITE_FLOAT: {
                any_number_ = any_real_ = true;
                // At most six decimals count. 2.5 prints as "2.500000" and is cut to "2.5", one
                // decimal; 3.0 is cut to "3.", no decimals, as the loop stops at the point. result
                // raises that to one.
                std::string t = fmt::format("{:.6f}", sqlite3_value_double(v));
                while (t.back() == '0') t.pop_back();
                const std::size_t dot = t.find('.');
                decimals_ = std::max(decimals_, static_cast<int>(t.size() - dot - 1));
                number_chars_ = std::max(number_chars_, t.size());
                return;
            }
            default: {
                any_text_ = true;
                const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
                text_chars_ =
                    std::max(text_chars_,
                             detail::utf8_length(std::string_view(
                                 p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v)))));
            }
        }
    }
    // One text value makes the whole column 'C', wide enough for its longest number too and kept
    // between 1 and 254. Without any values the declared type decides, and a type that is not
    // numeric also gives 'C'.
    FieldDef result(const std::string& name, const char* declared) const {
        if (any_text_ || (!any_number_ && !is_numeric(declared))) {
            const std::size_t w = std::max(text_chars_, any_number_ ? number_chars_ : 0);
            return {name, 'C', static_cast<int>(std::clamp<std::size_t>(w, 1, 254)), 0};
        }
        // With no numbers seen, a declared "REAL" gives N 18 with one decimal, while "INTEGER"
        // gives N 18 with none.
        const bool real = any_real_ || (!any_number_ && lower(declared ? declared : "") == "real");
        return {name, 'N', 18, real ? std::clamp(decimals_, 1, 6) : 0};
    }

  private:
    // Looks for parts of the name, so "INTEGER", "BIGINT" and "DOUBLE PRECISION" all count. A null
    // or empty type, as a computed column has, does not.
    static bool is_numeric(const char* declared) {
        const std::string d = lower(declared ? declared : "");
        return d.find("int") != std::string::npos || d == "real" || d == "numeric" ||
               d.find("doub") != std::string::npos || d.find("floa") != std::string::npos;
    }
    bool any_text_ = false, any_number_ = false, any_real_ = false;
    std::size_t text_chars_ = 0, number_chars_ = 0;
    int decimals_ = 0;
};

// Two columns and two rows end in VALUES (?,?),(?,?). The parameters are numbered row by row,
// which is the order in which insert_records binds them.
std::string insert_sql(const std::string& table, std::size_t columns, std::size_t rows = 1) {
    std::string row = "(";
    for (std::size_t i = 0; i < columns; ++i) row += i ? ",?" : "?";
    row += ")";
    std::string sql = "INSERT INTO " + sql_name(table) + " VALUES ";
    for (std::size_t r = 0; r < rows; ++r) sql += (r ? "," : "") + row;
    return sql;
}

// Compare callbacks and SQL functions of the text rules.
int sk_collation(void*, int n1, const void* a, int n2, const void* b) {
    return sk_compare(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(n1)),
                      std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(n2)));
}

// sqlite3_value_text has to come before sqlite3_value_bytes, as it may turn a number into text and
// so set the length.
std::string_view text_of(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return {p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v))};
}

bool is_number(sqlite3_value* v) {
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// 1/0, or nullopt when either side is NULL.
std::optional<bool> values_equal(sqlite3_value* a, sqlite3_value* b) {
    if (sqlite3_value_type(a) == SQLITE_NULL || sqlite3_value_type(b) == SQLITE_NULL)
        return std::nullopt;
    if (is_number(a) && is_number(b)) {
        // Two integers are compared as int64, because large ones would lose digits as doubles.
        if (sqlite3_value_type(a) == SQLITE_INTEGER && sqlite3_value_type(b) == SQLITE_INTEGER)
            return sqlite3_value_int64(a) == sqlite3_value_int64(b);
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    }
    // A number against a text is compared by its text form and the prefix rule, so 12 equals both
    // '12' and '123'.
    return query_equal(text_of(a), text_of(b));
}

void sk_eq_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto r = values_equal(argv[0], argv[1]);
    if (r)
        sqlite3_result_int(ctx, *r ? 1 : 0);
    else
        sqlite3_result_null(ctx);
}

void sk_ne_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto r = values_equal(argv[0], argv[1]);
    if (r)
        sqlite3_result_int(ctx, *r ? 0 : 1);
    else
        sqlite3_result_null(ctx);
}

void sk_in_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // The function is registered with -1, any number of arguments, so SQLite does not check the
    // count itself.
    if (argc < 2) {
        sqlite3_result_error(ctx, fault::sk_in_arguments, -1);
        return;
    }
    // An unknown result does not end the loop, as a later argument may still be equal: sk_in('a',
    // NULL, 'a') gives 1.
    bool unknown = false;
    for (int i = 1; i < argc; ++i) {
        const auto r = values_equal(argv[0], argv[i]);
        if (!r)
            unknown = true;
        else if (*r) {
            sqlite3_result_int(ctx, 1);
            return;
        }
    }
    if (unknown)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int(ctx, 0);
}

// Gives the text between the parentheses of CREATE TABLE. Parallel loads and builds use it on both
// connections, which keeps the columns identical for their INSERT ... SELECT *.
std::string column_definitions(const std::vector<FieldDef>& fields) {
    std::string columns;
    for (const FieldDef& f : fields)
        columns += (columns.empty() ? "" : ", ") + sql_name(f.name) + " " + storage_type(f);
    return columns;
}

// The collation SK and the comparison functions, on every connection that reads our tables.
bool register_text_rules(sqlite3* db) {
    // DETERMINISTIC promises equal results for equal arguments, and SQLite may reuse a result on
    // the strength of it. A function that depends on anything else must not share these flags.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    struct Function {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    static constexpr Function functions[] = {
        {"sk_eq", 2, sk_eq_function}, {"sk_ne", 2, sk_ne_function}, {"sk_in", -1, sk_in_function}};
    bool ok = sqlite3_create_collation_v2(db, "SK", SQLITE_UTF8, nullptr, sk_collation, nullptr) ==
              SQLITE_OK;
    for (const Function& f : functions)
        ok = ok && sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr,
                                              nullptr, nullptr) == SQLITE_OK;
    return ok;
}

}  // namespace

// Makes any name usable as an SQL identifier, keywords and blanks included. A quote inside is
// doubled, so a"b becomes "a""b".
std::string sql_name(std::string_view name) {
    std::string r = "\"";
    for (char c : name) r += c == '"' ? std::string("\"\"") : std::string(1, c);
    return r + "\"";
}

// A workspace belongs to one thread at a time, so the connection needs no mutex of its own.
Workspace::Workspace() {
    // Memory statistics cost a global mutex on every allocation; nothing reads them. Only
    // possible before the library starts, so later calls are refused harmlessly.
    static const int no_statistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)no_statistics;
    if (sqlite3_open_v2(":memory:", &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails, and that has to be
        // closed too.
        sqlite3_close(db_);
        throw TableError(fault::cannot_open_database);
    }
    // A private database in memory: temporary tables and sorts stay in memory too, and nothing
    // waits for a disk. The journal stays, as savepoints roll back through it.
    sqlite3_exec(
        db_, "PRAGMA temp_store = MEMORY; PRAGMA synchronous = OFF; PRAGMA cache_size = -262144",
        nullptr, nullptr, nullptr);
    // A misspelt "column" must be an error, never a text literal that matches nothing.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    const bool ok = register_text_rules(db_);
    if (!ok) {
        // The destructor does not run for a constructor that throws, so the connection is closed
        // here.
        sqlite3_close(db_);
        throw TableError(fault::cannot_register_rules);
    }
}

// The writer goes first, as its thread reads through db_: cancel_writes stops the job under way,
// and resetting writer_ joins the thread before the connection closes.
Workspace::~Workspace() {
    cancel_writes();
    writer_.reset();
    sqlite3_close(db_);
    ReleaseFreedMemory{};
}

// Drops any table of the name, makes an empty one in main and records e as its description; the
// caller inserts the rows. Callers wrap it in a Savepoint, so the drop is undone when a later step
// fails.
void Workspace::replace_table(const std::string& table, Entry e) {
    // Callers already hold this lock, so mutex_ must let one thread lock it repeatedly.
    const Lock lock(mutex_);
    // Background jobs queued for the old table compare this number in Writer::current and give up
    // once it has changed.
    ++generation_[lower(table)];
    // Named in their schema, as a database attached for loading may hold a table of that name.
    // A temporary table of the name goes first, as an unqualified name would find it first.
    Statement in_temp(db_,
                      "SELECT 1 FROM sqlite_temp_schema WHERE type = 'table' AND name = ? "
                      "COLLATE NOCASE");
    // bind keeps only a pointer to the text, so the Value has to be a local that outlives the
    // step.
    const Value name = table;
    in_temp.bind(1, name);
    const char* schema = in_temp.step() ? "temp." : "main.";
    // Ends the read of the schema; a statement still in the middle of its rows would make the DROP
    // below fail as locked.
    in_temp.reset();
    run(db_, "DROP TABLE IF EXISTS " + std::string(schema) + sql_name(table));
    run(db_, "CREATE TABLE main." + sql_name(table) + " (" + column_definitions(e.fields) + ")");
    // Moved only at the end, after column_definitions has read e.fields and both SQL steps have
    // succeeded.
    catalogue_[lower(table)] = std::move(e);
}

namespace {

// Inserts the records of reader into table, several rows per statement, which spares the
// statement's start-up per row.
void insert_records(sqlite3* db, const std::string& table, DbfReader& reader) {
    const std::size_t width = reader.fields().size();
    // Keeps the parameters of one statement at 30000 or fewer, below SQLite's usual limit: 20
    // columns give 32 rows and 640 parameters, 2000 columns give 15 rows and 30000.
    const std::size_t per_statement = std::clamp<std::size_t>(30000 / width, 1, 32);
    Statement insert_one(db, insert_sql(table, width));
    Statement insert_many(db, insert_sql(table, width, per_statement));
    // The same rows are refilled for each batch. Their texts are bound without a copy, so
    // reader.next may touch them only after the insert has stepped and been reset.
    std::vector<Row> rows(per_statement);
    for (;;) {
        std::size_t n = 0;
        while (n < per_statement && reader.next(rows[n])) ++n;
        // A short batch means that the reader is at its end. With 32 rows a statement, 70 records
        // take two full batches and then six single inserts; 64 records leave a last pass with n =
        // 0, which only returns.
        if (n == per_statement) {
            int index = 1;
            for (const Row& row : rows)
                for (const Value& v : row) insert_many.bind(index++, v);
            insert_many.step();
            sqlite3_reset(insert_many.get());
            continue;
        }
        for (std::size_t r = 0; r < n; ++r) {
            int index = 1;
            for (const Value& v : rows[r]) insert_one.bind(index++, v);
            insert_one.step();
            sqlite3_reset(insert_one.get());
        }
        return;
    }
}

// Threads for jobs side by side: one a job, as many as the cores, at most eight.
std::size_t worker_count(std::size_t jobs) {
    // hardware_concurrency may return 0 when the number is unknown, which the clamp turns into 1.
    // No jobs give no workers.
    return std::min(jobs, std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8));
}

// Records of one part of a table, loaded into a private database on a worker thread and
// handed over as the database's image.
struct PartImage {
    unsigned char* bytes = nullptr;  // from sqlite3_malloc
    sqlite3_int64 size = 0;

    PartImage() = default;
    // Leaves other with a null pointer, so the buffer is freed once only.
    PartImage(PartImage&& other) noexcept
        : bytes(std::exchange(other.bytes, nullptr)), size(other.size) {}
    PartImage& operator=(PartImage&& other) noexcept {
        std::swap(bytes, other.bytes);
        size = other.size;
        return *this;
    }
    ~PartImage() { sqlite3_free(bytes); }
    // Gives up ownership. The callers pass the bytes to sqlite3_deserialize with FREEONCLOSE,
    // which frees them even when the call fails.
    unsigned char* release() { return std::exchange(bytes, nullptr); }
};

constexpr const char* part_table = "part";

// Runs on a worker thread with a connection of its own, so it needs neither the workspace's
// connection nor mutex_. The finished table leaves as an image of the whole scratch database.
PartImage load_part(DbfReader reader, const std::string& columns) {
    sqlite3* db = nullptr;
    // Holds a reference, as db is still null here and is set by the open below; closing a null
    // connection does nothing.
    struct Closer {
        sqlite3*& db;
        ~Closer() { sqlite3_close(db); }
    } closer{db};
    if (sqlite3_open_v2(":memory:", &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        throw TableError(fault::cannot_open_database);
    // A scratch database: a failure throws it away whole, so it needs no journal.
    run(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
    run(db, fmt::format("CREATE TABLE {} ({})", sql_name(part_table), columns));
    // Without this each INSERT would be a transaction of its own.
    run(db, "BEGIN");
    insert_records(db, part_table, reader);
    run(db, "COMMIT");
    PartImage image;
    // With flags 0 SQLite returns a copy from its own allocator, so the image outlives the
    // connection that closer closes.
    image.bytes = sqlite3_serialize(db, "main", &image.size, 0);
    if (!image.bytes) throw TableError(fault::out_of_memory);
    return image;
}

// Parts of about this many bytes keep every core busy on a few large tables.
constexpr std::size_t part_bytes = 256 * 1024;

// Decodes the parts on a few threads; take() hands them out in order as they are ready.
class PartLoader {
  public:
    // One part to decode. The loading thread fills reader and columns before the loader starts, a
    // worker answers through result, and the loading thread reads ready. ready is made from result
    // and so must be declared after it.
    struct Task {
        std::optional<DbfReader> reader;
        std::string columns;
        std::promise<PartImage> result;
        std::future<PartImage> ready = result.get_future();
    };

    // The tasks stay in place (the vector does not grow) while the loader lives.
    explicit PartLoader(std::vector<Task>& tasks) : tasks_(tasks) {
        // The threads start in the constructor's body, when next_ and stop_ already have their
        // values.
        for (std::size_t t = 0; t < worker_count(tasks_.size()); ++t)
            workers_.emplace_back([this] { work(); });
    }
    // Parts not yet begun are skipped, while those under way are finished before the join returns.
    // The loader must therefore be destroyed before the tasks it refers to.
    ~PartLoader() {
        stop_ = true;
        for (std::thread& w : workers_) w.join();
    }
    PartLoader(const PartLoader&) = delete;
    PartLoader& operator=(const PartLoader&) = delete;

  private:
    void work() {
        // stop_ is tested before an index is claimed, and the atomic next_++ gives each index to a
        // single worker.
        for (std::size_t i; !stop_ && (i = next_++) < tasks_.size();) {
            Task& task = tasks_[i];
            try {
                task.result.set_value(load_part(std::move(*task.reader), task.columns));
            } catch (...) {
                // The exception travels to whoever calls ready.get(); one that escaped the thread
                // would end the program.
                task.result.set_exception(std::current_exception());
            }
        }
    }

    std::vector<Task>& tasks_;
    std::atomic<std::size_t> next_ = 0;
    std::atomic<bool> stop_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace

void Workspace::load_dbf(const std::string& table, const std::filesystem::path& file) {
    load_dbfs({{table, file}});
}

// Opens the files, cuts their records into tasks, and then either inserts each table directly or
// merges the parts that a PartLoader decodes. Tables are replaced in the order given, and a fault
// is thrown at its table's turn, after the tables before it have been loaded.
void Workspace::load_dbfs(
    const std::vector<std::pair<std::string, std::filesystem::path>>& tables) {
    const Lock lock(mutex_);
    const ReleaseFreedMemory release;  // last, after the workers
    // The files are read first, each fault kept for its turn; the parts are decoded on workers
    // while this thread gathers them into the workspace in order.
    struct Source {
        std::optional<DbfReader> reader;
        std::exception_ptr fault;
        // The parts of this source are the elements of the shared task list from first_task on, in
        // record order.
        std::size_t first_task = 0, tasks = 0;
    };
    std::vector<Source> sources(tables.size());
    std::vector<PartLoader::Task> tasks;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        Source& source = sources[i];
        try {
            source.reader.emplace(tables[i].second);
        } catch (...) {
            source.fault = std::current_exception();
            continue;
        }
        const DbfReader& reader = *source.reader;
        // Starts at 1 for the deletion mark that precedes the fields in each dBase record.
        std::size_t record_length = 1;
        for (const FieldDef& f : reader.fields())
            record_length += static_cast<std::size_t>(f.width);
        // Records of 100 bytes give 2621 records a part. The floor of 64 keeps very long records
        // from making tiny parts.
        const auto per_part =
            static_cast<std::int64_t>(std::max<std::size_t>(part_bytes / record_length, 64));
        const std::string columns = column_definitions(reader.fields());
        source.first_task = tasks.size();
        // A file without records gets no tasks; its table is still made below, without rows.
        for (std::int64_t first = 0; first < reader.stored_count(); first += per_part) {
            PartLoader::Task& task = tasks.emplace_back();
            task.reader.emplace(reader.part(first, first + per_part));
            task.columns = columns;
        }
        source.tasks = tasks.size() - source.first_task;
    }

    // A database can be attached only outside a transaction; inside a caller's one, and for
    // tables too small to share out, each table is read on this thread.
    const bool parallel =
        tasks.size() > 1 && sqlite3_get_autocommit(db_) != 0 &&
        sqlite3_exec(db_, "ATTACH ':memory:' AS sk_load", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!parallel) {
        // Drops the readers of the parts, as each table is now read whole through its source's
        // reader.
        tasks.clear();
        for (std::size_t i = 0; i < tables.size(); ++i) {
            if (sources[i].fault) std::rethrow_exception(sources[i].fault);
            DbfReader& reader = *sources[i].reader;
            Savepoint change(db_);
            catalogue_.erase(lower(tables[i].first));
            replace_table(tables[i].first, {reader.fields(), reader.code_page(), reader.version()});
            insert_records(db_, tables[i].first, reader);
            change.commit();
        }
        return;
    }
    // Declared before loader, so it runs after the workers are joined, on return and on an
    // exception alike. Detaching also frees the last image, which sk_load owns.
    struct Detach {
        sqlite3* db;
        ~Detach() { sqlite3_exec(db, "DETACH sk_load", nullptr, nullptr, nullptr); }
    } detach{db_};
    PartLoader loader(tasks);

    const std::string loading = sql_name("sk_loading");
    for (std::size_t i = 0; i < tables.size(); ++i) {
        Source& source = sources[i];
        if (source.fault) std::rethrow_exception(source.fault);
        const DbfReader& reader = *source.reader;
        const std::string& table = tables[i].first;
        const std::string columns = column_definitions(reader.fields());
        // The parts gather in a table of their own, so the table being replaced stays whole until
        // the last part has arrived.
        run(db_, "DROP TABLE IF EXISTS main." + loading);
        run(db_, "CREATE TABLE main." + loading + " (" + columns + ")");
        try {
            for (std::size_t k = 0; k < source.tasks; ++k) {
                // Waits for the worker that has this part; a fault in load_part is thrown here.
                PartImage image = tasks[source.first_task + k].ready.get();
                const sqlite3_int64 size = image.size;
                // SQLite refuses to replace a database that is in a read transaction. The INSERT
                // below must therefore commit by itself, outside any savepoint, before the next
                // part can go in.
                if (sqlite3_deserialize(
                        db_, "sk_load", image.release(), size, size,
                        SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
                    throw sql_error(db_, "deserialize");
                // The same columns on both sides: SQLite copies the records as they are.
                run(db_, fmt::format("INSERT INTO main.{} SELECT * FROM sk_load.{}", loading,
                                     sql_name(part_table)));
            }
            // The savepoint covers the exchange alone: the old table goes, the new one is filled
            // and the gathering table is dropped, or none of this happens.
            Savepoint change(db_);
            catalogue_.erase(lower(table));
            replace_table(table, {reader.fields(), reader.code_page(), reader.version()});
            run(db_,
                fmt::format("INSERT INTO main.{} SELECT * FROM main.{}", sql_name(table), loading));
            run(db_, "DROP TABLE main." + loading);
            change.commit();
            source.reader.reset();  // the file's bytes, no longer needed
        } catch (...) {
            // The savepoint has been undone by now, so the gathering table may be back.
            // sqlite3_exec is used so that a failed cleanup cannot take the place of the exception
            // being passed on.
            sqlite3_exec(db_, ("DROP TABLE IF EXISTS main." + loading).c_str(), nullptr, nullptr,
                         nullptr);
            throw;
        }
    }
}

namespace {

// A private connection to a database image, with the text rules: on the image itself, read-only,
// or on a writable copy of it.
sqlite3* open_image(unsigned char* image, sqlite3_int64 size, bool writable) {
    unsigned char* data = image;
    if (writable) {
        // Read-only connections can share one image, but a writable one needs a copy. It comes
        // from SQLite's allocator because FREEONCLOSE frees it and RESIZEABLE may grow it that
        // way.
        data = static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(size)));
        if (!data) throw TableError(fault::out_of_memory);
        std::memcpy(data, image, static_cast<std::size_t>(size));
    }
    sqlite3* db = nullptr;
    const unsigned flags = writable ? SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE
                                    : SQLITE_DESERIALIZE_READONLY;
    const bool ok =
        sqlite3_open_v2(":memory:", &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK &&
        sqlite3_deserialize(db, "main", data, size, size, flags) == SQLITE_OK;
    if (!ok) {
        if (!db && writable) sqlite3_free(data);
        sqlite3_close(db);
        throw TableError(fault::cannot_open_database);
    }
    sqlite3_exec(db, "PRAGMA temp_store = MEMORY; PRAGMA journal_mode = OFF", nullptr, nullptr,
                 nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    if (!register_text_rules(db)) {
        sqlite3_close(db);
        throw TableError(fault::cannot_register_rules);
    }
    return db;
}

}  // namespace

// Makes each table by running its statements. In parallel each build sees the workspace as it was
// before the call and not the results of the others, while on this thread later builds see earlier
// ones. Builds handed over together must therefore not depend on each other.
void Workspace::build_tables(const std::vector<TableBuild>& builds) {
    const Lock lock(mutex_);
    const ReleaseFreedMemory release;  // last, after the workers
    // Puts the source's name on an error. A TableError that already names a file, or for which
    // there is no source, passes unchanged.
    auto named = [](const std::filesystem::path& source, const std::exception& error) {
        auto* table_error = dynamic_cast<const TableError*>(&error);
        if (table_error && (!table_error->file().empty() || source.empty())) return *table_error;
        return TableError(source, table_error ? table_error->fault() : error.what());
    };
    auto build_here = [&](const TableBuild& b) {
        try {
            create_table(b.table, b.fields, b.code_page);
            for (const std::string& sql : b.statements) exec(sql);
        } catch (const std::exception& error) {
            throw named(b.source, error);
        }
    };
    // A database can be attached only outside a transaction.
    const bool parallel =
        builds.size() > 1 && sqlite3_get_autocommit(db_) != 0 &&
        sqlite3_exec(db_, "ATTACH ':memory:' AS sk_load", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!parallel) {
        for (const TableBuild& b : builds) build_here(b);
        return;
    }
    struct Detach {
        sqlite3* db;
        ~Detach() { sqlite3_exec(db, "DETACH sk_load", nullptr, nullptr, nullptr); }
    } detach{db_};
    // Tells which builds replace a table already in main, as only these need a writable copy of
    // the image. It is complete before the workers start, and they only read it.
    std::vector<bool> replaces;
    for (const TableBuild& b : builds) {
        Statement in_main(db_,
                          "SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = ? "
                          "COLLATE NOCASE");
        const Value name = b.table;
        in_main.bind(1, name);
        replaces.push_back(in_main.step());
    }
    sqlite3_int64 image_size = 0;
    // One image serves all workers. free_image is declared before join, so the image is freed only
    // after the threads have ended.
    unsigned char* image = sqlite3_serialize(db_, "main", &image_size, 0);
    if (!image) throw TableError(fault::out_of_memory);
    struct Free {
        unsigned char* p;
        ~Free() { sqlite3_free(p); }
    } free_image{image};

    // Each build runs on its own connection; this thread takes the tables over in order.
    struct Result {
        std::promise<PartImage> promise;
        std::future<PartImage> ready = promise.get_future();
    };
    std::vector<Result> results(builds.size());
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> stop = false;
    // Claims builds one by one through next and answers each through results[i], with an image or
    // with an exception. stop ends the claiming early.
    auto work = [&] {
        for (std::size_t i; !stop && (i = next++) < builds.size();) {
            const TableBuild& b = builds[i];
            try {
                // The table is made in a database of its own, so only it is handed back; a
                // table of its name in the workspace must go first, from a copy of its own.
                sqlite3* db = open_image(image, image_size, replaces[i]);
                struct Closer {
                    sqlite3* db;
                    ~Closer() { sqlite3_close(db); }
                } closer{db};
                // SQLite searches main before attached databases, so with the old table left there
                // the statements would find it instead of the new one in sk_built.
                if (replaces[i]) run(db, "DROP TABLE main." + sql_name(b.table));
                run(db, "ATTACH ':memory:' AS sk_built");
                run(db, "CREATE TABLE sk_built." + sql_name(b.table) + " (" +
                            column_definitions(b.fields) + ")");
                for (const std::string& sql : b.statements) run(db, sql);
                PartImage built;
                built.bytes = sqlite3_serialize(db, "sk_built", &built.size, 0);
                if (!built.bytes) throw TableError(fault::out_of_memory);
                results[i].promise.set_value(std::move(built));
            } catch (const std::exception& error) {
                results[i].promise.set_exception(std::make_exception_ptr(named(b.source, error)));
            }
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < worker_count(builds.size()); ++t) workers.emplace_back(work);
    // When the loop below throws, this stops the claiming and waits, so no thread still uses
    // results, next or the image when they are destroyed.
    struct Join {
        std::vector<std::thread>& workers;
        std::atomic<bool>& stop;
        ~Join() {
            stop = true;
            for (std::thread& w : workers) w.join();
        }
    } join{workers, stop};

    for (std::size_t i = 0; i < builds.size(); ++i) {
        const TableBuild& b = builds[i];
        // Results are taken in the order of builds, whichever is ready first. A fault is thrown
        // here and leaves the tables before it replaced.
        PartImage built = results[i].ready.get();
        const sqlite3_int64 size = built.size;
        // Frees the image of the round before and puts this one in its place. That round's
        // savepoint is closed by now, so sk_load is no longer being read.
        if (sqlite3_deserialize(db_, "sk_load", built.release(), size, size,
                                SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) !=
            SQLITE_OK)
            throw named(b.source, sql_error(db_, "deserialize"));
        Savepoint change(db_);
        catalogue_.erase(lower(b.table));
        replace_table(b.table, {b.fields, b.code_page, 0x03});
        // The same columns on both sides: SQLite copies the records as they are.
        run(db_, fmt::format("INSERT INTO main.{0} SELECT * FROM sk_load.{0}", sql_name(b.table)));
        change.commit();
    }
}

// The outer savepoint covers the replacement and the rows together, so records that do not fit
// bring the old table back.
void Workspace::load(const std::string& table, const DbfData& data) {
    const Lock lock(mutex_);
    Savepoint change(db_);
    catalogue_.erase(lower(table));
    replace_table(table, {data.fields, data.code_page, data.version});
    insert(table, data.records);
    change.commit();
}

void Workspace::create_table(const std::string& table, const std::vector<FieldDef>& fields,
                             CodePage code_page) {
    const Lock lock(mutex_);
    Savepoint change(db_);
    catalogue_.erase(lower(table));
    replace_table(table, {fields, code_page, 0x03});
    change.commit();
}

void Workspace::insert(const std::string& table, const std::vector<Row>& rows) {
    const Lock lock(mutex_);
    const std::size_t width = fields(table).size();
    Savepoint change(db_);
    // Declared after change, so that it is finalized before a rollback when a row fails.
    Statement insert(db_, insert_sql(table, width));
    for (const Row& row : rows) {
        // sqlite3_reset keeps the bindings, so a shorter row would silently take over the last
        // values of the row before it.
        if (row.size() != width)
            throw TableError(fmt::format(fault::row_size, row.size(), table, width));
        for (std::size_t i = 0; i < row.size(); ++i) insert.bind(static_cast<int>(i) + 1, row[i]);
        insert.step();
        sqlite3_reset(insert.get());
    }
    change.commit();
}

// Makes a table from the result of a selection. A column taken straight from a table in catalogue_
// carries its field definition over, and a computed one gets its definition from Inference. The
// whole result is held in memory before the table is made.
void Workspace::create_from_query(const std::string& table, const std::string& select_sql,
                                  const std::vector<Value>& params) {
    const Lock lock(mutex_);
    Statement select(db_, select_sql);
    select.bind_all(params);
    const int n = sqlite3_column_count(select.get());
    // A statement without result columns, such as an UPDATE, is refused before its first step, so
    // it has changed nothing.
    if (n == 0) throw TableError(fmt::format(fault::not_a_selection, select_sql));

    std::vector<std::optional<FieldDef>> carried(static_cast<std::size_t>(n));
    std::vector<std::string> names(static_cast<std::size_t>(n));
    std::vector<std::string> declared(static_cast<std::size_t>(n));
    std::optional<CodePage> code_page;
    for (int i = 0; i < n; ++i) {
        names[static_cast<std::size_t>(i)] = sqlite3_column_name(select.get(), i);
        const char* decl = sqlite3_column_decltype(select.get(), i);
        declared[static_cast<std::size_t>(i)] = decl ? decl : "";
        // SQLite names no origin for an expression, so such a column stays without a carried
        // definition and is left to Inference.
        const char* origin_table = sqlite3_column_table_name(select.get(), i);
        const char* origin_column = sqlite3_column_origin_name(select.get(), i);
        if (!origin_table || !origin_column) continue;
        auto it = catalogue_.find(lower(origin_table));
        if (it == catalogue_.end()) continue;
        for (const FieldDef& f : it->second.fields) {
            if (lower(f.name) != lower(origin_column)) continue;
            FieldDef def = f;
            // An alias in the selection renames the field, while its type, width and decimals
            // stay.
            def.name = names[static_cast<std::size_t>(i)];
            carried[static_cast<std::size_t>(i)] = def;
            // The first column with a known origin sets the code page of the whole table; cp1250
            // is used when there is none.
            if (!code_page) code_page = it->second.code_page;
        }
    }

    // The rows are taken whole first, so a selection may read the table it replaces.
    struct Values {
        std::vector<sqlite3_value*> cells;
        ~Values() {
            for (sqlite3_value* v : cells) sqlite3_value_free(v);
        }
    } values;
    std::vector<Inference> inference(static_cast<std::size_t>(n));
    while (select.step()) {
        for (int i = 0; i < n; ++i) {
            // sqlite3_column_value belongs to the statement and changes with the next step, so
            // each cell is duplicated. Values frees the copies on every way out.
            sqlite3_value* v = sqlite3_value_dup(sqlite3_column_value(select.get(), i));
            if (!v) throw TableError(fault::out_of_memory);
            values.cells.push_back(v);
            if (!carried[static_cast<std::size_t>(i)])
                inference[static_cast<std::size_t>(i)].add(v);
        }
    }

    Entry e;
    e.code_page = code_page.value_or(CodePage::cp1250);
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
        e.fields.push_back(carried[i] ? *carried[i]
                                      : inference[i].result(names[i], declared[i].c_str()));

    // select has run to its end, so it holds no open read that would keep its own source table
    // from being dropped.
    Savepoint change(db_);
    catalogue_.erase(lower(table));
    replace_table(table, std::move(e));
    Statement insert(db_, insert_sql(table, static_cast<std::size_t>(n)));
    // cells holds the rows one after another: with three columns the values of the third row start
    // at index 6. An empty result leaves the table empty.
    for (std::size_t r = 0; r < values.cells.size(); r += static_cast<std::size_t>(n)) {
        for (int i = 0; i < n; ++i)
            if (sqlite3_bind_value(insert.get(), i + 1,
                                   values.cells[r + static_cast<std::size_t>(i)]) != SQLITE_OK)
                throw sql_error(db_, "insert");
        insert.step();
        sqlite3_reset(insert.get());
    }
    change.commit();
}

// Returns the description of table and first renews it when the column names no longer match. The
// result refers into catalogue_, so it must not be used after the table has been replaced or
// dropped.
const Workspace::Entry& Workspace::entry(const std::string& table) const {
    const Lock lock(mutex_);
    // Checked first, as catalogue_[...] below would otherwise add an entry for a table that does
    // not exist.
    if (!has_table(table)) throw TableError(fmt::format(fault::no_table, table));
    // The columns as they are now; a table changed or made by plain SQL is described afresh.
    std::vector<std::string> columns;
    std::vector<std::string> declared;
    {
        Statement info(db_, "SELECT name, type FROM pragma_table_info(?)");
        const Value name = table;  // bound without a copy: must outlive the statement
        info.bind(1, name);
        while (info.step()) {
            columns.push_back(std::get<std::string>(info.column(0)));
            Value t = info.column(1);
            declared.push_back(is_null(t) ? std::string() : as_text(t));
        }
    }
    // A table made by plain SQL gets a new entry here. Its field list is empty and cannot match,
    // so it is filled below.
    Entry& e = catalogue_[lower(table)];
    // Only the names and their order are compared, so a change of values alone leaves the
    // definitions as they are.
    const bool current = e.fields.size() == columns.size() &&
                         std::equal(columns.begin(), columns.end(), e.fields.begin(),
                                    [](const std::string& c, const FieldDef& f) {
                                        return lower(c) == lower(f.name);
                                    });
    if (current) return e;

    std::vector<Inference> inference(columns.size());
    {
        Statement all(db_, "SELECT * FROM " + sql_name(table));
        while (all.step())
            for (std::size_t i = 0; i < columns.size(); ++i)
                inference[i].add(sqlite3_column_value(all.get(), static_cast<int>(i)));
    }
    std::vector<FieldDef> fields;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // A column still known by name keeps its definition even in a new position; only the
        // others take the one inferred from their values.
        auto known = std::find_if(e.fields.begin(), e.fields.end(), [&](const FieldDef& f) {
            return lower(f.name) == lower(columns[i]);
        });
        if (known != e.fields.end()) {
            FieldDef f = *known;
            f.name = columns[i];
            fields.push_back(f);
        } else {
            fields.push_back(inference[i].result(columns[i], declared[i].c_str()));
        }
    }
    // Assigned last, as known points into the old e.fields during the loop.
    e.fields = std::move(fields);
    return e;
}

const std::vector<FieldDef>& Workspace::fields(const std::string& table) const {
    const Lock lock(mutex_);
    return entry(table).fields;
}

// Changes only the description, while the stored columns and values stay. The names must agree in
// number and order apart from ASCII case, or entry would find the new description out of date at
// its next call.
void Workspace::set_fields(const std::string& table, const std::vector<FieldDef>& fields) {
    const Lock lock(mutex_);
    Entry& e = const_cast<Entry&>(entry(table));
    if (fields.size() != e.fields.size() ||
        !std::equal(
            fields.begin(), fields.end(), e.fields.begin(),
            [](const FieldDef& a, const FieldDef& b) { return lower(a.name) == lower(b.name); }))
        throw TableError(fmt::format(fault::field_names_differ, table));
    e.fields = fields;
}

CodePage Workspace::code_page(const std::string& table) const {
    const Lock lock(mutex_);
    return entry(table).code_page;
}

// Looks in main and among the temporary objects, and views count as tables. The two ? are separate
// parameters, so the name is bound twice.
bool Workspace::has_table(const std::string& table) const {
    const Lock lock(mutex_);
    Statement s(db_,
                "SELECT 1 FROM sqlite_schema WHERE type IN ('table', 'view') AND name = ? "
                "COLLATE NOCASE UNION ALL SELECT 1 FROM sqlite_temp_schema WHERE type IN "
                "('table', 'view') AND name = ? COLLATE NOCASE");
    const Value name = table;
    s.bind(1, name);
    s.bind(2, name);
    return s.step();
}

// Raises the generation first, so a background write of the table gives up. A missing table is no
// error.
void Workspace::drop(const std::string& table) {
    const Lock lock(mutex_);
    ++generation_[lower(table)];
    run(db_, "DROP TABLE IF EXISTS " + sql_name(table));
    catalogue_.erase(lower(table));
}

std::int64_t Workspace::count(const std::string& table) const {
    const Lock lock(mutex_);
    if (!has_table(table)) throw TableError(fmt::format(fault::no_table, table));
    Statement s(db_, "SELECT count(*) FROM " + sql_name(table));
    s.step();
    return sqlite3_column_int64(s.get(), 0);
}

std::vector<std::string> Workspace::tables() const {
    const Lock lock(mutex_);
    std::vector<std::string> names;
    // The escape makes the underscore literal, so names beginning with "sqlite_" are left out
    // while "sqlitex" stays. Views and temporary tables are not listed.
    Statement s(db_,
                "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                "'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    while (s.step()) names.push_back(std::get<std::string>(s.column(0)));
    return names;
}

// Copies the whole result, so the rows stay valid once the lock is gone. Only the first statement
// in sql is run.
std::vector<Row> Workspace::query(const std::string& sql, const std::vector<Value>& params) const {
    const Lock lock(mutex_);
    Statement s(db_, sql);
    s.bind_all(params);
    const int n = sqlite3_column_count(s.get());
    std::vector<Row> rows;
    while (s.step()) {
        Row& row = rows.emplace_back();
        row.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) row.push_back(s.column(i));
    }
    return rows;
}

// The statement is compiled but not stepped, so the names come without running the query.
std::vector<std::string> Workspace::columns(const std::string& sql) const {
    const Lock lock(mutex_);
    Statement s(db_, sql);
    std::vector<std::string> names;
    for (int i = 0; i < sqlite3_column_count(s.get()); ++i)
        names.emplace_back(sqlite3_column_name(s.get(), i));
    return names;
}

// Runs the statements of sql one after another and discards their rows. There is no savepoint, so
// outside a caller's transaction the statements before a failing one stay in effect.
void Workspace::exec(const std::string& sql, const std::vector<Value>& params) {
    const Lock lock(mutex_);
    std::string_view rest = sql;
    int statements = 0;
    while (!rest.empty()) {
        const char* tail = nullptr;
        Statement s(db_, rest, &tail);
        rest.remove_prefix(static_cast<std::size_t>(tail - rest.data()));
        // Blanks or a comment after the last semicolon compile to no statement and are not
        // counted.
        if (s.empty()) continue;
        // Parameters can belong to one statement only. The check comes when a second one is met,
        // and by then the first has run.
        if (++statements > 1 && !params.empty())
            throw TableError(fmt::format(fault::sql_one_statement, sql));
        s.bind_all(params);
        while (s.step()) {
        }
    }
}

DbfData Workspace::data(const std::string& table) const {
    const Lock lock(mutex_);
    const Entry& e = entry(table);
    DbfData d;
    // Only 0x30 and 0x31 are carried over, and other values become 0x03. write_dbfs and
    // write_dbfs_in_background apply the same rule, so the three places have to change together.
    d.version = e.version == 0x30 || e.version == 0x31 ? e.version : 0x03;
    d.code_page = e.code_page;
    d.fields = e.fields;
    d.records = query("SELECT " + column_list(e.fields) + " FROM " + sql_name(table));
    return d;
}

void Workspace::write_dbf(const std::string& table, const std::filesystem::path& file) const {
    write_dbfs({{table, file}});
}

namespace {

// Records of about this many bytes make one part of a table to encode.
constexpr std::size_t write_part_bytes = 512 * 1024;

}  // namespace

// Encodes the tables in parts and puts the files in place in the order given. The thread that
// completes a job's last part calls finish, which stages the file and then waits for the job
// before it. The commits so form a chain, and the first failure in order is thrown once the work
// has ended.
void Workspace::write_dbfs(
    const std::vector<std::pair<std::string, std::filesystem::path>>& tables) const {
    const Lock lock(mutex_);
    struct Part {
        std::optional<std::pair<std::int64_t, std::int64_t>> rowids;  // none: every row
        std::uint32_t rows_before = 0;
        std::optional<detail::DbfEncoder> encoder;
        std::exception_ptr fault;
    };
    struct Job {
        std::string table;
        std::filesystem::path file;
        std::vector<FieldDef> fields;
        CodePage code_page = CodePage::cp1250;
        std::uint8_t version = 0x03;
        bool is_table = false;     // a view has no rowids to cut it by
        std::exception_ptr fault;  // found before encoding
        std::vector<Part> parts;
        std::atomic<std::size_t> parts_left = 0;
        // settled is made from this promise and must follow it. It is shared because both the next
        // job and the closing loop read it.
        std::promise<void> settled_promise;
        std::shared_future<void> settled = settled_promise.get_future();  // in place, or failed
    };
    // A fault that is not the file's own is given the file's name.
    auto named = [](const std::filesystem::path& file, const std::exception& error) {
        auto* table_error = dynamic_cast<const TableError*>(&error);
        if (table_error && !table_error->file().empty()) return *table_error;
        return TableError(file, table_error ? table_error->fault() : error.what());
    };

    // Sized at once, as a Job holds an atomic and so could not be moved by a growing vector.
    std::vector<Job> jobs(tables.size());
    bool all_in_main = true;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        Job& job = jobs[i];
        job.table = tables[i].first;
        job.file = tables[i].second;
        try {
            const Entry& e = entry(job.table);
            job.fields = e.fields;
            job.code_page = e.code_page;
            job.version = e.version == 0x30 || e.version == 0x31 ? e.version : 0x03;
            Statement in_main(db_,
                              "SELECT type = 'table' FROM main.sqlite_schema WHERE type IN "
                              "('table', 'view') AND name = ? COLLATE NOCASE");
            const Value name = job.table;
            in_main.bind(1, name);
            const bool found = in_main.step();
            all_in_main = all_in_main && found;
            job.is_table = found && sqlite3_column_int(in_main.get(), 0) != 0;
        } catch (const std::exception& error) {
            // The jobs after this one keep an empty field list, so nothing is encoded or staged
            // for them.
            job.fault = std::make_exception_ptr(named(job.file, error));
            break;  // the files before it are still written
        }
    }

    // Several tables are encoded side by side, in parts of consecutive rows, each part on a
    // private copy of the database read from one image of it. A single table is encoded here,
    // as the image costs a copy of everything. Either way each file is flushed beside its target
    // and renamed only after the files before it, so a failure leaves the later files unwritten.
    unsigned char* image = nullptr;
    sqlite3_int64 image_size = 0;
    // The image holds main only, so a temporary table among the jobs rules it out. A null image,
    // also when SQLite could not make one, selects the path that encodes on this thread through
    // db_.
    if (jobs.size() > 1 && all_in_main) image = sqlite3_serialize(db_, "main", &image_size, 0);
    struct Free {
        unsigned char* p;
        ~Free() { sqlite3_free(p); }
    } free_image{image};

    for (Job& job : jobs) {
        // A column with one of these names hides the rowid under that name, and its values need
        // not be unique, so such a table is not cut into ranges.
        const bool plain_rowid =
            std::none_of(job.fields.begin(), job.fields.end(), [](const FieldDef& f) {
                const std::string name = lower(f.name);
                return name == "rowid" || name == "_rowid_" || name == "oid";
            });
        if (image && !job.fault && job.is_table && plain_rowid) {
            std::size_t record_length = 1;
            for (const FieldDef& f : job.fields) record_length += static_cast<std::size_t>(f.width);
            // Records of 100 bytes give 5242 rows a part, so the second part starts with
            // rows_before = 5242.
            const std::size_t rows_per_part =
                std::max<std::size_t>(write_part_bytes / record_length, 64);
            try {
                Statement rowids(db_, "SELECT rowid FROM " + sql_name(job.table));
                std::uint32_t row = 0;
                while (rowids.step()) {
                    const std::int64_t rowid = sqlite3_column_int64(rowids.get(), 0);
                    if (row % rows_per_part == 0) {
                        Part& part = job.parts.emplace_back();
                        part.rowids = {rowid, rowid};
                        part.rows_before = row;
                    }
                    job.parts.back().rowids->second = rowid;
                    ++row;
                }
            } catch (const TableError&) {
                job.parts.clear();  // no rowid: one part of every row
            }
        }
        // finish is called when parts_left drops to zero, so even an empty table or a failed job
        // needs one part, or it would not settle.
        if (job.parts.empty()) job.parts.emplace_back();
        job.parts_left = job.parts.size();
    }

    // Puts a job's file in place once all its parts are encoded and the files before it are.
    auto finish = [&](std::size_t j) {
        Job& job = jobs[j];
        std::exception_ptr fault = job.fault;
        for (const Part& part : job.parts)
            if (!fault) fault = part.fault;
        std::optional<detail::AtomicFile> staged;
        if (!fault && !job.fields.empty()) {
            try {
                // The parts are joined in row order, and the file is written and flushed before
                // the wait below. Only the commit has to wait its turn.
                std::vector<detail::DbfEncoder> encoders;
                for (Part& part : job.parts) encoders.push_back(std::move(*part.encoder));
                const std::string bytes = detail::DbfEncoder::join(encoders);
                encoders.clear();
                staged.emplace(job.file);
                staged->write(bytes);
                staged->flush();
            } catch (const std::exception& error) {
                fault = std::make_exception_ptr(named(job.file, error));
            }
        }
        try {
            // Waits for the file before and rethrows its failure, which keeps this one from being
            // committed. Tasks are claimed in the order of the jobs, so the parts waited for are
            // already done or running on other workers, and the wait ends.
            if (j > 0) jobs[j - 1].settled.get();
            if (fault) std::rethrow_exception(fault);
            if (staged) staged->commit();
            job.settled_promise.set_value();
        } catch (const TableError& error) {
            // A failure passed on from an earlier job already carries that file's name, and named
            // leaves it alone.
            job.settled_promise.set_exception(std::make_exception_ptr(named(job.file, error)));
        } catch (...) {
            job.settled_promise.set_exception(std::current_exception());
        }
    };
    struct Task {
        std::size_t job, part;
    };
    std::vector<Task> tasks;
    for (std::size_t j = 0; j < jobs.size(); ++j)
        for (std::size_t k = 0; k < jobs[j].parts.size(); ++k) tasks.push_back({j, k});
    // Encodes one part. Faults are stored in the part instead of thrown, because this also runs on
    // worker threads and parts_left has to come down in every case.
    auto run_task = [&](const Task& task, sqlite3* db) {
        Job& job = jobs[task.job];
        Part& part = job.parts[task.part];
        if (!job.fault && !job.fields.empty()) {
            try {
                // A worker whose connection could not be opened still claims tasks and marks them
                // failed; left undone, they would keep their jobs from settling.
                if (!db) throw TableError(fault::cannot_open_database);
                part.encoder.emplace(job.file, job.fields, job.code_page, job.version);
                part.encoder->number_from(part.rows_before);
                encode_rows(db, job.table, job.fields, part.rowids, *part.encoder);
            } catch (const std::exception& error) {
                part.fault = std::make_exception_ptr(named(job.file, error));
            }
        }
        // The decrement is atomic, so exactly one thread sees zero, and by then every part of the
        // job has its encoder or its fault.
        if (--job.parts_left == 0) finish(task.job);
    };

    if (!image) {
        for (const Task& task : tasks) {
            run_task(task, db_);
            // On this thread a failed file ends the work at once. The jobs after it are then never
            // settled, which is why the closing loop checks before it calls get.
            if (jobs[task.job].parts_left == 0) try {
                    jobs[task.job].settled.get();
                } catch (...) {
                    break;
                }
        }
    } else {
        std::atomic<std::size_t> next = 0;
        auto work = [&] {
            sqlite3* db = nullptr;
            // Each worker reads the shared image through its own read-only connection. FREEONCLOSE
            // is left out, so closing the connection leaves the image to free_image.
            if (sqlite3_open_v2(":memory:", &db,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                nullptr) != SQLITE_OK ||
                sqlite3_deserialize(db, "main", image, image_size, image_size,
                                    SQLITE_DESERIALIZE_READONLY) != SQLITE_OK ||
                sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr) != SQLITE_OK ||
                sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr) != SQLITE_OK ||
                !register_text_rules(db)) {
                sqlite3_close(db);
                db = nullptr;
            }
            for (std::size_t i; (i = next++) < tasks.size();) run_task(tasks[i], db);
            sqlite3_close(db);
        };
        std::vector<std::thread> workers;
        for (std::size_t t = 0; t < worker_count(tasks.size()); ++t) workers.emplace_back(work);
        for (std::thread& w : workers) w.join();
    }
    // The first failure in order, carried along the chain.
    for (Job& job : jobs) {
        if (job.settled.wait_for(std::chrono::seconds(0)) != std::future_status::ready) break;
        job.settled.get();
    }
}

// ---------------------------------------------------------------------------------------------
// Writing in the background

namespace {

// Records read from the connection at a time: short enough that the owner of the workspace
// hardly waits for the writer, long enough that the statement's start costs little.
constexpr int background_chunk_rows = 256;

}  // namespace

// Writes queued tables on a single thread, in the order queued. mutex guards the queue, the
// failure and the flags, while ws.mutex_ guards the database. The writer's thread takes them one
// at a time and does not hold both, and that has to stay so to rule out a deadlock with the
// workspace's owner.
struct Workspace::Writer {
    struct Job {
        std::string table;
        std::filesystem::path file;
        std::vector<FieldDef> fields;
        CodePage code_page = CodePage::cp1250;
        std::uint8_t version = 0x03;
        std::string rowid;  // a name of the rowid the table's columns leave free
        std::uint64_t generation = 0;
    };

    explicit Writer(Workspace& ws) : ws(ws), thread([this] { run(); }) {}
    // stop ends run, and cancel makes a write under way return at its next check, so the join does
    // not wait for a whole table. Jobs still queued are dropped.
    ~Writer() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
            cancel = true;
        }
        wake.notify_all();
        thread.join();
    }

    void add(std::vector<Job> jobs) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (Job& job : jobs) queue.push_back(std::move(job));
        }
        wake.notify_all();
    }

    // Waits until the queue is empty and nothing is being written.
    void wait() {
        std::unique_lock<std::mutex> lock(mutex);
        // run takes a job off the queue before writing it, so an empty queue alone does not mean
        // that the last file is in place.
        idle.wait(lock, [&] { return queue.empty() && !busy; });
    }

    // Hands a failure out once; later calls return null until another write fails.
    std::exception_ptr take_failure() {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(failure, nullptr);
    }

    // cancel is lowered only after the job under way has ended, or the writer could miss it. The
    // caller must not hold ws.mutex_, which the writer may need to reach its next check.
    void cancel_all() {
        std::unique_lock<std::mutex> lock(mutex);
        queue.clear();
        cancel = true;
        idle.wait(lock, [&] { return !busy; });
        cancel = false;
        failure = nullptr;
    }

  private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || !queue.empty(); });
            if (stop) return;
            Job job = std::move(queue.front());
            queue.pop_front();
            // Set before the lock is released, so that wait cannot find the queue empty and the
            // writer idle while this job is still to be written.
            busy = true;
            lock.unlock();
            std::exception_ptr fault;
            try {
                write(job);
            } catch (...) {
                fault = std::current_exception();
            }
            lock.lock();
            busy = false;
            // A fault that arises during a cancellation is dropped. Otherwise the first one is
            // kept until take_failure collects it.
            if (fault && !cancel) {
                if (!failure) failure = fault;
                queue.clear();  // as write_dbfs leaves the later files unwritten
            }
            idle.notify_all();
        }
    }

    bool cancelled() {
        std::lock_guard<std::mutex> lock(mutex);
        return cancel;
    }

    // False when the table is no longer the one queued.
    bool current(const Job& job) const {
        // Reads generation_, so ws.mutex_ must be held, as it is in write.
        auto it = ws.generation_.find(lower(job.table));
        return it != ws.generation_.end() && it->second == job.generation;
    }

    // Reads the table in chunks in rowid order, each under ws.mutex_, and encodes them into a file
    // that takes its target's place only at commit. Between chunks the lock is free, so the
    // workspace can be used meanwhile.
    void write(const Job& job) {
        detail::AtomicFile out(job.file);
        detail::DbfEncoder encoder(job.file, job.fields, job.code_page, job.version);
        // Each chunk starts after the last rowid seen. An OFFSET would walk over all the earlier
        // rows again and would shift if some were deleted between chunks.
        const std::string sql = fmt::format(
            "SELECT {0}, {1} FROM {2} WHERE {0} > ? ORDER BY {0} LIMIT {3}", sql_name(job.rowid),
            column_list(job.fields), sql_name(job.table), background_chunk_rows);
        std::vector<detail::Cell> cells(job.fields.size());
        std::int64_t last = std::numeric_limits<std::int64_t>::min();
        for (bool more = true; more;) {
            if (cancelled()) return;  // the file is discarded
            {
                const Lock lock(ws.mutex_);
                // Checked under the same lock as the select, so the table cannot be replaced
                // between the two.
                if (!current(job)) return;
                // Prepared anew for each chunk and finalized before the lock goes, so no open read
                // stands in the way when the owner drops the table.
                Statement select(ws.db_, sql);
                sqlite3_bind_int64(select.get(), 1, last);
                int rows = 0;
                try {
                    while (select.step()) {
                        last = sqlite3_column_int64(select.get(), 0);
                        for (std::size_t i = 0; i < cells.size(); ++i)
                            cells[i] = column_cell(select.get(), static_cast<int>(i) + 1);
                        encoder.add(cells.data(), cells.size());
                        ++rows;
                    }
                } catch (const TableError& error) {
                    if (!error.file().empty()) throw;
                    throw TableError(job.file, error.fault());
                }
                // A chunk that is not full is the last. A table of 512 rows takes two full chunks
                // and a third, empty one that ends the loop.
                more = rows == background_chunk_rows;
            }
            // Runs outside the lock, so a slow disk does not hold up the workspace. Bytes are
            // passed on once a mebibyte has gathered, and whatever is left goes out after the last
            // chunk.
            if (encoder.bytes().size() >= (1u << 20) || !more) out.write(encoder.take_bytes());
        }
        const std::uint32_t count = encoder.count();
        encoder.finish();
        out.write(encoder.take_bytes());
        // The record count stands at offset 4 of a dBase header, lowest byte first, and is known
        // only now that all rows are read. A count of 300 is stored as 2C 01 00 00.
        char stored[4];
        for (int i = 0; i < 4; ++i) stored[i] = static_cast<char>((count >> (8 * i)) & 0xFF);
        out.patch(4, std::string_view(stored, 4));
        out.flush();
        // The last point at which a cancellation still keeps the old target file.
        if (cancelled()) return;
        out.commit();
    }

    Workspace& ws;
    std::mutex mutex;
    // wake calls the writer to new jobs or to stop; idle tells wait and cancel_all that a job has
    // ended.
    std::condition_variable wake, idle;
    std::deque<Job> queue;
    std::exception_ptr failure;
    bool busy = false, cancel = false, stop = false;
    std::thread thread;  // last: starts once the rest is there
};

// Queues the tables and returns without waiting for them to be written. Their rows are read later,
// so a table replaced or dropped in the meantime is not written.
void Workspace::write_dbfs_in_background(
    const std::vector<std::pair<std::string, std::filesystem::path>>& tables) {
    // A failure of an earlier background write is thrown here, before anything new is queued, and
    // taking it clears it.
    if (writer_)
        if (std::exception_ptr failure = writer_->take_failure()) std::rethrow_exception(failure);
    std::vector<Writer::Job> jobs;
    {
        const Lock lock(mutex_);
        for (const auto& [table, file] : tables) {
            const Entry& e = entry(table);  // a missing table fails here, as write_dbfs does
            Writer::Job job;
            job.table = table;
            job.file = file;
            job.fields = e.fields;
            job.code_page = e.code_page;
            job.version = e.version == 0x30 || e.version == 0x31 ? e.version : 0x03;
            for (const char* name : {"rowid", "_rowid_", "oid"})
                if (std::none_of(e.fields.begin(), e.fields.end(),
                                 [&](const FieldDef& f) { return lower(f.name) == name; })) {
                    job.rowid = name;
                    break;
                }
            Statement in_main(db_,
                              "SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = ? "
                              "COLLATE NOCASE");
            const Value name = table;
            in_main.bind(1, name);
            // A view, or a table whose columns take every name of the rowid, is written here.
            if (!in_main.step() || job.rowid.empty()) {
                // Written at once under the lock already held, so this file does not wait for the
                // queued ones.
                write_dbfs({{table, file}});
                continue;
            }
            // Taken under the same lock as the fields, so both describe one state of the table.
            // For a table not yet counted this adds an entry, which current needs to find later.
            job.generation = generation_[lower(table)];
            jobs.push_back(std::move(job));
        }
    }
    if (jobs.empty()) return;
    if (!writer_) writer_ = std::make_unique<Writer>(*this);
    // Reached only when no table has failed above, so a missing one leaves the queue as it was.
    // mutex_ has been released by now.
    writer_->add(std::move(jobs));
}

// Takes no Lock on purpose: the writer needs mutex_ for each chunk, and waiting for it with mutex_
// held would not end.
void Workspace::settle_writes() {
    if (!writer_) return;
    writer_->wait();
    if (std::exception_ptr failure = writer_->take_failure()) std::rethrow_exception(failure);
}

// Also forgets a failure that has not been reported yet, so a later settle_writes does not throw
// it.
void Workspace::cancel_writes() noexcept {
    if (writer_) writer_->cancel_all();
}

// Builds the column list of a join in which names shared by several tables get a suffix. With ID
// and NAME in the first source and ID in the second, the columns become ID_a, NAME and ID_b. Names
// count as shared without regard to ASCII case.
std::string join_select_list(const Workspace& ws, const std::vector<JoinSource>& sources) {
    std::map<std::string, int> having;  // lower-case name -> tables that have it
    for (const JoinSource& s : sources)
        for (const FieldDef& f : ws.fields(s.table)) ++having[lower(f.name)];
    // Counts the uses of each name rather than the sources, so the first table that has a shared
    // column gets _a even when it is not the first source.
    std::map<std::string, int> seen;
    std::string list;
    for (const JoinSource& s : sources) {
        const std::string alias = sql_name(s.alias.empty() ? s.table : s.alias);
        for (const FieldDef& f : ws.fields(s.table)) {
            const std::string key = lower(f.name);
            std::string as = f.name;
            if (having[key] > 1) as += fmt::format("_{}", static_cast<char>('a' + seen[key]++));
            list +=
                (list.empty() ? "" : ", ") + alias + "." + sql_name(f.name) + " AS " + sql_name(as);
        }
    }
    return list;
}

}  // namespace platform::table
