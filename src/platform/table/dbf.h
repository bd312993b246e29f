#pragma once
// dBase tables: reading, writing, compaction.
//
// Values as read (the workspace stores the same):
//   C  text as stored, trailing blanks kept, decoded to UTF-8 (trailing NUL padding reads as
//   blanks) N, F  int64 when the field has 0 decimals, double otherwise; a blank cell reads as 0 L
//   int64 1 for T/t/Y/y, 0 for F/f/N/n, NULL for "?" or blank D  text "YYYYMMDD"; a blank date is
//   the empty text I  int64      Y  double (currency)      B  double (8 bytes; a text B field
//   parses as a number) T  text "YYYY-MM-DD hh:mm:ss"; an empty stamp is the empty text M  the
//   stored block reference as text (10 characters as stored; a 4-byte reference as its
//      decimal number, "" for none); no memo file is read or written
// In the 0x30 family a nullable field whose bit is set in the hidden null-flags field reads as
// NULL. Deleted records are never returned.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/value.h"

namespace platform::table {

// The single-byte code pages of the language-driver bytes, by their numbers.
enum class CodePage : std::uint16_t {
    cp1250 = 1250,
    cp852 = 852,
    cp437 = 437,
    cp737 = 737,
    cp850 = 850,
    cp857 = 857,
    cp860 = 860,
    cp861 = 861,
    cp863 = 863,
    cp865 = 865,
    cp866 = 866,
    cp874 = 874,
    cp1251 = 1251,
    cp1252 = 1252,
    cp1253 = 1253,
    cp1254 = 1254,
    cp1257 = 1257,
    mac_roman = 10000,
    mac_greek = 10006,
    mac_cyrillic = 10007,
    mac_central_european = 10029,
};

// Whether a UTF-8 text can be written in a code page.
bool can_encode(std::string_view utf8, CodePage code_page);

struct FieldDef {
    std::string name;
    char type = 'C';
    int width = 1;
    int decimals = 0;
    bool operator==(const FieldDef&) const = default;
};

struct DbfData {
    std::uint8_t version = 0x03;
    CodePage code_page = CodePage::cp1250;
    std::vector<FieldDef> fields;
    std::vector<Row> records;
};

// Every fault of a table file; the message names the file and the fault.
class TableError : public std::runtime_error {
  public:
    TableError(const std::filesystem::path& file, const std::string& fault);
    explicit TableError(const std::string& message);

    const std::filesystem::path& file() const { return file_; }  // empty when no file is involved
    const std::string& fault() const { return fault_; }

  private:
    std::filesystem::path file_;
    std::string fault_;
};

// Reads the live records. Throws TableError on any fault; never changes the file.
DbfData read_dbf(const std::filesystem::path& file);

// Writes atomically: a temporary file beside the target, flushed, then renamed over it.
// Version and code page come from data; memo-flag versions write no memo file.
void write_dbf(const std::filesystem::path& file, const DbfData& data);

// Streaming reader for large tables: the header at once, then one record at a time.
class DbfReader {
  public:
    explicit DbfReader(const std::filesystem::path& file);
    ~DbfReader();
    DbfReader(DbfReader&&) noexcept;
    DbfReader& operator=(DbfReader&&) noexcept;

    std::uint8_t version() const;
    CodePage code_page() const;
    const std::vector<FieldDef>& fields() const;
    std::int64_t stored_count() const;  // records in the header, deleted ones included

    // Fills record with the next live record; false at the end.
    bool next(Row& record);

    // A reader of the stored records [first, last) only (deleted ones count), sharing the
    // bytes already read, so that parts of one table can be decoded on several threads.
    DbfReader part(std::int64_t first, std::int64_t last) const;

  private:
    DbfReader(const DbfReader& whole, std::int64_t first, std::int64_t last);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Streaming writer for large generated tables; the file appears at close().
// A writer destroyed without close() leaves no file behind.
class DbfWriter {
  public:
    DbfWriter(std::filesystem::path file, std::vector<FieldDef> fields,
              CodePage code_page = CodePage::cp1250, std::uint8_t version = 0x03);
    ~DbfWriter();
    DbfWriter(const DbfWriter&) = delete;
    DbfWriter& operator=(const DbfWriter&) = delete;

    // Throws TableError when a value does not fit its field or cannot be encoded.
    void add(const Row& record, bool deleted = false);
    void close();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Steps of a compaction, for tests that force a failure: the hook runs before each step and
// may throw; the original stays byte for byte.
enum class CompactStep { write, flush, rename };
using CompactHook = std::function<void(CompactStep)>;

// Whether name is one the writers give a temporary .dbf file ("X.dbf.0123abcd.tmp"), so that one
// left by a killed run can be told from other files.
bool is_temporary_file(std::string_view name);

// Reads only the header and the file's size: throws the TableError read_dbf would give for a
// header that does not describe the file. Returns the fields the header lists.
std::vector<FieldDef> check_dbf(const std::filesystem::path& file);

// Drops the records marked deleted. Returns true when the file was rewritten; a table without
// deleted records is not touched. Throws TableError on a fault, leaving the original whole.
// A file whose mode grants no write permission is refused; a link is compacted at its target;
// the new file keeps the mode and owner of the old one.
bool compact_dbf(const std::filesystem::path& file, const CompactHook& hook = {});

}  // namespace platform::table
