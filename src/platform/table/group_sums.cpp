#include <sqlite3.h>

#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/table/workspace_internal.h"

namespace platform::table {

using namespace detail;

namespace {

// A sum as SUM keeps it: exact while every value is an integer, else the real sum of them all.
struct Sum {
    std::int64_t integer = 0;
    double real = 0;
    bool any = false, approximate = false;

    void add(sqlite3_value* v, const std::string& sql) {
        int type = sqlite3_value_type(v);
        if (type == SQLITE_NULL) return;
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) type = sqlite3_value_numeric_type(v);
        any = true;
        if (type == SQLITE_INTEGER) {
            const std::int64_t i = sqlite3_value_int64(v);
            real += static_cast<double>(i);
            if (!approximate && __builtin_add_overflow(integer, i, &integer))
                throw TableError(fmt::format(fault::sql_failed, "integer overflow", sql));
        } else {
            real += sqlite3_value_double(v);
            approximate = true;
        }
    }
    Value value() const {
        if (!any) return std::monostate{};
        if (approximate) return real;
        return integer;
    }
};

// The bytes that tell a group: each key's type, then its value.
void append_key(std::string& key, sqlite3_stmt* s, int i) {
    const int type = sqlite3_column_type(s, i);
    key += static_cast<char>(type);
    if (type == SQLITE_INTEGER) {
        const std::int64_t v = sqlite3_column_int64(s, i);
        key.append(reinterpret_cast<const char*>(&v), sizeof v);
    } else if (type == SQLITE_FLOAT) {
        const double v = sqlite3_column_double(s, i);
        key.append(reinterpret_cast<const char*>(&v), sizeof v);
    } else if (type != SQLITE_NULL) {
        const void* p = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(s, i))
                                            : sqlite3_column_blob(s, i);
        const int n = sqlite3_column_bytes(s, i);
        key.append(reinterpret_cast<const char*>(&n), sizeof n);
        if (n > 0) key.append(static_cast<const char*>(p), static_cast<std::size_t>(n));
    }
}

Value added(const Value& a, const Value& b) {
    if (is_null(a)) return b;
    if (is_null(b)) return a;
    const auto* i = std::get_if<std::int64_t>(&a);
    const auto* j = std::get_if<std::int64_t>(&b);
    std::int64_t sum = 0;
    if (i && j && !__builtin_add_overflow(*i, *j, &sum)) return sum;
    return as_double(a) + as_double(b);
}

}  // namespace

std::vector<Row> Workspace::sum_groups(const Sql& select, std::size_t keys) const {
    const Lock lock(mutex_);
    Statement s(db_, select.text);
    s.bind_all(select.params);
    const int n = sqlite3_column_count(s.get());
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
        for (int i = 0; i < k; ++i) append_key(key, s.get(), i);
        auto [it, fresh] = index.try_emplace(key, groups.size());
        if (fresh) {
            Group& g = groups.emplace_back();
            for (int i = 0; i < k; ++i) g.keys.push_back(s.column(i));
            g.sums.resize(static_cast<std::size_t>(n - k));
        }
        std::vector<Sum>& sums = groups[it->second].sums;
        for (int i = k; i < n; ++i)
            sums[static_cast<std::size_t>(i - k)].add(sqlite3_column_value(s.get(), i),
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

std::vector<Row> add_group_sums(const std::vector<std::vector<Row>>& pieces, std::size_t keys) {
    std::vector<Row> rows;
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
