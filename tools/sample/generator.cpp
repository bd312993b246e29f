/*
 * Draws an invented country of schools and writes it as a folder of dBASE tables and code lists.
 * For each school, draw_school makes a Profile with pupils by field and year, build_school derives
 * the records of every table from it, and write_folder applies the planted faults and writes the
 * records. Because the pupil tables are computed from the same Year counts, their totals agree
 * until a fault changes them. The random sequences start from the school's code and the seed, so a
 * school does not depend on those before it, but an added draw changes the ones that follow it
 * within the school.
 */
#include "generator.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <stdexcept>

#include "country.h"
#include "embedded.h"
#include "faults.h"
#include "random.h"
#include "schema.h"
#include "school.h"

namespace sample {

namespace fs = std::filesystem;
using platform::table::CodePage;
using platform::table::DbfWriter;
using std::int64_t;

namespace {

// ---------------------------------------------------------------------------------------------
// Pupils of one field of study, built year by year; every other table follows from these.

constexpr int max_years = 8;
// build_field draws 17 to 30 pupils for a class and part_b divides by the same 30, so a year drawn
// as 4 classes (at most 120 pupils) never counts as more than 4.
constexpr int class_size = 30;  // pupils one class holds at most
// A class of a special school holds at most as many pupils as its band of pupils per class
// allows (12); special classes of an ordinary school hold at least the 10 its band asks.
constexpr int special_school_class_size = 12;
// Lowest and highest number of pupils drawn for one class. The upper end equals
// special_school_class_size, so that part_b counts a drawn class as one.
constexpr std::pair<int, int> special_school_class = {5, 12};
// part_b counts these classes with the ordinary size of 30, so up to 16 pupils are one class.
constexpr std::pair<int, int> special_class_of_ordinary_school = {10, 16};

// Counts of one year of study in one field. In each pair the second number is the girls within the
// first. part_of and draw_foreign keep the girls of a pair within the year's girls and its boys
// within the year's boys.
struct Year {
    int64_t pupils = 0, girls = 0;
    int64_t repeaters = 0, repeater_girls = 0;
    int64_t integrated = 0, integrated_girls = 0;  // in the field's one category column
    int64_t deprived = 0, deprived_girls = 0;      // columns 32 and 33
    int64_t foreign = 0, foreign_girls = 0;        // of the pupils, foreigners
};

// One field of study taught in one language. The field pointer leads into the country's list and
// is not owned. years is indexed by the year of study, so entry 0 stays unused and no field may be
// longer than max_years. Column category_column takes the integrated pupils and the column after
// it the girls among them.
struct FieldRecord {
    const Field* field = nullptr;
    std::string language;  // p1100_e
    std::string postih;
    int category_column = 0;                  // odd column of the integration category, 0 = none
    std::array<Year, max_years + 1> years{};  // [1..length]
    int64_t graduates = 0, graduate_girls = 0;
};

// Foreign pupils of one state, kind of study and year. part and part_girls stay 0 until
// merge_foreign draws them.
struct Foreign {
    std::string state;
    std::string kind;
    int year = 0;
    int64_t pupils = 0, girls = 0, part = 0, part_girls = 0;
    bool minority_language = false;  // in a field whose language does not begin with "2"
};

// Pupils who are reported together: parts B to E write separate records for each group, marked by
// formas and special.
struct Group {
    char formas = 'D';
    bool special = false;
    std::vector<FieldRecord> fields;
    std::vector<Foreign> foreign;  // one record per state, kind and year
};

// Splits a pair of totals (a, its part b) over rows so that in every row the part stays within
// its row and the remainder can still hold what is left of the part. The first row takes the
// bulk, as the first row of such tables does.
std::vector<std::pair<int64_t, int64_t>> split_pair(Random& rng, int64_t a, int64_t b, int rows) {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (int row = 1; row <= rows; ++row) {
        // The last row takes whatever is left, so the rows add up to a and b exactly. Needs 0 <= b
        // <= a.
        int64_t ra = row == rows ? a
                     : row == 1  ? a * rng.between(50, 90) / 100
                                 : std::min(a, rng.between(0, a / 4 + 1));
        // Only a - b units lie outside the part, so a row larger than that must hold some of it.
        // With a = 100, b = 40 and a row of 70, the part gets 10 to 40; at 10, the 30 left over
        // are all part and still fit.
        int64_t lo = std::max<int64_t>(0, ra - (a - b));
        int64_t hi = std::min(ra, b);
        int64_t rb = row == rows ? b : rng.between(lo, hi);
        out.emplace_back(ra, rb);
        a -= ra;
        b -= rb;
    }
    return out;
}

// A part pair (n, n_girls) of a whole (p, g): parts stay below their whole, girls below girls,
// and boys of the part never exceed boys of the whole.
std::pair<int64_t, int64_t> part_of(Random& rng, int64_t p, int64_t g, int64_t wanted) {
    // At most p - 1, so the part stays smaller than its whole, and an empty whole gives an empty
    // part.
    int64_t n = std::min(wanted, p > 0 ? p - 1 : 0);
    for (; n > 0; --n) {
        // The part can hold no more than the p - g boys of the whole; the rest must be girls. With
        // p = 10, g = 4 and n = 8 that leaves 2 or 3 girls.
        int64_t lo = std::max<int64_t>(0, n - (p - g));
        int64_t hi = std::min<int64_t>(n, g > 0 ? g - 1 : 0);
        if (lo <= hi) return {n, rng.between(lo, hi)};
    }
    return {0, 0};
}

int64_t share(int64_t whole, int percent_lo, int percent_hi, Random& rng) {
    // Rounds down: 85 percent of 25 is 21.
    return whole * rng.between(percent_lo, percent_hi) / 100;
}

bool three_g(std::string_view kind) {
    // True for 3GX, 3G6 and 3G8. Their pupils go to column 28 of table 11 and do not count as
    // having practice.
    return kind.substr(0, 2) == "3G";
}

// Row of the age table where the pupils of a year of study stand (row 01 the youngest).
int age_row(std::string_view kind, int year) {
    static const std::map<std::string_view, int> first = {
        {"1PX", 7},  {"2VX", 7},  {"3GX", 6}, {"3VX", 7}, {"4VX", 9},
        {"5VX", 11}, {"6VX", 11}, {"3G6", 4}, {"3G8", 2}, {"6V8", 3}};
    // Each further year stands one row lower: 3G8 begins in row 2 and its eighth year is in row 9.
    // A kind missing from the map throws, so a new kind of study needs an entry here and in
    // classes_row.
    return first.at(kind) + year - 1;
}

int graduate_row(std::string_view kind, int length) {
    // Graduates stand one row below the last year of study. For 3GX with four years that is row
    // 10, which the next line raises to 11. Row 24 is the limit because row 25 of the age table
    // holds the sum.
    int row = age_row(kind, length) + 1;
    if (kind[0] == '3') row = std::max(row, 11);
    return std::min(row, 24);
}

// Row of the classes table for a kind and length of study.
int classes_row(std::string_view kind, int length) {
    static const std::map<std::string_view, int> rows = {{"3G8", 1}, {"3G6", 2}, {"3GX", 3},
                                                         {"3VX", 4}, {"6V8", 5}, {"6VX", 6},
                                                         {"5VX", 7}, {"4VX", 8}, {"1PX", 11}};
    // 2VX is the one kind whose row depends on its length, so it has no entry in the map.
    if (kind == "2VX") return length >= 3 ? 9 : 10;
    return rows.at(kind);
}

// Row of the foreign-language table for pupils of a kind, length and year.
int language_row(std::string_view kind, int length, int year) {
    // A kind that is not named here falls through to row 11 without an error; part_b counts no
    // languages in that row.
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
std::pair<int, int> lower_years(std::string_view kind) {
    if (kind.back() == '8') return {1, 4};
    if (kind.back() == '6') return {1, 2};
    // A lower bound of 0 tells part_d that the kind has no lower years and needs no split
    // categories.
    return {0, -1};
}

// ---------------------------------------------------------------------------------------------

struct Profile {
    // What is drawn about a school before any record exists. The pointers lead into the country's
    // lists and are not owned, so those lists must outlive the profile.
    std::string kodsko;
    const District* district = nullptr;
    const SchoolKind* kind = nullptr;
    const FounderForm* form = nullptr;
    const Founder* founder = nullptr;
    std::string vyujaz;
    std::string town, street, name, email, phone;
    std::vector<Group> groups;
};

const SchoolKind& draw_kind(Random& rng) {
    // Shares of the kind groups among the schools in range, per mille.
    static const std::array<std::pair<KindGroup, int>, 6> groups = {{{KindGroup::gymnasium, 280},
                                                                     {KindGroup::sports, 12},
                                                                     {KindGroup::conservatory, 22},
                                                                     {KindGroup::vocational, 556},
                                                                     {KindGroup::special, 85},
                                                                     {KindGroup::boarding, 45}}};
    // The shares add up to 1000, so every roll lands in a group: 285 passes the 280 of gymnasium,
    // leaves 5 and falls into the 12 of sports. Keep the sum when changing a share.
    int64_t roll = rng.between(0, 999);
    KindGroup group = KindGroup::vocational;
    for (const auto& [g, w] : groups) {
        if (roll < w) {
            group = g;
            break;
        }
        roll -= w;
    }
    // The second draw uses the weights of the chosen group alone, so they need not add up to any
    // fixed number.
    int total = 0;
    for (const auto& k : school_kinds())
        if (k.group == group) total += k.weight;
    int64_t pick = rng.between(0, total - 1);
    for (const auto& k : school_kinds()) {
        if (k.group != group || k.weight == 0) continue;
        if (pick < k.weight) return k;
        pick -= k.weight;
    }
    // pick is below the sum of the same weights, so the loop has returned before this point as
    // long as the group has a positive weight.
    throw std::logic_error("no school kind drawn");
}

const FounderForm& draw_form(Random& rng, const SchoolKind& kind) {
    const auto& forms = founder_forms();
    if (kind.group == KindGroup::special || kind.group == KindGroup::boarding) {
        // Special schools are nearly all state schools.
        return rng.chance(90) ? forms[0] : rng.pick(forms);
    }
    int64_t roll = rng.between(0, 999);
    for (const auto& f : forms) {
        if (roll < f.weight) return f;
        roll -= f.weight;
    }
    // Takes the rolls that the weights do not cover, should they add up to less than 1000.
    return forms[0];
}

const Founder& draw_founder(Random& rng, const FounderForm& form, const District& district) {
    std::vector<const Founder*> fit;
    for (const auto& f : founders()) {
        if (f.formaz != form.kod) continue;
        // A founder without a region serves the whole country; otherwise the first digit of the
        // district's code must match. Each form needs at least one fitting founder in every
        // region, since the pick below is made from this list.
        if (!f.region.empty() && f.region[0] != district.kod[0]) continue;
        fit.push_back(&f);
    }
    return *rng.pick(fit);
}

std::string draw_language(Random& rng, const District& district) {
    // The tests run in order, so the Ukrainian share applies to the schools left over by the
    // Hungarian one.
    if (rng.chance(district.hungarian)) return rng.chance(75) ? "300" : "230";
    if (rng.chance(district.ukrainian)) return rng.chance(50) ? "400" : "240";
    if (district.kod == "101" && rng.chance(4)) return "260";
    return "200";
}

// The second language of a bilingual school's fields, empty for a one-language school.
std::pair<std::string, std::string> field_languages_of(std::string_view vyujaz) {
    if (vyujaz == "230") return {"20", "30"};
    if (vyujaz == "240") return {"20", "40"};
    if (vyujaz == "260") return {"20", "60"};
    // A one-language code loses its last digit: "300" becomes "30". The first character matters
    // later, because draw_foreign and part_b treat a field language that does not begin with "2"
    // as a minority language.
    return {std::string(vyujaz.substr(0, 2)), ""};
}

std::size_t characters(std::string_view utf8) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the top bits 10 and are not counted, so "Š" is two bytes but
    // one character. The tables are written in cp1250, where a character takes one byte of the
    // field.
    for (unsigned char ch : utf8) n += (ch & 0xC0) != 0x80;
    return n;
}

bool neuter(std::string_view name) {
    // Chooses between the endings -é and -á of the founder's adjective in school_name. A kind of
    // school whose name begins in another way gets -á.
    for (std::string_view n : {"Gymnázium", "Konzervatórium", "Tanečné", "Odborné", "Športové"})
        if (name.substr(0, n.size()) == n) return true;
    return false;
}

std::string lower_first(std::string_view text) {
    std::string s(text);
    // "Š" is two bytes in UTF-8 and cannot be shifted like an ASCII letter. Other accented
    // capitals are left as they are.
    if (s.rfind("Š", 0) == 0) return "š" + s.substr(std::string("Š").size());
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
    return s;
}

std::string school_name(const Profile& p) {
    std::string kind(p.kind->nazov);
    std::string name = kind;
    // 1 stands for form 721 and 2 for the forms beginning with 9; the names of other schools get
    // no adjective.
    int group = p.form->kod == "721" ? 1 : (p.form->kod[0] == '9' ? 2 : 0);
    if (group == 1) name = (neuter(kind) ? "Cirkevné " : "Cirkevná ") + lower_first(kind);
    if (group == 2) name = (neuter(kind) ? "Súkromné " : "Súkromná ") + lower_first(kind);
    if (p.vyujaz == "300") name += " s vyučovacím jazykom maďarským";
    if (p.vyujaz == "400") name += " s vyučovacím jazykom ukrajinským";
    // The register's name field is narrow: long names drop the street, then the town.
    const auto width = static_cast<std::size_t>(
        layout(Part::reg)
            .fields()[static_cast<std::size_t>(layout(Part::reg).col("znazev"))]
            .width);
    for (std::string full :
         {fmt::format("{}, {}, {}", name, p.street, p.town), fmt::format("{}, {}", name, p.town)})
        if (characters(full) <= width) return full;
    // Even the name alone may be too long. The cut falls on the first byte of the character after
    // the last one that fits, so a letter of two bytes is never split.
    std::size_t keep = 0, n = 0;
    for (; keep < name.size(); ++keep) {
        if ((static_cast<unsigned char>(name[keep]) & 0xC0) != 0x80 && n++ == width) break;
    }
    return name.substr(0, keep);
}

// Pupils of a field in one group, year by year, then its derived counts.
FieldRecord build_field(Random& rng, const Field& field, std::string language, std::string postih,
                        int classes, bool ordinary, char formas,
                        std::pair<int, int> special_class = special_school_class) {
    FieldRecord r;
    r.field = &field;
    r.language = std::move(language);
    r.postih = std::move(postih);
    // Any postih but "X" makes the classes small: they are drawn from the special_class band
    // instead of 17 to 30 pupils.
    const bool special_needs = r.postih != "X";
    if (ordinary && formas == 'D' && rng.chance(45)) {
        static const std::array<int, 8> categories = {5, 7, 9, 11, 13, 15, 17, 30};
        // The category is drawn once for the field, so all its years report in the same pair of
        // columns; 30 stands for columns 30 and 31.
        r.category_column = rng.pick(categories);
    }
    for (int y = 1; y <= field.length; ++y) {
        Year& yr = r.years[y];
        int64_t pupils = 0;
        for (int c = 0; c < classes; ++c)
            pupils += special_needs ? rng.between(special_class.first, special_class.second)
                                    : rng.between(17, class_size);
        // External study has no classes to fill; one count replaces whatever was added up above.
        if (formas == 'E') pupils = rng.between(8, 26);
        yr.pupils = pupils;
        // The field's percentage of girls is shifted by up to 8 points, which can pass 100: 40
        // pupils at 95 + 8 percent would give 41 girls, so the result is clamped.
        int64_t girls = pupils * (field.girls + rng.between(-8, 8)) / 100;
        yr.girls = std::clamp<int64_t>(girls, 0, pupils);
        auto [rep, rep_g] =
            part_of(rng, yr.pupils, yr.girls, rng.chance(35) ? rng.between(1, 2 + pupils / 20) : 0);
        yr.repeaters = rep;
        yr.repeater_girls = rep_g;
        if (r.category_column) {
            auto [n, ng] = part_of(rng, yr.pupils, yr.girls, rng.between(0, 1 + pupils / 12));
            yr.integrated = n;
            yr.integrated_girls = ng;
        }
        if (formas == 'D') {
            auto [n, ng] = part_of(rng, yr.pupils, yr.girls, rng.between(0, pupils / 10));
            yr.deprived = n;
            yr.deprived_girls = ng;
        }
    }
    const Year& last = r.years[field.length];
    r.graduates = share(last.pupils, 80, 100, rng);
    // Girls have a percentage of their own and could outnumber the graduates: of 20 pupils, all
    // girls, 80 percent gives 16 graduates while 100 percent gives 20 girls.
    r.graduate_girls = std::min(r.graduates, share(last.girls, 80, 100, rng));
    return r;
}

// Foreign pupils of a day group: a few pupils of some years, drawn from the pupils themselves.
void draw_foreign(Random& rng, Group& group, std::vector<Foreign>& out) {
    // Citizenship is reported for the day form alone, see part_b.
    if (group.formas != 'D') return;
    int entries = static_cast<int>(rng.between(1, 4));
    int weight_total = 0;
    for (const auto& s : states()) weight_total += s.weight;
    for (int e = 0; e < entries; ++e) {
        FieldRecord& f = group.fields[static_cast<std::size_t>(
            rng.between(0, static_cast<int64_t>(group.fields.size()) - 1))];
        int year = static_cast<int>(rng.between(1, f.field->length));
        Year& yr = f.years[year];
        // Two entries may hit the same field and year. Counting only pupils not yet marked foreign
        // keeps the sum within the year's pupils and girls.
        int64_t free_all = yr.pupils - yr.foreign, free_girls = yr.girls - yr.foreign_girls;
        int64_t free_boys = free_all - free_girls;
        int64_t n = std::min<int64_t>(free_all, rng.between(1, 3));
        if (n <= 0) continue;
        // If the free boys do not suffice, the rest must be girls: for 3 foreigners with 2 free
        // boys at least 1 is a girl.
        int64_t girls = rng.between(std::max<int64_t>(0, n - free_boys), std::min(n, free_girls));
        yr.foreign += n;
        yr.foreign_girls += girls;
        int64_t pick = rng.between(0, weight_total - 1);
        const State* state = &states()[1];
        for (const auto& s : states()) {
            if (pick < s.weight) {
                state = &s;
                break;
            }
            pick -= s.weight;
        }
        bool minority = f.language[0] != '2';
        // An entry for the same state, kind, year and language side is added to the earlier one
        // instead of making a second.
        auto same = std::find_if(out.begin(), out.end(), [&](const Foreign& x) {
            return x.state == state->kodpol && x.kind == f.field->druhst && x.year == year &&
                   x.minority_language == minority;
        });
        if (same == out.end()) {
            out.push_back(Foreign{std::string(state->kodpol), std::string(f.field->druhst), year, 0,
                                  0, 0, 0, minority});
            // push_back may move the elements, so the iterator is taken anew.
            same = out.end() - 1;
        }
        same->pupils += n;
        same->girls += girls;
    }
}

// One record per state, kind and year: merge what differs only in the field's language.
std::vector<Foreign> merge_foreign(Random& rng, const std::vector<Foreign>& drawn) {
    // Here the language side is ignored, because part_e writes one record for each state, kind and
    // year.
    std::vector<Foreign> out;
    for (const auto& f : drawn) {
        auto same = std::find_if(out.begin(), out.end(), [&](const Foreign& x) {
            return x.state == f.state && x.kind == f.kind && x.year == f.year;
        });
        if (same == out.end()) {
            out.push_back(f);
        } else {
            same->pupils += f.pupils;
            same->girls += f.girls;
        }
    }
    for (auto& f : out) {
        // Drawn after merging, so that the part refers to the final number of pupils.
        f.part = rng.between(0, f.pupils);
        if (f.part == f.pupils) {
            f.part_girls = f.girls;
        } else {
            // Same bound as in part_of: of 3 pupils with 2 girls, a part of 2 holds at most 1 boy
            // and so at least 1 girl.
            int64_t lo = std::max<int64_t>(0, f.part - (f.pupils - f.girls));
            f.part_girls = rng.between(lo, std::min(f.girls, f.part));
        }
    }
    return out;
}

Profile draw_school(const District& district, int copy, int number, std::uint64_t seed) {
    Profile p;
    p.kodsko = school_code(district.kod, copy, number);
    // The code includes the copy number, so a larger factor adds different schools and leaves the
    // earlier ones as they were.
    Random rng(hash_text(p.kodsko, seed));
    p.district = &district;
    p.kind = &draw_kind(rng);
    p.form = &draw_form(rng, *p.kind);
    p.founder = &draw_founder(rng, *p.form, district);
    p.vyujaz = draw_language(rng, district);
    p.town = std::string(rng.pick(district.towns));
    p.street = fmt::format("{} {}", rng.pick(streets()), rng.between(1, 60));
    // Needs kind, form, language, town and street, so it comes after all of them are drawn.
    p.name = school_name(p);
    p.email = fmt::format("skola{}@edu.sk", p.kodsko);
    p.phone = fmt::format("{}", rng.between(1000000, 9999999));

    const bool special_school =
        p.kind->group == KindGroup::special || p.kind->group == KindGroup::boarding;
    const auto [first_language, second_language] = field_languages_of(p.vyujaz);

    // The day form of ordinary records.
    Group day{'D', false, {}};
    // The pool holds indexes into fields(), not the fields themselves.
    std::vector<int> pool = fields_tagged(p.kind->tags);
    int wanted = 1;
    switch (p.kind->group) {
        case KindGroup::gymnasium:
        case KindGroup::sports:
        case KindGroup::conservatory:
            wanted = static_cast<int>(rng.between(1, 2));
            break;
        case KindGroup::vocational:
            wanted = static_cast<int>(rng.between(2, 6));
            break;
        case KindGroup::special:
        case KindGroup::boarding:
            wanted = static_cast<int>(rng.between(1, 3));
            break;
    }
    // Gymnasia always teach the four-year programme; other fields are drawn without repeats.
    std::vector<int> chosen;
    // Relies on the four-year programme being the first field with the gymnasium's tags.
    if (p.kind->group == KindGroup::gymnasium) chosen.push_back(pool.front());
    // The wish is limited to the pool's size; repeats are refused, so asking for 6 fields from a
    // pool of 4 would never end.
    while (static_cast<int>(chosen.size()) < std::min<int>(wanted, static_cast<int>(pool.size()))) {
        int f = rng.pick(pool);
        if (std::find(chosen.begin(), chosen.end(), f) == chosen.end()) chosen.push_back(f);
    }
    std::string special_postih = special_school ? std::string(rng.pick(disabilities()).kod) : "X";
    // "X" means no special needs and would give a special school classes of ordinary size, so it
    // is replaced.
    if (special_postih == "X") special_postih = "1";
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const Field& field = fields()[static_cast<std::size_t>(chosen[i])];
        // Parallel classes are drawn only for the four-year programme of a gymnasium; other fields
        // get one class a year.
        int classes = field.druhst == "3GX" && p.kind->group == KindGroup::gymnasium
                          ? static_cast<int>(rng.between(1, 4))
                          : 1;
        std::string postih = special_school ? special_postih : "X";
        std::string language = first_language;
        if (!second_language.empty()) {
            // A bilingual school teaches its first field in both languages.
            if (i == 0) {
                // The first field is entered twice, here in the first language and after the if in
                // the second. Each entry has its own pupils and becomes a record of its own in
                // table 11.
                day.fields.push_back(
                    build_field(rng, field, first_language, postih, 1, !special_school, 'D'));
                language = second_language;
            } else if (rng.chance(50)) {
                // The other fields of a bilingual school are taught in one language, either of the
                // two.
                language = second_language;
            }
        }
        day.fields.push_back(
            build_field(rng, field, language, postih, classes, !special_school, 'D'));
    }
    p.groups.push_back(std::move(day));

