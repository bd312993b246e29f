#include "yearbook/publikacie.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/cells.h"
#include "data/tables.h"
#include "data/vocab.h"
#include "outputs/zostava.h"
#include "platform/sheet/address.h"
#include "platform/table/code_index.h"
#include "platform/table/text.h"
#include "platform/table/value.h"

namespace yearbook {

namespace {

using data::CodeList;
using outputs::CriteriaBlock;
using outputs::Zostava;
using platform::sheet::Sheet;
using platform::table::as_text;
using platform::table::bound;
using platform::table::Row;
using platform::table::rtrim;
using platform::table::Sql;
using platform::table::trim;
using platform::table::Value;
using platform::table::Workspace;

constexpr const char* template_file = "Publikacie.xlsm";
constexpr const char* girls_field = "yyyyyyy";
constexpr const char* total_kind = "001";
constexpr const char* girls_kind = "000";
constexpr const char* all_groups_text = "Všetky";

// Rows of a list whose kind of study lies below this are total and girls rows.
constexpr std::string_view kind_rows_from = "099";
// Field texts of total and girls rows begin above this.
constexpr std::string_view field_rows_up_to = "9999999";

// The fifteen sums of both lists of `SIET`, in their columns' order.
constexpr std::array<const char*, 15> sum_columns = {
    "p1102_01", "p1103_01", "p1104_01", "p1105_01", "p1106_01",
    "p1107_01", "p1108_01", "p1109_01", "p1101_01", "p1101_02",
    "p1101_19", "p1101_20", "p1101_21", "p1101_22", "p1101_23_27"};
// The twelve sums of "Odbor": years 1 to 8, pupils, girls, graduates, girls among them.
constexpr std::array<const char*, 12> field_sum_cells = {
    "p1102_01", "p1103_01", "p1104_01", "p1105_01", "p1106_01", "p1107_01",
    "p1108_01", "p1109_01", "p1101_01", "p1101_02", "p1101_21", "p1101_22"};
// Where each of them stands among the fifteen.
constexpr std::array<std::size_t, field_sum_cells.size()> field_sums = [] {
    std::array<std::size_t, field_sum_cells.size()> at{};
    for (std::size_t i = 0; i < at.size(); ++i)
        while (std::string_view(sum_columns[at[i]]) != field_sum_cells[i]) ++at[i];
    return at;
}();

struct Level {
    std::string_view prefix;
    const char* name;
};
constexpr Level levels[] = {
    {"1P", "zvlášť upravené učebné plány, pracovný zácvik"},
    {"2V", "stredné vzdelanie"},
    {"3G", "všeobecné -  úplné stredné vzdelanie"},
    {"3V", "odborné -  úplné stredné vzdelanie"},
    {"4V", "odborné - nadstavbové štúdium"},
    {"5V", "pomaturitné štúdium kvalifikačné"},
    {"6V", "vyššie (pomaturitné špecializačné) štúdium"},
};

constexpr const char* day_total = "Denná forma spolu";
constexpr const char* special_total = "Špeciálna trieda";
constexpr const char* external_total = "Externá forma spolu";
constexpr const char* girls_row_label = "     z toho dievčatá";
constexpr const char* day_heading = "Denná forma";
constexpr const char* external_heading = "Externá forma";

struct FormChoice {
    int vyber1;
    const char* b20;
    std::vector<const char*> forms;
};
const FormChoice form_choices[] = {
    {1, "Denná a externá forma štúdia spolu", {data::day_form, data::external_form}},
    {2, "Denná forma štúdia", {data::day_form}},
    {3, "Externá forma štúdia", {data::external_form}},
};

// Where a list starts: its fixed current row, or lower where the criteria block would reach the
// list's first written row (`offset` rows below the current row).
struct ListStart {
    CriteriaBlock block;
    int row;
    int offset;
};
constexpr ListStart rekapit_list{CriteriaBlock::SietRekapit, 22, 2};
constexpr ListStart prehlad_list{CriteriaBlock::SietPrehlad, 21, 2};
constexpr ListStart odbor_list{CriteriaBlock::Siet3Odbor, 27, 1};
constexpr int criteria_first_row = 4;

int start_row(const ListStart& start, const outputs::Criteria& criteria) {
    std::size_t items = 0;
    for (const auto* list : {&criteria.kraj, &criteria.druhsk, &criteria.formaz, &criteria.vyujaz})
        items = std::max(items, list->size());
    const int last_criteria_row = criteria_first_row + static_cast<int>(items) - 1;
    return std::max(start.row, last_criteria_row + 1 - start.offset);
}

double number_of(const Value& v) {
    if (const auto* n = std::get_if<std::int64_t>(&v)) return static_cast<double>(*n);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return 0;
}
double number_at(const Row& row, std::size_t i) {
    return number_of(row.at(i));
}
bool flag_of(const Value& v) {
    const auto* n = std::get_if<std::int64_t>(&v);
    return n && *n == 1;
}

// The counts every publication row carries, taken from the table-11 record `c`.
std::string year_counts(bool girls) {
    std::string out;
    for (int year = 1; year <= 8; ++year)
        out += fmt::format(", coalesce(c.p11{:02}_{}, 0) AS p11{:02}_01", year + 1,
                           girls ? "02" : "01", year + 1);
    return out;
}
std::string counts_of(bool girls) {
    std::string out = year_counts(girls);
    for (const char* cell :
         {"p1101_01", "p1101_02", "p1101_19", "p1101_20", "p1101_21", "p1101_22"})
        out += girls ? fmt::format(", 0 AS {}", cell)
                     : fmt::format(", coalesce(c.{0}, 0) AS {0}", cell);
    if (girls) return out + ", 0 AS p1101_23_27";
    std::string columns_23_27;
    for (int column = 23; column <= 27; ++column)
        columns_23_27 += fmt::format("{}coalesce(c.p1101_{}, 0)", column > 23 ? " + " : "", column);
    return out + ", " + columns_23_27 + " AS p1101_23_27";
}

// A code list's table, quoted for SQL text.
std::string list(data::Program& program, CodeList id) {
    return platform::table::sql_name(data::use_code_list(program, id));
}

const char* total_label(std::string_view formas, bool special) {
    if (formas.starts_with(data::day_form)) return special ? special_total : day_total;
    return external_total;
}

// Row height of a text wrapped onto two lines, and the characters a school line of "Odbor"
// holds on one line of its column (the line of "Prehlad" runs on across its empty row).
constexpr double two_lines = 30;
constexpr std::size_t odbor_line = 60;

// A list row joins the list's grid from column A to `last`; the cells up to `text_to` share one
// box, so that a text runs across them unbroken.
void grid_row(Sheet& sheet, int row, int last, int text_to = 1) {
    using platform::sheet::BorderLine;
    const auto cells = [row](int first, int end) {
        return fmt::format("{0}{2}:{1}{2}", platform::sheet::column_letters(first),
                           platform::sheet::column_letters(end), row);
    };
    if (text_to > 1) sheet.set_borders(cells(1, text_to), BorderLine::Thin, BorderLine::None);
    sheet.set_borders(cells(text_to > 1 ? text_to + 1 : 1, last), BorderLine::Thin,
                      BorderLine::Thin);
}

using Sums = std::array<double, sum_columns.size()>;

// A row of a list: its keys (pointers into the rows they were read from) and its sums.
struct ListRow {
    const Value* const* keys;
    Sums sums{};
    const Value& operator[](std::size_t key) const { return *keys[key]; }
};

// The keys of a list's rows, `width` to a row, each row with its sums.
struct ListRows {
    std::size_t width;
    // The leading keys, those the order mostly turns on, are placed in their columns' order; the
    // others break the rare ties, compared as they stand.
    std::size_t placed = width;
    std::vector<const Value*> keys;
    std::vector<const Sums*> sums;
    void add(std::initializer_list<const Value*> row, const Sums& row_sums) {
        keys.insert(keys.end(), row);
        sums.push_back(&row_sums);
    }
};

// Each key's place in its column's order. The distinct values of a column (by type and bytes:
// the collation calls texts equal only when their bytes are) are sorted once, so that the rows
// compare places in place of texts.
std::vector<std::uint32_t> places(const ListRows& rows) {
    std::vector<std::uint32_t> out(rows.keys.size());
    for (std::size_t column = 0; column < rows.placed; ++column) {
        std::vector<const Value*> distinct;
        std::unordered_map<std::string_view, std::uint32_t> texts;
        std::map<std::pair<std::size_t, double>, std::uint32_t> others;
        for (std::size_t at = column; at < rows.keys.size(); at += rows.width) {
            const Value& v = *rows.keys[at];
            const auto next = static_cast<std::uint32_t>(distinct.size());
            const auto* text = std::get_if<std::string>(&v);
            const std::uint32_t id =
                text ? texts.try_emplace(*text, next).first->second
                     : others.try_emplace({v.index(), number_of(v)}, next).first->second;
            if (id == next) distinct.push_back(&v);
            out[at] = id;
        }
        std::vector<std::uint32_t> order(distinct.size());
        for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
            return platform::table::sql_compare(*distinct[x], *distinct[y]) < 0;
        });
        std::vector<std::uint32_t> place(distinct.size());
        for (std::uint32_t i = 0; i < order.size(); ++i) place[order[i]] = i;
        for (std::size_t at = column; at < rows.keys.size(); at += rows.width)
            out[at] = place[out[at]];
    }
    return out;
}

