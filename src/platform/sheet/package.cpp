#include <fmt/format.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <thread>

#include "platform/sheet/faults.h"
#include "platform/sheet/internal.h"

namespace platform::sheet::detail {

// The result points into `entries`; treat it as valid only until the next put or remove.
Package::Entry* Package::find(std::string_view name) {
    for (auto& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

void Package::put(std::string_view name, std::string data) {
    Entry* e = find(name);
    if (!e) {
        entries.push_back({std::string(name), {}, true});
        e = &entries.back();
    }
    e->data = std::move(data);
    e->pieces.clear();
    e->edited = true;
}

void Package::put(std::string_view name, std::vector<PieceMaker> pieces) {
    put(name, std::string());
    find(name)->pieces = std::move(pieces);
}

void Package::remove(std::string_view name) {
    std::erase_if(entries, [&](const Entry& e) { return e.name == name; });
}

namespace {

// Discards instead of closing: pending changes are dropped, so an exception while an archive is
// being filled leaves the target file as it was.
struct ZipCloser {
    void operator()(zip_t* z) const {
        if (z) zip_discard(z);
    }
};

// libzip's faults in Slovak: the system's reason where the system failed.
std::string zip_reason(zip_error_t* error) {
    if (zip_error_system_type(error) == ZIP_ET_SYS)
        return fault::system_reason(zip_error_code_system(error));
    if (zip_error_code_zip(error) == ZIP_ER_MEMORY) return fault::out_of_memory;
    return fmt::format(fault::archive_fault, zip_error_code_zip(error));
}

// These codes speak of the file's content, not of access to it, so the user is told that the file
// is no workbook.
bool is_not_a_workbook(int code) {
    return code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS || code == ZIP_ER_CRC ||
           code == ZIP_ER_EOF || code == ZIP_ER_COMPNOTSUPP || code == ZIP_ER_ENCRNOTSUPP;
}

// libzip takes UTF-8 file names on every system.
std::string utf8_name(const std::filesystem::path& file) {
    // u8string gives char8_t units, while libzip takes char; the bytes are the same.
    std::u8string name = file.u8string();
    return std::string(name.begin(), name.end());
}

}  // namespace

Package read_package(const std::filesystem::path& file) {
    std::error_code ec;
    // The overload with an error code does not throw, so a missing file, a folder and an
    // unreachable path all end in the same message.
    if (!std::filesystem::is_regular_file(file, ec)) throw Error(fault::no_file, file);
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(utf8_name(file).c_str(), ZIP_RDONLY, &code));
    if (!archive) {
        if (is_not_a_workbook(code)) throw Error(fault::not_a_workbook, file);
        zip_error_t error;
        // zip_open leaves only a number. The error object is built from it for zip_reason and
        // released once the text has been made.
        zip_error_init_with_code(&error, code);
        std::string reason = zip_reason(&error);
        zip_error_fini(&error);
        throw Error(fmt::format(fault::cannot_open, reason), file);
    }
    Package package;
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive.get(), i, 0, &st) != 0) throw Error(fault::cannot_read, file);
        Package::Entry entry;
        entry.name = st.name;
        entry.data.resize(st.size);
        zip_file_t* f = zip_fopen_index(archive.get(), i, 0);
        if (!f) throw Error(fmt::format(fault::cannot_read_part, entry.name), file);
        // An empty part needs no read. Otherwise a short read and the -1 of a failure both differ
        // from the size and are caught below.
        zip_int64_t got = st.size ? zip_fread(f, entry.data.data(), st.size) : 0;
        zip_fclose(f);
        if (got != static_cast<zip_int64_t>(st.size))
            throw Error(fmt::format(fault::cannot_read_part, entry.name), file);
        package.entries.push_back(std::move(entry));
    }
    return package;
}