    if (p.kind->group == KindGroup::vocational) {
        if (rng.chance(8)) {
            Group special{'D', true, {}};
            // The special class is a second day group, told apart from the first by its special
            // flag. It passes ordinary = false, so its pupils are not counted as integrated as
            // well.
            auto classes_pool = fields_tagged("p");
            const Field& field = fields()[static_cast<std::size_t>(rng.pick(classes_pool))];
            std::string postih(disabilities()[static_cast<std::size_t>(rng.between(1, 4))].kod);
            special.fields.push_back(build_field(rng, field, first_language, postih, 1, false, 'D',
                                                 special_class_of_ordinary_school));
            p.groups.push_back(std::move(special));
        }
        if (rng.chance(16)) {
            Group external{'E', false, {}};
            auto ext_pool = fields_tagged("e");
            const Field& field = fields()[static_cast<std::size_t>(rng.pick(ext_pool))];
            // formas 'E' makes build_field draw one count for each year and leave integration and
            // deprivation at 0.
            external.fields.push_back(build_field(rng, field, first_language, "X", 1, true, 'E'));
            if (!second_language.empty())
                external.fields.push_back(
                    build_field(rng, field, second_language, "X", 1, true, 'E'));
            p.groups.push_back(std::move(external));
        }
    }
    int foreign_chance = district.kod[0] == '1' || district.kod == "802" ? 55 : 25;
    // Taken by reference, because draw_foreign also writes the foreign counts into the years of
    // the group's fields.
    for (auto& g : p.groups) {
        if (!rng.chance(foreign_chance)) continue;
        std::vector<Foreign> drawn;
        draw_foreign(rng, g, drawn);
        g.foreign = merge_foreign(rng, drawn);
    }
    return p;
}

// ---------------------------------------------------------------------------------------------
// From the profile to the records of every table.

struct Builder {
    // Reads the profile and fills the school's records. The methods depend on their order: part_b
    // gives part_a its number of classes and leaves day_learners_07 for part_f, and header reads
    // table 02 from the finished record of part A. The first four members are set by position in
    // build_school.
    const Profile& p;
    SchoolData& s;
    std::string rok;
    Random rng;

