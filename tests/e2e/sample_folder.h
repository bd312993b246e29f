#pragma once
// What every end-to-end test program shares: its one QApplication, the sample program folder with
// the built templates, and the controls of a window found by their object names.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <filesystem>
#include <random>
#include <string>

#include "generator.h"
#include "platform/ui/ui.h"

namespace e2e {

inline QApplication& application() {
    static int argc = 1;
    static char name[] = "e2e_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// A complete sample program folder at `folder`, with the templates of this build in ZOSTAVY.
inline void write_sample(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    sample::write_folder(folder, {});
    fs::copy(fs::path(SK_BINARY_DIR) / "ZOSTAVY", folder / "ZOSTAVY",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Each test on a sample program folder of its own, removed after it; the workbooks worth a look
// are kept under the build folder.
struct SampleFolder : ::testing::Test {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("e2e_" + std::to_string(std::random_device{}()));
    std::filesystem::path kept = std::filesystem::path(SK_BINARY_DIR) / "e2e";
    platform::ui::ScriptedServices ui;

    void SetUp() override {
        application();
        write_sample(folder);
        std::filesystem::create_directories(kept);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
};

template <typename T>
T* find(QWidget* page, const char* name) {
    auto* found = page->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

}  // namespace e2e
