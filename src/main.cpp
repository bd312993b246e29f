#include "app/gui.h"

int main(int argc, char** argv) {
    return app::run_gui(argc, argv);
}