    int64_t total_pupils() const {
        int64_t n = 0;
        for (const auto& g : p.groups)
            for (const auto& f : g.fields)
                for (int y = 1; y <= f.field->length; ++y) n += f.years[y].pupils;
        return n;
    }
    bool has_special() const {
        return std::any_of(p.groups.begin(), p.groups.end(),
                           [](const Group& g) { return g.special; });
    }
    // Pupils with practice: those of every field but the gymnasia's kinds.
    bool has_practice() const {
        for (const auto& g : p.groups)
            for (const auto& f : g.fields)
                if (!three_g(f.field->druhst))
                    for (int y = 1; y <= f.field->length; ++y)
                        if (f.years[y].pupils > 0) return true;
        return false;
    }
    bool has_form(char formas) const {
        return std::any_of(p.groups.begin(), p.groups.end(),
                           [&](const Group& g) { return g.formas == formas; });
    }

    Record& keyed(Part part, const Group& g) {
        // The two key fields are set in one place, so that the records of a group carry the same
        // key in every table.
        Record& r = s.add(part, rok);
        set(part, r, "formas", std::string(1, g.formas));
        set(part, r, "special", int64_t{g.special});
        return r;
    }

    void reg() {
        // The register and the header take founder, district, kind, language, form, name and
        // address from the same profile, so they agree unless a fault changes one of them.
        Record& r = s.add(Part::reg, rok);
        const Part P = Part::reg;
        set(P, r, "icoz", std::string(p.founder->ico));
        set(P, r, "icrkoko", std::string(p.district->kod));
        set(P, r, "druhsk", std::string(p.kind->kod));
        set(P, r, "vyujaz", p.vyujaz);
        set(P, r, "formaz", std::string(p.form->kod));
        set(P, r, "zriadz", std::string(p.form->zriadz));
        set(P, r, "pozn", std::string("1"));
        set(P, r, "znazev", p.name);
        set(P, r, "adrobe", p.town);
        set(P, r, "adruli", p.street);
        set(P, r, "psc", std::string(p.district->psc));
        set(P, r, "cistfs", std::string(region_of_district(p.district->kod).phone_prefix));
        set(P, r, "cistel", p.phone);
        set(P, r, "email", p.email);
    }

