// The records of one school in every table and the register, built from its profile.
#pragma once

#include <cstdint>
#include <string>

#include "profile.h"
#include "school.h"

namespace sample {

SchoolData build_school(const Profile& p, const std::string& rok, std::uint64_t seed);

}  // namespace sample
