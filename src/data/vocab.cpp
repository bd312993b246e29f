/*
 * Holds the code vocabularies as constant tables and answers questions about single codes from
 * them. The group functions walk their table in order and return the first entry with a matching
 * literal, while the name functions use the enum value as an index, so table order and enum order
 * must agree. Kinds, levels, regions and forms of study are compared whole instead. The returned
 * pointers and spans refer to these tables or their literals and stay valid for the whole run.
 */
#include "data/vocab.h"

#include <algorithm>
#include <array>

#include "platform/table/text.h"

namespace data {
namespace {

constexpr std::array<Region, 8> region_list{{
    {"1", "Bratislava", "Bratislavský kraj"},
    {"2", "Trnava", "Trnavský kraj"},
    {"3", "Trenčín", "Trenčiansky kraj"},
    {"4", "Nitra", "Nitriansky kraj"},
    {"5", "Žilina", "Žilinský kraj"},
    {"6", "Banská Bystrica", "Banskobystrický kraj"},
    {"7", "Prešov", "Prešovský kraj"},
    {"8", "Košice", "Košický kraj"},
}};

constexpr std::array<const char*, 4> state_forms{"801", "802", "803", "321"};
constexpr std::array<const char*, 1> church_forms{"721"};
// Entries stand in the order of FounderGroup, because founder_forms and founder_group_name index
// by the enum value. The empty list of private_ matches nothing; founder_group reaches that group
// as its fallback.
const std::array<FounderGroupSpec, 3> founder_group_list{{
    {FounderGroup::state, state_forms, "Štátne"},
    {FounderGroup::private_, {}, "Súkromné"},
    {FounderGroup::church, church_forms, "Cirkevné"},
}};

constexpr std::array<const char*, 2> gymnasia_kinds{"32", "34"};
constexpr std::array<const char*, 1> vocational_kinds{"4"};
constexpr std::array<const char*, 1> conservatory_kinds{"33"};
constexpr std::array<const char*, 1> special_kinds{"5"};
constexpr std::array<const char*, 1> special_boarding_kinds{"6"};
// Same order as SchoolKindGroup, which school_kind_group_name relies on. The prefixes exclude each
// other, so a kind fits one group at most.
const std::array<SchoolKindGroupSpec, 5> school_kind_group_list{{
    {SchoolKindGroup::gymnasia, gymnasia_kinds, "Gymnáziá a SŠŠ"},
    {SchoolKindGroup::vocational, vocational_kinds, "Stredné odborné školy"},
    {SchoolKindGroup::conservatories, conservatory_kinds, "Konzervatóriá"},
    {SchoolKindGroup::special, special_kinds, "Špeciálne SŠ"},
    {SchoolKindGroup::special_boarding, special_boarding_kinds, "Špeciálne SŠ internátne"},
}};

// The boundaries of the working tables' register filter.
constexpr std::string_view working_range_low = "320";
// Both bounds are excluded and compared as text: "321" and "4" lie inside, "320", "32" and "700"
// outside.
constexpr std::string_view working_range_high = "700";

constexpr std::array<const char*, 1> slovak_languages{"20"};
constexpr std::array<const char*, 2> mixed_languages{"23", "24"};
constexpr std::array<const char*, 1> hungarian_languages{"30"};
constexpr std::array<const char*, 1> ukrainian_languages{"40"};
// Same order as LanguageGroup. The last entry has no prefixes and is returned by language_group
// when the others fail.
const std::array<LanguageGroupSpec, 5> language_group_list{{
    {LanguageGroup::slovak, slovak_languages, "Slovenský"},
    {LanguageGroup::slovak_mixed, mixed_languages, "Slovensko-zmiešaný"},
    {LanguageGroup::hungarian, hungarian_languages, "Maďarský"},
    {LanguageGroup::ukrainian, ukrainian_languages, "Ukrajinský"},
    {LanguageGroup::other, {}, "Iný"},
}};

struct FieldLanguageSpec {
    char first;
    FieldLanguageGroup group;
};
constexpr std::array<FieldLanguageSpec, 3> field_language_list{{
    {'2', FieldLanguageGroup::lang2},
    {'3', FieldLanguageGroup::lang3},
    {'4', FieldLanguageGroup::lang4},
}};

constexpr std::array<const char*, 10> study_kind_list{"1PX", "2VX", "3GX", "3G6", "3G8",
                                                      "3VX", "4VX", "5VX", "6VX", "6V8"};

// Keyed by the first two characters of a kind, so "3GX", "3G6" and "3G8" share the level "3G".
constexpr std::array<StudyLevel, 7> study_level_list{{
    {"1P", "zvlášť upravené učebné plány, pracovný zácvik",
     "Zvlášť upravené učebné plány, pracovný zácvik"},
    {"2V", "stredné vzdelanie", "Stredné vzdelanie"},
    {"3G", "všeobecné -  úplné stredné vzdelanie", "Všeobecné -  úplné stredné vzdelanie"},
    {"3V", "odborné -  úplné stredné vzdelanie", "Odborné -  úplné stredné vzdelanie"},
    {"4V", "odborné - nadstavbové štúdium", "Nadstavbové štúdium"},
    {"5V", "pomaturitné štúdium kvalifikačné", "Pomaturitné štúdium kvalifikačné"},
    {"6V", "vyššie (pomaturitné špecializačné) štúdium",
     "Vyššie (pomaturitné špecializačné) štúdium"},
}};

struct ProgrammeMark {
    char last;
    int years;
};
// Tested against the last character of a kind: "3G8" and "6V8" give 8, "3G6" gives 6, and "3GX"
// gives 0.
constexpr std::array<ProgrammeMark, 2> programme_marks{{{'8', 8}, {'6', 6}}};

constexpr std::array<FormOfStudy, 2> form_list{{
    {day_form, "Denné", "Denná forma", "Denná"},
    {external_form, "Exter", "Externá forma", "Externá"},
}};

constexpr size_t level_length = 2;
// Counted from zero, so 4 is the fifth character.
constexpr size_t level_letter_position = 4;

using platform::table::is_blank;
using platform::table::outside_equal;

// A code tested against the literals of the vocabulary (a prefix test for a shorter literal).
bool matches_any(std::string_view code, std::span<const char* const> literals) {
    // An empty list of literals yields false, which the entries without codes depend on.
    return std::any_of(literals.begin(), literals.end(),
                       [code](const char* literal) { return outside_equal(code, literal); });
}

}  // namespace

std::span<const Region> regions() {
    return region_list;
}

const Region* find_region(std::string_view code) {
    // Compares the whole text, so "1" is found but "10" or "1 " is not.
    auto it = std::find_if(region_list.begin(), region_list.end(),
                           [code](const Region& r) { return code == r.code; });
    return it == region_list.end() ? nullptr : &*it;
}

const Region* region_of(std::string_view icrkoko) {
    // A district beginning with "3" gives Trenčín; one beginning with a blank finds no region and
    // gives nullptr.
    if (icrkoko.empty()) return nullptr;
    return find_region(icrkoko.substr(0, 1));
}

std::span<const FounderGroupSpec> founder_groups() {
    return founder_group_list;
}

FounderGroup founder_group(std::string_view formaz) {
    for (const FounderGroupSpec& spec : founder_group_list)
        if (matches_any(formaz, spec.forms)) return spec.group;
    // Any form outside the state and church lists ends here, so this function has no "unknown"
    // result; callers cannot tell an unlisted form from a private one.
    return FounderGroup::private_;
}

std::span<const char* const> founder_forms(FounderGroup group) {
    return founder_group_list[static_cast<size_t>(group)].forms;
}

const char* founder_group_name(FounderGroup group) {
    return founder_group_list[static_cast<size_t>(group)].name;
}

std::span<const SchoolKindGroupSpec> school_kind_groups() {
    return school_kind_group_list;
}

std::optional<SchoolKindGroup> school_kind_group(std::string_view druhsk) {
    for (const SchoolKindGroupSpec& spec : school_kind_group_list)
        if (matches_any(druhsk, spec.prefixes)) return spec.group;
    // Unlike founders and languages, kinds have no catch-all group; callers must handle the empty
    // optional.
    return std::nullopt;
}

const char* school_kind_group_name(SchoolKindGroup group) {
    return school_kind_group_list[static_cast<size_t>(group)].name;
}

bool is_special_kind(std::string_view druhsk) {
    // Text order looks at the first differing character, so "6" is special although it is shorter
    // than the bound.
    return druhsk > special_kind_bound;
}

bool is_ordinary_kind(std::string_view druhsk) {
    // An empty kind sorts before the bound and therefore counts as ordinary.
    return druhsk < special_kind_bound;
}

bool in_working_range(std::string_view druhsk) {
    return druhsk > working_range_low && druhsk < working_range_high;
}

std::span<const LanguageGroupSpec> language_groups() {
    return language_group_list;
}

LanguageGroup language_group(std::string_view vyujaz) {
    for (const LanguageGroupSpec& spec : language_group_list)
        if (matches_any(vyujaz, spec.prefixes)) return spec.group;
    return LanguageGroup::other;
}

const char* language_group_name(LanguageGroup group) {
    return language_group_list[static_cast<size_t>(group)].name;
}

FieldLanguageGroup field_language_group(std::string_view p1100_e) {
    // Must come before the loop, since reading element 0 of an empty view is undefined.
    if (p1100_e.empty()) return FieldLanguageGroup::other;
    for (const FieldLanguageSpec& spec : field_language_list)
        if (p1100_e[0] == spec.first) return spec.group;
    return FieldLanguageGroup::other;
}

std::span<const char* const> study_kinds() {
    return study_kind_list;
}

bool is_study_kind(std::string_view kind) {
    // The full kind must match: "3G" is a level and not a kind, so it gives false.
    return std::any_of(study_kind_list.begin(), study_kind_list.end(),
                       [kind](const char* k) { return kind == k; });
}

std::span<const StudyLevel> study_levels() {
    return study_level_list;
}

const StudyLevel* level_of(std::string_view kind) {
    // Kinds of one character or none have no level; longer ones are cut to two characters and
    // compared exactly.
    if (kind.size() < level_length) return nullptr;
    std::string_view level = kind.substr(0, level_length);
    auto it = std::find_if(study_level_list.begin(), study_level_list.end(),
                           [level](const StudyLevel& l) { return level == l.level; });
    return it == study_level_list.end() ? nullptr : &*it;
}

int programme_years(std::string_view kind) {
    // back() on an empty view is undefined, hence the early return.
    if (kind.empty()) return 0;
    for (const ProgrammeMark& mark : programme_marks)
        if (kind.back() == mark.last) return mark.years;
    return 0;
}

char level_letter(std::string_view p1100_a) {
    // A code of exactly five characters is the shortest that has a letter here; the 0 is the null
    // character, not the digit.
    return p1100_a.size() > level_letter_position ? p1100_a[level_letter_position] : 0;
}

std::span<const FormOfStudy> forms_of_study() {
    return form_list;
}

const FormOfStudy* form_of_study(std::string_view formas) {
    auto it = std::find_if(form_list.begin(), form_list.end(),
                           [formas](const FormOfStudy& f) { return formas == f.code; });
    return it == form_list.end() ? nullptr : &*it;
}

bool has_disability(std::string_view postih) {
    // A blank code counts as no disability, just as the code "X" does.
    return !is_blank(postih) && !outside_equal(postih, no_disability);
}

}  // namespace data
