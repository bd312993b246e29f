/*
 * Holds the fixed choices of the two yearbook pages and applies the one the user marks. A school
 * kind is first looked up in `bqn` and then recorded in `program.predruh`, from which kind_choice
 * finds the entry again. A special group is turned into one composed query over `bqn`, `bqnc` and
 * the disability code list, whose result is stored as the selection table.
 */
#include "yearbook/vyber.h"

#include "data/tables.h"
#include "data/vocab.h"

namespace yearbook {

namespace {

using platform::table::bound;
using platform::table::Sql;

// "sk_in(<column>, ?, ...)" for the codes.
Sql in_codes(const char* column, const std::vector<std::string>& codes) {
    // The column is spliced in as SQL text, so it must be a column name written in the code; the
    // codes travel as bound values.
    return Sql("sk_in(") + Sql(column) + Sql(", ") + platform::table::bound_list(codes) + Sql(")");
}

// Disability groups that the school kind decides, whatever the records' own codes.
struct KindDisability {
    std::vector<std::string> kinds;
    std::string postih;
    std::string postihnaz;
};

const std::vector<KindDisability>& kind_disabilities() {
    static const std::vector<KindDisability> list = {
        {{"502", "602", "562", "662"}, "S", "mentálny a sluchový"},
        {{"503", "603", "563", "663"}, "Z", "mentálny a zrakový"},
        {{"505", "605", "565", "665"}, "T", "mentálny a telesný"},
    };
    return list;
}

// The mental disability "1" is grouped as "M" under its own name.
constexpr const char* mental_code = "1";
constexpr const char* mental_group = "M";

}  // namespace

const std::string kind_missing = "Daný druh školy nie je v databáze";

std::span<const KindChoice> kind_choices() {
    static const std::vector<KindChoice> list = {
        {"Gymnáziá", {"32", "34"}, R"(("321","322","341"))", {"321", "322", "341"}},
        {"Stredné odborné školy", {"4"}, R"(("4"))", {"4"}},
        {"Konzervatóriá", {"33"}, R"(("331","332"))", {"331", "332"}},
    };
    return list;
}

// Compares the whole text, so `predruh` must match an entry's list character for character. The
// returned pointer leads into the static list and stays valid.
const KindChoice* kind_choice(std::string_view predruh) {
    for (const auto& choice : kind_choices())
        if (choice.predruh == predruh) return &choice;
    return nullptr;
}

// One matching row is enough, hence LIMIT 1. `predruh` is assigned only after the test, so a kind
// without schools leaves the earlier choice standing.
bool choose_kind(data::Program& program, const KindChoice& choice) {
    const Sql test =
        Sql("SELECT 1 FROM bqn t WHERE ") + in_codes("t.druhsk", choice.prefixes) + Sql(" LIMIT 1");
    if (program.workspace.query(test).empty()) {
        program.ui.message(kind_missing);
        return false;
    }
    program.predruh = choice.predruh;
    return true;
}

std::span<const SpecialGroup> special_groups() {
    using C = SpecialGroup::Classes;
    // For "Gymnáziá" this takes schools of kinds "57" and "67" whatever their flag, and those of
    // "32" only where `special` is 1.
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

void choose_group(data::Program& program, const SpecialGroup& group) {
    auto& ws = program.workspace;
    const std::string postih = data::use_code_list(program, data::CodeList::postih);

    // Stage 1: the schools of the group (header codes); a school the two selections both take
    // stands twice, which the final DISTINCT undoes.
    Sql schools = Sql("SELECT DISTINCT t.kodsko, t.special, ") + bound(group.druhnaz) +
                  Sql(" AS druhnaz FROM bqn t WHERE ") + in_codes("t.druhsk", group.prefixes);
    // With `any` the flag alone decides, so no kind test is added; with `none` the second
    // selection is left out.
    if (group.classes != SpecialGroup::Classes::none) {
        schools += Sql(" UNION ALL SELECT DISTINCT t.kodsko, t.special, ") + bound(group.druhnaz) +
                   Sql(" FROM bqn t WHERE t.special = 1");
        if (group.classes == SpecialGroup::Classes::prefixed)
            schools += Sql(" AND ") + in_codes("t.druhsk", group.class_prefixes);
    }
    // Stage 2: every disability code of every school that the code list knows.
    const Sql codes =
        Sql("SELECT DISTINCT c.kodsko, c.druhsk, c.postih, rtrim(p.nazov) AS nazov FROM bqnc c "
            "JOIN ") +
        platform::table::name(postih) + Sql(" p ON sk_eq(c.postih, p.kod) WHERE sk_ne(c.postih, ") +
        bound(std::string(data::no_disability)) + Sql(")");
    // Stages 3 and 4: each school with each of its codes, grouped by disability.
    Sql code_case = "CASE";
    Sql name_case = "CASE";
    // CASE takes the first branch that fits, so these kinds go before the mental code: a "502"
    // record with code "1" becomes "S", not "M". Both expressions use the same kind tests, which
    // keeps each group code with its name.
    for (const auto& d : kind_disabilities()) {
        code_case +=
            Sql(" WHEN ") + in_codes("d.druhsk", d.kinds) + Sql(" THEN ") + bound(d.postih);
        name_case +=
            Sql(" WHEN ") + in_codes("d.druhsk", d.kinds) + Sql(" THEN ") + bound(d.postihnaz);
    }
    code_case += Sql(" WHEN d.postih = ") + bound(std::string(mental_code)) + Sql(" THEN ") +
                 bound(std::string(mental_group)) + Sql(" ELSE d.postih END");
    name_case += " ELSE d.nazov END";
    // The inner join drops a school that has no known disability code in `bqnc`. The kind tested
    // and stored is that of the `bqnc` record, not of the header. The 5 in ORDER BY is the fifth
    // output column, the computed `postih`.
    ws.create_from_query(selection_table,
                         Sql("WITH s AS (") + schools + Sql("), d AS (") + codes +
                             Sql(") SELECT DISTINCT s.kodsko, d.druhsk, s.special, s.druhnaz, ") +
                             code_case + Sql(" AS postih, ") + name_case +
                             Sql(" AS postihnaz FROM s JOIN d ON d.kodsko = s.kodsko "
                                 "ORDER BY s.kodsko, 5"));
}

}  // namespace yearbook
