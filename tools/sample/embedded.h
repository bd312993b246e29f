// Text files built into the tool (generated from the files beside it).
#pragma once

#include <string_view>

namespace sample {

std::string_view embedded_planted_faults_tsv();
std::string_view qez_01_tsv();  // empty when the catalogue file was missing at build time

}  // namespace sample
