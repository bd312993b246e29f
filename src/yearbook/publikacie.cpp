#include "yearbook/publikacie.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>

#include "data/cells.h"
#include "data/tables.h"
#include "data/vocab.h"
#include "outputs/zostava.h"
#include "platform/sheet/address.h"
#include "platform/table/text.h"
#include "yearbook/lookup.h"

namespace yearbook {

namespace {

using platform::table::as_double;
using platform::table::as_int;
using platform::table::as_text;
using platform::table::is_null;
using platform::table::sk_compare;
using platform::table::sql_name;
using platform::table::Value;
using Sums = std::array<double, 15>;

constexpr const char* kTemplate = "Publikacie.xlsm";
constexpr const char* kDayTotal = "Denná forma spolu";
constexpr const char* kSpecialClassTotal = "Špeciálna trieda";
constexpr const char* kExternalTotal = "Externá forma spolu";
constexpr const char* kGirls = "     z toho dievčatá";
constexpr const char* kPostih = " *** Postih ";
constexpr const char* kSpecialMark = " Šp.T";
constexpr const char* kAllGroups = "Všetky";
constexpr int kCriteriaRow = 4;

// One publication row: a field record, a school total record ("001") or its girls ("000").
struct Record {
    std::string kodsko, icrkoko, icoz, druhsk, znazev, adrobe, adruli, psc, formas;
    bool special = false;
    std::string p1100_a, p1100_b, p1100_c, p1100_d, p1100_e, postihnaz, skratka;
    std::string okres;  // district code and name; empty when the district list lacks it
    std::string naz44;  // founder name; empty when the founder list lacks it
    bool okres_found = false, founder_found = false;
    Sums sums{};  // years 1 to 8, pupils, girls, new entrants and girls, graduates and girls, 23-27

