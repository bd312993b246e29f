#pragma once
// `LOGIC3`: the logical rules of table 12, the age structure, fifth of the rule modules of every
// check run. Record rules test one record of `bqndP` alone; pair rules test a part category
// against the whole category that holds it, through pair tables built once for their rules.

#include <vector>

#include "checks/kontrola.h"

namespace checks {

// The 322 rules in their order.
std::vector<Rule> LOGIC3(const RuleContext& context);

}  // namespace checks
