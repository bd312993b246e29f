/*
 * Fills or replaces whole tables in a workspace and hands copies of it to other threads, with
 * serialised SQLite images as the means of exchange. Work done side by side runs on private
 * connections opened over an image of main; built tables then come back as images, attached one
 * after another as sk_load and copied into main by the calling thread. Snapshots go the other way:
 * new workspaces attach one shared image read-only. The methods that change tables hold the
 * workspace lock throughout, and each replacement sits in a savepoint together with the copying of
 * its rows.
 */
#include <fmt/format.h>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <future>
#include <thread>

#include "platform/table/faults.h"
#include "platform/table/workspace.h"
#include "platform/table/workspace_internal.h"

namespace platform::table {

using namespace detail;

namespace {

// A private connection to a database image, with the text rules: on the image itself, read-only,
// or on a writable copy of it.
sqlite3* open_image(unsigned char* image, sqlite3_int64 size, bool writable) {
    unsigned char* data = image;
    // A writable connection needs its own buffer from SQLite's allocator, because SQLite may grow
    // it and frees it on close. A read-only one uses the caller's bytes directly, so those must
    // outlive the connection.
    if (writable) {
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
    // With no journal there is no rollback to rely on, which suits a connection that is closed
    // after its one build, failed or not.
    sqlite3_exec(db, "PRAGMA temp_store = MEMORY; PRAGMA journal_mode = OFF", nullptr, nullptr,
                 nullptr);
    // With double-quoted strings turned off, a mistyped quoted column name is an error instead of
    // silently becoming a text value.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    if (!register_text_rules(db)) {
        sqlite3_close(db);
        throw TableError(fault::cannot_register_rules);
    }
    return db;
}

}  // namespace

void Workspace::build_tables(const std::vector<TableBuild>& builds) {
    const Lock lock(mutex_);
    const ReleaseFreedMemory release;  // last, after the workers
    // Turns a failure into a TableError that names a file where one is known. An error that
    // already has a file keeps it; one without gets source, if that is not empty; other exceptions
    // pass on their what() text.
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
    // A single build, an open transaction or a failed attach ends up here, where the tables are
    // built one by one on the workspace's own connection.
    if (!parallel) {
        for (const TableBuild& b : builds) build_here(b);
        return;
    }
    struct Detach {
        sqlite3* db;
        ~Detach() { sqlite3_exec(db, "DETACH sk_load", nullptr, nullptr, nullptr); }
    } detach{db_};
    // Settled before the workers start, so they only read it. An entry is true where main already
    // holds a table of that name, in any letter case.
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
    unsigned char* image = sqlite3_serialize(db_, "main", &image_size, 0);
    if (!image) throw TableError(fault::out_of_memory);
    // Declared before the threads' guard and so destroyed after it: the image is freed only once
    // no worker can still be reading it.
    struct Free {
        unsigned char* p;
        ~Free() { sqlite3_free(p); }
    } free_image{image};

    // Each build runs on its own connection; this thread takes the tables over in order.
    struct Result {
        // The order of these two members matters: ready is initialised from promise, which must
        // exist by then.
        std::promise<PartImage> promise;
        std::future<PartImage> ready = promise.get_future();
    };
    std::vector<Result> results(builds.size());
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> stop = false;
    auto work = [&] {
        // The shared counter gives each index to one worker: with 3 builds, 0, 1 and 2 are handed
        // out and a draw of 3 ends the loop. A claimed build is finished even if stop is set
        // meanwhile.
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
                // Unqualified names are looked up in main before attached databases, so an old
                // table left here would receive the rows meant for the one in sk_built.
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
                // The failure travels through the promise and surfaces in the calling thread when
                // that build's turn comes, so an earlier build's failure is reported first
                // whichever happened sooner.
                results[i].promise.set_exception(std::make_exception_ptr(named(b.source, error)));
            }
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < worker_count(builds.size()); ++t) workers.emplace_back(work);
    // Runs on normal exit and on a throw alike. Destroying a thread that is still joinable would
    // end the program, and the workers use the locals above, so they must finish before those go.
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
        // Waits for this build even when later ones are ready, which keeps the takeover in the
        // order given. A failure is rethrown here, with the tables before it already committed.
        PartImage built = results[i].ready.get();
        const sqlite3_int64 size = built.size;
        if (sqlite3_deserialize(db_, "sk_load", built.release(), size, size,
                                SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) !=
            SQLITE_OK)
            throw named(b.source, sql_error(db_, "deserialize"));
        Savepoint change(db_);
        // The catalogue is a plain map outside SQLite's transaction, so undoing the savepoint does
        // not bring this entry back.
        catalogue_.erase(ascii_lower(b.table));
        replace_table(b.table, {b.fields, b.code_page, 0x03});
        // The same columns on both sides: SQLite copies the records as they are.
        run(db_, fmt::format("INSERT INTO main.{0} SELECT * FROM sk_load.{0}", sql_name(b.table)));
        change.commit();
    }
}

