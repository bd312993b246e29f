// Planted faults: a school code and a mutation of that school's records. The list lives in
// planted_faults.tsv beside the tool; a new fault is one mutation here and one line there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "school.h"

namespace sample {

using Mutation = void (*)(SchoolData& school, std::string_view argument);

struct FaultKind {
    std::string_view name;
    Mutation apply;
};

const std::vector<FaultKind>& fault_kinds();

struct PlantedFault {
    std::string kodsko;
    std::string fault;
    std::string argument;
    std::string effect;
    // The error codes the fault must cause on its school; empty when it must cause none.
    std::vector<std::string> finds;
};

// Lines "kodsko<TAB>fault<TAB>argument<TAB>effect[<TAB>finds]", finds the error codes separated
// by blanks; '#' starts a comment line.
std::vector<PlantedFault> parse_planted(std::string_view tsv);
std::string_view planted_faults_tsv();  // the list built into the tool

void apply_fault(SchoolData& school, const PlantedFault& fault);

}  // namespace sample
