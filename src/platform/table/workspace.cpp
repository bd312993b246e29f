#include "platform/table/workspace.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <optional>

#include "platform/table/codec.h"
#include "platform/table/text.h"

namespace platform::table {

namespace {

std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

TableError sql_error(sqlite3* db, std::string_view sql) {
    return TableError(fmt::format("SQL error: {} (in: {})", sqlite3_errmsg(db), sql));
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
            throw TableError(fmt::format("SQL error: {} parameters given, {} wanted (in: {})",
                                         params.size(), wanted, sql_));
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
    Value column(int i) const {
        switch (sqlite3_column_type(stmt_, i)) {
            case SQLITE_INTEGER:
                return sqlite3_column_int64(stmt_, i);
            case SQLITE_FLOAT:
                return sqlite3_column_double(stmt_, i);
            case SQLITE_NULL:
                return std::monostate{};
            default: {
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

void run(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        TableError e(fmt::format("SQL error: {} (in: {})", message ? message : "?", sql));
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
                number_chars_ =
                    std::max(number_chars_, std::to_string(sqlite3_value_int64(v)).size());
                return;
            case SQLITE_FLOAT: {
                any_number_ = any_real_ = true;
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
    FieldDef result(const std::string& name, const char* declared) const {
        if (any_text_ || (!any_number_ && !is_numeric(declared))) {
            const std::size_t w = std::max(text_chars_, any_number_ ? number_chars_ : 0);
            return {name, 'C', static_cast<int>(std::clamp<std::size_t>(w, 1, 254)), 0};
        }
        const bool real = any_real_ || (!any_number_ && lower(declared ? declared : "") == "real");
        return {name, 'N', 18, real ? std::clamp(decimals_, 1, 6) : 0};
    }

  private:
    static bool is_numeric(const char* declared) {
        const std::string d = lower(declared ? declared : "");
        return d.find("int") != std::string::npos || d == "real" || d == "numeric" ||
               d.find("doub") != std::string::npos || d.find("floa") != std::string::npos;
    }
    bool any_text_ = false, any_number_ = false, any_real_ = false;
    std::size_t text_chars_ = 0, number_chars_ = 0;
    int decimals_ = 0;
};

std::string insert_sql(const std::string& table, std::size_t columns, std::size_t rows = 1) {
    std::string row = "(";
    for (std::size_t i = 0; i < columns; ++i) row += i ? ",?" : "?";
    row += ")";
    std::string sql = "INSERT INTO " + sql_name(table) + " VALUES ";
    for (std::size_t r = 0; r < rows; ++r) sql += (r ? "," : "") + row;
    return sql;
}

std::string column_list(const std::vector<FieldDef>& fields) {
    std::string list;
    for (const FieldDef& f : fields) list += (list.empty() ? "" : ", ") + sql_name(f.name);
    return list;
}

// Compare callbacks and SQL functions of the text rules.
int sk_collation(void*, int n1, const void* a, int n2, const void* b) {
    return sk_compare(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(n1)),
                      std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(n2)));
}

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
        if (sqlite3_value_type(a) == SQLITE_INTEGER && sqlite3_value_type(b) == SQLITE_INTEGER)
            return sqlite3_value_int64(a) == sqlite3_value_int64(b);
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    }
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
    if (argc < 2) {
        sqlite3_result_error(ctx, "sk_in needs a value and at least one list item", -1);
        return;
    }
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

}  // namespace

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
        sqlite3_close(db_);
        throw TableError("cannot open the in-memory database");
    }
    // A misspelt "column" must be an error, never a text literal that matches nothing.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    struct Function {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    static constexpr Function functions[] = {
        {"sk_eq", 2, sk_eq_function}, {"sk_ne", 2, sk_ne_function}, {"sk_in", -1, sk_in_function}};
    bool ok = sqlite3_create_collation_v2(db_, "SK", SQLITE_UTF8, nullptr, sk_collation, nullptr) ==
              SQLITE_OK;
    for (const Function& f : functions)
        ok = ok && sqlite3_create_function_v2(db_, f.name, f.args, flags, nullptr, f.fn, nullptr,
                                              nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        sqlite3_close(db_);
        throw TableError("cannot register the text rules on the database");
    }
}

Workspace::~Workspace() {
    sqlite3_close(db_);
}

void Workspace::replace_table(const std::string& table, Entry e) {
    std::string columns;
    for (const FieldDef& f : e.fields)
        columns += (columns.empty() ? "" : ", ") + sql_name(f.name) + " " + storage_type(f);
    run(db_, "DROP TABLE IF EXISTS " + sql_name(table));
    run(db_, "CREATE TABLE " + sql_name(table) + " (" + columns + ")");
    catalogue_[lower(table)] = std::move(e);
}

