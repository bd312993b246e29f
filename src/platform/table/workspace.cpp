/*
 * Keeps tables in an in-memory SQLite database and, beside them, a catalogue of their dBase field
 * definitions and code pages under lower-case table names, as SQLite's column types carry no
 * widths or decimals. Tables come from replace_table and insert, from create_from_query, or from
 * plain SQL through exec. entry checks the catalogue against the real columns whenever a
 * definition is asked for and works out what does not agree. Public methods take mutex_ and call
 * one another while holding it, so one thread must be able to lock it repeatedly.
 */
#include "platform/table/workspace.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <optional>

#include "platform/table/codec.h"
#include "platform/table/faults.h"
#include "platform/table/text.h"
#include "platform/table/workspace_internal.h"

namespace platform::table {

using namespace detail;

namespace {

// The decimals decide for N and F: N(10,0) is stored as INTEGER, N(10,2) as REAL. Dates and all
// other types not listed are kept as TEXT.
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
    void add(sqlite3_value* v) {
        switch (sqlite3_value_type(v)) {
            case SQLITE_NULL:
                return;
            case SQLITE_INTEGER:
                any_number_ = true;
                // The minus sign counts as a character, so -120 needs 4.
                number_chars_ =
                    std::max(number_chars_, std::to_string(sqlite3_value_int64(v)).size());
                return;
            case SQLITE_FLOAT: {
                any_number_ = any_real_ = true;
                // Six decimals are the most that are kept. 2.5 prints as "2.500000" and is cut to
                // "2.5": 3 characters, 1 decimal. The point ends the cutting, so 100.0 becomes
                // "100." with 0 decimals and its whole part intact.
                std::string t = fmt::format("{:.6f}", sqlite3_value_double(v));
                while (t.back() == '0') t.pop_back();
                const std::size_t dot = t.find('.');
                decimals_ = std::max(decimals_, static_cast<int>(t.size() - dot - 1));
                number_chars_ = std::max(number_chars_, t.size());
                return;
            }
            default: {
                // Texts and blobs both land here. One such value makes the entire column a text
                // column, whatever numbers it also holds.
                any_text_ = true;
                const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
                text_chars_ =
                    std::max(text_chars_,
                             detail::utf8_length(std::string_view(
                                 p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v)))));
            }
        }
    }
    // Text wins over numbers: "abc" and 12345 in one column give C of width 5, wide enough for
    // both. Without any values the declared type decides, and without a numeric one the result is
    // C of width 1.
    FieldDef result(const std::string& name, const char* declared) const {
        if (any_text_ || (!any_number_ && !is_numeric(declared))) {
            const std::size_t w = std::max(text_chars_, any_number_ ? number_chars_ : 0);
            return {name, 'C', static_cast<int>(std::clamp<std::size_t>(w, 1, 254)), 0};
        }
        const bool real =
            any_real_ || (!any_number_ && ascii_lower(declared ? declared : "") == "real");
        // A real column gets at least 1 decimal even if it holds only 3.0, because storage_type
        // would turn 0 decimals into INTEGER.
        return {name, 'N', 18, real ? std::clamp(decimals_, 1, 6) : 0};
    }

  private:
    static bool is_numeric(const char* declared) {
        const std::string d = ascii_lower(declared ? declared : "");
        return d.find("int") != std::string::npos || d == "real" || d == "numeric" ||
               d.find("doub") != std::string::npos || d.find("floa") != std::string::npos;
    }
    bool any_text_ = false, any_number_ = false, any_real_ = false;
    std::size_t text_chars_ = 0, number_chars_ = 0;
    int decimals_ = 0;
};

}  // namespace

namespace detail {

std::string column_definitions(const std::vector<FieldDef>& fields) {
    std::string columns;
    for (const FieldDef& f : fields)
        columns += (columns.empty() ? "" : ", ") + sql_name(f.name) + " " + storage_type(f);
    return columns;
}

}  // namespace detail

// Makes a quoted identifier, so keywords and blanks can serve as names. A quote inside is doubled:
// a"b becomes "a""b".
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
#ifdef __GLIBC__
    // Database images, file bytes and encoded files are blocks of megabytes that live briefly.
    // Mapped each on its own, they go back to the system when freed; otherwise the allocator
    // raises its threshold past them after the first and keeps their space in its arenas, which
    // doubles the peak of a start.
    static const int large_blocks_mapped = mallopt(M_MMAP_THRESHOLD, 1 << 20);
    (void)large_blocks_mapped;
