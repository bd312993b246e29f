#pragma once
// The code vocabularies shared by the whole program: regions, founder groups, school-kind groups,
// language groups, kinds and levels of study, and the texts of form of study, special flag and
// disability code. Codes are fixed-width text and compare as text; a test against a shorter code
// is a prefix test. A blank or empty code never matches a group by accident.

#include <optional>
#include <span>
#include <string_view>

namespace data {

// Region: the first character of a district code `icrkoko`.
struct Region {
    const char* code;        // "1" .. "8"
    const char* short_name;  // "Bratislava"
    const char* name;        // "Bratislavský kraj"
};
std::span<const Region> regions();
const Region* region_of(std::string_view icrkoko);  // nullptr for a blank or unknown district
const Region* find_region(std::string_view code);   // by "1" .. "8"
inline constexpr const char* country_name = "Slovenská republika";
inline constexpr const char* country_short_name = "SR";

// Founder group by founder form `formaz`.
enum class FounderGroup { state, private_, church };
struct FounderGroupSpec {
    FounderGroup group;
    std::span<const char* const> forms;  // the forms of the group; empty for "every other form"
    const char* name;                    // "Štátne", "Súkromné", "Cirkevné"
};
std::span<const FounderGroupSpec> founder_groups();  // state, private, church
FounderGroup founder_group(std::string_view formaz);
std::span<const char* const> founder_forms(FounderGroup group);
const char* founder_group_name(FounderGroup group);

// School-kind group by school kind `druhsk`.
enum class SchoolKindGroup { gymnasia, vocational, conservatories, special, special_boarding };
struct SchoolKindGroupSpec {
    SchoolKindGroup group;
    std::span<const char* const> prefixes;  // "32", "34"
    const char* name;                       // "Gymnáziá a SŠŠ"
};
std::span<const SchoolKindGroupSpec> school_kind_groups();
std::optional<SchoolKindGroup> school_kind_group(std::string_view druhsk);
const char* school_kind_group_name(SchoolKindGroup group);

// The special-kind bound: kinds above it are special.
inline constexpr const char* special_kind_bound = "500";
// Kinds above "500" are special, kinds below "500" ordinary, in text order: "500" is neither.
bool is_special_kind(std::string_view druhsk);
bool is_ordinary_kind(std::string_view druhsk);
// The register filter of the working tables: kinds strictly between "320" and "700".
bool in_working_range(std::string_view druhsk);

// Language group by the school's language of instruction `vyujaz`.
enum class LanguageGroup { slovak, slovak_mixed, hungarian, ukrainian, other };
struct LanguageGroupSpec {
    LanguageGroup group;
    std::span<const char* const> prefixes;  // empty for "any other code"
    const char* name;                       // "Slovenský" .. "Iný"
};
std::span<const LanguageGroupSpec> language_groups();
LanguageGroup language_group(std::string_view vyujaz);
const char* language_group_name(LanguageGroup group);

// Field language: `p1100_e` grouped by its first character ("2", "3", "4", any other).
enum class FieldLanguageGroup { lang2, lang3, lang4, other };
FieldLanguageGroup field_language_group(std::string_view p1100_e);

// Kinds of study (`p1100_c`, `p1200_a`, `p1000_c`) and their levels (the first two characters).
std::span<const char* const> study_kinds();  // "1PX" .. "6V8"
bool is_study_kind(std::string_view kind);
struct StudyLevel {
    const char* level;        // "3G"
    const char* text;         // "všeobecné -  úplné stredné vzdelanie"
    const char* capitalised;  // "Všeobecné -  úplné stredné vzdelanie"
};
std::span<const StudyLevel> study_levels();
const StudyLevel* level_of(std::string_view kind);  // by the first two characters
// 8 for an eight-year programme (last character "8"), 6 for a six-year one, 0 otherwise.
int programme_years(std::string_view kind);

// Level letter: the fifth character of the field-of-study code; 0 when the code is shorter.
char level_letter(std::string_view p1100_a);

// Form of study `formas`.
inline constexpr const char* day_form = "D";
inline constexpr const char* external_form = "E";
struct FormOfStudy {
    const char* code;         // "D", "E"
    const char* list_text;    // "Denné", "Exter": error lists and analytic tables
    const char* publication;  // "Denná forma", "Externá forma"
    const char* choice;       // "Denná", "Externá": where the user chooses
};
std::span<const FormOfStudy> forms_of_study();
const FormOfStudy* form_of_study(std::string_view formas);
inline constexpr const char* all_forms_choice = "Všetky";

// Special flag `special`.
inline constexpr const char* special_stored(bool special) {
    return special ? "T" : "F";
}
inline constexpr const char* special_text(bool special) {
    return special ? "ŠpecT" : "Bežné";
}

// The note `pozn` of a school in operation begins with "1".
inline constexpr const char* in_operation = "1";

// Disability code `postih`: "X" means none.
inline constexpr const char* no_disability = "X";
inline constexpr const char* no_disability_text = "bez postihu";
bool has_disability(std::string_view postih);

}  // namespace data
