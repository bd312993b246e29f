/*
 * Starts Qt with the Slovak locale and, when found, Qt's Slovak texts, then gives control to
 * `run`, whose callback shows the main window modally over the prepared program.
 */
#include "app/gui.h"

#include <filesystem>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

#include "app/hlavny.h"
#include "app/start.h"
#include "platform/ui/qt_services.h"

namespace app {

int run_gui(int argc, char** argv, const Windows& windows) {
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Slovak, QLocale::Slovakia));
    // Must live as long as the windows: Qt keeps only a pointer to an installed translator.
    QTranslator translator;
    if (translator.load(QStringLiteral("qtbase_sk"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&translator);

    platform::ui::QtServices services;
    return run(std::filesystem::current_path(), services, data::system_today,
               [&](data::Program& program) {
                   Hlavny window(program, windows, checks_enabled(*platform::ui::user_settings()));
                   window.exec();
               });
}

}  // namespace app