// A list's rows summed per group of equal keys and put in the list's order: by the keys, in their
// columns' order, each ascending or, where `descending` says so, descending.
std::vector<ListRow> grouped_and_ordered(const ListRows& rows, std::span<const bool> descending) {
    const std::size_t width = rows.width;
    const std::vector<std::uint32_t> place = places(rows);
    std::vector<std::size_t> order(rows.sums.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Stable, so that a group sums its rows in the order they were read.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        for (std::size_t column = 0; column < width; ++column) {
            int c = 0;
            if (column < rows.placed) {
                const std::uint32_t a = place[x * width + column];
                const std::uint32_t b = place[y * width + column];
                c = a < b ? -1 : a > b;
            } else {
                const Value& a = *rows.keys[x * width + column];
                const Value& b = *rows.keys[y * width + column];
                // Values of a type side by side, so that equal keys meet.
                c = platform::table::sql_compare(a, b);
                if (c == 0) c = a.index() < b.index() ? -1 : a.index() > b.index();
            }
            if (c) return descending[column] ? c > 0 : c < 0;
        }
        return false;
    });
    const auto same_keys = [&](std::size_t x, std::size_t y) {
        for (std::size_t column = 0; column < width; ++column)
            if (column < rows.placed
                    ? place[x * width + column] != place[y * width + column]
                    : *rows.keys[x * width + column] != *rows.keys[y * width + column])
                return false;
        return true;
    };
    std::vector<ListRow> groups;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::size_t row = order[i];
        if (i == 0 || !same_keys(row, order[i - 1])) groups.push_back({&rows.keys[row * width]});
        Sums& sums = groups.back().sums;
        for (std::size_t s = 0; s < sums.size(); ++s) sums[s] += (*rows.sums[row])[s];
    }
    return groups;
}