namespace {

// Parts are deflated here, not by libzip, so that a large part is deflated in pieces on several
// threads: each piece is primed with the 32 KB of text before it and ends on a byte boundary, so
// the pieces join into one stream, the same whatever the number of threads.
constexpr size_t piece_bytes = size_t{1} << 20;
constexpr size_t window = 32768;
// Level 2 for large parts: measured on the overview's sheet XML, a tenth smaller than level 1 for
// a few per cent more time, and three times as fast as level 5, which is a fifth smaller again.
constexpr int large_level = 2;
constexpr int small_level = 6;
constexpr unsigned most_threads = 8;

struct Piece {
    size_t entry = 0;
    size_t from = 0, size = 0;
    bool last = false;
    std::string out;
    uLong crc = 0;
    const PieceMaker* make = nullptr;  // the text is made by this, not read from the entry
};

// A part's deflated pieces in order, which libzip reads as one stream: joined they would be
// copied once more.
struct Deflated {
    std::vector<std::string> data;
    zip_uint64_t comp_size = 0;
    uLong crc = 0;
    zip_uint64_t size = 0;
    size_t piece = 0, at = 0;  // where libzip reads next
    zip_error_t error;
};

// One thread's deflate streams, one for each level, reset for every piece, and its output buffer:
// fresh ones for every piece cost more in new memory than the deflating of small parts does.
class Deflater {
  public:
    Deflater() = default;
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() {
        for (auto& [level, z] : streams_) deflateEnd(&z);
    }

    bool run(const std::string& text, int level, Piece& piece) {
        z_stream* z = stream(level);
        if (!z || deflateReset(z) != Z_OK) return false;
        const auto* in = reinterpret_cast<const Bytef*>(text.data());
        if (piece.from > 0) {
            const size_t primer = std::min(window, piece.from);
            if (deflateSetDictionary(z, in + piece.from - primer, static_cast<uInt>(primer)) !=
                Z_OK)
                return false;
        }
        // Room for the worst case and the empty block that ends a piece on a byte boundary.
        const size_t room = deflateBound(z, piece.size) + 16;
        if (room > capacity_) {
            buffer_ = std::make_unique_for_overwrite<Bytef[]>(room);
            capacity_ = room;
        }
        z->next_in = const_cast<Bytef*>(in + piece.from);
        z->avail_in = static_cast<uInt>(piece.size);
        z->next_out = buffer_.get();
        z->avail_out = static_cast<uInt>(room);
        const bool ok = deflate(z, piece.last ? Z_FINISH : Z_SYNC_FLUSH) ==
                            (piece.last ? Z_STREAM_END : Z_OK) &&
                        z->avail_in == 0 && z->avail_out > 0;
        piece.out.assign(reinterpret_cast<const char*>(buffer_.get()), room - z->avail_out);
        piece.crc = crc32(0, in + piece.from, static_cast<uInt>(piece.size));
        return ok;
    }

  private:
    z_stream* stream(int level) {
        auto [it, made] = streams_.try_emplace(level);
        if (made && deflateInit2(&it->second, level, Z_DEFLATED, -MAX_WBITS, 8,
                                 Z_DEFAULT_STRATEGY) != Z_OK) {
            streams_.erase(it);
            return nullptr;
        }
        return &it->second;
    }