#endif
    db_ = open_connection();
    // A private database in memory: temporary tables and sorts stay in memory too, and nothing
    // waits for a disk. The journal stays, as savepoints roll back through it.
    sqlite3_exec(
        db_, "PRAGMA temp_store = MEMORY; PRAGMA synchronous = OFF; PRAGMA cache_size = -262144",
        nullptr, nullptr, nullptr);
}

// The order matters: sqlite3_close refuses to close a connection that still has open statements,
// so writes and writer_ are dealt with first. The temporary comes last, once the database has
// given up its memory.
Workspace::~Workspace() {
    cancel_writes();
    writer_.reset();
    sqlite3_close(db_);
    ReleaseFreedMemory{};
}

// With filled empty, makes an empty table from the entry's fields; otherwise filled names a table
// in main that already holds the rows and is renamed to table.
void Workspace::replace_table(const std::string& table, Entry e, const std::string& filled) {
    const Lock lock(mutex_);
    ++generation_[ascii_lower(table)];
    // The old entry goes before the schema changes and the new one is stored only at the end, so a
    // failure between them leaves no definition of a table that is gone.
    catalogue_.erase(ascii_lower(table));
    // Named in their schema, as a database attached for loading may hold a table of that name.
    // A temporary table of the name goes first, as an unqualified name would find it first.
    Statement in_temp(db_,
                      "SELECT 1 FROM sqlite_temp_schema WHERE type = 'table' AND name = ? "
                      "COLLATE NOCASE");
    const Value name = table;
    in_temp.bind(1, name);
    const char* schema = in_temp.step() ? "temp." : "main.";
    // A statement left standing on a row keeps its read open, and SQLite would refuse the DROP as
    // locked.
    in_temp.reset();
    run(db_, "DROP TABLE IF EXISTS " + std::string(schema) + sql_name(table));
    if (filled.empty()) {
        run(db_,
            "CREATE TABLE main." + sql_name(table) + " (" + column_definitions(e.fields) + ")");
    } else {
        // Only the table itself is renamed; views that name the old table are left as they
        // are, as after a drop and create.
        run(db_, "PRAGMA legacy_alter_table = ON");
        try {
            run(db_,
                fmt::format("ALTER TABLE main.{} RENAME TO {}", sql_name(filled), sql_name(table)));
        } catch (...) {
            // sqlite3_exec reports failure by its result, which is ignored here, so the exception
            // being handled is the one that reaches the caller.
            sqlite3_exec(db_, "PRAGMA legacy_alter_table = OFF", nullptr, nullptr, nullptr);
            throw;
        }
        run(db_, "PRAGMA legacy_alter_table = OFF");
    }
    catalogue_[ascii_lower(table)] = std::move(e);
}

// All rows go in as one change: a row of the wrong size throws before the commit at the end.
void Workspace::insert(const std::string& table, const std::vector<Row>& rows) {
    const Lock lock(mutex_);
    const std::size_t width = fields(table).size();
    Savepoint change(db_);
    Statement insert(db_, insert_sql(table, width));
    for (const Row& row : rows) {
        if (row.size() != width)
            throw TableError(fmt::format(fault::row_size, row.size(), table, width));
        // SQLite numbers parameters from 1, the row its cells from 0.
        for (std::size_t i = 0; i < row.size(); ++i) insert.bind(static_cast<int>(i) + 1, row[i]);
        insert.step();
        // A statement that has run must be reset before new values can be bound for the next row.
        sqlite3_reset(insert.get());
    }
    change.commit();
}