void write_sums(Sheet& sheet, int row, int first_column, const ListRow& list_row) {
    for (std::size_t i = 0; i < sum_columns.size(); ++i)
        sheet.set_number(row, first_column + static_cast<int>(i), list_row.sums[i]);
}

// The columns of the selections of `SIET`'s records, the fields of study and the schools' totals:
// a table-11 record's codes and texts as they stand, and its counts.
namespace record {
enum Column : std::size_t {
    school_code,
    district_code,
    founder_code,
    school_kind,
    form,
    special_flag,
    study_kind,
    study_length,
    field_code,
    field_name,
    counts,  // sum_columns
    // A field's record goes on with these,
    disability_code = counts + sum_columns.size(),
    language_code,
    // a school's total record with these: the girls by years 1 to 8.
    girls_counts = counts + sum_columns.size(),
};
// A school's register contacts, after its trimmed code.
enum Contact : std::size_t { school_name, town, street, postcode };
}  // namespace record
constexpr std::size_t girls_years = 8;

// The records of fields of study, or of the schools' totals, that meet `also` (a condition on the
// record `c` after AND, or none); each selection reads only the columns its rows show.
Sql siet_records(bool totals, const Sql& also) {
    Sql sql = Sql(fmt::format("SELECT c.kodsko, c.icrkoko, c.icoz, c.druhsk, c.formas, c.special, "
                              "c.p1100_c, c.p1100_d, c.p1100_a, c.p1100_b{}{} FROM bqnc c "
                              "WHERE coalesce(sk_eq(c.p1100_a, ",
                              counts_of(false),
                              totals ? year_counts(true) : std::string(", c.postih, c.p1100_e"))) +
              bound(std::string(data::school_total_code())) +
              Sql(fmt::format("), 0) = {}", totals ? 1 : 0));
    if (!also.empty()) sql += Sql(" AND ") + also;
    return sql;
}

