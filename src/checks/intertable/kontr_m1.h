#pragma once
// `MEDZI15`: the school-level and age-structure reconciliations, sixth of the rule modules of
// every check run. Staff, table 04, classrooms, tables 09 and 10 and the age structure of table
// 12 against the pupils of table 11, table 02 against table 03, table 04 against table 08.

#include <vector>

#include "checks/kontrola.h"

namespace checks {

// The 49 rules in their order.
std::vector<Rule> MEDZI15(const RuleContext& context);

}  // namespace checks