    std::string odbor() const { return p1100_a + " " + p1100_b; }
    bool total() const { return p1100_c < "099"; }
};

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string first_two(const std::string& text) {
    return text.substr(0, std::min<std::size_t>(2, text.size()));
}

// The fifteen sums of a record, as SQL over `t`; `girls` puts the girls of the years first.
std::string sums_sql(bool girls) {
    std::string sql;
    for (int row = 2; row <= 9; ++row) sql += ", t." + data::cell_name(11, row, girls ? 2 : 1);
    if (girls) return sql + ", 0, 0, 0, 0, 0, 0, 0";
    for (int column : {1, 2, 19, 20, 21, 22}) sql += ", t." + data::cell_name(11, 1, column);
    sql += ", t.p1101_23";
    for (int column = 24; column <= 27; ++column) sql += " + t." + data::cell_name(11, 1, column);
    return sql;
}

// The publication rows of the selected schools: field rows (inner joins with the disability and
// language lists), then each school total record and its girls row. `where` narrows the field
// rows (and, with `totals`, the other two).
std::vector<Record> records(data::Program& program, const std::string& where,
                            const std::vector<Value>& params, bool totals) {
    auto& ws = program.workspace;
    const CodeLookup disabilities(ws, data::use_code_list(program, data::CodeList::postih), "kod",
                                  {"nazov"});
    const CodeLookup languages(ws, data::use_code_list(program, data::CodeList::jazykst), "kod",
                               {"skratka"});
    const CodeLookup districts(ws, data::use_code_list(program, data::CodeList::icrkoko), "kod",
                               {"nazov"});
    const CodeLookup founders(ws, data::use_code_list(program, data::CodeList::zriadova), "ico",
                              {"naz44"});
    const std::string school =
        "SELECT p.kodsko, t.icrkoko, t.icoz, t.druhsk, b.znazev, b.adrobe, b.adruli, b.psc, "
        "t.formas, t.special, ";
    const std::string from =
        " FROM bqnc t JOIN pom p ON p.kodsko = t.kodsko JOIN bqn b ON b.kodsko = t.kodsko";
    const std::string narrowed = where.empty() ? "" : " AND (" + where + ")";
    std::string sql = school +
                      "t.p1100_a, t.p1100_b, t.p1100_c, t.p1100_d, t.p1100_e, t.postih, 0" +
                      sums_sql(false) + from + " WHERE t.p1100_a <> 'xxxxxxx'" + narrowed;
    std::vector<Value> all = params;
    if (totals) {
        for (bool girls : {false, true}) {
            sql += " UNION ALL " + school + (girls ? "'yyyyyyy'" : "t.p1100_a") + ", t.p1100_b, " +
                   (girls ? "'000'" : "'001'") + ", t.p1100_d, t.p1100_e, '', 1" + sums_sql(girls) +
                   from + " WHERE t.p1100_a = 'xxxxxxx'" + narrowed;
            all.insert(all.end(), params.begin(), params.end());
        }
    }
    std::vector<Record> out;
    for (const auto& row : ws.query(sql, all)) {
        Record r;
        std::string* texts[] = {&r.kodsko,  &r.icrkoko, &r.icoz,    &r.druhsk, &r.znazev,
                                &r.adrobe,  &r.adruli,  &r.psc,     &r.formas, &r.p1100_a,
                                &r.p1100_b, &r.p1100_c, &r.p1100_d, &r.p1100_e};
        const int at[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14};
        for (std::size_t i = 0; i < std::size(texts); ++i)
            *texts[i] = is_null(row[at[i]]) ? "" : as_text(row[at[i]]);
        r.special = as_int(row[9]) != 0;
        if (as_int(row[16]) == 0) {
            // A field row needs its disability and its language in the lists.
            const std::string postih = as_text(row[15]);
            const auto* disability = disabilities.find(postih);
            const auto* language = languages.find(r.p1100_e);
            if (!disability || !language) continue;
            r.postihnaz = platform::table::outside_equal(postih, "X") ? "" : (*disability)[0];
            r.skratka = (*language)[0];
        }
        for (std::size_t i = 0; i < r.sums.size(); ++i) r.sums[i] = as_double(row[17 + i]);
        if (const auto* district = districts.find(r.icrkoko)) {
            r.okres_found = true;
            r.okres = r.icrkoko + " " + (*district)[0];
        }
        if (const auto* founder = founders.find(r.icoz)) {
            r.founder_found = true;
            r.naz44 = (*founder)[0];
        }
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<std::string> column_texts(const platform::table::Workspace& ws,
                                      const std::string& table, const std::string& column) {
    std::vector<std::string> out;
    if (!ws.has_table(table)) return out;
    for (const auto& row :
         ws.query("SELECT " + sql_name(column) + " FROM " + sql_name(table) + " ORDER BY rowid"))
        out.push_back(as_text(row[0]));
    return out;
}

outputs::Criteria read_criteria(const platform::table::Workspace& ws) {
    return {column_texts(ws, "pom11", "kraj"), column_texts(ws, "pom12", "druhsk"),
            column_texts(ws, "pom13", "formaz"), column_texts(ws, "pom14", "vyujaz")};
}

// The row the list's current row starts at: its fixed row, or lower where the criteria block
// would reach the list's first written row (`first`, `lead` rows below the start).
int list_start(const outputs::Criteria& c, int start, int lead) {
    const std::size_t items =
        std::max({c.kraj.size(), c.druhsk.size(), c.formaz.size(), c.vyujaz.size()});
    const int last = kCriteriaRow + static_cast<int>(items) - 1;
    return last >= start + lead ? last + 1 - lead : start;
}

void add(Sums& to, const Sums& from) {
    for (std::size_t i = 0; i < to.size(); ++i) to[i] += from[i];
}

void write_sums(outputs::Sheet& sheet, int row, int first_column, const Sums& sums, int count) {
    for (int i = 0; i < count; ++i) sheet.set_number(row, first_column + i, sums[i]);
}

std::string total_label(const Record& r) {
    if (r.p1100_c == "000") return kGirls;
    if (r.formas != "D") return kExternalTotal;
    return r.special ? kSpecialClassTotal : kDayTotal;
}

std::string range(int row, int first_column, int last_column) {
    return platform::sheet::cell_address(row, first_column) + ":" +
           platform::sheet::cell_address(row, last_column);
}

// "Rekapit": form, special flag, kind and length of study.
void SIET1(outputs::Sheet& sheet, const std::vector<Record>& rows, int start) {
    using Key = std::tuple<std::string, bool, std::string, std::string>;
    std::map<Key, std::pair<Record, Sums>> groups;
    for (const Record& r : rows) {
        auto& g = groups[{r.formas, r.special, r.p1100_c, r.p1100_d}];
        if (g.first.formas.empty()) g.first = r;
        add(g.second, r.sums);
    }
    std::vector<const std::pair<Record, Sums>*> order;
    for (const auto& [key, g] : groups) order.push_back(&g);
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) {
        const Record &x = a->first, &y = b->first;
        if (int c = sk_compare(x.formas, y.formas)) return c < 0;
        if (x.special != y.special) return !x.special;
        if (int c = sk_compare(x.p1100_c, y.p1100_c)) return c > 0;
        return sk_compare(x.p1100_d, y.p1100_d) > 0;
    });
    int row = start;
    const std::string* form = nullptr;
    for (const auto* g : order) {
        const Record& r = g->first;
        if (!form || r.formas != *form) {
            row += 2;
            const std::string heading = range(row, 1, 2);
            sheet.merge(heading);
            sheet.set_bold(heading);
            sheet.set_font_size(heading, 11);
            sheet.set_text(row, 1, data::form_of_study(r.formas == "D" ? "D" : "E")->publication);
            form = &r.formas;
        }
        ++row;
        if (r.total()) {
            sheet.set_text(row, 2, total_label(r));
            sheet.set_text(row, 3, "");
            sheet.set_bold(range(row, 2, 19));
        } else {
            const data::StudyLevel* level = data::level_of(first_two(r.p1100_c));
            sheet.set_text(row, 1, level ? level->text : "");
            sheet.set_text(row, 3, r.p1100_d);
        }
        write_sums(sheet, row, 4, g->second, 15);
    }
    sheet.select(8, 1);
}

// "Prehlad": the numbered schools, each with its field rows, totals and girls.
void SIET2(outputs::Sheet& sheet, const std::vector<Record>& rows, int start) {
    using Key = std::tuple<std::string, std::string, std::string, std::string, std::string,
                           std::string, std::string, std::string, bool, std::string, std::string,
                           std::string, std::string, std::string, std::string>;
    std::map<Key, std::pair<Record, Sums>> groups;
    for (const Record& r : rows) {
        if (!r.okres_found || !r.founder_found) continue;
        auto& g =
            groups[{r.okres, r.kodsko, r.znazev, r.adruli, r.psc, r.adrobe, r.naz44, r.formas,
                    r.special, r.p1100_c, r.odbor(), r.postihnaz, r.p1100_d, r.skratka, r.druhsk}];
        if (g.first.kodsko.empty()) g.first = r;
        add(g.second, r.sums);
    }
    std::vector<const std::pair<Record, Sums>*> order;
    for (const auto& [key, g] : groups) order.push_back(&g);
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) {
        const Record &x = a->first, &y = b->first;
        for (auto [p, q] : {std::pair{&x.okres, &y.okres},
                            {&x.adrobe, &y.adrobe},
                            {&x.adruli, &y.adruli},
                            {&x.kodsko, &y.kodsko},
                            {&x.formas, &y.formas}})
            if (int c = sk_compare(*p, *q)) return c < 0;
        if (x.special != y.special) return !x.special;
        if (int c = sk_compare(x.p1100_c, y.p1100_c)) return c > 0;
        for (auto [p, q] :
             {std::pair{x.odbor(), y.odbor()}, {x.p1100_d, y.p1100_d}, {x.skratka, y.skratka}})
            if (int c = sk_compare(p, q)) return c < 0;
        return false;
    });
    int row = start;
    int porcis = 1;
    const std::string* school = nullptr;
    for (const auto* g : order) {
        const Record& r = g->first;
        if (!school || r.kodsko != *school) {
            row += 2;
            sheet.set_text(row, 1, r.okres);
            std::string line = std::to_string(porcis) + ".  " + trimmed(r.znazev) + ", " +
                               trimmed(r.psc) + " " + trimmed(r.adrobe) + ", " + trimmed(r.adruli) +
                               "  ***  " + trimmed(r.naz44);
            if (data::is_special_kind(r.druhsk)) line += kPostih + trimmed(r.postihnaz);
            sheet.set_text(row, 2, line);
            ++porcis;
            school = &r.kodsko;
        }
        ++row;
        if (r.odbor().substr(0, 7) > "9999999") {
            sheet.set_text(row, 2, r.p1100_a.starts_with("xxxxxxx") ? total_label(r) : kGirls);
            for (int column = 3; column <= 6; ++column) sheet.set_text(row, column, "");
        } else {
            sheet.set_text(
                row, 1,
                r.special ? trimmed(r.odbor()) + " (" + trimmed(r.postihnaz) + ")" : r.odbor());
            sheet.set_text(row, 3, r.formas);
            sheet.set_text(row, 4, first_two(r.p1100_c));
            sheet.set_text(row, 5, r.p1100_d);
            sheet.set_text(row, 6, r.skratka);
        }
        write_sums(sheet, row, 7, g->second, 15);
    }
    sheet.select(8, 1);
}

