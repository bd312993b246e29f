#include "outputs/prehlad.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <set>

#include "data/cells.h"
#include "data/tables.h"
#include "data/vocab.h"
#include "outputs/exc.h"
#include "outputs/exc_zdroj.h"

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

constexpr const char* kTemplate = "Prehlad.xlsm";
constexpr const char* kStrana1 = "Strana 1";
constexpr const char* kOdbory1 = "Odbory1";
constexpr int kTotalsRow = 24;
constexpr int kBlockRows = 7;
constexpr int kSlots = 3;  // day form ordinary, day form special, external form
constexpr int kOdboryFirstRow = 9;

const std::string kPocetSkol = "Počet vybraných škôl";
const std::string kCelkovySucet = "Celkový súčet údajov za vybrané školy";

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
constexpr int kPartARowValues = 16;
const std::array<std::string_view, 5> kTable02Columns = {"AD", "AF", "AG", "BD", "BE"};

// The 52 values of a form row, in columns V to BU.
std::vector<std::string> form_fields() {
    std::vector<std::string> f;
    for (int c = 1; c <= 10; ++c) f.push_back(fmt::format("b.p0712_{:02}", c));
    for (int c : table11_total_columns()) f.push_back(fmt::format("c.p1101_{:02}", c));
    for (int c = 1; c <= 8; ++c) f.push_back(fmt::format("b.p0812_{:02}", c));
    return f;
}

// The texts of the school's first row, from `bqn` and the names of its founder form and language.
const char* const kSchoolTexts[] = {"formaz",  "vyujaz",  "znazev", "psc",     "adrobe", "adruli",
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

void write_block(Sheet& sheet, int k, const std::array<Slot, kSlots>& slots) {
    static const int kA = 1, kB = 2, kD = column_number("D"), kE = column_number("E"),
                     kV = column_number("V");
    const Slot& first = slots[0];
    if (!first.icrkoko.empty()) sheet.set_text(k, kA, first.icrkoko);
    if (!first.kodsko.empty()) sheet.set_text(k, kB, first.kodsko);
    if (first.texts) {
        const auto& t = *first.texts;
        for (int i = 0; i < 7; ++i)
            if (!t[i].empty()) sheet.set_text(k + i, i < 2 ? kD : kA, t[i]);
    }
    write_values(sheet, k, kE, first.part_a, 0, kPartARowValues);
    for (int r = 0; r < 3; ++r)
        for (size_t c = 0; c < kTable02Columns.size(); ++c) {
            const size_t at = kPartARowValues + r * kTable02Columns.size() + c;
            if (at < first.part_a.size() && first.part_a[at])
                sheet.set_number(k + 3 + r, column_number(kTable02Columns[c]), *first.part_a[at]);
        }
    for (int s = 0; s < kSlots; ++s) write_values(sheet, k + s, kV, slots[s].form, 0, 52);
}

}  // namespace

