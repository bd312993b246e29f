// The code lists of the folder and its error catalogue.
#pragma once

#include <filesystem>
#include <vector>

#include "school.h"

namespace sample {

void write_code_lists(const std::filesystem::path& dir,
                      const std::vector<const SchoolData*>& components);
int write_catalogue(const std::filesystem::path& file);  // the rows written

}  // namespace sample
