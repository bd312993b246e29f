#pragma once
// The outputs window as the main window opens it, with every output procedure that exists.

#include <QWidget>

#include "data/program.h"
#include "outputs/vystupy.h"

namespace outputs {

// The output procedures by the names the window's buttons call.
Procedures output_procedures(data::Program& program);

// Opens the outputs window `vystupy` (modal) and returns when the user closes it.
void open_vystupy(data::Program& program, data::WindowValues& values, QWidget* parent);

}  // namespace outputs
