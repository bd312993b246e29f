#pragma once
// The program put together: what each subsystem registers, joined where the program is composed.

#include <QWidget>

#include "data/program.h"
#include "outputs/vystupy.h"

namespace composition {

// Every output procedure of every subsystem by the names the window's buttons call.
outputs::Procedures output_procedures(data::Program& program);

// Opens the outputs window `vystupy` (modal) with every procedure and the yearbook pages, and
// returns when the user closes it.
void open_vystupy(data::Program& program, data::WindowValues& values, QWidget* parent);

}  // namespace composition
