#include "outputs/jednotka.h"

#include <fmt/format.h>

#include <cctype>
#include <map>

#include "data/cells.h"
#include "data/tables.h"
#include "data/vocab.h"
#include "outputs/exc_zdroj.h"

namespace outputs {

namespace {

using data::CodeList;
using platform::table::as_int;
using platform::table::as_text;
using platform::table::bound;
using platform::table::is_null;
using platform::table::Row;
using platform::table::Sql;
using platform::table::sql_name;
using platform::table::Workspace;

Sql same_school(const std::string& kodsko, const char* column = "kodsko") {
    return Sql(fmt::format("rtrim(t.{}) = rtrim(", column)) + bound(kodsko) + Sql(")");
}

// A field-of-study record, not the school's total record.
Sql field_record() {
    return Sql(" AND t.p1100_a <> ") + bound(std::string(data::school_total_code()));
}

// The school's `bqn` record by field name; empty when the school has none.
std::map<std::string, platform::table::Value, std::less<>> school_record(
    const Workspace& ws, const std::string& kodsko) {
    const Sql sql =
        Sql("SELECT * FROM bqn t WHERE ") + same_school(kodsko) + Sql(" ORDER BY t.rowid LIMIT 1");
    std::map<std::string, platform::table::Value, std::less<>> record;
    auto rows = ws.query(sql);
    if (rows.empty()) return record;
    auto names = ws.columns(sql.text);
    // Field names as the catalogue spells them may differ in case from the names used here.
    for (size_t i = 0; i < names.size(); ++i) {
        std::string name = names[i];
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        record.emplace(std::move(name), rows[0][i]);
    }
    return record;
}

// A cell and the fields whose texts it joins, with the separators between them.
struct TextCell {
    const char* cell;
    std::vector<const char*> parts;  // field, separator, field, ...
};

const TextCell school_cells[] = {
    {"AU4", {"kodsko"}},
    {"AZ4", {"icrkoko"}},
    {"BB4", {"druhsk"}},
    {"BD4", {"vyujaz"}},
    {"BF4", {"formaz"}},
    {"J4", {"znazev"}},
    {"J5", {"psc", " ", "adrobe"}},
    {"J6", {"adruli"}},
    {"J7", {"cistfs", "/ ", "cistel"}},
    {"J8", {"email"}},
    {"J9", {"znazevo"}},
    {"J10", {"psco", " ", "adrobeo"}},
    {"J11", {"adrulio"}},
    // There is no own prefix: the register's stands before the own number.
    {"J12", {"cistfs", "/ ", "cistelo"}},
    {"J13", {"emailo"}},
    {"J14", {"tmenop1o"}},
};

const std::pair<const char*, const char*> flag_cells[] = {
    {"AT6", "formas1"}, {"AT7", "formas2"},  {"AT8", "formas3"},
    {"AT9", "formas4"}, {"AT10", "formas5"}, {"AT12", "special"},
};

void write_school(Sheet& sheet,
                  const std::map<std::string, platform::table::Value, std::less<>>& r) {
    auto field = [&](std::string_view name) {
        auto it = r.find(name);
        return it == r.end() || is_null(it->second) ? std::string() : as_text(it->second);
    };
    for (const TextCell& c : school_cells) {
        std::string text;
        for (size_t i = 0; i < c.parts.size(); ++i) text += i % 2 ? c.parts[i] : field(c.parts[i]);
        sheet.set(c.cell, text);
    }
    for (const auto& [cell, flag] : flag_cells)
        sheet.set(cell, std::string(as_int(field(flag)) ? "Áno" : "Nie"));
}

std::vector<std::string> texts(const Workspace& ws, const Sql& sql) {
    std::vector<std::string> out;
    for (const Row& row : ws.query(sql)) out.push_back(as_text(row[0]));
    return out;
}

void write_down(Sheet& sheet, std::string_view first_cell, const std::vector<std::string>& items) {
    auto at = *platform::sheet::parse_cell(first_cell);
    for (const auto& item : items) sheet.set_text(at.row++, at.column, item);
}

// The distinct codes in `column` of the school's field-of-study records, each with its name from
// `list`, in Slovak order; `also` narrows the records.
std::vector<std::string> named_codes(const Workspace& ws, const std::string& kodsko,
                                     const char* column, CodeList list, const Sql& also = {}) {
    return texts(ws, Sql(fmt::format("SELECT DISTINCT t.{0} || ' ' || n.nazov AS named "
                                     "FROM bqnc t JOIN {1} n ON rtrim(n.kod) = rtrim(t.{0}) "
                                     "WHERE ",
                                     column, sql_name(data::code_list_table(list)))) +
                         same_school(kodsko) + field_record() + also +
                         Sql(" ORDER BY named COLLATE SK"));
}

// The languages and disabilities of the school's fields of study, and its components.
void write_lists(Sheet& sheet, const Workspace& ws, const std::string& kodsko) {
    write_down(sheet, "AW7", named_codes(ws, kodsko, "p1100_e", CodeList::jazykst));
    // Only an ordinary school kind (below "500" as text, the register's kind) lists them.
    write_down(sheet, "AH13",
               named_codes(ws, kodsko, "postih", CodeList::postih,
                           Sql(" AND t.druhsk < ") + bound(std::string(data::special_kind_bound))));
    write_down(sheet, "E15",
               texts(ws, Sql(fmt::format("SELECT t.kodsko || ' ' || rtrim(t.znazev) || ' ' || "
                                         "rtrim(t.adrobe) || ' ' || rtrim(t.adruli) FROM {} t "
                                         "WHERE ",
                                         sql_name(data::code_list_table(CodeList::sucasti)))) +
                             same_school(kodsko, "kodskom") + Sql(" ORDER BY t.rowid")));
}

// The tables the report reads by school code, and the column holding it.
std::vector<std::pair<std::string, std::string>> school_code_columns() {
    return {{"bqn", "kodsko"},  {"bqna", "kodsko"},
            {"bqnb", "kodsko"}, {"bqnc", "kodsko"},
            {"bqnd", "kodsko"}, {"bqne", "kodsko"},
            {"bqnf", "kodsko"}, {data::code_list_table(CodeList::sucasti), "kodskom"}};
}

// One school's records are found through an index on the trimmed code, made on first use; a
// table loaded anew loses it and gets it again.
void index_school_codes(Workspace& ws) {
    for (const auto& [table, column] : school_code_columns())
        if (ws.has_table(table))
            ws.exec(Sql(fmt::format("CREATE INDEX IF NOT EXISTS {} ON {}(rtrim({}))",
                                    sql_name(table + "_rtrim_" + column), sql_name(table),
                                    sql_name(column))));
}

}  // namespace

bool JEDNOTKA(data::Program& program, const std::string& kodsko,
              const std::filesystem::path& meno) {
    const Job job{program.cesta3, "Vykaz.xlsm", meno, program.ui, "Strana 1"};
    const Workspace& ws = program.workspace;
    return run(job, [&](Zostava& zostava) {
        for (auto list : {CodeList::druhst, CodeList::postih, CodeList::jazykst, CodeList::sucasti})
            data::use_code_list(program, list);
        index_school_codes(program.workspace);
        Sheet& strana1 = zostava.xlsheet();
        auto record = school_record(ws, kodsko);
        if (!record.empty()) write_school(strana1, record);
        write_lists(strana1, ws, kodsko);
        write_sections(zostava, program.workspace, one_school(kodsko), "bqna", true);
    });
}

}  // namespace outputs