void EXCPREH1(Sheet& xlsheet, data::Program& program, std::int64_t pocet) {
    const Workspace& ws = program.workspace;
    const std::string forma = data::use_code_list(program, CodeList::forma);
    const std::string vyujaz = data::use_code_list(program, CodeList::vyujaz);
    const auto part_a = part_a_fields();
    const auto form = form_fields();

    std::vector<std::string> texts, a_values;
    for (const char* f : kSchoolTexts) texts.push_back("sk." + sql_name(f));
    for (const auto& f : part_a) a_values.push_back("a." + sql_name(f));
    // Each selected school has three keyed slots: its first row (part A and the names of its
    // founder form and language, when it has them) and its form rows, each joined on its own.
    std::vector<std::string> first_row;
    for (const auto& f : part_a) first_row.push_back("prvy." + sql_name(f));
    const Sql day = bound(std::string(data::day_form));
    const Sql sql =
        Sql(fmt::format(
            "WITH sk AS MATERIALIZED (SELECT b.rowid AS ord, b.* FROM bqn b "
            "JOIN pom s ON s.kodsko = b.kodsko), "
            "prvy AS MATERIALIZED (SELECT sk.ord AS ord, f.nazov AS zriad, v.nazov AS jazyk, {0} "
            "FROM sk JOIN bqna a ON a.kodsko = sk.kodsko "
            "JOIN {1} f ON rtrim(f.kod) = rtrim(sk.formaz) "
            "JOIN {2} v ON rtrim(v.kod) = rtrim(sk.vyujaz)), "
            "forma AS MATERIALIZED (SELECT b.kodsko AS kodsko, b.formas AS formas, "
            "coalesce(b.special, 0) AS special, {3} FROM bqnb b JOIN pom s ON s.kodsko = b.kodsko "
            "JOIN bqnc c ON c.kodsko = b.kodsko AND c.formas = b.formas "
            "AND coalesce(c.special, 0) = coalesce(b.special, 0) AND c.p1100_a = ",
            join_list(a_values), sql_name(forma), sql_name(vyujaz), join_list(form))) +
        bound(std::string(data::school_total_code())) + Sql("), slot AS (SELECT 0 AS n, ") + day +
        Sql(" AS formas, 0 AS special UNION ALL SELECT 1, ") + day +
        Sql(", 1 UNION ALL SELECT 2, ") + bound(std::string(data::external_form)) +
        Sql(fmt::format(
            ", 0) SELECT sk.ord, slot.n, sk.icrkoko, sk.kodsko, prvy.ord IS NOT NULL, prvy.zriad, "
            "prvy.jazyk, {}, {}, forma.* FROM sk CROSS JOIN slot "
            "LEFT JOIN prvy ON slot.n = 0 AND prvy.ord = sk.ord "
            "LEFT JOIN forma ON forma.kodsko = sk.kodsko AND forma.formas = slot.formas "
            "AND forma.special = slot.special "
            "ORDER BY sk.icrkoko COLLATE SK, sk.kodsko COLLATE SK, sk.ord, slot.n",
            join_list(texts), join_list(first_row)));

    const size_t texts_at = 7, part_a_at = texts_at + std::size(kSchoolTexts),
                 form_at = part_a_at + part_a.size() + 3;  // forma.kodsko, formas, special
    std::array<Values, kSlots> sum_a, sum_form;
    std::vector<std::array<Slot, kSlots>> blocks;
    std::set<std::pair<std::int64_t, std::int64_t>> seen;
    std::int64_t current = -1;
    for (const Row& row : ws.query(sql)) {
        const std::int64_t ord = as_int(row[0]);
        const auto n = static_cast<size_t>(as_int(row[1]));
        if (!seen.insert({ord, static_cast<std::int64_t>(n)}).second) continue;  // doubled data
        if (ord != current) {
            blocks.emplace_back();
            current = ord;
        }
        Slot& slot = blocks.back()[n];
        slot.icrkoko = text_of(row[2]);
        slot.kodsko = text_of(row[3]);
        if (n == 0 && as_int(row[4]) != 0) {
            auto t = [&](size_t i) { return text_of(row[texts_at + i]); };
            slot.texts = std::array<std::string, 7>{t(0) + " " + text_of(row[5]),
                                                    t(1) + " " + text_of(row[6]),
                                                    school_text(t(2), t(3), t(4), t(5)),
                                                    contact_text(t(6), t(7), t(8)),
                                                    school_text(t(9), t(10), t(11), t(12)),
                                                    contact_text(t(6), t(13), t(14)),
                                                    t(15)};
            slot.part_a = values_of(row, part_a_at, part_a.size());
            add_to(sum_a[n], slot.part_a);
        }
        if (!is_null(row[form_at - 3])) {
            slot.form = values_of(row, form_at, form.size());
            add_to(sum_form[n], slot.form);
        }
    }
    // Every further block takes the template's first school block as its format, laid out
    // before any block is written.
    const int first_block = kTotalsRow + kBlockRows;
    for (size_t b = 1; b < blocks.size(); ++b)
        for (int r = 0; r < kBlockRows; ++r)
            xlsheet.copy_row(first_block + r, first_block + static_cast<int>(b) * kBlockRows + r);
    for (size_t b = 0; b < blocks.size(); ++b)
        write_block(xlsheet, first_block + static_cast<int>(b) * kBlockRows, blocks[b]);

    std::array<Slot, kSlots> totals;
    totals[0].texts = std::array<std::string, 7>{"", "", kPocetSkol, "", kCelkovySucet, "", ""};
    for (int s = 0; s < kSlots; ++s) {
        totals[s].form = sum_form[s];
        totals[s].part_a = sum_a[s];
    }
    write_block(xlsheet, kTotalsRow, totals);
    xlsheet.set_number(kTotalsRow + 2, column_number("C"), static_cast<double>(pocet));
    finish_list(xlsheet, ListSheet::List);
}

