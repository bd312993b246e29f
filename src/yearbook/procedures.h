#pragma once
// The output procedures of the yearbook that the outputs window's buttons call by name.

#include "data/program.h"
#include "outputs/vystupy.h"

namespace yearbook {

// SIET and SIET3.
outputs::Procedures procedures(data::Program& program);

}  // namespace yearbook
