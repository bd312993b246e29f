#pragma once
// `LOGIC2`: the logical rules of table 11, fourth of the rule modules of every check run. Each
// rule looks at one record of `bqncP` alone: first the checks of each row and the links between
// new entrants, graduates and year 1, then the classification of the record (length, kind and
// level of study) against its counts, its form of study and its school kind.

#include <vector>

#include "checks/kontrola.h"

namespace checks {

// The 299 rules in their order.
std::vector<Rule> LOGIC2(const RuleContext& context);

}  // namespace checks
