#pragma once
// `MEDZI7A`: the classes of the day-form kinds' rows 0701 to 0706 of table 07 against the pupils
// of table 11, seventh of the rule modules of a check run.

#include <vector>

#include "checks/kontrola.h"

namespace checks {

// The day pupil aggregate: the day-form field-of-study records with pupils, summed by school,
// special flag, kind of study and school kind. `MEDZI7A` builds it first, into the table below,
// and leaves it there for `MEDZI7B`, which the run calls directly after it and which reads it
// for the rows 0707, 0708 and 0711 without building it again.
inline constexpr const char* day_pupil_aggregate = "pom1";
Build day_pupil_aggregate_build();

// The 301 rules in their order.
std::vector<Rule> MEDZI7A(const RuleContext& context);

}  // namespace checks