    void header(const Record& a) {
        const Part P = Part::bqn_01;
        Record& r = s.add(P, rok);
        set(P, r, "mesiac", std::string("09"));
        set(P, r, "icoz", std::string(p.founder->ico));
        set(P, r, "icrkoko", std::string(p.district->kod));
        set(P, r, "druhsk", std::string(p.kind->kod));
        set(P, r, "vyujaz", p.vyujaz);
        set(P, r, "formaz", std::string(p.form->kod));
        set(P, r, "zriadz", std::string(p.form->zriadz));
        set(P, r, "znazevo", p.name);
        set(P, r, "psco", std::string(p.district->psc));
        set(P, r, "adrobeo", p.town);
        set(P, r, "adrulio", p.street);
        set(P, r, "cistelo", p.phone);
        set(P, r, "emailo", p.email);
        set(P, r, "tmenop1o", std::string("riaditeľ školy"));
        set(P, r, "formas1", int64_t{has_form('D')});
        set(P, r, "formas2", int64_t{has_form('E')});
        for (int row = 1; row <= 3; ++row) {
            // Rows 1 to 3 of table 02 set the flags formas3 to formas5. Columns 2 and 5 are the
            // second numbers of the two triples, and part_a draws them as at least 1, so they are
            // zero only when the triple is empty.
            bool on = cell(Part::bqn_01a, a, 2, row, 2) + cell(Part::bqn_01a, a, 2, row, 5) != 0;
            set(P, r, fmt::format("formas{}", row + 2), int64_t{on});
        }
        set(P, r, "special", int64_t{has_special()});
    }

