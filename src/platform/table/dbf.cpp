/*
 * Reads, writes and compacts dBase tables: a header, fixed-width records behind a deletion flag
 * each, and an end mark. Reading loads the whole file, parse_header checks the header against the
 * file's size, and DbfReader::next then turns one live record after another into Values through
 * parse_cell, trusting the sizes proved there. Writing goes the other way: DbfEncoder collects the
 * header and records in a buffer through put_cell, and AtomicFile carries the bytes to disk.
 * AtomicFile needs its calls in the order write, flush, commit; until commit renames the temporary
 * file, the target stays as it was. Faults leave as TableError, with the record and field named
 * where a cell is to blame.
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
#include "platform/table/encoder.h"
#include "platform/table/faults.h"
#include "platform/table/files.h"

namespace platform::table {

using namespace dbf_format;
using detail::Codec;

// what() gives "file: fault" in one line, while both parts are also kept apart in file_ and
// fault_.
TableError::TableError(const std::filesystem::path& file, const std::string& fault)
    : std::runtime_error(fmt::format("{}: {}", file.string(), fault)), file_(file), fault_(fault) {}

// With no file to name, the message serves as the fault too and file_ stays empty.
TableError::TableError(const std::string& message) : std::runtime_error(message), fault_(message) {}

namespace {

constexpr std::int64_t julian_unix_epoch = 2440588;  // Julian day number of 1970-01-01

// Little-endian, put together from the highest byte down: 01 02 00 00 gives 0x0201 = 513. The cast
// to unsigned char keeps a byte of 0x80 or more from spreading its sign over the upper bits.
std::uint32_t get_u32(const char* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}
std::uint16_t get_u16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                      (static_cast<unsigned char>(p[1]) << 8));
}
// The reverse of get_u32, lowest byte first: 513 becomes 01 02 00 00.
void put_u32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put_u16(char* p, std::uint16_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
}
// Copies instead of casting the pointer, because a field may start at any offset in a record and
// so be misaligned for T.
template <typename T>
T get_raw(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);  // the format is little-endian, as are our targets
    return v;
}
template <typename T>
void put_raw(char* out, T v) {
    std::memcpy(out, &v, sizeof v);  // little-endian, as above
}

// Days since 1970-01-01 <-> civil date (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the very end; January and February
    // belong to the year before.
    y -= m <= 2;
    // Rounds down for negative years as well, so that yoe stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year from 1 March as 0. For 1970-01-01 the year is now 1969 and the month index
    // 10, so (1530 + 2) / 5 + 1 - 1 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 moves day zero from 0000-03-01 to 1970-01-01. For
    // that date era is 4 and doe 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
// The inverse of days_from_civil, with the same March-based years. Day 0 gives era 4, doe 135080,
// yoe 369, doy 306 and mp 10, hence 1 January, and the last line lifts 1969 to 1970.
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far before dividing by 365. The last term matters only on
    // the final day of an era, 146096, which would otherwise land in year 400 instead of 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Words the errno that stands at the moment of the call.
std::string errno_reason() {
    return fault::system_reason(std::error_code(errno, std::system_category()));
}

// Cells may be padded with spaces or with NUL bytes, so both count as blank. The result is a view
// into the caller's bytes, which must outlive it.
std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

// One sign at most, digits with at most one point, an exponent: nothing else is a number
// ("nan", "inf" and "+-1" are texts from_chars would take).
bool is_number_text(std::string_view s) {
    // The count spans both sides of the point, so ".5" and "5." are numbers while "." and "-" are
    // not.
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
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        // An exponent mark without digits, as in "1e", is refused.
        if (run_of_digits() == 0) return false;
    }
    // Whatever is left over, such as the second part of "12 3", makes the text no number.
    return i == s.size();
}

// A number as dBase stores it in text; false when it is not one.
bool parse_number(std::string_view s, double& d) {
    s = trim_blanks(s);
    if (!is_number_text(s)) return false;
    // from_chars takes a minus sign but no plus, so the plus goes first; is_number_text has
    // already ruled out a second sign.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    // A value beyond the range of a double, such as "1e999", sets ec and counts as no number.
    return ec == std::errc{} && p == s.data() + s.size();
}
// "12.0" and "1e3" pass is_number_text, but from_chars stops at the point or the exponent and the
// end test fails. So does a number beyond 64 bits. parse_cell then falls back on parse_number.
bool parse_integer(std::string_view s, std::int64_t& i) {
    s = trim_blanks(s);
    if (!is_number_text(s)) return false;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
    return ec == std::errc{} && p == s.data() + s.size();
}

std::string code_page_name(CodePage cp) {
    return std::to_string(static_cast<int>(cp));
}

// A cell's fault as the user reads it; the code-page faults name the code page.
std::string cell_fault(const char* fault, CodePage cp) {
    // Compares addresses, so it works for the very constants parse_cell and put_cell return, not
    // for a copy of their text. These two texts have a place for the code page; the others pass
    // through as they stand.
    if (fault == fault::cannot_decode || fault == fault::cannot_encode)
        return fmt::format(fmt::runtime(fault), code_page_name(cp));
    return fault;
}

// Declared ahead of its definition in the writing half because parse_cell uses it to test whether
// a number read could be written back.
bool put_number_text(char* out, const FieldDef& f, const detail::Cell& c);

// A field's definition together with its place in the record, which parse_header works out from
// the order and widths of the descriptors.
struct Field {
    FieldDef def;
    // 1 for the first field, as byte 0 of the record is the flag.
    std::size_t offset = 0;  // in the record, after the deletion flag
    // The descriptor's flag byte; its nullable bit is heeded only for versions with a backlink.
    std::uint8_t flags = 0;
    int null_bit = -1;  // bit in the null flags, -1 when the field cannot be null
};

// What parse_header returns once the whole header has passed its checks; the readers then rely on
// these numbers without testing them again.
struct Header {
    std::uint8_t version = version_dbase3;
    CodePage code_page = CodePage::cp1250;
    // Counts the stored records, deleted ones included.
    std::int64_t count = 0;
    std::size_t header_length = 0;
    std::size_t record_length = 0;
    std::vector<Field> fields;  // visible fields
    // The def of each entry of fields, in the same order, kept so that DbfReader::fields can
    // return a reference.
    std::vector<FieldDef> defs;
    // The hidden field with the null bits. It takes up room in the record but is not in fields,
    // and parse_header makes sure it is there whenever some null_bit is set.
    std::optional<Field> null_flags;
};

// Returns the file's bytes as they are; throws when it cannot be opened or read.
std::string read_whole(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) throw TableError(file, fmt::format(fault::cannot_open, errno_reason()));
    std::string bytes;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // The size only allows one large read. The buffer is then cut to what really came, and the
    // loop fetches any remainder, so an unknown size or a file that changes its length meanwhile
    // is handled too.
    if (!ec) bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
    bytes.resize(got);
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) throw TableError(file, fmt::format(fault::cannot_read, errno_reason()));
    return bytes;
}

// Guards both directions: parse_header applies it to fields read and DbfEncoder to fields about to
// be written. put_cell and parse_cell count on these widths when they copy fixed-size values.
bool width_fits(const FieldDef& f) {
    switch (f.type) {
        case 'C':
            return f.width >= 1 && f.width <= max_char_width && f.decimals == 0;
        case 'N':
        case 'F':
            // Decimals need room for the point and at least one digit before it: N(5,3) holds
            // "1.234", while N(5,4) would need six characters.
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
            // width_double is the binary form, 10 a number in text; parse_cell and put_cell choose
            // by this width.
            return f.width == width_double || f.width == 10;
        case 'M':
            // Width 10 holds the memo reference as text, width 4 as a binary number.
            return f.width == 10 || f.width == 4;
        default:
            return false;
    }
}

// The header from the file's first bytes (all of them, or at least as many as the header
// holds), checked against the file's size and its last byte.
Header parse_header(const std::filesystem::path& file, std::string_view bytes,
                    std::uint64_t file_size, char last_byte) {
    // Must come first: the fixed header fields below are read from p without further length
    // checks.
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
    // A file that names no driver is read as cp1250. One that names a driver absent from the
    // table, or a code page without a converter, is refused, since its texts would come out wrong.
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

    // Descriptors may be read only as far as both the stated header length and the bytes at hand
    // reach.
    const std::size_t limit = std::min<std::size_t>(h.header_length, bytes.size());
    std::size_t pos = header_size;
    // Starts past the deletion flag and grows by each field's width, so at the end it is the
    // record length the fields add up to.
    std::size_t offset = 1;
    int null_bits = 0;
    const Codec& codec = Codec::get(h.code_page);
    // Leaves the loop with pos on the terminator, or at limit or beyond when there was none; the
    // check after the loop tells the two apart.
    while (pos < limit && p[pos] != field_terminator) {
        if (pos + descriptor_size > limit)
            throw TableError(file, fmt::format(fault::header_cuts_fields, h.header_length));
        const char* d = p + pos;
        Field f;
        std::string_view raw_name(d, field_name_size);
        // The name ends at the first NUL, or fills the whole slot when there is none: find then
        // gives npos and substr keeps everything.
        raw_name = raw_name.substr(0, raw_name.find('\0'));
        if (!codec.decode(raw_name, f.def.name) || trim_blanks(f.def.name).empty())
            throw TableError(file, fmt::format(fault::field_without_name, h.fields.size() + 1));
        f.def.type = d[off_field_type];
        f.def.width = static_cast<unsigned char>(d[off_field_width]);
        f.def.decimals = static_cast<unsigned char>(d[off_field_decimals]);
        f.flags = static_cast<std::uint8_t>(d[off_field_flags]);
        f.offset = offset;
        offset += static_cast<std::size_t>(f.def.width);
        pos += descriptor_size;
        // The null flags are set aside only after their width went into offset, so the fields
        // behind them keep their right place. Leaving them out of fields hides them from the user.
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
        if (!width_fits(f.def))
            throw TableError(file, fmt::format(fault::impossible_width, f.def.name, f.def.type,
                                               f.def.width, f.def.decimals));
        // Names compare as the workspace's columns do: without regard to ASCII case.
        const auto same_name = [&](const Field& g) {
            // With both ends given for each range, std::equal also compares the lengths, so "ID"
            // and "IDX" are different names.
            return std::equal(g.def.name.begin(), g.def.name.end(), f.def.name.begin(),
                              f.def.name.end(), [](char a, char b) {
                                  return std::tolower(static_cast<unsigned char>(a)) ==
                                         std::tolower(static_cast<unsigned char>(b));
                              });
        };
        if (std::any_of(h.fields.begin(), h.fields.end(), same_name))
            throw TableError(file, fmt::format(fault::doubled_field, f.def.name));
        // Bits are dealt out to nullable fields only, in their order: if the second and fifth
        // field can be null, they get bits 0 and 1.
        if (has_backlink(h.version) && (f.flags & flag_nullable)) f.null_bit = null_bits++;
        h.defs.push_back(f.def);
        h.fields.push_back(std::move(f));
    }
    // Either no terminator was found within the header, or it came before the first visible field.
    if (pos >= limit || h.fields.empty())
        throw TableError(file, fmt::format(fault::header_length_mismatch, h.header_length));
    // pos stands on the terminator, so pos + 1 is the first byte behind it. The stated length may
    // be larger than this, but not smaller.
    const std::size_t needed = pos + 1 + (has_backlink(h.version) ? backlink_size : 0);
    if (h.header_length < needed)
        throw TableError(file, fmt::format(fault::header_length_short, h.header_length, needed));
    // For C(10) and N(5,2) the record must have 1 + 10 + 5 = 16 bytes. Equality also means
    // record_length is not zero, which the divisions below need.
    if (h.record_length != offset)
        throw TableError(file, fmt::format(fault::record_length_mismatch, h.record_length, offset));
    // One byte of null flags serves eight nullable fields; a ninth needs a second byte. This is
    // what lets DbfReader::next index the flags unchecked.
    if (null_bits > 0 && (!h.null_flags || h.null_flags->def.width * 8 < null_bits))
        throw TableError(file, fault::no_room_for_null_flags);
    // The file is the header, the counted records and at most the end mark; anything else means
    // the header does not describe the file, and reading or compacting it would lose records.
    const std::uint64_t body = file_size - std::min<std::uint64_t>(file_size, h.header_length);
    // With a header of 97 bytes, records of 16 and a count of 3, a file of 146 bytes has a body of
    // 49: whole is 3 and rest is 1, the end mark.
    const std::uint64_t whole = body / h.record_length;
    const std::uint64_t rest = body % h.record_length;
    const auto count = static_cast<std::uint64_t>(h.count);
    // In the same example a body of 40 has only two whole records for a count of 3, so one is
    // missing.
    if (file_size < h.header_length || whole < count)
        throw TableError(file, fmt::format(fault::records_missing, h.count, whole));
    const bool marked = last_byte == end_of_file;
    // Fits when the body is exactly the counted records, or one byte longer with that byte being
    // the end mark.
    if (body != count * h.record_length && !(body == count * h.record_length + 1 && marked)) {
        // Tells surplus records from plain damage: for three records of 16 bytes, a body of 64 is
        // a fourth record nobody counted, while a body of 55 leaves 7 bytes that are no record at
        // all.
        if (rest == 0 || (rest == 1 && marked))
            throw TableError(file, fmt::format(fault::records_beyond_count, h.count, whole));
        throw TableError(file, fmt::format(fault::size_mismatch, file_size,
                                           h.header_length + count * h.record_length + 1));
    }
    // A header length off by the end mark's byte still fits the size; the first record shows it.
    if (count > 0 && bytes.size() > h.header_length) {
        const char flag = bytes[h.header_length];
        if (flag != record_live && flag != record_deleted)
            throw TableError(file, fmt::format(fault::bad_deletion_flag, 1));
    }
    return h;
}

// For a file held completely in memory. The '\0' given for an empty file is not looked at, since
// the length check throws before.
Header parse_header(const std::filesystem::path& file, std::string_view bytes) {
    return parse_header(file, bytes, bytes.size(), bytes.empty() ? '\0' : bytes.back());
}

// day is a Julian day number and ms the milliseconds since midnight; fractions of a second are
// dropped, so 3723999 ms becomes 01:02:03.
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
    // Reuses the string already in out, so reading record after record into the same Row need not
    // allocate for each text.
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
            // NUL bytes at the end stand for blanks. They are counted here and put back as spaces,
            // so the text keeps the field's full width: "AB" and two NULs in C(4) give "AB" and
            // two spaces.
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
            // A blank number reads as zero, not as null, with the type the field's decimals call
            // for.
            if (t.empty()) {
                if (f.def.decimals == 0)
                    out = std::int64_t{0};
                else
                    out = 0.0;
                return nullptr;
            }
            std::int64_t i;
            double d;
            // The integer reading comes first because it is exact for all 64 bits, while a double
            // loses digits above 2^53.
            if (f.def.decimals == 0 && parse_integer(t, i)) {
                out = i;
            } else if (parse_number(t, d)) {
                // "1e3" in a field without decimals becomes the integer 1000, while "12.5" stays a
                // double. The 9e18 bound keeps the cast inside the range of int64.
                if (f.def.decimals == 0 && d == std::trunc(d) && std::fabs(d) < 9e18)
                    out = static_cast<std::int64_t>(d);
                else
                    out = d;
                // A value its own field cannot hold once written in the field's form ("12345"
                // in N(5,2), "1e9" in N(5,0)) would fail only in a copy, far from its record.
                char rewritten[max_numeric_width];
                // Only the verdict counts; the text is thrown away. The buffer is large enough
                // because width_fits has held the width to max_numeric_width.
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
                // A logical field has a third state, not yet answered, which is read as null and
                // written back by put_cell as '?'.
                case '?':
                case ' ':
                case '\0':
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
            // Currency is stored as a whole number of ten-thousandths: 123456 stands for 12.3456.
            out = static_cast<double>(get_raw<std::int64_t>(raw)) / 10000.0;
            return nullptr;
        case 'B': {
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
            // A Julian day in the first four bytes and the milliseconds of that day in the next
            // four. Day 2440588 with 0 ms reads as "1970-01-01 00:00:00".
            const auto day = get_raw<std::int32_t>(raw);
            const auto ms = get_raw<std::int32_t>(raw + 4);
            std::string& s = text_out();
            // Both halves zero mark an empty date and time; this has to be tested before the range
            // check, which refuses day 0.
            if (day == 0 && ms == 0) return nullptr;
            // A day has 86400000 milliseconds, so the last valid value is one less.
            if (day <= 0 || ms < 0 || ms >= 86400000) return fault::bad_date_time;
            s = format_time(day, ms);
            return nullptr;
        }
        case 'M': {
            std::string& s = text_out();
            if (f.def.width == 4) {
                const auto block = get_u32(raw);
                // Block 0 means there is no memo and leaves the text empty.
                if (block != 0) s = std::to_string(block);
            } else if (!codec.decode(cell, s)) {
                return fault::cannot_decode;
            }
            return nullptr;
        }
    }
    return fault::bad_field_type;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reader

struct DbfReader::Impl {
    std::filesystem::path file;
    std::shared_ptr<const std::string> bytes;  // shared with the readers of its parts
    Header header;
    // Index of the next stored record to look at, deleted ones included; end_record is one past
    // the last.
    std::int64_t next_record = 0;
    std::int64_t end_record = 0;
};

// Throws when the file cannot be read or its header does not fit it, so a reader that exists has
// all its counted records in memory.
DbfReader::DbfReader(const std::filesystem::path& file) : impl_(std::make_unique<Impl>()) {
    impl_->file = file;
    impl_->bytes = std::make_shared<const std::string>(read_whole(file));
    impl_->header = parse_header(file, *impl_->bytes);
    impl_->end_record = impl_->header.count;
}

// Copies the header and the pointer to the shared bytes, but gives the part its own position. With
// 10 records, 8 to 20 becomes 8 to 10, and a last before first gives an empty part. Indexes count
// from the start of the file, also when whole is itself a part.
DbfReader::DbfReader(const DbfReader& whole, std::int64_t first, std::int64_t last)
    : impl_(std::make_unique<Impl>(*whole.impl_)) {
    impl_->next_record = std::clamp<std::int64_t>(first, 0, impl_->header.count);
    impl_->end_record = std::clamp<std::int64_t>(last, impl_->next_record, impl_->header.count);
}

DbfReader DbfReader::part(std::int64_t first, std::int64_t last) const {
    return DbfReader(*this, first, last);
}
// Defaulted here, where Impl is complete, because destroying the pointer to it needs the full
// type.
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
// Includes deleted records and covers the whole file even for a part, so it is an upper bound for
// what next delivers.
std::int64_t DbfReader::stored_count() const {
    return impl_->header.count;
}

// Fills record with the next live record and returns true, or returns false at the end and leaves
// record alone. The position moves on before the record is decoded, so after an exception a
// further call continues with the record behind the faulty one.
bool DbfReader::next(Row& record) {
    Impl& im = *impl_;
    const Header& h = im.header;
    const Codec& codec = Codec::get(h.code_page);
    while (im.next_record < im.end_record) {
        const std::int64_t index = im.next_record++;
        // No bounds check is needed: parse_header has shown that the counted records lie within
        // the file.
        const char* rec =
            im.bytes->data() + h.header_length + static_cast<std::size_t>(index) * h.record_length;
        if (rec[0] == record_deleted) continue;
        if (rec[0] != record_live)
            throw TableError(im.file, fmt::format(fault::bad_deletion_flag, index + 1));
        // Keeps the values of the previous record in place, whose strings parse_cell reuses.
        record.resize(h.fields.size());
        for (std::size_t i = 0; i < h.fields.size(); ++i) {
            const Field& f = h.fields[i];
            if (f.null_bit >= 0) {
                const char* flags = rec + h.null_flags->offset;
                // The null bits run from the lowest bit of the first byte upwards: bit 10 is bit 2
                // of byte 1. The cell's own bytes are ignored when its bit is set.
                if ((static_cast<unsigned char>(flags[f.null_bit / 8]) >> (f.null_bit % 8)) & 1) {
                    record[i] = std::monostate{};
                    continue;
                }
            }
            // Record numbers in faults start at 1 and count deleted records too, so they give the
            // place in the file.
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
        // The row is appended first and filled in place, which saves a copy but leaves one row too
        // many at the end.
        Row& row = data.records.emplace_back();
        if (!reader.next(row)) break;
    }
    // Drops the row made for the call that found no more records.
    data.records.pop_back();
    return data;
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// Looks the table up in reverse; where several drivers share a code page, the first entry wins,
// and a page without an entry gets driver_1250.
std::uint8_t driver_of(CodePage cp) {
    for (const LanguageDriver& d : language_drivers)
        if (d.code_page == static_cast<std::uint16_t>(cp)) return d.byte;
    return driver_1250;
}

// Stricter than reading: parse_header takes names in the file's code page, while new tables get
// printable ASCII without spaces only.
bool is_ascii_name(std::string_view name) {
    return !name.empty() && name.size() <= max_field_name &&
           std::all_of(name.begin(), name.end(),
                       [](char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x7F; });
}

using detail::Cell;
using Kind = Cell::Kind;

Value value_of(const Cell& c) {
    switch (c.kind) {
        case Kind::integer:
            return c.i;
        case Kind::real:
            return c.d;
        case Kind::text:
            return std::string(c.s);
        case Kind::null:
            break;
    }
    return std::monostate{};
}

// as_int, as_double and as_text of value.h on a cell; texts parse through them.
std::int64_t int_of(const Cell& c) {
    // Integers and nulls skip the detour through a Value; reals and texts go by the rules of
    // as_int.
    if (c.kind == Kind::integer) return c.i;
    if (c.kind == Kind::null) return 0;
    return as_int(value_of(c));
}
double double_of(const Cell& c) {
    if (c.kind == Kind::integer) return static_cast<double>(c.i);
    if (c.kind == Kind::real) return c.d;
    if (c.kind == Kind::null) return 0.0;
    return as_double(value_of(c));
}
// The view points into the cell's text or into scratch, so it holds only until either changes.
std::string_view text_of(const Cell& c, std::string& scratch) {
    if (c.kind == Kind::text) return c.s;
    scratch = as_text(value_of(c));
    return scratch;
}

// 10^n as std::pow gives it; exact up to 10^22.
double power_of_ten(int n) {
    static constexpr double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    return n >= 0 && n <= 22 ? exact[n] : std::pow(10.0, n);
}

// Writes a number right-aligned in the field's width; false when it does not fit or is none.
bool put_number_text(char* out, const FieldDef& f, const Cell& c) {
    const auto width = static_cast<std::size_t>(f.width);
    // Nulls and blank texts become an all-blank cell, which parse_cell later reads as zero.
    if (c.kind == Kind::null || (c.kind == Kind::text && trim_blanks(c.s).empty())) {
        std::memset(out, ' ', width);
        return true;
    }
    char text[400];  // the longest fixed form of a double with the most decimals a field has
    char* end = nullptr;
    // Integers without decimals are written digit by digit and stay exact. With decimals they go
    // through a double: 5 in N(6,2) becomes "5.00".
    if (c.kind == Kind::integer && f.decimals == 0) {
        end = std::to_chars(text, text + sizeof text, c.i).ptr;
    } else {
        double d = 0;
        if (c.kind == Kind::text) {
            if (!parse_number(c.s, d)) return false;
        } else {
            d = double_of(c);
        }
        if (!std::isfinite(d)) return false;
        // Halves round away from zero, as dBase does, not to even as printf does.
        const double scale = power_of_ten(f.decimals);
        // Scaling moves the last kept decimal before the point, where std::round works: 0.125 with
        // two decimals becomes 12.5, then 13, then "0.13", where printf gives "0.12".
        const auto written = std::to_chars(text, text + sizeof text, std::round(d * scale) / scale,
                                           std::chars_format::fixed, f.decimals);
        if (written.ec != std::errc{}) return false;
        end = written.ptr;
        // A small negative number can round to zero and keep its sign: -0.004 with two decimals
        // gives "-0.00". When nothing but zeros and the point follows the minus, the text moves
        // one place left over it.
        if (text[0] == '-' &&
            std::string_view(text, static_cast<std::size_t>(end - text)).find_first_not_of("-0.") ==
                std::string_view::npos) {
            std::memmove(text, text + 1, static_cast<std::size_t>(--end - text));  // no -0
        }
    }
    const auto length = static_cast<std::size_t>(end - text);
    // 1234.5 in N(6,2) needs the seven characters of "1234.50" and is refused, with out untouched;
    // 1.5 goes in behind two blanks.
    if (length > width) return false;
    std::memset(out, ' ', width - length);
    std::memcpy(out + width - length, text, length);
    return true;
}

// Writes one cell into its f.width bytes at out; the text of a fault, or nullptr. scratch is
// room the caller keeps between calls.
const char* put_cell(char* out, const FieldDef& f, const Cell& v, const Codec& codec,
                     std::string& scratch) {
    const auto width = static_cast<std::size_t>(f.width);
    switch (f.type) {
        case 'C': {
            scratch.clear();
            // A buffer of its own, because scratch receives the encoded bytes while the source
            // text may still lie in this one.
            std::string text_scratch;
            if (!codec.encode(text_of(v, text_scratch), scratch)) return fault::cannot_encode;
            // The length is measured in bytes of the code page, not of UTF-8. Only blanks may fall
            // off the end: "AB" with three spaces fits C(3), "ABCD" does not.
            std::size_t len = scratch.size();
            while (len > width && scratch[len - 1] == ' ') --len;
            if (len > width) return fault::text_too_long;
            std::memcpy(out, scratch.data(), len);
            std::memset(out + len, ' ', width - len);
            return nullptr;
        }
        case 'N':
        case 'F':
            return put_number_text(out, f, v) ? nullptr : fault::number_too_wide;
        case 'L': {
            // '?' remains for nulls and blank texts. Other texts go by their first letter, T or Y
            // in either case being true; numbers are true unless zero.
            char c = '?';
            if (v.kind == Kind::text) {
                std::string_view t = trim_blanks(v.s);
                if (!t.empty())
                    c = std::string_view("TtYy").find(t[0]) != std::string_view::npos ? 'T' : 'F';
            } else if (v.kind != Kind::null) {
                c = double_of(v) != 0 ? 'T' : 'F';
            }
            out[0] = c;
            return nullptr;
        }
        case 'D': {
            const std::string_view t = trim_blanks(text_of(v, scratch));
            if (t.empty()) {
                std::memset(out, ' ', width);
                return nullptr;
            }
            if (t.size() != 8 ||
                !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return fault::date_form;
            std::memcpy(out, t.data(), t.size());
            return nullptr;
        }
        case 'I': {
            const std::int64_t i = int_of(v);
            // Checked before the cast, which would otherwise cut the number to its lower 32 bits
            // without notice.
            if (i < std::numeric_limits<std::int32_t>::min() ||
                i > std::numeric_limits<std::int32_t>::max())
                return fault::number_too_wide;
            put_raw(out, static_cast<std::int32_t>(i));
            return nullptr;
        }
        case 'Y': {
            const double d = double_of(v) * 10000.0;
            // Written as a negation so that NaN, for which each comparison is false, is refused as
            // well. The bound stays just below the largest int64, which llround must not exceed.
            if (!(std::fabs(d) < 9.2e18)) return fault::number_too_wide;
            put_raw(out, static_cast<std::int64_t>(std::llround(d)));
            return nullptr;
        }
        case 'B':
            if (f.width == width_double) {
                put_raw(out, double_of(v));
                return nullptr;
            }
            return put_number_text(out, f, v) ? nullptr : fault::number_too_wide;
        case 'T': {
            const std::string t(trim_blanks(text_of(v, scratch)));
            std::int32_t day = 0, ms = 0;
            if (!t.empty()) {
                int y, mo, d, hh, mi, ss;
                // Catches anything after the seconds: sscanf then reports seven items instead of
                // six and the text is refused.
                char tail;
                if (std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &hh, &mi, &ss,
                                &tail) != 6 ||
                    mo < 1 || mo > 12 || d < 1 || d > 31 || hh > 23 || mi > 59 || ss > 59 ||
                    y < 1 || hh < 0 || mi < 0 || ss < 0)
                    return fault::date_time_form;
                // "1970-01-01 00:00:01" gives day 2440588 and 1000 ms, the same pair parse_cell
                // reads back.
                day = static_cast<std::int32_t>(
                    days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) +
                    julian_unix_epoch);
                ms = ((hh * 60 + mi) * 60 + ss) * 1000;
            }
            put_raw(out, day);
            put_raw(out + 4, ms);
            return nullptr;
        }
        case 'M': {
            if (f.width == 4) {
                put_u32(out, static_cast<std::uint32_t>(int_of(v)));
                return nullptr;
            }
            // scratch may already hold the text being encoded, so the result needs a buffer of its
            // own.
            std::string stored;
            if (!codec.encode(text_of(v, scratch), stored)) return fault::cannot_encode;
            if (stored.size() > width) return fault::text_too_long;
            // Right-aligned like a number, unlike the texts of a C field.
            std::memset(out, ' ', width - stored.size());
            std::memcpy(out + width - stored.size(), stored.data(), stored.size());
            return nullptr;
        }
    }
    return fault::bad_field_type;
}

}  // namespace

namespace detail {

// A monostate matches none of the three branches and leaves the cell as it was constructed.
Cell Cell::of(const Value& v) {
    Cell c;
    if (auto i = std::get_if<std::int64_t>(&v)) {
        c.kind = Kind::integer;
        c.i = *i;
    } else if (auto d = std::get_if<double>(&v)) {
        c.kind = Kind::real;
        c.d = *d;
    } else if (auto s = std::get_if<std::string>(&v)) {
        c.kind = Kind::text;
        c.s = *s;
    }
    return c;
}

// Checks the version and each field before laying out a single byte, then builds the complete
// header with a record count of zero. The count is filled in later by finish, by join or by
// DbfWriter::close.
DbfEncoder::DbfEncoder(std::filesystem::path file, std::vector<FieldDef> fields, CodePage code_page,
                       std::uint8_t version)
    : file_(std::move(file)), fields_(std::move(fields)), code_page_(code_page) {
    if (std::find(std::begin(known_versions), std::end(known_versions), version) ==
        std::end(known_versions))
        throw TableError(file_, fmt::format(fault::unknown_version, version));
    if (fields_.empty()) throw TableError(file_, fault::no_fields);
    for (const FieldDef& f : fields_) {
        if (!is_ascii_name(f.name))
            throw TableError(file_, fmt::format(fault::bad_field_name, f.name, max_field_name));
        if (field_types.find(f.type) == std::string_view::npos || !width_fits(f))
            throw TableError(
                file_, fmt::format(fault::bad_field_def, f.name, f.type, f.width, f.decimals));
        record_length_ += static_cast<std::size_t>(f.width);
    }
    const std::size_t header_length = header_size + descriptor_size * fields_.size() + 1 +
                                      (has_backlink(version) ? backlink_size : 0);
    // Both lengths are stored in 16 bits, so anything above 65535 could not be written into the
    // header.
    if (record_length_ > 0xFFFF || header_length > 0xFFFF)
        throw TableError(file_, fault::too_many_fields);

    header_length_ = header_length;
    // Zero bytes fill whatever is not set below: the record count, the rest of each name slot and
    // the backlink area.
    bytes_.assign(header_length, '\0');
    bytes_[off_version] = static_cast<char>(version);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm_year counts from 1900 and only one byte is stored: 2024 becomes 124.
    bytes_[off_update] = static_cast<char>(tm.tm_year % 256);
    bytes_[off_update + 1] = static_cast<char>(tm.tm_mon + 1);
    bytes_[off_update + 2] = static_cast<char>(tm.tm_mday);
    put_u16(bytes_.data() + off_header_length, static_cast<std::uint16_t>(header_length));
    put_u16(bytes_.data() + off_record_length, static_cast<std::uint16_t>(record_length_));
    bytes_[off_language_driver] = static_cast<char>(driver_of(code_page));
    std::size_t pos = header_size;
    std::uint32_t offset = 1;
    for (const FieldDef& f : fields_) {
        char* d = bytes_.data() + pos;
        std::memcpy(d, f.name.data(), f.name.size());
        d[off_field_type] = f.type;
        // The offset in the record is written only for versions with a backlink; parse_header does
        // not read it but adds up the widths.
        if (has_backlink(version)) put_u32(d + off_field_offset, offset);
        d[off_field_width] = static_cast<char>(f.width);
        d[off_field_decimals] = static_cast<char>(f.decimals);
        offset += static_cast<std::uint32_t>(f.width);
        pos += descriptor_size;
    }
    bytes_[pos] = field_terminator;
}

// Appends one whole record or nothing: when a cell fails, the buffer is cut back to its old length
// and the count stays, so the caller may go on with another record.
void DbfEncoder::add(const Cell* cells, std::size_t count, bool deleted) {
    if (count != fields_.size())
        throw TableError(file_, fmt::format(fault::record_size, count, fields_.size()));
    const Codec& codec = Codec::get(code_page_);
    const std::size_t start = bytes_.size();
    bytes_.resize(start + record_length_);
    // Taken after the resize, which may move the buffer.
    char* out = bytes_.data() + start;
    *out++ = deleted ? record_deleted : record_live;
    for (std::size_t i = 0; i < count; ++i) {
        if (const char* fault = put_cell(out, fields_[i], cells[i], codec, scratch_)) {
            bytes_.resize(start);
            std::string text;
            // records_before_ shifts the number for an encoder that handles a later part, so that
            // the fault names the record's place in the whole table.
            throw TableError(
                file_, fmt::format(fault::bad_value, records_before_ + count_ + 1, fields_[i].name,
                                   cell_fault(fault, code_page_), text_of(cells[i], text)));
        }
        out += fields_[i].width;
    }
    ++count_;
}

// Puts the parts together in order: the first gives its header and records, the others only what
// lies behind their header. The parts must share one field layout, still hold their headers and
// not be finished, or an end mark would land between records. The first part's buffer is moved out
// and is not to be used again.
std::string DbfEncoder::join(std::vector<DbfEncoder>& parts) {
    std::string out = std::move(parts.at(0).bytes_);
    std::uint32_t count = parts[0].count_;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        out.append(parts[i].bytes_, parts[i].header_length_);
        count += parts[i].count_;
    }
    out.push_back(end_of_file);
    put_u32(out.data() + off_record_count, count);
    return out;
}

std::string DbfEncoder::take_bytes() {
    // The header leaves with the first bytes taken, so finish can no longer patch the count in it;
    // DbfWriter::close does that in the file.
    header_held_ = false;
    std::string out = std::move(bytes_);
    // A string that was moved from has no specified content; clear makes it empty for the next
    // records.
    bytes_.clear();
    return out;
}

// To be called once, after the last add, as it closes the table with the end mark.
void DbfEncoder::finish() {
    bytes_.push_back(end_of_file);
    if (header_held_) put_u32(bytes_.data() + off_record_count, count_);
}

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
    std::random_device rd;
    temp_ = target_;
    // The temporary file lies beside its target, so that the rename stays within one file system.
    // Its name is the target's plus a dot, eight hex digits and temp_suffix, the pattern
    // is_temporary_file recognises.
    temp_ += fmt::format(".{:08x}{}", rd(), temp_suffix);
    file_ = std::fopen(temp_.c_str(), "wb");
    if (!file_) {
        // The folder refuses the file, not the file that may well exist: name the folder.
        if (errno == EACCES || errno == EROFS || errno == EPERM)
            throw TableError(target_, fmt::format(fault::folder_not_writable,
                                                  target_.parent_path().string(), errno_reason()));
        throw TableError(target_, fmt::format(fault::cannot_create, errno_reason()));
    }
}

// Without a commit this removes the temporary file, so an exception on the way leaves the target
// untouched.
AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::write(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail_write();
}

// Overwrites bytes already written and goes back to the end, so that later writes append again.
void AtomicFile::patch(long offset, std::string_view bytes) {
    if (std::fseek(file_, offset, SEEK_SET) != 0) fail_write();
    write(bytes);
    std::fseek(file_, 0, SEEK_END);
}

void AtomicFile::keep_attributes(unsigned mode, unsigned owner, unsigned group) {
    const int fd = fileno(file_);
    // Only the owner (or the superuser) may give the file away; anyone else keeps their own.
    if (::fchown(fd, owner, group) != 0 && ::geteuid() == 0)
        throw TableError(target_, fmt::format(fault::cannot_keep_owner, errno_reason()));
    // Comes after the change of owner, which may clear the set-user-ID and set-group-ID bits. The
    // mask removes the file type that st_mode also carries.
    if (::fchmod(fd, mode & 07777) != 0)
        throw TableError(target_, fmt::format(fault::cannot_keep_owner, errno_reason()));
}

// fflush hands the C library's buffer to the system and fsync sends it to the disk. Both belong
// before commit, or after a crash the target's name could point to a file whose content never
// arrived.
void AtomicFile::flush() {
    if (std::fflush(file_) != 0 || ::fsync(fileno(file_)) != 0)
        throw TableError(target_, fmt::format(fault::cannot_flush, errno_reason()));
}

void AtomicFile::commit() {
    // fclose may still write buffered bytes, so its failure means an incomplete file that must not
    // replace the target. The stream is gone even then, and clearing file_ keeps discard from
    // closing it twice.
    if (std::fclose(file_) != 0) {
        file_ = nullptr;
        fail_write();
    }
    file_ = nullptr;
    std::error_code ec;
    // Replaces the target in one step, so other programs see either the old file or the new one.
    // If it fails, committed_ stays false and the destructor removes the temporary file.
    std::filesystem::rename(temp_, target_, ec);
    if (ec) throw TableError(target_, fmt::format(fault::cannot_replace, fault::system_reason(ec)));
    committed_ = true;
}

void AtomicFile::discard() noexcept {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!committed_) {
        // The form with an error code does not throw on a failed removal, as a noexcept function
        // called from the destructor needs.
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
        // Marks the work as settled, so the destructor after an explicit discard does nothing
        // more.
        committed_ = true;
    }
}

void AtomicFile::fail_write() const {
    throw TableError(target_, fmt::format(fault::cannot_write, errno_reason()));
}

void write_file_atomically(const std::filesystem::path& file, std::string_view bytes) {
    AtomicFile target(file);
    target.write(bytes);
    target.flush();
    target.commit();
}

}  // namespace detail

struct DbfWriter::Impl {
    std::filesystem::path file;
    std::optional<detail::DbfEncoder> encoder;
    std::optional<detail::AtomicFile> out;
    // Kept between calls to add so that its memory is reused.
    std::vector<Cell> cells;
    bool closed = false;
};

DbfWriter::DbfWriter(std::filesystem::path file, std::vector<FieldDef> fields, CodePage code_page,
                     std::uint8_t version)
    : impl_(std::make_unique<Impl>()) {
    impl_->file = std::move(file);
    // The encoder comes first: a bad field definition then throws before a temporary file is
    // created.
    impl_->encoder.emplace(impl_->file, std::move(fields), code_page, version);
    impl_->out.emplace(impl_->file);
}

// A writer destroyed without close drops its temporary file through AtomicFile and leaves the
// target as it was.
DbfWriter::~DbfWriter() = default;

void DbfWriter::add(const Row& record, bool deleted) {
    Impl& im = *impl_;
    if (im.closed) throw TableError(im.file, fault::written_after_close);
    im.cells.clear();
    for (const Value& v : record) im.cells.push_back(Cell::of(v));
    im.encoder->add(im.cells.data(), im.cells.size(), deleted);
    // Passes the buffer on once it reaches 1 MiB, so memory stays bounded however many records
    // come. The header goes out with the first batch, its count still zero.
    if (im.encoder->bytes().size() >= (1u << 20)) im.out->write(im.encoder->take_bytes());
}

// Completes the table and puts it in place of the target; a further call after success does
// nothing.
void DbfWriter::close() {
    Impl& im = *impl_;
    if (im.closed) return;
    const std::uint32_t count = im.encoder->count();
    im.encoder->finish();
    im.out->write(im.encoder->take_bytes());
    char stored[4];
    put_u32(stored, count);
    // The header may have left the buffer long ago, so the count is written over its place in the
    // file. This has to happen before flush and commit.
    im.out->patch(static_cast<long>(off_record_count), std::string_view(stored, 4));
    im.out->flush();
    im.out->commit();
    im.closed = true;
}

// Encodes the whole table in memory before touching the disk, so a value that does not fit throws
// before a temporary file is created.
void write_dbf(const std::filesystem::path& file, const DbfData& data) {
    detail::DbfEncoder encoder(file, data.fields, data.code_page, data.version);
    std::vector<Cell> cells;
    for (const Row& r : data.records) {
        cells.clear();
        for (const Value& v : r) cells.push_back(Cell::of(v));
        encoder.add(cells.data(), cells.size());
    }
    encoder.finish();
    detail::write_file_atomically(file, encoder.bytes());
}

bool can_encode(std::string_view utf8, CodePage code_page) {
    // Only the answer matters; the encoded bytes are thrown away.
    std::string scratch;
    return Codec::get(code_page).encode(utf8, scratch);
}

// Takes the name apart from the back, in the reverse order in which AtomicFile builds it, and
// wants a .dbf name in front of the random part.
bool is_temporary_file(std::string_view name) {
    auto ends_with = [&](std::string_view tail) { return ends_with_any_case(name, tail); };
    constexpr std::size_t digits = 8;
    if (!ends_with(temp_suffix)) return false;
    name.remove_suffix(temp_suffix.size());
    // Eight digits and the dot before them must be there for substr and back below.
    if (name.size() < digits + 1) return false;
    const std::string_view random = name.substr(name.size() - digits);
    // Lower case only, as the {:08x} format writes them.
    if (!std::all_of(random.begin(), random.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        return false;
    name.remove_suffix(digits);
    if (name.back() != '.') return false;
    name.remove_suffix(1);
    // Strictly longer, so there must be a name before the suffix.
    return name.size() > dbf_suffix.size() && ends_with(dbf_suffix);
}

// Checks a table without loading its records: parse_header gets the first 64 KiB, the file's size
// and its last byte. Returns quietly when the header fits and throws otherwise.
void check_dbf(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) throw TableError(file, fmt::format(fault::cannot_open, errno_reason()));
    // Closes the file on every way out, including the exceptions parse_header throws.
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
    // A shorter read means head is the whole file, and its size and last byte are known. Otherwise
    // the file may go on, and both are fetched from its end.
    if (head.size() == 0x10000) {
        if (std::fseek(f, -1, SEEK_END) != 0 || std::fread(&last, 1, 1, f) != 1)
            throw TableError(file, fmt::format(fault::cannot_read, errno_reason()));
        // Reading the last byte left the position at the end of the file, so ftell gives the size.
        const long end = std::ftell(f);
        if (end < 0) throw TableError(file, fmt::format(fault::cannot_read, errno_reason()));
        size = static_cast<std::uint64_t>(end);
    }
    parse_header(file, head, size, last);
}

// Rewrites the table without its deleted records; returns false, with the file untouched, when
// there are none. Faults name the path as given, not the resolved one.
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
    // All flags are checked before anything is written, so one bad record stops the run early. The
    // indexes rise, which keeps the records in their order.
    for (std::int64_t i = 0; i < h.count; ++i) {
        const char flag = body[static_cast<std::size_t>(i) * h.record_length];
        if (flag == record_live)
            live.push_back(i);
        else if (flag != record_deleted)
            throw TableError(given, fmt::format(fault::bad_deletion_flag, i + 1));
    }
    // Comes before the permission check, so a read-only file with nothing to remove is no fault.
    if (static_cast<std::int64_t>(live.size()) == h.count) return false;

    // A file nobody may write is the owner's decision, whoever runs the program.
    struct stat original {};
    if (::stat(file.c_str(), &original) != 0)
        throw TableError(given, fmt::format(fault::cannot_read, errno_reason()));
    // The check has to be explicit: replacing a file by rename asks for write access to the
    // folder, not to the file.
    if ((original.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        throw TableError(given, fault::read_only_input);

    // The header is copied byte for byte, null flags and backlink included; only the count
    // changes. The records are copied raw as well, so no value is decoded or reformatted.
    std::string out(bytes.data(), h.header_length);
    put_u32(out.data() + off_record_count, static_cast<std::uint32_t>(live.size()));
    out.reserve(h.header_length + live.size() * h.record_length + 1);
    for (std::int64_t i : live)
        out.append(body + static_cast<std::size_t>(i) * h.record_length, h.record_length);
    out.push_back(end_of_file);

    detail::AtomicFile target(file);
    // The new file takes the old one's place, so it must have its mode, owner and group before the
    // rename.
    target.keep_attributes(original.st_mode, original.st_uid, original.st_gid);
    // The hook hears of each step just before it happens. If it throws, target's destructor
    // removes the temporary file and the original remains.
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
