#pragma once
// What every end-to-end test program shares: its one QApplication, the sample program folder with
// the built templates, and the controls of a window found by their object names.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <filesystem>

#include "generator.h"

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

template <typename T>
T* find(QWidget* page, const char* name) {
    auto* found = page->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

}  // namespace e2e
