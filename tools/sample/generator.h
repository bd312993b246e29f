// Writes a complete program folder: the seven input tables, the register and the code lists,
// the error catalogue and the output folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace sample {

constexpr std::uint64_t default_seed = 20250915;

struct Options {
    int factor = 1;  // the same country this many times larger
    std::uint64_t seed = default_seed;
    std::string year;  // report year; empty = the year of today's date
};

struct Summary {
    int schools = 0;          // schools generated (in the register or in the data)
    int planted = 0;          // planted fault entries applied
    std::size_t records = 0;  // live records of the seven input tables
    int catalogue_codes = 0;  // rows of the error catalogue
};

// File names as the folder carries them; several deliberately not in upper case, so that
// readers must find files without regard to case.
struct FileNames {
    static constexpr const char* bqn_01 = "BQN_01.dbf";
    static constexpr const char* bqn_01a = "bqn_01a.DBF";
    static constexpr const char* bqn_01b = "BQN_01B.dbf";
    static constexpr const char* bqn_01c = "BQN_01C.dbf";
    static constexpr const char* bqn_01d = "Bqn_01d.dbf";
    static constexpr const char* bqn_01e = "BQN_01E.dbf";
    static constexpr const char* bqn_01f = "BQN_01F.dbf";
    static constexpr const char* qez_01 = "QEZ_01.dbf";
    static constexpr const char* ciselnik = "CISELNIK";
    static constexpr const char* reg = "register.dbf";
};

Summary write_folder(const std::filesystem::path& folder, const Options& options);

// The kodsko of a school: district, copy of the country and number within the district.
std::string school_code(std::string_view district, int copy, int number);

std::string this_year();

}  // namespace sample
