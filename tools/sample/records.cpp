/*
 * Turns the profile of one school into its register record and the records of the seven input
 * tables, with totals that agree within and between tables. Builder holds the profile, the target
 * data and a generator of its own, and has one method per kind of record. Pupil counts are copied
 * or summed from the profile, while staff, rooms and similar figures are drawn here. The order in
 * build_school matters: part_b counts the classes that part_a needs and the learners that part_f
 * splits, and header reads cells that part_a has written.
 */
#include "records.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "schema.h"

namespace sample {

namespace {

// From the profile to the records of every table.

struct Builder {
    const Profile& p;
    SchoolData& s;
    std::string rok;
    Random rng;

    // Counts the pupils of all groups, external and special ones included; the number of teachers
    // follows from it.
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
        // One non-empty year outside the 3G kinds is enough. part_a then makes sure that there is
        // a teacher of practice.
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

    // Starts a record for one group and stamps it with the form and the special flag, which keep
    // an ordinary and a special day group of one school apart.
    Record& keyed(Part part, const Group& g) {
        Record& r = s.add(part, rok);
        set(part, r, "formas", std::string(1, g.formas));
        set(part, r, "special", int64_t{g.special});
        return r;
    }

    // The school's codes in the register, which its header record repeats.
    void school_codes(Part P, Record& r) {
        set(P, r, "icoz", std::string(p.founder->ico));
        set(P, r, "icrkoko", std::string(p.district->kod));
        set(P, r, "druhsk", std::string(p.kind->kod));
        set(P, r, "vyujaz", p.vyujaz);
        set(P, r, "formaz", std::string(p.form->kod));
        set(P, r, "zriadz", std::string(p.form->zriadz));
    }

    void reg() {
        Record& r = s.add(Part::reg, rok);
        const Part P = Part::reg;
        school_codes(P, r);
        set(P, r, "pozn", std::string("1"));
        set(P, r, "znazev", p.name);
        set(P, r, "adrobe", p.town);
        set(P, r, "adruli", p.street);
        set(P, r, "psc", std::string(p.district->psc));
        set(P, r, "cistfs", std::string(region_of_district(p.district->kod).phone_prefix));
        set(P, r, "cistel", p.phone);
        set(P, r, "email", p.email);
    }

