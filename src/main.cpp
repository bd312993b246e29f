#include "app/gui.h"
#include "outputs/procedures.h"

int main(int argc, char** argv) {
    app::Windows windows;
    windows.vystupy = outputs::open_vystupy;
    return app::run_gui(argc, argv, windows);
}
