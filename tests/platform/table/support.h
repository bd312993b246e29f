/*
 * Ties a folder's lifetime to an object, moves whole files as untranslated bytes, and captures
 * what a shell command prints; dbfdump and dbfread each pass one path to an external program
 * through run.
 */
#pragma once
// Helpers of the table tests: a scratch folder, whole-file bytes, running a program.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "unique_folder.h"

namespace table_test {

class ScratchDir {
  public:
    ScratchDir() : path_(sk_test::unique_folder("sk_table")) {}
    ~ScratchDir() {
        // With ec a failed removal is reported, not thrown; an exception leaving a destructor
        // would end the test program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

inline std::string read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before a caller reopens the file.
    std::ofstream(p, std::ios::binary) << bytes;
}

// Standard output of a command; the exit status goes to status.
inline std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    // Waits for the command to end and yields a wait status: on Linux, exit code 1 arrives as 256.
    const int rc = ::pclose(pipe);
    if (status) *status = rc;
    return out;
}

inline std::string dbfdump(const std::filesystem::path& file) {
    return run(std::string(SK_DBFDUMP) + " '" + file.string() + "'");
}

inline std::string dbfread(const std::filesystem::path& file) {
    // Error output is merged in, so a Python traceback appears in the returned text.
    return run(std::string(SK_PYTHON) + " " + SK_DBFREAD_DUMP + " '" + file.string() + "' 2>&1");
}

}  // namespace table_test
