#pragma once
// `POCETVIET`: the schools of the register against the schools whose submissions are in `bqn`,
// counted by register note, region, founder group, school-kind group and language of instruction
// for the batch window's choice, into a workbook from Vety.xlsm.
//
// Its groups are its own: the founder form "321" counts as private; the languages beginning
// with "2" or "3" and not ending in "0" become "20B" and "30B". The register is read whole; each
// row is filtered on its own codes (register codes on register rows, header codes on bqn rows).

#include <filesystem>
#include <string>
#include <vector>

#include "checks/vypis.h"

namespace checks {

// One result row: pozn, region digit, nazzria, nazdru, vyujaz, register count, submitted count.
struct RecordCount {
    std::string pozn;
    std::string kraj;
    std::string nazzria;
    std::string nazdru;
    std::string vyujaz;
    std::int64_t pocetr = 0;
    std::int64_t pocets = 0;
    bool operator==(const RecordCount&) const = default;
};

// The grouped counts in the order of the workbook.
std::vector<RecordCount> record_counts(data::Program& program, const BatchFilter& filter);

// Returns false when the workbook could not be made (a message has been shown).
bool POCETVIET(data::Program& program, const BatchFilter& filter,
               const std::filesystem::path& meno);

}  // namespace checks
