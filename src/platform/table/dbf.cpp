/*
 * Loads DBF tables into typed rows, checks their headers, and rewrites a table without its deleted
 * records. Reading, checking and compacting all go through parse_header, which accepts a file when
 * its field list, record length, record count and size agree; later pointer arithmetic on records
 * rests on that and does not test bounds again. A DbfReader holds the whole file in memory and
 * shares the bytes with readers made by part(), while next() steps over deleted records and hands
 * the cells to parse_cell. Cell faults travel as plain text pointers until next() adds the record
 * number and field name and throws. Compaction moves raw record bytes and decodes no cell.
 */
#include "platform/table/dbf.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <random>

#include "platform/table/codec.h"
#include "platform/table/dbf_format.h"
#include "platform/table/dbf_internal.h"
#include "platform/table/encoder.h"
#include "platform/table/faults.h"
#include "platform/table/files.h"

namespace platform::table {

using namespace dbf_format;
using detail::Codec;
using namespace detail;

// what() gives "file: fault", while file_ and fault_ keep the two halves apart for callers that
// word their own message.
TableError::TableError(const std::filesystem::path& file, const std::string& fault)
    : std::runtime_error(fmt::format("{}: {}", file.string(), fault)), file_(file), fault_(fault) {}

// With no file to name, file_ stays empty and the fault is the whole message.
TableError::TableError(const std::string& message) : std::runtime_error(message), fault_(message) {}

namespace {

// Assembles the value from the highest byte down, so the host's byte order does not matter: bytes
// 10 02 00 00 give 0x0210, which is 528. The cast to unsigned char keeps a byte of 0x80 or more
// from being sign-extended over the others.
std::uint32_t get_u32(const char* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}
std::uint16_t get_u16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                      (static_cast<unsigned char>(p[1]) << 8));
}
// Copies through memcpy because a field may start at any offset in a record, and reading through a
// cast pointer would need alignment.
template <typename T>
T get_raw(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);  // the format is little-endian, as are our targets
    return v;
}

// One sign at most, digits with at most one point, an exponent: nothing else is a number
// ("nan", "inf" and "+-1" are texts from_chars would take).
bool is_number_text(std::string_view s) {
    std::size_t i = 0, digits = 0;
    auto run_of_digits = [&] {
        std::size_t n = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++n;
        return n;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    digits += run_of_digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        digits += run_of_digits();
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass while "", "-" and
    // "." fail here.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        // An exponent needs a digit of its own: "1e" and "1e+" are refused.
        if (run_of_digits() == 0) return false;
    }
    // Anything left over, such as the second part of "1 2", makes the text no number.
    return i == s.size();
}

// Takes whole numbers alone. "12.0" and "1e3" pass the shape test, but from_chars stops at the
// point or the "e", so the end check fails and parse_cell goes on to parse_number. A value beyond
// 64 bits fails through ec in the same way.
bool parse_integer(std::string_view s, std::int64_t& i) {
    s = trim_blanks(s);
    if (!is_number_text(s)) return false;
    // from_chars accepts a minus but no plus sign.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
    return ec == std::errc{} && p == s.data() + s.size();
}

std::string code_page_name(CodePage cp) {
    return std::to_string(static_cast<int>(cp));
}

struct Field {
    FieldDef def;
    std::size_t offset = 0;  // in the record, after the deletion flag
    std::uint8_t flags = 0;
    int null_bit = -1;  // bit in the null flags, -1 when the field cannot be null
};

// What parse_header learned about a file. fields and defs run in parallel, one entry per visible
// column in file order; null_flags is held apart because it is no column for callers, though its
// bytes do count in the offsets.
struct Header {
    std::uint8_t version = version_dbase3;
    CodePage code_page = CodePage::cp1250;
    std::int64_t count = 0;
    std::size_t header_length = 0;
    std::size_t record_length = 0;
    std::vector<Field> fields;  // visible fields
    std::vector<FieldDef> defs;
    std::optional<Field> null_flags;
};

