#pragma once
// `IDENTIF`: the identification rules, first of the rule modules of every check run. They read
// the check copies, the code lists of the folder CISELNIK and today's date.

#include <string>
#include <vector>

#include "checks/kontrola.h"
#include "data/fields.h"

namespace checks {

// Loads every code list the rules read from the program's code-list folder.
// Throws platform::table::TableError when a list is missing or cannot be read.
void load_code_lists(data::Program& program);

// The 87 rules in their order.
std::vector<Rule> IDENTIF(const RuleContext& context);

}  // namespace checks