std::vector<std::unique_ptr<Workspace>> Workspace::snapshots(std::size_t count) const {
    const Lock lock(mutex_);
    sqlite3_int64 image_size = 0;
    // One serialised copy serves all the snapshots, whatever their count, and is freed when the
    // last holder lets go of it.
    std::shared_ptr<unsigned char> image(sqlite3_serialize(db_, "main", &image_size, 0),
                                         sqlite3_free);
    if (!image) throw TableError(fault::out_of_memory);
    std::vector<std::unique_ptr<Workspace>> out;
    for (std::size_t i = 0; i < count; ++i) {
        auto snapshot = std::make_unique<Workspace>();
        snapshot->image_ = image;
        // Unqualified names look in main first, then in the image.
        run(snapshot->db_, "ATTACH ':memory:' AS sk_image");
        // FREEONCLOSE is left out on purpose: several connections read the same bytes, and the
        // first to close would free them for the others.
        if (sqlite3_deserialize(snapshot->db_, "sk_image", image.get(), image_size, image_size,
                                SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
            throw sql_error(snapshot->db_, "deserialize");
        // The image holds SQL columns only; the dBase widths and code pages come along in the
        // catalogue.
        snapshot->catalogue_ = catalogue_;
        out.push_back(std::move(snapshot));
    }
    return out;
}

void Workspace::read_side_by_side(
    const std::vector<std::function<void(const Workspace&)>>& reads) const {
    if (reads.empty()) return;
    // The workspace lock is held only while the snapshots are made, so the reads run without
    // blocking this workspace.
    std::vector<std::unique_ptr<Workspace>> views = snapshots(reads.size());
    std::vector<std::future<void>> done;
    done.reserve(reads.size());
    for (std::size_t i = 0; i < reads.size(); ++i)
        done.push_back(std::async(std::launch::async, [&, i] { reads[i](*views[i]); }));
    // Every thread is joined before the first failure leaves.
    for (std::future<void>& d : done) d.wait();
    // Rethrows by position in reads, not by time: if reads 1 and 2 both fail, the caller sees that
    // of 1 and the other is dropped.
    for (std::future<void>& d : done) d.get();
}

void Workspace::take_tables(const Workspace& from, const std::vector<std::string>& tables) {
    if (tables.empty()) return;
    const Lock lock(mutex_);
    const Lock from_lock(from.mutex_);
    PartImage image;
    // The whole of main is copied, however few tables are named. Where from is itself a snapshot,
    // this covers the tables it made, not those it reads through its attached image.
    image.bytes = sqlite3_serialize(from.db_, "main", &image.size, 0);
    if (!image.bytes) throw TableError(fault::out_of_memory);
    run(db_, "ATTACH ':memory:' AS sk_load");
    // Declared after the attach, so it detaches only what was attached, also when a table fails
    // midway.
    struct Detach {
        sqlite3* db;
        ~Detach() { sqlite3_exec(db, "DETACH sk_load", nullptr, nullptr, nullptr); }
    } detach{db_};
    const sqlite3_int64 size = image.size;
    if (sqlite3_deserialize(db_, "sk_load", image.release(), size, size,
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) !=
        SQLITE_OK)
        throw sql_error(db_, "deserialize");
    for (const std::string& table : tables) {
        // One savepoint per table: a failure leaves the tables already taken in place.
        Savepoint change(db_);
        catalogue_.erase(ascii_lower(table));
        // The definitions, code page and version come from the other workspace's catalogue, since
        // the SQL columns do not carry them.
        replace_table(table, from.entry(table));
        run(db_, fmt::format("INSERT INTO main.{0} SELECT * FROM sk_load.{0}", sql_name(table)));
        change.commit();
    }
}

void Workspace::load(const std::string& table, const DbfData& data) {
    const Lock lock(mutex_);
    Savepoint change(db_);
    catalogue_.erase(ascii_lower(table));
    replace_table(table, {data.fields, data.code_page, data.version});
    // Inside the same savepoint as the replacement, so the new table and its rows are committed
    // together.
    insert(table, data.records);
    change.commit();
}

void Workspace::create_table(const std::string& table, const std::vector<FieldDef>& fields,
                             CodePage code_page) {
    // The mutex is recursive, which lets build_tables call this while it already holds the lock.
    const Lock lock(mutex_);
    Savepoint change(db_);
    catalogue_.erase(ascii_lower(table));
    replace_table(table, {fields, code_page, 0x03});
    change.commit();
}

}  // namespace platform::table