    // Staff, table 02 and 03, classrooms and table 06.
    void part_a(int64_t classes) {
        const Part P = Part::bqn_01a;
        Record& r = s.add(P, rok);
        const int64_t pupils = total_pupils();
        // The kind's code is compared as text, which works like a number while all codes have
        // three digits.
        const bool special_staff = has_special() || p.kind->kod > std::string_view("500");
        const int64_t teachers = std::max<int64_t>(5, pupils / 11);
        // n[row] is the staff in a row of table 01. With 22 teachers rows 3, 4 and 5 hold 16, 3
        // and 3, so row 2 is 22 again; rows 7 and 8 hold 3 and 1, and row 6 is 4.
        std::array<int64_t, 15> n{};
        n[3] = teachers * 3 / 4;
        n[4] = std::max<int64_t>(1, teachers / 7);
        n[5] = std::max<int64_t>(0, teachers - n[3] - n[4]);
        n[2] = n[3] + n[4] + n[5];
        n[7] = teachers / 6;
        n[8] = std::max<int64_t>(1, teachers / 20);
        n[6] = n[7] + n[8];
        n[1] = teachers * 3 / 2;
        n[9] = rng.between(0, 3);
        // Teachers of practice exactly where pupils have practice (columns 23 and 24).
        const int64_t practice_teachers = rng.between(0, teachers / 10);
        n[10] = has_practice() ? std::max<int64_t>(1, practice_teachers) : 0;
        n[11] = rng.between(0, 2);
        for (int row = 12; row <= 14; ++row) n[row] = rng.between(0, 1 + teachers / 8);
        std::array<std::array<int64_t, 5>, 15> t{};
        for (int row = 1; row <= 14; ++row) {
            // Rows 2 and 6 are sums. They are added up below from the finished rows, since
            // rounding each percentage separately would not give matching sums.
            if (row == 2 || row == 6) continue;
            t[row][1] = n[row];
            t[row][2] = n[row] * rng.between(60, 80) / 100;
            if (n[row] > 0 && t[row][2] == 0) t[row][2] = n[row] > 3 ? 1 : 0;
            if (special_staff) {
                t[row][3] = n[row] * rng.between(10, 40) / 100;
                t[row][4] = t[row][3] * rng.between(50, 90) / 100;
            }
        }
        for (int c = 1; c <= 4; ++c) {
            t[2][c] = t[3][c] + t[4][c] + t[5][c];
            t[6][c] = t[7][c] + t[8][c];
        }
        for (int row = 1; row <= 14; ++row)
            for (int c = 1; c <= 4; ++c) set_cell(P, r, 1, row, c, t[row][c]);

        // Table 02: two triples per row; the second of each triple differs from a non-zero first.
        std::array<std::array<int64_t, 7>, 4> two{};
        for (int row = 1; row <= 3; ++row) {
            for (int half = 0; half < 2; ++half) {
                int chance = row == 1 ? (half == 0 ? 70 : 30) : 20;
                // In row 2 the second triple is filled only for kinds whose code begins with 33.
                if (row == 2 && half == 1) chance = p.kind->kod.substr(0, 2) == "33" ? 80 : 0;
                if (!rng.chance(chance)) continue;
                int64_t first = rng.between(4, 60);
                // At most first - 1, which keeps the two numbers different; the third number then
                // lies within the second.
                int64_t second = rng.between(1, first - 1);
                two[row][1 + 3 * half] = first;
                two[row][2 + 3 * half] = second;
                two[row][3 + 3 * half] = rng.between(0, second);
            }
        }
        for (int row = 1; row <= 3; ++row)
            for (int c = 1; c <= 6; ++c) set_cell(P, r, 2, row, c, two[row][c]);

        // Table 03 splits its total row, which repeats eight cells of table 02.
        const std::array<int64_t, 9> total = {0,         two[1][2], two[1][3], two[1][5], two[1][6],
                                              two[2][2], two[2][3], two[2][5], two[2][6]};
        // Pair 0 is cells 1 and 2 of the total row, pair 3 is cells 7 and 8. Each pair is a second
        // and a third number from table 02, so the part never exceeds its whole, as split_pair
        // requires.
        for (int pair = 0; pair < 4; ++pair) {
            auto rows = split_pair(rng, total[1 + 2 * pair], total[2 + 2 * pair], 18);
            for (int row = 1; row <= 18; ++row) {
                set_cell(P, r, 3, row, 1 + 2 * pair, rows[row - 1].first);
                set_cell(P, r, 3, row, 2 + 2 * pair, rows[row - 1].second);
            }
            // Row 19 takes the totals themselves, which the 18 rows above add up to.
            set_cell(P, r, 3, 19, 1 + 2 * pair, total[1 + 2 * pair]);
            set_cell(P, r, 3, 19, 2 + 2 * pair, total[2 + 2 * pair]);
        }

        // Classrooms: a school with a second shift has no more usable rooms than day classes,
        // and never fewer rooms than its classes and second-shift classes together.
        const int64_t spare = rng.between(2, 8);
        const int64_t rooms = classes + spare;
        set_cell(P, r, 5, 1, 1, rooms);
        set_cell(P, r, 5, 2, 1, rng.between(0, rooms / 4));
        const int64_t unusable = rng.between(0, rooms / 2);
        // Limited by the spare rooms, so that rooms is at least classes + shift.
        const int64_t shift = rng.chance(40) ? std::min(spare, rng.between(1, 4)) : 0;
        // With 20 classes and 5 spare rooms there are 25 rooms; at least 5 unusable ones leave no
        // more than the 20 that the day classes need.
        set_cell(P, r, 5, 3, 1, shift ? std::max(unusable, spare) : unusable);
        set_cell(P, r, 5, 4, 1, shift);
        set_cell(P, r, 5, 5, 1, shift ? rng.between(1, 3) : 0);

        // Table 06: pairs both zero or both filled, with plausible ratios.
        if (rng.chance(55)) {
            // The second number is larger than the first. If the table is not drawn, none of its
            // six cells is set, so the pairs stay consistent.
            int64_t first = rng.between(1, 3), second = first + rng.between(1, 2);
            int64_t per_first = rng.between(150, 900), per_second = rng.between(150, 900);
            int64_t v3 = first * per_first, v4 = second * per_second;
            if (v3 == v4) v4 += 1;
            int64_t v5 = rng.between(1, 5);
            set_cell(P, r, 6, 1, 1, first);
            set_cell(P, r, 6, 2, 1, second);
            set_cell(P, r, 6, 3, 1, v3);
            set_cell(P, r, 6, 4, 1, v4);
            set_cell(P, r, 6, 5, 1, v5);
            set_cell(P, r, 6, 6, 1, v5 * rng.between(5, 13));
        }
    }

    // Table 11: the field records and the school total record of each group.
    void part_c() {
        const Part P = Part::bqn_01c;
        for (const auto& g : p.groups) {
            std::array<std::array<int64_t, 35>, 10> total{};
            for (const auto& f : g.fields) {
                std::array<std::array<int64_t, 35>, 10> c{};
                for (int y = 1; y <= f.field->length; ++y) {
                    const Year& yr = f.years[y];
                    // Row 1 is the sum, so year 1 stands in row 2 and year 8 in row 9.
                    auto& row = c[1 + y];
                    row[1] = yr.pupils;
                    row[2] = yr.girls;
                    row[3] = yr.repeaters;
                    row[4] = yr.repeater_girls;
                    if (f.category_column) {
                        row[f.category_column] = yr.integrated;
                        row[f.category_column + 1] = yr.integrated_girls;
                    }
                    row[32] = yr.deprived;
                    row[33] = yr.deprived_girls;
                }
                // Columns 19 to 29 are left out of the sum; they have no figures by year, and
                // those in use are set directly in row 1 below.
                for (int y = 2; y <= 9; ++y)
                    for (int col = 1; col <= 34; ++col)
                        if (col <= 18 || col >= 30) c[1][col] += c[y][col];
                // New first-year pupils are those who do not repeat: 28 pupils with 2 repeaters
                // give 26. part_d computes NOVO in the same way.
                c[1][19] = f.years[1].pupils - f.years[1].repeaters;
                c[1][20] = f.years[1].girls - f.years[1].repeater_girls;
                c[1][21] = f.graduates;
                c[1][22] = f.graduate_girls;
                const int64_t all = c[1][1];
                // Pupils of the 3G kinds go to column 28 and all others are divided between 23 and
                // 24. The larger share is the remainder, so nothing is lost in rounding: 90 gives
                // 22 and 68.
                if (three_g(f.field->druhst)) {
                    c[1][28] = all;
                } else {
                    c[1][24] = all / 4;
                    c[1][23] = all - c[1][24];
                }
                c[1][29] = all / 10;

                Record& r = keyed(P, g);
                set(P, r, "p1100_a", std::string(f.field->kod));
                set(P, r, "p1100_b", std::string(f.field->nazov));
                set(P, r, "p1100_c", std::string(f.field->druhst));
                set(P, r, "p1100_d", std::to_string(f.field->length));
                set(P, r, "p1100_e", f.language);
                set(P, r, "postih", f.postih);
                write_11(r, c);
                // Adds up the finished records, sum row included, so the total record matches them
                // in every cell.
                for (int row = 1; row <= 9; ++row)
                    for (int col = 1; col <= 34; ++col) total[row][col] += c[row][col];
            }
            // The total record comes after the group's fields. Its field code of seven x is what
            // the fault selectors look for.
            Record& r = keyed(P, g);
            set(P, r, "p1100_a", std::string("xxxxxxx"));
            set(P, r, "p1100_b", std::string("spolu"));
            set(P, r, "p1100_c", std::string("xxx"));
            set(P, r, "p1100_d", std::string("x"));
            set(P, r, "p1100_e", std::string("xx"));
            set(P, r, "postih", std::string("X"));
            write_11(r, total);
        }
    }

