#pragma once
// The text rules: the Slovak collation and the comparison of codes.
//
// Collation SK (also registered on every workspace connection as "SK"): ICU's Slovak collator at
// secondary strength (case does not count, accents do; digits before letters; "ch" after "h"),
// ties broken by the tertiary order and then by the bytes, so equal results only for equal bytes.
// Values compare as stored, blanks included; a blank sorts before every digit and letter.
//
// Comparison of codes:
//   query_equal(a, b): as far as the shorter operand reaches, i.e. one is a prefix of the other;
//     this is `=` inside queries (SQL functions sk_eq, sk_ne, sk_in).
//   outside_equal(a, b): as far as the right-hand operand reaches, i.e. a begins with b.
//   Equality is case-sensitive (bytes). An empty operand is never a match-all: it equals only a
//   value that is empty or all blanks. A blank operand is an ordinary value ("  " matches values
//   beginning with two blanks).
//   Order comparisons are plain text comparisons (SQL's < > on text).
//
// SQL functions registered on the connection:
//   sk_eq(a, b)           1/0, NULL when either is NULL; two numbers compare as numbers
//   sk_ne(a, b)           NOT sk_eq(a, b)
//   sk_in(a, b1, b2, ...) 1 when sk_eq(a, bi) for some i; else NULL when a or some bi is NULL; else
//   0

#include <string>
#include <string_view>
#include <vector>

namespace platform::table {

int sk_compare(std::string_view a, std::string_view b);  // <0, 0, >0
inline bool sk_less(std::string_view a, std::string_view b) {
    return sk_compare(a, b) < 0;
}
namespace detail {
// sk_compare through the collator alone, without its shortcuts for texts it can order by bytes.
int sk_compare_collated(std::string_view a, std::string_view b);
}  // namespace detail

bool query_equal(std::string_view a, std::string_view b);
bool outside_equal(std::string_view a, std::string_view b);
bool is_blank(std::string_view s);  // empty or only blanks

// A text without its leading and trailing blanks, as SQL's trim gives it.
inline std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}
// A text without its trailing blanks, as SQL's rtrim gives it.
inline std::string_view rtrim(std::string_view s) {
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

// The first `width` characters of a UTF-8 text, cut or padded with blanks to exactly `width`, as
// a dBase text field holds it.
std::string fit_width(std::string_view text, int width);

}  // namespace platform::table