    std::map<int, z_stream> streams_;  // a stream must stay where it was made
    std::unique_ptr<Bytef[]> buffer_;
    size_t capacity_ = 0;
};

// A made piece is deflated in slices of a piece's size, each primed with the text before it in
// the same made piece only: made pieces are deflated side by side.
bool deflate_made(Deflater& deflater, Piece& piece) {
    const std::string text = (*piece.make)();
    std::string out;
    uLong crc = 0;
    size_t from = 0;
    do {
        const size_t n = std::min(piece_bytes, text.size() - from);
        Piece slice{piece.entry, from, n, piece.last && from + n == text.size(), {}, 0, nullptr};
        if (!deflater.run(text, large_level, slice)) return false;
        if (out.empty())
            out = std::move(slice.out);
        else
            out += slice.out;
        crc = from == 0 ? slice.crc : crc32_combine(crc, slice.crc, static_cast<z_off_t>(n));
        from += n;
    } while (from < text.size());
    piece.out = std::move(out);
    piece.crc = crc;
    piece.size = text.size();
    return true;
}

std::vector<Deflated> deflate_all(const Package& package) {
    std::vector<Piece> pieces;
    for (size_t e = 0; e < package.entries.size(); ++e) {
        const auto& made = package.entries[e].pieces;
        for (size_t i = 0; i < made.size(); ++i)
            pieces.push_back({e, 0, 0, i + 1 == made.size(), {}, 0, &made[i]});
        if (!made.empty()) continue;
        const size_t size = package.entries[e].data.size();
        for (size_t from = 0; from < size || from == 0; from += piece_bytes) {
            const size_t n = std::min(piece_bytes, size - from);
            pieces.push_back({e, from, n, from + n == size, {}, 0, nullptr});
            if (n == 0) break;
        }
    }
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        Deflater deflater;
        for (size_t i; (i = next++) < pieces.size() && !failed;) {
            // Nothing may leave a helper thread: whatever fails is reported once all have joined.
            try {
                if (pieces[i].make) {
                    if (!deflate_made(deflater, pieces[i])) failed = true;
                    continue;
                }
                const std::string& text = package.entries[pieces[i].entry].data;
                const int level = text.size() > piece_bytes ? large_level : small_level;
                if (!deflater.run(text, level, pieces[i])) failed = true;
            } catch (...) {
                failed = true;
            }
        }
    };
    const unsigned threads =
        std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, most_threads);
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(threads - 1);
        for (unsigned t = 1; t < threads && t < pieces.size(); ++t) helpers.emplace_back(work);
    } catch (const std::exception&) {
        // With fewer helpers than asked for, this thread deflates what they leave.
    }
    work();
    for (auto& h : helpers) h.join();
    if (failed) throw Error(fault::out_of_memory);

    std::vector<Deflated> out(package.entries.size());
    for (Piece& p : pieces) {
        Deflated& d = out[p.entry];
        d.comp_size += p.out.size();
        d.data.push_back(std::move(p.out));
        d.crc = d.size == 0 ? p.crc : crc32_combine(d.crc, p.crc, static_cast<z_off_t>(p.size));
        d.size += p.size;
    }
    return out;
}

// A libzip source that hands over deflated data with its size and checksum, which libzip writes
// as it is.
zip_int64_t deflated_source(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    auto* d = static_cast<Deflated*>(state);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            d->piece = 0;
            d->at = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            auto* to = static_cast<char*>(data);
            size_t n = 0;
            while (n < length && d->piece < d->data.size()) {
                const std::string& piece = d->data[d->piece];
                const size_t take = std::min<size_t>(length - n, piece.size() - d->at);
                std::memcpy(to + n, piece.data() + d->at, take);
                n += take;
                d->at += take;
                if (d->at == piece.size()) {
                    ++d->piece;
                    d->at = 0;
                }
            }
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = d->size;
            st->comp_size = d->comp_size;
            st->crc = static_cast<zip_uint32_t>(d->crc);
            st->comp_method = ZIP_CM_DEFLATE;
            st->encryption_method = ZIP_EM_NONE;
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                        ZIP_STAT_ENCRYPTION_METHOD;
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&d->error, data, length);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&d->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

}  // namespace

void write_package(const Package& package, const std::filesystem::path& file) {
    std::vector<Deflated> deflated = deflate_all(package);
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open(utf8_name(file).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string reason = zip_reason(&error);
        zip_error_fini(&error);
        throw Error(fmt::format(fault::save_failed, reason), file);
    }
    for (size_t i = 0; i < package.entries.size(); ++i) {
        const auto& entry = package.entries[i];
        zip_error_init(&deflated[i].error);
        zip_source_t* source = zip_source_function(archive.get(), deflated_source, &deflated[i]);
        if (!source) throw Error(fault::cannot_write, file);
        zip_int64_t index =
            zip_file_add(archive.get(), entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            throw Error(fmt::format(fault::cannot_write_part, entry.name), file);
        }
    }
    zip_t* raw = archive.release();
    if (zip_close(raw) != 0) {
        zip_error_t* error = zip_get_error(raw);
        const std::string reason = zip_reason(error);
        const int system =
            zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
        const bool folder = zip_error_code_zip(error) == ZIP_ER_TMPOPEN &&
                            (system == EACCES || system == EROFS || system == EPERM);
        zip_discard(raw);
        // The folder that refuses the file is named, not the file that was never made.
        if (folder)
            throw Error(
                fmt::format(fault::folder_not_writable, file.parent_path().string(), reason), file);
        throw Error(fmt::format(fault::save_failed, reason), file);
    }
}

}  // namespace platform::sheet::detail