std::string read_whole(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) throw TableError(file, fmt::format(fault::cannot_open, errno_reason()));
    std::string bytes;
    std::error_code ec;
    // The size is just a hint to fill the buffer in one read. If it cannot be had, the loop below
    // reads everything; if the file shrank, the buffer is cut to what was read; if it grew, the
    // loop appends the rest.
    const auto size = std::filesystem::file_size(file, ec);
    if (!ec) bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
    bytes.resize(got);
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    // Asked before fclose, after which the stream may no longer be used.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) throw TableError(file, fmt::format(fault::cannot_read, errno_reason()));
    return bytes;
}

// The header from the file's first bytes (all of them, or at least as many as the header
// holds), checked against the file's size and its last byte.
Header parse_header(const std::filesystem::path& file, std::string_view bytes,
                    std::uint64_t file_size, char last_byte) {
    // Covers the reads at fixed offsets below, which do not test the length themselves.
    if (bytes.size() < header_size) throw TableError(file, fault::shorter_than_header);
    Header h;
    const char* p = bytes.data();
    h.version = static_cast<std::uint8_t>(p[off_version]);
    if (std::find(std::begin(known_versions), std::end(known_versions), h.version) ==
        std::end(known_versions))
        throw TableError(file, fmt::format(fault::unknown_version, h.version));
    const auto driver = static_cast<std::uint8_t>(p[off_language_driver]);
    const auto* known = std::find_if(std::begin(language_drivers), std::end(language_drivers),
                                     [&](const LanguageDriver& d) { return d.byte == driver; });
    if (driver == driver_none)
        h.code_page = CodePage::cp1250;
    else if (known != std::end(language_drivers) &&
             Codec::has(static_cast<CodePage>(known->code_page)))
        h.code_page = static_cast<CodePage>(known->code_page);
    else
        throw TableError(file, fmt::format(fault::unknown_code_page, driver));
    h.count = get_u32(p + off_record_count);
    h.header_length = get_u16(p + off_header_length);
    h.record_length = get_u16(p + off_record_length);

    // The stated header length may exceed the bytes at hand, so the walk over the descriptors
    // stops at the smaller of the two.
    const std::size_t limit = std::min<std::size_t>(h.header_length, bytes.size());
    std::size_t pos = header_size;
    // Byte 0 of a record is the deletion flag, so the first field starts at 1.
    std::size_t offset = 1;
    int null_bits = 0;
    const Codec& codec = Codec::get(h.code_page);
    while (pos < limit && p[pos] != field_terminator) {
        if (pos + descriptor_size > limit)
            throw TableError(file, fmt::format(fault::header_cuts_fields, h.header_length));
        const char* d = p + pos;
        Field f;
        std::string_view raw_name(d, field_name_size);
        // The name ends at its first NUL; with none, find gives npos and the full width of the
        // name is used.
        raw_name = raw_name.substr(0, raw_name.find('\0'));
        if (!codec.decode(raw_name, f.def.name) || trim_blanks(f.def.name).empty())
            throw TableError(file, fmt::format(fault::field_without_name, h.fields.size() + 1));
        f.def.type = d[off_field_type];
        // Read as unsigned, so a width of 200 does not turn into -56.
        f.def.width = static_cast<unsigned char>(d[off_field_width]);
        f.def.decimals = static_cast<unsigned char>(d[off_field_decimals]);
        f.flags = static_cast<std::uint8_t>(d[off_field_flags]);
        f.offset = offset;
        offset += static_cast<std::size_t>(f.def.width);
        pos += descriptor_size;
        // This comes after offset has grown, so the hidden column keeps its room in the record and
        // the later comparison with record_length holds. The continue also spares it the tests of
        // type, width and name meant for visible columns.
        if (f.def.type == type_null_flags && has_backlink(h.version)) {
            h.null_flags = f;
            continue;
        }
        if (field_types.find(f.def.type) == std::string_view::npos)
            throw TableError(
                file,
                fmt::format(fault::unknown_field_type,
                            f.def.type >= 0x20 && f.def.type < 0x7F
                                ? std::string(1, f.def.type)
                                : fmt::format("\\x{:02X}", static_cast<unsigned char>(f.def.type)),
                            f.def.name));
        // parse_cell relies on this test: it reads binary values by type without looking at the
        // width again, and its number buffer holds no more than max_numeric_width characters.
        if (!width_fits(f.def))
            throw TableError(file, fmt::format(fault::impossible_width, f.def.name, f.def.type,
                                               f.def.width, f.def.decimals));
        // Names compare as the workspace's columns do: without regard to ASCII case.
        const auto same_name = [&](const Field& g) {
            return std::equal(g.def.name.begin(), g.def.name.end(), f.def.name.begin(),
                              f.def.name.end(), [](char a, char b) {
                                  // The casts matter for UTF-8 names: tolower is undefined for a
                                  // negative char.
                                  return std::tolower(static_cast<unsigned char>(a)) ==
                                         std::tolower(static_cast<unsigned char>(b));
                              });
        };
        if (std::any_of(h.fields.begin(), h.fields.end(), same_name))
            throw TableError(file, fmt::format(fault::doubled_field, f.def.name));
        // Bits are numbered over the nullable fields alone. With A nullable, B not and C nullable,
        // they get 0, -1 and 1.
        if (has_backlink(h.version) && (f.flags & flag_nullable)) f.null_bit = null_bits++;
        // The copy into defs has to come before f is moved from.
        h.defs.push_back(f.def);
        h.fields.push_back(std::move(f));
    }
    // Reaching limit means that no terminator was found; a table without a visible column is
    // refused too.
    if (pos >= limit || h.fields.empty())
        throw TableError(file, fmt::format(fault::header_length_mismatch, h.header_length));
    // pos stands on the terminator, hence the 1; versions with a backlink need its area as well
    // before the first record.
    const std::size_t needed = pos + 1 + (has_backlink(h.version) ? backlink_size : 0);
    if (h.header_length < needed)
        throw TableError(file, fmt::format(fault::header_length_short, h.header_length, needed));
    // offset is now the flag plus all field widths. Equality keeps each field inside its record,
    // and as offset is at least 1, the divisions below cannot be by zero.
    if (h.record_length != offset)
        throw TableError(file, fmt::format(fault::record_length_mismatch, h.record_length, offset));
    // One bit per nullable field: nine of them need a null flags field at least 2 bytes wide.
    if (null_bits > 0 && (!h.null_flags || h.null_flags->def.width * 8 < null_bits))
        throw TableError(file, fault::no_room_for_null_flags);
    // The file is the header, the counted records and at most the end mark; anything else means
    // the header does not describe the file, and reading or compacting it would lose records.
    const std::uint64_t body = file_size - std::min<std::uint64_t>(file_size, h.header_length);
    const std::uint64_t whole = body / h.record_length;
    const std::uint64_t rest = body % h.record_length;
    const auto count = static_cast<std::uint64_t>(h.count);
    if (file_size < h.header_length || whole < count)
        throw TableError(file, fmt::format(fault::records_missing, h.count, whole));
    const bool marked = last_byte == end_of_file;
    // Example with 10-byte records: a body of 31 bytes ending in the end mark fits a count of 3.
    // With a count of 2 it holds 3 whole records, so it is reported as records beyond the count;
    // without the mark, the odd byte makes it a size mismatch.
    if (body != count * h.record_length && !(body == count * h.record_length + 1 && marked)) {
        if (rest == 0 || (rest == 1 && marked))
            throw TableError(file, fmt::format(fault::records_beyond_count, h.count, whole));
        throw TableError(file, fmt::format(fault::size_mismatch, file_size,
                                           h.header_length + count * h.record_length + 1));
    }
    // A header length off by the end mark's byte still fits the size; the first record shows it.
    if (count > 0 && bytes.size() > h.header_length) {
        // Also works on the 65536-byte head that check_dbf passes, since a 16-bit header length is
        // at most 65535 and the first flag lies within it.
        const char flag = bytes[h.header_length];
        if (flag != record_live && flag != record_deleted)
            throw TableError(file, fmt::format(fault::bad_deletion_flag, 1));
    }
    return h;
}

