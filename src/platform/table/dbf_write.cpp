/*
 * Turns rows of values into the bytes of a dBase table and puts them on disk so that the target
 * changes only by a rename. Values become borrowed Cells, put_cell encodes them field by field,
 * and DbfEncoder collects header and records in one buffer. write_dbf builds the whole table in
 * memory first, while DbfWriter moves the buffer to an AtomicFile a block at a time. The record
 * count is known only at the end, so it is put into the header last. After that the order is
 * fixed: flush to disk, close, rename.
 */
#include "platform/table/dbf.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include "platform/table/codec.h"
#include "platform/table/dbf_format.h"
#include "platform/table/dbf_internal.h"
#include "platform/table/encoder.h"
#include "platform/table/faults.h"

namespace platform::table {

using namespace dbf_format;
using namespace detail;
using detail::Codec;

namespace {

// Copies byte by byte because a field may start at any offset in the record, where a direct store
// of an int or double could be misaligned.
template <typename T>
void put_raw(char* out, T v) {
    std::memcpy(out, &v, sizeof v);  // the format is little-endian, as are our targets
}

// The first match wins, so the order of language_drivers matters: 850 is written as 0x02, though
// 0x0A, 0x0E and others also read as 850.
std::uint8_t driver_of(CodePage cp) {
    for (const LanguageDriver& d : language_drivers)
        if (d.code_page == static_cast<std::uint16_t>(cp)) return d.byte;
    return driver_1250;
}

// The length limit leaves at least one NUL in the 11-byte name slot. Blanks, control characters
// and bytes from 0x7F up are refused, whether char is signed or not.
bool is_ascii_name(std::string_view name) {
    return !name.empty() && name.size() <= max_field_name &&
           std::all_of(name.begin(), name.end(),
                       [](char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x7F; });
}

using detail::Cell;
using Kind = Cell::Kind;

// Copies a text into a new string, which is why the helpers below answer the simple kinds without
// coming here.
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
// The view points into the cell's own text or into scratch, so it holds only while both stay
// unchanged.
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

// Writes one cell into its f.width bytes at out; the text of a fault, or nullptr. scratch is
// room the caller keeps between calls.
const char* put_cell(char* out, const FieldDef& f, const Cell& v, const Codec& codec,
                     std::string& scratch) {
    const auto width = static_cast<std::size_t>(f.width);
    switch (f.type) {
        case 'C': {
            // scratch receives the encoded bytes, so a number turned into text needs a string of
            // its own; sharing one would overwrite the input while it is read.
            scratch.clear();
            std::string text_scratch;
            if (!codec.encode(text_of(v, text_scratch), scratch)) return fault::cannot_encode;
            // The length counts bytes in the code page, not in UTF-8. Only surplus trailing blanks
            // may go: "AB   " fits a width of 3 as "AB ", while "ABCD" is a fault.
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
        // Null and blank text give '?'. Other text is judged by its first character after
        // trimming, so "yes" gives T and "no" gives F; a number gives T unless it is zero.
        case 'L': {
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
            // Null must reach the blank branch through its text form; eight digits are then the
            // whole test of a date's form.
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
            // Checked on the 64-bit value, since the cast below would otherwise silently change a
            // number outside the 32-bit range.
            if (i < std::numeric_limits<std::int32_t>::min() ||
                i > std::numeric_limits<std::int32_t>::max())
                return fault::number_too_wide;
            put_raw(out, static_cast<std::int32_t>(i));
            return nullptr;
        }
        case 'Y': {
            // Currency is stored in units of 1/10000, so 12.34 becomes 123400.
            const double d = double_of(v) * 10000.0;
            // Written as a negated comparison so that NaN fails too. The bound lies just under the
            // int64 limit of about 9.223e18, which keeps llround in range.
            if (!(std::fabs(d) < 9.2e18)) return fault::number_too_wide;
            put_raw(out, static_cast<std::int64_t>(std::llround(d)));
            return nullptr;
        }
        case 'B':
            // Width 8 means the binary form; a B field of another width holds the number as text.
            if (f.width == width_double) {
                put_raw(out, double_of(v));
                return nullptr;
            }
            return put_number_text(out, f, v) ? nullptr : fault::number_too_wide;
        case 'T': {
            const std::string t(trim_blanks(text_of(v, scratch)));
            // An empty stamp is stored as two zeros, which no accepted date gives.
            std::int32_t day = 0, ms = 0;
            if (!t.empty()) {
                int y, mo, d, hh, mi, ss;
                char tail;
                // The final %c catches trailing characters: a clean stamp converts six items, one
                // with anything after the seconds converts seven and is refused. %2d also accepts
                // a sign, hence the checks for negative parts.
                if (std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &hh, &mi, &ss,
                                &tail) != 6 ||
                    mo < 1 || mo > 12 || d < 1 || d > 31 || hh > 23 || mi > 59 || ss > 59 ||
                    y < 1 || hh < 0 || mi < 0 || ss < 0)
                    return fault::date_time_form;
                // Stores a Julian day and the milliseconds since midnight: "1970-01-02 00:00:01"
                // gives 2440589 and 1000.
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
            // A 4-byte reference is binary; the wider form is text, right-aligned with blanks in
            // front.
            if (f.width == 4) {
                put_u32(out, static_cast<std::uint32_t>(int_of(v)));
                return nullptr;
            }
            // Kept apart from scratch because text_of may return a view into scratch, which is
            // still being read while stored is filled.
            std::string stored;
            if (!codec.encode(text_of(v, scratch), stored)) return fault::cannot_encode;
            if (stored.size() > width) return fault::text_too_long;
            std::memset(out, ' ', width - stored.size());
            std::memcpy(out + width - stored.size(), stored.data(), stored.size());
            return nullptr;
        }
    }
    // DbfEncoder's constructor lets in only the types of field_types, and each of those has a case
    // above.
    return fault::bad_field_type;
}

}  // namespace

namespace detail {

// Formats into a local buffer first, so out is untouched when the number is refused. With width 6
// and 2 decimals, 3.14159 becomes two blanks and "3.14".
bool put_number_text(char* out, const FieldDef& f, const Cell& c) {
    const auto width = static_cast<std::size_t>(f.width);
    if (c.kind == Kind::null || (c.kind == Kind::text && trim_blanks(c.s).empty())) {
        std::memset(out, ' ', width);
        return true;
    }
    char text[400];  // the longest fixed form of a double with the most decimals a field has
    char* end = nullptr;
    // Whole numbers skip the double path, which would lose digits beyond 2^53.
    if (c.kind == Kind::integer && f.decimals == 0) {
        end = std::to_chars(text, text + sizeof text, c.i).ptr;
    } else {
        double d = 0;
        if (c.kind == Kind::text) {
            if (!parse_number(c.s, d)) return false;
        } else {
            d = double_of(c);
        }
        // to_chars would spell an infinity or NaN as letters.
        if (!std::isfinite(d)) return false;
        // Halves round away from zero, as dBase does, not to even as printf does.
        const double scale = power_of_ten(f.decimals);
        // Scaling before rounding settles the halves: 0.125 with 2 decimals becomes 12.5, then 13,
        // then "0.13", where to_chars alone would give "0.12".
        const auto written = std::to_chars(text, text + sizeof text, std::round(d * scale) / scale,
                                           std::chars_format::fixed, f.decimals);
        if (written.ec != std::errc{}) return false;
        end = written.ptr;
        // A small negative number can round to zero: -0.001 with 2 decimals gives "-0.00". When
        // only '-', '0' and '.' occur, the sign is dropped, which also saves a column.
        if (text[0] == '-' &&
            std::string_view(text, static_cast<std::size_t>(end - text)).find_first_not_of("-0.") ==
                std::string_view::npos) {
            std::memmove(text, text + 1, static_cast<std::size_t>(--end - text));  // no -0
        }
    }
    const auto length = static_cast<std::size_t>(end - text);
    // A number too long for its field is refused, never cut, since lost digits would change its
    // value.
    if (length > width) return false;
    std::memset(out, ' ', width - length);
    std::memcpy(out + width - length, text, length);
    return true;
}

// A text cell only points into v, so v must outlive the cell and stay unchanged. An empty Value
// leaves the default null kind.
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

// Checks the whole definition before building the header, so an encoder that exists has valid
// fields. The record count stays zero here and is filled in by finish, join or finish_file.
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
        // The sum starts at 1, for the deletion mark in front of each record.
        record_length_ += static_cast<std::size_t>(f.width);
    }
    // Two fields give 32 + 64 + 1 = 97 bytes, or 360 with the backlink area.
    const std::size_t header_length = header_size + descriptor_size * fields_.size() + 1 +
                                      (has_backlink(version) ? backlink_size : 0);
    // Both lengths go into 16-bit header slots, so a larger one would wrap.
    if (record_length_ > 0xFFFF || header_length > 0xFFFF)
        throw TableError(file_, fault::too_many_fields);

