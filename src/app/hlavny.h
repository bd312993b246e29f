#pragma once
// The main window `HLAVNY`: the outputs command, the end of the program and the two check
// commands, which are disabled unless the user's settings enable them.

#include <functional>

#include <QDialog>

#include "data/program.h"

class QSettings;
class QStatusBar;

namespace app {

// Opens a window over the main window; blocks until it is closed.
using Opener = std::function<void(data::Program&, data::WindowValues&, QWidget* parent)>;

// The stand-in for the outputs window: an empty modal dialog with its caption.
void placeholder_outputs(data::Program&, data::WindowValues&, QWidget* parent);

// The windows the main window opens; the program's entry wires them.
struct Windows {
    Opener vystupy = placeholder_outputs;
    Opener kontrol1;  // reached only through the check commands
    Opener kontrol2;
};

// `[kontroly] povolene=true` in the settings enables the two check commands.
bool checks_enabled(QSettings& settings);

class Hlavny : public QDialog {
  public:
    explicit Hlavny(data::Program& program, Windows windows = {}, bool checks_enabled = false);

    void reject() override;  // Escape does not end the program

  protected:
    void closeEvent(QCloseEvent* event) override;  // the close box does nothing
    bool event(QEvent* event) override;            // status tips go to the window's status bar

  private:
    void on_command3();
    void on_command1();
    void on_command2();
    void open(const Opener& opener);

    data::Program& program_;
    Windows windows_;
    data::WindowValues values_;  // of the window opened last
    QStatusBar* status_ = nullptr;
};

}  // namespace app