    void write_11(Record& r, const std::array<std::array<int64_t, 35>, 10>& c) {
        const Layout& l = layout(Part::bqn_01c);
        for (int row = 1; row <= 9; ++row)
            for (int col = 1; col <= 34; ++col) {
                // A negative index means that the layout has no such cell; its value is dropped.
                int i = l.cell(11, row, col);
                if (i >= 0) r.values[i] = c[row][col];
            }
    }

    // Table 12: per group and kind of study, the categories with their ages.
    void part_d() {
        const Part P = Part::bqn_01d;
        const Layout& l = layout(P);
        for (const auto& g : p.groups) {
            // Fields of one kind are reported together, so each kind is listed once, in the order
            // of its first field.
            std::vector<std::string_view> kinds;
            for (const auto& f : g.fields)
                if (std::find(kinds.begin(), kinds.end(), f.field->druhst) == kinds.end())
                    kinds.push_back(f.field->druhst);
            for (std::string_view kind : kinds) {
                auto [lo, hi] = lower_years(kind);
                struct Category {
                    // Indexed by the row of the age table; rows 1 to 24 are filled.
                    std::string_view kto;
                    std::array<int64_t, 26> all{}, girls{};
                };
                std::vector<Category> cats;
                auto add_to = [&](std::string_view kto, int row, int64_t n, int64_t ng) {
                    auto it = std::find_if(cats.begin(), cats.end(),
                                           [&](const Category& c) { return c.kto == kto; });
                    if (it == cats.end()) {
                        cats.push_back(Category{kto, {}, {}});
                        it = cats.end() - 1;
                    }
                    it->all[row] += n;
                    it->girls[row] += ng;
                };
                // Listing the categories beforehand fixes the order of their records. Those that
                // stay empty are dropped below.
                for (std::string_view kto :
                     {"STUD", "ST14", "ST58", "INTG", "IN14", "IN58", "NOVO", "ABSO"})
                    cats.push_back(Category{kto, {}, {}});
                for (const auto& f : g.fields) {
                    if (f.field->druhst != kind) continue;
                    for (int y = 1; y <= f.field->length; ++y) {
                        const Year& yr = f.years[y];
                        int row = age_row(kind, y);
                        add_to("STUD", row, yr.pupils, yr.girls);
                        add_to("INTG", row, yr.integrated, yr.integrated_girls);
                        // Only kinds with lower years are split: for 3G8, years 1 to 4 go to ST14
                        // and IN14 and years 5 to 8 to ST58 and IN58. Together they repeat STUD
                        // and INTG.
                        if (lo > 0) {
                            bool lower = y >= lo && y <= hi;
                            add_to(lower ? "ST14" : "ST58", row, yr.pupils, yr.girls);
                            add_to(lower ? "IN14" : "IN58", row, yr.integrated,
                                   yr.integrated_girls);
                        }
                    }
                    add_to("NOVO", age_row(kind, 1), f.years[1].pupils - f.years[1].repeaters,
                           f.years[1].girls - f.years[1].repeater_girls);
                    // The same numbers as columns 21 and 22 of table 11.
                    add_to("ABSO", graduate_row(kind, f.field->length), f.graduates,
                           f.graduate_girls);
                }
                for (auto& cat : cats) {
                    int64_t sum = 0, sum_girls = 0;
                    for (int row = 1; row <= 24; ++row) {
                        sum += cat.all[row];
                        sum_girls += cat.girls[row];
                    }
                    // A category without pupils gets no record, for instance ST14 for a kind that
                    // has no lower years.
                    if (sum == 0) continue;
                    Record& r = keyed(P, g);
                    set(P, r, "p1200_a", std::string(kind));
                    set(P, r, "kto", std::string(cat.kto));
                    // Column 98 holds all pupils and 99 the girls; row 25 takes the sums. The
                    // indexes are used untested, so the layout must have all these cells.
                    for (int row = 1; row <= 24; ++row) {
                        r.values[l.cell(12, row, 98)] = cat.all[row];
                        r.values[l.cell(12, row, 99)] = cat.girls[row];
                    }
                    r.values[l.cell(12, 25, 98)] = sum;
                    r.values[l.cell(12, 25, 99)] = sum_girls;
                }
            }
        }
    }

    // Part B: classes, foreign languages, citizenship and the foreigners' total row.
    int64_t day_learners_07 = 0;  // day-form column 07 of table 08's total row