void Workspace::load_dbf(const std::string& table, const std::filesystem::path& file) {
    DbfReader reader(file);
    Savepoint change(db_);
    catalogue_.erase(lower(table));
    replace_table(table, {reader.fields(), reader.code_page(), reader.version()});
    const std::size_t width = reader.fields().size();
    // Several rows per statement spare the statement's start-up per row.
    const std::size_t per_statement = std::clamp<std::size_t>(30000 / width, 1, 32);
    Statement insert_one(db_, insert_sql(table, width));
    Statement insert_many(db_, insert_sql(table, width, per_statement));

    // Decoding the next batch overlaps inserting the last one.
    constexpr std::size_t batch_size = 2048;
    std::vector<Row> filling(batch_size), ready(batch_size);
    auto read_batch = [&reader](std::vector<Row>& batch) {
        std::size_t n = 0;
        while (n < batch.size() && reader.next(batch[n])) ++n;
        return n;
    };
    auto pending = std::async(std::launch::async, read_batch, std::ref(filling));
    for (;;) {
        const std::size_t n = pending.get();
        if (n == 0) break;
        std::swap(filling, ready);
        if (n == batch_size)
            pending = std::async(std::launch::async, read_batch, std::ref(filling));
        std::size_t r = 0;
        for (; r + per_statement <= n; r += per_statement) {
            int index = 1;
            for (std::size_t k = r; k < r + per_statement; ++k)
                for (const Value& v : ready[k]) insert_many.bind(index++, v);
            insert_many.step();
            sqlite3_reset(insert_many.get());
        }
        for (; r < n; ++r) {
            int index = 1;
            for (const Value& v : ready[r]) insert_one.bind(index++, v);
            insert_one.step();
            sqlite3_reset(insert_one.get());
        }
        if (n < batch_size) break;
    }
    change.commit();
}

void Workspace::load(const std::string& table, const DbfData& data) {
    Savepoint change(db_);
    catalogue_.erase(lower(table));
    replace_table(table, {data.fields, data.code_page, data.version});
    insert(table, data.records);
    change.commit();
}

void Workspace::create_table(const std::string& table, const std::vector<FieldDef>& fields,
                             CodePage code_page) {
    Savepoint change(db_);
    catalogue_.erase(lower(table));
    replace_table(table, {fields, code_page, 0x03});
    change.commit();
}

void Workspace::insert(const std::string& table, const std::vector<Row>& rows) {
    const std::size_t width = fields(table).size();
    Savepoint change(db_);
    Statement insert(db_, insert_sql(table, width));
    for (const Row& row : rows) {
        if (row.size() != width)
            throw TableError(fmt::format("a row of {} values for table {} of {} columns",
                                         row.size(), table, width));
        for (std::size_t i = 0; i < row.size(); ++i) insert.bind(static_cast<int>(i) + 1, row[i]);
        insert.step();
        sqlite3_reset(insert.get());
    }
    change.commit();
}