Header parse_header(const std::filesystem::path& file, std::string_view bytes) {
    // back() on an empty view is undefined, so an empty file passes a NUL and is refused for its
    // size.
    return parse_header(file, bytes, bytes.size(), bytes.empty() ? '\0' : bytes.back());
}

// day is a Julian day number and ms counts from midnight. Fractions of a second are dropped:
// 3661500 ms gives s = 3661 and the time 01:01:01.
std::string format_time(std::int64_t day, std::int64_t ms) {
    std::int64_t y;
    unsigned m, d;
    civil_from_days(day - julian_unix_epoch, y, m, d);
    const std::int64_t s = ms / 1000;
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", y, m, d, s / 3600, s / 60 % 60,
                       s % 60);
}

// Decodes one cell into out; the text of a fault, or nullptr when all went well.
const char* parse_cell(const Field& f, const char* raw, const Codec& codec, Value& out) {
    const std::string_view cell(raw, static_cast<std::size_t>(f.def.width));
    // Reuses the string already in out, so a Row passed to next() again and again keeps its
    // buffers. The text is empty on return either way.
    auto text_out = [&]() -> std::string& {
        if (auto s = std::get_if<std::string>(&out)) {
            s->clear();
            return *s;
        }
        return out.emplace<std::string>();
    };
    switch (f.def.type) {
        case 'C': {
            std::string_view v = cell;
            // Trailing NULs are counted, kept from the codec and put back as blanks, so "AB"
            // followed by two NULs becomes "AB" and two blanks.
            std::size_t pad = 0;
            while (!v.empty() && v.back() == '\0') v.remove_suffix(1), ++pad;
            std::string& s = text_out();
            if (!codec.decode(v, s)) return fault::cannot_decode;
            s.append(pad, ' ');
            return nullptr;
        }
        case 'N':
        case 'F': {
            std::string_view t = trim_blanks(cell);
            // A blank number reads as zero and not as null. Its type follows the decimals, integer
            // without and double with them, to match the column's other values.
            if (t.empty()) {
                if (f.def.decimals == 0)
                    out = std::int64_t{0};
                else
                    out = 0.0;
                return nullptr;
            }
            std::int64_t i;
            double d;
            if (f.def.decimals == 0 && parse_integer(t, i)) {
                out = i;
            } else if (parse_number(t, d)) {
                // Brings "1e3" in a field without decimals back to the integer 1000. The bound
                // 9e18 lies below the largest 64-bit integer, about 9.22e18, so the cast is
                // defined; larger or fractional values stay doubles.
                if (f.def.decimals == 0 && d == std::trunc(d) && std::fabs(d) < 9e18)
                    out = static_cast<std::int64_t>(d);
                else
                    out = d;
                // A value its own field cannot hold once written in the field's form ("12345"
                // in N(5,2), "1e9" in N(5,0)) would fail only in a copy, far from its record.
                char rewritten[max_numeric_width];
                // The text written here is thrown away; what counts is whether it fits. Values
                // taken by parse_integer do not come this way.
                if (!put_number_text(rewritten, f.def, detail::Cell::of(out)))
                    return fault::number_too_wide;
            } else {
                return fault::bad_number;
            }
            return nullptr;
        }
        case 'L':
            switch (cell[0]) {
                case 'T':
                case 't':
                case 'Y':
                case 'y':
                    out = std::int64_t{1};
                    return nullptr;
                case 'F':
                case 'f':
                case 'N':
                case 'n':
                    out = std::int64_t{0};
                    return nullptr;
                case '?':
                case ' ':
                case '\0':
                    // An undecided logical is the empty value, the same that next() stores for a
                    // field whose null bit is set.
                    out = std::monostate{};
                    return nullptr;
                default:
                    return fault::bad_logical;
            }
        case 'D': {
            std::string_view t = trim_blanks(cell);
            std::string& s = text_out();
            // A blank date is an empty text, not null.
            if (t.empty()) return nullptr;
            if (t.size() != 8 ||
                !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return fault::bad_date;
            s.assign(t);
            return nullptr;
        }
        case 'I':
            out = static_cast<std::int64_t>(get_raw<std::int32_t>(raw));
            return nullptr;
        case 'Y':
            // Currency is a 64-bit count of ten-thousandths: 12345 stands for 1.2345.
            out = static_cast<double>(get_raw<std::int64_t>(raw)) / 10000.0;
            return nullptr;
        case 'B': {
            // The width tells two layouts of this type apart: a binary double, or a number written
            // as text, where blank means 0.
            if (f.def.width == width_double) {
                out = get_raw<double>(raw);
                return nullptr;
            }
            double d = 0;
            if (!trim_blanks(cell).empty() && !parse_number(cell, d)) return fault::bad_number;
            out = d;
            return nullptr;
        }
        case 'T': {
            const auto day = get_raw<std::int32_t>(raw);
            const auto ms = get_raw<std::int32_t>(raw + 4);
            std::string& s = text_out();
            // Both halves zero mean no date, which must be tested before the range check below
            // refuses day 0.
            if (day == 0 && ms == 0) return nullptr;
            // A day has 86400000 ms, so 86399999, or 23:59:59, is the last time accepted.
            if (day <= 0 || ms < 0 || ms >= 86400000) return fault::bad_date_time;
            s = format_time(day, ms);
            return nullptr;
        }
        case 'M': {
            std::string& s = text_out();
            // A 4-byte memo reference is a binary block number, given as decimal text and left
            // empty for block 0; the wider form is text already and is just decoded.
            if (f.def.width == 4) {
                const auto block = get_u32(raw);
                if (block != 0) s = std::to_string(block);
            } else if (!codec.decode(cell, s)) {
                return fault::cannot_decode;
            }
            return nullptr;
        }
    }
    // width_fits refuses type letters without a case above, so fields from parse_header do not get
    // here.
    return fault::bad_field_type;
}

}  // namespace