    int64_t part_b() {
        const Part P = Part::bqn_01b;
        // Classes of all day groups, the special one included; part_a derives the number of
        // classrooms from them.
        int64_t day_classes = 0;
        for (const auto& g : p.groups) {
            Record& r = keyed(P, g);
            // Pupils by classes row and year, all and in fields not taught in Slovak.
            std::array<std::array<int64_t, 9>, 14> pupils{}, minority{};
            // Fields that share a row are pooled by year before the division into classes, so two
            // fields with 15 pupils each make one class of 30.
            for (const auto& f : g.fields) {
                int row = classes_row(f.field->druhst, f.field->length);
                for (int y = 1; y <= f.field->length; ++y) {
                    pupils[row][y] += f.years[y].pupils;
                    if (f.language[0] != '2') minority[row][y] += f.years[y].pupils;
                }
            }
            const bool special_school =
                p.kind->group == KindGroup::special || p.kind->group == KindGroup::boarding;
            const int64_t size = special_school ? special_school_class_size : class_size;
            // Rounds up: 60 pupils at 30 make 2 classes, 61 make 3.
            auto classes_for = [size](int64_t n) { return (n + size - 1) / size; };
            std::array<std::array<int64_t, 11>, 14> t{};
            for (int row = 1; row <= 11; ++row)
                for (int y = 1; y <= 8; ++y) {
                    int64_t all = classes_for(pupils[row][y]);
                    int64_t other = std::min(all, classes_for(minority[row][y]));
                    // External classes go straight to row 12. Day classes go to the row of their
                    // kind, and are added to the sums in row 12 and, for minority languages, in
                    // row 13.
                    int target = g.formas == 'E' ? 12 : row;
                    t[target][y] += all;
                    t[target][10] += other;
                    if (g.formas == 'D') t[13][y] += other;
                    if (g.formas == 'D') t[12][y] += all;
                    if (g.formas == 'D') t[12][10] += other;
                }
            // Column 9 is the sum of the years; column 10, the classes with a minority language,
            // is not part of it.
            for (int row = 1; row <= 13; ++row) {
                for (int y = 1; y <= 8; ++y) t[row][9] += t[row][y];
            }
            if (g.formas == 'D') day_classes += t[12][9];
            const Layout& l = layout(P);
            for (int row = 1; row <= 13; ++row)
                for (int col = 1; col <= 10; ++col) {
                    // A negative index marks a crossed-out cell. Classes there mean that the
                    // kind's row and the year do not go together, so the run stops instead of
                    // losing them as write_11 does.
                    int i = l.cell(7, row, col);
                    if (i >= 0)
                        r.values[i] = t[row][col];
                    else if (t[row][col] != 0)
                        throw std::logic_error(
                            fmt::format("classes in a crossed-out cell p07{:02}_{:02}", row, col));
                }
            if (g.formas == 'E') continue;  // tables 08 to 10 belong to the day form

            // Table 08 by rows of kinds and years.
            std::array<int64_t, 13> learners{};
            for (const auto& f : g.fields)
                for (int y = 1; y <= f.field->length; ++y)
                    learners[language_row(f.field->druhst, f.field->length, y)] +=
                        f.years[y].pupils;
            std::array<std::array<int64_t, 10>, 13> e{};
            // Lowest and highest percentage of a row's pupils learning the languages of columns 1
            // to 7. The percentages overlap, because a pupil may learn more than one language.
            static const std::array<std::pair<int, int>, 7> languages = {
                {{90, 99}, {25, 45}, {2, 8}, {1, 5}, {1, 4}, {0, 2}, {0, 1}}};
            for (int row = 1; row <= 11; ++row) {
                int64_t n = learners[row];
                if (n == 0) continue;
                if (row != 11) {
                    for (int c = 0; c < 7; ++c)
                        e[row][1 + c] =
                            n * rng.between(languages[c].first, languages[c].second) / 100;
                }
                // Column 8 holds the pupils outside column 1. In row 11 no languages are drawn, so
                // all its pupils land here.
                e[row][8] = n - e[row][1];
                if (row == 2) {
                    // The upper years of gymnasia learn two languages each: every pupil the
                    // first, and the others together at least as many as there are pupils.
                    e[row][1] = n;
                    e[row][8] = 0;
                    int64_t others = 0;
                    for (int c = 3; c <= 7; ++c) others += e[row][c];
                    // With 60 pupils and 8 in columns 3 to 7, column 2 is raised to at least 52,
                    // so that the second languages reach 60.
                    e[row][2] = std::max(e[row][2], n - others);
                }
                for (int c = 1; c <= 8; ++c) e[row][9] += e[row][c];
                // Row 12 sums the rows, column 9 included.
                for (int c = 1; c <= 9; ++c) e[12][c] += e[row][c];
            }
            for (int row = 1; row <= 12; ++row)
                for (int c = 1; c <= 9; ++c) set_cell(P, r, 8, row, c, e[row][c]);
            // Added up rather than set, since an ordinary and a special day group may both
            // contribute. part_f later divides the sum.
            day_learners_07 += e[12][7];

            // Tables 09 and 10: the pupils who are not foreigners and the foreigners.
            int64_t all = 0, minority_all = 0, foreign = 0, foreign_girls = 0, foreign_minority = 0;
            for (const auto& f : g.fields)
                for (int y = 1; y <= f.field->length; ++y) {
                    all += f.years[y].pupils;
                    foreign += f.years[y].foreign;
                    foreign_girls += f.years[y].foreign_girls;
                    if (f.language[0] != '2') {
                        minority_all += f.years[y].pupils;
                        foreign_minority += f.years[y].foreign;
                    }
                }
            // g.foreign was collected from the same draws as the years' foreign counts, so this
            // total row agrees with the records of part_e.
            int64_t part_all = 0, part_girls = 0;
            for (const auto& fo : g.foreign) {
                part_all += fo.part;
                part_girls += fo.part_girls;
            }
            // Foreigners are taken out of both numbers. Those of a field never exceed its pupils,
            // so native_minority stays within native and split_pair can divide the pair.
            int64_t native = all - foreign, native_minority = minority_all - foreign_minority;
            auto rows = split_pair(rng, native, native_minority, 9);
            for (int row = 1; row <= 9; ++row) {
                set_cell(P, r, 9, row, 1, rows[row - 1].first);
                set_cell(P, r, 9, row, 2, rows[row - 1].second);
            }
            set_cell(P, r, 9, 10, 1, native);
            set_cell(P, r, 9, 10, 2, native_minority);
            set_cell(P, r, 10, 0, 1, foreign);
            set_cell(P, r, 10, 0, 2, foreign_girls);
            set_cell(P, r, 10, 0, 3, part_all);
            set_cell(P, r, 10, 0, 4, part_girls);
            set_cell(P, r, 10, 0, 5, foreign_minority);
        }
        return day_classes;
    }

    void part_e() {
        const Part P = Part::bqn_01e;
        for (const auto& g : p.groups) {
            for (const auto& fo : g.foreign) {
                Record& r = keyed(P, g);
                const State* state = nullptr;
                // The state's code was drawn from this same list, so the search finds it; the
                // record needs its name as well.
                for (const auto& st : states())
                    if (st.kodpol == fo.state) state = &st;
                set(P, r, "p1000_a", fo.state);
                set(P, r, "p1000_b", std::string(state->snaz23));
                set(P, r, "p1000_c", fo.kind);
                set(P, r, "p1000_d", std::to_string(fo.year));
                set_cell(P, r, 10, 0, 1, fo.pupils);
                set_cell(P, r, 10, 0, 2, fo.girls);
                set_cell(P, r, 10, 0, 3, fo.part);
                set_cell(P, r, 10, 0, 4, fo.part_girls);
            }
        }
    }

