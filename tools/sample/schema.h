// Field definitions of the tables the sample folder writes, taken from the report's data model.
#pragma once

#include <string_view>
#include <vector>

#include "school.h"

namespace sample {

std::vector<FieldDef> fields_of(Part part);
// The fields of a code list by its file stem ("icrkoko", "odborst", ...).
std::vector<FieldDef> code_list_fields(std::string_view list);

}  // namespace sample