// Texts joined as SQL's || joins them: NULL where a part is NULL.
Value joined(std::initializer_list<const Value*> parts) {
    std::string out;
    for (const Value* part : parts) {
        if (std::holds_alternative<std::monostate>(*part)) return std::monostate{};
        if (const auto* text = std::get_if<std::string>(part))
            out += *text;
        else
            out += as_text(*part);
    }
    return out;
}

// Rows by their trimmed code (the first column of `sql`, left out of the rows), each code's in
// the order selected.
using CodeIndex = platform::table::CodeIndex<Row>;
CodeIndex code_index(const Workspace& ws, const std::string& sql) {
    CodeIndex index;
    for (Row& row : ws.query(sql))
        if (auto* key = std::get_if<std::string>(&row[0])) {
            const std::string code = std::move(*key);
            row.erase(row.begin());
            index.add(code, std::move(row));
        }
    return index;
}
CodeIndex code_index(data::Program& program, CodeList id, const char* code, const char* value) {
    return code_index(program.workspace,
                      fmt::format("SELECT rtrim({}), {} FROM {}", code, value, list(program, id)));
}
// The rows of a code; codes are texts.
const std::vector<Row>& looked_up(const CodeIndex& index, const Value& code) {
    static const std::vector<Row> none;
    const auto* text = std::get_if<std::string>(&code);
    return text ? index.find(*text) : none;
}

// `pom7` of `SIET`: a row of a list before the founder and district are joined to it.
struct SietRow {
    const Row* record;
    const Value* school;  // the school's code as selected
    const Row* contacts;  // the school's register contacts
    const Value* field;
    const Value* kind;
    const Value* disability;
    const Value* language;
    Sums sums{};
};

// The rows of both lists, read once, and the values they point to.
struct SietRows {
    std::vector<Row> fields;
    std::vector<Row> totals;
    CodeIndex selected;
    CodeIndex contacts;
    CodeIndex disabilities;
    CodeIndex languages;
    std::deque<Value> made;  // texts made here
    const Value blank{std::string(" ")};
    std::vector<SietRow> rows;
};

