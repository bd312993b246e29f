#pragma once
// `PREHLAD`: the overview "Základné údaje podľa jednotlivých škôl" from Prehlad.xlsm. Sheet
// "Strana 1" holds a block of seven rows of totals over the selected schools (from row 24) and
// then one such block per selected school; sheet "Odbory1", on request, the pupils of table 11 by
// school, form of study and field of study.

#include <cstdint>
#include <filesystem>

#include "data/program.h"
#include "outputs/zostava.h"

namespace outputs {

// Reads `pom`, `pom11` to `pom14`, `bqn`, `bqna`, `bqnb`, `bqnc` and the code lists `forma`,
// `vyujaz` (and with `dotaz2` `druhst`, `postih`, `jazykst`); creates no table. Returns false
// when the output failed (a message has been shown).
bool PREHLAD(data::Program& program, const std::filesystem::path& meno, bool dotaz2);

// What the sheets read once: the selected schools' records and the texts of every selection,
// each text kept once.
struct Reading;

// "Strana 1": every selected school has three rows (day form ordinary classes, day form special
// classes, external form) in a block of its own, whatever data it lacks; `pocet` goes into C26.
void EXCPREH1(Sheet& xlsheet, std::int64_t pocet, const Reading& reading);
// "Odbory1": per school a heading row, then per group a description row and a numbers row.
void EXCPREH2(Zostava& zostava, data::Program& program, Reading& reading);

}  // namespace outputs
