#pragma once
// `SUCTOVE`: the sum rules, second of the rule modules of every check run. Each total of the
// report is tested against the cells it totals, within a record or over the records of a group.

#include <vector>

#include "checks/kontrola.h"

namespace checks {

// The 265 rules in their order.
std::vector<Rule> SUCTOVE(const RuleContext& context);

}  // namespace checks