// The records that meet `also` (see siet_records) of the selected schools, each with its school's
// register contacts: their fields of study whose disability and language are in their lists (a
// field without disability shows none), then, `with_totals`, the schools' totals, then their
// girls by year.
void read_siet_rows(data::Program& program, const Sql& also, bool with_totals, SietRows& out) {
    const Workspace& ws = program.workspace;
    out.fields = ws.query(siet_records(false, also));
    if (with_totals) out.totals = ws.query(siet_records(true, also));
    out.selected = code_index(ws, "SELECT rtrim(kodsko), kodsko FROM pom");
    out.contacts = code_index(ws, "SELECT rtrim(kodsko), znazev, adrobe, adruli, psc FROM bqn");
    out.disabilities = code_index(program, CodeList::postih, "kod", "nazov");
    out.languages = code_index(program, CodeList::jazykst, "kod", "skratka");
    std::deque<Value>& made = out.made;
    const Value& none = made.emplace_back(std::string());
    const Value& total = made.emplace_back(std::string(total_kind));
    const Value& girls = made.emplace_back(std::string(girls_kind));
    const auto counts_from = [](const Row& r, std::size_t from, std::size_t count) {
        Sums sums{};
        for (std::size_t i = 0; i < count; ++i) sums[i] = number_at(r, from + i);
        return sums;
    };
    // Each record of a selected school, once for each of its selections and contacts.
    const auto each_school = [&](const std::vector<Row>& records, const auto& add) {
        for (const Row& r : records) {
            for (const Row& school : looked_up(out.selected, r[record::school_code]))
                for (const Row& contacts : looked_up(out.contacts, r[record::school_code]))
                    add(r, SietRow{&r, &school[0], &contacts});
        }
    };
    std::vector<SietRow>& rows = out.rows;
    // A row's field: a code, a blank and the record's field name, made once for the record.
    const Value& blank = out.blank;
    const Value& girls_code = made.emplace_back(std::string(girls_field));
    const Row* field_of = nullptr;
    const Value* field_code = nullptr;
    const Value* field = nullptr;
    const auto field_text = [&](const Row& r, const Value& code) {
        if (&r != field_of || &code != field_code)
            field = &made.emplace_back(joined({&code, &blank, &r[record::field_name]}));
        field_of = &r;
        field_code = &code;
        return field;
    };
    each_school(out.fields, [&](const Row& r, SietRow row) {
        const Value& code = r[record::disability_code];
        const auto* text = std::get_if<std::string>(&code);
        const bool no_disability = text && rtrim(*text) == data::no_disability;
        row.field = field_text(r, r[record::field_code]);
        row.kind = &r[record::study_kind];
        row.sums = counts_from(r, record::counts, sum_columns.size());
        for (const Row& disability : looked_up(out.disabilities, code))
            for (const Row& language : looked_up(out.languages, r[record::language_code])) {
                row.disability = no_disability ? &none : &disability[0];
                row.language = &language[0];
                rows.push_back(row);
            }
    });
    each_school(out.totals, [&](const Row& r, SietRow row) {
        row.field = field_text(r, r[record::field_code]);
        row.kind = &total;
        row.disability = row.language = &none;
        row.sums = counts_from(r, record::counts, sum_columns.size());
        rows.push_back(row);
    });
    each_school(out.totals, [&](const Row& r, SietRow row) {
        row.field = field_text(r, girls_code);
        row.kind = &girls;
        row.disability = row.language = &none;
        row.sums = counts_from(r, record::girls_counts, girls_years);
        rows.push_back(row);
    });
}

// The districts of a list's rows, by the district's code: its code, a blank and its name, made
// once for a run of rows of one district.
class Districts {
  public:
    Districts(data::Program& program, SietRows& siet)
        // The names as texts, to follow their codes.
        : names_(code_index(program, CodeList::icrkoko, "kod", "nazov || ''")), siet_(siet) {}
    // `add` with each district of the code: one, or none where the code is not in the list.
    template <class Add>
    void each(const Value& code, const Add& add) {
        for (const Row& name : looked_up(names_, code)) add(made(code, name[0]));
    }

