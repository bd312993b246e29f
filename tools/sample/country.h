// The modelled country: territory, school kinds, founders, languages, fields of study and the
// other code lists the sample folder ships. Pure data; the generator draws schools from it.
#pragma once

#include <string_view>
#include <vector>

namespace sample {

struct Region {
    std::string_view kod;  // one character, the first of its districts' codes
    std::string_view nazov;
    std::string_view phone_prefix;
};

struct District {
    std::string_view kod;                 // three digits, the first is the region
    std::string_view nazov;               // district name
    int schools;                          // schools in range at size factor 1
    std::string_view psc;                 // postcode of the main town
    std::vector<std::string_view> towns;  // the first is the district town
    int hungarian;  // per cent of its schools teaching in Hungarian or bilingually
    int ukrainian;  // per cent teaching in Ukrainian or bilingually
};

enum class KindGroup { gymnasium, sports, conservatory, vocational, special, boarding };

struct SchoolKind {
    std::string_view kod;
    std::string_view nazov;
    KindGroup group;
    std::string_view tags;  // the field tags its day form draws from; empty: listed only
    int weight;             // share among clean schools of its group
};

struct CodeName {
    std::string_view kod;
    std::string_view nazov;
};

struct FounderForm {
    std::string_view kod;
    std::string_view nazov;
    std::string_view zriadz;  // the founder type this form goes with
    int weight;               // share among clean schools, per mille
};

struct Founder {
    std::string_view ico;
    std::string_view naz44;
    std::string_view formaz;  // the form of the schools it founds
    std::string_view region;  // region it serves; empty = any
};

// A field of study as schools report it: one code with the kind and length it is taught in.
struct Field {
    std::string_view kod;  // seven characters, fifth the level letter
    std::string_view nazov;
    std::string_view druhst;  // kind of study
    int length;               // years
    int girls;                // per cent of girls
    char tag;                 // which schools teach it: see the kinds' tags; 'x' special schools,
                              // 'p' special classes of ordinary schools, 'e' the external form
};

struct StudyGroup {
    std::string_view kod_s;
    std::string_view nazov_s;
};

struct Language {
    std::string_view kod;
    std::string_view nazov;
    std::string_view skratka;
};

struct Disability {
    std::string_view kod;
    std::string_view nazov;
    std::string_view skratka;
};

struct State {
    std::string_view kodpol;
    std::string_view snaz23;
    int weight;  // how often its pupils appear
};

const std::vector<Region>& regions();
const std::vector<District>& districts();
const std::vector<SchoolKind>& school_kinds();
const std::vector<FounderForm>& founder_forms();
const std::vector<CodeName>& founder_types();
const std::vector<Founder>& founders();
const std::vector<CodeName>& school_languages();  // vyujaz
const std::vector<Language>& field_languages();   // jazykst
const std::vector<CodeName>& kinds_of_study();    // druhst
const std::vector<StudyGroup>& study_groups();
const std::vector<Field>& fields();
const std::vector<Disability>& disabilities();
const std::vector<State>& states();
const std::vector<std::string_view>& streets();

// Indexes into fields() of the fields with one of the tags.
std::vector<int> fields_tagged(std::string_view tags);
const Region& region_of_district(std::string_view district);
std::string_view study_group_name(std::string_view kod_s);

}  // namespace sample