    void part_f() {
        const Part P = Part::bqn_01f;
        Record& r = s.add(P, rok);
        // The record is added before this test, so part F has one record for the school either
        // way.
        if (!has_form('D')) return;
        std::array<int64_t, 19> rows{};
        for (int row = 1; row <= 18; ++row)
            rows[static_cast<std::size_t>(row)] = rng.between(0, 12);
        // Rows 0401 to 0407 hold something wherever there are first-year pupils; rows 0408 to
        // 0416 split the day learners of column 07 of table 08.
        if (std::all_of(rows.begin() + 1, rows.begin() + 8, [](int64_t v) { return v == 0; }))
            rows[1] = 1;
        int64_t left = day_learners_07;
        for (int row = 8; row <= 16; ++row) {
            // Each row takes a random piece of what is left and row 16 takes the rest, so rows 8
            // to 16 add up to day_learners_07. The values drawn for them above are replaced.
            rows[static_cast<std::size_t>(row)] = row == 16 ? left : rng.between(0, left);
            left -= rows[static_cast<std::size_t>(row)];
        }
        for (int row = 1; row <= 18; ++row)
            set_cell(P, r, 4, row, 1, rows[static_cast<std::size_t>(row)]);
        // Comes after the loop, which would overwrite it; for this kind row 17 must not be 0.
        if (p.kind->kod == "487") set_cell(P, r, 4, 17, 1, rng.between(1, 12));
    }
};

SchoolData build_school(const Profile& p, const std::string& rok, std::uint64_t seed) {
    SchoolData s;
    s.kodsko = p.kodsko;
    // The changed seed gives the tables a random sequence other than the one draw_school used for
    // the same code.
    Builder b{p, s, rok, Random(hash_text(p.kodsko, seed ^ 0x5eed))};
    b.reg();
    b.part_c();
    b.part_d();
    b.part_e();
    // part_b has to run before part_a and part_f, and part_a before header. The other calls could
    // change places only at the price of different random figures.
    int64_t classes = b.part_b();
    b.part_a(classes);
    b.header(s.records(Part::bqn_01a).front());
    b.part_f();
    return s;
}

// ---------------------------------------------------------------------------------------------

template <class Fill>
void write_list(const fs::path& file, std::string_view list, Fill fill) {
    auto defs = code_list_fields(list);
    Layout l(defs);
    DbfWriter w(file, defs, CodePage::cp1250);
    auto add = [&](std::initializer_list<std::pair<std::string_view, std::string>> values) {
        Row row = l.blank_row();
        // A name that the list does not have is skipped, and a column that is not named stays
        // blank.
        for (const auto& [name, value] : values)
            if (l.has(name)) row[static_cast<std::size_t>(l.col(name))] = value;
        w.add(row);
    };
    fill(add);
    w.close();
}

// A code list of codes and names alone.
template <class Items>
void write_named_codes(const fs::path& dir, std::string_view list, const Items& items) {
    write_list(dir / (std::string(list) + ".dbf"), list, [&](auto add) {
        for (const auto& i : items)
            add({{"kod", std::string(i.kod)}, {"nazov", std::string(i.nazov)}});
    });
}

void write_code_lists(const fs::path& dir, const std::vector<const SchoolData*>& components) {
    write_list(dir / "zriadova.dbf", "zriadova", [](auto add) {
        for (const auto& f : founders())
            add({{"ico", std::string(f.ico)}, {"naz44", std::string(f.naz44)}});
    });
    write_named_codes(dir, "icrkoko", districts());
    write_named_codes(dir, "druhsk", school_kinds());
    write_named_codes(dir, "vyujaz", school_languages());
    write_named_codes(dir, "zriadz", founder_types());
    write_named_codes(dir, "forma", founder_forms());
    write_list(dir / "dlzkast.dbf", "dlzkast", [](auto add) {
        for (int i = 1; i <= 8; ++i)
            add({{"kod", std::to_string(i)}, {"nazov", fmt::format("{}-ročné", i)}});
    });
    write_named_codes(dir, "druhst", kinds_of_study());
    write_list(dir / "jazykst.dbf", "jazykst", [](auto add) {
        for (const auto& j : field_languages())
            add({{"kod", std::string(j.kod)},
                 {"nazov", std::string(j.nazov)},
                 {"skratka", std::string(j.skratka)}});
    });
    write_list(dir / "odborst.dbf", "odborst", [](auto add) {
        std::vector<std::string_view> seen;
        for (const auto& f : fields()) {
            // A field code may appear several times in fields(), for example with different
            // lengths. The code list takes the first entry only.
            if (std::find(seen.begin(), seen.end(), f.kod) != seen.end()) continue;
            seen.push_back(f.kod);
            std::string group(f.kod.substr(0, 2));
            add({{"kod", std::string(f.kod)},
                 {"nazov", std::string(f.nazov)},
                 {"kod_s", group},
                 {"nazov_s", std::string(study_group_name(group))},
                 {"i_sp", std::string(f.tag == 'x' ? "Z" : "")}});
        }
    });
    write_list(dir / "postih.dbf", "postih", [](auto add) {
        for (const auto& d : disabilities())
            add({{"kod", std::string(d.kod)},
                 {"nazov", std::string(d.nazov)},
                 {"skratka", std::string(d.skratka)}});
    });
    write_list(dir / "STATY.DBF", "staty", [](auto add) {
        for (const auto& s : states())
            add({{"KODPOL", std::string(s.kodpol)}, {"snaz23", std::string(s.snaz23)}});
    });
    write_list(dir / "sucasti.dbf", "sucasti", [&](auto add) {
        int n = 0;
        for (const SchoolData* s : components) {
            const auto& reg = s->records(Part::reg);
            // A planted fault may have removed the school from the register; it then has no
            // address to copy and gets no component.
            if (reg.empty()) continue;
            const Record& r = reg.front();
            // The component's code is the school's with the first digit replaced by 9: 101000007
            // becomes 901000007.
            add({{"kodsko", fmt::format("9{}", s->kodsko.substr(1))},
                 {"znazev", fmt::format("Elokované pracovisko {}", ++n)},
                 {"adrobe", platform::table::as_text(get(Part::reg, r, "adrobe"))},
                 {"adruli", platform::table::as_text(get(Part::reg, r, "adruli"))},
                 {"kodskom", s->kodsko}});
        }
    });
}

int write_catalogue(const fs::path& file) {
    int rows = 0;
    write_list(file, "qez_01", [&](auto add) {
        // If the catalogue is empty, the table is still written, with no rows, and the result is
        // 0.
        std::string_view tsv = qez_01_tsv();
        while (!tsv.empty()) {
            auto end = tsv.find('\n');
            std::string_view line = tsv.substr(0, end);
            tsv = end == std::string_view::npos ? std::string_view() : tsv.substr(end + 1);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            auto tab = line.find('\t');
            // Only lines with a tab are entries: the code stands before the first tab and the name
            // after it. Other lines are neither written nor counted.
            if (line.empty() || tab == std::string_view::npos) continue;
            add({{"kod", std::string(line.substr(0, tab))},
                 {"nazov", std::string(line.substr(tab + 1))}});
            ++rows;
        }
    });
    return rows;
}

}  // namespace

std::string school_code(std::string_view district, int copy, int number) {
    // District 101, copy 0 and number 7 give "101000007". The length stays fixed while the copy
    // has at most two digits and the number at most four.
    return fmt::format("{}{:02}{:04}", district, copy, number);
}

std::string this_year() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // localtime returns a pointer to shared storage, so the value is copied at once.
    std::tm local = *std::localtime(&now);
    return std::to_string(1900 + local.tm_year);
}

Summary write_folder(const fs::path& folder, const Options& options) {
    // The copy number takes two digits in the school code, which the upper limit respects.
    if (options.factor < 1 || options.factor > 99)
        throw std::invalid_argument("the size factor must lie between 1 and 99");
    const std::string rok = options.year.empty() ? this_year() : options.year;
    fs::create_directories(folder);
    const fs::path ciselnik = folder / FileNames::ciselnik;
    fs::create_directories(ciselnik);
    for (const char* sub : {"SUMARE", "PREHLADY", "JEDNOTKY", "CHYBOVE", "PUBLIKACIE"})
        fs::create_directories(folder / "VYSTUPY" / sub);

    // Planted faults by school, in the order of the list.
    std::multimap<std::string, PlantedFault> planted;
    // A multimap keeps entries with equal keys in the order of insertion, so several faults of one
    // school are applied in the order of the list.
    for (auto& f : parse_planted(planted_faults_tsv())) planted.emplace(f.kodsko, f);

    // The order must follow the Part enumeration, because writers[i] is used for school.parts[i]
    // below. The register has to come first: the count of records leaves out index 0.
    const std::array<std::pair<Part, const char*>, 8> files = {{
        {Part::reg, nullptr},
        {Part::bqn_01, FileNames::bqn_01},
        {Part::bqn_01a, FileNames::bqn_01a},
        {Part::bqn_01b, FileNames::bqn_01b},
        {Part::bqn_01c, FileNames::bqn_01c},
        {Part::bqn_01d, FileNames::bqn_01d},
        {Part::bqn_01e, FileNames::bqn_01e},
        {Part::bqn_01f, FileNames::bqn_01f},
    }};
    std::vector<std::unique_ptr<DbfWriter>> writers;
    for (const auto& [part, name] : files) {
        fs::path file = part == Part::reg ? ciselnik / FileNames::reg : folder / name;
        writers.push_back(
            std::make_unique<DbfWriter>(file, layout(part).fields(), CodePage::cp1250));
    }

    Summary summary;
    std::vector<SchoolData> with_components;
    std::size_t applied = 0;
    for (int copy = 0; copy < options.factor; ++copy) {
        for (const auto& district : districts()) {
            for (int number = 1; number <= district.schools; ++number) {
                Profile profile = draw_school(district, copy, number, options.seed);
                SchoolData school = build_school(profile, rok, options.seed);
                auto [from, to] = planted.equal_range(school.kodsko);
                // Counts the list entries that found their school, for the check after the loop.
                for (auto it = from; it != to; ++it, ++applied) apply_fault(school, it->second);
                for (std::size_t i = 0; i < part_count; ++i) {
                    for (const Record& r : school.parts[i]) {
                        writers[i]->add(r.values, r.deleted);
                        // Deleted copies are written to the table but not counted.
                        if (i > 0 && !r.deleted) ++summary.records;
                    }
                }
                ++summary.schools;
                // Picks numbers 7, 30, 53 and so on in a district, up to 40 schools in all. The
                // records are already written, so the school can be moved away.
                if (number % 23 == 7 && with_components.size() < 40)
                    with_components.push_back(std::move(school));
            }
        }
    }
    // Which codes exist is known only after all schools are built, so a wrong code is reported
    // after the records have been passed to the writers.
    if (applied != planted.size())
        throw std::invalid_argument(
            "planted_faults.tsv names a school code that the country does not have");
    for (auto& w : writers) w->close();

    std::vector<const SchoolData*> components;
    // The pointers are taken once the vector no longer grows; growing would move the schools they
    // lead to.
    for (const auto& s : with_components) components.push_back(&s);
    write_code_lists(ciselnik, components);
    summary.catalogue_codes = write_catalogue(folder / FileNames::qez_01);
    summary.planted = static_cast<int>(applied);
    return summary;
}

}  // namespace sample
