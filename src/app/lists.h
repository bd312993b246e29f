#pragma once
// The four lists of the outputs command: the codes the schools reported that their code list
// knows, each item the code, one blank and the name.

#include "data/program.h"

namespace app {

// Fills vybuz, vybdruh, vybzriad and vybjaz from the code lists in cesta2 and `bqn`.
// Throws platform::table::TableError when a code list cannot be read.
void build_lists(data::Program& program, data::WindowValues& values);

}  // namespace app
