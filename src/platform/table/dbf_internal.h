#pragma once
// Helpers the dBase reader (dbf.cpp) and writer (dbf_write.cpp) share.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/table/dbf.h"
#include "platform/table/encoder.h"

namespace platform::table::detail {

inline constexpr std::int64_t julian_unix_epoch = 2440588;  // Julian day number of 1970-01-01

void put_u32(char* p, std::uint32_t v);
void put_u16(char* p, std::uint16_t v);

// Days since 1970-01-01 <-> civil date (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d);
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d);

std::string errno_reason();
std::string_view trim_blanks(std::string_view s);

// A number as dBase stores it in text; false when it is not one.
bool parse_number(std::string_view s, double& d);

// A cell's fault as the user reads it; the code-page faults name the code page.
std::string cell_fault(const char* fault, CodePage cp);

bool width_fits(const FieldDef& f);

// Writes a number right-aligned in the field's width; false when it does not fit or is none.
bool put_number_text(char* out, const FieldDef& f, const Cell& c);

}  // namespace platform::table::detail
