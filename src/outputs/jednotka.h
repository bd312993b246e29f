#pragma once
// `JEDNOTKA`: one school's report in the layout of the paper form, from Vykaz.xlsm: the school's
// codes, register and own contact data, flags, field languages, disabilities and components,
// then every report section from its own records, both table-11 sheets always.

#include <filesystem>
#include <string>

#include "data/program.h"

namespace outputs {

// `kodsko`: the chosen school (never the blank of no school). Reads `bqn`, `bqna` to `bqnf` and
// the code lists `jazykst`, `postih`, `druhst`, `sucasti`; creates no table, only indexes on the
// school code of the tables it reads. Returns false when the output failed (a message has been
// shown).
bool JEDNOTKA(data::Program& program, const std::string& kodsko, const std::filesystem::path& meno);

}  // namespace outputs
