/*
 * Opens real Qt dialogs and answers them from a timer, because the call that shows a modal dialog
 * does not return until the dialog is closed. An Answerer is set up before that call; it finds the
 * dialog, records what it shows and hands it to an action that presses a button or closes it. The
 * suites keep one QApplication alive for all their tests. For opening a workbook, PATH is pointed
 * at a folder whose xdg-open is a small script, so each case decides how the opening ends.
 */
#include "platform/ui/qt_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::ui::QtServices;

// Answers every modal dialog that comes up while it lives, recording what each showed.
class Answerer {
  public:
    // What one dialog showed, copied as plain strings before the dialog is answered.
    struct Shown {
        std::string text;   // a message box's text, a prompt's label
        std::string title;  // the window title
        std::vector<std::string> buttons;
    };

    // The timer fires only while an event loop runs. The modal dialog runs one itself, so the
    // callback reaches it while the call that opened it is still waiting.
    explicit Answerer(std::function<void(QWidget*)> act) : act_(std::move(act)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            // The timer goes on firing every 5 ms, so a dialog that is still up at the next tick
            // is passed over and neither recorded nor answered twice.
            if (!w || w == last_) return;
            last_ = w;
            Shown seen;
            seen.title = w->windowTitle().toStdString();
            if (auto* box = qobject_cast<QMessageBox*>(w)) seen.text = box->text().toStdString();
            if (auto* input = qobject_cast<QInputDialog*>(w))
                seen.text = input->labelText().toStdString();
            // Hidden buttons are left out, as the user would not see them either.
            for (auto* button : w->findChildren<QAbstractButton*>())
                if (button->isVisible()) seen.buttons.push_back(button->text().toStdString());
            // Sorted by bytes, so the platform's order of buttons does not matter. Áno begins with
            // a byte above ASCII and therefore follows Nie in the expected lists.
            std::sort(seen.buttons.begin(), seen.buttons.end());
            shown.push_back(seen);
            // Comes last, because the action may close the dialog and its texts must have been
            // read by then.
            act_(w);
        });
        timer_.start(5);
    }

    std::vector<Shown> shown;

  private:
    std::function<void(QWidget*)> act_;
    QTimer timer_;
    QWidget* last_ = nullptr;
};

class Dialogs : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // QApplication keeps referring to argc and argv for as long as it lives, so they are
        // static and not locals.
        static int argc = 1;
        static char name[] = "qt_services_test";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object at a time. DesktopOpener is a suite of its own and runs
        // this again, which works because the teardown has deleted the previous one.
        app = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app;
        app = nullptr;
    }
    static inline QApplication* app = nullptr;

    // For message boxes that have the button asked for; a prompt has to be answered through its
    // own dialog type.
    static void press(QWidget* w, QMessageBox::StandardButton which) {
        qobject_cast<QMessageBox*>(w)->button(which)->click();
    }
};