  private:
    const Value& made(const Value& code, const Value& name) {
        if (!made_ || &name != name_ || code != *code_)
            made_ = &siet_.made.emplace_back(joined({&code, &siet_.blank, &name}));
        code_ = &code;
        name_ = &name;
        return *made_;
    }
    const CodeIndex names_;
    SietRows& siet_;
    const Value* code_ = nullptr;
    const Value* name_ = nullptr;
    const Value* made_ = nullptr;
};

// The texts of a list row's keys: a key's text as it stands; another value as as_text writes it,
// kept for the row.
template <std::size_t keys>
struct KeyTexts {
    const ListRow& row;
    std::array<std::string, keys> written{};
    std::string_view operator()(std::size_t key) {
        if (const auto* t = std::get_if<std::string>(&row[key])) return *t;
        return written[key] = as_text(row[key]);
    }
};

// `SIET1`: the recapitulation by form, special flag, kind and length of study.
void SIET1(Sheet& sheet, const std::vector<SietRow>& rows, int row) {
    enum Key : std::size_t { form_key, flag_key, kind_key, length_key, keys };
    ListRows list{keys};
    for (const SietRow& r : rows)
        list.add({&(*r.record)[record::form], &(*r.record)[record::special_flag], r.kind,
                  &(*r.record)[record::study_length]},
                 r.sums);
    constexpr bool descending[keys] = {false, false, true, true};
    std::string previous_form;
    bool first = true;
    for (const ListRow& group : grouped_and_ordered(list, descending)) {
        const std::string formas = as_text(group[form_key]);
        const std::string kind = as_text(group[kind_key]);
        if (first || formas != previous_form) {
            row += 2;
            const std::string heading = fmt::format("A{0}:B{0}", row);
            sheet.merge(heading);
            sheet.set_bold(heading);
            sheet.set_font_size(heading, 11);
            sheet.set_text(row, 1, formas == data::day_form ? day_heading : external_heading);
        }
        first = false;
        previous_form = formas;
        ++row;
        if (std::string_view(kind) < kind_rows_from) {
            const bool special = flag_of(group[flag_key]);
            sheet.set_text(row, 2,
                           kind == total_kind ? total_label(formas, special) : girls_row_label);
            sheet.set_text(row, 3, "");
            sheet.set_bold(fmt::format("B{0}:S{0}", row));
        } else {
            for (const Level& level : levels)
                if (kind.starts_with(level.prefix)) sheet.set_text(row, 1, level.name);
            sheet.set_text(row, 3, as_text(group[length_key]));
        }
        write_sums(sheet, row, 4, group);
        grid_row(sheet, row, 3 + static_cast<int>(sum_columns.size()));
    }
    sheet.select(8, 1);
}

