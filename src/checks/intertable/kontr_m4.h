#pragma once
// `MEDZI8`: the pupils learning foreign languages (rows 0801 to 0811 of table 08) against the
// day-form pupils of table 11 of the kinds and years each row covers. Last of the rule modules
// of a check run.

#include <vector>

#include "checks/kontrola.h"

namespace checks {

// The 111 rules in their order.
std::vector<Rule> MEDZI8(const RuleContext& context);

}  // namespace checks
