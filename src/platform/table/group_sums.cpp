/*
 * Groups the rows of a selection and sums their remaining columns in one pass, outside SQL's GROUP
 * BY. Workspace::sum_groups turns the leading columns of each row into a byte string, finds the
 * group by it and feeds the other columns to that group's Sum objects. add_group_sums then merges
 * such results when the rows were summed in several pieces. Both return groups in the order they
 * were first met, keys first and sums after them.
 */
#include <sqlite3.h>

#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/table/group_sums.h"
#include "platform/table/workspace_internal.h"

namespace platform::table {

using namespace detail;

namespace {

// A column of a row as key bytes, without copying it into a Value.
void append_column_key(std::string& key, sqlite3_stmt* s, int i) {
    // For integers, reals, NULLs and texts the bytes equal those append_key writes for the same
    // Value, so both ways of building a key agree.
    switch (sqlite3_column_type(s, i)) {
        case SQLITE_INTEGER:
            return append_key(key, static_cast<std::int64_t>(sqlite3_column_int64(s, i)));
        case SQLITE_FLOAT:
            return append_key(key, sqlite3_column_double(s, i));
        case SQLITE_NULL:
            return append_key(key, KeyKind::null);
        case SQLITE_TEXT: {
            // The pointer is fetched before the length: sqlite3_column_text may convert the value,
            // and the byte count has to be that of the converted text.
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
            return append_key(key, KeyKind::text,
                              {p, static_cast<std::size_t>(sqlite3_column_bytes(s, i))});
        }
        default: {
            const auto* p = static_cast<const char*>(sqlite3_column_blob(s, i));
            const int n = sqlite3_column_bytes(s, i);
            // SQLite gives a null pointer for a blob of no bytes, so the empty case gets an empty
            // view.
            return append_key(
                key, KeyKind::blob,
                n > 0 ? std::string_view(p, static_cast<std::size_t>(n)) : std::string_view());
        }
    }
}

// A value as SUM reads it: a text or blob by its numeric reading.
void add_value(Sum& sum, sqlite3_value* v, const std::string& sql) {
    int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) return;
    // The text "12" becomes an integer here and keeps the sum exact; a text that is no number
    // stays text, is added as a real and makes the sum approximate.
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) type = sqlite3_value_numeric_type(v);
    if (type == SQLITE_INTEGER)
        sum.add_integer(sqlite3_value_int64(v), sql);
    else
        sum.add_real(sqlite3_value_double(v));
}

// Adds two partial sums. NULL means a piece had nothing to add, so NULL and 5 give 5, and two
// NULLs stay NULL.
Value added(const Value& a, const Value& b) {
    if (is_null(a)) return b;
    if (is_null(b)) return a;
    const auto* i = std::get_if<std::int64_t>(&a);
    const auto* j = std::get_if<std::int64_t>(&b);
    if (!i || !j) return as_double(a) + as_double(b);
    // As one pass over all the rows would: an exact sum that overflows fails.
    std::int64_t sum = 0;
    if (__builtin_add_overflow(*i, *j, &sum))
        throw TableError(fmt::format(fault::sql_failed, "integer overflow", "SUM"));
    return sum;
}

}  // namespace

// The real total runs along with the exact one, so a later real finds the integers already
// counted: 1, 2, 0.5 gives 3.5. Once a real has come, integer_ is no longer used and cannot
// overflow.
void Sum::add_integer(std::int64_t i, const std::string& sql) {
    any_ = true;
    real_ += static_cast<double>(i);
    if (!approximate_ && __builtin_add_overflow(integer_, i, &integer_))
        throw TableError(fmt::format(fault::sql_failed, "integer overflow", sql));
}

void Sum::add_real(double d) {
    any_ = true;
    real_ += d;
    approximate_ = true;
}

// A text goes to the real total whatever it holds, so "12" gives 12.0 here, while add_value keeps
// it an integer.
void Sum::add(const Value& v, const std::string& sql) {
    if (is_null(v)) return;
    if (const auto* i = std::get_if<std::int64_t>(&v))
        add_integer(*i, sql);
    else
        add_real(as_double(v));
}