// `SIET2`: the numbered list of schools, each with its fields of study.
void SIET2(Sheet& sheet, data::Program& program, SietRows& siet, int row) {
    // The keys in the list's order.
    enum Key : std::size_t {
        district_key,
        town_key,
        street_key,
        school_key,
        form_key,
        flag_key,
        kind_key,
        field_key,
        length_key,
        language_key,
        school_kind_key,
        name_key,
        postcode_key,
        founder_key,
        disability_key,
        keys
    };
    const CodeIndex founders = code_index(program, CodeList::zriadova, "ico", "naz44");
    Districts districts(program, siet);
    ListRows list{keys, school_kind_key + 1};
    for (const SietRow& r : siet.rows) {
        const Row& c = *r.record;
        const Row& contacts = *r.contacts;
        for (const Row& founder : looked_up(founders, c[record::founder_code]))
            districts.each(c[record::district_code], [&](const Value& district) {
                using namespace record;
                list.add({&district, &contacts[town], &contacts[street], r.school, &c[form],
                          &c[special_flag], r.kind, r.field, &c[study_length], r.language,
                          &c[school_kind], &contacts[school_name], &contacts[postcode], &founder[0],
                          r.disability},
                         r.sums);
            });
    }
    constexpr bool descending[keys] = {false, false, false, false, false, false, true, false,
                                       false, false, false, false, false, false, false};
    int porcis = 1;
    std::string previous_school;
    bool first = true;
    for (const ListRow& r : grouped_and_ordered(list, descending)) {
        KeyTexts<keys> text{r};
        const std::string_view school = text(school_key);
        if (first || school != previous_school) {
            row += 2;
            sheet.set_text(row, 1, text(district_key));
            std::string line =
                fmt::format("{}.  {}, {} {}, {}  ***  {}", porcis, trim(text(name_key)),
                            trim(text(postcode_key)), trim(text(town_key)), trim(text(street_key)),
                            trim(text(founder_key)));
            if (text(school_kind_key) > data::special_kind_bound)
                line += fmt::format(" *** Postih {}", trim(text(disability_key)));
            sheet.set_text(row, 2, line);
            ++porcis;
        }
        first = false;
        previous_school = school;
        ++row;
        const std::string_view field = text(field_key);
        const bool special = flag_of(r[flag_key]);
        if (field.substr(0, 7) > field_rows_up_to) {
            sheet.set_text(row, 2,
                           field.starts_with(data::school_total_code())
                               ? total_label(text(form_key), special)
                               : girls_row_label);
            for (int column = 3; column <= 6; ++column) sheet.set_text(row, column, "");
        } else {
            sheet.set_text(row, 1,
                           special ? fmt::format("{} ({})", trim(field), trim(text(disability_key)))
                                   : std::string(field));
            sheet.set_text(row, 3, text(form_key));
            sheet.set_text(row, 4, text(kind_key).substr(0, 2));
            sheet.set_text(row, 5, text(length_key));
            sheet.set_text(row, 6, text(language_key));
        }
        write_sums(sheet, row, 7, r);
        grid_row(sheet, row, 6 + static_cast<int>(sum_columns.size()),
                 2);  // a field's text runs into B
    }
    sheet.select(8, 1);
}

// The sums of "Odbor" in their columns from F on.
void write_field_sums(Sheet& sheet, int row, const Sums& sums) {
    for (std::size_t i = 0; i < field_sums.size(); ++i)
        sheet.set_number(row, 6 + static_cast<int>(i), sums[field_sums[i]]);
}

// The list of "Odbor": each field of study with its sums, then its schools, each with the sums of
// its rows of equal keys.
void field_list(Sheet& sheet, data::Program& program, SietRows& siet, int row) {
    // The keys in the list's order.
    enum Key : std::size_t {
        field_key,
        district_key,
        town_key,
        street_key,
        school_key,
        kind_key,
        length_key,
        language_code_key,
        flag_key,
        language_key,
        name_key,
        postcode_key,
        keys
    };
    // A field's sums over all its rows, those of districts outside the code list too; a row
    // without a field name shows in neither.
    std::unordered_map<std::string_view, Sums> field_totals;
    Districts districts(program, siet);
    ListRows list{keys, language_key + 1};
    const Value* summed_field = nullptr;
    Sums* totals = nullptr;
    for (const SietRow& r : siet.rows) {
        const auto* field = std::get_if<std::string>(r.field);
        if (!field) continue;
        if (r.field != summed_field) totals = &field_totals[*field];
        summed_field = r.field;
        for (std::size_t i = 0; i < totals->size(); ++i) (*totals)[i] += r.sums[i];
        const Row& c = *r.record;
        const Row& contacts = *r.contacts;
        districts.each(c[record::district_code], [&](const Value& district) {
            using namespace record;
            list.add({r.field, &district, &contacts[town], &contacts[street], r.school, r.kind,
                      &c[study_length], &c[language_code], &c[special_flag], r.language,
                      &contacts[school_name], &contacts[postcode]},
                     r.sums);
        });
    }
    constexpr bool ascending[keys] = {};
    constexpr int last_column = 5 + static_cast<int>(field_sums.size());
    std::string_view previous_field;
    bool first = true;
    for (const ListRow& r : grouped_and_ordered(list, ascending)) {
        KeyTexts<keys> text{r};
        const std::string_view field = text(field_key);
        if (first || field != previous_field) {
            ++row;
            sheet.set_text(row, 1, field);
            write_field_sums(sheet, row, field_totals[field]);
            grid_row(sheet, row, last_column, 2);
        }
        first = false;
        previous_field = field;
        ++row;
        sheet.set_text(row, 1, text(district_key));
        std::string line =
            fmt::format("{}, {}, {} {}", trim(text(name_key)), trim(text(street_key)),
                        trim(text(postcode_key)), trim(text(town_key)));
        if (flag_of(r[flag_key])) line += " Šp.T";
        sheet.set_text(row, 2, line);
        if (line.size() > odbor_line) {  // wraps in its column onto a second line
            sheet.set_wrap(fmt::format("B{}", row));
            sheet.set_row_height(row, two_lines);
        }
        sheet.set_text(row, 3, text(kind_key).substr(0, 2));
        sheet.set_text(row, 4, text(length_key));
        sheet.set_text(row, 5, text(language_key));
        write_field_sums(sheet, row, r.sums);
        grid_row(sheet, row, last_column);
    }
}

