// The profile of one school, drawn from its code and the seed: its kind, founder, names and the
// pupils of each field of study, from which every table of the school follows.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "country.h"
#include "random.h"

namespace sample {

using std::int64_t;

// Pupils of one field of study, built year by year; every other table follows from these.

constexpr int max_years = 8;
constexpr int class_size = 30;  // pupils one class holds at most
// A class of a special school holds at most as many pupils as its band of pupils per class
// allows (12); special classes of an ordinary school hold at least the 10 its band asks.
constexpr int special_school_class_size = 12;
constexpr std::pair<int, int> special_school_class = {5, 12};
constexpr std::pair<int, int> special_class_of_ordinary_school = {10, 16};

struct Year {
    int64_t pupils = 0, girls = 0;
    int64_t repeaters = 0, repeater_girls = 0;
    int64_t integrated = 0, integrated_girls = 0;  // in the field's one category column
    int64_t deprived = 0, deprived_girls = 0;      // columns 32 and 33
    int64_t foreign = 0, foreign_girls = 0;        // of the pupils, foreigners
};

struct FieldRecord {
    const Field* field = nullptr;
    std::string language;  // p1100_e
    std::string postih;
    int category_column = 0;                  // odd column of the integration category, 0 = none
    std::array<Year, max_years + 1> years{};  // [1..length]
    int64_t graduates = 0, graduate_girls = 0;
};

struct Foreign {
    std::string state;
    std::string kind;
    int year = 0;
    int64_t pupils = 0, girls = 0, part = 0, part_girls = 0;
    bool minority_language = false;  // in a field whose language does not begin with "2"
};

struct Group {
    char formas = 'D';
    bool special = false;
    std::vector<FieldRecord> fields;
    std::vector<Foreign> foreign;  // one record per state, kind and year
};

// Splits a pair of totals (a, its part b) over rows so that in every row the part stays within
// its row and the remainder can still hold what is left of the part. The first row takes the
// bulk, as the first row of such tables does.
inline std::vector<std::pair<int64_t, int64_t>> split_pair(Random& rng, int64_t a, int64_t b,
                                                           int rows) {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (int row = 1; row <= rows; ++row) {
        int64_t ra = row == rows ? a
                     : row == 1  ? a * rng.between(50, 90) / 100
                                 : std::min(a, rng.between(0, a / 4 + 1));
        int64_t lo = std::max<int64_t>(0, ra - (a - b));
        int64_t hi = std::min(ra, b);
        int64_t rb = row == rows ? b : rng.between(lo, hi);
        out.emplace_back(ra, rb);
        a -= ra;
        b -= rb;
    }
    return out;
}

inline bool three_g(std::string_view kind) {
    return kind.substr(0, 2) == "3G";
}

// Row of the age table where the pupils of a year of study stand (row 01 the youngest).
inline int age_row(std::string_view kind, int year) {
    static const std::map<std::string_view, int> first = {
        {"1PX", 7},  {"2VX", 7},  {"3GX", 6}, {"3VX", 7}, {"4VX", 9},
        {"5VX", 11}, {"6VX", 11}, {"3G6", 4}, {"3G8", 2}, {"6V8", 3}};
    return first.at(kind) + year - 1;
}

inline int graduate_row(std::string_view kind, int length) {
    int row = age_row(kind, length) + 1;
    if (kind[0] == '3') row = std::max(row, 11);
    return std::min(row, 24);
}

// Row of the classes table for a kind and length of study.
inline int classes_row(std::string_view kind, int length) {
    static const std::map<std::string_view, int> rows = {{"3G8", 1}, {"3G6", 2}, {"3GX", 3},
                                                         {"3VX", 4}, {"6V8", 5}, {"6VX", 6},
                                                         {"5VX", 7}, {"4VX", 8}, {"1PX", 11}};
    if (kind == "2VX") return length >= 3 ? 9 : 10;
    return rows.at(kind);
}

// Row of the foreign-language table for pupils of a kind, length and year.
inline int language_row(std::string_view kind, int length, int year) {
    if (kind == "3G8") return year <= 4 ? 1 : 2;
    if (kind == "3G6") return year <= 2 ? 1 : 2;
    if (kind == "3GX") return 2;
    if (kind == "3VX") return 3;
    if (kind == "6V8") return year <= 4 ? 4 : 5;
    if (kind == "6VX") return 6;
    if (kind == "5VX") return 7;
    if (kind == "4VX") return 8;
    if (kind == "2VX") return length >= 3 ? 9 : 10;
    return 11;
}

// Lower and upper years of a six- or eight-year programme.
inline std::pair<int, int> lower_years(std::string_view kind) {
    if (kind.back() == '8') return {1, 4};
    if (kind.back() == '6') return {1, 2};
    return {0, -1};
}

struct Profile {
    std::string kodsko;
    const District* district = nullptr;
    const SchoolKind* kind = nullptr;
    const FounderForm* form = nullptr;
    const Founder* founder = nullptr;
    std::string vyujaz;
    std::string town, street, name, email, phone;
    std::vector<Group> groups;
};

Profile draw_school(const District& district, int copy, int number, std::uint64_t seed);

}  // namespace sample
