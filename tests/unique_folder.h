#pragma once
// A new empty folder under the temporary folder that no other test, of this run or of another run
// on the machine, is given.

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

namespace sk_test {

inline std::filesystem::path unique_folder(const std::string& stem) {
    std::random_device random;
    for (;;) {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() /
            (stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(random()));
        if (std::filesystem::create_directories(folder)) return folder;
    }
}

}  // namespace sk_test
