#pragma once
// The program started on a sample folder as its start-up starts it, and the outputs window opened
// over it as the main window's outputs command opens it: every procedure and every page, no
// processors. The window is shown, not run modally, so that the test drives it.

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "app/datareg.h"
#include "app/lists.h"
#include "app/start.h"
#include "composition.h"

namespace e2e {

struct OutputsWindow {
    OutputsWindow(const std::filesystem::path& folder, platform::ui::Services& ui)
        : program(folder, ui),
          values(started(program)),
          window(composition::outputs_window(program, values, {})) {
        window->show();
    }

    data::Program program;
    data::WindowValues values;
    std::unique_ptr<outputs::Vystupy> window;

  private:
    static data::WindowValues started(data::Program& program) {
        if (!app::start_up(program)) throw std::runtime_error("the program did not start");
        app::DATAREG(program);
        data::WindowValues values;
        app::build_lists(program, values);
        return values;
    }
};

}  // namespace e2e
