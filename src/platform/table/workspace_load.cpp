#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <optional>
#include <thread>

#include "platform/table/faults.h"
#include "platform/table/workspace.h"
#include "platform/table/workspace_internal.h"

namespace platform::table {

using namespace detail;

namespace {

// Inserts the records of reader into table, several rows per statement, which spares the
// statement's start-up per row.
void insert_records(sqlite3* db, const std::string& table, DbfReader& reader) {
    const std::size_t width = reader.fields().size();
    const std::size_t per_statement = std::clamp<std::size_t>(30000 / width, 1, 32);
    Statement insert_one(db, insert_sql(table, width));
    Statement insert_many(db, insert_sql(table, width, per_statement));
    std::vector<Row> rows(per_statement);
    for (;;) {
        std::size_t n = 0;
        while (n < per_statement && reader.next(rows[n])) ++n;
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

constexpr const char* part_table = "part";

PartImage load_part(DbfReader reader, const std::string& columns) {
    sqlite3* db = nullptr;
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
    run(db, "BEGIN");
    insert_records(db, part_table, reader);
    run(db, "COMMIT");
    PartImage image;
    image.bytes = sqlite3_serialize(db, "main", &image.size, 0);
    if (!image.bytes) throw TableError(fault::out_of_memory);
    return image;
}

// Parts of about this many bytes keep every core busy on a few large tables.
constexpr std::size_t part_bytes = 256 * 1024;

// Decodes the parts on a few threads; take() hands them out in order as they are ready.
class PartLoader {
  public:
    struct Task {
        std::optional<DbfReader> reader;
        std::string columns;
        std::promise<PartImage> result;
        std::future<PartImage> ready = result.get_future();
    };

    // The tasks stay in place (the vector does not grow) while the loader lives.
    explicit PartLoader(std::vector<Task>& tasks) : tasks_(tasks) {
        for (std::size_t t = 0; t < worker_count(tasks_.size()); ++t)
            workers_.emplace_back([this] { work(); });
    }
    ~PartLoader() {
        stop_ = true;
        for (std::thread& w : workers_) w.join();
    }
    PartLoader(const PartLoader&) = delete;
    PartLoader& operator=(const PartLoader&) = delete;

  private:
    void work() {
        for (std::size_t i; !stop_ && (i = next_++) < tasks_.size();) {
            Task& task = tasks_[i];
            try {
                task.result.set_value(load_part(std::move(*task.reader), task.columns));
            } catch (...) {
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

void Workspace::load_dbfs(
    const std::vector<std::pair<std::string, std::filesystem::path>>& tables) {
    const Lock lock(mutex_);
    const ReleaseFreedMemory release;  // last, after the workers
    // The files are read first, each fault kept for its turn; the parts are decoded on workers
    // while this thread gathers them into the workspace in order.
    struct Source {
        std::optional<DbfReader> reader;
        std::exception_ptr fault;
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
        std::size_t record_length = 1;
        for (const FieldDef& f : reader.fields())
            record_length += static_cast<std::size_t>(f.width);
        const auto per_part =
            static_cast<std::int64_t>(std::max<std::size_t>(part_bytes / record_length, 64));
        const std::string columns = column_definitions(reader.fields());
        source.first_task = tasks.size();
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
        tasks.clear();
        for (std::size_t i = 0; i < tables.size(); ++i) {
            if (sources[i].fault) std::rethrow_exception(sources[i].fault);
            DbfReader& reader = *sources[i].reader;
            Savepoint change(db_);
            catalogue_.erase(ascii_lower(tables[i].first));
            replace_table(tables[i].first, {reader.fields(), reader.code_page(), reader.version()});
            insert_records(db_, tables[i].first, reader);
            change.commit();
        }
        return;
    }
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
        run(db_, "DROP TABLE IF EXISTS main." + loading);
        run(db_, "CREATE TABLE main." + loading + " (" + columns + ")");
        try {
            for (std::size_t k = 0; k < source.tasks; ++k) {
                PartImage image = tasks[source.first_task + k].ready.get();
                const sqlite3_int64 size = image.size;
                if (sqlite3_deserialize(
                        db_, "sk_load", image.release(), size, size,
                        SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
                    throw sql_error(db_, "deserialize");
                // The same columns on both sides: SQLite copies the records as they are.
                run(db_, fmt::format("INSERT INTO main.{} SELECT * FROM sk_load.{}", loading,
                                     sql_name(part_table)));
            }
            // The gathered table becomes the table itself, without a second copy of its rows.
            Savepoint change(db_);
            catalogue_.erase(ascii_lower(table));
            replace_table(table, {reader.fields(), reader.code_page(), reader.version()},
                          "sk_loading");
            change.commit();
            source.reader.reset();  // the file's bytes, no longer needed
        } catch (...) {
            sqlite3_exec(db_, ("DROP TABLE IF EXISTS main." + loading).c_str(), nullptr, nullptr,
                         nullptr);
            throw;
        }
    }
}

}  // namespace platform::table
