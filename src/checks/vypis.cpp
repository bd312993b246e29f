/*
 * Turns the records of a check run into printed lists, for one school or for a batch. Lines are
 * gathered as arrays of fixed-width texts, sorted, given their display texts and written to a
 * sheet, above which title rows are then inserted. `UPLNOST` compares the submitted school codes
 * with the register and leaves the differences in the tables `pom2` and `pom3`. `VYPIS3`, and
 * `VYPIS2` for a complete check, read those tables, so `UPLNOST` has to run before them in the
 * same workspace. Error lines come from the table `chybove`, joined to the message catalogue.
 */
#include "checks/vypis.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include <fmt/format.h>

#include "data/fields.h"
#include "data/tables.h"
#include "data/vocab.h"
#include "outputs/kriteria.h"
#include "outputs/zostava.h"
#include "platform/table/text.h"

namespace checks {

namespace fs = std::filesystem;
using platform::table::as_text;
using platform::table::FieldDef;
using platform::table::fit_width;
using platform::table::Row;
using platform::table::sql_name;
using platform::table::Workspace;

const std::string unknown_school_text = "Kód školy sa nenachádza v registri";
// Only the beginning of a message; `UPLNOST` appends the school's name and address.
const std::string not_loaded_text = "Údaje nenahraté - ";

namespace {

// ---- List lines ----

enum Col {
    // These values index a `Line`, `list_columns` and the fields of `pom2` and `pom3`, so a change
    // of order has to be made in `list_columns` too.
    pom,
    kodsko,
    formas,
    special,
    kod,
    chyba,
    druhst,
    riadok,
    odbor,
    dlzkast,
    jazykst,
    icrkoko,
    // Stays last, since its value is the number of columns.
    column_count
};

struct ListColumn {
    const char* name;
    // In characters; also the field width in the tables `pom2` and `pom3`.
    int width;
};
constexpr ListColumn list_columns[column_count] = {
    {"pom", 3},    {"kodsko", 9}, {"formas", 5}, {"special", 5}, {"kod", 6},     {"chyba", 120},
    {"druhst", 3}, {"riadok", 7}, {"odbor", 7},  {"dlzkast", 1}, {"jazykst", 2}, {"icrkoko", 3},
};

// Exactly as wide as `pom`, so a stored mark has no padding and `is_mark` can compare it directly.
constexpr char mark[] = "***";
constexpr char unknown_code[] = "I00100";
constexpr char not_loaded_code[] = "I00101";
// Goes into `icrkoko`, the first sort key, so schools that were not loaded sort behind each
// district with a lower code. Their real district is shown in `formas`.
constexpr char not_loaded_key[] = "999";

// Every column at its width, as the list table stores it.
using Line = std::array<std::string, column_count>;

Line blank_line() {
    Line line;
    for (int c = 0; c < column_count; ++c)
        line[std::size_t(c)] = fit_width("", list_columns[c].width);
    return line;
}

void put(Line& line, Col column, std::string_view text) {
    // Shorter text is padded and longer text cut: a message keeps its first 120 characters.
    line[std::size_t(column)] = fit_width(text, list_columns[column].width);
}

std::string rtrim(std::string text) {
    // For text of blanks alone the search returns npos, and npos + 1 is 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string text_at(const Row& row, std::size_t i) {
    return as_text(row.at(i));
}

// Joins trimmed parts with the separators between them: {a, ", ", b} trims a and b only.
std::string trimmed_join(std::initializer_list<std::pair<std::string, const char*>> parts) {
    std::string out;
    // The separator is added even after an empty value, so a missing street still leaves its " /
    // tel: ".
    for (const auto& [value, separator] : parts) out += rtrim(value) + separator;
    return out;
}

bool is_mark(const Line& line) {
    return line[pom] == mark;
}

// The form of study and the special flag as the lists show them; other values stay.
void apply_display_texts(Line& line) {
    // The code is copied before `put` overwrites the column, so later passes of the loop compare
    // the stored code and not the text just written. The same holds for the flag below.
    const std::string form = rtrim(line[formas]);
    for (const auto& f : data::forms_of_study())
        if (form == f.code) put(line, formas, f.list_text);
    const std::string flag = rtrim(line[special]);
    for (bool value : {false, true})
        if (flag == data::special_stored(value)) put(line, special, data::special_text(value));
}

struct SortKey {
    Col column;
    bool descending = false;
};

void sort_lines(std::vector<Line>& lines, std::initializer_list<SortKey> keys) {
    // Keys are tried in turn until one differs. The sort is stable, so lines equal in all keys
    // keep the order in which they were gathered, for error lines that of the query.
    std::stable_sort(lines.begin(), lines.end(), [&](const Line& a, const Line& b) {
        for (const auto& key : keys) {
            int c = platform::table::sk_compare(a[key.column], b[key.column]);
            if (c != 0) return key.descending ? c > 0 : c < 0;
        }
        return false;
    });
}

// The error lines of chybove with their catalogue messages; a code missing from the catalogue
// gives none, a code standing twice gives two. `school` adds the batch run's school code.
constexpr char error_columns[] =
    "c.\"formas\", c.\"special\", c.\"oznac\", q.\"nazov\", c.\"druhst\", c.\"riadok\", "
    "c.\"odbor\", c.\"dlzkast\", c.\"jazykst\"";
// Matches `error_columns` position by position: `oznac` lands in `kod` and the catalogue's `nazov`
// in `chyba`. Change both lists together.
constexpr Col error_cols[] = {formas, special, kod, chyba, druhst, riadok, odbor, dlzkast, jazykst};

// `first` is the position of `formas` in the row: 0 for `VYPIS1`, 1 for `VYPIS2`, whose query puts
// the school code in front.
Line error_line(const Row& row, std::size_t first) {
    Line line = blank_line();
    for (std::size_t i = 0; i < std::size(error_cols); ++i)
        put(line, error_cols[i], text_at(row, first + i));
    return line;
}

// Has to run before a query joins the catalogue. Only the two fields that the lists use are
// requested.
void ensure_catalogue(data::Program& program) {
    constexpr const char* fields[] = {"kod", "nazov"};
    data::use_table(program, data::error_catalogue().name, program.cesta,
                    data::error_catalogue().file, fields);
}

// Read from `cesta1`, while the catalogue and the input tables come from `cesta`.
void ensure_register(data::Program& program) {
    data::use_table(program, data::school_register().name, program.cesta1,
                    data::school_register().file);
}

// ---- Writing ----

void write_lines(outputs::Sheet& sheet, const std::vector<Line>& lines,
                 std::span<const Col> columns) {
    // Writing starts at row 1; the callers insert the title rows above afterwards, which moves
    // these lines down.
    int row = 1;
    for (const auto& line : lines) {
        int column = 1;
        for (Col c : columns) sheet.set_text(row, column++, line[c]);
        ++row;
    }
}

// `icrkoko` is left out of both column sets: it serves the sorting and is not printed.
constexpr Col batch_columns[] = {pom,    kodsko, formas, special, kod,    chyba,
                                 druhst, riadok, odbor,  dlzkast, jazykst};
constexpr Col school_columns[] = {formas, special, kod,     chyba,  druhst,
                                  riadok, odbor,   dlzkast, jazykst};
constexpr char bold[] = "Tučné";

// The sheet column a list's column stands in.
int column_of(std::span<const Col> columns, Col c) {
    // Sheet columns count from 1: `chyba` is column 6 of a batch list and column 4 of a school
    // list.
    return static_cast<int>(std::find(columns.begin(), columns.end(), c) - columns.begin()) + 1;
}

// An error list prints on A4 as wide as the page, upright (a batch list runs to some thousand
// lines, which lying would take half as many pages again), at a readable size: its message column
// wraps at a width the page holds, rather than shrinking the page to its longest message. Its
// lines from `first_row` on stand in a grid.
constexpr double message_width = 55;
// Characters of a wrapped line per unit of column width, and a line's height in points, taken
// short and tall enough for the widest font a reader may print with.
constexpr double characters_per_width = 1.1;
constexpr double line_height = 15;

// Call this after the columns are fitted and the title rows inserted. It reads the fitted width to
// decide on wrapping, and `first_row` and the row heights refer to the final rows.
void print_setup(outputs::Sheet& sheet, int message_column, int columns, int first_row) {
    if (sheet.column_width(message_column) > message_width) {
        // Reached only when the fitted column is wider than the limit; a narrower one keeps its
        // width and its row heights.
        sheet.set_column_width(message_column, message_width);
        const std::string letters = platform::sheet::column_letters(message_column);
        sheet.set_wrap(letters + ":" + letters);
        // A reader keeps a row as tall as the file says: a wrapped message gets its lines.
        const auto per_line = static_cast<std::size_t>(message_width * characters_per_width);
        // 55 * 1.1 gives 60 characters a line. A message of 130 characters gets (130 + 59) / 60 =
        // 3 lines, so 45 points; one of exactly 60 keeps the normal height.
        for (int r : sheet.used_rows()) {
            const platform::sheet::Value value = sheet.value(r, message_column);
            const auto* text = std::get_if<std::string>(&value);
            if (!text) continue;
            // Counts characters and not bytes: in UTF-8 the continuation bytes have the top bits
            // 10 and are skipped, so "č" counts once.
            const auto characters = static_cast<std::size_t>(std::count_if(
                text->begin(), text->end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
            if (characters > per_line)
                sheet.set_row_height(r,
                                     line_height * double((characters + per_line - 1) / per_line));
        }
    }
    // The last used row ends the grid. When it lies above `first_row` the list has no lines, and
    // the titles get no borders.
    const auto rows = sheet.used_rows();
    if (!rows.empty() && rows.back() >= first_row)
        sheet.set_borders(platform::sheet::range_address({first_row, 1, rows.back(), columns}),
                          platform::sheet::BorderLine::Thin, platform::sheet::BorderLine::Thin);
    sheet.set_page_setup(false, 1);
    sheet.set_margins(1, 1, 1.2, 1.2);
}

// The batch lists: the text format and the bold style on their code columns, the lines, the
// fitted widths, five title rows.
bool write_batch_list(data::Program& program, const std::vector<Line>& lines,
                      const BatchFilter& filter, const fs::path& meno, const char* title,
                      const char* text_columns) {
    outputs::Job job{program.cesta3, "", meno, program.ui, ""};
    // The order of steps matters. The columns are fitted before the titles exist, so a long title
    // does not widen column A. The insertion then moves the first line from row 1 to row 6, which
    // is why `print_setup` is given 6.
    return outputs::run(job, [&](outputs::Zostava& z) {
        outputs::Sheet& sheet = z.xlsheet();
        // "@" is the spreadsheet's text format. Columns are named here as they stand before and
        // after the insertion, which shifts rows only.
        sheet.set_number_format(text_columns, "@");
        sheet.set_font_style("B:B", bold);
        write_lines(sheet, lines, batch_columns);
        sheet.fit_columns("A:G");
        sheet.insert_rows("1:5");
        sheet.set_text(1, 1, title);
        const Captions names = captions(filter);
        const std::pair<const char*, const std::string*> criteria[] = {
            {"Kraj", &names.nazkraj}, {"Druh", &names.nazdruh}, {"Zriaďovateľ", &names.nazzriad}};
        // Labels go to column B and captions to column F, in rows 2 to 4; row 5 stays empty
        // between them and the list.
        int row = 2;
        for (const auto& [label, caption] : criteria) {
            sheet.set_text(row, 2, label);
            sheet.set_text(row, 6, *caption);
            ++row;
        }
        sheet.set_font_style("1:4", bold);
        print_setup(sheet, column_of(batch_columns, chyba), std::size(batch_columns), 6);
    });
}

// A batch list in its order: by district and school, each school's "***" line first; the school
// code stands only on the "***" lines.
bool write_sorted_batch_list(data::Program& program, std::vector<Line> lines,
                             const BatchFilter& filter, const fs::path& meno, const char* title,
                             const char* text_columns) {
    // `pom` sorts descending so that "***" comes before the blank `pom` of the error lines of the
    // same school.
    sort_lines(lines,
               {{icrkoko}, {kodsko}, {pom, true}, {formas}, {special}, {kod}, {riadok}, {odbor}});
    // Only after the sort, because `kodsko` is one of its keys; blanked earlier, the errors would
    // lose their school.
    for (auto& line : lines)
        if (!is_mark(line)) put(line, kodsko, "");
    return write_batch_list(program, lines, filter, meno, title, text_columns);
}

// "I00100" lines (pom2) and "I00101" lines (pom3) as UPLNOST left them.
std::vector<Line> completeness_lines(const Workspace& ws, const char* table) {
    // The columns are selected in the order of `list_columns`, so position c in the row is also
    // the `Col` value c. Reading by rowid keeps the order in which `UPLNOST` inserted the lines.
    std::string columns;
    for (const auto& c : list_columns) {
        if (!columns.empty()) columns += ", ";
        columns += sql_name(c.name);
    }
    std::vector<Line> lines;
    for (const auto& row :
         ws.query(fmt::format("SELECT {} FROM {} ORDER BY rowid", columns, sql_name(table)))) {
        Line line;
        for (std::size_t c = 0; c < column_count; ++c) line[c] = text_at(row, c);
        lines.push_back(std::move(line));
    }
    return lines;
}

// A school line: district, founder form and language in the columns of the error lines.
struct SchoolSource {
    std::string kodsko, icrkoko, formaz, vyujaz, znazev, adrobe, adruli, cistfs, cistel, pozn,
        datzan;
};

// The placeholder takes the table name together with whatever follows it, such as WHERE and ORDER
// BY. The same columns are read from `bqnP` and from the register.
constexpr char school_select[] =
    "SELECT \"kodsko\", \"icrkoko\", \"formaz\", \"vyujaz\", \"znazev\", \"adrobe\", \"adruli\", "
    "\"cistfs\", \"cistel\", \"pozn\", \"datzan\" FROM {}";

SchoolSource school_source(const Row& row) {
    SchoolSource s;
    // In the order of `school_select`; the values are assigned by position.
    std::string* fields[] = {&s.kodsko, &s.icrkoko, &s.formaz, &s.vyujaz, &s.znazev, &s.adrobe,
                             &s.adruli, &s.cistfs,  &s.cistel, &s.pozn,   &s.datzan};
    for (std::size_t i = 0; i < std::size(fields); ++i) *fields[i] = text_at(row, i);
    return s;
}

Line school_line(const SchoolSource& s) {
    // These lines borrow the columns of error lines, so `apply_display_texts` must not run on
    // them: it would take the district for a form of study.
    Line line = blank_line();
    put(line, pom, mark);
    put(line, kodsko, s.kodsko);
    put(line, formas, s.icrkoko);
    put(line, special, s.formaz);
    put(line, kod, s.vyujaz);
    put(line, chyba,
        trimmed_join({{s.znazev, ", "},
                      {s.adrobe, ", "},
                      {s.adruli, " / tel: "},
                      {s.cistfs, "/ "},
                      {s.cistel, ""}}));
    put(line, druhst, s.pozn);
    // Cut to the first 6 characters, then padded to the column's 7.
    put(line, riadok, fit_width(s.datzan, 6));
    // The district a second time, here as the sort key that keeps the school and its errors
    // together.
    put(line, icrkoko, s.icrkoko);
    return line;
}

}  // namespace

Captions captions(const BatchFilter& filter) {
    return {kraj_choice(filter.kraj1).caption, druh_choice(filter.druh1).caption,
            zriad_choice(filter.zriad1).caption};
}

// ---- The lists ----

bool VYPIS1(data::Program& program, const std::string& kodsko_value, const fs::path& meno) {
    // Lists one school's errors under its header data. The error query takes all of `chybove`, and
    // `kodsko_value` only selects the header record, so the table must hold that school's errors
    // alone.
    ensure_catalogue(program);
    Workspace& ws = program.workspace;

    std::vector<Line> errors;
    for (const auto& row :
         ws.query(fmt::format("SELECT {} FROM \"chybove\" c JOIN {} q "
                              "ON sk_eq(q.\"kod\", c.\"oznac\") ORDER BY c.rowid, q.rowid",
                              error_columns, sql_name(data::error_catalogue().name))))
        errors.push_back(error_line(row, 0));
    // Sorted before the header lines are put in front, so those stay on top, and before the
    // display texts, so form and flag sort by their stored codes.
    sort_lines(errors, {{formas}, {special}, {kod}, {riadok}, {odbor}});

    std::vector<Line> lines;
    const auto school =
        ws.query(Sql("SELECT \"icrkoko\", \"kodsko\", \"znazev\", \"znazevo\", \"adruli\", "
                     "\"adrulio\", \"adrobe\", \"adrobeo\", \"cistfs\", \"cistel\", \"cistelo\", "
                     "\"email\", \"emailo\" FROM \"bqnP\" WHERE rtrim(\"kodsko\") = rtrim(") +
                 bound(kodsko_value) + Sql(") ORDER BY rowid LIMIT 1"));
    // Without a header record in `bqnP` the list starts directly with the errors.
    if (!school.empty()) {
        const Row& r = school.front();
        auto t = [&](std::size_t i) { return text_at(r, i); };
        const std::string header[] = {
            "okres: " + t(0) + "  kód školy: " + t(1),
            trimmed_join({{t(2), "/  "}, {t(3), ""}}),
            trimmed_join({{t(4), "/ "}, {t(5), ""}}),
            trimmed_join({{t(6), "/ "}, {t(7), ""}}),
            trimmed_join({{t(8), "/ "}, {t(9), "/ "}, {t(10), ""}}),
            trimmed_join({{t(11), "/ "}, {t(12), ""}}),
        };
        for (const auto& text : header) {
            // The header texts stand in the message column, the widest one, with the other columns
            // blank.
            Line line = blank_line();
            put(line, chyba, text);
            lines.push_back(std::move(line));
        }
    }
    for (auto& line : errors) lines.push_back(std::move(line));
    for (auto& line : lines) apply_display_texts(line);

    outputs::Job job{program.cesta3, "", meno, program.ui, ""};
    return outputs::run(job, [&](outputs::Zostava& z) {
        outputs::Sheet& sheet = z.xlsheet();
        write_lines(sheet, lines, school_columns);
        sheet.fit_columns("A:G");
        sheet.insert_rows("1:1");
        sheet.set_text(1, 1, "Výpis chýb za školu");
        // Counted after the insertion: the title and the four lines below it.
        sheet.set_font_style("1:5", bold);
        print_setup(sheet, column_of(school_columns, chyba), std::size(school_columns), 2);
    });
}

// Lists the errors of a batch, each school under its "***" line. Only a complete check adds the
// lines of `pom2` and `pom3`; other check types do not read those tables.
bool VYPIS2(data::Program& program, CheckType kontrol1, const BatchFilter& filter,
            const fs::path& meno) {
    ensure_catalogue(program);
    Workspace& ws = program.workspace;
    const bool complete = kontrol1 == CheckType::complete;

    std::vector<Line> lines;
    if (complete) lines = completeness_lines(ws, "pom2");

    // Each header record gives a school line, whether or not the school has errors.
    for (const auto& row : ws.query(fmt::format(school_select, "\"bqnP\" ORDER BY rowid")))
        lines.push_back(school_line(school_source(row)));

    // An error of a school without a header record in the copy stands under a school line
    // built from the register, rather than dropping out of the list.
    std::map<std::string, std::string> registered_districts;
    // The codes that already have a school line from the register, so that each gets one however
    // many errors it has.
    std::set<std::string> unheaded;
    // The LEFT JOIN keeps errors whose school has no header; their last column, `icrkoko`, is then
    // null. The school code is at position 0 and the error columns start at 1.
    for (const auto& row :
         ws.query(fmt::format("SELECT c.\"kodsko\", {}, b.\"icrkoko\" FROM \"chybove\" c "
                              "JOIN {} q ON sk_eq(q.\"kod\", c.\"oznac\") "
                              "LEFT JOIN \"bqnP\" b ON rtrim(b.\"kodsko\") = rtrim(c.\"kodsko\") "
                              "ORDER BY c.rowid, q.rowid, b.rowid",
                              error_columns, sql_name(data::error_catalogue().name)))) {
        Line line = error_line(row, 1);
        put(line, kodsko, text_at(row, 0));
        if (platform::table::is_null(row.back())) {
            const std::string code = rtrim(text_at(row, 0));
            // `second` is true only the first time a code is inserted, so the register is queried
            // once for each such school.
            if (unheaded.insert(code).second) {
                ensure_register(program);
                const auto reg =
                    ws.query(Sql(fmt::format(school_select, sql_name(data::school_register().name) +
                                                                " WHERE rtrim(\"kodsko\") = ")) +
                             bound(code) + Sql(" ORDER BY rowid LIMIT 1"));
                SchoolSource source;
                // Kept when the register does not know the code either: the school line then shows
                // the code alone, with a blank district.
                source.kodsko = code;
                if (!reg.empty()) source = school_source(reg.front());
                registered_districts[code] = source.icrkoko;
                lines.push_back(school_line(source));
            }
            // The errors take the same district as the school line built for them; a different one
            // would sort them away from it.
            put(line, icrkoko, registered_districts[code]);
        } else {
            put(line, icrkoko, text_at(row, row.size() - 1));
        }
        // Applied to error lines only, and before the sort, so in this list form and flag sort by
        // the texts shown.
        apply_display_texts(line);
        lines.push_back(std::move(line));
    }

    if (complete)
        for (auto& line : completeness_lines(ws, "pom3")) lines.push_back(std::move(line));

    return write_sorted_batch_list(program, std::move(lines), filter, meno,
                                   "Výpis chýb za vybrané školy/ Kritériá výberu:", "B:B");
}

// Lists only the completeness lines: submitted codes that the register lacks and register schools
// without a submission.
bool VYPIS3(data::Program& program, const BatchFilter& filter, const fs::path& meno) {
    Workspace& ws = program.workspace;
    std::vector<Line> lines = completeness_lines(ws, "pom2");
    for (auto& line : completeness_lines(ws, "pom3")) lines.push_back(std::move(line));
    return write_sorted_batch_list(program, std::move(lines), filter, meno,
                                   "Výpis chýbajúcich škôl/ Kritériá výberu:", "A:B");
}

// Collects the submitted codes in `pom1`, those without a register row in `pom2`, and the register
// schools without a submission in `pom3`. The tables stay in the workspace for the lists and are
// also written as files.
void UPLNOST(data::Program& program, const BatchFilter& filter) {
    Workspace& ws = program.workspace;
    ensure_register(program);
    std::string submitted;
    for (const auto& input : data::input_tables()) {
        data::use_table(program, input.name, program.cesta, input.file);
        // UNION drops duplicates, so a code found in several input tables appears once, and a
        // record in any one of them counts as a submission. Trimming first keeps padding from
        // making two codes of one.
        if (!submitted.empty()) submitted += " UNION ";
        submitted += fmt::format("SELECT rtrim(\"kodsko\") AS k FROM {}", sql_name(input.name));
    }

    const int code_width = list_columns[kodsko].width;
    ws.create_table("pom1", {FieldDef{"kodsko", 'C', code_width, 0}});
    std::vector<Row> codes;
    for (const auto& row : ws.query("SELECT k FROM (" + submitted + ") ORDER BY k COLLATE SK"))
        codes.push_back({fit_width(text_at(row, 0), code_width)});
    ws.insert("pom1", codes);
    // Both lookups below compare trimmed codes; without these each would scan the other table.
    const std::string register_table = data::school_register().name;
    for (const std::string& table : {std::string("pom1"), register_table})
        ws.exec(Sql(fmt::format("CREATE INDEX IF NOT EXISTS {} ON {}(rtrim(\"kodsko\"))",
                                sql_name(table + "_kodsko"), sql_name(table))));

    std::vector<FieldDef> list_fields;
    // Built from `list_columns`, so the values of a `Line` fit the table's fields one to one.
    for (const auto& c : list_columns) list_fields.push_back({c.name, 'C', c.width, 0});
    auto as_row = [](const Line& line) { return Row(line.begin(), line.end()); };

    std::vector<Row> unknown;
    // The batch filter is not applied here, as these codes have no register row whose region, kind
    // or founder could be tested. Their `icrkoko` stays blank.
    for (const auto& row : ws.query(Sql(
             fmt::format("SELECT p.\"kodsko\" FROM \"pom1\" p WHERE NOT EXISTS (SELECT 1 FROM {} r "
                         "WHERE rtrim(r.\"kodsko\") = rtrim(p.\"kodsko\")) ORDER BY p.rowid",
                         sql_name(register_table))))) {
        Line line = blank_line();
        put(line, pom, mark);
        put(line, kodsko, text_at(row, 0));
        put(line, kod, unknown_code);
        put(line, chyba, unknown_school_text);
        unknown.push_back(as_row(line));
    }
    ws.create_table("pom2", list_fields);
    ws.insert("pom2", unknown);

    // The whole register, without the working tables' range of school kinds.
    std::vector<Row> missing;
    // Here the filter does apply, to the codes of the register row, so only schools within the
    // chosen batch are reported.
    for (const auto& row :
         ws.query(Sql(fmt::format("SELECT r.\"kodsko\", r.\"icrkoko\", r.\"znazev\", "
                                  "r.\"adrobe\", r.\"adruli\", r.\"cistfs\", r.\"cistel\", "
                                  "r.\"email\", r.\"pozn\", r.\"datzan\" FROM {} r WHERE NOT "
                                  "EXISTS (SELECT 1 FROM \"pom1\" p WHERE rtrim(p.\"kodsko\") = "
                                  "rtrim(r.\"kodsko\")) AND ",
                                  sql_name(register_table))) +
                  batch_condition(filter, "r") + Sql(" ORDER BY r.rowid"))) {
        auto t = [&](std::size_t i) { return text_at(row, i); };
        Line line = blank_line();
        put(line, pom, mark);
        put(line, kodsko, t(0));
        // The district is shown in `formas`, as on the other school lines; `special` and the
        // language are not filled, because this query does not read them.
        put(line, formas, t(1));
        put(line, kod, not_loaded_code);
        // The fixed beginning counts towards the 120 characters of the column, so with a long name
        // or address the e-mail at the end is cut first.
        put(line, chyba,
            not_loaded_text + trimmed_join({{t(2), ", "},
                                            {t(3), ", "},
                                            {t(4), " / tel: "},
                                            {t(5), "/ "},
                                            {t(6), "/ "},
                                            {t(7), ""}}));
        put(line, druhst, t(8));
        put(line, riadok, fit_width(t(9), 6));
        put(line, icrkoko, not_loaded_key);
        missing.push_back(as_row(line));
    }
    ws.create_table("pom3", list_fields);
    ws.insert("pom3", missing);

    // Each table goes to `cesta` under its own name, for example `pom1.dbf`.
    for (const char* table : {"pom1", "pom2", "pom3"})
        ws.write_dbf(table, program.cesta / fmt::format("{}.dbf", table));
}

}  // namespace checks
