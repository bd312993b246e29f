#pragma once
// `MEDZI7B`: the classes of table 07 against the pupils of table 11 where `MEDZI7A` does not
// compare them: the day-form rows 0707 to 0711, row 0712 of the external form, row 0713,
// column 10 and the field 6492000 without classes. Eighth of the rule modules of a check run.

#include <vector>

#include "checks/kontrola.h"

namespace checks {

// The 231 rules in their order. The first three rows read the day pupil aggregate that
// `MEDZI7A`, run directly before, leaves behind (kontr_m2.h).
std::vector<Rule> MEDZI7B(const RuleContext& context);

}  // namespace checks
