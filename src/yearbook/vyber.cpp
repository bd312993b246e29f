/*
 * Turns a choice on a yearbook page into state for the yearbook tables: a text in
 * `program.predruh` for a regular school kind, or the workspace table `rocenka_pom3` for a
 * special-school group. The choices are static lists, handed out as spans that stay valid while
 * the program runs. SQL is assembled as text with `?` marks while the values go into separate
 * vectors, so text and values must keep the same order. Both choosers read `bqn`; the special one
 * also needs `bqnc` and the disability code list.
 */
#include "yearbook/vyber.h"

#include "data/tables.h"
#include "data/vocab.h"

namespace yearbook {

namespace {

using platform::table::sql_name;
using platform::table::Value;

// "sk_in(<column>, ?, ...)" for the codes, appended to `params`.
std::string in_codes(const std::string& column, const std::vector<std::string>& codes,
                     std::vector<Value>& params) {
    // Each code adds one mark and one value, so a caller must append the parts in the order their
    // marks stand in the final SQL. Column `t.druhsk` with codes 32 and 34 gives `sk_in(t.druhsk,
    // ?, ?)` and two more values at the end of `params`.
    std::string sql = "sk_in(" + column;
    for (const auto& code : codes) {
        sql += ", ?";
        params.emplace_back(code);
    }
    return sql + ")";
}

// Disability groups that the school kind decides, whatever the records' own codes.
struct KindDisability {
    std::vector<std::string> kinds;
    std::string postih;
    std::string postihnaz;
};

// No kind stands in two entries, so their order does not affect the result. Each entry takes five
// parameters in either CASE of choose_group: four kinds and one replacement.
const std::vector<KindDisability>& kind_disabilities() {
    static const std::vector<KindDisability> list = {
        {{"502", "602", "562", "662"}, "S", "mentálny a sluchový"},
        {{"503", "603", "563", "663"}, "Z", "mentálny a zrakový"},
        {{"505", "605", "565", "665"}, "T", "mentálny a telesný"},
    };
    return list;
}

// The mental disability "1" is grouped as "M" under its own name.
constexpr const char* kMentalCode = "1";
constexpr const char* kMentalGroup = "M";

}  // namespace

const std::string kKindMissing = "Daný druh školy nie je v databáze";

std::span<const KindChoice> kind_choices() {
    static const std::vector<KindChoice> list = {
        {"Gymnáziá", {"32", "34"}, R"(("321","322","341"))", {"321", "322", "341"}},
        {"Stredné odborné školy", {"4"}, R"(("4"))", {"4"}},
        {"Konzervatóriá", {"33"}, R"(("331","332"))", {"331", "332"}},
    };
    return list;
}

// Compares the whole text, quotes and commas included, so the same codes in another order are not
// found. The pointer goes into the static list; the caller does not own it.
const KindChoice* kind_choice(std::string_view predruh) {
    for (const auto& choice : kind_choices())
        if (choice.predruh == predruh) return &choice;
    return nullptr;
}

bool choose_kind(data::Program& program, const KindChoice& choice) {
    std::vector<Value> params;
    const std::string test = in_codes("t.druhsk", choice.prefixes, params);
    // Only existence matters, so one row is enough. For Gymnáziá the values bound here are 32 and
    // 34, not the codes 321, 322 and 341 that go into `predruh`.
    if (program.workspace.query("SELECT 1 FROM bqn t WHERE " + test + " LIMIT 1", params).empty()) {
        program.ui.message(kKindMissing);
        return false;
    }
    program.predruh = choice.predruh;
    return true;
}

std::span<const SpecialGroup> special_groups() {
    using C = SpecialGroup::Classes;
    // The last member is read only for `prefixed`, so the other groups leave it empty. Gymnáziá
    // takes kinds 57 and 67 whatever their flag, but kind 32 only where `special` is 1.
    static const std::vector<SpecialGroup> list = {
        {"Gymnáziá", "Gymnáziá", {"57", "67"}, C::prefixed, {"32"}},
        {"Stredné odborné školy",
         "Stredné odborné školy",
         {"55", "58", "59", "65", "68", "69"},
         C::prefixed,
         {"4"}},
        {"Odborné učilištia", "Odborné učilištia", {"56", "66"}, C::none, {}},
        {"Praktické školy", "Praktické školy", {"50", "60"}, C::none, {}},
        {"Všetky ŠSŠ spolu", "Špeciálne stredné školy spolu", {"5", "6"}, C::any, {}},
    };
    return list;
}

// Joins two subqueries on `kodsko`: `s` holds the schools and `d` their disability codes. The join
// is an inner one, so a school without a known disability code gets no row.
void choose_group(data::Program& program, const SpecialGroup& group) {
    auto& ws = program.workspace;
    const std::string postih = data::use_code_list(program, data::CodeList::postih);
    std::vector<Value> params;

    // Stage 1: the schools of the group (header codes); a school the two selections both take
    // stands twice, which the final DISTINCT undoes.
    params.emplace_back(group.druhnaz);
    std::string schools = "SELECT DISTINCT t.kodsko, t.special, ? AS druhnaz FROM bqn t WHERE ";
    schools += in_codes("t.druhsk", group.prefixes, params);
    // The second half binds the same group name again, so a school taken by both halves gives
    // equal rows that DISTINCT can merge. A null `special` does not satisfy `= 1`.
    if (group.classes != SpecialGroup::Classes::none) {
        params.emplace_back(group.druhnaz);
        schools +=
            " UNION ALL SELECT DISTINCT t.kodsko, t.special, ? FROM bqn t WHERE t.special = 1";
        if (group.classes == SpecialGroup::Classes::prefixed)
            schools += " AND " + in_codes("t.druhsk", group.class_prefixes, params);
    }
    // Stage 2: every disability code of every school that the code list knows.
    const std::string codes =
        "SELECT DISTINCT c.kodsko, c.druhsk, c.postih, rtrim(p.nazov) AS nazov FROM bqnc c JOIN " +
        sql_name(postih) + " p ON sk_eq(c.postih, p.kod) WHERE sk_ne(c.postih, ?)";
    params.emplace_back(std::string(data::no_disability));
    // Stages 3 and 4: each school with each of its codes, grouped by disability.
    std::string code_case = "CASE";
    std::string name_case = "CASE";
    // The loop builds both CASE expressions side by side, but in the statement all marks of the
    // code CASE come before those of the name CASE, hence two vectors.
    std::vector<Value> code_params, name_params;
    for (const auto& d : kind_disabilities()) {
        code_case += " WHEN " + in_codes("d.druhsk", d.kinds, code_params) + " THEN ?";
        code_params.emplace_back(d.postih);
        name_case += " WHEN " + in_codes("d.druhsk", d.kinds, name_params) + " THEN ?";
        name_params.emplace_back(d.postihnaz);
    }
    // The first true WHEN wins, so the school kind outranks the record's code: kind 502 with code
    // 1 gives S, not M. The name CASE needs no branch for M, which keeps its name from the code
    // list.
    code_case += " WHEN d.postih = ? THEN ? ELSE d.postih END";
    code_params.emplace_back(std::string(kMentalCode));
    code_params.emplace_back(std::string(kMentalGroup));
    name_case += " ELSE d.nazov END";
    // For Gymnáziá this makes 6 values for `s` and `d`, 17 for the code CASE and 15 for the name
    // CASE, 38 in all.
    std::vector<Value> all = params;
    all.insert(all.end(), code_params.begin(), code_params.end());
    all.insert(all.end(), name_params.begin(), name_params.end());
    // The 5 in ORDER BY means the fifth column, the computed `postih`; it must change if a column
    // is inserted before it.
    ws.create_from_query(kSelectionTable,
                         "WITH s AS (" + schools + "), d AS (" + codes +
                             ") SELECT DISTINCT s.kodsko, d.druhsk, s.special, s.druhnaz, " +
                             code_case + " AS postih, " + name_case +
                             " AS postihnaz FROM s JOIN d ON d.kodsko = s.kodsko "
                             "ORDER BY s.kodsko, 5",
                         all);
}

}  // namespace yearbook