const FormChoice& form_choice(int vyber1) {
    for (const FormChoice& c : form_choices)
        if (c.vyber1 == vyber1) return c;
    return form_choices[0];
}

}  // namespace

bool SIET(data::Program& program, const std::filesystem::path& meno, int vyber3) {
    // "Prehlad", filled last, is the sheet the workbook opens with.
    const outputs::Job job{program.cesta3, template_file, meno, program.ui, ""};
    return outputs::run(job, [&](Zostava& zostava) {
        Workspace& ws = program.workspace;
        // Read once for both lists, grouped and ordered here: SQLite's sorts of the rows cost
        // several times their selection.
        SietRows rows;
        read_siet_rows(program, vyber3 != 1 ? Sql("c.special = 1") : Sql(), true, rows);
        const outputs::Criteria criteria = outputs::read_criteria(ws);
        Sheet& rekapit = zostava.activate("Rekapit");
        outputs::write_criteria(rekapit, rekapit_list.block, criteria);
        SIET1(rekapit, rows.rows, start_row(rekapit_list, criteria));
        Sheet& prehlad = zostava.activate("Prehlad");
        outputs::write_criteria(prehlad, prehlad_list.block, criteria);
        SIET2(prehlad, program, rows, start_row(prehlad_list, criteria));
    });
}

bool SIET3(data::Program& program, const std::filesystem::path& meno, int vyber1,
           const std::string& vyber2) {
    const outputs::Job job{program.cesta3, template_file, meno, program.ui, "Odbor"};
    return outputs::run(job, [&](Zostava& zostava) {
        Workspace& ws = program.workspace;
        const outputs::Criteria criteria = outputs::read_criteria(ws);
        Sheet& odbor = zostava.xlsheet();
        outputs::write_criteria(odbor, odbor_list.block, criteria);
        const FormChoice& forms = form_choice(vyber1);
        odbor.set_text(20, 2, forms.b20);
        const bool all_groups = vyber2.starts_with(all_groups_text);
        odbor.set_text(21, 2, all_groups ? all_groups_text : vyber2);

        Sql chosen = Sql("c.formas IN (") + platform::table::bound_list(forms.forms) + Sql(")");
        if (!all_groups)
            chosen += Sql(" AND coalesce(sk_eq(substr(c.p1100_a, 1, 2), ") + bound(vyber2) +
                      Sql("), 0) = 1");
        SietRows rows;
        read_siet_rows(program, chosen, false, rows);
        field_list(odbor, program, rows, start_row(odbor_list, criteria));
        odbor.select(8, 1);
    });
}

}  // namespace yearbook
