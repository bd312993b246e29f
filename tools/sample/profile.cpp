/*
 * Draws one school at random but repeatably: its generator is seeded from the school's code and
 * the seed, so the result does not depend on which other schools are drawn. draw_school settles
 * the kind, then a founder form to suit it, a founder of that form and the language, and builds
 * groups of fields with pupils year by year. Foreign pupils come last, because they are picked
 * from pupils already counted and must fit within them. One Random runs through all these steps,
 * so adding, dropping or reordering a draw changes what follows it for the same seed.
 */
#include "profile.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "generator.h"
#include "school.h"

namespace sample {

namespace {

// A part pair (n, n_girls) of a whole (p, g): parts stay below their whole, girls below girls,
// and boys of the part never exceed boys of the whole.
std::pair<int64_t, int64_t> part_of(Random& rng, int64_t p, int64_t g, int64_t wanted) {
    int64_t n = std::min(wanted, p > 0 ? p - 1 : 0);
    for (; n > 0; --n) {
        // The lower bound keeps the boys of the part within the boys of the whole, the upper one
        // keeps its girls below all girls. With p = 10, g = 4 and n = 9 both bounds are 3, which
        // leaves 6 boys in the part, exactly as many as the whole has.
        int64_t lo = std::max<int64_t>(0, n - (p - g));
        int64_t hi = std::min<int64_t>(n, g > 0 ? g - 1 : 0);
        if (lo <= hi) return {n, rng.between(lo, hi)};
    }
    return {0, 0};
}

// Takes a random percentage of the whole, rounded down, so with percentages up to 100 the share
// never exceeds the whole.
int64_t share(int64_t whole, int percent_lo, int percent_hi, Random& rng) {
    return whole * rng.between(percent_lo, percent_hi) / 100;
}

const SchoolKind& draw_kind(Random& rng) {
    // Shares of the kind groups among the schools in range, per mille.
    static const std::array<std::pair<KindGroup, int>, 6> groups = {{{KindGroup::gymnasium, 280},
                                                                     {KindGroup::sports, 12},
                                                                     {KindGroup::conservatory, 22},
                                                                     {KindGroup::vocational, 556},
                                                                     {KindGroup::special, 85},
                                                                     {KindGroup::boarding, 45}}};
    // The shares add up to 1000, so the walk always ends inside a group. A roll of 300 loses 280
    // and then 12, and the remaining 8 is below 22: conservatory.
    int64_t roll = rng.between(0, 999);
    KindGroup group = KindGroup::vocational;
    for (const auto& [g, w] : groups) {
        if (roll < w) {
            group = g;
            break;
        }
        roll -= w;
    }
    // The weights of the chosen group alone set the range of the second draw. A kind of weight 0
    // is never drawn, and a group whose weights are all 0 ends in the throw below.
    int total = 0;
    for (const auto& k : school_kinds())
        if (k.group == group) total += k.weight;
    int64_t pick = rng.between(0, total - 1);
    for (const auto& k : school_kinds()) {
        if (k.group != group || k.weight == 0) continue;
        if (pick < k.weight) return k;
        pick -= k.weight;
    }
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
    // Reached only if the weights add up to less than 1000; the first form takes the rest.
    return forms[0];
}

const Founder& draw_founder(Random& rng, const FounderForm& form, const District& district) {
    std::vector<const Founder*> fit;
    for (const auto& f : founders()) {
        if (f.formaz != form.kod) continue;
        // A founder without a region serves any district; one with a region serves only districts
        // whose code begins with the same character.
        if (!f.region.empty() && f.region[0] != district.kod[0]) continue;
        fit.push_back(&f);
    }
    // At least one founder must fit each form and district that can be drawn, because pick needs a
    // list that is not empty.
    return *rng.pick(fit);
}

std::string draw_language(Random& rng, const District& district) {
    // The draws run in sequence, so the Ukrainian percentage applies only to schools that missed
    // the Hungarian one. A district with 40 per cent Hungarian gets about 30 per cent "300" and 10
    // per cent "230".
    if (rng.chance(district.hungarian)) return rng.chance(75) ? "300" : "230";
    if (rng.chance(district.ukrainian)) return rng.chance(50) ? "400" : "240";
    if (district.kod == "101" && rng.chance(4)) return "260";
    return "200";
}

// The second language of a bilingual school's fields, empty for a one-language school.
std::pair<std::string, std::string> field_languages_of(std::string_view vyujaz) {
    // The three bilingual codes are listed by hand, since their first two digits name no field
    // language. Any other code is simply cut to two digits: "300" gives "30".
    if (vyujaz == "230") return {"20", "30"};
    if (vyujaz == "240") return {"20", "40"};
    if (vyujaz == "260") return {"20", "60"};
    return {std::string(vyujaz.substr(0, 2)), ""};
}

std::size_t characters(std::string_view utf8) {
    std::size_t n = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so "Š", two bytes
    // long, counts as one.
    for (unsigned char ch : utf8) n += (ch & 0xC0) != 0x80;
    return n;
}

// Decides the ending of the adjective put before the name: Cirkevné or Súkromné for these
// beginnings, Cirkevná or Súkromná for the rest.
bool neuter(std::string_view name) {
    for (std::string_view n : {"Gymnázium", "Konzervatórium", "Tanečné", "Odborné", "Športové"})
        if (name.substr(0, n.size()) == n) return true;
    return false;
}

std::string lower_first(std::string_view text) {
    std::string s(text);
    // "Š" takes two bytes in UTF-8 and cannot be lowered by the ASCII arithmetic below. Other
    // accented capitals stay as they are.
    if (s.rfind("Š", 0) == 0) return "š" + s.substr(std::string("Š").size());
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
    return s;
}

std::string school_name(const Profile& p) {
    std::string kind(p.kind->nazov);
    std::string name = kind;
    // Form 721 marks a church school and a code beginning with 9 a private one; other forms leave
    // the name without an adjective.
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
    // Even the bare name may be too long. The cut falls on the first byte of the character after
    // the last one that fits, so no character is split: at width 3 "Škola" becomes "Ško", which is
    // 4 bytes.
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
    // "X" stands for no disability; any other code switches the class sizes to the special band.
    const bool special_needs = r.postih != "X";
    if (ordinary && formas == 'D' && rng.chance(45)) {
        static const std::array<int, 8> categories = {5, 7, 9, 11, 13, 15, 17, 30};
        // The odd column holds all integrated pupils and the next even one the girls, so a record
        // uses one such pair.
        r.category_column = rng.pick(categories);
    }
    // Years count from 1 and slot 0 stays empty, so a field may last at most max_years.
    for (int y = 1; y <= field.length; ++y) {
        Year& yr = r.years[y];
        int64_t pupils = 0;
        // Each class is drawn by itself: three ordinary classes give 51 to 90 pupils.
        for (int c = 0; c < classes; ++c)
            pupils += special_needs ? rng.between(special_class.first, special_class.second)
                                    : rng.between(17, class_size);
        // The external form replaces the sum just made, but the class draws have still moved the
        // generator on.
        if (formas == 'E') pupils = rng.between(8, 26);
        yr.pupils = pupils;
        int64_t girls = pupils * (field.girls + rng.between(-8, 8)) / 100;
        // The shift of up to 8 points can pass 100 per cent: 97 + 8 = 105 per cent of 30 pupils
        // gives 31 girls, cut back to 30.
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
    // The two percentages are drawn apart, so the cap is needed: of 30 pupils, all girls, 80 per
    // cent is 24 graduates while 100 per cent would be 30 girls.
    r.graduate_girls = std::min(r.graduates, share(last.girls, 80, 100, rng));
    return r;
}

// Foreign pupils of a day group: a few pupils of some years, drawn from the pupils themselves.
void draw_foreign(Random& rng, Group& group, std::vector<Foreign>& out) {
    if (group.formas != 'D') return;
    int entries = static_cast<int>(rng.between(1, 4));
    int weight_total = 0;
    for (const auto& s : states()) weight_total += s.weight;
    for (int e = 0; e < entries; ++e) {
        FieldRecord& f = group.fields[static_cast<std::size_t>(
            rng.between(0, static_cast<int64_t>(group.fields.size()) - 1))];
        int year = static_cast<int>(rng.between(1, f.field->length));
        Year& yr = f.years[year];
        // The same field and year may be drawn more than once, so foreigners already placed there
        // are taken off first. Of 20 pupils with 12 girls, after 2 foreigners with 1 girl, 18
        // pupils and 11 girls are free.
        int64_t free_all = yr.pupils - yr.foreign, free_girls = yr.girls - yr.foreign_girls;
        int64_t free_boys = free_all - free_girls;
        int64_t n = std::min<int64_t>(free_all, rng.between(1, 3));
        if (n <= 0) continue;
        // Enough girls are taken that the rest fit among the free boys: 3 pupils with 1 free boy
        // need at least 2 girls.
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
        auto same = std::find_if(out.begin(), out.end(), [&](const Foreign& x) {
            return x.state == state->kodpol && x.kind == f.field->druhst && x.year == year &&
                   x.minority_language == minority;
        });
        if (same == out.end()) {
            out.push_back(Foreign{std::string(state->kodpol), std::string(f.field->druhst), year, 0,
                                  0, 0, 0, minority});
            // push_back may move the vector's storage, so the iterator is taken anew.
            same = out.end() - 1;
        }
        same->pupils += n;
        same->girls += girls;
    }
}

// One record per state, kind and year: merge what differs only in the field's language.
std::vector<Foreign> merge_foreign(Random& rng, const std::vector<Foreign>& drawn) {
    std::vector<Foreign> out;
    for (const auto& f : drawn) {
        // The language flag is left out of the match, so a merged record keeps the flag of its
        // first entry and no longer speaks for all its pupils.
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
        // The part is drawn only now, after merging, so that it is a share of the final counts.
        f.part = rng.between(0, f.pupils);
        if (f.part == f.pupils) {
            f.part_girls = f.girls;
        } else {
            // The boys of the part must fit among the boys of the record: with 5 pupils, 2 girls
            // and a part of 4, at least 1 is a girl.
            int64_t lo = std::max<int64_t>(0, f.part - (f.pupils - f.girls));
            f.part_girls = rng.between(lo, std::min(f.girls, f.part));
        }
    }
    return out;
}

}  // namespace

Profile draw_school(const District& district, int copy, int number, std::uint64_t seed) {
    Profile p;
    p.kodsko = school_code(district.kod, copy, number);
    Random rng(hash_text(p.kodsko, seed));
    p.district = &district;
    p.kind = &draw_kind(rng);
    p.form = &draw_form(rng, *p.kind);
    p.founder = &draw_founder(rng, *p.form, district);
    p.vyujaz = draw_language(rng, district);
    p.town = std::string(rng.pick(district.towns));
    p.street = fmt::format("{} {}", rng.pick(streets()), rng.between(1, 60));
    // The name is put together from kind, form, language, street and town, so all of these must be
    // set by now.
    p.name = school_name(p);
    p.email = fmt::format("skola{}@edu.sk", p.kodsko);
    p.phone = fmt::format("{}", rng.between(1000000, 9999999));

    const bool special_school =
        p.kind->group == KindGroup::special || p.kind->group == KindGroup::boarding;
    const auto [first_language, second_language] = field_languages_of(p.vyujaz);

    // The day form of ordinary records.
    Group day{'D', false, {}};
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
    // Takes the first entry of the pool, so the order in which fields_tagged returns the fields
    // matters here.
    if (p.kind->group == KindGroup::gymnasium) chosen.push_back(pool.front());
    // The limit by pool size is what ends the loop when fewer fields exist than are wanted, as
    // repeats are refused.
    while (static_cast<int>(chosen.size()) < std::min<int>(wanted, static_cast<int>(pool.size()))) {
        int f = rng.pick(pool);
        if (std::find(chosen.begin(), chosen.end(), f) == chosen.end()) chosen.push_back(f);
    }
    std::string special_postih = special_school ? std::string(rng.pick(disabilities()).kod) : "X";
    // A special school must not carry "X", or build_field would fill its classes to ordinary size.
    if (special_postih == "X") special_postih = "1";
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const Field& field = fields()[static_cast<std::size_t>(chosen[i])];
        int classes = field.druhst == "3GX" && p.kind->group == KindGroup::gymnasium
                          ? static_cast<int>(rng.between(1, 4))
                          : 1;
        std::string postih = special_school ? special_postih : "X";
        std::string language = first_language;
        if (!second_language.empty()) {
            // A bilingual school teaches its first field in both languages.
            if (i == 0) {
                // The first field gives two records here, one class in the first language and then
                // the usual record in the second. Later fields get one record in either language.
                day.fields.push_back(
                    build_field(rng, field, first_language, postih, 1, !special_school, 'D'));
                language = second_language;
            } else if (rng.chance(50)) {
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
            auto classes_pool = fields_tagged("p");
            const Field& field = fields()[static_cast<std::size_t>(rng.pick(classes_pool))];
            // Starts at index 1, so the first entry of the list is never used for a special class.
            std::string postih(disabilities()[static_cast<std::size_t>(rng.between(1, 4))].kod);
            special.fields.push_back(build_field(rng, field, first_language, postih, 1, false, 'D',
                                                 special_class_of_ordinary_school));
            p.groups.push_back(std::move(special));
        }
        if (rng.chance(16)) {
            Group external{'E', false, {}};
            auto ext_pool = fields_tagged("e");
            const Field& field = fields()[static_cast<std::size_t>(rng.pick(ext_pool))];
            external.fields.push_back(build_field(rng, field, first_language, "X", 1, true, 'E'));
            if (!second_language.empty())
                external.fields.push_back(
                    build_field(rng, field, second_language, "X", 1, true, 'E'));
            p.groups.push_back(std::move(external));
        }
    }
    int foreign_chance = district.kod[0] == '1' || district.kod == "802" ? 55 : 25;
    // The chance is drawn for each group, but draw_foreign adds nothing to an external one.
    for (auto& g : p.groups) {
        if (!rng.chance(foreign_chance)) continue;
        std::vector<Foreign> drawn;
        draw_foreign(rng, g, drawn);
        g.foreign = merge_foreign(rng, drawn);
    }
    return p;
}

}  // namespace sample
