#pragma once
// `SUMAR`: the summary workbook "Sumárny výstup" from Sumar.xlsm, the report form filled with the
// sums over the selected schools (`pom`), the criteria, the counts of schools, the processor and
// the date, the foreign pupils, the age structure and the pupils by kind of study (and, on
// request, by single field of study).

#include <filesystem>

#include "data/program.h"

namespace outputs {

// Precondition: the selection has just been run and `pom` holds at least one school. `dotaz2`:
// also the sheet by single fields of study. Reads `pom`, `pom5` to `pom8`, `pom11` to `pom14`,
// `bqn`, `BQN_01A`, `bqnb` to `bqnf` and the code lists `druhst`, `postih`, `jazykst`; creates no
// table. Returns false when the output failed (a message has been shown).
bool SUMAR(data::Program& program, const std::filesystem::path& meno, bool dotaz2);

}  // namespace outputs
