/*
 * Converts cell values between numbers and texts and puts two of them in order. The conversions
 * take any kind of value and never report a failure: what cannot be read as a number gives 0.
 * sql_compare ranks the kinds first and looks at the values only within one kind.
 */
#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "platform/table/value.h"

#include "platform/table/text.h"

namespace platform::table {

namespace {

// A number's text without its blanks and leading plus, as from_chars reads it.
std::string_view number_text(std::string_view s) {
    s = trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    return s;
}

double parse_double(std::string_view s) {
    s = number_text(s);
    double d = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    // The whole text has to be a number; "12abc" gives 0, not 12.
    return ec == std::errc{} && p == s.data() + s.size() ? d : 0.0;
}

}  // namespace

std::int64_t as_int(const Value& v) {
    if (auto i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto d = std::get_if<double>(&v)) return static_cast<std::int64_t>(std::llround(*d));
    if (auto s = std::get_if<std::string>(&v)) {
        // Reading an integer first keeps all digits of large values, which a double would round.
        // "12.6" fails that and goes through parse_double to 13.
        std::string_view t = number_text(*s);
        std::int64_t i = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), i);
        if (ec == std::errc{} && p == t.data() + t.size()) return i;
        return static_cast<std::int64_t>(std::llround(parse_double(t)));
    }
    return 0;
}

double as_double(const Value& v) {
    if (auto i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto s = std::get_if<std::string>(&v)) return parse_double(*s);
    return 0.0;
}

std::string as_text(const Value& v) {
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) {
        // Below 1e15 a whole double fits int64 exactly, so 250.0 gives "250". Fractions,
        // infinities and NaN are left to fmt.
        if (std::isfinite(*d) && *d == std::trunc(*d) && std::fabs(*d) < 1e15)
            return std::to_string(static_cast<std::int64_t>(*d));
        return fmt::format("{}", *d);
    }
    if (auto s = std::get_if<std::string>(&v)) return *s;
    return {};
}

int sql_compare(const Value& a, const Value& b) {
    auto rank = [](const Value& v) {
        // NULL is 0, a number 1, a text 2, so the number 5 comes before the text "5".
        return is_null(v) ? 0 : std::holds_alternative<std::string>(v) ? 2 : 1;
    };
    if (rank(a) != rank(b)) return rank(a) - rank(b);
    if (rank(a) == 0) return 0;
    if (rank(a) == 2) return sk_compare(std::get<std::string>(a), std::get<std::string>(b));
    const auto* i = std::get_if<std::int64_t>(&a);
    const auto* j = std::get_if<std::int64_t>(&b);
    // As doubles, 9007199254740992 and 9007199254740993 would be equal.
    if (i && j) return *i < *j ? -1 : *i > *j;
    const double x = as_double(a), y = as_double(b);
    return x < y ? -1 : x > y;
}

}  // namespace platform::table