void EXCPREH2(Zostava& zostava, data::Program& program) {
    Sheet& sheet = zostava.activate(kOdbory1);
    const Workspace& ws = program.workspace;
    const std::string druhst = data::use_code_list(program, CodeList::druhst);
    const std::string postih = data::use_code_list(program, CodeList::postih);
    const std::string jazykst = data::use_code_list(program, CodeList::jazykst);
    std::vector<std::string> fields, sums;
    for (int c : table11_total_columns()) {
        fields.push_back(fmt::format("t.p1101_{:02}", c));
        sums.push_back(fmt::format("SUM(n.p1101_{:02})", c));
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
        bound(std::string(kNoDisability)) +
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
        Sql(fmt::format(
            ") "
            "SELECT n.okres, n.kodsko, b.znazev, b.psc, b.adrobe, b.adruli, n.formas, n.special, "
            "n.kind, n.field, n.dis, n.len, n.lang, {} FROM n JOIN bqn b ON b.kodsko = n.kodsko "
            "GROUP BY n.okres, n.kodsko, b.znazev, b.psc, b.adrobe, b.adruli, n.formas, n.special, "
            "n.kind, n.field, n.dis, n.len, n.lang "
            "ORDER BY 1 COLLATE SK, 2 COLLATE SK, 3 COLLATE SK, 4 COLLATE SK, 5 COLLATE SK, "
            "6 COLLATE SK, 7 COLLATE SK, 8, 9 COLLATE SK, 10 COLLATE SK, 11 COLLATE SK, "
            "12 COLLATE SK, 13 COLLATE SK",
            join_list(sums)));

    static const int kC = column_number("C"), kE = column_number("E"), kM = column_number("M"),
                     kV = column_number("V"), kY = column_number("Y"), kAA = column_number("AA");
    int k = kOdboryFirstRow;
    std::optional<std::string> school;
    for (const Row& row : ws.query(sql)) {
        const std::string kodsko = text_of(row[1]);
        if (school != kodsko) {
            sheet.set_text(k, 1, "Okres");
            sheet.set_text(k, kC, text_of(row[0]));
            sheet.set_text(k, kE,
                           kodsko + " " +
                               school_text(text_of(row[2]), text_of(row[3]), text_of(row[4]),
                                           text_of(row[5])));
            school = kodsko;
            ++k;
        }
        sheet.set_text(k, 1, text_of(row[6]));
        sheet.set_bool(k, kC, as_int(row[7]) != 0);
        sheet.set_text(k, kE, text_of(row[8]));
        sheet.set_text(k, kM, text_of(row[9]));
        sheet.set_text(k, kV, text_of(row[10]));
        sheet.set_text(k, kY, "dĺžka " + text_of(row[11]));
        sheet.set_text(k, kAA, text_of(row[12]));
        ++k;
        sheet.set_text(k, 1, "n");
        for (size_t i = 13; i < row.size(); ++i)
            sheet.set_number(k, kC + static_cast<int>(i - 13), as_double(row[i]));
        ++k;
    }
    finish_list(sheet, ListSheet::List);
}

bool PREHLAD(data::Program& program, const std::filesystem::path& meno, bool dotaz2) {
    const Job job{program.cesta3, kTemplate, meno, program.ui, kStrana1};
    return run(job, [&](Zostava& zostava) {
        const Workspace& ws = program.workspace;
        Sheet& strana1 = zostava.xlsheet();
        write_criteria(strana1, CriteriaBlock::Prehlad, read_criteria(ws));
        EXCPREH1(strana1, program, ws.count("pom"));
        if (dotaz2) EXCPREH2(zostava, program);
    });
}

}  // namespace outputs
