/*
 * Converts text between single-byte code pages and UTF-8 by lookup tables. ICU is used only while
 * a Codec is built, when it is asked about all 256 byte values; after that, decoding and encoding
 * only read the tables, so threads can share one Codec. Callers get the shared instances through
 * get(), which finds them in a list built on first use. Both directions append to the caller's
 * string and return false at the first character they cannot convert.
 */
#include "platform/table/codec.h"

#include <fmt/format.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <stdexcept>

#include "platform/table/faults.h"

namespace platform::table::detail {

namespace {

// ICU's converter names. A new code page needs a case here and an entry in every_code_page, from
// which the codecs are built.
const char* converter_name(CodePage code_page) {
    switch (code_page) {
        case CodePage::cp1250:
            return "windows-1250";
        case CodePage::cp852:
            return "ibm-852";
        case CodePage::cp437:
            return "ibm-437";
        case CodePage::cp737:
            return "ibm-737";
        case CodePage::cp850:
            return "ibm-850";
        case CodePage::cp857:
            return "ibm-857";
        case CodePage::cp860:
            return "ibm-860";
        case CodePage::cp861:
            return "ibm-861";
        case CodePage::cp863:
            return "ibm-863";
        case CodePage::cp865:
            return "ibm-865";
        case CodePage::cp866:
            return "ibm-866";
        case CodePage::cp874:
            return "windows-874";
        case CodePage::cp1251:
            return "windows-1251";
        case CodePage::cp1252:
            return "windows-1252";
        case CodePage::cp1253:
            return "windows-1253";
        case CodePage::cp1254:
            return "windows-1254";
        case CodePage::cp1257:
            return "windows-1257";
        case CodePage::mac_roman:
            return "macos-0_2-10.2";
        case CodePage::mac_greek:
            return "macos-6_2-10.4";
        case CodePage::mac_cyrillic:
            return "macos-7_3-10.2";
        case CodePage::mac_central_european:
            return "macos-29-10.2";
    }
    return "";
}

// What codecs() tries to build: a page missing here is unknown to get() and has() even if
// converter_name has a name for it.
constexpr CodePage every_code_page[] = {
    CodePage::cp1250,    CodePage::cp852,        CodePage::cp437,
    CodePage::cp737,     CodePage::cp850,        CodePage::cp857,
    CodePage::cp860,     CodePage::cp861,        CodePage::cp863,
    CodePage::cp865,     CodePage::cp866,        CodePage::cp874,
    CodePage::cp1251,    CodePage::cp1252,       CodePage::cp1253,
    CodePage::cp1254,    CodePage::cp1257,       CodePage::mac_roman,
    CodePage::mac_greek, CodePage::mac_cyrillic, CodePage::mac_central_european,
};

// Every code page ICU can convert, built once; a lookup costs no lock while tables are read on
// several threads. Never destroyed: a writer thread of a workspace that outlives main still
// encodes with it while the process ends.
const std::vector<std::pair<CodePage, Codec>>& codecs() {
    // The language runs the initialiser of a function's static once, even when several threads
    // arrive together; later calls only read the finished list.
    static const auto& all = *new const std::vector<std::pair<CodePage, Codec>>([] {
        std::vector<std::pair<CodePage, Codec>> built;
        for (CodePage cp : every_code_page) {
            try {
                // A page whose converter this ICU lacks is left out, and the others stay usable:
                // has() then answers false for it and get() throws.
                built.emplace_back(cp, Codec(cp));
            } catch (const std::runtime_error&) {
            }
        }
        return built;
    }());
    return all;
}

// Decodes one UTF-8 sequence at s[i]; advances i. Returns an invalid code point on a malformed one.
constexpr char32_t invalid_code_point = 0xFFFFFFFF;

char32_t next_code_point(std::string_view s, std::size_t& i) {
    auto c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80           ? 0
                : (c >> 5) == 0x6  ? 1
                : (c >> 4) == 0xE  ? 2
                : (c >> 3) == 0x1E ? 3
                                   : -1;
    // A continuation byte or other impossible lead, or a sequence that runs past the end, uses up
    // one byte.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return extra == 0 ? c : invalid_code_point;
    }
    char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
        auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            // Stops on the byte that broke the sequence without consuming it, since it may begin
            // the next character.
            i += k;
            return invalid_code_point;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += extra + 1;
    return cp;
}

}  // namespace

