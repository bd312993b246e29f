/*
 * Shows messages, questions and prompts as modal Qt dialogs and hands saved workbooks to the
 * desktop. Each dialog call blocks until the user closes the box, so it needs a running
 * QApplication and the GUI thread. Texts arrive as UTF-8 and are converted at this boundary.
 * Showing a workbook goes through the opener given at construction and falls back to a message box
 * when that reports failure.
 */
#include "platform/ui/qt_services.h"

#include <QDesktopServices>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

namespace platform::ui {

const char* const yes_text = "Áno";
const char* const no_text = "Nie";
const char* const ok_text = "OK";
const char* const cancel_text = "Zrušiť";

namespace {

QString q(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// u8string yields UTF-8 on every platform, whereas string() would follow the narrow encoding on
// Windows and could lose characters.
QString path_text(const std::filesystem::path& file) {
    const std::u8string text = file.u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(text.data()), qsizetype(text.size()));
}

// Call this after the box has its buttons: button() returns null for those it lacks, which lets
// one table serve both kinds of box.
void name_buttons(QMessageBox& box) {
    const std::pair<QMessageBox::StandardButton, const char*> texts[] = {
        {QMessageBox::Yes, yes_text}, {QMessageBox::No, no_text}, {QMessageBox::Ok, ok_text}};
    for (const auto& [which, text] : texts)
        if (QAbstractButton* button = box.button(which)) button->setText(QString::fromUtf8(text));
}

// A failing `xdg-open` ends within this time; one still running has started the program, which
// it runs in the foreground on a desktop without an opener of its own.
constexpr int opener_verdict_ms = 1500;

}  // namespace

std::unique_ptr<QSettings> user_settings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("trivelka"), QStringLiteral("trivelka"));
}

std::string saved_file_message(const std::filesystem::path& file) {
    const std::u8string path = file.u8string();
    // A std::u8string does not convert to std::string, so its bytes are copied through iterators.
    return "Zostava je uložená v súbore " + std::string(path.begin(), path.end()) +
           ", ale nie je nastavený program, ktorý ju otvorí.";
}

bool open_with_desktop(const std::filesystem::path& file) {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path_text(file)));
#else
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return false;
    auto* process = new QProcess;
    // Forwarding sends the child's output to this process's own streams instead of collecting it
    // in buffers that nobody reads.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(opener, {path_text(file)});
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    // On a timeout the object must stay alive, because destroying a QProcess kills a program that
    // is still running.
    if (!process->waitForFinished(opener_verdict_ms)) {
        // The program runs on after the dialog returns; the process goes when it ends.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return true;
    }
    // The exit code means something only after a normal exit, so a crash has to be ruled out as
    // well.
    const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    delete process;
    return opened;
#endif
}

QtServices::QtServices(QWidget* parent, Opener opener)
    : parent_(parent), opener_(std::move(opener)) {}

void QtServices::message(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QString(), q(text), QMessageBox::Ok, parent_);
    name_buttons(box);
    box.exec();
}

bool QtServices::ask_yes_no(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QString(), q(text), QMessageBox::Yes | QMessageBox::No,
                    parent_);
    name_buttons(box);
    box.setDefaultButton(QMessageBox::Yes);
    // Every result other than Yes counts as No, including closing the box with Escape, while Enter
    // takes the default Yes.
    return box.exec() == QMessageBox::Yes;
}

std::string QtServices::prompt(const std::string& prompt_text, const std::string& title,
                               const std::string& default_text) {
    QInputDialog dialog(parent_);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(q(title));
    dialog.setLabelText(q(prompt_text));
    dialog.setTextValue(q(default_text));
    dialog.setOkButtonText(QString::fromUtf8(ok_text));
    dialog.setCancelButtonText(QString::fromUtf8(cancel_text));
    // Cancel and OK on an emptied field both return "", so a caller cannot tell them apart.
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.textValue().toStdString();
}

void QtServices::show_workbook(const std::filesystem::path& file) {
    // The opener must hold a callable, since calling an empty std::function throws.
    if (!opener_(file)) message(saved_file_message(file));
}

}  // namespace platform::ui
