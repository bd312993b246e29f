#include "yearbook/publikacie.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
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
#include "platform/table/text.h"

namespace yearbook {

namespace {

using data::CodeList;
using outputs::CriteriaBlock;
using outputs::Zostava;
using platform::sheet::Sheet;
using platform::table::as_text;
using platform::table::bound;
using platform::table::Row;
using platform::table::Sql;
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

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string text_at(const Row& row, std::size_t i) {
    return as_text(row.at(i));
}
double number_of(const Value& v) {
    if (const auto* n = std::get_if<std::int64_t>(&v)) return static_cast<double>(*n);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return 0;
}
double number_at(const Row& row, std::size_t i) {
    return number_of(row.at(i));
}
bool flag_at(const Row& row, std::size_t i) {
    const Value& v = row.at(i);
    const auto* n = std::get_if<std::int64_t>(&v);
    return n && *n == 1;
}

// The counts every publication row carries, taken from the table-11 record `c`.
std::string counts_of(bool girls) {
    std::string out;
    for (int year = 1; year <= 8; ++year)
        out += fmt::format(", coalesce(c.p11{:02}_{}, 0) AS p11{:02}_01", year + 1,
                           girls ? "02" : "01", year + 1);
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

// The table-11 records of the selected schools with the school's register contacts (`s`). Where
// joined tables share a name, the record's own columns carry the suffixes of the join.
constexpr const char* selected =
    " FROM bqnc c JOIN sel p ON p.k = rtrim(c.kodsko) JOIN reg s ON s.k = rtrim(c.kodsko)";
constexpr const char* record_column_list =
    "p.kodsko AS kodsko_a, c.icrkoko AS icrkoko_a, c.icoz AS icoz_a, c.druhsk AS druhsk_a, "
    "s.znazev, s.adrobe, s.adruli, s.psc, c.formas, c.special AS special_a, c.p1100_a, "
    "c.p1100_b";

// Field rows: every field-of-study record whose disability and language are in their lists; a
// record without disability shows none.
Sql field_rows(const std::string& postih, const std::string& jazykst) {
    return Sql(fmt::format(
               "SELECT {}, c.p1100_c, c.p1100_d, c.p1100_e, CASE WHEN rtrim(c.postih) = ",
               record_column_list)) +
           bound(std::string(data::no_disability)) +
           Sql(fmt::format(" THEN '' ELSE po.nazov END AS nazov_a, j.skratka AS skratka_b{}{} "
                           "JOIN {} po ON rtrim(po.kod) = rtrim(c.postih) "
                           "JOIN {} j ON rtrim(j.kod) = rtrim(c.p1100_e) "
                           "WHERE coalesce(sk_eq(c.p1100_a, ",
                           counts_of(false), selected, postih, jazykst)) +
           bound(std::string(data::school_total_code())) + Sql("), 0) = 0");
}

// The schools' total records (kind "001"), then their girls by year (kind "000").
Sql total_rows() {
    const auto rows = [](const Sql& record_columns, const char* kind, bool girls) {
        return Sql("SELECT ") + record_columns + Sql(", ") + bound(std::string(kind)) +
               Sql(fmt::format(" AS p1100_c, c.p1100_d, c.p1100_e, '' AS nazov_a, "
                               "'' AS skratka_b{}{} WHERE coalesce(sk_eq(c.p1100_a, ",
                               counts_of(girls), selected)) +
               bound(std::string(data::school_total_code())) + Sql("), 0) = 1");
    };
    // The girls rows carry their own field text in place of the record's.
    const std::string columns = record_column_list;
    const std::size_t field_at = columns.find("c.p1100_a");
    const Sql girls_columns = Sql(columns.substr(0, field_at)) + bound(std::string(girls_field)) +
                              Sql(" AS p1100_a" + columns.substr(field_at + 9));
    return rows(Sql(columns), total_kind, false) + Sql(" UNION ALL ") +
           rows(girls_columns, girls_kind, true);
}

// `pom7` of the publications as a common table `r`, beside the selected schools `sel` and the
// schools' register contacts `reg`, each materialized with its trimmed code so that the joins are
// looked up, not scanned (the code lists have an index of their own on the trimmed key).
Sql publication_rows(data::Program& program, bool with_totals) {
    Sql rows = field_rows(list(program, CodeList::postih), list(program, CodeList::jazykst));
    if (with_totals) rows += Sql(" UNION ALL ") + total_rows();
    return Sql("WITH sel AS MATERIALIZED (SELECT rtrim(kodsko) AS k, kodsko FROM pom), "
               "reg AS MATERIALIZED (SELECT rtrim(kodsko) AS k, znazev, adrobe, adruli, psc "
               "FROM bqn), r AS (") +
           rows + Sql(") ");
}

// The columns of the sums, summed or as they stand.
std::string sums_of(std::string_view alias, bool summed = true) {
    std::string out;
    for (const char* column : sum_columns)
        out += summed ? fmt::format(", sum({}.{})", alias, column)
                      : fmt::format(", {}.{}", alias, column);
    return out;
}

const char* total_label(const std::string& formas, bool special) {
    if (formas.starts_with(data::day_form)) return special ? special_total : day_total;
    return external_total;
}

void write_numbers(Sheet& sheet, int row, int first_column, const Row& values, std::size_t from,
                   std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        sheet.set_number(row, first_column + static_cast<int>(i), number_at(values, from + i));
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

std::string special_only(bool only) {
    return only ? " WHERE r.special_a = 1" : "";
}

// The rows of both lists of `SIET`, taken once for both. The collation calls texts equal only when
// their bytes are, so grouping on the bytes or on the collation forms the same groups.
constexpr const char* siet_rows = "siet_rows";

// SQLite's order of two values: NULL, then numbers, then texts in Slovak.
int compare_values(const Value& a, const Value& b) {
    auto rank = [](const Value& v) {
        return std::holds_alternative<std::monostate>(v) ? 0
               : std::holds_alternative<std::string>(v)  ? 2
                                                         : 1;
    };
    if (rank(a) != rank(b)) return rank(a) - rank(b);
    if (rank(a) == 1) return number_of(a) < number_of(b) ? -1 : number_of(a) > number_of(b);
    if (rank(a) == 2)
        return platform::table::sk_compare(std::get<std::string>(a), std::get<std::string>(b));
    return 0;
}

// A row of the school list: the first selected row of its group and the group's sums.
struct ListRow {
    const Row* row;
    std::array<double, sum_columns.size()> sums{};
};

// A list's rows summed per group of its key columns, the first columns of each row (the
// collation calls texts equal only when their bytes are, so the groups are those of the bytes),
// and put in the list's order: by `order`'s columns, each ascending or descending.
using ListOrder = std::span<const std::pair<std::size_t, bool>>;
std::vector<ListRow> grouped_and_ordered(const std::vector<Row>& rows, ListOrder order) {
    const std::size_t keys = order.size();
    std::vector<ListRow> groups;
    std::unordered_map<std::string, std::size_t> index;
    std::string key;
    for (const Row& row : rows) {
        key.clear();
        for (std::size_t i = 0; i < keys; ++i) {
            key += static_cast<char>('0' + row[i].index());
            if (const auto* text = std::get_if<std::string>(&row[i]))
                key += *text;
            else
                key += as_text(row[i]);
            key += '\0';
        }
        auto [it, fresh] = index.try_emplace(key, groups.size());
        if (fresh) groups.push_back({&row});
        auto& sums = groups[it->second].sums;
        for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += number_of(row[keys + i]);
    }
    std::sort(groups.begin(), groups.end(), [&](const ListRow& x, const ListRow& y) {
        for (const auto& [column, descending] : order)
            if (int c = compare_values((*x.row)[column], (*y.row)[column]))
                return descending ? c > 0 : c < 0;
        return false;
    });
    return groups;
}

void write_sums(Sheet& sheet, int row, int first_column, const ListRow& list_row) {
    for (std::size_t i = 0; i < sum_columns.size(); ++i)
        sheet.set_number(row, first_column + static_cast<int>(i), list_row.sums[i]);
}

// `SIET1`: the recapitulation by form, special flag, kind and length of study.
void SIET1(Sheet& sheet, const Workspace& ws, int vyber3, int row) {
    // Grouped and ordered here: SQLite's sort of the rows costs several times the selection.
    const std::vector<Row> rows = ws.query(fmt::format(
        "SELECT r.formas, r.special_a, r.p1100_c, r.p1100_d{} FROM temp.{} r{}",
        sums_of("r", false), platform::table::sql_name(siet_rows), special_only(vyber3 != 1)));
    // By form, special flag (a number), kind and length of study.
    constexpr std::pair<std::size_t, bool> list_order[] = {
        {0, false}, {1, false}, {2, true}, {3, true}};
    std::string previous_form;
    bool first = true;
    for (const ListRow& list_row : grouped_and_ordered(rows, list_order)) {
        const Row& group = *list_row.row;
        const std::string formas = text_at(group, 0);
        const std::string kind = text_at(group, 2);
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
            sheet.set_text(
                row, 2,
                kind == total_kind ? total_label(formas, flag_at(group, 1)) : girls_row_label);
            sheet.set_text(row, 3, "");
            sheet.set_bold(fmt::format("B{0}:S{0}", row));
        } else {
            for (const Level& level : levels)
                if (kind.starts_with(level.prefix)) sheet.set_text(row, 1, level.name);
            sheet.set_text(row, 3, text_at(group, 3));
        }
        write_sums(sheet, row, 4, list_row);
        grid_row(sheet, row, 3 + static_cast<int>(sum_columns.size()));
    }
    sheet.select(8, 1);
}

// `SIET2`: the numbered list of schools, each with its fields of study.
void SIET2(Sheet& sheet, data::Program& program, int vyber3, int row) {
    // Columns: 0 district, 1 school, 2 name, 3 street, 4 postcode, 5 town, 6 founder, 7 form,
    // 8 flag, 9 kind, 10 field, 11 disability, 12 length, 13 language, 14 school kind, sums.
    const std::string keys =
        "r.icrkoko_a || ' ' || k.nazov, r.kodsko_a, r.znazev, r.adruli, r.psc, r.adrobe, z.naz44, "
        "r.formas, r.special_a, r.p1100_c, r.p1100_a || ' ' || r.p1100_b, r.nazov_a, r.p1100_d, "
        "r.skratka_b, r.druhsk_a";
    const std::string sql = fmt::format(
        "SELECT {}{} FROM temp.{} r JOIN {} z ON rtrim(z.ico) = rtrim(r.icoz_a) "
        "JOIN {} k ON rtrim(k.kod) = rtrim(r.icrkoko_a){}",
        keys, sums_of("r", false), platform::table::sql_name(siet_rows),
        list(program, CodeList::zriadova), list(program, CodeList::icrkoko),
        special_only(vyber3 != 1));
    // Grouped and ordered here: SQLite's sort of the wide rows costs several times the selection.
    const std::vector<Row> rows = program.workspace.query(sql);
    int porcis = 1;
    std::string previous_school;
    bool first = true;
    // The list's order, by the key columns; column 8 is the special flag, a number.
    constexpr std::pair<std::size_t, bool> list_order[] = {
        {0, false},  {5, false}, {3, false},  {1, false},  {7, false},
        {8, false},  {9, true},  {10, false}, {12, false}, {13, false},
        {14, false}, {2, false}, {4, false},  {6, false},  {11, false}};
    for (const ListRow& list_row : grouped_and_ordered(rows, list_order)) {
        const Row& r = *list_row.row;
        const std::string school = text_at(r, 1);
        if (first || school != previous_school) {
            row += 2;
            sheet.set_text(row, 1, text_at(r, 0));
            std::string line =
                fmt::format("{}.  {}, {} {}, {}  ***  {}", porcis, trimmed(text_at(r, 2)),
                            trimmed(text_at(r, 4)), trimmed(text_at(r, 5)), trimmed(text_at(r, 3)),
                            trimmed(text_at(r, 6)));
            if (text_at(r, 14) > data::special_kind_bound)
                line += " *** Postih " + trimmed(text_at(r, 11));
            sheet.set_text(row, 2, line);
            ++porcis;
        }
        first = false;
        previous_school = school;
        ++row;
        const std::string field = text_at(r, 10);
        if (std::string_view(field).substr(0, 7) > field_rows_up_to) {
            sheet.set_text(row, 2,
                           field.starts_with(data::school_total_code())
                               ? total_label(text_at(r, 7), flag_at(r, 8))
                               : girls_row_label);
            for (int column = 3; column <= 6; ++column) sheet.set_text(row, column, "");
        } else {
            sheet.set_text(
                row, 1,
                flag_at(r, 8) ? trimmed(field) + " (" + trimmed(text_at(r, 11)) + ")" : field);
            sheet.set_text(row, 3, text_at(r, 7));
            sheet.set_text(row, 4, text_at(r, 9).substr(0, 2));
            sheet.set_text(row, 5, text_at(r, 12));
            sheet.set_text(row, 6, text_at(r, 13));
        }
        write_sums(sheet, row, 7, list_row);
        grid_row(sheet, row, 6 + static_cast<int>(sum_columns.size()),
                 2);  // a field's text runs into B
    }
    sheet.select(8, 1);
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
        const Sql rows = publication_rows(program, true);
        const std::string table = "temp." + platform::table::sql_name(siet_rows);
        ws.exec("DROP TABLE IF EXISTS " + table);
        ws.exec(Sql("CREATE TABLE " + table + " AS ") + rows + Sql("SELECT * FROM r"));
        struct Drop {
            Workspace& ws;
            const std::string& table;
            ~Drop() {
                try {
                    ws.exec("DROP TABLE IF EXISTS " + table);
                } catch (...) {
                }
            }
        } drop{ws, table};
        const outputs::Criteria criteria = outputs::read_criteria(ws);
        Sheet& rekapit = zostava.activate("Rekapit");
        outputs::write_criteria(rekapit, rekapit_list.block, criteria);
        SIET1(rekapit, ws, vyber3, start_row(rekapit_list, criteria));
        Sheet& prehlad = zostava.activate("Prehlad");
        outputs::write_criteria(prehlad, prehlad_list.block, criteria);
        SIET2(prehlad, program, vyber3, start_row(prehlad_list, criteria));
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

        const Sql rows = publication_rows(program, false);
        Sql filter =
            Sql(" WHERE r.formas IN (") + platform::table::bound_list(forms.forms) + Sql(")");
        if (!all_groups)
            filter += Sql(" AND coalesce(sk_eq(substr(r.p1100_a, 1, 2), ") + bound(vyber2) +
                      Sql("), 0) = 1");
        std::string school_sums;
        std::string field_sums;
        std::string select_sums;
        for (std::size_t i = 0; i < field_sum_cells.size(); ++i) {
            school_sums += fmt::format(", sum(f.{}) AS s{}", field_sum_cells[i], i + 1);
            select_sums += fmt::format(", s.s{}", i + 1);
        }
        field_sums = school_sums;
        for (std::size_t i = 0; i < field_sum_cells.size(); ++i)
            select_sums += fmt::format(", t.s{}", i + 1);
        // Columns: 0 field, 1 district, 2 name, 3 street, 4 postcode, 5 town, 6 flag, 7 kind,
        // 8 length, 9 language, 10 to 21 the school's sums, 22 to 33 the field's.
        const Sql sql =
            rows + Sql(", f AS (SELECT r.p1100_a || ' ' || r.p1100_b AS odb, r.* FROM r") + filter +
            Sql("), totals AS (SELECT f.odb" + field_sums +
                " FROM f GROUP BY f.odb COLLATE SK), schools AS (SELECT f.odb, "
                "f.icrkoko_a || ' ' || k.nazov AS okres, f.kodsko_a, f.znazev, f.adruli, f.psc, "
                "f.adrobe, f.special_a, f.p1100_c, f.p1100_d, f.p1100_e, f.skratka_b" +
                school_sums + " FROM f JOIN " + list(program, CodeList::icrkoko) +
                " k ON rtrim(k.kod) = rtrim(f.icrkoko_a) GROUP BY 1 COLLATE SK, 2 COLLATE SK, "
                "3 COLLATE SK, 4 COLLATE SK, 5 COLLATE SK, 6 COLLATE SK, 7 COLLATE SK, 8, "
                "9 COLLATE SK, 10 COLLATE SK, 11 COLLATE SK, 12 COLLATE SK) "
                "SELECT s.odb, s.okres, s.znazev, s.adruli, s.psc, s.adrobe, s.special_a, "
                "s.p1100_c, "
                "s.p1100_d, s.skratka_b" +
                select_sums +
                " FROM schools s JOIN totals t ON t.odb = s.odb "
                "ORDER BY s.odb COLLATE SK, s.okres COLLATE SK, s.adrobe COLLATE SK, "
                "s.adruli COLLATE SK, s.kodsko_a COLLATE SK, s.p1100_c COLLATE SK, "
                "s.p1100_d COLLATE SK, s.p1100_e COLLATE SK, s.special_a, s.skratka_b COLLATE SK, "
                "s.znazev COLLATE SK, s.psc COLLATE SK");
        int row = start_row(odbor_list, criteria);
        std::string previous_field;
        bool first = true;
        for (const Row& r : ws.query(sql)) {
            constexpr std::size_t school_sums_at = 10;
            constexpr std::size_t field_sums_at = school_sums_at + field_sum_cells.size();
            const std::string field = text_at(r, 0);
            if (first || field != previous_field) {
                ++row;
                odbor.set_text(row, 1, field);
                write_numbers(odbor, row, 6, r, field_sums_at, field_sum_cells.size());
                grid_row(odbor, row, 5 + static_cast<int>(field_sum_cells.size()), 2);
            }
            first = false;
            previous_field = field;
            ++row;
            odbor.set_text(row, 1, text_at(r, 1));
            std::string line =
                fmt::format("{}, {}, {} {}", trimmed(text_at(r, 2)), trimmed(text_at(r, 3)),
                            trimmed(text_at(r, 4)), trimmed(text_at(r, 5)));
            if (flag_at(r, 6)) line += " Šp.T";
            odbor.set_text(row, 2, line);
            if (line.size() > odbor_line) {  // wraps in its column onto a second line
                odbor.set_wrap(fmt::format("B{}", row));
                odbor.set_row_height(row, two_lines);
            }
            odbor.set_text(row, 3, text_at(r, 7).substr(0, 2));
            odbor.set_text(row, 4, text_at(r, 8));
            odbor.set_text(row, 5, text_at(r, 9));
            write_numbers(odbor, row, 6, r, school_sums_at, field_sum_cells.size());
            grid_row(odbor, row, 5 + static_cast<int>(field_sum_cells.size()));
        }
        odbor.select(8, 1);
    });
}

}  // namespace yearbook
