/*
 * Pins how the short codes for founders, school kinds, languages, regions and studies are sorted
 * into groups, and the exact texts shown for them. Besides ordinary codes the cases include blank,
 * shortened and unknown ones, because those decide between a catch-all group and no result.
 * Founder and language groups have a catch-all; school kinds, regions, levels and forms of study
 * come back empty, so their callers must check before use.
 */
#include "data/vocab.h"

#include <gtest/gtest.h>

namespace data {
namespace {

// private_ is the catch-all: a blank, empty or unknown code ends up there. The whole code is
// compared, so neither "72" nor "722" counts as church although "721" does.
TEST(DataVocab, FounderGroups) {
    struct Case {
        const char* formaz;
        FounderGroup group;
    } cases[] = {
        {"321", FounderGroup::state},    {"801", FounderGroup::state},
        {"802", FounderGroup::state},    {"803", FounderGroup::state},
        {"721", FounderGroup::church},   {"999", FounderGroup::private_},
        {"   ", FounderGroup::private_}, {"", FounderGroup::private_},
        {"72", FounderGroup::private_},  {"722", FounderGroup::private_},
    };
    // The quotes make blank and empty codes visible in a failure message.
    for (const Case& c : cases)
        EXPECT_EQ(founder_group(c.formaz), c.group) << '"' << c.formaz << '"';
    EXPECT_STREQ(founder_group_name(FounderGroup::state), "Štátne");
    EXPECT_STREQ(founder_group_name(FounderGroup::private_), "Súkromné");
    EXPECT_STREQ(founder_group_name(FounderGroup::church), "Cirkevné");
}

// Codes are compared as text, character by character. "5" sorts before "500" and is therefore
// ordinary, yet after "321" and so in range; "50 " behaves the same because a blank sorts before
// 0. "500" itself is neither special nor ordinary. The working range includes both its ends, 321
// and 699.
TEST(DataVocab, SpecialAndOrdinaryKindsCompareAsText) {
    struct Case {
        const char* druhsk;
        bool special, ordinary, in_range;
    } cases[] = {
        {"500", false, false, true}, {"501", true, false, true},  {"499", false, true, true},
        {"621", true, false, true},  {"321", false, true, true},  {"320", false, true, false},
        {"699", true, false, true},  {"700", true, false, false}, {"5", false, true, true},
        {"50 ", false, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_special_kind(c.druhsk), c.special) << c.druhsk;
        EXPECT_EQ(is_ordinary_kind(c.druhsk), c.ordinary) << c.druhsk;
        EXPECT_EQ(in_working_range(c.druhsk), c.in_range) << c.druhsk;
    }
}

// An unlisted prefix gives no group at all: "351" stays empty although "341" and "331" beside it
// have one. Blank and empty codes are treated the same way.
TEST(DataVocab, SchoolKindGroupsArePrefixTests) {
    struct Case {
        const char* druhsk;
        std::optional<SchoolKindGroup> group;
    } cases[] = {
        {"321", SchoolKindGroup::gymnasia},
        {"341", SchoolKindGroup::gymnasia},
        {"331", SchoolKindGroup::conservatories},
        {"431", SchoolKindGroup::vocational},
        {"521", SchoolKindGroup::special},
        {"621", SchoolKindGroup::special_boarding},
        {"351", std::nullopt},
        {"720", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(school_kind_group(c.druhsk), c.group) << c.druhsk;
    EXPECT_STREQ(school_kind_group_name(SchoolKindGroup::gymnasia), "Gymnáziá a SŠŠ");
    EXPECT_STREQ(school_kind_group_name(SchoolKindGroup::special_boarding),
                 "Špeciálne SŠ internátne");
}

// Here an unlisted code falls into other instead of giving no result. "250" shows that a leading 2
// does not make a code Slovak, and "2" that a shortened code is not completed.
TEST(DataVocab, LanguageGroups) {
    struct Case {
        const char* vyujaz;
        LanguageGroup group;
    } cases[] = {
        {"200", LanguageGroup::slovak},       {"230", LanguageGroup::slovak_mixed},
        {"240", LanguageGroup::slovak_mixed}, {"300", LanguageGroup::hungarian},
        {"400", LanguageGroup::ukrainian},    {"250", LanguageGroup::other},
        {"2", LanguageGroup::other},          {"   ", LanguageGroup::other},
    };
    for (const Case& c : cases) EXPECT_EQ(language_group(c.vyujaz), c.group) << c.vyujaz;
    EXPECT_STREQ(language_group_name(LanguageGroup::slovak_mixed), "Slovensko-zmiešaný");
    EXPECT_STREQ(language_group_name(LanguageGroup::other), "Iný");

    // The first digit decides: "31" belongs to lang3 just as "40" belongs to lang4.
    EXPECT_EQ(field_language_group("20"), FieldLanguageGroup::lang2);
    EXPECT_EQ(field_language_group("31"), FieldLanguageGroup::lang3);
    EXPECT_EQ(field_language_group("40"), FieldLanguageGroup::lang4);
    EXPECT_EQ(field_language_group("xx"), FieldLanguageGroup::other);
    EXPECT_EQ(field_language_group(""), FieldLanguageGroup::other);
}

// The cases reach a region through longer codes starting with 1, 3, 6 and 8; one starting with 9
// lies past the eight regions and gives null, as blank and empty codes do.
TEST(DataVocab, Regions) {
    ASSERT_EQ(regions().size(), 8u);
    EXPECT_STREQ(region_of("101")->short_name, "Bratislava");
    EXPECT_STREQ(region_of("306")->short_name, "Trenčín");
    EXPECT_STREQ(region_of("608")->name, "Banskobystrický kraj");
    EXPECT_STREQ(region_of("805")->name, "Košický kraj");
    EXPECT_FALSE(region_of("901"));
    EXPECT_FALSE(region_of("   "));
    EXPECT_FALSE(region_of(""));
    EXPECT_STREQ(country_name, "Slovenská republika");
}

// The general-secondary texts carry two blanks after the dash.
TEST(DataVocab, LevelTextsKeepTheirBlanks) {
    // These texts are compared byte for byte, so tidying the double blank would fail here.
    EXPECT_STREQ(level_of("3G8")->text, "všeobecné -  úplné stredné vzdelanie");
    EXPECT_STREQ(level_of("3GX")->capitalised, "Všeobecné -  úplné stredné vzdelanie");
    EXPECT_STREQ(level_of("3VX")->text, "odborné -  úplné stredné vzdelanie");
    EXPECT_STREQ(level_of("3VX")->capitalised, "Odborné -  úplné stredné vzdelanie");
    EXPECT_STREQ(level_of("4VX")->text, "odborné - nadstavbové štúdium");
    // The capitalised form is a text of its own and cannot be derived by raising the first letter:
    // for 4VX it also drops the leading "odborné - ".
    EXPECT_STREQ(level_of("4VX")->capitalised, "Nadstavbové štúdium");
    EXPECT_FALSE(level_of("7VX"));
    EXPECT_FALSE(level_of("3"));
    // A kind added to study_kinds without a level fails here.
    for (const char* kind : study_kinds()) EXPECT_TRUE(level_of(kind)) << kind;
}

TEST(DataVocab, KindsAndFieldCodes) {
    // The last character gives the years when it is a digit; 3GX has none there and an empty kind
    // has no character at all, so both give 0.
    EXPECT_EQ(programme_years("3G8"), 8);
    EXPECT_EQ(programme_years("6V8"), 8);
    EXPECT_EQ(programme_years("3G6"), 6);
    EXPECT_EQ(programme_years("3GX"), 0);
    EXPECT_EQ(programme_years(""), 0);
    EXPECT_TRUE(is_study_kind("6V8"));
    // A well-formed code is not enough; the kind must be in the list.
    EXPECT_FALSE(is_study_kind("6V6"));
    // The letter is the fifth character, K in 7902K00. The code of a total record gives x, and a
    // code too short to have a fifth character gives 0.
    EXPECT_EQ(level_letter("7902K00"), 'K');
    EXPECT_EQ(level_letter("xxxxxxx"), 'x');
    EXPECT_EQ(level_letter("79"), 0);
}

TEST(DataVocab, FormSpecialAndDisabilityTexts) {
    // Each form carries separate texts for lists, publications and choices, and they differ in
    // grammar or length: Denné against Denná, Exter against Externá forma. Swapping the fields
    // would go unnoticed by the compiler, as they are all plain texts.
    EXPECT_STREQ(form_of_study("D")->list_text, "Denné");
    EXPECT_STREQ(form_of_study("E")->list_text, "Exter");
    EXPECT_STREQ(form_of_study("E")->publication, "Externá forma");
    EXPECT_STREQ(form_of_study("D")->choice, "Denná");
    EXPECT_FALSE(form_of_study("X"));
    EXPECT_STREQ(special_text(true), "ŠpecT");
    EXPECT_STREQ(special_text(false), "Bežné");
    // The stored value is a bare T, distinct from the text shown to the user.
    EXPECT_STREQ(special_stored(true), "T");
    // Both X and a blank mean that no disability is recorded.
    EXPECT_FALSE(has_disability("X"));
    EXPECT_FALSE(has_disability(" "));
    EXPECT_TRUE(has_disability("A"));
    EXPECT_STREQ(no_disability_text, "bez postihu");
}

}  // namespace
}  // namespace data
