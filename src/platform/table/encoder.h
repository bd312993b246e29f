#pragma once
// The writing side of the dBase layer for callers inside the table engine: a whole file built in
// memory from cells that borrow their texts, and the atomic replacement of a file.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/dbf.h"

namespace platform::table::detail {

// One value to be written; a text is borrowed, never copied.
struct Cell {
    enum class Kind : std::uint8_t { null, integer, real, text };
    Kind kind = Kind::null;
    std::int64_t i = 0;
    double d = 0;
    std::string_view s;

    static Cell of(const Value& v);
};

// The bytes of a .dbf file: the header at once, then the records as they are added, encoded
// as DbfWriter encodes them. Faults name file.
class DbfEncoder {
  public:
    DbfEncoder(std::filesystem::path file, std::vector<FieldDef> fields, CodePage code_page,
               std::uint8_t version);

    // Throws TableError when a value does not fit its field or cannot be encoded; nothing of
    // the record is kept then.
    void add(const Cell* cells, std::size_t count, bool deleted = false);

    // Numbers the records in faults from after this many, for a part of a larger table.
    void number_from(std::uint32_t records_before) { records_before_ = records_before; }
    // One file of encoders that took consecutive parts of a table: the first one's header with
    // the count of all, the records of each in order, the end mark.
    static std::string join(std::vector<DbfEncoder>& parts);

    std::uint32_t count() const { return count_; }
    const std::string& bytes() const { return bytes_; }  // not yet taken
    std::string take_bytes();  // hands out the bytes so far, the header with the first ones
    // The same into out, whose room the encoder goes on with, so that two buffers take turns.
    void take_bytes(std::string& out);
    // Appends the end mark and, while the header is still held, puts the count in it.
    void finish();

  private:
    std::filesystem::path file_;
    std::vector<FieldDef> fields_;
    CodePage code_page_;
    std::string bytes_;
    std::string scratch_;
    std::uint32_t count_ = 0;
    std::uint32_t records_before_ = 0;
    std::size_t header_length_ = 0;
    std::size_t record_length_ = 1;
    bool header_held_ = true;
};

// A file written beside its target and renamed over it by commit(); without commit() it leaves
// nothing behind.
class AtomicFile {
  public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(std::string_view bytes);
    void patch(long offset, std::string_view bytes);
    // The mode and owner the file gets in place of the creator's defaults.
    void keep_attributes(unsigned mode, unsigned owner, unsigned group);
    void flush();  // to disk
    void commit();
    void discard() noexcept;

  private:
    [[noreturn]] void fail_write() const;

    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

// Streaming an encoder's bytes into a file a block at a time, so that a table of any size never
// lies whole in memory; buffer takes turns with the encoder's own. Writes the bytes out once they
// fill a block.
void write_full_block(DbfEncoder& encoder, AtomicFile& out, std::string& buffer);
// The end of the file: the last bytes and the record count in the header, flushed to disk. The
// caller commits.
void finish_file(DbfEncoder& encoder, AtomicFile& out, std::string& buffer);

// Writes bytes as file: a temporary file beside it, flushed to disk, then renamed over it.
// A failure leaves an existing file whole and no temporary file behind.
void write_file_atomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace platform::table::detail