// Fills both tables by decoding the byte values one at a time. Throws when ICU has no converter
// for the page.
Codec::Codec(CodePage code_page) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(converter_name(code_page), &status);
    if (U_FAILURE(status))
        throw std::runtime_error(fmt::format(fault::no_converter, converter_name(code_page)));
    // By default ICU puts a replacement character in place of a byte it cannot map; with this
    // callback it reports an error, so the byte can be left undefined.
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    for (int b = 0; b < 256; ++b) {
        char byte = static_cast<char>(b);
        UChar units[4];
        // ICU functions do nothing when the status passed in already holds a failure, so one
        // undefined byte would otherwise spoil those after it.
        status = U_ZERO_ERROR;
        ucnv_reset(cnv);
        int32_t n = ucnv_toUChars(cnv, units, 4, &byte, 1, &status);
        // C1 controls stand in for the bytes a code page leaves undefined.
        if (U_FAILURE(status) || n != 1 || (b >= 0x80 && units[0] >= 0x80 && units[0] <= 0x9F))
            continue;
        // A single UTF-16 unit takes at most three bytes of UTF-8.
        char utf8[8];
        int32_t len = 0;
        status = U_ZERO_ERROR;
        u_strToUTF8(utf8, sizeof utf8, &len, units, n, &status);
        if (U_FAILURE(status)) continue;
        defined_[b] = true;
        to_utf8_[b].assign(utf8, static_cast<std::size_t>(len));
        // In windows-1250 byte 0xE8 is č, so slot 0x10D gets 0xE8. Zero means no byte, which is
        // unambiguous because only bytes from 0x80 up are stored. When two bytes decode to the
        // same character, the lower one is kept.
        if (b >= 0x80 && units[0] >= 0x80 && from_unicode_[units[0]] == 0)
            from_unicode_[units[0]] = static_cast<unsigned char>(b);
    }
    ucnv_close(cnv);
}

// The reference stays valid until the process ends, because the list is never destroyed.
const Codec& Codec::get(CodePage code_page) {
    for (const auto& [cp, codec] : codecs())
        if (cp == code_page) return codec;
    throw std::runtime_error(fmt::format(fault::no_converter, static_cast<int>(code_page)));
}

bool Codec::has(CodePage code_page) {
    const auto& all = codecs();
    return std::any_of(all.begin(), all.end(), [&](const auto& c) { return c.first == code_page; });
}

// Bytes below 0x80 are copied as they are, without the table, and a text made up of them alone is
// appended in one go. On false, `out` keeps what was appended before the undefined byte.
bool Codec::decode(std::string_view bytes, std::string& out) const {
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out.append(bytes);
        return true;
    }
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else if (defined_[b]) {
            out += to_utf8_[b];
        } else {
            return false;
        }
    }
    return true;
}

// Copies runs of ASCII whole and looks up the characters between them. On false, `out` holds the
// part converted so far.
bool Codec::encode(std::string_view utf8, std::string& out) const {
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t ascii = i;
        while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
        out.append(utf8.data() + i, ascii - i);
        i = ascii;
        if (i == utf8.size()) break;
        const char32_t cp = next_code_point(utf8, i);
        // The invalid code point lies past the table's end and so gives 0, like a character the
        // page lacks. An overlong form such as C1 81 decodes to 0x41, whose slot is empty, and is
        // refused too.
        const unsigned char byte = cp < from_unicode_.size() ? from_unicode_[cp] : 0;
        if (byte == 0) return false;
        out.push_back(static_cast<char>(byte));
    }
    return true;
}

// Length in code points, not bytes: "Tučné" has seven bytes and gives 5.
std::size_t utf8_length(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

}  // namespace platform::table::detail