// The twelve sums of "Odbor": years 1 to 8, pupils, girls, graduates and girls among them.
Sums odbor_sums(const Sums& s) {
    return {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[12], s[13]};
}

}  // namespace

bool SIET(data::Program& program, const std::filesystem::path& meno, int vyber3) {
    const outputs::Job job{program.cesta3, kTemplate, meno, program.ui, ""};
    return outputs::run(job, [&](outputs::Zostava& zostava) {
        const auto rows = records(program, vyber3 == 1 ? "" : "t.special = 1", {}, true);
        const outputs::Criteria criteria = read_criteria(program.workspace);
        outputs::Sheet& rekapit = zostava.activate("Rekapit");
        outputs::write_criteria(rekapit, outputs::CriteriaBlock::SietRekapit, criteria);
        SIET1(rekapit, rows, list_start(criteria, 22, 2));
        outputs::Sheet& prehlad = zostava.activate("Prehlad");
        outputs::write_criteria(prehlad, outputs::CriteriaBlock::SietPrehlad, criteria);
        SIET2(prehlad, rows, list_start(criteria, 21, 2));
    });
}

bool SIET3(data::Program& program, const std::filesystem::path& meno, int vyber1,
           const std::string& vyber2) {
    const outputs::Job job{program.cesta3, kTemplate, meno, program.ui, "Odbor"};
    return outputs::run(job, [&](outputs::Zostava& zostava) {
        outputs::Sheet& sheet = zostava.xlsheet();
        const outputs::Criteria criteria = read_criteria(program.workspace);
        outputs::write_criteria(sheet, outputs::CriteriaBlock::Siet3Odbor, criteria);
        struct Forms {
            int vyber1;
            const char* text;
            const char* where;
        };
        const Forms forms[] = {{2, "Denná forma štúdia", "t.formas = 'D'"},
                               {3, "Externá forma štúdia", "t.formas = 'E'"},
                               {0, "Denná a externá forma štúdia spolu", ""}};
        const Forms* taken = &forms[2];
        for (const auto& f : forms)
            if (f.vyber1 == vyber1) taken = &f;
        sheet.set_text(20, 2, taken->text);
        std::string where = taken->where;
        std::vector<Value> params;
        const bool all_groups = vyber2.starts_with(kAllGroups);
        sheet.set_text(21, 2, all_groups ? kAllGroups : vyber2);
        if (!all_groups) {
            where +=
                std::string(where.empty() ? "" : " AND ") + "sk_eq(substr(t.p1100_a, 1, 2), ?)";
            params.emplace_back(vyber2);
        }
        const auto rows = records(program, where, params, false);

        std::map<std::string, Sums> fields;
        using Key =
            std::tuple<std::string, std::string, std::string, std::string, std::string, std::string,
                       std::string, bool, std::string, std::string, std::string, std::string>;
        std::map<Key, std::pair<Record, Sums>> schools;
        for (const Record& r : rows) {
            add(fields[r.odbor()], odbor_sums(r.sums));
            if (!r.okres_found) continue;
            auto& g = schools[{r.odbor(), r.okres, r.kodsko, r.znazev, r.adruli, r.psc, r.adrobe,
                               r.special, r.p1100_c, r.p1100_d, r.p1100_e, r.skratka}];
            if (g.first.kodsko.empty()) g.first = r;
            add(g.second, odbor_sums(r.sums));
        }
        std::vector<const std::pair<Record, Sums>*> order;
        for (const auto& [key, g] : schools) order.push_back(&g);
        std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) {
            const Record &x = a->first, &y = b->first;
            for (auto [p, q] : {std::pair{x.odbor(), y.odbor()},
                                {x.okres, y.okres},
                                {x.adrobe, y.adrobe},
                                {x.adruli, y.adruli},
                                {x.kodsko, y.kodsko},
                                {x.p1100_c, y.p1100_c},
                                {x.p1100_d, y.p1100_d},
                                {x.p1100_e, y.p1100_e}})
                if (int c = sk_compare(p, q)) return c < 0;
            return false;
        });
        int row = list_start(criteria, 27, 1);
        const std::string* field = nullptr;
        for (const auto* g : order) {
            const Record& r = g->first;
            if (!field || r.odbor() != *field) {
                ++row;
                field = &fields.find(r.odbor())->first;
                sheet.set_text(row, 1, *field);
                write_sums(sheet, row, 6, fields[*field], 12);
            }
            ++row;
            sheet.set_text(row, 1, r.okres);
            sheet.set_text(row, 2,
                           trimmed(r.znazev) + ", " + trimmed(r.adruli) + ", " + trimmed(r.psc) +
                               " " + trimmed(r.adrobe) + (r.special ? kSpecialMark : ""));
            sheet.set_text(row, 3, first_two(r.p1100_c));
            sheet.set_text(row, 4, r.p1100_d);
            sheet.set_text(row, 5, r.skratka);
            write_sums(sheet, row, 6, g->second, 12);
        }
        sheet.select(8, 1);
    });
}

}  // namespace yearbook
