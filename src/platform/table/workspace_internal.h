#pragma once
// Internals shared by the pieces of the workspace (workspace*.cpp).

#include <fmt/format.h>
#include <sqlite3.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/table/ascii.h"
#include "platform/table/faults.h"
#include "platform/table/workspace.h"

namespace platform::table {

namespace detail {

// Freed memory goes back to the system once workers or a workspace are done, rather than staying
// with their allocator arenas for the rest of the run.
struct ReleaseFreedMemory {
    ~ReleaseFreedMemory() {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    }
};

inline TableError sql_error(sqlite3* db, std::string_view sql) {
    return TableError(fmt::format(fault::sql_failed, sqlite3_errmsg(db), sql));
}

inline std::string_view text_of(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v)))
             : std::string_view();
}

class Statement {
  public:
    Statement(sqlite3* db, std::string_view sql, const char** tail = nullptr) : db_(db) {
        const char* end = nullptr;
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
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Value column(int i) const { return ResultRow(stmt_).value(i); }

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::string_view sql_;
};

inline std::string column_list(const std::vector<FieldDef>& fields) {
    std::string list;
    for (const FieldDef& f : fields) list += (list.empty() ? "" : ", ") + sql_name(f.name);
    return list;
}

inline void run(sqlite3* db, const std::string& sql) {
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
    explicit Savepoint(sqlite3* db) : db_(db) { run(db_, "SAVEPOINT sk_change"); }
    ~Savepoint() {
        if (!done_) {
            sqlite3_exec(db_, "ROLLBACK TO sk_change", nullptr, nullptr, nullptr);
            sqlite3_exec(db_, "RELEASE sk_change", nullptr, nullptr, nullptr);
        }
    }
    void commit() {
        run(db_, "RELEASE sk_change");
        done_ = true;
    }

  private:
    sqlite3* db_;
    bool done_ = false;
};

std::string column_definitions(const std::vector<FieldDef>& fields);

inline std::string insert_sql(const std::string& table, std::size_t columns, std::size_t rows = 1) {
    std::string row = "(";
    for (std::size_t i = 0; i < columns; ++i) row += i ? ",?" : "?";
    row += ")";
    std::string sql = "INSERT INTO " + sql_name(table) + " VALUES ";
    for (std::size_t r = 0; r < rows; ++r) sql += (r ? "," : "") + row;
    return sql;
}

// The collation SK and the comparison functions, on every connection that reads our tables.
bool register_text_rules(sqlite3* db);

// A private connection to a database in memory, for one thread at a time, with the text rules.
// Throws when it cannot be opened.
inline sqlite3* open_connection() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw TableError(fault::cannot_open_database);
    }
    // A misspelt "column" must be an error, never a text literal that matches nothing.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    if (!register_text_rules(db)) {
        sqlite3_close(db);
        throw TableError(fault::cannot_register_rules);
    }
    return db;
}

// Threads for jobs side by side: one a job, as many as the cores, at most eight.
inline std::size_t worker_count(std::size_t jobs) {
    return std::min(jobs, std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8));
}

// Records of one part of a table, loaded into a private database on a worker thread and
// handed over as the database's image.
struct PartImage {
    unsigned char* bytes = nullptr;  // from sqlite3_malloc
    sqlite3_int64 size = 0;

    PartImage() = default;
    PartImage(PartImage&& other) noexcept
        : bytes(std::exchange(other.bytes, nullptr)), size(other.size) {}
    PartImage& operator=(PartImage&& other) noexcept {
        std::swap(bytes, other.bytes);
        size = other.size;
        return *this;
    }
    ~PartImage() { sqlite3_free(bytes); }
    unsigned char* release() { return std::exchange(bytes, nullptr); }
};

// A table and the file it is written to, with the fields and form the file takes.
struct DbfTarget {
    std::string table;
    std::filesystem::path file;
    std::vector<FieldDef> fields;
    CodePage code_page = CodePage::cp1250;
    std::uint8_t version = 0x03;

    // The catalogue entry's fields and code page; its header family where that is the 0x30
    // family, else the plain 0x03 header.
    template <class Entry>
    void take_form(const Entry& e) {
        fields = e.fields;
        code_page = e.code_page;
        version = e.version == 0x30 || e.version == 0x31 ? e.version : 0x03;
    }
};

}  // namespace detail

// Writes the files queued by write_dbfs_in_background, on a thread of its own.
struct Workspace::Writer {
    struct Job : detail::DbfTarget {
        std::string rowid;  // a name of the rowid the table's columns leave free
        std::uint64_t generation = 0;
    };

    explicit Writer(Workspace& ws) : ws(ws), thread([this] { run(); }) {}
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
        idle.wait(lock, [&] { return queue.empty() && !busy; });
    }

    std::exception_ptr take_failure() {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(failure, nullptr);
    }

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
    bool current(const Job& job) const;

    void write(const Job& job);

    Workspace& ws;
    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<Job> queue;
    std::exception_ptr failure;
    bool busy = false, cancel = false, stop = false;
    std::thread thread;  // last: starts once the rest is there
};

}  // namespace platform::table