// any_ tells a sum of nothing, which is NULL, from a sum that comes to 0.
Value Sum::value() const {
    if (!any_) return std::monostate{};
    if (approximate_) return real_;
    return integer_;
}

// The kind byte keeps integer 1 and real 1.0 in separate groups. The eight value bytes are in the
// machine's own order, so a key is for use in memory, not for storing.
void append_key(std::string& key, std::int64_t v) {
    key += static_cast<char>(KeyKind::integer);
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void append_key(std::string& key, double v) {
    key += static_cast<char>(KeyKind::real);
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void append_key(std::string& key, KeyKind kind, std::string_view bytes) {
    key += static_cast<char>(kind);
    if (kind != KeyKind::text && kind != KeyKind::blob) return;
    const std::size_t n = bytes.size();
    // Without the length, the texts "a\x03b", "c" and "a", "b\x03c" would give one and the same
    // key, as 3 is the kind byte of a text.
    key.append(reinterpret_cast<const char*>(&n), sizeof n);
    key += bytes;
}

void append_key(std::string& key, const Value& v) {
    if (const auto* text = std::get_if<std::string>(&v))
        append_key(key, KeyKind::text, *text);
    else if (const auto* i = std::get_if<std::int64_t>(&v))
        append_key(key, *i);
    else if (const auto* d = std::get_if<double>(&v))
        append_key(key, *d);
    else
        append_key(key, KeyKind::null);
}

// With keys = 1 and three columns selected, column 0 makes the group and columns 1 and 2 are
// summed. A selection without rows gives no rows, even with keys = 0.
std::vector<Row> Workspace::sum_groups(const Sql& select, std::size_t keys) const {
    const Lock lock(mutex_);
    Statement s(db_, select.text);
    s.bind_all(select.params);
    const int n = sqlite3_column_count(s.get());
    // Fewer columns than keys would make n - k negative, and a huge size in the resize below.
    if (static_cast<std::size_t>(n) < keys)
        throw TableError(fmt::format(fault::not_a_selection, select.text));
    const int k = static_cast<int>(keys);
    struct Group {
        Row keys;
        std::vector<Sum> sums;
    };
    std::vector<Group> groups;
    std::unordered_map<std::string, std::size_t> index;
    std::string key;
    while (s.step()) {
        key.clear();
        for (int i = 0; i < k; ++i) append_column_key(key, s.get(), i);
        // The map holds positions, not pointers, because groups moves its elements as it grows. A
        // fresh key gets the position that emplace_back is about to fill.
        auto [it, fresh] = index.try_emplace(key, groups.size());
        if (fresh) {
            Group& g = groups.emplace_back();
            for (int i = 0; i < k; ++i) g.keys.push_back(s.column(i));
            g.sums.resize(static_cast<std::size_t>(n - k));
        }
        std::vector<Sum>& sums = groups[it->second].sums;
        for (int i = k; i < n; ++i)
            add_value(sums[static_cast<std::size_t>(i - k)], sqlite3_column_value(s.get(), i),
                      select.text);
    }
    std::vector<Row> rows;
    rows.reserve(groups.size());
    for (Group& g : groups) {
        Row& row = rows.emplace_back(std::move(g.keys));
        for (const Sum& sum : g.sums) row.push_back(sum.value());
    }
    return rows;
}

// Pieces ("A", 3) and ("A", 4), ("B", 1) with keys = 1 give ("A", 7), ("B", 1). Rows need one
// common width of at least keys values.
std::vector<Row> add_group_sums(const std::vector<std::vector<Row>>& pieces, std::size_t keys) {
    std::vector<Row> rows;
    // Row is ordered by its variants, which compare the kind before the value, so integer 1 and
    // real 1.0 stay apart here as well.
    std::map<Row, std::size_t> index;
    for (const std::vector<Row>& piece : pieces)
        for (const Row& row : piece) {
            const Row key(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(keys));
            auto [it, fresh] = index.try_emplace(key, rows.size());
            if (fresh) {
                rows.push_back(row);
                continue;
            }
            Row& sums = rows[it->second];
            for (std::size_t i = keys; i < row.size(); ++i) sums[i] = added(sums[i], row[i]);
        }
    return rows;
}

}  // namespace platform::table