    header_length_ = header_length;
    // The zero fill matters: it pads the field names and supplies the header bytes not set below,
    // the backlink area included.
    bytes_.assign(header_length, '\0');
    bytes_[off_version] = static_cast<char>(version);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm_year already counts from 1900, so 2024 is stored as 124.
    bytes_[off_update] = static_cast<char>(tm.tm_year % 256);
    bytes_[off_update + 1] = static_cast<char>(tm.tm_mon + 1);
    bytes_[off_update + 2] = static_cast<char>(tm.tm_mday);
    put_u16(bytes_.data() + off_header_length, static_cast<std::uint16_t>(header_length));
    put_u16(bytes_.data() + off_record_length, static_cast<std::uint16_t>(record_length_));
    bytes_[off_language_driver] = static_cast<char>(driver_of(code_page));
    std::size_t pos = header_size;
    // Displacements start behind the deletion mark, so the first field lies at 1.
    std::uint32_t offset = 1;
    for (const FieldDef& f : fields_) {
        char* d = bytes_.data() + pos;
        std::memcpy(d, f.name.data(), f.name.size());
        d[off_field_type] = f.type;
        if (has_backlink(version)) put_u32(d + off_field_offset, offset);
        d[off_field_width] = static_cast<char>(f.width);
        d[off_field_decimals] = static_cast<char>(f.decimals);
        offset += static_cast<std::uint32_t>(f.width);
        pos += descriptor_size;
    }
    bytes_[pos] = field_terminator;
}

// Appends one record of fixed length. After a fault the encoder is as it was before the call and
// can take further records.
void DbfEncoder::add(const Cell* cells, std::size_t count, bool deleted) {
    if (count != fields_.size())
        throw TableError(file_, fmt::format(fault::record_size, count, fields_.size()));
    const Codec& codec = Codec::get(code_page_);
    const std::size_t start = bytes_.size();
    bytes_.resize(start + record_length_);
    // Taken only after the resize, which may move the buffer.
    char* out = bytes_.data() + start;
    *out++ = deleted ? record_deleted : record_live;
    for (std::size_t i = 0; i < count; ++i) {
        if (const char* fault = put_cell(out, fields_[i], cells[i], codec, scratch_)) {
            // Cuts off the half-written record, so that the buffer ends with a whole one again.
            bytes_.resize(start);
            std::string text;
            throw TableError(
                file_, fmt::format(fault::bad_value, records_before_ + count_ + 1, fields_[i].name,
                                   cell_fault(fault, code_page_), text_of(cells[i], text)));
        }
        out += fields_[i].width;
    }
    ++count_;
}

// Consumes the first part and needs at least one. The parts must still hold their headers and must
// not have been finished, or an end mark would land between records.
std::string DbfEncoder::join(std::vector<DbfEncoder>& parts) {
    std::string out = std::move(parts.at(0).bytes_);
    std::uint32_t count = parts[0].count_;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // Starts behind the part's own header, so that only its records are appended.
        out.append(parts[i].bytes_, parts[i].header_length_);
        count += parts[i].count_;
    }
    out.push_back(end_of_file);
    put_u32(out.data() + off_record_count, count);
    return out;
}

