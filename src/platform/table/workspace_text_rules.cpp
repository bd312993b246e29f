/*
 * Gives an SQLite connection this namespace's text comparison rules: a collation for ordering and
 * SQL functions for equality and membership. The functions share values_equal, whose empty
 * optional stands for SQL's unknown and comes out as NULL, so a query that needs a plain 1 or 0
 * has to coalesce the result. register_text_rules must have run on a connection before a statement
 * there uses the collation or the functions.
 */
#include <sqlite3.h>

#include <optional>
#include <string_view>

#include "platform/table/faults.h"
#include "platform/table/text.h"
#include "platform/table/workspace_internal.h"

namespace platform::table {

namespace {

// Compare callbacks and SQL functions of the text rules.
int sk_collation(void*, int n1, const void* a, int n2, const void* b) {
    // SQLite passes lengths in bytes and does not promise a terminating zero, so the views are
    // built from the lengths.
    return sk_compare(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(n1)),
                      std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(n2)));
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
        // Two integers are compared as 64-bit values because a double would merge large
        // neighbours: 9007199254740993 and 9007199254740992 become equal once converted.
        if (sqlite3_value_type(a) == SQLITE_INTEGER && sqlite3_value_type(b) == SQLITE_INTEGER)
            return sqlite3_value_int64(a) == sqlite3_value_int64(b);
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    }
    // A number against a text also ends here, since the branch above needs both sides numeric.
    return query_equal(detail::text_of(a), detail::text_of(b));
}

// sk_eq (equal = true) and sk_ne: NULL where an operand is NULL.
template <bool equal>
void sk_equality_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto r = values_equal(argv[0], argv[1]);
    if (r)
        sqlite3_result_int(ctx, *r == equal ? 1 : 0);
    else
        sqlite3_result_null(ctx);
}

void sk_in_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // Registration with -1 lets SQLite accept any argument count, so the minimum of a value and
    // one candidate is enforced here.
    if (argc < 2) {
        sqlite3_result_error(ctx, fault::sk_in_arguments, -1);
        return;
    }
    bool unknown = false;
    // A match wins over an earlier NULL: sk_in(1, NULL, 1) gives 1, sk_in(1, NULL, 2) gives NULL
    // and sk_in(1, 2) gives 0.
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

namespace detail {

bool register_text_rules(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    struct Function {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    static constexpr Function functions[] = {{"sk_eq", 2, sk_equality_function<true>},
                                             {"sk_ne", 2, sk_equality_function<false>},
                                             {"sk_in", -1, sk_in_function}};
    bool ok = sqlite3_create_collation_v2(db, "SK", SQLITE_UTF8, nullptr, sk_collation, nullptr) ==
              SQLITE_OK;
    // After the first failure nothing further is registered, but what succeeded before it stays on
    // the connection.
    for (const Function& f : functions)
        ok = ok && sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr,
                                              nullptr, nullptr) == SQLITE_OK;
    return ok;
}

}  // namespace detail

}  // namespace platform::table
