/*
 * Builds a small consistent school in the program's workspace, runs the checks on it and turns the
 * rows of chybove into text lines that tests compare. The constructor writes the code list files,
 * creates the working tables and fills them through add, which lays a caller's changes over
 * default values. Later calls to add, set, set_register and remove alter the same tables, so they
 * must come before the check that is to see them. check_school and check_batch read the result
 * back through findings_of, and only and of_modules narrow it.
 */
#include "check_fixture.h"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <set>

#include <fmt/format.h>

#include "checks/kontrola.h"
#include "data/fields.h"
#include "platform/table/workspace.h"

namespace checks_test {

namespace fs = std::filesystem;
using data::CodeList;
using platform::table::FieldDef;
using platform::table::Row;
using platform::table::sql_name;

namespace {

// The register's codes are renamed with the suffix R in bqn.
const char* const renamed_in_bqn[] = {"kodsko", "icoz",   "icrkoko", "druhsk",
                                      "vyujaz", "formaz", "zriadz"};
// Counts from the start of the register's field list. working_fields gives these columns to the
// part tables, while bqn gets the whole list.
constexpr std::size_t reg_columns = 8;  // KODSKOR .. pozn

// Works byte by byte. The lambda takes unsigned char because toupper is undefined for negative
// values, which the bytes of accented UTF-8 letters can be in a plain char.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Maps a register field to its column name in a working table. For example, icoz becomes ICOZR in
// bqn and stays icoz in a part, pozn stays pozn in both, and kodsko is KODSKOR everywhere. The
// match is case-sensitive, so field must be in lower case as in the list above.
std::string register_name(const std::string& field, bool in_bqn) {
    if (field == "kodsko") return "KODSKOR";
    if (!in_bqn) return field;
    for (const char* r : renamed_in_bqn)
        if (field == r) return upper(field) + "R";
    return field;
}

// Joins the register's columns, renamed for this table, with the table's own fields. The
// register's columns come first; add and findings_of both go by the column order the workspace
// reports, so neither repeats this layout.
std::vector<FieldDef> working_fields(const std::string& table) {
    const bool header = table == "bqn";
    std::vector<FieldDef> fields;
    const auto register_fields = data::school_register().fields;
    for (std::size_t i = 0; i < register_fields.size(); ++i) {
        if (!header && i >= reg_columns) break;
        FieldDef f = data::to_field_def(register_fields[i]);
        f.name = register_name(f.name, header);
        fields.push_back(f);
    }
    for (const data::InputTableSpec& spec : data::input_tables())
        if (table == spec.working)
            for (const FieldDef& f : data::to_field_defs(spec.fields)) fields.push_back(f);
    return fields;
}

// A text as a dBase field holds it: padded with blanks to the field's width.
Value stored(const FieldDef& f, const Value& v) {
    if (auto* s = std::get_if<std::string>(&v); s && f.type == 'C') {
        std::string out = *s;
        std::size_t chars = 0;
        // Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx).
        // "strojárstvo" has 12 bytes but 11 characters, so a field of width 15 gets 4 blanks. Text
        // that already fills the width is left uncut.
        for (unsigned char c : out) chars += (c & 0xC0) != 0x80;
        if (chars < std::size_t(f.width)) out.append(std::size_t(f.width) - chars, ' ');
        return out;
    }
    return v;
}

// Keyed by the register's own names; add passes each key through register_name before use.
const Values register_values = {
    {"kodsko", school_code}, {"icoz", "00123456"},
    {"icrkoko", "101"},      {"druhsk", "431"},
    {"vyujaz", "200"},       {"formaz", "801"},
    {"zriadz", "2"},         {"pozn", "1"},
    {"datzan", ""},          {"znazev", "Stredná odborná škola strojnícka"},
};

// Keyed by column names as they stand, without renaming. A record of bqn is therefore given the
// school code twice, as KODSKOR from the register values and as kodsko from here.
const Values header_values = {
    {"kodsko", school_code}, {"rok", "2026"},   {"mesiac", "09"},  {"icoz", "00123456"},
    {"icrkoko", "101"},      {"druhsk", "431"}, {"vyujaz", "200"}, {"formaz", "801"},
    {"zriadz", "2"},         {"formas1", 1},    {"formas2", 0},    {"formas3", 0},
    {"formas4", 0},          {"formas5", 0},    {"special", 0},
};

// The clean school's record of each part (part C: its field-of-study record).
const std::map<std::string, Values> part_values = {
    {"bqna", {{"p0102_01", 3}, {"p0104_01", 3}, {"p0501_01", 1}}},
    {"bqnb",
     {{"formas", "D"}, {"special", 0}, {"p0901_01", 19}, {"p0910_01", 19}, {"p1000_01", 1}}},
    {"bqnc",
     {{"formas", "D"},
      {"special", 0},
      {"p1100_a", "2381K00"},
      {"p1100_b", "strojárstvo"},
      {"p1100_c", "3VX"},
      {"p1100_d", "4"},
      {"p1100_e", "20"},
      {"postih", "X"},
      {"p1101_01", 20},
      {"p1102_01", 20},
      {"p1101_19", 20},
      {"p1101_23", 20}}},
    {"bqnd", {{"formas", "D"}, {"special", 0}, {"p1200_a", "3VX"}, {"kto", "STUD"}}},
    {"bqne",
     {{"formas", "D"},
      {"special", 0},
      {"p1000_a", "040"},
      {"p1000_b", "Rakúsko"},
      {"p1000_c", "3VX"},
      {"p1000_d", "1"},
      {"p1000_01", 1}}},
    {"bqnf", {{"p0401_01", 1}}},
};

// The clean school's own part-B record also holds one class of year 1 of kind 3VX for its pupils,
// and those pupils learning one foreign language; records added later start without them.
const Values clean_classes = {{"p0704_01", 1},  {"p0704_09", 1},  {"p0712_01", 1},
                              {"p0712_09", 1},  {"p0803_01", 20}, {"p0803_09", 20},
                              {"p0812_01", 20}, {"p0812_09", 20}};

using ListRows = std::vector<std::vector<const char*>>;
// Each inner list gives values in the order of that code list's fields. A row may be shorter than
// the field list; write_code_lists fills the rest with blanks.
const std::vector<std::pair<CodeList, ListRows>> code_list_rows = {
    {CodeList::zriadova, {{"00123456", "Okresný úrad Bratislava"}}},
    {CodeList::icrkoko,
     {{"101", "Bratislava I"}, {"105", "Bratislava V"}, {"201", "Dunajská Streda"}}},
    {CodeList::druhsk,
     {{"321", "Gymnázium"},
      {"330", "Konzervatórium"},
      {"421", "Stredná priemyselná škola"},
      {"431", "Stredná odborná škola"},
      {"487", "Škola v prírode"},
      {"500", "Špeciálna škola"},
      {"521", "Odborné učilište"}}},
    {CodeList::vyujaz,
     {{"200", "slovenský"},
      {"230", "slovensko-maďarský"},
      {"231", "slovensko-maďarský iný"},
      {"240", "slovensko-ukrajinský"},
      {"260", "slovensko-nemecký"},
      {"300", "maďarský"},
      {"400", "ukrajinský"}}},
    {CodeList::zriadz, {{"1", "obec"}, {"2", "kraj"}, {"6", "cirkev"}, {"7", "súkromník"}}},
    {CodeList::forma,
     {{"321", "krajská"},
      {"721", "cirkevná"},
      {"801", "štátna"},
      {"802", "obecná"},
      {"803", "krajská"},
      {"999", "súkromná"}}},
    {CodeList::dlzkast,
     {{"1", "1"},
      {"2", "2"},
      {"3", "3"},
      {"4", "4"},
      {"5", "5"},
      {"6", "6"},
      {"7", "7"},
      {"8", "8"}}},
    {CodeList::druhst,
     {{"1PX", ""},
      {"2VX", ""},
      {"3GX", ""},
      {"3G6", ""},
      {"3G8", ""},
      {"3VX", ""},
      {"4VX", ""},
      {"5VX", ""},
      {"6VX", ""},
      {"6V8", ""}}},
    {CodeList::jazykst,
     {{"20", "slovenský", "SJ"},
      {"21", "slovenský 1", "S1"},
      {"23", "slovenský 3", "S3"},
      {"30", "maďarský", "MJ"},
      {"33", "maďarský 3", "M3"},
      {"40", "ukrajinský", "UJ"},
      {"60", "nemecký", "NJ"}}},
    {CodeList::odborst,
     {{"2381E00", "strojárska výroba", "23", "strojárstvo", "Z"},
      {"2381K00", "strojárstvo", "23", "strojárstvo", " "}}},
    {CodeList::postih, {{"X", "bez postihu", "bez"}, {"A", "mentálne postihnutí", "ment"}}},
    {CodeList::staty,
     {{"040", "Rakúsko"}, {"203", "Česká republika"}, {"826", "Spojené kráľovstvo"}}},
};

// Makes one DBF file per code list by way of a workspace table: create, insert, write, drop. The
// table is only a carrier, and dropping it leaves just the file behind.
void write_code_lists(platform::table::Workspace& ws, const fs::path& folder) {
    fs::create_directories(folder);
    for (const auto& [id, rows] : code_list_rows) {
        const data::CodeListSpec& spec = data::code_list(id);
        const auto fields = data::to_field_defs(spec.fields);
        std::vector<Row> records;
        for (const auto& values : rows) {
            Row row;
            for (std::size_t i = 0; i < fields.size(); ++i)
                row.push_back(stored(fields[i], std::string(i < values.size() ? values[i] : "")));
            records.push_back(row);
        }
        const std::string table = std::string("fixture_") + spec.name;
        ws.create_table(table, fields);
        ws.insert(table, records);
        ws.write_dbf(table, folder / spec.file);
        ws.drop(table);
    }
}

// The process id keeps parallel test processes apart and the counter keeps fixtures within one
// process apart, giving names that end in _4242_0, then _4242_1. A process id can be reused, so a
// leftover folder of the same name is emptied first.
fs::path fresh_folder() {
    static std::atomic<int> counter{0};
    fs::path folder = fs::temp_directory_path() /
                      fmt::format("checks_test_{}_{}", ::getpid(), counter.fetch_add(1));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Strips blanks only, no tabs or line ends. A field of nothing but padding becomes empty, which
// findings_of relies on to leave it out.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

}  // namespace

CheckFixture::CheckFixture(std::chrono::year_month_day today_date)
    : folder(fresh_folder()), today(today_date) {
    // Created in the body, once folder, ui and today are set. The clock reads today at each call,
    // so a test that assigns today later moves the program's date. The lambda holds this, so the
    // fixture must stay at its address while program lives.
    program = std::make_unique<data::Program>(folder, ui, [this] { return today; });
    write_code_lists(program->workspace, folder / "CISELNIK");
    program->cesta1 = folder / "CISELNIK";
    for (const data::InputTableSpec& spec : data::input_tables())
        program->workspace.create_table(spec.working, working_fields(spec.working));
    // The header record goes in first; the map then yields the parts in name order, bqna to bqnf.
    // Part C gets its total record ("spolu") ahead of the field-of-study record.
    add("bqn");
    for (const auto& [table, values] : part_values) {
        if (table == "bqnc")
            add(table, {{"p1100_a", "xxxxxxx"},
                        {"p1100_b", "spolu"},
                        {"p1100_c", "xxx"},
                        {"p1100_d", "x"},
                        {"p1100_e", "xx"}});
        if (table != "bqnd") {
            add(table, table == "bqnb" ? clean_classes : Values{});
            continue;
        }
        // The field's 20 pupils, all new entrants, aged as the first year of its kind; records
        // that tests add start without ages.
        const Values aged = {{"p1207_s", 20}, {"p1225_s", 20}};
        // Part D gets two records with the same ages: this one keeps kto "STUD" from part_values,
        // and the next overrides it with "NOVO".
        add(table, aged);
        Values entrants = aged;
        entrants["kto"] = "NOVO";
        add(table, entrants);
    }
}

CheckFixture::~CheckFixture() {
    // The program goes before the folder it was opened on. The error_code form keeps a failed
    // removal from throwing out of the destructor, which would end the test run.
    program.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
}

// Values are laid down in layers, each overriding the one before: the register's, the table's own,
// then changes. Names here must match the column's spelling exactly, unlike in set, and a name
// that no column has is passed over. A table other than bqn must have an entry in part_values, or
// at throws.
void CheckFixture::add(const std::string& table, const Values& changes) {
    const bool header = table == "bqn";
    auto& ws = program->workspace;
    Values values;
    for (const auto& [name, value] : register_values) values[register_name(name, header)] = value;
    if (header) {
        for (const auto& [name, value] : header_values) values[name] = value;
    } else {
        values.erase("datzan");
        values.erase("znazev");
        values["kodsko"] = school_code;
        values["rok"] = "2026";
        for (const auto& [name, value] : part_values.at(table)) values[name] = value;
    }
    for (const auto& [name, value] : changes) values[name] = value;
    Row row;
    // Walks the table's columns so that the row has one value per column in the right order. A
    // column without a value gets blanks to its width if it is text, otherwise 0.
    for (const FieldDef& f : ws.fields(table)) {
        auto it = values.find(f.name);
        if (it != values.end())
            row.push_back(stored(f, it->second));
        else if (f.type == 'C')
            row.push_back(stored(f, std::string()));
        else
            row.push_back(std::int64_t{0});
    }
    ws.insert(table, {row});
}

// Finds the column without regard to case and pads the value as add does. The value is bound as a
// parameter, but where is pasted into the statement, so it must be a valid SQL condition; the
// default "1" holds for every record.
void CheckFixture::set(const std::string& table, const std::string& field, const Value& value,
                       const std::string& where) {
    auto& ws = program->workspace;
    for (const FieldDef& f : ws.fields(table))
        if (lower(f.name) == lower(field)) {
            ws.exec(fmt::format("UPDATE {} SET {} = ? WHERE {}", sql_name(table), sql_name(f.name),
                                where),
                    {stored(f, value)});
            return;
        }
    // A misspelled field stops the test here instead of leaving the school unchanged and the test
    // passing for the wrong reason.
    throw std::runtime_error("no field " + field + " in " + table);
}

// For icoz this writes ICOZR in bqn and icoz in the six parts; the header's plain icoz keeps its
// value. If a part lacks the field, set throws after bqn has already been changed.
void CheckFixture::set_register(const std::string& field, const Value& value) {
    set("bqn", register_name(field, true), value);
    for (const char* part : {"bqna", "bqnb", "bqnc", "bqnd", "bqne", "bqnf"})
        set(part, register_name(field, false), value);
}

// Deletes the records that meet where, a condition pasted in as in set; with the default the table
// is emptied.
void CheckFixture::remove(const std::string& table, const std::string& where) {
    program->workspace.exec(fmt::format("DELETE FROM {} WHERE {}", sql_name(table), where));
}

// Values come back with their padding, in rowid order, unlike the trimmed and sorted text of
// findings_of.
std::vector<Row> CheckFixture::chybove() const {
    return program->workspace.query("SELECT * FROM \"chybove\" ORDER BY rowid");
}

namespace {

std::vector<std::string> findings_of(const data::Program& program) {
    const auto& ws = program.workspace;
    const auto& fields = ws.fields("chybove");
    std::vector<std::string> out;
    for (const Row& row : ws.query("SELECT * FROM \"chybove\" ORDER BY rowid")) {
        std::string line;
        // Row values pair with fields by position, as SELECT * returns columns in table order. The
        // value of oznac is put in front of whatever has been gathered, so the code leads the line
        // wherever its column stands: " rok=2026" followed by oznac "A01" gives "A01 rok=2026".
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string value = trimmed(platform::table::as_text(row[i]));
            if (fields[i].name == "oznac")
                line = value + line;
            else if (!value.empty())
                line += fmt::format(" {}={}", fields[i].name, value);
        }
        out.push_back(line);
    }
    // Sorting frees the expected lists from the order in which rules run. Duplicates stay, so a
    // finding reported twice shows up twice.
    return sorted(out);
}

}  // namespace

// A check that returns false throws with the messages the scripted ui collected, so a run that
// broke off can't pass for a school without findings.
std::vector<std::string> CheckFixture::check_school() {
    if (!checks::CHYBY1(*program, school_code))
        throw std::runtime_error("check failed: " +
                                 fmt::format("{}", fmt::join(ui.messages(), "; ")));
    return findings_of(*program);
}

// Works as check_school does, but hands the three numbers to CHYBY2 in place of a school code.
std::vector<std::string> CheckFixture::check_batch(int kraj1, int druh1, int zriad1) {
    if (!checks::CHYBY2(*program, {kraj1, druh1, zriad1}))
        throw std::runtime_error("check failed: " +
                                 fmt::format("{}", fmt::join(ui.messages(), "; ")));
    return findings_of(*program);
}

// Orders by byte value. Expected lists must go through the same ordering before they are compared
// with a check's result.
std::vector<std::string> sorted(std::vector<std::string> findings) {
    std::sort(findings.begin(), findings.end());
    return findings;
}

// Keeps the lines that begin with code, in their given order. It compares the start of the text,
// so "A" would take both "A01 ..." and "A02 ...".
std::vector<std::string> only(const std::vector<std::string>& findings, const std::string& code) {
    std::vector<std::string> out;
    for (const std::string& f : findings)
        if (f.rfind(code, 0) == 0) out.push_back(f);
    return out;
}

std::vector<std::string> of_modules(const std::vector<std::string>& findings,
                                    std::initializer_list<const char*> modules) {
    // The codes come from the rules the named modules give for 1 October of report_year, whatever
    // the fixture's today is. A name that matches no module adds no codes, so a misspelled one
    // yields an empty result, not an error.
    std::set<std::string> codes;
    for (const checks::RuleModule& m : checks::rule_modules())
        for (const char* name : modules)
            if (std::string_view(m.name) == name)
                for (const checks::Rule& rule : m.rules({std::chrono::year{report_year} / 10 / 1}))
                    codes.insert(rule.code);
    std::vector<std::string> out;
    // Compares the whole code, the text before the first blank: "A01 rok=2026" is looked up as
    // "A01". A line without a blank is looked up whole.
    for (const std::string& f : findings)
        if (codes.count(f.substr(0, f.find(' ')))) out.push_back(f);
    return out;
}

}  // namespace checks_test
