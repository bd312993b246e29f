/*
 * Writes workspace tables out as DBF files, either at once or from a background thread. Both ways
 * turn SQLite columns into cells, feed them to a DbfEncoder and stage the bytes in an AtomicFile,
 * whose commit puts the file in place. The immediate way may cut tables into parts for several
 * threads, and a chain of futures keeps the commits in the order of the request. The background
 * way reads short chunks under the workspace mutex and gives up a file once its table's generation
 * has moved on. Its failures are kept until the next background request or settle_writes rethrows
 * them.
 */
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <optional>
#include <thread>

#include "platform/table/encoder.h"
#include "platform/table/faults.h"
#include "platform/table/workspace.h"
#include "platform/table/workspace_internal.h"

namespace platform::table {

using namespace detail;

namespace {

// Reads column i of the current row by the type SQLite reports for it. NULL leaves the cell as
// constructed. Text points at memory of the statement that lasts only until its next step, so
// callers give the cells to the encoder before stepping again.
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
            // Blobs come here too and are read as text. The text is asked for before its byte
            // count, because the conversion can change the length; the count also keeps text with
            // embedded zero bytes whole.
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            c.kind = detail::Cell::Kind::text;
            c.s = std::string_view(p ? p : "",
                                   static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
        }
    }
    return c;
}

// Encodes the rows of table into encoder straight from their columns: every row, or those whose
// rowid lies in [range.first, range.second].
void encode_rows(sqlite3* db, const std::string& table, const std::vector<FieldDef>& fields,
                 const std::optional<std::pair<std::int64_t, std::int64_t>>& range,
                 detail::DbfEncoder& encoder) {
    std::string sql = "SELECT " + column_list(fields) + " FROM " + sql_name(table);
    if (range) sql += " WHERE rowid BETWEEN ? AND ?";
    // Statement keeps a view of the SQL for its error messages, so sql has to outlive select.
    Statement select(db, sql);
    if (range) {
        sqlite3_bind_int64(select.get(), 1, range->first);
        sqlite3_bind_int64(select.get(), 2, range->second);
    }
    std::vector<detail::Cell> cells(fields.size());
    const int n = static_cast<int>(fields.size());
    while (select.step()) {
        for (int i = 0; i < n; ++i)
            cells[static_cast<std::size_t>(i)] = column_cell(select.get(), i);
        encoder.add(cells.data(), cells.size());
    }
}

}  // namespace

void Workspace::write_dbf(const std::string& table, const std::filesystem::path& file) const {
    write_dbfs({{table, file}});
}

namespace {

// Records of about this many bytes make one part of a table to encode.
constexpr std::size_t write_part_bytes = 512 * 1024;

}  // namespace

