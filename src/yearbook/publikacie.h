#pragma once
// `publikacie`: the two publications of the selected schools (`pom`), from "Publikacie.xlsm".
//
// `SIET` "Publikácia PREHĽAD škôl - odbory podľa škôl": the recapitulation by form, kind and
// length of study on "Rekapit" and the numbered list of schools with their fields on "Prehlad".
// `SIET3` "Publikácia PREHĽAD odborov - školy podľa odborov": each field of study with its totals
// and its schools on "Odbor". Both print the criteria block of `pom11` to `pom14` from row 4; a
// list that the criteria block would reach starts one row below its last criteria row.

#include <filesystem>
#include <string>

#include "data/program.h"

namespace yearbook {

// `vyber3`: 1 all records of the selected schools, any other value only special-class records.
bool SIET(data::Program& program, const std::filesystem::path& meno, int vyber3);

// `vyber1`: 2 day form, 3 external form, any other value both; `vyber2`: "Všetky…" or a study
// group item ("24 Strojárstvo…").
bool SIET3(data::Program& program, const std::filesystem::path& meno, int vyber1,
           const std::string& vyber2);

}  // namespace yearbook
