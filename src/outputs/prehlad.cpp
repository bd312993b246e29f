#include "outputs/prehlad.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "data/cells.h"
#include "data/tables.h"
#include "data/vocab.h"
#include "outputs/exc.h"
#include "outputs/exc_zdroj.h"
#include "platform/table/text.h"

namespace outputs {

namespace {

using data::CodeList;
using platform::sheet::column_number;
using platform::table::as_double;
using platform::table::as_int;
using platform::table::as_text;
using platform::table::bound;
using platform::table::is_null;
using platform::table::Row;
using platform::table::Sql;
using platform::table::sql_name;
using platform::table::Workspace;

constexpr const char* template_file = "Prehlad.xlsm";
constexpr const char* strana_1_sheet = "Strana 1";
constexpr const char* odbory1_sheet = "Odbory1";
constexpr int totals_row = 24;
constexpr int block_rows = 7;
constexpr int slot_count = 3;  // day form ordinary, day form special, external form
// The form of study and special flag of each slot.
constexpr std::pair<std::string_view, std::int64_t> slot_forms[slot_count] = {
    {data::day_form, 0}, {data::day_form, 1}, {data::external_form, 0}};
constexpr int odbory_first_row = 9;
// Blocks a printed page of "Strana 1" holds at the template's scale and row heights: the first
// page under the title, the criteria and the totals block, each further one under the headings.
constexpr int blocks_on_first_page = 4;
constexpr int blocks_per_page = 7;

const std::string pocet_skol = "Počet vybraných škôl";
const std::string celkovy_sucet = "Celkový súčet údajov za vybrané školy";

std::string text_of(const platform::table::Value& v) {
    return is_null(v) ? std::string() : as_text(v);
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string join_list(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// Name, postcode, town and street as one text, each at its stored width.
std::string school_text(const std::string& name, const std::string& postcode,
                        const std::string& town, const std::string& street) {
    return name + " *** " + postcode + " " + town + "  " + street;
}

// The register's prefix (trimmed) before a telephone, then the e-mail.
std::string contact_text(const std::string& prefix, const std::string& phone,
                         const std::string& mail) {
    return trimmed(prefix) + "/" + phone + " " + mail;
}

// The part-A values of a school's first row: 16 in columns E to T, then rows 0201 to 0203 of
// table 02 in the rows k + 3 to k + 5.
std::vector<std::string> part_a_fields() {
    std::vector<std::string> f = {"p0601_01", "p0603_01", "p0604_01", "p0501_01"};
    for (int row : {1, 2, 6, 10, 12, 13})
        for (int c : {1, 2}) f.push_back(fmt::format("p01{:02}_{:02}", row, c));
    for (int row = 1; row <= 3; ++row)
        for (int c : {4, 5, 6, 2, 3}) f.push_back(fmt::format("p02{:02}_{:02}", row, c));
    return f;
}
constexpr int part_a_row_values = 16;
const std::array<std::string_view, 5> table_02_columns = {"AD", "AF", "AG", "BD", "BE"};

// The 52 values of a form row, in columns V to BU.
std::vector<std::string> form_fields() {
    std::vector<std::string> f;
    for (int c = 1; c <= 10; ++c) f.push_back(fmt::format("b.p0712_{:02}", c));
    for (int c : table11_total_columns()) f.push_back(fmt::format("c.p1101_{:02}", c));
    for (int c = 1; c <= 8; ++c) f.push_back(fmt::format("b.p0812_{:02}", c));
    return f;
}

// The texts of the school's first row, from `bqn` and the names of its founder form and language.
const char* const school_texts[] = {"formaz",  "vyujaz",  "znazev", "psc",     "adrobe", "adruli",
                                    "cistfs",  "cistel",  "email",  "znazevo", "psco",   "adrobeo",
                                    "adrulio", "cistelo", "emailo", "tmenop1o"};

using Values = std::vector<std::optional<double>>;

struct Slot {
    std::string icrkoko, kodsko;
    // The first row's texts: founder, language, school, contact, own school, own contact, name.
    std::optional<std::array<std::string, 7>> texts;
    Values part_a;  // the first row's part-A values (empty otherwise)
    Values form;    // the 52 form values; an empty value leaves its cell empty
};

Values values_of(const Row& row, size_t from, size_t count) {
    Values out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
        out.push_back(is_null(row[from + i]) ? std::nullopt
                                             : std::optional<double>(as_double(row[from + i])));
    return out;
}

// Sums that stay empty over empty values only.
void add_to(Values& sums, const Values& values) {
    if (sums.size() < values.size()) sums.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i]) sums[i] = sums[i].value_or(0) + *values[i];
}

void write_values(Sheet& sheet, int row, int first_column, const Values& values, size_t from,
                  size_t count) {
    for (size_t i = 0; i < count && from + i < values.size(); ++i)
        if (values[from + i])
            sheet.set_number(row, first_column + static_cast<int>(i), *values[from + i]);
}

void write_block(Sheet& sheet, int k, const std::array<Slot, slot_count>& slots) {
    static const int col_a = 1, col_b = 2, col_d = column_number("D"), col_e = column_number("E"),
                     col_v = column_number("V");
    const Slot& first = slots[0];
    if (!first.icrkoko.empty()) sheet.set_text(k, col_a, first.icrkoko);
    if (!first.kodsko.empty()) sheet.set_text(k, col_b, first.kodsko);
    if (first.texts) {
        const auto& t = *first.texts;
        for (int i = 0; i < 7; ++i)
            if (!t[i].empty()) sheet.set_text(k + i, i < 2 ? col_d : col_a, t[i]);
    }
    write_values(sheet, k, col_e, first.part_a, 0, part_a_row_values);
    for (int r = 0; r < 3; ++r)
        for (size_t c = 0; c < table_02_columns.size(); ++c) {
            const size_t at = part_a_row_values + r * table_02_columns.size() + c;
            if (at < first.part_a.size() && first.part_a[at])
                sheet.set_number(k + 3 + r, column_number(table_02_columns[c]), *first.part_a[at]);
        }
    for (int s = 0; s < slot_count; ++s) write_values(sheet, k + s, col_v, slots[s].form, 0, 52);
}

}  // namespace

// SQLite's order: NULL, then numbers, then texts, the texts by their bytes or in Slovak. Texts of
// digits and blanks only, as codes are, are in the same order both ways, which costs the collator
// nothing.
int compare(const platform::table::Value& a, const platform::table::Value& b, bool slovak) {
    auto rank = [](const platform::table::Value& v) {
        return is_null(v) ? 0 : std::holds_alternative<std::string>(v) ? 2 : 1;
    };
    if (rank(a) != rank(b)) return rank(a) - rank(b);
    if (rank(a) == 0) return 0;
    if (rank(a) == 1) return as_double(a) < as_double(b) ? -1 : as_double(a) > as_double(b);
    const auto& x = std::get<std::string>(a);
    const auto& y = std::get<std::string>(b);
    if (x == y) return 0;
    auto code = [](const std::string& text) {
        return std::all_of(text.begin(), text.end(),
                           [](char c) { return c == ' ' || (c >= '0' && c <= '9'); });
    };
    if (slovak && !(code(x) && code(y))) return platform::table::sk_compare(x, y);
    return x.compare(y) < 0 ? -1 : 1;
}

void EXCPREH1(Sheet& xlsheet, data::Program& program, std::int64_t pocet) {
    const Workspace& ws = program.workspace;
    const std::string forma = data::use_code_list(program, CodeList::forma);
    const std::string vyujaz = data::use_code_list(program, CodeList::vyujaz);
    const auto part_a = part_a_fields();
    const auto form = form_fields();

    std::vector<std::string> texts, a_values, b_values, c_values;
    for (const char* f : school_texts) texts.push_back("b." + sql_name(f));
    for (const auto& f : part_a) a_values.push_back(sql_name(f));
    for (const auto& f : form)
        (f.starts_with("c.") ? c_values : b_values).push_back(sql_name(f.substr(2)));
    const std::string selected = "kodsko IN (SELECT kodsko FROM pom)";
    // Plain selections of each table, joined here on the school code: one wide sorted join
    // costs many times more. The schools, put in the order of their blocks (district, school
    // code, record); the names of the founder form and language of those whose codes are in the
    // code lists; part A; the part-B records and the school total records of part C of each form.
    auto schools = ws.query("SELECT icrkoko, kodsko, rowid FROM bqn WHERE " + selected);
    std::sort(schools.begin(), schools.end(), [](const Row& a, const Row& b) {
        for (size_t i = 0; i < 3; ++i)
            if (int c = compare(a[i], b[i], true)) return c < 0;
        return false;
    });
    const auto named = ws.query(fmt::format(
        "SELECT b.rowid, f.nazov, v.nazov, {} FROM bqn b "
        "JOIN {} f ON rtrim(f.kod) = rtrim(b.formaz) JOIN {} v ON rtrim(v.kod) = rtrim(b.vyujaz) "
        "WHERE b.{}",
        join_list(texts), sql_name(forma), sql_name(vyujaz), selected));
    const auto a_rows = ws.query(
        fmt::format("SELECT kodsko, {} FROM bqna WHERE {}", join_list(a_values), selected));
    auto form_rows = [&](const std::vector<std::string>& values, const char* table,
                         const Sql& also) {
        return ws.query(Sql(fmt::format("SELECT kodsko, formas, coalesce(special, 0), {} FROM {} "
                                        "WHERE {}",
                                        join_list(values), table, selected)) +
                        also);
    };
    const auto b_rows = form_rows(b_values, "bqnb", Sql());
    const auto c_rows = form_rows(
        c_values, "bqnc", Sql(" AND p1100_a = ") + bound(std::string(data::school_total_code())));

    // Doubled data gives a slot the first of its rows.
    auto form_key = [](const std::string& kodsko, std::string_view formas, std::int64_t special) {
        return kodsko + '\n' + std::string(formas) + '\n' + std::to_string(special);
    };
    auto by_form = [&](const std::vector<Row>& rows) {
        std::unordered_map<std::string, const Row*> out;
        for (const Row& row : rows)
            out.try_emplace(form_key(text_of(row[0]), text_of(row[1]), as_int(row[2])), &row);
        return out;
    };
    const auto b_of = by_form(b_rows), c_of = by_form(c_rows);
    std::unordered_map<std::int64_t, const Row*> names_of;
    for (const Row& row : named) names_of.try_emplace(as_int(row[0]), &row);
    std::unordered_map<std::string, const Row*> a_of;
    for (const Row& row : a_rows) a_of.try_emplace(text_of(row[0]), &row);

    constexpr size_t texts_at = 3, form_at = 3;
    std::array<Values, slot_count> sum_a, sum_form;
    std::vector<std::array<Slot, slot_count>> blocks;
    blocks.reserve(schools.size());
    for (const Row& school : schools) {
        auto& block = blocks.emplace_back();
        const std::string kodsko = text_of(school[1]);
        for (size_t n = 0; n < slot_count; ++n) {
            Slot& slot = block[n];
            slot.icrkoko = text_of(school[0]);
            slot.kodsko = kodsko;
            const auto& [formas, special] = slot_forms[n];
            const std::string key = form_key(kodsko, formas, special);
            const auto b = b_of.find(key);
            const auto c = c_of.find(key);
            if (b == b_of.end() || c == c_of.end()) continue;
            // The values in the order of the form fields: table 07, table 11, table 08.
            const Values b_values_of = values_of(*b->second, form_at, b_values.size());
            const Values c_values_of = values_of(*c->second, form_at, c_values.size());
            auto b_at = b_values_of.begin(), c_at = c_values_of.begin();
            for (const auto& f : form) slot.form.push_back(f.starts_with("c.") ? *c_at++ : *b_at++);
            add_to(sum_form[n], slot.form);
        }
        const auto names = names_of.find(as_int(school[2]));
        const auto a = a_of.find(kodsko);
        if (names == names_of.end() || a == a_of.end()) continue;
        const Row& row = *names->second;
        auto t = [&](size_t i) { return text_of(row[texts_at + i]); };
        block[0].texts = std::array<std::string, 7>{t(0) + " " + text_of(row[1]),
                                                    t(1) + " " + text_of(row[2]),
                                                    school_text(t(2), t(3), t(4), t(5)),
                                                    contact_text(t(6), t(7), t(8)),
                                                    school_text(t(9), t(10), t(11), t(12)),
                                                    contact_text(t(6), t(13), t(14)),
                                                    t(15)};
        block[0].part_a = values_of(*a->second, 1, part_a.size());
        add_to(sum_a[0], block[0].part_a);
    }
    // Every further block takes the template's first school block as its format, laid out
    // before any block is written.
    const int first_block = totals_row + block_rows;
    for (size_t b = 1; b < blocks.size(); ++b)
        for (int r = 0; r < block_rows; ++r)
            xlsheet.copy_row(first_block + r, first_block + static_cast<int>(b) * block_rows + r);
    for (size_t b = 0; b < blocks.size(); ++b)
        write_block(xlsheet, first_block + static_cast<int>(b) * block_rows, blocks[b]);

    std::array<Slot, slot_count> totals;
    totals[0].texts = std::array<std::string, 7>{"", "", pocet_skol, "", celkovy_sucet, "", ""};
    for (int s = 0; s < slot_count; ++s) {
        totals[s].form = sum_form[s];
        totals[s].part_a = sum_a[s];
    }
    write_block(xlsheet, totals_row, totals);
    xlsheet.set_number(totals_row + 2, column_number("C"), static_cast<double>(pocet));
    // Each block whole on a page: a page begins only with a block.
    const int all_blocks = static_cast<int>(blocks.size()) + 1;
    std::vector<int> breaks;
    for (int b = blocks_on_first_page; b < all_blocks; b += blocks_per_page)
        breaks.push_back(totals_row + b * block_rows);
    xlsheet.set_row_breaks(breaks);
    xlsheet.end_print_area(totals_row + all_blocks * block_rows - 1);
    finish_list(xlsheet, ListSheet::List);
}

// The keys of the groups of "Odbory1", in their order: of a row of `n` (below) and the
// register's texts of its school. The texts order in Slovak, which parts only texts that differ in
// their bytes, so the rows of a group follow each other.
struct OdboryKey {
    bool school_text;
    size_t at;
    bool slovak;
};
constexpr OdboryKey odbory_keys[] = {
    {false, 0, true}, {false, 1, true}, {true, 1, true},   {true, 2, true},  {true, 3, true},
    {true, 4, true},  {false, 2, true}, {false, 3, false}, {false, 4, true}, {false, 5, true},
    {false, 6, true}, {false, 7, true}, {false, 8, true}};
constexpr size_t odbory_numbers_at = 9;

void EXCPREH2(Zostava& zostava, data::Program& program) {
    Sheet& sheet = zostava.activate(odbory1_sheet);
    const Workspace& ws = program.workspace;
    const std::string druhst = data::use_code_list(program, CodeList::druhst);
    const std::string postih = data::use_code_list(program, CodeList::postih);
    const std::string jazykst = data::use_code_list(program, CodeList::jazykst);
    std::vector<std::string> fields, numbers;
    for (int c : table11_total_columns()) {
        fields.push_back(fmt::format("t.p1101_{:02}", c));
        numbers.push_back(fmt::format("n.p1101_{:02}", c));
    }
    const std::string columns = fmt::format(
        "t.icrkoko AS okres, t.kodsko AS kodsko, t.formas AS formas, "
        "coalesce(t.special, 0) AS special, t.p1100_d AS len, {}",
        join_list(fields));
    const std::string from = "FROM bqnc t JOIN pom s ON s.kodsko = t.kodsko";
    const Sql total = bound(std::string(data::school_total_code()));
    const Sql sql =
        Sql(fmt::format("WITH n AS (SELECT {}, t.p1100_c || ' ' || d.nazov AS kind, "
                        "t.p1100_a || ' ' || t.p1100_b AS field, CASE WHEN t.postih = ",
                        columns)) +
        bound(std::string(data::no_disability)) + Sql(" THEN ") +
        bound(std::string(no_disability_label)) +
        Sql(fmt::format(" ELSE t.postih || ' ' || po.nazov END AS dis, "
                        "t.p1100_e || ' ' || j.nazov AS lang {} "
                        "JOIN {} d ON rtrim(d.kod) = rtrim(t.p1100_c) "
                        "JOIN {} po ON rtrim(po.kod) = rtrim(t.postih) "
                        "JOIN {} j ON rtrim(j.kod) = rtrim(t.p1100_e) WHERE t.p1100_a <> ",
                        from, sql_name(druhst), sql_name(postih), sql_name(jazykst))) +
        total + Sql(" UNION ALL SELECT " + columns + ", t.p1100_c || ' ' || ") +
        bound(blank_name(ws, druhst)) +
        Sql(", t.p1100_a || ' ' || t.p1100_b, t.postih || ' ' || ") +
        bound(blank_name(ws, postih)) + Sql(", t.p1100_e || ' ' || ") +
        bound(blank_name(ws, jazykst)) + Sql(" " + from + " WHERE t.p1100_a = ") + total +
        Sql(fmt::format(") SELECT n.okres, n.kodsko, n.formas, n.special, n.kind, n.field, n.dis, "
                        "n.len, n.lang, {} FROM n",
                        join_list(numbers)));

    // Each row beside the register's texts of its school (a doubled register row doubles it),
    // ordered and grouped here: sorted by SQLite over the joined texts it costs several times more.
    const auto rows = ws.query(sql);
    const auto registered = ws.query(
        "SELECT kodsko, znazev, psc, adrobe, adruli FROM bqn WHERE kodsko IN (SELECT kodsko FROM "
        "pom)");
    std::unordered_multimap<std::string, const Row*> texts_of;
    for (const Row& b : registered) texts_of.emplace(text_of(b[0]), &b);
    struct Line {
        const Row* n;
        const Row* school;
        const platform::table::Value& key(size_t i) const {
            const OdboryKey& k = odbory_keys[i];
            return (*(k.school_text ? school : n))[k.at];
        }
    };
    std::vector<Line> lines;
    lines.reserve(rows.size());
    for (const Row& n : rows) {
        auto [from_school, to] = texts_of.equal_range(text_of(n[1]));
        for (auto it = from_school; it != to; ++it) lines.push_back({&n, it->second});
    }
    auto order = [](const Line& a, const Line& b) {
        for (size_t i = 0; i < std::size(odbory_keys); ++i)
            if (int c = compare(a.key(i), b.key(i), odbory_keys[i].slovak)) return c;
        return 0;
    };
    std::sort(lines.begin(), lines.end(),
              [&](const Line& a, const Line& b) { return order(a, b) < 0; });

    static const int col_c = column_number("C"), col_e = column_number("E"),
                     col_m = column_number("M"), col_v = column_number("V"),
                     col_y = column_number("Y"), col_aa = column_number("AA");
    int k = odbory_first_row;
    std::optional<std::string> school;
    std::vector<double> sums(numbers.size());
    for (size_t at = 0, next = 0; at < lines.size(); at = next) {
        // A group is a run of rows alike in every key; its numbers are summed here.
        const Line& line = lines[at];
        std::fill(sums.begin(), sums.end(), 0.0);
        for (; next < lines.size() && order(line, lines[next]) == 0; ++next)
            for (size_t i = 0; i < sums.size(); ++i)
                sums[i] += as_double((*lines[next].n)[odbory_numbers_at + i]);
        auto key = [&](size_t i) { return text_of(line.key(i)); };
        const std::string kodsko = key(1);
        if (school != kodsko) {
            sheet.set_text(k, 1, "Okres");
            sheet.set_text(k, col_c, key(0));
            sheet.set_text(k, col_e, kodsko + " " + school_text(key(2), key(3), key(4), key(5)));
            school = kodsko;
            ++k;
        }
        sheet.set_text(k, 1, key(6));
        sheet.set_bool(k, col_c, as_int(line.key(7)) != 0);
        sheet.set_text(k, col_e, key(8));
        sheet.set_text(k, col_m, key(9));
        sheet.set_text(k, col_v, key(10));
        sheet.set_text(k, col_y, "dĺžka " + key(11));
        sheet.set_text(k, col_aa, key(12));
        ++k;
        sheet.set_text(k, 1, "n");
        for (size_t i = 0; i < sums.size(); ++i)
            sheet.set_number(k, col_c + static_cast<int>(i), sums[i]);
        ++k;
    }
    finish_list(sheet, ListSheet::List);
}

bool PREHLAD(data::Program& program, const std::filesystem::path& meno, bool dotaz2) {
    const Job job{program.cesta3, template_file, meno, program.ui, strana_1_sheet};
    return run(job, [&](Zostava& zostava) {
        const Workspace& ws = program.workspace;
        Sheet& strana1 = zostava.xlsheet();
        write_criteria(strana1, CriteriaBlock::Prehlad, read_criteria(ws));
        EXCPREH1(strana1, program, ws.count("pom"));
        if (dotaz2) EXCPREH2(zostava, program);
    });
}

}  // namespace outputs
