#include "platform/table/dbf.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <random>

#include "platform/table/codec.h"
#include "platform/table/dbf_format.h"

namespace platform::table {

using namespace dbf_format;
using detail::Codec;

TableError::TableError(const std::filesystem::path& file, const std::string& fault)
    : std::runtime_error(fmt::format("{}: {}", file.string(), fault)), file_(file), fault_(fault) {}

TableError::TableError(const std::string& message) : std::runtime_error(message), fault_(message) {}

namespace {

constexpr std::int64_t julian_unix_epoch = 2440588;  // Julian day number of 1970-01-01

std::uint32_t get_u32(const char* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}
std::uint16_t get_u16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                      (static_cast<unsigned char>(p[1]) << 8));
}
void put_u32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put_u16(char* p, std::uint16_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
}
template <typename T>
T get_raw(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);  // the format is little-endian, as are our targets
    return v;
}
template <typename T>
void put_raw(std::string& out, T v) {
    char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    out.append(b, sizeof v);
}

// Days since 1970-01-01 <-> civil date (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

// A number as dBase stores it in text; false when it is not one.
bool parse_number(std::string_view s, double& d) {
    s = trim_blanks(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    return ec == std::errc{} && p == s.data() + s.size();
}
bool parse_integer(std::string_view s, std::int64_t& i) {
    s = trim_blanks(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
    return ec == std::errc{} && p == s.data() + s.size();
}

const char* code_page_name(CodePage cp) {
    return cp == CodePage::cp852 ? "852" : "1250";
}

struct Field {
    FieldDef def;
    std::size_t offset = 0;  // in the record, after the deletion flag
    std::uint8_t flags = 0;
    int null_bit = -1;  // bit in the null flags, -1 when the field cannot be null
};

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
    if (!f) throw TableError(file, "cannot be opened");
    std::string bytes;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (!ec) bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
    bytes.resize(got);
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) throw TableError(file, "cannot be read");
    return bytes;
}