// Once the header is handed out, finish can no longer reach the count, so whoever took the bytes
// has to set it.
std::string DbfEncoder::take_bytes() {
    header_held_ = false;
    std::string out = std::move(bytes_);
    // A moved-from string has unspecified contents; later records must start from an empty one.
    bytes_.clear();
    return out;
}

void DbfEncoder::take_bytes(std::string& out) {
    header_held_ = false;
    // Clearing first means that the encoder gets an empty buffer from the swap, usually with its
    // room kept, which saves allocations.
    out.clear();
    std::swap(out, bytes_);
}

// To be called once, after the last record. If the header was taken, offset 4 of the buffer would
// be record data, so the count is left alone.
void DbfEncoder::finish() {
    bytes_.push_back(end_of_file);
    if (header_held_) put_u32(bytes_.data() + off_record_count, count_);
}

namespace {

constexpr std::size_t block_bytes = 1u << 20;

}  // namespace

// Called between records, so a block ends with a whole record and may run somewhat over 1 MiB.
void write_full_block(DbfEncoder& encoder, AtomicFile& out, std::string& buffer) {
    if (encoder.bytes().size() < block_bytes) return;
    encoder.take_bytes(buffer);
    out.write(buffer);
}

// Sets the count in the file itself, because the header may have left the encoder with an earlier
// block. The flush comes after the patch, so that the count reaches the disk before the rename.
void finish_file(DbfEncoder& encoder, AtomicFile& out, std::string& buffer) {
    const std::uint32_t count = encoder.count();
    encoder.finish();
    encoder.take_bytes(buffer);
    out.write(buffer);
    char stored[4];
    put_u32(stored, count);
    out.patch(static_cast<long>(off_record_count), std::string_view(stored, 4));
    out.flush();
}

// The temporary file lies in the target's folder because a rename is atomic only within one file
// system. The random digits keep concurrent writers of one target apart.
AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
    std::random_device rd;
    temp_ = target_;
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

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::write(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail_write();
}

