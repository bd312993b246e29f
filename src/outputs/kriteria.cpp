/*
 * Turns the items chosen for four criteria into the list of schools in `bqn` that meet all of
 * them. `leave_criteria_page` drives the whole path: it stores the choice in one table per
 * criterion, builds the overview from those tables, has `KRITERIA` expand them into code tables
 * and filter `bqn`, and then lists the schools found. The steps hand data on through workspace
 * tables rather than arguments, so their order matters. What differs between the criteria sits in
 * the array behind `criteria()`; the other functions are shared and driven by it.
 */
#include "outputs/kriteria.h"

#include <algorithm>

#include "data/vocab.h"

namespace outputs {

using platform::table::FieldDef;
using platform::table::Row;
using platform::table::Sql;
using platform::table::sql_name;
using platform::table::Workspace;

const std::string no_school_message = "Zadaným kritériám nevyhovuje žiadna škola";

// The names repeat those used in `make_criteria`, `KRITERIA` and `leave_criteria_page`. A table
// renamed there must be renamed here too, because `write_tables` silently skips a name the
// workspace does not hold.
const std::vector<std::string> selection_tables = {"pom5", "pom6", "pom7", "pom8", "pom"};
const std::vector<std::string> departure_tables = {
    "pom11", "pom12", "pom13", "pom14", "pom9", "pom5", "pom6", "pom7", "pom8", "pom", "pom10"};

namespace {

// The 15 is spelled out in the text twice, so it has to be kept in step with `max_detailed_items`.
std::string limit_message(std::string_view label) {
    return "Vybrali ste viac ako 15 položiek v kritériu " + std::string(label) +
           "! Max počet položiek je 15.";
}

std::vector<std::string> texts_of(std::span<const char* const> codes) {
    return {codes.begin(), codes.end()};
}
// The enumerator's value is the index into the group array, so the two must keep the same order;
// `languages_of` relies on the same match.
std::vector<std::string> kinds_of(data::SchoolKindGroup group) {
    return texts_of(data::school_kind_groups()[static_cast<std::size_t>(group)].prefixes);
}
std::vector<std::string> languages_of(data::LanguageGroup group) {
    return texts_of(data::language_groups()[static_cast<std::size_t>(group)].prefixes);
}

std::array<Criterion, criteria_count> make_criteria() {
    using data::LanguageGroup;
    using data::SchoolKindGroup;
    // Prefixes of all language groups together. The "9xx" item uses them with `all_but`, so it
    // admits what no group names, and a new group in the vocabulary leaves "9xx" by itself.
    std::vector<std::string> named_languages;
    for (const data::LanguageGroupSpec& spec : data::language_groups())
        named_languages.insert(named_languages.end(), spec.prefixes.begin(), spec.prefixes.end());
    const std::vector<std::string> state = texts_of(data::founder_forms(data::FounderGroup::state));
    const std::vector<std::string> church =
        texts_of(data::founder_forms(data::FounderGroup::church));
    // Private founders have no list of their own: "2xx" admits every form that is neither church
    // nor state.
    std::vector<std::string> church_or_state = church;
    church_or_state.insert(church_or_state.end(), state.begin(), state.end());
    return {{
        {"Územie",
         "pom11",
         "kraj",
         25,
         "pom5",
         "icrkoko",
         true,
         {},
         {"0xx Slovenská republika", "1xx Bratislavský kraj", "2xx Trnavský kraj",
          "3xx Trenčiansky kraj", "4xx Nitriansky kraj", "5xx Žilinský kraj",
          "6xx Banskobystrický kraj", "7xx Prešovský kraj", "8xx Košický kraj"},
         limit_message("Územie")},
        {"Druh",
         "pom12",
         "druhsk",
         35,
         "pom6",
         "druhsk",
         false,
         {{'1', kinds_of(SchoolKindGroup::gymnasia)},
          {'2', kinds_of(SchoolKindGroup::vocational)},
          {'3', kinds_of(SchoolKindGroup::conservatories)},
          {'5', kinds_of(SchoolKindGroup::special)},
          {'6', kinds_of(SchoolKindGroup::special_boarding)}},
         {"0xx Všetky", "1xx Gymnáziá a SŠŠ", "2xx Stredné odborné školy", "3xx Konzervatóriá",
          "5xx Špeciálne SŠ", "6xx Špeciálne SŠ internátne"},
         limit_message("Druh")},
        {"Zriaďovateľ",
         "pom13",
         "formaz",
         35,
         "pom7",
         "formaz",
         false,
         {{'1', state}, {'2', church_or_state, true}, {'3', church}},
         {"0xx Všetky", "1xx Štátne", "2xx Súkromné", "3xx Cirkevné"},
         limit_message("Zriaďovateľ")},
        {"Vyučovací jazyk",
         "pom14",
         "vyujaz",
         35,
         "pom8",
         "vyujaz",
         false,
         {{'1', languages_of(LanguageGroup::slovak)},
          {'2', languages_of(LanguageGroup::slovak_mixed)},
          {'3', languages_of(LanguageGroup::hungarian)},
          {'4', languages_of(LanguageGroup::ukrainian)},
          {'9', named_languages, true}},
         {"0xx Všetky", "1xx Slovenský", "2xx Slovensko-zmiešaný", "3xx Maďarský", "4xx Ukrajinský",
          "9xx Iný"},
         limit_message("Vyučovací jazyk")},
    }};
}

// Byte length of the first n UTF-8 characters of text (all of it when shorter).
std::size_t utf8_prefix_bytes(std::string_view text, int n) {
    // Each round steps over one lead byte and then its continuation bytes (10xxxxxx), so a
    // character is never split. For "Žilina" and n = 1 the result is 2, as Ž takes two bytes.
    std::size_t i = 0;
    for (int count = 0; i < text.size() && count < n; ++count) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

std::string first_characters(std::string_view text, int n) {
    return std::string(text.substr(0, utf8_prefix_bytes(text, n)));
}

// "sk_in(<column>, ?, ?, ...)" with the codes bound.
Sql in_test(const std::string& column, const std::vector<std::string>& codes) {
    // A NULL code is tested as an empty text, which keeps the result definite when
    // `build_code_table` puts NOT before the test.
    return Sql("sk_in(coalesce(" + sql_name(column) + ", ''), ") +
           platform::table::bound_list(codes) + Sql(")");
}

std::vector<std::string> column_texts(const Workspace& ws, const std::string& table,
                                      const std::string& column) {
    std::vector<std::string> out;
    // Row order is the order of insertion, which keeps the items in list order for the overview.
    for (const Row& row : ws.query(Sql("SELECT ") + platform::table::name(column) + Sql(" FROM ") +
                                   platform::table::name(table) + Sql(" ORDER BY rowid")))
        out.push_back(platform::table::as_text(row.at(0)));
    return out;
}

// Appends the distinct codes of bqn that pass `test`.
void append_codes(Workspace& ws, const Criterion& c, const Sql& test) {
    // DISTINCT works within one call only. Several groups may append the same code again, which
    // does no harm because `KRITERIA` merely asks whether a match exists.
    ws.exec(Sql("INSERT INTO " + sql_name(c.code_table) + " (kod) SELECT DISTINCT " +
                sql_name(c.bqn_column) + " FROM bqn WHERE ") +
            test + Sql(" ORDER BY 1 COLLATE SK"));
}

void build_code_table(Workspace& ws, const Criterion& c) {
    ws.create_table(c.code_table, {FieldDef{"kod", 'C', 3, 0}});
    const auto items = column_texts(ws, c.criteria_table, c.column);

    // The all item outranks anything beside it; the constant condition "1" lets every row of `bqn`
    // through.
    if (std::any_of(items.begin(), items.end(), is_all_item)) {
        append_codes(ws, c, "1");
        return;
    }
    // One group item is enough to have all items read as groups, by their first character alone.
    if (std::any_of(items.begin(), items.end(), is_group_item)) {
        if (c.by_first_character) {
            // "2xx Trnavský kraj" and "3xx Trenčiansky kraj" give the beginnings "2" and "3",
            // tested together in one query.
            std::vector<std::string> regions;
            for (const auto& item : items) regions.push_back(first_characters(item, 1));
            append_codes(ws, c, in_test(c.bqn_column, regions));
            return;
        }
        for (const auto& item : items) {
            auto group = std::find_if(c.groups.begin(), c.groups.end(), [&](const GroupTest& g) {
                return !item.empty() && item[0] == g.key;
            });
            // An item whose first character has no group adds nothing. If that holds for all
            // items, the code table stays empty and no school can be selected.
            if (group == c.groups.end()) continue;
            Sql test = in_test(c.bqn_column, group->codes);
            if (group->all_but) test = Sql("NOT ") + test;
            append_codes(ws, c, test);
        }
        return;
    }
    std::vector<Row> codes;
    // Exact items carry their code in the first three characters, the width of `kod`; the rest is
    // description.
    for (const auto& item : items) codes.push_back({first_characters(item, 3)});
    ws.insert(c.code_table, codes);
}

void write_criteria_table(Workspace& ws, const Criterion& c,
                          const std::vector<std::string>& items) {
    ws.create_table(c.criteria_table, {FieldDef{c.column, 'C', c.width, 0}});
    // With the all item among the choices, the others are dropped: "0xx Všetky" and "1xx Štátne"
    // leave just the first row.
    const bool all = std::any_of(items.begin(), items.end(), is_all_item);
    std::vector<Row> rows;
    for (const auto& item : items)
        if (!all || is_all_item(item)) rows.push_back({fit_width(item, c.width)});
    ws.insert(c.criteria_table, rows);
}

constexpr int overview_width = 35;

std::vector<std::string> overview_rows(const Workspace& ws) {
    const std::string separator(32, '_');
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < criteria_count; ++i) {
        const Criterion& c = criteria()[i];
        if (i > 0) rows.push_back(separator);
        rows.push_back(">>>   " + c.label);
        // Items are read back from the table, not taken from the choice, so the overview shows
        // what was really stored.
        for (auto& item : column_texts(ws, c.criteria_table, c.column)) rows.push_back(item);
    }
    for (auto& row : rows) row = fit_width(row, overview_width);
    return rows;
}

}  // namespace

const std::array<Criterion, criteria_count>& criteria() {
    // Built on the first call and kept until the program ends, so references to its elements stay
    // valid.
    static const auto all = make_criteria();
    return all;
}

bool is_all_item(std::string_view item) {
    return item.starts_with("0xx");
}

bool is_group_item(std::string_view item) {
    // The length is checked first because the code compares the second and third bytes: "1xx
    // Štátne" passes, while "101" and "0xx Všetky" do not.
    return item.size() >= 3 && item.substr(1, 2) == "xx" && !is_all_item(item);
}

std::int64_t KRITERIA(Workspace& ws) {
    for (const Criterion& c : criteria()) build_code_table(ws, c);

    // "WHERE 1" lets each criterion add its condition with AND. EXISTS, unlike a join, does not
    // repeat a school when its code stands twice in a code table.
    Sql sql = "SELECT b.kodsko FROM bqn b WHERE 1";
    for (const Criterion& c : criteria())
        sql += Sql(" AND EXISTS (SELECT 1 FROM " + sql_name(c.code_table) + " t WHERE sk_eq(b." +
                   sql_name(c.bqn_column) + ", t.kod))");
    ws.create_from_query("pom", sql + Sql(" ORDER BY b.rowid"));
    return ws.count("pom");
}

Choice with_fallback(Choice chosen) {
    // The first fixed item must remain the all item, or an empty criterion would start to narrow
    // the selection.
    for (std::size_t i = 0; i < criteria_count; ++i)
        if (chosen[i].empty()) chosen[i] = {criteria()[i].fixed_items.front()};
    return chosen;
}

Departure leave_criteria_page(Workspace& ws, const Choice& chosen, platform::ui::Services& ui) {
    const Choice items = with_fallback(chosen);
    for (std::size_t i = 0; i < criteria_count; ++i)
        write_criteria_table(ws, criteria()[i], items[i]);

    Departure out;
    // Needs the criteria tables written just above.
    out.overview = overview_rows(ws);
    ws.create_table("pom9", {FieldDef{"polozka", 'C', overview_width, 0}});
    std::vector<Row> rows;
    for (const auto& row : out.overview) rows.push_back({row});
    ws.insert("pom9", rows);

    out.pocet = KRITERIA(ws);
    // Made even when `pom` is empty, so the table exists for `write_tables` either way. The final
    // rowid settles ties between schools with equal district, town and street.
    ws.create_from_query("pom10",
                         Sql("SELECT b.icrkoko, b.kodsko, b.znazev, b.adrobe, b.adruli FROM bqn b "
                             "WHERE b.kodsko IN (SELECT kodsko FROM pom) ORDER BY b.icrkoko "
                             "COLLATE SK, b.adrobe COLLATE SK, b.adruli COLLATE SK, b.rowid"));
    if (out.pocet == 0) {
        ui.message(no_school_message);
        return out;
    }
    for (const Row& r : ws.query(Sql("SELECT * FROM pom10 ORDER BY rowid"))) {
        using platform::table::as_text;
        // Fields are filled by position, so the column order of the `pom10` query and the member
        // order of `SchoolRow` must change together.
        out.schools.push_back(
            {as_text(r[0]), as_text(r[1]), as_text(r[2]), as_text(r[3]), as_text(r[4])});
    }
    return out;
}

void write_tables(const Workspace& ws, const std::filesystem::path& folder,
                  const std::vector<std::string>& tables) {
    for (const auto& table : tables)
        if (ws.has_table(table)) ws.write_dbf(table, folder / (table + ".dbf"));
}

}  // namespace outputs
