#pragma once
// The services shown as real dialogs: message boxes, the name prompt and opening a saved
// workbook with the desktop's handler.

#include <functional>

#include "platform/ui/ui.h"

class QUrl;
class QWidget;

namespace platform::ui {

class QtServices : public Services {
  public:
    // Opens a file with the desktop's handler; true when it could be handed over.
    using Opener = std::function<bool(const QUrl&)>;

    explicit QtServices(QWidget* parent = nullptr, Opener opener = {});

    void message(const std::string& text) override;
    bool ask_yes_no(const std::string& text) override;
    std::string prompt(const std::string& prompt_text, const std::string& title,
                       const std::string& default_text) override;
    // A file the desktop cannot open is reported in a message box with its path.
    void show_workbook(const std::filesystem::path& file) override;

  private:
    QWidget* parent_;
    Opener opener_;
};

}  // namespace platform::ui