// Makes a table from a selection in four steps: trace columns back to known fields, collect the
// rows in a scratch table, infer the fields of the remaining columns, then replace the table and
// fill it.
void Workspace::create_from_query(const std::string& table, const std::string& select_sql,
                                  const std::vector<Value>& params) {
    const Lock lock(mutex_);
    // Never stepped; it is prepared only to ask for the names, declared types and origins of the
    // columns.
    Statement select(db_, select_sql);
    select.bind_all(params);
    const int n = sqlite3_column_count(select.get());
    if (n == 0) throw TableError(fmt::format(fault::not_a_selection, select_sql));

    std::vector<std::optional<FieldDef>> carried(static_cast<std::size_t>(n));
    std::vector<std::string> names(static_cast<std::size_t>(n));
    std::vector<std::string> declared(static_cast<std::size_t>(n));
    std::optional<CodePage> code_page;
    for (int i = 0; i < n; ++i) {
        names[static_cast<std::size_t>(i)] = sqlite3_column_name(select.get(), i);
        const char* decl = sqlite3_column_decltype(select.get(), i);
        declared[static_cast<std::size_t>(i)] = decl ? decl : "";
        // The origin is the real column behind an alias. For SELECT rok AS r FROM t it is t.rok,
        // so r inherits that field's type and width. An expression such as rok + 1 has no origin
        // and counts as computed.
        const char* origin_table = sqlite3_column_table_name(select.get(), i);
        const char* origin_column = sqlite3_column_origin_name(select.get(), i);
        if (!origin_table || !origin_column) continue;
        auto it = catalogue_.find(ascii_lower(origin_table));
        if (it == catalogue_.end()) continue;
        for (const FieldDef& f : it->second.fields) {
            if (ascii_lower(f.name) != ascii_lower(origin_column)) continue;
            FieldDef def = f;
            def.name = names[static_cast<std::size_t>(i)];
            carried[static_cast<std::size_t>(i)] = def;
            // The first column traced to a catalogued table sets the code page; later ones do not
            // change it.
            if (!code_page) code_page = it->second.code_page;
        }
    }

    // The rows go first into a scratch table without column types, which keeps every value as
    // the selection gives it (so a selection may read the table it replaces); the field
    // definitions of computed columns are then read from it, and the typed table is filled from
    // it, all inside SQLite.
    const std::string scratch = "temp." + sql_name("sk_building");
    std::string untyped;
    // The scratch columns are called c0, c1 and so on, so repeated or odd names in the selection
    // cannot clash.
    for (int i = 0; i < n; ++i) untyped += fmt::format("{}c{}", i ? ", " : "", i);
    Savepoint change(db_);
    run(db_, "DROP TABLE IF EXISTS " + scratch);
    run(db_, "CREATE TABLE " + scratch + " (" + untyped + ")");
    {
        const std::string fill_sql = "INSERT INTO " + scratch + " " + select_sql;
        Statement fill(db_, fill_sql);  // holds a view of the text
        fill.bind_all(params);
        // An INSERT returns no rows, so a single step carries out all of it.
        fill.step();
    }

    std::vector<std::size_t> computed;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
        if (!carried[i]) computed.push_back(i);
    std::vector<Inference> inference(static_cast<std::size_t>(n));
    // When every column was carried over, the scan of the scratch table is skipped.
    if (!computed.empty()) {
        std::string list;
        for (std::size_t i : computed) list += fmt::format("{}c{}", list.empty() ? "" : ", ", i);
        const std::string values_sql = "SELECT " + list + " FROM " + scratch;
        Statement values(db_, values_sql);
        // k is the place in the shortened list, computed[k] the place in the selection: with
        // columns 1 and 3 computed, k = 1 feeds inference[3].
        while (values.step())
            for (std::size_t k = 0; k < computed.size(); ++k)
                inference[computed[k]].add(sqlite3_column_value(values.get(), static_cast<int>(k)));
    }

    Entry e;
    // cp1250 is the fallback when no column could be traced to a catalogued table.
    e.code_page = code_page.value_or(CodePage::cp1250);
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
        e.fields.push_back(carried[i] ? *carried[i]
                                      : inference[i].result(names[i], declared[i].c_str()));

    replace_table(table, std::move(e));
    // The rowid order repeats the order in which the selection gave its rows. Values take on the
    // types of the new columns in this step.
    run(db_,
        "INSERT INTO main." + sql_name(table) + " SELECT * FROM " + scratch + " ORDER BY rowid");
    run(db_, "DROP TABLE " + scratch);
    change.commit();
}

// The reference points into catalogue_, where replace_table and drop erase entries, so it must not
// be kept across either.
const Workspace::Entry& Workspace::entry(const std::string& table) const {
    const Lock lock(mutex_);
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
    // A table made by plain SQL has no entry yet; the empty one created here does not match its
    // columns and is filled in below.
    Entry& e = catalogue_[ascii_lower(table)];
    // Number, names and order of the columns are compared, ignoring case; their types are not.
    const bool current = e.fields.size() == columns.size() &&
                         std::equal(columns.begin(), columns.end(), e.fields.begin(),
                                    [](const std::string& c, const FieldDef& f) {
                                        return ascii_lower(c) == ascii_lower(f.name);
                                    });
    if (current) return e;

    // Reads the entire table, so the first request after a change of columns costs time in
    // proportion to its rows.
    std::vector<Inference> inference(columns.size());
    {
        Statement all(db_, "SELECT * FROM " + sql_name(table));
        while (all.step())
            for (std::size_t i = 0; i < columns.size(); ++i)
                inference[i].add(sqlite3_column_value(all.get(), static_cast<int>(i)));
    }
    std::vector<FieldDef> fields;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // A column known by name keeps its definition. After ALTER TABLE adds one, only the new
        // column gets an inferred field and the others keep their widths.
        auto known = std::find_if(e.fields.begin(), e.fields.end(), [&](const FieldDef& f) {
            return ascii_lower(f.name) == ascii_lower(columns[i]);
        });
        if (known != e.fields.end()) {
            FieldDef f = *known;
            f.name = columns[i];
            fields.push_back(f);
        } else {
            fields.push_back(inference[i].result(columns[i], declared[i].c_str()));
        }
    }
    e.fields = std::move(fields);
    return e;
}