namespace detail {

void put_u32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put_u16(char* p, std::uint16_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
}

// Days since 1970-01-01 in the Gregorian calendar. Years are taken to start in March, which puts
// the leap day last, and are grouped in eras of 400 years with 146097 days each. For 1970-01-01: y
// = 1969, era = 4, yoe = 369, doy = 306, doe = 135080, and 584388 + 135080 - 719468 = 0.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Division truncates towards zero, so negative years are shifted to round down.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // March becomes month 0 and February month 11; (153 * month + 2) / 5 is the number of days
    // before it, for instance 31 for April.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
// The inverse of days_from_civil. Day 0 becomes 719468, giving era 4, doe 135080, yoe 369, doy 306
// and mp 10, hence January 1 of 1969 + 1.
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives the year within the
    // era, even on its last day.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, so the civil year is one higher.
    y += m <= 2;
}

std::string errno_reason() {
    return fault::system_reason(std::error_code(errno, std::system_category()));
}

// NUL counts as a blank here, and blanks inside the text stay. The result is a view into the
// caller's bytes and lives no longer than they do.
std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

// A number too large for a double, such as "1e999", fails through ec although its shape is right.
bool parse_number(std::string_view s, double& d) {
    s = trim_blanks(s);
    if (!is_number_text(s)) return false;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    return ec == std::errc{} && p == s.data() + s.size();
}

