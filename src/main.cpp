/*
 * Starts the program's user interface, handing run_gui the functions that open the output and
 * check windows.
 */
#include "app/datareg.h"
#include "app/gui.h"
#include "checks/kontrol1.h"
#include "checks/kontrol2.h"
#include "composition.h"

namespace {

// Both check windows get their hooks from here, so they share the same bqn_order; each opening
// builds a fresh set.
checks::CheckHooks check_hooks() {
    checks::CheckHooks hooks;
    hooks.bqn_order = app::bqn_order;
    return hooks;
}

}  // namespace

int main(int argc, char** argv) {
    app::Windows windows;
    windows.vystupy = composition::open_vystupy;
    windows.kontrol1 = [](data::Program& program, data::WindowValues& values, QWidget* parent) {
        checks::open_kontrol1(program, values, parent, check_hooks());
    };
    windows.kontrol2 = [](data::Program& program, data::WindowValues& values, QWidget* parent) {
        checks::open_kontrol2(program, values, parent, check_hooks());
    };
    return app::run_gui(argc, argv, windows);
}
