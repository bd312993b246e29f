/*
 * Drives the main window against a freshly written program folder and checks its controls, its
 * layout, how it closes and what it hands to the windows it opens. Those windows are replaced by
 * callbacks in app::Windows that count calls and record arguments, except in the last test, which
 * opens the default one. Where a dialog runs its own event loop, the step that ends it is queued
 * with a timer beforehand, since the call does not return until then.
 */
#include "app/hlavny.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <fstream>

#include <gtest/gtest.h>

#include "app/datareg.h"
#include "fixture.h"
#include "platform/ui/ui.h"

namespace app_test {
namespace {

// One QApplication serves the whole process. argc and argv are static too, because QApplication
// keeps referring to them for as long as it lives.
QApplication& application() {
    static int argc = 1;
    static char name[] = "app_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

class HlavnyWindow : public testing::Test {
  protected:
    void SetUp() override {
        // Must come before any widget is constructed; Qt ends the process otherwise.
        application();
        folder_ = temp_folder("hlavny");
        write_program_folder(folder_);
        program_ = std::make_unique<data::Program>(folder_, ui_);
        // The working tables are built directly, without start_up() or run(), so these tests do
        // not go through the required-file checks.
        app::DATAREG(*program_);
    }
    // The order of the members matters: program_ is declared last and so destroyed first, while
    // the ui_ it was given still exists.
    fs::path folder_;
    platform::ui::ScriptedServices ui_;
    std::unique_ptr<data::Program> program_;
};

TEST_F(HlavnyWindow, ControlsStandAsDefined) {
    app::Hlavny window(*program_);
    EXPECT_EQ(window.windowTitle().toStdString(), "Stredné školy - Trivelka");
    EXPECT_EQ(window.objectName().toStdString(), "HLAVNY");
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
    struct Expected {
        const char* name;
        const char* caption;
        const char* tooltip;
        const char* status;
        bool enabled;
    };
    // The order of the entries is tested as well: it is the expected tab order of the buttons.
    const Expected controls[] = {
        {"Command3", "Zadanie kritérií a výstupné zostavy", "Tlač výstupov", "Tlač výstupov", true},
        {"koniec", "Koniec", "Koniec", "Ukončenie aplikácie", true},
        {"Command1", "Kontrola jednotlivých výkazov", "", "", false},
        {"Command2", "Spoločná dávková kontrola výkazov", "", "", false},
    };
    QWidget* previous = nullptr;
    for (const auto& c : controls) {
        auto* button = window.findChild<QPushButton*>(c.name);
        ASSERT_TRUE(button) << c.name;
        EXPECT_EQ(button->text().toStdString(), c.caption);
        EXPECT_EQ(button->toolTip().toStdString(), c.tooltip);
        EXPECT_EQ(button->statusTip().toStdString(), c.status);
        EXPECT_EQ(button->isEnabled(), c.enabled) << c.name;
        if (previous) {
            // The focus chain also holds widgets that are not buttons, so these are stepped over.
            // The chain is circular, so the walk ends at the latest back at `previous`.
            QWidget* next = previous->nextInFocusChain();
            while (!qobject_cast<QPushButton*>(next)) next = next->nextInFocusChain();
            EXPECT_EQ(next, button) << c.name;
        }
        previous = button;
    }
    for (auto [name, caption] : {std::pair{"Label1", "Kontroly"}, std::pair{"Label2", "Výstupy"}}) {
        auto* label = window.findChild<QLabel*>(name);
        ASSERT_TRUE(label) << name;
        EXPECT_EQ(label->text().toStdString(), caption);
    }
}

// The check commands stay disabled unless the user's settings file enables them; enabled, they
// open their windows.
TEST_F(HlavnyWindow, ChecksSettingEnablesTheCheckCommands) {
    struct Case {
        const char* ini;
        bool enabled;
    };
    const Case cases[] = {
        {"", false},
        {"[spracovatelia]\nsize=0\n", false},
        {"[kontroly]\npovolene=false\n", false},
        {"[kontroly]\npovolene=true\n", true},
    };
    for (const auto& c : cases) {
        const fs::path ini = folder_ / "trivelka.ini";
        // The temporary stream replaces the text of the previous case and is closed at the end of
        // this statement, before QSettings opens the file.
        std::ofstream(ini) << c.ini;
        QSettings settings(QString::fromStdString(ini.string()), QSettings::IniFormat);
        int opened = 0;
        app::Windows windows;
        // Both commands share one callback and one counter, so an enabled pair gives 2.
        windows.kontrol1 =
            windows.kontrol2 = [&](data::Program&, data::WindowValues&, QWidget*) { ++opened; };
        app::Hlavny window(*program_, windows, app::checks_enabled(settings));
        for (const char* name : {"Command1", "Command2"}) {
            auto* button = window.findChild<QPushButton*>(name);
            EXPECT_EQ(button->isEnabled(), c.enabled) << c.ini << name;
            // click() on a disabled button does nothing, so in the disabled cases the counter must
            // stay at 0.
            button->click();
        }
        EXPECT_EQ(opened, c.enabled ? 2 : 0) << c.ini;
    }
}

// Each heading stands over its own commands, the line between the outputs and the checks.
TEST_F(HlavnyWindow, HeadingsStandOverTheirCommands) {
    app::Hlavny window(*program_);
    window.show();
    // y() is relative to the parent widget, so the comparisons take the controls to share one
    // parent. It is read after show(), when a layout has placed them.
    auto top = [&](const char* name) { return window.findChild<QWidget*>(name)->y(); };
    // If no horizontal line is found, -1 remains and the comparison with Command3 fails.
    int line = -1;
    for (auto* frame : window.findChildren<QFrame*>())
        if (frame->frameShape() == QFrame::HLine) line = frame->y();
    EXPECT_LT(top("Label2"), top("Command3"));
    EXPECT_LT(top("Command3"), line);
    EXPECT_LT(line, top("Label1"));
    EXPECT_LT(top("Label1"), top("Command1"));
    EXPECT_LT(top("Command1"), top("Command2"));
}

TEST_F(HlavnyWindow, OnlyKoniecEndsIt) {
    app::Hlavny window(*program_);
    window.show();
    EXPECT_FALSE(window.close());
    window.reject();  // Escape
    EXPECT_TRUE(window.isVisible());
    // Queued before exec(), which blocks: the click is delivered inside the dialog's own loop and
    // ends it.
    QTimer::singleShot(0, &window, [&] { window.findChild<QPushButton*>("koniec")->click(); });
    window.exec();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(HlavnyWindow, OutputsCommandHandsOverTheListsAndNoSchool) {
    data::WindowValues seen;
    int opened = 0;
    QWidget* over = nullptr;
    app::Windows windows;
    windows.vystupy = [&](data::Program&, data::WindowValues& values, QWidget* parent) {
        ++opened;
        // Copied before the callback alters `values`, so `seen` shows what the main window handed
        // over. The second click would show 000000001 if the choice were carried over. "No school"
        // is a single blank, not an empty text.
        seen = values;
        over = parent;
        values.kodsko = "000000001";  // the outputs window chooses a school
    };
    app::Hlavny window(*program_, windows);
    window.findChild<QPushButton*>("Command3")->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(over, &window);
    EXPECT_EQ(seen.kodsko, " ");
    EXPECT_EQ(seen.vybuz.size(), 3u);
    EXPECT_EQ(seen.vybzriad.size(), 2u);
    // A second opening starts again from no school.
    window.findChild<QPushButton*>("Command3")->click();
    EXPECT_EQ(seen.kodsko, " ");
    EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(HlavnyWindow, PlaceholderOutputsWindowIsModalWithItsCaption) {
    app::Hlavny window(*program_);
    std::string caption;
    // The timer fires while click() is still inside the modal window's loop. A failed ASSERT
    // leaves only the lambda; the caption then stays empty and the last check fails too.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_TRUE(modal);
        caption = modal->windowTitle().toStdString();
        modal->close();
    });
    window.findChild<QPushButton*>("Command3")->click();
    EXPECT_EQ(caption, "Výstupné zostavy");
}

}  // namespace
}  // namespace app_test