// Returns to the end afterwards, so that a later write appends instead of overwriting what follows
// the patch.
void AtomicFile::patch(long offset, std::string_view bytes) {
    if (std::fseek(file_, offset, SEEK_SET) != 0) fail_write();
    write(bytes);
    std::fseek(file_, 0, SEEK_END);
}

// Works on the open file, so it must come before commit; the target then never appears with the
// wrong mode.
void AtomicFile::keep_attributes(unsigned mode, unsigned owner, unsigned group) {
    const int fd = fileno(file_);
    // Only the owner (or the superuser) may give the file away; anyone else keeps their own.
    if (::fchown(fd, owner, group) != 0 && ::geteuid() == 0)
        throw TableError(target_, fmt::format(fault::cannot_keep_owner, errno_reason()));
    // The mode is set after the owner because changing the owner can clear the set-user and
    // set-group bits. The mask drops the file-type bits that a stat mode carries.
    if (::fchmod(fd, mode & 07777) != 0)
        throw TableError(target_, fmt::format(fault::cannot_keep_owner, errno_reason()));
}

// fflush hands the stdio buffer to the system and fsync sends it to the disk; the other order
// would leave buffered bytes out.
void AtomicFile::flush() {
    if (std::fflush(file_) != 0 || ::fsync(fileno(file_)) != 0)
        throw TableError(target_, fmt::format(fault::cannot_flush, errno_reason()));
}

// Does not sync, so callers flush first. Until the rename succeeds committed_ stays false, and the
// destructor removes the temporary file.
void AtomicFile::commit() {
    if (std::fclose(file_) != 0) {
        // A stream is gone after fclose even when that fails; clearing the pointer keeps discard
        // from closing it again.
        file_ = nullptr;
        fail_write();
    }
    file_ = nullptr;
    std::error_code ec;
    std::filesystem::rename(temp_, target_, ec);
    if (ec) throw TableError(target_, fmt::format(fault::cannot_replace, fault::system_reason(ec)));
    committed_ = true;
}

void AtomicFile::discard() noexcept {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!committed_) {
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
        // Here the flag means that nothing is left to clean up, so a second call, such as the
        // destructor's, does nothing.
        committed_ = true;
    }
}

void AtomicFile::fail_write() const {
    throw TableError(target_, fmt::format(fault::cannot_write, errno_reason()));
}

// When a step throws, the destructor of target removes the temporary file and the old file stays
// in place.
void write_file_atomically(const std::filesystem::path& file, std::string_view bytes) {
    AtomicFile target(file);
    target.write(bytes);
    target.flush();
    target.commit();
}

}  // namespace detail

struct DbfWriter::Impl {
    std::filesystem::path file;
    // Optional because the constructor fills this and out one after the other in its body.
    std::optional<detail::DbfEncoder> encoder;
    std::optional<detail::AtomicFile> out;
    // Reused for each record to save allocations; the texts are borrowed from the row and valid
    // only during that add.
    std::vector<Cell> cells;
    std::string buffer;
    bool closed = false;
};

DbfWriter::DbfWriter(std::filesystem::path file, std::vector<FieldDef> fields, CodePage code_page,
                     std::uint8_t version)
    : impl_(std::make_unique<Impl>()) {
    impl_->file = std::move(file);
    // The encoder comes first, so a bad field definition throws before a temporary file is
    // created.
    impl_->encoder.emplace(impl_->file, std::move(fields), code_page, version);
    impl_->out.emplace(impl_->file);
}

DbfWriter::~DbfWriter() = default;

// A refused record leaves the earlier ones intact, since the encoder takes its bytes back before
// throwing.
void DbfWriter::add(const Row& record, bool deleted) {
    Impl& im = *impl_;
    if (im.closed) throw TableError(im.file, fault::written_after_close);
    im.cells.clear();
    for (const Value& v : record) im.cells.push_back(Cell::of(v));
    im.encoder->add(im.cells.data(), im.cells.size(), deleted);
    write_full_block(*im.encoder, *im.out, im.buffer);
}

void DbfWriter::close() {
    Impl& im = *impl_;
    // Makes a repeated close harmless; closed is set only once the rename has succeeded.
    if (im.closed) return;
    finish_file(*im.encoder, *im.out, im.buffer);
    im.out->commit();
    im.closed = true;
}

// Every value is encoded before the disk is touched, so a bad one creates no temporary file. The
// whole table lies in memory meanwhile.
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

// Runs the same encoding as put_cell and drops the result, so the answer agrees with what a write
// would do; field width plays no part.
bool can_encode(std::string_view utf8, CodePage code_page) {
    std::string scratch;
    return Codec::get(code_page).encode(utf8, scratch);
}

}  // namespace platform::table
