#pragma once
// The main window `HLAVNY`: the outputs command, the end of the program and the two check
// commands, which stay disabled.

#include <functional>

#include <QDialog>

#include "data/program.h"

class QStatusBar;

namespace app {

// Opens a window over the main window; blocks until it is closed.
using Opener = std::function<void(data::Program&, data::WindowValues&, QWidget* parent)>;

// The stand-in for the outputs window: an empty modal dialog with its caption.
void placeholder_outputs(data::Program&, data::WindowValues&, QWidget* parent);

// The windows the main window opens; the program's entry wires them.
struct Windows {
    Opener vystupy = placeholder_outputs;
    Opener kontrol1;  // reached only through the disabled check commands
    Opener kontrol2;
};

class Hlavny : public QDialog {
  public:
    explicit Hlavny(data::Program& program, Windows windows = {});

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
