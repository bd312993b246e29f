/*
 * Shows each service as a modal dialog over parent_ and returns once the user has closed it. Texts
 * are taken as UTF-8 and pass through q on their way into Qt. show_workbook hands the file to
 * opener_ and falls back on message when that gives false.
 */
#include "platform/ui/qt_services.h"

#include <QDesktopServices>
#include <QInputDialog>
#include <QMessageBox>
#include <QString>
#include <QUrl>

namespace platform::ui {

namespace {

QString q(const std::string& text) {
    // The length is passed along, so a zero byte inside the text does not cut it short.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

QtServices::QtServices(QWidget* parent, Opener opener)
    : parent_(parent), opener_(std::move(opener)) {
    // An empty Opener would throw when called, so the desktop's handler takes its place here.
    if (!opener_) opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

void QtServices::message(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QString(), q(text), QMessageBox::Ok, parent_);
    box.exec();
}

bool QtServices::ask_yes_no(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QString(), q(text), QMessageBox::Yes | QMessageBox::No,
                    parent_);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

std::string QtServices::prompt(const std::string& prompt_text, const std::string& title,
                               const std::string& default_text) {
    QInputDialog dialog(parent_);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(q(title));
    dialog.setLabelText(q(prompt_text));
    dialog.setTextValue(q(default_text));
    // The caller cannot tell Cancel from an empty text that was accepted.
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.textValue().toStdString();
}

void QtServices::show_workbook(const std::filesystem::path& file) {
    QString path = QString::fromStdString(file.string());
    if (!opener_(QUrl::fromLocalFile(path)))
        message("Súbor sa nepodarilo otvoriť: " + file.string());
}

}  // namespace platform::ui
