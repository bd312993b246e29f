/*
 * Drives the Qt services through real modal dialogs with nobody at the screen. A test first arms
 * answer() with a callback, then makes the blocking service call; the dialog's own event loop
 * fires the timer, and the callback checks the dialog and closes it. The order is fixed: a service
 * call made first would wait for an answer that never comes. One QApplication serves the whole
 * suite, since a process may hold only one at a time.
 */
#include "platform/ui/qt_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <functional>

namespace {

using platform::ui::QtServices;

// Answers the next modal dialog once it is up.
class DialogAnswerer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // QApplication keeps references to argc and argv, so both are static and outlive it.
        static int argc = 1;
        static char name[] = "qt_services_test";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app;
        app = nullptr;
    }
    static inline QApplication* app = nullptr;

    void answer(std::function<void(QWidget*)> act) {
        auto* timer = new QTimer;
        // The timer repeats until a modal widget is up, as its first tick may come too early. It
        // stops before act runs, so one call answers one dialog, and goes by deleteLater because
        // its own signal is still being delivered.
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                timer->stop();
                timer->deleteLater();
                act(w);
            }
        });
        timer->start(5);
    }

    static void press(QMessageBox* box, QMessageBox::StandardButton which) {
        box->button(which)->click();
    }
};

TEST_F(DialogAnswerer, MessageBoxesShowTheirTextAlone) {
    QtServices services;
    QString text, title;
    answer([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        text = box->text();
        title = box->windowTitle();
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        press(box, QMessageBox::Ok);
    });
    services.message("Nezadali ste žiadne meno súboru, nepracujem!");
    EXPECT_EQ(text, QString::fromUtf8("Nezadali ste žiadne meno súboru, nepracujem!"));
    EXPECT_TRUE(title.isEmpty() || title == QApplication::applicationName()) << title.toStdString();

    for (auto [button, expected] :
         {std::pair{QMessageBox::Yes, true}, std::pair{QMessageBox::No, false}}) {
        // A lambda cannot portably capture a structured binding before C++20, hence the copy under
        // the same name.
        answer([button = button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
            press(box, button);
        });
        EXPECT_EQ(services.ask_yes_no("Chcete tlačiť aj jednotlivé odbory?"), expected);
    }
}

TEST_F(DialogAnswerer, PromptGivesTheEditedTextOrEmptyOnCancel) {
    QtServices services;
    answer([](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Vytvorí sa súbor"));
        EXPECT_EQ(dialog->labelText(), QString::fromUtf8("Ak chcete, zmeňte meno"));
        EXPECT_EQ(dialog->textValue(), QString("SUM"));
        dialog->setTextValue(QString::fromUtf8("SUM_Košice"));
        dialog->accept();
    });
    EXPECT_EQ(services.prompt("Ak chcete, zmeňte meno", "Vytvorí sa súbor", "SUM"), "SUM_Košice");
    // Cancelling must give an empty string, not the offered SUM.
    answer([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(services.prompt("Ak chcete, zmeňte meno", "Vytvorí sa súbor", "SUM"), "");
}

TEST_F(DialogAnswerer, WorkbookTheDesktopCannotOpenIsReported) {
    QUrl asked;
    // This opener records the URL and returns false, as a desktop that cannot open the workbook
    // would, and that failure has to bring up the message box.
    QtServices services(nullptr, [&](const QUrl& url) {
        asked = url;
        return false;
    });
    QString text;
    answer([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        text = box->text();
        press(box, QMessageBox::Ok);
    });
    services.show_workbook("/tmp/VYSTUPY/SUMARE/SUM.xlsm");
    EXPECT_EQ(asked, QUrl::fromLocalFile("/tmp/VYSTUPY/SUMARE/SUM.xlsm"));
    EXPECT_EQ(text, QString::fromUtf8("Súbor sa nepodarilo otvoriť: /tmp/VYSTUPY/SUMARE/SUM.xlsm"));
}

}  // namespace