std::string cell_fault(const char* fault, CodePage cp) {
    // By text: each translation unit may hold its own copy of a fault's literal.
    const std::string_view text = fault;
    // These two texts are format strings with a place for the code page; the others are returned
    // as they stand.
    if (text == fault::cannot_decode || text == fault::cannot_encode)
        return fmt::format(fmt::runtime(fault), code_page_name(cp));
    return fault;
}

bool width_fits(const FieldDef& f) {
    switch (f.type) {
        case 'C':
            return f.width >= 1 && f.width <= max_char_width && f.decimals == 0;
        case 'N':
        case 'F':
            // Decimals must leave room for the point and one digit before it: N(5,3) holds
            // "1.234", while N(5,4) is refused.
            return f.width >= 1 && f.width <= max_numeric_width && f.decimals >= 0 &&
                   (f.decimals == 0 || f.decimals < f.width - 1);
        case 'L':
            return f.width == width_logical;
        case 'D':
            return f.width == width_date;
        case 'I':
            return f.width == width_integer;
        case 'Y':
            return f.width == width_currency;
        case 'T':
            return f.width == width_datetime;
        case 'B':
            return f.width == width_double || f.width == 10;
        case 'M':
            return f.width == 10 || f.width == 4;
        default:
            return false;
    }
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Reader

struct DbfReader::Impl {
    std::filesystem::path file;
    std::shared_ptr<const std::string> bytes;  // shared with the readers of its parts
    Header header;
    // Records are counted from 0, and the range runs from next_record up to but not including
    // end_record.
    std::int64_t next_record = 0;
    std::int64_t end_record = 0;
};

DbfReader::DbfReader(const std::filesystem::path& file) : impl_(std::make_unique<Impl>()) {
    impl_->file = file;
    impl_->bytes = std::make_shared<const std::string>(read_whole(file));
    impl_->header = parse_header(file, *impl_->bytes);
    impl_->end_record = impl_->header.count;
}

// Copying Impl copies the header but shares the file's bytes. The range counts stored records,
// deleted ones included, and does not depend on how far the other reader has got.
DbfReader::DbfReader(const DbfReader& whole, std::int64_t first, std::int64_t last)
    : impl_(std::make_unique<Impl>(*whole.impl_)) {
    // first is clamped before last, which then uses it as its lower bound. With 10 records, (8,
    // 20) becomes 8 to 10, and (7, 3) becomes the empty range 7 to 7.
    impl_->next_record = std::clamp<std::int64_t>(first, 0, impl_->header.count);
    impl_->end_record = std::clamp<std::int64_t>(last, impl_->next_record, impl_->header.count);
}

DbfReader DbfReader::part(std::int64_t first, std::int64_t last) const {
    return DbfReader(*this, first, last);
}
// Defined here, where Impl is complete, as the unique_ptr needs in order to delete it.
DbfReader::~DbfReader() = default;
DbfReader::DbfReader(DbfReader&&) noexcept = default;
DbfReader& DbfReader::operator=(DbfReader&&) noexcept = default;

std::uint8_t DbfReader::version() const {
    return impl_->header.version;
}
CodePage DbfReader::code_page() const {
    return impl_->header.code_page;
}
const std::vector<FieldDef>& DbfReader::fields() const {
    return impl_->header.defs;
}
// Includes deleted records, so it is an upper limit for the rows next() can give.
std::int64_t DbfReader::stored_count() const {
    return impl_->header.count;
}

bool DbfReader::next(Row& record) {
    Impl& im = *impl_;
    const Header& h = im.header;
    const Codec& codec = Codec::get(h.code_page);
    while (im.next_record < im.end_record) {
        // The position moves on before anything can throw, so a call after a fault continues with
        // the following record. Messages count records from 1, hence index + 1 below.
        const std::int64_t index = im.next_record++;
        const char* rec =
            im.bytes->data() + h.header_length + static_cast<std::size_t>(index) * h.record_length;
        if (rec[0] == record_deleted) continue;
        if (rec[0] != record_live)
            throw TableError(im.file, fmt::format(fault::bad_deletion_flag, index + 1));
        // Keeps the row's old values in place, so that parse_cell can reuse their strings.
        record.resize(h.fields.size());
        for (std::size_t i = 0; i < h.fields.size(); ++i) {
            const Field& f = h.fields[i];
            if (f.null_bit >= 0) {
                // null_flags is present here: parse_header refuses nullable fields without it.
                const char* flags = rec + h.null_flags->offset;
                // Bits count from the lowest of each byte, so null_bit 10 is bit 2 of byte 1. A
                // null cell is not decoded, and whatever its bytes hold raises no fault.
                if ((static_cast<unsigned char>(flags[f.null_bit / 8]) >> (f.null_bit % 8)) & 1) {
                    record[i] = std::monostate{};
                    continue;
                }
            }
            if (const char* fault = parse_cell(f, rec + f.offset, codec, record[i]))
                throw TableError(im.file, fmt::format(fault::bad_cell, index + 1, f.def.name,
                                                      cell_fault(fault, h.code_page)));
        }
        return true;
    }
    return false;
}

DbfData read_dbf(const std::filesystem::path& file) {
    DbfReader reader(file);
    DbfData data;
    data.version = reader.version();
    data.code_page = reader.code_page();
    data.fields = reader.fields();
    data.records.reserve(static_cast<std::size_t>(reader.stored_count()));
    for (;;) {
        // The row is added before it is known whether a record follows, so it is filled in place;
        // the one left over at the end is removed after the loop.
        Row& row = data.records.emplace_back();
        if (!reader.next(row)) break;
    }
    data.records.pop_back();
    return data;
}

// Matches a table's file name followed by a dot, eight lowercase hexadecimal digits and
// temp_suffix. The name is cut from the right as each part is recognised.
bool is_temporary_file(std::string_view name) {
    // Captures name by reference, so the last test sees the shortened name.
    auto ends_with = [&](std::string_view tail) { return ends_with_any_case(name, tail); };
    constexpr std::size_t digits = 8;
    if (!ends_with(temp_suffix)) return false;
    name.remove_suffix(temp_suffix.size());
    // One character more than the digits, so that the dot can be looked for below without reading
    // an empty view.
    if (name.size() < digits + 1) return false;
    const std::string_view random = name.substr(name.size() - digits);
    if (!std::all_of(random.begin(), random.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        return false;
    name.remove_suffix(digits);
    if (name.back() != '.') return false;
    name.remove_suffix(1);
    // Strictly longer, so a bare suffix with no name before it does not match.
    return name.size() > dbf_suffix.size() && ends_with(dbf_suffix);
}

// Checks the header, the file size and the first record's flag, and returns the visible fields;
// cells and later flags are not looked at.
std::vector<FieldDef> check_dbf(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) throw TableError(file, fmt::format(fault::cannot_open, errno_reason()));
    // Closes the stream on each way out, including the throws from parse_header.
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    // The longest header a 16-bit length can give.
    std::string head(0x10000, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), f));
    if (std::ferror(f)) throw TableError(file, fmt::format(fault::cannot_read, errno_reason()));
    std::uint64_t size = head.size();
    char last = head.empty() ? '\0' : head.back();
    // A shorter head is the entire file, so its size and last byte are known already. A full one
    // may be just the beginning, and both are then taken from the end.
    if (head.size() == 0x10000) {
        if (std::fseek(f, -1, SEEK_END) != 0 || std::fread(&last, 1, 1, f) != 1)
            throw TableError(file, fmt::format(fault::cannot_read, errno_reason()));
        // Reading the last byte has left the position at the end, which makes it the file's size.
        const long end = std::ftell(f);
        if (end < 0) throw TableError(file, fmt::format(fault::cannot_read, errno_reason()));
        size = static_cast<std::uint64_t>(end);
    }
    return parse_header(file, head, size, last).defs;
}

