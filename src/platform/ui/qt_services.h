#pragma once
// The services shown as real dialogs: message boxes, the name prompt and opening a saved
// workbook with the desktop's handler.

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/ui/ui.h"

class QSettings;
class QWidget;

namespace platform::ui {

// The standard buttons' texts; set on every dialog, whatever the toolkit's translation holds.
extern const char* const yes_text;     // "Áno"
extern const char* const no_text;      // "Nie"
extern const char* const ok_text;      // "OK"
extern const char* const cancel_text;  // "Zrušiť"

// The user's own settings file, INI format (`~/.config/trivelka/trivelka.ini`).
std::unique_ptr<QSettings> user_settings();

// The message where the desktop has no program that opens a saved workbook.
std::string saved_file_message(const std::filesystem::path& file);

// Hands a file to the desktop's opener (`xdg-open` from the path); true when the opener took it.
bool open_with_desktop(const std::filesystem::path& file);

class QtServices : public Services {
  public:
    // Opens a file with the desktop's handler; true when it could be handed over.
    using Opener = std::function<bool(const std::filesystem::path&)>;

    explicit QtServices(QWidget* parent = nullptr, Opener opener = open_with_desktop);

    void message(const std::string& text) override;
    bool ask_yes_no(const std::string& text) override;
    std::string prompt(const std::string& prompt_text, const std::string& title,
                       const std::string& default_text) override;
    // A workbook no program opens is reported as saved, with its path.
    void show_workbook(const std::filesystem::path& file) override;

  private:
    QWidget* parent_;
    Opener opener_;
};

}  // namespace platform::ui
