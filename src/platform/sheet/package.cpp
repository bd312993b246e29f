/*
 * Reads a zip archive into memory as a list of named parts and writes such a list out as a new
 * archive. Between the two, parts are looked up, replaced, added and removed by their exact name,
 * without touching the disk. Faults of libzip become an Error that carries a reason and the file,
 * and a smart pointer gives up the archive on every early exit.
 */
#include <fmt/format.h>
#include <zip.h>

#include <cerrno>
#include <memory>

#include "platform/sheet/faults.h"
#include "platform/sheet/internal.h"

namespace platform::sheet::detail {

// The result points into `entries`; treat it as valid only until the next put or remove.
Package::Entry* Package::find(std::string_view name) {
    for (auto& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

// A part that exists keeps its place in the list and a new one goes to the end, so the order of
// the others does not change.
void Package::put(std::string_view name, std::string data) {
    Entry* e = find(name);
    if (!e) {
        entries.push_back({std::string(name), {}, true});
        e = &entries.back();
    }
    e->data = std::move(data);
    e->edited = true;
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

void write_package(const Package& package, const std::filesystem::path& file) {
    int code = 0;
    // libzip writes nothing to the target before zip_close. The sources below only point at the
    // entries' data, so `package` must stay alive and unchanged until then.
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open(utf8_name(file).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string reason = zip_reason(&error);
        zip_error_fini(&error);
        throw Error(fmt::format(fault::save_failed, reason), file);
    }
    for (const auto& entry : package.entries) {
        zip_source_t* source =
            zip_source_buffer(archive.get(), entry.data.data(), entry.data.size(), 0);
        if (!source) throw Error(fault::cannot_write, file);
        zip_int64_t index =
            zip_file_add(archive.get(), entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The archive takes over the source only when the part was added; after a failure it
            // is still ours to free.
            zip_source_free(source);
            throw Error(fmt::format(fault::cannot_write_part, entry.name), file);
        }
        // Large parts take level 5: within a few per cent of level 6 in size at two thirds of its
        // time (level 1 is faster still but makes the files a third larger).
        zip_uint32_t level = entry.data.size() > (1u << 20) ? 5 : 6;
        zip_set_file_compression(archive.get(), index, ZIP_CM_DEFLATE, level);
    }
    // zip_close frees the archive when it succeeds, so the smart pointer has to let go first. When
    // it fails, the archive lives on: its error is read, then it is discarded.
    zip_t* raw = archive.release();
    if (zip_close(raw) != 0) {
        zip_error_t* error = zip_get_error(raw);
        const std::string reason = zip_reason(error);
        const int system =
            zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
        // The temporary file is made in the target's folder, so a refusal at that step concerns
        // the folder.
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
