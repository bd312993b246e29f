#pragma once
// The choices of the yearbook pages: the school kind of the regular tables (`predruh`) and the
// special-school selection of the special tables.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/program.h"

namespace yearbook {

// A school kind of the regular yearbook page.
struct KindChoice {
    std::string caption;                // "Gymnáziá"; also the kind's name in block headings
    std::vector<std::string> prefixes;  // kinds that must exist in `bqn`: "32", "34"
    std::string predruh;                // the list text: ("321","322","341")
    std::vector<std::string> codes;     // the same codes, bound in the tables' kind test
};
std::span<const KindChoice> kind_choices();
// The choice whose list `predruh` holds; nullptr for an empty or unknown list.
const KindChoice* kind_choice(std::string_view predruh);

extern const std::string kind_missing;  // "Daný druh školy nie je v databáze"

// Sets `predruh` when `bqn` holds a school of the kind (header code); otherwise shows the
// message, leaves `predruh` and returns false.
bool choose_kind(data::Program& program, const KindChoice& choice);

// A group of the special yearbook page.
struct SpecialGroup {
    std::string caption;                // "Všetky ŠSŠ spolu"
    std::string druhnaz;                // "Špeciálne stredné školy spolu"
    std::vector<std::string> prefixes;  // special kinds taken whatever their flag
    enum class Classes { none, prefixed, any } classes;
    std::vector<std::string> class_prefixes;  // regular kinds taken for their special classes
};
std::span<const SpecialGroup> special_groups();

// The workspace table of the special-school selection (`kodsko`, `druhsk`, `special`,
// `druhnaz`, `postih`, `postihnaz`): a name no scratch step uses, so no other output replaces
// it between the choice and the special tables.
inline constexpr const char* selection_table = "rocenka_pom3";

// Builds the special-school selection of the group anew: one distinct row per school of the
// group and disability group of that school.
void choose_group(data::Program& program, const SpecialGroup& group);

}  // namespace yearbook
