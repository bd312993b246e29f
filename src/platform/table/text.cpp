/*
 * Orders Slovak texts and compares codes. sk_compare first tries two shortcuts that need no
 * collator, then hands over to sk_compare_collated, which goes from case-blind order to case and
 * last to bytes. The two ICU collators are opened once, at first use, and shared by all later
 * comparisons.
 */
#include "platform/table/text.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/table/faults.h"

namespace platform::table {

namespace {

struct SlovakCollators {
    UCollator* secondary = nullptr;
    UCollator* tertiary = nullptr;

    SlovakCollators() {
        UErrorCode status = U_ZERO_ERROR;
        secondary = ucol_open("sk", &status);
        // An ICU call given a failed status does nothing, so the one check below covers both
        // opens.
        tertiary = ucol_open("sk", &status);
        if (U_FAILURE(status)) throw std::runtime_error(fault::no_collator);
        ucol_setStrength(secondary, UCOL_SECONDARY);
        ucol_setStrength(tertiary, UCOL_TERTIARY);
    }
    ~SlovakCollators() {
        ucol_close(secondary);
        ucol_close(tertiary);
    }
};

const SlovakCollators& collators() {
    static const SlovakCollators c;
    return c;
}

int collate(const UCollator* coll, std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(coll, a.data(), static_cast<int32_t>(a.size()),
                                                b.data(), static_cast<int32_t>(b.size()), &status);
    // A failed comparison counts as a tie, which leaves the decision to the next step and in the
    // end to the bytes.
    return U_FAILURE(status) ? 0 : static_cast<int>(r);
}

bool digits_and_blanks(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return c == ' ' || (c >= '0' && c <= '9'); });
}

int byte_order(std::string_view a, std::string_view b) {
    const int r = a.compare(b);
    return r < 0 ? -1 : r > 0;
}

}  // namespace

namespace detail {

// For "rok" and "Rok" the secondary strength sees a tie and the tertiary puts the lower case
// first.
int sk_compare_collated(std::string_view a, std::string_view b) {
    const SlovakCollators& c = collators();
    if (int r = collate(c.secondary, a, b)) return r;
    if (int r = collate(c.tertiary, a, b)) return r;
    return byte_order(a, b);
}

}  // namespace detail

int sk_compare(std::string_view a, std::string_view b) {
    // Equal bytes are equal at every strength; sorts on several keys meet them at every tie.
    if (a == b) return 0;
    // Codes, numbers and postcodes: the collator weighs a blank below the digits and the digits
    // in their own order, one character after another, as their bytes do.
    if (digits_and_blanks(a) && digits_and_blanks(b)) return byte_order(a, b);
    return detail::sk_compare_collated(a, b);
}

bool is_blank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

std::string fit_width(std::string_view text, int width) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so none is cut in half:
    // "čaj" at width 2 gives "ča", three bytes, and at width 5 "čaj" with two blanks.
    std::size_t bytes = 0;
    int chars = 0;
    for (; bytes < text.size() && chars < width; ++chars) {
        ++bytes;
        while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
            ++bytes;
    }
    std::string out(text.substr(0, bytes));
    out.append(static_cast<std::size_t>(width - chars), ' ');
    return out;
}

bool query_equal(std::string_view a, std::string_view b) {
    // Without this test an empty operand would be a prefix of everything. Otherwise "12" and
    // "1234" are equal in either order.
    if (a.empty() || b.empty()) return is_blank(a) && is_blank(b);
    const std::size_t n = std::min(a.size(), b.size());
    return a.substr(0, n) == b.substr(0, n);
}

bool outside_equal(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty()) return is_blank(a) && is_blank(b);
    // "1234" equals "12" here, but "12" does not equal "1234".
    return a.substr(0, std::min(a.size(), b.size())) == b;
}

}  // namespace platform::table