// Holds the workspace mutex for the whole run, so the tables cannot change between taking the
// image and the last commit by anyone who respects that mutex. Throws the first failure in the
// order of tables; files before it are already in place by then.
void Workspace::write_dbfs(
    const std::vector<std::pair<std::string, std::filesystem::path>>& tables) const {
    const Lock lock(mutex_);
    // One run of rows. The thread that takes the part fills in encoder or fault, and finish later
    // moves the encoder out.
    struct Part {
        std::optional<std::pair<std::int64_t, std::int64_t>> rowids;  // none: every row
        std::uint32_t rows_before = 0;
        std::optional<detail::DbfEncoder> encoder;
        std::exception_ptr fault;
    };
    // The atomic makes a Job immovable, so the vector of jobs is sized once and never grows.
    struct Job : detail::DbfTarget {
        bool is_table = false;     // a view has no rowids to cut it by
        std::exception_ptr fault;  // found before encoding
        std::vector<Part> parts;
        std::atomic<std::size_t> parts_left = 0;
        std::promise<void> settled_promise;
        // Initialised from settled_promise, which must therefore be declared first. It is shared
        // because both the next job's finish and the closing loop read it.
        std::shared_future<void> settled = settled_promise.get_future();  // in place, or failed
    };
    // A fault that is not the file's own is given the file's name.
    auto named = [](const std::filesystem::path& file, const std::exception& error) {
        auto* table_error = dynamic_cast<const TableError*>(&error);
        if (table_error && !table_error->file().empty()) return *table_error;
        return TableError(file, table_error ? table_error->fault() : error.what());
    };

    std::vector<Job> jobs(tables.size());
    // The image holds the main schema alone, so one table found elsewhere sends the whole request
    // down the one-thread path on db_.
    bool all_in_main = true;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        Job& job = jobs[i];
        job.table = tables[i].first;
        job.file = tables[i].second;
        try {
            job.take_form(entry(job.table));
            Statement in_main(db_,
                              "SELECT type = 'table' FROM main.sqlite_schema WHERE type IN "
                              "('table', 'view') AND name = ? COLLATE NOCASE");
            const Value name = job.table;
            in_main.bind(1, name);
            const bool found = in_main.step();
            all_in_main = all_in_main && found;
            job.is_table = found && sqlite3_column_int(in_main.get(), 0) != 0;
        } catch (const std::exception& error) {
            job.fault = std::make_exception_ptr(named(job.file, error));
            // The jobs after this one keep empty fields: they encode and stage nothing, and take
            // over this fault through the chain in finish.
            break;  // the files before it are still written
        }
    }

    // Several tables are encoded side by side, in parts of consecutive rows, each part on a
    // private copy of the database read from one image of it. A single table is encoded here,
    // as the image costs a copy of everything. Either way each file is flushed beside its target
    // and renamed only after the files before it, so a failure leaves the later files unwritten.
    unsigned char* image = nullptr;
    sqlite3_int64 image_size = 0;
    // A null image, whether not asked for or not obtained, selects the one-thread path.
    if (jobs.size() > 1 && all_in_main) image = sqlite3_serialize(db_, "main", &image_size, 0);
    // The workers' connections borrow the image without owning it, so it is freed here, after they
    // have been joined.
    struct Free {
        unsigned char* p;
        ~Free() { sqlite3_free(p); }
    } free_image{image};

    for (Job& job : jobs) {
        // A column called rowid hides SQLite's own row number, and its values need be neither
        // unique nor integers. A table using any of the three names is encoded as one part.
        const bool plain_rowid =
            std::none_of(job.fields.begin(), job.fields.end(), [](const FieldDef& f) {
                const std::string name = ascii_lower(f.name);
                return name == "rowid" || name == "_rowid_" || name == "oid";
            });
        if (image && !job.fault && job.is_table && plain_rowid) {
            // Starts at 1 for the deletion mark in front of each DBF record. With field widths
            // adding up to 199, a record takes 200 bytes and a part 524288 / 200 = 2621 rows; the
            // floor of 64 rows takes over for records longer than 8192 bytes.
            std::size_t record_length = 1;
            for (const FieldDef& f : job.fields) record_length += static_cast<std::size_t>(f.width);
            const std::size_t rows_per_part =
                std::max<std::size_t>(write_part_bytes / record_length, 64);
            try {
                Statement rowids(db_, "SELECT rowid FROM " + sql_name(job.table));
                std::uint32_t row = 0;
                while (rowids.step()) {
                    const std::int64_t rowid = sqlite3_column_int64(rowids.get(), 0);
                    // With 2621 rows a part, 10000 rows open parts at rows 0, 2621, 5242 and 7863,
                    // and those numbers become rows_before. Counting rows rather than rowids keeps
                    // the parts even where rowids have gaps.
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
        // An empty or uncut table still needs one part, since finish is started by the last part
        // of a job.
        if (job.parts.empty()) job.parts.emplace_back();
        job.parts_left = job.parts.size();
    }

    // Puts a job's file in place once all its parts are encoded and the files before it are.
    auto finish = [&](std::size_t j) {
        // Runs once per job, on the thread that brought parts_left to zero, so the parts are no
        // longer being written to and need no lock.
        Job& job = jobs[j];
        std::exception_ptr fault = job.fault;
        for (const Part& part : job.parts)
            if (!fault) fault = part.fault;
        std::optional<detail::AtomicFile> staged;
        if (!fault && !job.fields.empty()) {
            try {
                std::vector<detail::DbfEncoder> encoders;
                for (Part& part : job.parts) encoders.push_back(std::move(*part.encoder));
                const std::string bytes = detail::DbfEncoder::join(encoders);
                // Frees the parts' buffers before the file is written, as bytes now holds the
                // joined content.
                encoders.clear();
                staged.emplace(job.file);
                staged->write(bytes);
                staged->flush();
            } catch (const std::exception& error) {
                fault = std::make_exception_ptr(named(job.file, error));
            }
        }
        try {
            // Waits for the file before and rethrows its failure, which thus wins over this job's
            // own fault. The slow write and flush are already done, so only the commits queue up;
            // a staged file is left uncommitted when anything throws here.
            if (j > 0) jobs[j - 1].settled.get();
            if (fault) std::rethrow_exception(fault);
            if (staged) staged->commit();
            job.settled_promise.set_value();
        } catch (const TableError& error) {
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
    auto run_task = [&](const Task& task, sqlite3* db) {
        Job& job = jobs[task.job];
        Part& part = job.parts[task.part];
        // A failure is stored in the part instead of leaving the function, so the count below
        // always goes down. Otherwise the job would never settle and the jobs after it would wait
        // forever.
        if (!job.fault && !job.fields.empty()) {
            try {
                if (!db) throw TableError(fault::cannot_open_database);
                part.encoder.emplace(job.file, job.fields, job.code_page, job.version);
                part.encoder->number_from(part.rows_before);
                encode_rows(db, job.table, job.fields, part.rowids, *part.encoder);
            } catch (const std::exception& error) {
                part.fault = std::make_exception_ptr(named(job.file, error));
            }
        }
        if (--job.parts_left == 0) finish(task.job);
    };

    if (!image) {
        // Without an image no table was cut, so each task is a whole job and has settled when
        // run_task returns; get() does not block, and a failure stops the loop before later tables
        // are encoded.
        for (const Task& task : tasks) {
            run_task(task, db_);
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
            // A worker without a database carries on with null, and run_task turns that into a
            // fault on each part it takes.
            try {
                db = open_connection();
            } catch (...) {
            }
            // All workers read the same image bytes, hence the read-only flag and no flag that
            // would let a connection free them.
            if (db && sqlite3_deserialize(db, "main", image, image_size, image_size,
                                          SQLITE_DESERIALIZE_READONLY) != SQLITE_OK) {
                sqlite3_close(db);
                db = nullptr;
            }
            // Tasks are taken in job order. When a worker waits in finish for an earlier job, that
            // job's parts have all been taken by other workers, so the chain always moves on and
            // cannot deadlock.
            for (std::size_t i; (i = next++) < tasks.size();) run_task(tasks[i], db);
            sqlite3_close(db);
        };
        std::vector<std::thread> workers;
        for (std::size_t t = 0; t < worker_count(tasks.size()); ++t) workers.emplace_back(work);
        for (std::thread& w : workers) w.join();
    }
    // The first failure in order, carried along the chain.
    for (Job& job : jobs) {
        // On the one-thread path the jobs after a failure were never run, so their futures must
        // not be waited on.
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

// Called with the workspace mutex held, as it reads generation_. The key is lowercased just as
// when the job was queued.
bool Workspace::Writer::current(const Job& job) const {
    auto it = ws.generation_.find(ascii_lower(job.table));
    return it != ws.generation_.end() && it->second == job.generation;
}

// Runs on the writer's thread. Returning before commit gives the file up without reporting a
// failure, which is what happens on cancelling or when the table has changed.
void Workspace::Writer::write(const Job& job) {
    detail::AtomicFile out(job.file);
    detail::DbfEncoder encoder(job.file, job.fields, job.code_page, job.version);
    const std::string sql = fmt::format(
        "SELECT {0}, {1} FROM {2} WHERE {0} > ? ORDER BY {0} LIMIT {3}", sql_name(job.rowid),
        column_list(job.fields), sql_name(job.table), background_chunk_rows);
    std::vector<detail::Cell> cells(job.fields.size());
    std::string chunk;
    std::int64_t last = std::numeric_limits<std::int64_t>::min();
    for (bool more = true; more;) {
        if (cancelled()) return;  // the file is discarded
        {
            // Taken anew for each chunk, so the table may change in between; that is why the
            // generation is checked again under every lock. The statement also ends with the chunk
            // and leaves no read open on the shared connection.
            const Lock lock(ws.mutex_);
            if (!current(job)) return;
            Statement select(ws.db_, sql);
            sqlite3_bind_int64(select.get(), 1, last);
            int rows = 0;
            try {
                while (select.step()) {
                    // The next chunk resumes after this rowid, which avoids skipping over rows
                    // already read.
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
            // A short chunk is the last: 700 rows come as 256, 256 and 188. With exactly 512 rows,
            // a third, empty chunk ends the loop.
            more = rows == background_chunk_rows;
        }
        // Done after the lock is released, so file output does not hold up users of the workspace.
        detail::write_full_block(encoder, out, chunk);
    }
    detail::finish_file(encoder, out, chunk);
    if (cancelled()) return;
    out.commit();
}

void Workspace::write_dbfs_in_background(
    const std::vector<std::pair<std::string, std::filesystem::path>>& tables) {
    // A failure of earlier background writes surfaces here, before anything new is queued. Taking
    // it also clears it, so it is reported once.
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
            job.take_form(e);
            // Picks the first name no column uses: a table with a column rowid is read by _rowid_.
            // If all three are taken, job.rowid stays empty.
            for (const char* name : {"rowid", "_rowid_", "oid"})
                if (std::none_of(e.fields.begin(), e.fields.end(),
                                 [&](const FieldDef& f) { return ascii_lower(f.name) == name; })) {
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
                // Takes mutex_ a second time on this thread, so the mutex has to be recursive.
                // Jobs are handed over only after the loop, so a throw here queues none of this
                // call's tables.
                write_dbfs({{table, file}});
                continue;
            }
            // The lookup creates a missing entry, which current() needs in order to find the table
            // at all.
            job.generation = generation_[ascii_lower(table)];
            jobs.push_back(std::move(job));
        }
    }
    if (jobs.empty()) return;
    if (!writer_) writer_ = std::make_unique<Writer>(*this);
    writer_->add(std::move(jobs));
}

// Must not be called with mutex_ held: the writer needs it for every chunk, and the wait would
// never end.
void Workspace::settle_writes() {
    if (!writer_) return;
    writer_->wait();
    if (std::exception_ptr failure = writer_->take_failure()) std::rethrow_exception(failure);
}

// Drops the queue and any stored failure, and waits for the file in progress to stop, so here too
// the caller must not hold mutex_.
void Workspace::cancel_writes() noexcept {
    if (writer_) writer_->cancel_all();
}

}  // namespace platform::table