    // Needs the finished part A record, because three of the form flags depend on its table 02.
    void header(const Record& a) {
        const Part P = Part::bqn_01;
        Record& r = s.add(P, rok);
        set(P, r, "mesiac", std::string("09"));
        school_codes(P, r);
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
            // A row counts as in use when the second figure of either triple is filled; part_a
            // never leaves that figure at 0 in a filled triple. Rows 1 to 3 set formas3 to
            // formas5.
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
        // The kind code is compared as text, not as a number.
        const bool special_staff = has_special() || p.kind->kod > std::string_view("500");
        // One teacher for every 11 pupils, but at least 5 in the smallest school: 600 pupils give
        // 54.
        const int64_t teachers = std::max<int64_t>(5, pupils / 11);
        std::array<int64_t, 15> n{};
        // Row 2 is split into rows 3 to 5, and the last of them takes what rounding leaves over.
        // With 54 teachers that is 40, 7 and 7.
        n[3] = teachers * 3 / 4;
        n[4] = std::max<int64_t>(1, teachers / 7);
        n[5] = std::max<int64_t>(0, teachers - n[3] - n[4]);
        n[2] = n[3] + n[4] + n[5];
        n[7] = teachers / 6;
        n[8] = std::max<int64_t>(1, teachers / 20);
        // Row 6 is the sum of its two parts: 54 teachers give 9 and 2, so 11.
        n[6] = n[7] + n[8];
        n[1] = teachers * 3 / 2;
        n[9] = rng.between(0, 3);
        // Teachers of practice exactly where pupils have practice (columns 23 and 24).
        const int64_t practice_teachers = rng.between(0, teachers / 10);
        // The draw above is made either way, so the later figures do not shift with the answer. A
        // school with practice gets at least one such teacher even when 0 was drawn.
        n[10] = has_practice() ? std::max<int64_t>(1, practice_teachers) : 0;
        n[11] = rng.between(0, 2);
        for (int row = 12; row <= 14; ++row) n[row] = rng.between(0, 1 + teachers / 8);
        std::array<std::array<int64_t, 5>, 15> t{};
        for (int row = 1; row <= 14; ++row) {
            // Rows 2 and 6 are left for the loop below. Taking percentages of them directly would
            // round differently from the sum of their parts.
            if (row == 2 || row == 6) continue;
            t[row][1] = n[row];
            t[row][2] = n[row] * rng.between(60, 80) / 100;
            if (n[row] > 0 && t[row][2] == 0) t[row][2] = n[row] > 3 ? 1 : 0;
            if (special_staff) {
                // Column 4 is a share of column 3, so it can't exceed it. Both stay 0 in a school
                // without special staff.
                t[row][3] = n[row] * rng.between(10, 40) / 100;
                t[row][4] = t[row][3] * rng.between(50, 90) / 100;
            }
        }
        for (int c = 1; c <= 4; ++c) {
            // The sum rows are added up column by column once their parts are final.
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
                // The second triple of row 2 is filled only for kinds whose code begins with "33";
                // for others the chance is 0.
                if (row == 2 && half == 1) chance = p.kind->kod.substr(0, 2) == "33" ? 80 : 0;
                if (!rng.chance(chance)) continue;
                int64_t first = rng.between(4, 60);
                // The draw stops at first - 1 and first is at least 4, so the second figure is
                // never 0 and never equals the first.
                int64_t second = rng.between(1, first - 1);
                // The first half fills columns 1 to 3 and the second half columns 4 to 6.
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
        for (int pair = 0; pair < 4; ++pair) {
            // split_pair needs the second figure within the first. That holds because each third
            // figure of table 02 is drawn from 0 up to the second. An unused triple gives 18 rows
            // of zeros.
            auto rows = split_pair(rng, total[1 + 2 * pair], total[2 + 2 * pair], 18);
            for (int row = 1; row <= 18; ++row) {
                set_cell(P, r, 3, row, 1 + 2 * pair, rows[row - 1].first);
                set_cell(P, r, 3, row, 2 + 2 * pair, rows[row - 1].second);
            }
            // Row 19 repeats the total itself; the last split row took the remainder, so the 18
            // rows add up to it.
            set_cell(P, r, 3, 19, 1 + 2 * pair, total[1 + 2 * pair]);
            set_cell(P, r, 3, 19, 2 + 2 * pair, total[2 + 2 * pair]);
        }

        // Classrooms: a school with a second shift has no more usable rooms than day classes,
        // and never fewer rooms than its classes and second-shift classes together.
        const int64_t spare = rng.between(2, 8);
        // Take 12 classes and 5 spare rooms, 17 in all. A second shift of 3 classes needs 15
        // rooms, which fit because the shift is capped at the spare rooms. At least 5 rooms must
        // then be unusable, which leaves no more than the 12 that the day classes fill.
        const int64_t rooms = classes + spare;
        set_cell(P, r, 5, 1, 1, rooms);
        set_cell(P, r, 5, 2, 1, rng.between(0, rooms / 4));
        const int64_t unusable = rng.between(0, rooms / 2);
        const int64_t shift = rng.chance(40) ? std::min(spare, rng.between(1, 4)) : 0;
        set_cell(P, r, 5, 3, 1, shift ? std::max(unusable, spare) : unusable);
        set_cell(P, r, 5, 4, 1, shift);
        // The count for the second shift is at least 1 where there is one and 0 otherwise.
        set_cell(P, r, 5, 5, 1, shift ? rng.between(1, 3) : 0);

        // Table 06: pairs both zero or both filled, with plausible ratios.
        if (rng.chance(55)) {
            // The second figure is always larger than the first, by 1 or 2.
            int64_t first = rng.between(1, 3), second = first + rng.between(1, 2);
            int64_t per_first = rng.between(150, 900), per_second = rng.between(150, 900);
            int64_t v3 = first * per_first, v4 = second * per_second;
            // Different factors can give the same product: 1 times 600 and 2 times 300. One is
            // added so that the two cells always differ.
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
            // Rows and columns are used from 1, as in the table, so index 0 stays empty.
            std::array<std::array<int64_t, 35>, 10> total{};
            for (const auto& f : g.fields) {
                std::array<std::array<int64_t, 35>, 10> c{};
                for (int y = 1; y <= f.field->length; ++y) {
                    const Year& yr = f.years[y];
                    // Row 1 is the sum over the years, so year 1 goes to row 2 and year 8 to row
                    // 9, the last one.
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
                // Only columns 1 to 18 and 30 to 34 are summed over the years; row 1 gets its
                // columns 19 to 24, 28 and 29 separately below.
                for (int y = 2; y <= 9; ++y)
                    for (int col = 1; col <= 34; ++col)
                        if (col <= 18 || col >= 30) c[1][col] += c[y][col];
                // New pupils are the first year without its repeaters.
                c[1][19] = f.years[1].pupils - f.years[1].repeaters;
                c[1][20] = f.years[1].girls - f.years[1].repeater_girls;
                c[1][21] = f.graduates;
                c[1][22] = f.graduate_girls;
                const int64_t all = c[1][1];
                // All pupils land in column 28 or are split between 23 and 24, so the three always
                // add up to column 1. Of 103 pupils, 25 go to column 24 and the other 78 to column
                // 23.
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
                // Added only after the derived columns are filled, so the total record sums those
                // too instead of working them out again from rounded shares.
                for (int row = 1; row <= 9; ++row)
                    for (int col = 1; col <= 34; ++col) total[row][col] += c[row][col];
            }
            // Each group ends with its total record, which has x's in place of the field's keys.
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
                // A negative index means that the layout has no such cell, and the value is passed
                // over without a message. part_b is stricter and throws if such a cell would hold
                // something.
                int i = l.cell(11, row, col);
                if (i >= 0) r.values[i] = c[row][col];
            }
    }

    // Table 12: per group and kind of study, the categories with their ages.
    void part_d() {
        const Part P = Part::bqn_01d;
        const Layout& l = layout(P);
        for (const auto& g : p.groups) {
            // The distinct kinds of the group, in the order in which its fields first show them;
            // each gets its own set of records.
            std::vector<std::string_view> kinds;
            for (const auto& f : g.fields)
                if (std::find(kinds.begin(), kinds.end(), f.field->druhst) == kinds.end())
                    kinds.push_back(f.field->druhst);
            for (std::string_view kind : kinds) {
                // Kinds without lower years get lo = 0, which switches off the split by years
                // below.
                auto [lo, hi] = lower_years(kind);
                struct Category {
                    std::string_view kto;
                    std::array<int64_t, 26> all{}, girls{};
                };
                std::vector<Category> cats;
                auto add_to = [&](std::string_view kto, int row, int64_t n, int64_t ng) {
                    // Finds the category by its code and adds to one age row, so several fields of
                    // one kind gather in the same record.
                    auto it = std::find_if(cats.begin(), cats.end(),
                                           [&](const Category& c) { return c.kto == kto; });
                    if (it == cats.end()) {
                        cats.push_back(Category{kto, {}, {}});
                        it = cats.end() - 1;
                    }
                    it->all[row] += n;
                    it->girls[row] += ng;
                };
                // All categories are entered beforehand, so the records come out in this order
                // whichever of them receives pupils.
                for (std::string_view kto :
                     {"STUD", "ST14", "ST58", "INTG", "IN14", "IN58", "NOVO", "ABSO"})
                    cats.push_back(Category{kto, {}, {}});
                for (const auto& f : g.fields) {
                    if (f.field->druhst != kind) continue;
                    for (int y = 1; y <= f.field->length; ++y) {
                        const Year& yr = f.years[y];
                        // Each further year of study is one row older: kind 3GX starts in row 6,
                        // so its fourth year stands in row 9.
                        int row = age_row(kind, y);
                        add_to("STUD", row, yr.pupils, yr.girls);
                        add_to("INTG", row, yr.integrated, yr.integrated_girls);
                        if (lo > 0) {
                            bool lower = y >= lo && y <= hi;
                            // Every year goes to exactly one half, so ST14 and ST58 together equal
                            // STUD, and IN14 and IN58 equal INTG. For 3G8 years 1 to 4 are the
                            // lower ones.
                            add_to(lower ? "ST14" : "ST58", row, yr.pupils, yr.girls);
                            add_to(lower ? "IN14" : "IN58", row, yr.integrated,
                                   yr.integrated_girls);
                        }
                    }
                    add_to("NOVO", age_row(kind, 1), f.years[1].pupils - f.years[1].repeaters,
                           f.years[1].girls - f.years[1].repeater_girls);
                    // Graduates stand a row below their last year of study, and kinds beginning
                    // with 3 in row 11 at the earliest. A four-year 3GX field would give row 10
                    // and is moved to 11; a four-year 4VX field gives 13.
                    add_to("ABSO", graduate_row(kind, f.field->length), f.graduates,
                           f.graduate_girls);
                }
                for (auto& cat : cats) {
                    int64_t sum = 0, sum_girls = 0;
                    for (int row = 1; row <= 24; ++row) {
                        sum += cat.all[row];
                        sum_girls += cat.girls[row];
                    }
                    // A category without pupils gets no record at all.
                    if (sum == 0) continue;
                    Record& r = keyed(P, g);
                    set(P, r, "p1200_a", std::string(kind));
                    set(P, r, "kto", std::string(cat.kto));
                    for (int row = 1; row <= 24; ++row) {
                        r.values[l.cell(12, row, 98)] = cat.all[row];
                        r.values[l.cell(12, row, 99)] = cat.girls[row];
                    }
                    // Row 25 holds the sum over the 24 age rows.
                    r.values[l.cell(12, 25, 98)] = sum;
                    r.values[l.cell(12, 25, 99)] = sum_girls;
                }
            }
        }
    }

    // Part B: classes, foreign languages, citizenship and the foreigners' total row.
    int64_t day_learners_07 = 0;  // day-form column 07 of table 08's total row

    // Returns the number of day classes, special day groups included, from which part_a works out
    // the rooms.
    int64_t part_b() {
        const Part P = Part::bqn_01b;
        int64_t day_classes = 0;
        for (const auto& g : p.groups) {
            Record& r = keyed(P, g);
            // Pupils by classes row and year, all and in fields not taught in Slovak.
            std::array<std::array<int64_t, 9>, 14> pupils{}, minority{};
            for (const auto& f : g.fields) {
                // Fields of the same row are pooled before classes are counted, so they can share
                // a class: two fields of 20 pupils in one year make 2 classes of up to 30, and
                // three make 2 as well.
                int row = classes_row(f.field->druhst, f.field->length);
                for (int y = 1; y <= f.field->length; ++y) {
                    pupils[row][y] += f.years[y].pupils;
                    if (f.language[0] != '2') minority[row][y] += f.years[y].pupils;
                }
            }
            const bool special_school =
                p.kind->group == KindGroup::special || p.kind->group == KindGroup::boarding;
            const int64_t size = special_school ? special_school_class_size : class_size;
            // Rounds up, so 61 pupils at 30 a class need 3 classes and 0 pupils need none.
            auto classes_for = [size](int64_t n) { return (n + size - 1) / size; };
            std::array<std::array<int64_t, 11>, 14> t{};
            for (int row = 1; row <= 11; ++row)
                for (int y = 1; y <= 8; ++y) {
                    int64_t all = classes_for(pupils[row][y]);
                    int64_t other = std::min(all, classes_for(minority[row][y]));
                    // An external group has no rows by kind, so all its classes go straight to row
                    // 12. For the day form row 12 is a total, filled by the separate additions
                    // below.
                    int target = g.formas == 'E' ? 12 : row;
                    t[target][y] += all;
                    t[target][10] += other;
                    // Row 13 counts by year the classes that column 10 counts by kind.
                    if (g.formas == 'D') t[13][y] += other;
                    if (g.formas == 'D') t[12][y] += all;
                    if (g.formas == 'D') t[12][10] += other;
                }
            for (int row = 1; row <= 13; ++row) {
                // Column 9 sums the years only. Column 10 is a share of those classes and must
                // stay out of the sum.
                for (int y = 1; y <= 8; ++y) t[row][9] += t[row][y];
            }
            // Read after column 9 of the total row is complete.
            if (g.formas == 'D') day_classes += t[12][9];
            const Layout& l = layout(P);
            for (int row = 1; row <= 13; ++row)
                for (int col = 1; col <= 10; ++col) {
                    // A crossed-out cell has a negative index. Zero may be dropped there, but a
                    // real count means that a kind was placed in a row and year the form does not
                    // allow, so it stops the run.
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
            // Years of one kind can fall in different rows: years 1 to 4 of 3G8 count in row 1,
            // later ones in row 2 together with 3GX.
            for (const auto& f : g.fields)
                for (int y = 1; y <= f.field->length; ++y)
                    learners[language_row(f.field->druhst, f.field->length, y)] +=
                        f.years[y].pupils;
            std::array<std::array<int64_t, 10>, 13> e{};
            static const std::array<std::pair<int, int>, 7> languages = {
                {{90, 99}, {25, 45}, {2, 8}, {1, 5}, {1, 4}, {0, 2}, {0, 1}}};
            for (int row = 1; row <= 11; ++row) {
                int64_t n = learners[row];
                if (n == 0) continue;
                // Row 11 has no languages drawn, so column 1 stays 0 and all its pupils end up in
                // column 8.
                if (row != 11) {
                    for (int c = 0; c < 7; ++c)
                        e[row][1 + c] =
                            n * rng.between(languages[c].first, languages[c].second) / 100;
                }
                // Column 8 takes the pupils missing from column 1: of 100 pupils with 93 in column
                // 1, it gets 7.
                e[row][8] = n - e[row][1];
                if (row == 2) {
                    // The upper years of gymnasia learn two languages each: every pupil the
                    // first, and the others together at least as many as there are pupils.
                    e[row][1] = n;
                    e[row][8] = 0;
                    int64_t others = 0;
                    for (int c = 3; c <= 7; ++c) others += e[row][c];
                    // Raises column 2 just enough to close the gap: with 100 pupils, 30 in column
                    // 2 and 12 in columns 3 to 7, it becomes 88.
                    e[row][2] = std::max(e[row][2], n - others);
                }
                // The row sum and the total row come after the changes to row 2, or they would
                // keep the old figures.
                for (int c = 1; c <= 8; ++c) e[row][9] += e[row][c];
                for (int c = 1; c <= 9; ++c) e[12][c] += e[row][c];
            }
            for (int row = 1; row <= 12; ++row)
                for (int c = 1; c <= 9; ++c) set_cell(P, r, 8, row, c, e[row][c]);
            // Added up rather than set, since a school can have an ordinary and a special day
            // group. part_f splits the result.
            day_learners_07 += e[12][7];

            // Tables 09 and 10: the pupils who are not foreigners and the foreigners.
            int64_t all = 0, minority_all = 0, foreign = 0, foreign_girls = 0, foreign_minority = 0;
            for (const auto& f : g.fields)
                for (int y = 1; y <= f.field->length; ++y) {
                    all += f.years[y].pupils;
                    // Foreigners are counted from the years, not from the group's merged records,
                    // because only the years still tell which field language they belong to.
                    foreign += f.years[y].foreign;
                    foreign_girls += f.years[y].foreign_girls;
                    if (f.language[0] != '2') {
                        minority_all += f.years[y].pupils;
                        foreign_minority += f.years[y].foreign;
                    }
                }
            int64_t part_all = 0, part_girls = 0;
            // These two counts exist only in the merged records.
            for (const auto& fo : g.foreign) {
                part_all += fo.part;
                part_girls += fo.part_girls;
            }
            int64_t native = all - foreign, native_minority = minority_all - foreign_minority;
            // The minority figure stays within the native one, as split_pair needs, because no
            // year has more foreigners than pupils.
            auto rows = split_pair(rng, native, native_minority, 9);
            for (int row = 1; row <= 9; ++row) {
                set_cell(P, r, 9, row, 1, rows[row - 1].first);
                set_cell(P, r, 9, row, 2, rows[row - 1].second);
            }
            set_cell(P, r, 9, 10, 1, native);
            set_cell(P, r, 9, 10, 2, native_minority);
            // These totals match the sums of the records that part_e writes for the same group,
            // since draw_foreign adds the same numbers to the years and to its entries.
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
            // A group without foreigners writes nothing here, though its table 10 in part B still
            // shows zeros.
            for (const auto& fo : g.foreign) {
                Record& r = keyed(P, g);
                const State* state = nullptr;
                // The code was taken from this same list when the foreigners were drawn, so the
                // search finds its state.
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
        // The record is added before the test, so a school without a day form would still have
        // one, with no rows filled in.
        Record& r = s.add(P, rok);
        if (!has_form('D')) return;
        std::array<int64_t, 19> rows{};
        for (int row = 1; row <= 18; ++row)
            rows[static_cast<std::size_t>(row)] = rng.between(0, 12);
        // Rows 0401 to 0407 hold something wherever there are first-year pupils; rows 0408 to
        // 0416 split the day learners of column 07 of table 08.
        if (std::all_of(rows.begin() + 1, rows.begin() + 8, [](int64_t v) { return v == 0; }))
            rows[1] = 1;
        // Set by part_b, which must run first; before that the count is 0 and these rows would all
        // be empty.
        int64_t left = day_learners_07;
        for (int row = 8; row <= 16; ++row) {
            // Each row takes a random piece of what is left and row 16 takes the rest, so the nine
            // rows add up exactly. If 10 learners lose 6 to row 8, rows 9 to 16 share the other 4.
            rows[static_cast<std::size_t>(row)] = row == 16 ? left : rng.between(0, left);
            left -= rows[static_cast<std::size_t>(row)];
        }
        for (int row = 1; row <= 18; ++row)
            set_cell(P, r, 4, row, 1, rows[static_cast<std::size_t>(row)]);
        // Kind 487 must have something in row 17, so the earlier draw, which could be 0, is
        // replaced.
        if (p.kind->kod == "487") set_cell(P, r, 4, 17, 1, rng.between(1, 12));
    }
};

}  // namespace

SchoolData build_school(const Profile& p, const std::string& rok, std::uint64_t seed) {
    SchoolData s;
    s.kodsko = p.kodsko;
    // The seed is altered so that this stream differs from the one draw_school used for the same
    // code. A new draw here changes later table figures but never the profile.
    Builder b{p, s, rok, Random(hash_text(p.kodsko, seed ^ 0x5eed))};
    b.reg();
    b.part_c();
    b.part_d();
    b.part_e();
    // Part B comes before part A, which needs its number of classes.
    int64_t classes = b.part_b();
    b.part_a(classes);
    // part_a adds a single record per school, so the first one is the one just written.
    b.header(s.records(Part::bqn_01a).front());
    b.part_f();
    return s;
}

}  // namespace sample