const std::vector<FieldDef>& Workspace::fields(const std::string& table) const {
    const Lock lock(mutex_);
    return entry(table).fields;
}

// Changes the description only; the stored values stay as they are. The new fields must have the
// table's names in the same order, ignoring case.
void Workspace::set_fields(const std::string& table, const std::vector<FieldDef>& fields) {
    const Lock lock(mutex_);
    Entry& e = const_cast<Entry&>(entry(table));
    // The sizes are compared first because std::equal reads the second list as far as the first
    // one reaches.
    if (fields.size() != e.fields.size() ||
        !std::equal(fields.begin(), fields.end(), e.fields.begin(),
                    [](const FieldDef& a, const FieldDef& b) {
                        return ascii_lower(a.name) == ascii_lower(b.name);
                    }))
        throw TableError(fmt::format(fault::field_names_differ, table));
    e.fields = fields;
}

CodePage Workspace::code_page(const std::string& table) const {
    const Lock lock(mutex_);
    return entry(table).code_page;
}

bool Workspace::has_table(const std::string& table) const {
    const Lock lock(mutex_);
    // ?1 stands in every part of the UNION, so one bound value serves them all. Views count as
    // tables here.
    std::string sql =
        "SELECT 1 FROM sqlite_schema WHERE type IN ('table', 'view') AND name = ?1 "
        "COLLATE NOCASE UNION ALL SELECT 1 FROM sqlite_temp_schema WHERE type IN "
        "('table', 'view') AND name = ?1 COLLATE NOCASE";
    // sk_image is named only when image_ is set, as a statement that names an unknown schema
    // cannot be prepared.
    if (image_)
        sql +=
            " UNION ALL SELECT 1 FROM sk_image.sqlite_schema WHERE type IN ('table', 'view') "
            "AND name = ?1 COLLATE NOCASE";
    Statement s(db_, sql);
    const Value name = table;
    s.bind(1, name);
    return s.step();
}

// A table that does not exist is no error, and its generation is raised all the same.
void Workspace::drop(const std::string& table) {
    const Lock lock(mutex_);
    ++generation_[ascii_lower(table)];
    run(db_, "DROP TABLE IF EXISTS " + sql_name(table));
    catalogue_.erase(ascii_lower(table));
}

std::int64_t Workspace::count(const std::string& table) const {
    const Lock lock(mutex_);
    // Asked first so that an unknown name gives the no_table text instead of SQLite's own error.
    if (!has_table(table)) throw TableError(fmt::format(fault::no_table, table));
    Statement s(db_, "SELECT count(*) FROM " + sql_name(table));
    s.step();
    return sqlite3_column_int64(s.get(), 0);
}