// Returns true when the file was rewritten and false when it held no deleted record. Faults name
// the path as given, not the resolved target.
bool compact_dbf(const std::filesystem::path& given, const CompactHook& hook) {
    // A link is compacted at its target, so the link stays a link.
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::canonical(given, ec);
    if (ec) throw TableError(given, fmt::format(fault::cannot_open, fault::system_reason(ec)));
    const std::string bytes = read_whole(file);
    const Header h = parse_header(given, bytes);
    const char* body = bytes.data() + h.header_length;
    std::vector<std::int64_t> live;
    live.reserve(static_cast<std::size_t>(h.count));
    for (std::int64_t i = 0; i < h.count; ++i) {
        const char flag = body[static_cast<std::size_t>(i) * h.record_length];
        if (flag == record_live)
            live.push_back(i);
        else if (flag != record_deleted)
            throw TableError(given, fmt::format(fault::bad_deletion_flag, i + 1));
    }
    // Comes before the permission test, so a read-only table with nothing to remove is no error.
    if (static_cast<std::int64_t>(live.size()) == h.count) return false;

    // A file nobody may write is the owner's decision, whoever runs the program.
    struct stat original {};
    if (::stat(file.c_str(), &original) != 0)
        throw TableError(given, fmt::format(fault::cannot_read, errno_reason()));
    if ((original.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        throw TableError(given, fault::read_only_input);

    // The header is taken over byte for byte; the record count is the one value changed in it.
    std::string out(bytes.data(), h.header_length);
    put_u32(out.data() + off_record_count, static_cast<std::uint32_t>(live.size()));
    // The extra byte is for the end mark.
    out.reserve(h.header_length + live.size() * h.record_length + 1);
    for (std::int64_t i : live)
        out.append(body + static_cast<std::size_t>(i) * h.record_length, h.record_length);
    out.push_back(end_of_file);

    detail::AtomicFile target(file);
    target.keep_attributes(original.st_mode, original.st_uid, original.st_gid);
    // The hook runs before the step it is told about, so one that throws keeps that step from
    // happening.
    auto step = [&](CompactStep s) {
        if (hook) hook(s);
    };
    step(CompactStep::write);
    target.write(out);
    step(CompactStep::flush);
    target.flush();
    step(CompactStep::rename);
    target.commit();
    return true;
}

}  // namespace platform::table