bool width_fits(const FieldDef& f) {
    switch (f.type) {
        case 'C':
            return f.width >= 1 && f.width <= max_char_width && f.decimals == 0;
        case 'N':
        case 'F':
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

Header parse_header(const std::filesystem::path& file, std::string_view bytes) {
    if (bytes.size() < header_size) throw TableError(file, "truncated: shorter than a header");
    Header h;
    const char* p = bytes.data();
    h.version = static_cast<std::uint8_t>(p[off_version]);
    if (std::find(std::begin(known_versions), std::end(known_versions), h.version) ==
        std::end(known_versions))
        throw TableError(file, fmt::format("unknown version byte 0x{:02X}", h.version));
    switch (static_cast<std::uint8_t>(p[off_language_driver])) {
        case driver_852:
            h.code_page = CodePage::cp852;
            break;
        case driver_1250:
        case driver_none:
            h.code_page = CodePage::cp1250;
            break;
        default:
            throw TableError(file, fmt::format("unsupported code page (language driver 0x{:02X})",
                                               static_cast<std::uint8_t>(p[off_language_driver])));
    }
    h.count = get_u32(p + off_record_count);
    h.header_length = get_u16(p + off_header_length);
    h.record_length = get_u16(p + off_record_length);

    const std::size_t limit = std::min<std::size_t>(h.header_length, bytes.size());
    std::size_t pos = header_size;
    std::size_t offset = 1;
    int null_bits = 0;
    const Codec& codec = Codec::get(h.code_page);
    while (pos < limit && p[pos] != field_terminator) {
        if (pos + descriptor_size > limit)
            throw TableError(file,
                             fmt::format("header length {} cuts the field list", h.header_length));
        const char* d = p + pos;
        Field f;
        std::string_view raw_name(d, field_name_size);
        raw_name = raw_name.substr(0, raw_name.find('\0'));
        if (!codec.decode(raw_name, f.def.name) || trim_blanks(f.def.name).empty())
            throw TableError(file, fmt::format("field {} has no valid name", h.fields.size() + 1));
        f.def.type = d[off_field_type];
        f.def.width = static_cast<unsigned char>(d[off_field_width]);
        f.def.decimals = static_cast<unsigned char>(d[off_field_decimals]);
        f.flags = static_cast<std::uint8_t>(d[off_field_flags]);
        f.offset = offset;
        offset += static_cast<std::size_t>(f.def.width);
        pos += descriptor_size;
        if (f.def.type == type_null_flags && has_backlink(h.version)) {
            h.null_flags = f;
            continue;
        }
        if (field_types.find(f.def.type) == std::string_view::npos)
            throw TableError(
                file, fmt::format(
                          "field {} has unknown type '{}'", f.def.name,
                          f.def.type >= 0x20 && f.def.type < 0x7F
                              ? std::string(1, f.def.type)
                              : fmt::format("\\x{:02X}", static_cast<unsigned char>(f.def.type))));
        if (!width_fits(f.def))
            throw TableError(
                file, fmt::format("field {} of type {} has impossible width {}.{}", f.def.name,
                                  f.def.type, f.def.width, f.def.decimals));
        if (has_backlink(h.version) && (f.flags & flag_nullable)) f.null_bit = null_bits++;
        h.defs.push_back(f.def);
        h.fields.push_back(std::move(f));
    }
    if (pos >= limit || h.fields.empty())
        throw TableError(file, fmt::format("header length {} is inconsistent with the field list",
                                           h.header_length));
    const std::size_t needed = pos + 1 + (has_backlink(h.version) ? backlink_size : 0);
    if (h.header_length < needed)
        throw TableError(file, fmt::format("header length {} is inconsistent with the field list "
                                           "(needs {})",
                                           h.header_length, needed));
    if (h.record_length != offset)
        throw TableError(file, fmt::format("record length {} does not match the fields ({})",
                                           h.record_length, offset));
    if (null_bits > 0 && (!h.null_flags || h.null_flags->def.width * 8 < null_bits))
        throw TableError(file, "nullable fields without room in the null flags");
    const std::size_t body = bytes.size() - std::min(bytes.size(), h.header_length);
    if (bytes.size() < h.header_length ||
        body / h.record_length < static_cast<std::size_t>(h.count))
        throw TableError(file, fmt::format("truncated: the header counts {} records, the file "
                                           "holds {}",
                                           h.count, body / h.record_length));
    return h;
}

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
            std::size_t pad = 0;
            while (!v.empty() && v.back() == '\0') v.remove_suffix(1), ++pad;
            std::string& s = text_out();
            if (!codec.decode(v, s)) return "text does not decode";
            s.append(pad, ' ');
            return nullptr;
        }
        case 'N':
        case 'F': {
            std::string_view t = trim_blanks(cell);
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
                if (f.def.decimals == 0 && d == std::trunc(d) && std::fabs(d) < 9e18)
                    out = static_cast<std::int64_t>(d);
                else
                    out = d;
            } else {
                return "invalid number";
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
                    out = std::monostate{};
                    return nullptr;
                default:
                    return "invalid logical value";
            }
        case 'D': {
            std::string_view t = trim_blanks(cell);
            std::string& s = text_out();
            if (t.empty()) return nullptr;
            if (t.size() != 8 ||
                !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return "invalid date";
            s.assign(t);
            return nullptr;
        }
        case 'I':
            out = static_cast<std::int64_t>(get_raw<std::int32_t>(raw));
            return nullptr;
        case 'Y':
            out = static_cast<double>(get_raw<std::int64_t>(raw)) / 10000.0;
            return nullptr;
        case 'B': {
            if (f.def.width == width_double) {
                out = get_raw<double>(raw);
                return nullptr;
            }
            double d = 0;
            if (!trim_blanks(cell).empty() && !parse_number(cell, d)) return "invalid number";
            out = d;
            return nullptr;
        }
        case 'T': {
            const auto day = get_raw<std::int32_t>(raw);
            const auto ms = get_raw<std::int32_t>(raw + 4);
            std::string& s = text_out();
            if (day == 0 && ms == 0) return nullptr;
            if (day <= 0 || ms < 0 || ms >= 86400000) return "invalid date and time";
            s = format_time(day, ms);
            return nullptr;
        }
        case 'M': {
            std::string& s = text_out();
            if (f.def.width == 4) {
                const auto block = get_u32(raw);
                if (block != 0) s = std::to_string(block);
            } else if (!codec.decode(cell, s)) {
                return "text does not decode";
            }
            return nullptr;
        }
    }
    return "unknown field type";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reader

struct DbfReader::Impl {
    std::filesystem::path file;
    std::string bytes;
    Header header;
    std::int64_t next_record = 0;
};

DbfReader::DbfReader(const std::filesystem::path& file) : impl_(std::make_unique<Impl>()) {
    impl_->file = file;
    impl_->bytes = read_whole(file);
    impl_->header = parse_header(file, impl_->bytes);
}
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
std::int64_t DbfReader::stored_count() const {
    return impl_->header.count;
}

bool DbfReader::next(Row& record) {
    Impl& im = *impl_;
    const Header& h = im.header;
    const Codec& codec = Codec::get(h.code_page);
    while (im.next_record < h.count) {
        const std::int64_t index = im.next_record++;
        const char* rec =
            im.bytes.data() + h.header_length + static_cast<std::size_t>(index) * h.record_length;
        if (rec[0] == record_deleted) continue;
        if (rec[0] != record_live)
            throw TableError(im.file, fmt::format("record {}: invalid deletion flag", index + 1));
        record.resize(h.fields.size());
        for (std::size_t i = 0; i < h.fields.size(); ++i) {
            const Field& f = h.fields[i];
            if (f.null_bit >= 0) {
                const char* flags = rec + h.null_flags->offset;
                if ((static_cast<unsigned char>(flags[f.null_bit / 8]) >> (f.null_bit % 8)) & 1) {
                    record[i] = std::monostate{};
                    continue;
                }
            }
            if (const char* fault = parse_cell(f, rec + f.offset, codec, record[i]))
                throw TableError(im.file,
                                 fmt::format("record {}, field {}: {} (code page {})", index + 1,
                                             f.def.name, fault, code_page_name(h.code_page)));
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
        Row& row = data.records.emplace_back();
        if (!reader.next(row)) break;
    }
    data.records.pop_back();
    return data;
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// A file written beside its target and renamed over it once complete.
class AtomicFile {
  public:
    explicit AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
        std::random_device rd;
        temp_ = target_;
        temp_ += fmt::format(".{:08x}.tmp", rd());
        file_ = std::fopen(temp_.c_str(), "wb");
        if (!file_) throw TableError(target_, "cannot create a file in its folder");
    }
    ~AtomicFile() { discard(); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(std::string_view bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
            throw TableError(target_, "cannot be written");
    }
    void patch(long offset, std::string_view bytes) {
        if (std::fseek(file_, offset, SEEK_SET) != 0)
            throw TableError(target_, "cannot be written");
        write(bytes);
        std::fseek(file_, 0, SEEK_END);
    }
    void flush() {
        if (std::fflush(file_) != 0 || ::fsync(fileno(file_)) != 0)
            throw TableError(target_, "cannot be flushed to disk");
    }
    void commit() {
        if (std::fclose(file_) != 0) {
            file_ = nullptr;
            throw TableError(target_, "cannot be written");
        }
        file_ = nullptr;
        std::error_code ec;
        std::filesystem::rename(temp_, target_, ec);
        if (ec) throw TableError(target_, "cannot be replaced: " + ec.message());
        committed_ = true;
    }
    void discard() noexcept {
        if (file_) std::fclose(file_);
        file_ = nullptr;
        if (!committed_) {
            std::error_code ec;
            std::filesystem::remove(temp_, ec);
            committed_ = true;
        }
    }

  private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

std::uint8_t driver_of(CodePage cp) {
    return cp == CodePage::cp852 ? driver_852 : driver_1250;
}

bool is_ascii_name(std::string_view name) {
    return !name.empty() && name.size() <= max_field_name &&
           std::all_of(name.begin(), name.end(),
                       [](char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x7F; });
}

void append_number_text(std::string& rec, const FieldDef& f, const Value& v, bool& ok) {
    std::string text;
    if (is_null(v)) {
        rec.append(static_cast<std::size_t>(f.width), ' ');
        return;
    }
    double d = 0;
    if (auto s = std::get_if<std::string>(&v)) {
        if (trim_blanks(*s).empty()) {
            rec.append(static_cast<std::size_t>(f.width), ' ');
            return;
        }
        if (!parse_number(*s, d)) {
            ok = false;
            return;
        }
    } else if (auto i = std::get_if<std::int64_t>(&v); i && f.decimals == 0) {
        text = std::to_string(*i);
    } else {
        d = as_double(v);
    }
    if (text.empty()) {
        if (!std::isfinite(d)) {
            ok = false;
            return;
        }
        // Halves round away from zero, as dBase does, not to even as printf does.
        const double scale = std::pow(10.0, f.decimals);
        text = fmt::format("{:.{}f}", std::round(d * scale) / scale, f.decimals);
        if (text == "-0" || text.find_first_not_of("-0.") == std::string::npos)
            if (text.front() == '-') text.erase(0, 1);
    }
    if (text.size() > static_cast<std::size_t>(f.width)) {
        ok = false;
        return;
    }
    rec.append(static_cast<std::size_t>(f.width) - text.size(), ' ');
    rec += text;
}

// Appends one cell of exactly f.width bytes; the text of a fault, or nullptr.
const char* format_cell(std::string& rec, const FieldDef& f, const Value& v, const Codec& codec) {
    const auto width = static_cast<std::size_t>(f.width);
    const std::size_t start = rec.size();
    bool ok = true;
    switch (f.type) {
        case 'C': {
            if (!codec.encode(as_text(v), rec)) return "text cannot be encoded in the code page";
            std::size_t len = rec.size() - start;
            while (len > width && rec.back() == ' ') rec.pop_back(), --len;
            if (len > width) return "text longer than the field";
            rec.append(width - len, ' ');
            return nullptr;
        }
        case 'N':
        case 'F':
            append_number_text(rec, f, v, ok);
            return ok ? nullptr : "number does not fit the field";
        case 'L': {
            char c = '?';
            if (auto s = std::get_if<std::string>(&v)) {
                std::string_view t = trim_blanks(*s);
                if (!t.empty())
                    c = std::string_view("TtYy").find(t[0]) != std::string_view::npos ? 'T' : 'F';
            } else if (!is_null(v)) {
                c = as_double(v) != 0 ? 'T' : 'F';
            }
            rec.push_back(c);
            return nullptr;
        }
        case 'D': {
            std::string t(trim_blanks(as_text(v)));
            if (t.empty()) {
                rec.append(width, ' ');
                return nullptr;
            }
            if (t.size() != 8 ||
                !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return "date is not YYYYMMDD";
            rec += t;
            return nullptr;
        }
        case 'I': {
            const std::int64_t i = as_int(v);
            if (i < std::numeric_limits<std::int32_t>::min() ||
                i > std::numeric_limits<std::int32_t>::max())
                return "number does not fit the field";
            put_raw(rec, static_cast<std::int32_t>(i));
            return nullptr;
        }
        case 'Y': {
            const double d = as_double(v) * 10000.0;
            if (!(std::fabs(d) < 9.2e18)) return "number does not fit the field";
            put_raw(rec, static_cast<std::int64_t>(std::llround(d)));
            return nullptr;
        }
        case 'B':
            if (f.width == width_double) {
                put_raw(rec, as_double(v));
                return nullptr;
            }
            append_number_text(rec, f, v, ok);
            return ok ? nullptr : "number does not fit the field";
        case 'T': {
            std::string t(trim_blanks(as_text(v)));
            std::int32_t day = 0, ms = 0;
            if (!t.empty()) {
                int y, mo, d, hh, mi, ss;
                char tail;
                if (std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &hh, &mi, &ss,
                                &tail) != 6 ||
                    mo < 1 || mo > 12 || d < 1 || d > 31 || hh > 23 || mi > 59 || ss > 59 ||
                    y < 1 || hh < 0 || mi < 0 || ss < 0)
                    return "date and time is not YYYY-MM-DD hh:mm:ss";
                day = static_cast<std::int32_t>(
                    days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) +
                    julian_unix_epoch);
                ms = ((hh * 60 + mi) * 60 + ss) * 1000;
            }
            put_raw(rec, day);
            put_raw(rec, ms);
            return nullptr;
        }
        case 'M': {
            if (f.width == 4) {
                char b[4];
                put_u32(b, static_cast<std::uint32_t>(as_int(v)));
                rec.append(b, 4);
                return nullptr;
            }
            std::string stored;
            if (!codec.encode(as_text(v), stored)) return "text cannot be encoded in the code page";
            if (stored.size() > width) return "text longer than the field";
            rec.append(width - stored.size(), ' ');
            rec += stored;
            return nullptr;
        }
    }
    return "unknown field type";
}

}  // namespace

struct DbfWriter::Impl {
    std::filesystem::path file;
    std::vector<FieldDef> fields;
    const Codec* codec = nullptr;
    std::uint8_t version = version_dbase3;
    std::optional<AtomicFile> out;
    std::string buffer;
    std::string record;
    std::uint32_t count = 0;
    bool closed = false;

    void flush_buffer() {
        out->write(buffer);
        buffer.clear();
    }
};

DbfWriter::DbfWriter(std::filesystem::path file, std::vector<FieldDef> fields, CodePage code_page,
                     std::uint8_t version)
    : impl_(std::make_unique<Impl>()) {
    Impl& im = *impl_;
    im.file = std::move(file);
    im.fields = std::move(fields);
    im.codec = &Codec::get(code_page);
    im.version = version;
    if (std::find(std::begin(known_versions), std::end(known_versions), version) ==
        std::end(known_versions))
        throw TableError(im.file, fmt::format("unknown version byte 0x{:02X}", version));
    if (im.fields.empty()) throw TableError(im.file, "a table needs at least one field");
    std::size_t record_length = 1;
    for (const FieldDef& f : im.fields) {
        if (!is_ascii_name(f.name))
            throw TableError(im.file, fmt::format("field name '{}' is not 1 to {} plain characters",
                                                  f.name, max_field_name));
        if (field_types.find(f.type) == std::string_view::npos || !width_fits(f))
            throw TableError(im.file, fmt::format("field {} cannot be of type {}({},{})", f.name,
                                                  f.type, f.width, f.decimals));
        record_length += static_cast<std::size_t>(f.width);
    }
    const std::size_t header_length = header_size + descriptor_size * im.fields.size() + 1 +
                                      (has_backlink(version) ? backlink_size : 0);
    if (record_length > 0xFFFF || header_length > 0xFFFF)
        throw TableError(im.file, "too many fields for one table");

    std::string header(header_length, '\0');
    header[off_version] = static_cast<char>(version);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    header[off_update] = static_cast<char>(tm.tm_year % 256);
    header[off_update + 1] = static_cast<char>(tm.tm_mon + 1);
    header[off_update + 2] = static_cast<char>(tm.tm_mday);
    put_u16(header.data() + off_header_length, static_cast<std::uint16_t>(header_length));
    put_u16(header.data() + off_record_length, static_cast<std::uint16_t>(record_length));
    header[off_language_driver] = static_cast<char>(driver_of(code_page));
    std::size_t pos = header_size;
    std::uint32_t offset = 1;
    for (const FieldDef& f : im.fields) {
        char* d = header.data() + pos;
        std::memcpy(d, f.name.data(), f.name.size());
        d[off_field_type] = f.type;
        if (has_backlink(version)) put_u32(d + off_field_offset, offset);
        d[off_field_width] = static_cast<char>(f.width);
        d[off_field_decimals] = static_cast<char>(f.decimals);
        offset += static_cast<std::uint32_t>(f.width);
        pos += descriptor_size;
    }
    header[pos] = field_terminator;
    im.out.emplace(im.file);
    im.buffer = std::move(header);
}

DbfWriter::~DbfWriter() = default;

void DbfWriter::add(const Row& record, bool deleted) {
    Impl& im = *impl_;
    if (im.closed) throw TableError(im.file, "written to after close");
    if (record.size() != im.fields.size())
        throw TableError(im.file, fmt::format("a record of {} values for {} fields", record.size(),
                                              im.fields.size()));
    im.record.clear();
    im.record.push_back(deleted ? record_deleted : record_live);
    for (std::size_t i = 0; i < record.size(); ++i) {
        if (const char* fault = format_cell(im.record, im.fields[i], record[i], *im.codec))
            throw TableError(im.file,
                             fmt::format("record {}, field {}: {} (value '{}')", im.count + 1,
                                         im.fields[i].name, fault, as_text(record[i])));
    }
    im.buffer += im.record;
    ++im.count;
    if (im.buffer.size() >= (1u << 20)) im.flush_buffer();
}

void DbfWriter::close() {
    Impl& im = *impl_;
    if (im.closed) return;
    im.buffer.push_back(end_of_file);
    im.flush_buffer();
    char count[4];
    put_u32(count, im.count);
    im.out->patch(static_cast<long>(off_record_count), std::string_view(count, 4));
    im.out->flush();
    im.out->commit();
    im.closed = true;
}

void write_dbf(const std::filesystem::path& file, const DbfData& data) {
    DbfWriter writer(file, data.fields, data.code_page, data.version);
    for (const Row& r : data.records) writer.add(r);
    writer.close();
}

bool compact_dbf(const std::filesystem::path& file, const CompactHook& hook) {
    const std::string bytes = read_whole(file);
    const Header h = parse_header(file, bytes);
    const char* body = bytes.data() + h.header_length;
    std::vector<std::int64_t> live;
    live.reserve(static_cast<std::size_t>(h.count));
    for (std::int64_t i = 0; i < h.count; ++i) {
        const char flag = body[static_cast<std::size_t>(i) * h.record_length];
        if (flag == record_live)
            live.push_back(i);
        else if (flag != record_deleted)
            throw TableError(file, fmt::format("record {}: invalid deletion flag", i + 1));
    }
    if (static_cast<std::int64_t>(live.size()) == h.count) return false;

    std::string out(bytes.data(), h.header_length);
    put_u32(out.data() + off_record_count, static_cast<std::uint32_t>(live.size()));
    out.reserve(h.header_length + live.size() * h.record_length + 1);
    for (std::int64_t i : live)
        out.append(body + static_cast<std::size_t>(i) * h.record_length, h.record_length);
    out.push_back(end_of_file);

    AtomicFile target(file);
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
