/*
 * Converts a cell to an integer, a real or a text without reporting errors. The alternative held
 * picks the route, and for the numeric conversions NULL and text that is not wholly a number
 * become 0. Text is trimmed and must then be used up entirely by std::from_chars.
 */
#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "platform/table/value.h"

namespace platform::table {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // std::from_chars accepts a leading minus sign but no plus sign.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    return s;
}

double parse_double(std::string_view s) {
    s = trim(s);
    double d = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    return ec == std::errc{} && p == s.data() + s.size() ? d : 0.0;
}

}  // namespace

std::int64_t as_int(const Value& v) {
    if (auto i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto d = std::get_if<double>(&v)) return static_cast<std::int64_t>(std::llround(*d));
    if (auto s = std::get_if<std::string>(&v)) {
        std::string_view t = trim(*s);
        std::int64_t i = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), i);
        if (ec == std::errc{} && p == t.data() + t.size()) return i;
        // Text such as "12.5" leaves ".5" unread as an integer, so it is parsed as a double and
        // rounded half away from zero, giving 13.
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
        // Below 1e15 a whole double converts to int64 exactly, so 12.0 becomes "12".
        if (std::isfinite(*d) && *d == std::trunc(*d) && std::fabs(*d) < 1e15)
            return std::to_string(static_cast<std::int64_t>(*d));
        return fmt::format("{}", *d);
    }
    if (auto s = std::get_if<std::string>(&v)) return *s;
    return {};
}

}  // namespace platform::table
