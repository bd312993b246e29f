#pragma once
// The two publications on the template "Publikacie.xlsm": `SIET` lists the selected schools with
// their fields of study (sheets "Rekapit" and "Prehlad"), `SIET3` the fields of study with their
// schools (sheet "Odbor"). Both read the selected schools `pom`, the criteria tables and the
// working tables `bqn` and `bqnc`.

#include <filesystem>
#include <string>

#include "data/program.h"

namespace yearbook {

// vyber3: 1 every record of the selected schools, any other value only their special classes.
bool SIET(data::Program& program, const std::filesystem::path& meno, int vyber3);

// vyber1: 2 day form, 3 external form, any other value both; vyber2: "Všetky" or an item of the
// field-group list (its study-group code first).
bool SIET3(data::Program& program, const std::filesystem::path& meno, int vyber1,
           const std::string& vyber2);

}  // namespace yearbook
