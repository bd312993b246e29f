#pragma once
// The output procedures of this subsystem by the names the window's buttons call.

#include "data/program.h"
#include "outputs/vystupy.h"

namespace outputs {

// SUMAR, JEDNOTKA, PREHLAD and ANALYT1 .. ANALYT7.
Procedures procedures(data::Program& program);

}  // namespace outputs