std::vector<std::string> Workspace::tables() const {
    const Lock lock(mutex_);
    std::vector<std::string> names;
    // Lists the main schema only, without views and temporary tables. In LIKE a bare _ matches any
    // character, hence the escape that limits the filter to names beginning with "sqlite_".
    Statement s(db_,
                "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                "'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    while (s.step()) names.push_back(std::get<std::string>(s.column(0)));
    return names;
}

// Copies the whole result into memory; each_row hands over one row at a time instead.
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

// The lock is held while take runs, so a slow callback keeps other users of this workspace
// waiting.
void Workspace::each_row(const Sql& sql, const std::function<void(const ResultRow&)>& take) const {
    const Lock lock(mutex_);
    Statement s(db_, sql.text);
    s.bind_all(sql.params);
    // One object serves all rows: it reads whichever row the statement stands on, so take must not
    // keep it, or a text view from it, for later.
    const ResultRow row(s.get());
    while (s.step()) take(row);
}

bool ResultRow::is_null(int column) const {
    return sqlite3_value_type(sqlite3_column_value(stmt_, column)) == SQLITE_NULL;
}

// NULL reads as 0, the same as a stored 0; is_null tells them apart. number does likewise, which
// is why number_or_null exists.
std::int64_t ResultRow::integer(int column) const {
    return sqlite3_value_int64(sqlite3_column_value(stmt_, column));
}

double ResultRow::number(int column) const {
    return sqlite3_value_double(sqlite3_column_value(stmt_, column));
}

std::optional<double> ResultRow::number_or_null(int column) const {
    sqlite3_value* v = sqlite3_column_value(stmt_, column);
    if (sqlite3_value_type(v) == SQLITE_NULL) return std::nullopt;
    return sqlite3_value_double(v);
}

std::string_view ResultRow::text(int column) const {
    return text_of(sqlite3_column_value(stmt_, column));
}

std::optional<std::string_view> ResultRow::text_or_null(int column) const {
    sqlite3_value* v = sqlite3_column_value(stmt_, column);
    if (sqlite3_value_type(v) == SQLITE_NULL) return std::nullopt;
    return text_of(v);
}

Value ResultRow::value(int column) const {
    sqlite3_value* v = sqlite3_column_value(stmt_, column);
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(sqlite3_value_int64(v));
        case SQLITE_FLOAT:
            return sqlite3_value_double(v);
        case SQLITE_NULL:
            return std::monostate{};
        // A blob comes back as a string too and can no longer be told from a text.
        default:
            return std::string(text_of(v));
    }
}

// The statement is prepared but not run, so asking for its columns changes nothing and reads no
// rows.
std::vector<std::string> Workspace::columns(const std::string& sql) const {
    const Lock lock(mutex_);
    Statement s(db_, sql);
    std::vector<std::string> names;
    for (int i = 0; i < sqlite3_column_count(s.get()); ++i)
        names.emplace_back(sqlite3_column_name(s.get(), i));
    return names;
}

void Workspace::exec(const std::string& sql, const std::vector<Value>& params) {
    const Lock lock(mutex_);
    std::string_view rest = sql;
    int statements = 0;
    while (!rest.empty()) {
        const char* tail = nullptr;
        // Each statement is prepared only after the one before it has run, so it may use a table
        // that one created. tail marks where the next begins.
        Statement s(db_, rest, &tail);
        rest.remove_prefix(static_cast<std::size_t>(tail - rest.data()));
        // Blanks or a comment after the last semicolon give an empty statement, which is not
        // counted.
        if (s.empty()) continue;
        // Values can go with one statement only. The count is known only on reaching the second,
        // when the first has already run.
        if (++statements > 1 && !params.empty())
            throw TableError(fmt::format(fault::sql_one_statement, sql));
        s.bind_all(params);
        // Rows are stepped through and dropped, so a SELECT is allowed here but its result is
        // lost.
        while (s.step()) {
        }
    }
}

DbfData Workspace::data(const std::string& table) const {
    const Lock lock(mutex_);
    const Entry& e = entry(table);
    DbfData d;
    // Any version other than 0x30 and 0x31 becomes 0x03, also for tables that came from no file.
    d.version = e.version == 0x30 || e.version == 0x31 ? e.version : 0x03;
    d.code_page = e.code_page;
    d.fields = e.fields;
    // The columns are listed from the same fields as d.fields, so cells and fields line up by
    // position.
    d.records = query("SELECT " + column_list(e.fields) + " FROM " + sql_name(table));
    return d;
}

// Gives joined tables distinct column names. If a and b both have rok and only b has suma, the
// list is "a"."rok" AS "rok_a", "b"."rok" AS "rok_b", "b"."suma" AS "suma".
std::string join_select_list(const Workspace& ws, const std::vector<JoinSource>& sources) {
    std::map<std::string, int> having;  // lower-case name -> tables that have it
    for (const JoinSource& s : sources)
        for (const FieldDef& f : ws.fields(s.table)) ++having[ascii_lower(f.name)];
    std::map<std::string, int> seen;
    std::string list;
    for (const JoinSource& s : sources) {
        const std::string alias = sql_name(s.alias.empty() ? s.table : s.alias);
        for (const FieldDef& f : ws.fields(s.table)) {
            const std::string key = ascii_lower(f.name);
            std::string as = f.name;
            // The letter counts the occurrences of this name, not the tables: a name found only in
            // the second and third source gets _a and _b. ROK and rok count as one name, and each
            // keeps its own spelling before the suffix.
            if (having[key] > 1) as += fmt::format("_{}", static_cast<char>('a' + seen[key]++));
            list +=
                (list.empty() ? "" : ", ") + alias + "." + sql_name(f.name) + " AS " + sql_name(as);
        }
    }
    return list;
}

}  // namespace platform::table
