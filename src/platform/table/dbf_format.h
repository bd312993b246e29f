#pragma once
// Constants of the dBase file format, shared by the reader and the writer.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::table::dbf_format {

// Version bytes of the header families we read and write.
inline constexpr std::uint8_t version_dbase3 = 0x03;
inline constexpr std::uint8_t version_dbase3_memo = 0x83;
inline constexpr std::uint8_t version_dbase4_memo = 0x8B;
inline constexpr std::uint8_t version_foxbase_memo = 0xF5;
inline constexpr std::uint8_t version_visual = 0x30;       // has the backlink area
inline constexpr std::uint8_t version_visual_auto = 0x31;  // same layout, autoincrement fields
inline constexpr std::uint8_t known_versions[] = {version_dbase3,      version_dbase3_memo,
                                                  version_dbase4_memo, version_foxbase_memo,
                                                  version_visual,      version_visual_auto};
inline constexpr bool has_backlink(std::uint8_t version) {
    return version == version_visual || version == version_visual_auto;
}

inline constexpr std::size_t header_size = 32;      // fixed part before the field list
inline constexpr std::size_t descriptor_size = 32;  // one field descriptor
inline constexpr std::size_t backlink_size = 263;   // after the terminator, 0x30 family only
inline constexpr std::size_t field_name_size = 11;  // NUL padded, at most 10 characters
inline constexpr std::size_t max_field_name = 10;

// A table's file name ends so; a file being written is the target's name, a dot, eight hex
// digits and the temporary suffix.
inline constexpr std::string_view dbf_suffix = ".dbf";
inline constexpr std::string_view temp_suffix = ".tmp";

inline constexpr char field_terminator = 0x0D;
inline constexpr char end_of_file = 0x1A;
inline constexpr char record_live = ' ';
inline constexpr char record_deleted = '*';

// Offsets inside the fixed header.
inline constexpr std::size_t off_version = 0;
inline constexpr std::size_t off_update = 1;  // YY MM DD, YY counted from 1900
inline constexpr std::size_t off_record_count = 4;
inline constexpr std::size_t off_header_length = 8;
inline constexpr std::size_t off_record_length = 10;
inline constexpr std::size_t off_language_driver = 29;

// Offsets inside a field descriptor.
inline constexpr std::size_t off_field_type = 11;
inline constexpr std::size_t off_field_offset = 12;  // displacement in the record (0x30 family)
inline constexpr std::size_t off_field_width = 16;
inline constexpr std::size_t off_field_decimals = 17;
inline constexpr std::size_t off_field_flags = 18;  // 0x30 family: 0x01 system, 0x02 nullable

inline constexpr std::uint8_t flag_system = 0x01;
inline constexpr std::uint8_t flag_nullable = 0x02;

// Language-driver bytes.
inline constexpr std::uint8_t driver_852 = 0x64;
inline constexpr std::uint8_t driver_1250 = 0xC8;
inline constexpr std::uint8_t driver_none = 0x00;  // read as 1250

// The language-driver bytes of single-byte code pages and their code page numbers; the first
// byte of a code page is the one written. The multi-byte ones (932, 936, 949, 950) and those
// without a converter (620, 895) are not here and are refused.
struct LanguageDriver {
    std::uint8_t byte;
    std::uint16_t code_page;
};
inline constexpr LanguageDriver language_drivers[] = {
    {driver_1250, 1250}, {driver_852, 852}, {0x01, 437},  {0x02, 850},   {0x03, 1252},
    {0x04, 10000},       {0x65, 866},       {0x66, 865},  {0x67, 861},   {0x6A, 737},
    {0x6B, 857},         {0x6C, 863},       {0x7C, 874},  {0x96, 10007}, {0x97, 10029},
    {0x98, 10006},       {0xC9, 1251},      {0xCA, 1254}, {0xCB, 1253},  {0xCC, 1257},
    {0x08, 865},         {0x09, 437},       {0x0A, 850},  {0x0B, 437},   {0x0D, 437},
    {0x0E, 850},         {0x0F, 437},       {0x10, 850},  {0x11, 437},   {0x12, 850},
    {0x14, 850},         {0x15, 437},       {0x16, 850},  {0x17, 865},   {0x18, 437},
    {0x19, 437},         {0x1A, 850},       {0x1B, 437},  {0x1C, 863},   {0x1D, 850},
    {0x1F, 852},         {0x22, 852},       {0x23, 852},  {0x24, 860},   {0x25, 850},
    {0x26, 866},         {0x37, 850},       {0x40, 852},  {0x50, 874},   {0x57, 1252},
    {0x58, 1252},        {0x59, 1252},      {0x86, 737},  {0x87, 852},   {0x88, 857},
};

// Field types. '0' is the hidden null-flags field of the 0x30 family.
inline constexpr std::string_view field_types = "CNFLDIYTBM";
inline constexpr char type_null_flags = '0';

// Fixed widths of the binary types.
inline constexpr int width_integer = 4;   // I
inline constexpr int width_currency = 8;  // Y, int64 in units of 1/10000
inline constexpr int width_datetime = 8;  // T, Julian day + milliseconds
inline constexpr int width_double = 8;    // B
inline constexpr int width_date = 8;      // D
inline constexpr int width_logical = 1;   // L
inline constexpr int max_char_width = 254;
inline constexpr int max_numeric_width = 20;

}  // namespace platform::table::dbf_format