void Workspace::create_from_query(const std::string& table, const std::string& select_sql,
                                  const std::vector<Value>& params) {
    Statement select(db_, select_sql);
    select.bind_all(params);
    const int n = sqlite3_column_count(select.get());
    if (n == 0) throw TableError("not a selection: " + select_sql);

    std::vector<std::optional<FieldDef>> carried(static_cast<std::size_t>(n));
    std::vector<std::string> names(static_cast<std::size_t>(n));
    std::vector<std::string> declared(static_cast<std::size_t>(n));
    std::optional<CodePage> code_page;
    for (int i = 0; i < n; ++i) {
        names[static_cast<std::size_t>(i)] = sqlite3_column_name(select.get(), i);
        const char* decl = sqlite3_column_decltype(select.get(), i);
        declared[static_cast<std::size_t>(i)] = decl ? decl : "";
        const char* origin_table = sqlite3_column_table_name(select.get(), i);
        const char* origin_column = sqlite3_column_origin_name(select.get(), i);
        if (!origin_table || !origin_column) continue;
        auto it = catalogue_.find(lower(origin_table));
        if (it == catalogue_.end()) continue;
        for (const FieldDef& f : it->second.fields) {
            if (lower(f.name) != lower(origin_column)) continue;
            FieldDef def = f;
            def.name = names[static_cast<std::size_t>(i)];
            carried[static_cast<std::size_t>(i)] = def;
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
            sqlite3_value* v = sqlite3_value_dup(sqlite3_column_value(select.get(), i));
            if (!v) throw TableError("out of memory");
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

    Savepoint change(db_);
    catalogue_.erase(lower(table));
    replace_table(table, std::move(e));
    Statement insert(db_, insert_sql(table, static_cast<std::size_t>(n)));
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

const Workspace::Entry& Workspace::entry(const std::string& table) const {
    if (!has_table(table)) throw TableError("no table " + table + " in the workspace");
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
    Entry& e = catalogue_[lower(table)];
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
    e.fields = std::move(fields);
    return e;
}

const std::vector<FieldDef>& Workspace::fields(const std::string& table) const {
    return entry(table).fields;
}

void Workspace::set_fields(const std::string& table, const std::vector<FieldDef>& fields) {
    Entry& e = const_cast<Entry&>(entry(table));
    if (fields.size() != e.fields.size() ||
        !std::equal(
            fields.begin(), fields.end(), e.fields.begin(),
            [](const FieldDef& a, const FieldDef& b) { return lower(a.name) == lower(b.name); }))
        throw TableError("set_fields: the names must be those of table " + table);
    e.fields = fields;
}

CodePage Workspace::code_page(const std::string& table) const {
    return entry(table).code_page;
}

bool Workspace::has_table(const std::string& table) const {
    Statement s(db_,
                "SELECT 1 FROM sqlite_schema WHERE type IN ('table', 'view') AND name = ? "
                "COLLATE NOCASE UNION ALL SELECT 1 FROM sqlite_temp_schema WHERE type IN "
                "('table', 'view') AND name = ? COLLATE NOCASE");
    const Value name = table;
    s.bind(1, name);
    s.bind(2, name);
    return s.step();
}

void Workspace::drop(const std::string& table) {
    run(db_, "DROP TABLE IF EXISTS " + sql_name(table));
    catalogue_.erase(lower(table));
}

std::int64_t Workspace::count(const std::string& table) const {
    if (!has_table(table)) throw TableError("no table " + table + " in the workspace");
    Statement s(db_, "SELECT count(*) FROM " + sql_name(table));
    s.step();
    return sqlite3_column_int64(s.get(), 0);
}

std::vector<std::string> Workspace::tables() const {
    std::vector<std::string> names;
    Statement s(db_,
                "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                "'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    while (s.step()) names.push_back(std::get<std::string>(s.column(0)));
    return names;
}

std::vector<Row> Workspace::query(const std::string& sql, const std::vector<Value>& params) const {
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

std::vector<std::string> Workspace::columns(const std::string& sql) const {
    Statement s(db_, sql);
    std::vector<std::string> names;
    for (int i = 0; i < sqlite3_column_count(s.get()); ++i)
        names.emplace_back(sqlite3_column_name(s.get(), i));
    return names;
}

void Workspace::exec(const std::string& sql, const std::vector<Value>& params) {
    std::string_view rest = sql;
    int statements = 0;
    while (!rest.empty()) {
        const char* tail = nullptr;
        Statement s(db_, rest, &tail);
        rest.remove_prefix(static_cast<std::size_t>(tail - rest.data()));
        if (s.empty()) continue;
        if (++statements > 1 && !params.empty())
            throw TableError("SQL error: parameters need a single statement (in: " + sql + ")");
        s.bind_all(params);
        while (s.step()) {
        }
    }
}

DbfData Workspace::data(const std::string& table) const {
    const Entry& e = entry(table);
    DbfData d;
    d.version = e.version == 0x30 || e.version == 0x31 ? e.version : 0x03;
    d.code_page = e.code_page;
    d.fields = e.fields;
    d.records = query("SELECT " + column_list(e.fields) + " FROM " + sql_name(table));
    return d;
}

void Workspace::write_dbf(const std::string& table, const std::filesystem::path& file) const {
    const Entry& e = entry(table);
    DbfWriter writer(file, e.fields, e.code_page,
                     e.version == 0x30 || e.version == 0x31 ? e.version : 0x03);
    Statement s(db_, "SELECT " + column_list(e.fields) + " FROM " + sql_name(table));
    const int n = static_cast<int>(e.fields.size());
    Row row(e.fields.size());
    while (s.step()) {
        for (int i = 0; i < n; ++i) row[static_cast<std::size_t>(i)] = s.column(i);
        writer.add(row);
    }
    writer.close();
}

std::string join_select_list(const Workspace& ws, const std::vector<JoinSource>& sources) {
    std::map<std::string, int> having;  // lower-case name -> tables that have it
    for (const JoinSource& s : sources)
        for (const FieldDef& f : ws.fields(s.table)) ++having[lower(f.name)];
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
