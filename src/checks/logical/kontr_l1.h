#pragma once
// `LOGIC1`: the logical rules of report tables 01 to 10, third of the rule modules of every
// check run. They test that a record's counts are plausible: a part above its whole, a count
// without its companion, a count above a threshold, a quotient outside its band.

#include <vector>

#include "checks/kontrola.h"

namespace checks {

// The 124 rules in their order.
std::vector<Rule> LOGIC1(const RuleContext& context);

}  // namespace checks