// Every kind of dialog carries its own text and only Slovak buttons.
TEST_F(Dialogs, EveryKindShowsSlovakButtons) {
    QtServices services;
    using Buttons = std::vector<std::string>;
    struct Case {
        const char* kind;
        std::function<void()> show;
        std::string text;
        Buttons buttons;
    };
    const Case cases[] = {
        {"question", [&] { services.ask_yes_no("Chcete tlačiť aj jednotlivé odbory?"); },
         "Chcete tlačiť aj jednotlivé odbory?", Buttons{"Nie", "Áno"}},
        {"overwrite question", [&] { services.ask_yes_no("Súbor už existuje! Prepísať?"); },
         "Súbor už existuje! Prepísať?", Buttons{"Nie", "Áno"}},
        {"name prompt",
         [&] { services.prompt("Ak chcete, zmeňte meno", "Vytvorí sa súbor", "SUM"); },
         "Ak chcete, zmeňte meno", Buttons{"OK", "Zrušiť"}},
        {"message", [&] { services.message("Nezadali ste žiadne meno súboru, nepracujem!"); },
         "Nezadali ste žiadne meno súboru, nepracujem!", Buttons{"OK"}},
    };
    for (const auto& c : cases) {
        // Message boxes and prompts are both QDialogs, so rejecting closes every kind in the
        // table. The answers do not matter here, only what was shown.
        Answerer answerer([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        c.show();
        // Stops the test at once if no dialog or more than one came up, since the first entry is
        // read next.
        ASSERT_EQ(answerer.shown.size(), 1u) << c.kind;
        EXPECT_EQ(answerer.shown[0].text, c.text) << c.kind;
        EXPECT_EQ(answerer.shown[0].buttons, c.buttons) << c.kind;
    }
}

TEST_F(Dialogs, MessageBoxesShowTheirTextAloneAndYesNoAnswers) {
    QtServices services;
    {
        Answerer answerer([](QWidget* w) { press(w, QMessageBox::Ok); });
        services.message("Nezadali ste žiadne meno súboru, nepracujem!");
        ASSERT_EQ(answerer.shown.size(), 1u);
        const std::string& title = answerer.shown[0].title;
        // An untitled box may pass under the application's name; any other title fails.
        EXPECT_TRUE(title.empty() || title == QApplication::applicationName().toStdString())
            << title;
    }
    for (auto [button, expected] :
         {std::pair{QMessageBox::Yes, true}, std::pair{QMessageBox::No, false}}) {
        // Copies the structured binding into the lambda, so that the press uses the button of this
        // round.
        Answerer answerer([button = button](QWidget* w) { press(w, button); });
        EXPECT_EQ(services.ask_yes_no("Chcete tlačiť aj jednotlivé odbory?"), expected);
    }
}

TEST_F(Dialogs, PromptGivesTheEditedTextOrEmptyOnCancel) {
    QtServices services;
    {
        Answerer answerer([](QWidget* w) {
            auto* dialog = qobject_cast<QInputDialog*>(w);
            ASSERT_TRUE(dialog);
            // The suggested name has to stand in the field ready for editing, not just be returned
            // when nothing is typed.
            EXPECT_EQ(dialog->textValue(), QString("SUM"));
            dialog->setTextValue(QString::fromUtf8("SUM_Košice"));
            dialog->accept();
        });
        EXPECT_EQ(services.prompt("Ak chcete, zmeňte meno", "Vytvorí sa súbor", "SUM"),
                  "SUM_Košice");
        ASSERT_EQ(answerer.shown.size(), 1u);
        EXPECT_EQ(answerer.shown[0].title, "Vytvorí sa súbor");
    }
    // Cancelling gives an empty text and not the suggested SUM, so a caller can tell it from
    // accepting the suggestion.
    Answerer answerer([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(services.prompt("Ak chcete, zmeňte meno", "Vytvorí sa súbor", "SUM"), "");
}

// The desktop's opener is whatever `xdg-open` the path finds first; a stand-in records what it
// was handed and answers as told.
struct DesktopOpener : Dialogs {
    // The process number keeps runs at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("opener_test_" + std::to_string(::getpid()));
    fs::path book = dir / "VYSTUPY" / "SUM.xlsm";
    fs::path handed = dir / "handed.txt";
    // Taken while the fixture is built, before any case changes PATH, and put back in TearDown. A
    // PATH that is not set counts as empty.
    std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";

    void SetUp() override {
        fs::create_directories(book.parent_path());
        std::ofstream(book) << "workbook";
    }
    void TearDown() override {
        qputenv("PATH", QByteArray::fromStdString(saved_path));
        fs::remove_all(dir);
    }
    // Only `bin` on the path, with a stand-in opener ending with `exit_code` when asked for one.
    void path_with(std::optional<int> exit_code) {
        const fs::path bin = dir / "bin";
        // Clears away the script of the previous case; otherwise the case without an opener would
        // still find one.
        fs::remove_all(bin);
        fs::create_directories(bin);
        if (exit_code) {
            // The script writes its first argument without a line end, so the file can be compared
            // with the path as it is, and then ends with the code the case asks for.
            std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > '"
                                            << handed.string() << "'\nexit " << *exit_code << "\n";
            // Without the right to execute, the script would not count as a program on the path.
            fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        }
        qputenv("PATH", QByteArray::fromStdString(bin.string()));
    }
    // Gives an empty text when the file is not there, which is how a case sees that nothing was
    // handed over.
    std::string read_handed() const {
        std::ifstream in(handed);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(DesktopOpener, HandsTheWorkbookOverOrSaysWhereItIsSaved) {
    const std::string saved = "Zostava je uložená v súbore " + book.string() +
                              ", ale nie je nastavený program, ktorý ju otvorí.";
    struct Case {
        const char* opener;
        std::optional<int> exit_code;
        bool handed_over;
        std::vector<std::string> messages;
    };
    // A nonzero exit still means that the path was handed over, but the user is told where the
    // file is, just as when there is no opener at all. Success shows no message.
    const Case cases[] = {
        {"opens it", 0, true, {}},
        {"has no program for it", 3, true, {saved}},
        {"is missing", std::nullopt, false, {saved}},
    };
    for (const auto& c : cases) {
        // The path from an earlier case would otherwise be read as if the missing opener had
        // received it.
        fs::remove(handed);
        path_with(c.exit_code);
        QtServices services;
        Answerer answerer([](QWidget* w) { press(w, QMessageBox::Ok); });
        services.show_workbook(book);
        EXPECT_EQ(read_handed(), c.handed_over ? book.string() : "") << c.opener;
        std::vector<std::string> messages;
        for (const auto& shown : answerer.shown) messages.push_back(shown.text);
        EXPECT_EQ(messages, c.messages) << c.opener;
        EXPECT_TRUE(fs::exists(book)) << c.opener;
    }
}

}  // namespace
