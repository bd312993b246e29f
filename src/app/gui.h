#pragma once
// The program as a desktop application: Qt's Slovak texts, the dialogs and the main window over
// the headless life cycle.

#include "app/hlavny.h"

namespace app {

int run_gui(int argc, char** argv, const Windows& windows = {});

}  // namespace app
