#pragma once
// The program put together: what each subsystem registers, joined where the program is composed.

#include <QWidget>

#include <memory>
#include <vector>

#include "data/program.h"
#include "outputs/vystupy.h"

namespace composition {

// Every output procedure of every subsystem by the names the window's buttons call.
outputs::Procedures output_procedures(data::Program& program);

// The outputs window `vystupy` with every procedure and the yearbook pages.
std::unique_ptr<outputs::Vystupy> outputs_window(data::Program& program, data::WindowValues& values,
                                                 std::vector<outputs::Processor> processors,
                                                 QWidget* parent = nullptr);

// Opens the outputs window (modal) with the user's processors and returns when the user closes it.
void open_vystupy(data::Program& program, data::WindowValues& values, QWidget* parent);

}  // namespace composition
