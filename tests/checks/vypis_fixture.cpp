/*
 * Builds a temporary program folder and workspace for tests of the printed lists. The constructor
 * creates the tables empty, and the helper methods then add one record per table they serve.
 * `registered` must come before `submitted` for the same school, because the joined rows are made
 * from the register's record. Rows go through make_row, which fits them to the table's fields, and
 * findings go through PRIDAJ.
 */
#include "vypis_fixture.h"

#include "checks/kontrola_rules.h"
#include "data/fields.h"
#include "outputs/kriteria.h"

namespace vypis_test {

namespace {

using platform::table::FieldDef;
using platform::table::Row;

// Goes by the table's fields, so the order of `values` does not matter and a name the table lacks
// is silently dropped. Missing text becomes blanks of full width, other missing values become 0.
Row make_row(const std::vector<FieldDef>& fields, const Values& values) {
    Row row;
    for (const auto& f : fields) {
        auto it = values.find(f.name);
        Value v = it != values.end() ? it->second
                  : f.type == 'C'    ? Value(std::string())
                                     : Value(std::int64_t(0));
        // Only strings are fitted to the width; another value given for a text field, such as a
        // null, is stored as it is.
        if (f.type == 'C' && std::holds_alternative<std::string>(v))
            v = outputs::fit_width(std::get<std::string>(v), f.width);
        row.push_back(v);
    }
    return row;
}

// The columns of bqn: the register selection with its codes renamed, then the header's.
std::vector<FieldDef> bqn_fields() {
    // The register and the header share names such as `kodsko` and `icrkoko`, and one table cannot
    // hold both. The register's are therefore renamed: `kodsko` becomes `KODSKOR`.
    std::vector<FieldDef> out;
    for (const auto& spec : data::school_register().fields) {
        FieldDef f = data::to_field_def(spec);
        std::string name = f.name;
        if (name == "kodsko" || name == "icoz" || name == "icrkoko" || name == "druhsk" ||
            name == "vyujaz" || name == "formaz" || name == "zriadz") {
            // The cast matters because `std::toupper` is undefined for negative char values.
            for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
            f.name = name + "R";
        }
        out.push_back(f);
    }
    for (const auto& spec : data::input_table(data::InputTable::BQN_01).fields)
        out.push_back(data::to_field_def(spec));
    return out;
}

// In the order of the first four columns that `submitted` selects, as it pairs them by index.
const char* const code_fields[] = {"icrkoko", "druhsk", "vyujaz", "formaz"};

}  // namespace

ListFolder::ListFolder(const std::string& name, bool batch) {
    // The name keeps fixtures apart and the process id keeps test processes running side by side
    // apart.
    folder = fs::temp_directory_path() / ("sk_vypis_" + name + "_" + std::to_string(::getpid()));
    // Removes what an earlier process with the same id may have left behind.
    fs::remove_all(folder);
    for (const char* sub : {"CISELNIK", "VYSTUPY/CHYBOVE", "VYSTUPY/JEDNOTKY"})
        fs::create_directories(folder / sub);
    program = std::make_unique<data::Program>(folder, ui);
    program->cesta3 = fs::path(SK_BINARY_DIR) / "ZOSTAVY";
    auto& w = ws();
    w.create_table("register", data::to_field_defs(data::school_register().fields));
    for (const auto& t : data::input_tables())
        w.create_table(t.name, data::to_field_defs(t.fields));
    w.create_table("bqn", bqn_fields());
    w.create_table("bqnP", bqn_fields());
    w.create_table("QEZ_01", {FieldDef{"kod", 'C', 6, 0}, FieldDef{"nazov", 'C', 200, 0}});
    checks::create_chybove(w, batch);
}

ListFolder::~ListFolder() {
    // The program goes first, so that it no longer works in the folder when that is deleted. The
    // error code overload keeps a failed removal from throwing out of the destructor.
    program.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
}

void ListFolder::registered(const std::string& kodsko, const std::string& icrkoko, Values values) {
    Values v = {{"kodsko", kodsko},
                {"icrkoko", icrkoko},
                {"druhsk", "421"},
                {"formaz", "801"},
                {"vyujaz", "200"},
                {"pozn", "1"},
                {"znazev", "Škola " + kodsko},
                {"adrobe", "Mesto"},
                {"adruli", "Ulica 1"},
                {"cistfs", "02"},
                {"cistel", "123456"},
                {"email", "skola@example.sk"}};
    // Given values win over the defaults: `{"druhsk", "321"}` replaces "421".
    for (auto& [k, value] : values) v[k] = value;
    ws().insert("register", {make_row(ws().fields("register"), v)});
}

void ListFolder::submitted(const std::string& kodsko, Values header) {
    auto& w = ws();
    // Stored codes may be padded to the field's width, hence the rtrim before comparing.
    const auto reg = w.query(
        "SELECT icrkoko, druhsk, vyujaz, formaz, pozn, datzan, znazev, adrobe, adruli, cistfs, "
        "cistel, email FROM register WHERE rtrim(kodsko) = ?",
        {kodsko});
    Values h = {{"kodsko", kodsko},     {"rok", "2024"},
                {"mesiac", "09"},       {"znazevo", "Vlastná " + kodsko},
                {"adrobeo", "Mesto O"}, {"adrulio", "Ulica O"},
                {"cistelo", "999"},     {"emailo", "own@example.sk"}};
    // The header starts with the register's codes and the caller's values then override them. With
    // `icrkoko` given as "201" for a school registered under "102", the header holds 201 and
    // `ICRKOKOR` keeps 102.
    if (!reg.empty())
        for (std::size_t i = 0; i < std::size(code_fields); ++i) h[code_fields[i]] = reg[0][i];
    for (auto& [k, value] : header) h[k] = value;
    w.insert("BQN_01", {make_row(w.fields("BQN_01"), h)});
    // A school without a register record gets only its header in BQN_01 and no joined row.
    if (reg.empty()) return;
    Values b = h;
    // Must match the SELECT above column for column, twelve in both; a change to one needs the
    // same change to the other.
    const char* const names[] = {"ICRKOKOR", "DRUHSKR", "VYUJAZR", "FORMAZR", "pozn",   "datzan",
                                 "znazev",   "adrobe",  "adruli",  "cistfs",  "cistel", "email"};
    for (std::size_t i = 0; i < std::size(names); ++i) b[names[i]] = reg[0][i];
    b["KODSKOR"] = kodsko;
    // The same row goes into `bqn` and its copy `bqnP`, so a list may read either without a check
    // run first.
    for (const char* t : {"bqn", "bqnP"}) w.insert(t, {make_row(w.fields(t), b)});
}

void ListFolder::part(char letter, const std::string& kodsko) {
    const std::string table = std::string("BQN_01") + letter;
    ws().insert(table, {make_row(ws().fields(table), {{"kodsko", kodsko}, {"rok", "2024"}})});
}

void ListFolder::error(const std::string& kodsko, const std::string& oznac, Values designation) {
    checks::RuleResult result;
    result.columns = {"kodsko", "oznac"};
    Row row = {kodsko, oznac};
    // Name and value are appended in the same step, which keeps the n-th value under the n-th
    // column.
    for (auto& [k, v] : designation) {
        result.columns.push_back(k);
        row.push_back(v);
    }
    result.rows.push_back(row);
    checks::PRIDAJ(ws(), result);
}

void ListFolder::catalogue(const std::string& kod, const std::string& nazov) {
    ws().insert("QEZ_01", {make_row(ws().fields("QEZ_01"), {{"kod", kod}, {"nazov", nazov}})});
}

std::string rtrim(std::string text) {
    // For an empty or all-blank text the search returns npos, and npos + 1 wraps to 0, so the
    // whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Returns every row from 1 to the last used one, empty ones included, so `rows[r - 1]` is sheet
// row r. Text loses its trailing padding, numbers lose their fraction (2.0 gives "2"), and other
// cells become empty strings.
std::vector<std::vector<std::string>> sheet_rows(const fs::path& file, int columns) {
    auto book = platform::sheet::Workbook::open(file);
    auto& sheet = book.active_sheet();
    std::vector<std::vector<std::string>> rows;
    const auto used = sheet.used_rows();
    // A sheet with no used rows gives 0, and the result is an empty vector.
    const int last = used.empty() ? 0 : used.back();
    for (int r = 1; r <= last; ++r) {
        std::vector<std::string> row;
        for (int c = 1; c <= columns; ++c) {
            auto v = sheet.value(r, c);
            if (auto* s = std::get_if<std::string>(&v))
                row.push_back(rtrim(*s));
            else if (auto* d = std::get_if<double>(&v))
                row.push_back(std::to_string(int(*d)));
            else
                row.push_back("");
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace vypis_test
