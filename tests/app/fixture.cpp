/*
 * Writes the small program folder that the tests start from: DBF files whose rows are literals
 * chosen so that totals and counts can be worked out by hand. Short helpers turn literals into
 * cells and field definitions, and the fixture tables list only the fields that matter to them;
 * the rest are appended from the field model in data/fields.h before writing. A test first asks
 * for a folder by name, then has it filled, and may afterwards damage or rename files in it.
 * Changing a row here changes numbers expected in the test files.
 */
#include "fixture.h"

#include <random>

#include <gtest/gtest.h>

#include "data/fields.h"

namespace app_test {

using platform::table::Value;

namespace {

// The std::string is built first so that the cell holds text of its own and not a pointer to the
// literal.
Value t(const char* text) {
    return std::string(text);
}
Value n(std::int64_t number) {
    return number;
}
// A default-built value stands for null, which differs from n(0) and from an empty text. It
// appears only in the logical field `special`; padding added by complete() uses an empty text or 0
// instead.
const Value null{};

FieldDef c(const char* name, int width) {
    return {name, 'C', width, 0};
}
// The width is fixed at 5, which is why p1101_01, 6 wide, is spelled out where it is used.
FieldDef num(const char* name) {
    return {name, 'N', 5, 0};
}
// Rows give a logical field as n(0), n(1) or null.
FieldDef flag(const char* name) {
    return {name, 'L', 1, 0};
}

// The cells follow the 16 fields of register.dbf by position, so a field inserted there needs a
// cell here. The arguments come as kind, then district, while the cells hold district before kind.
Row reg(const char* code, const char* kind, const char* district, const char* town,
        const char* street) {
    return {t(code),    t("00151513"), t(district),  t(kind),
            t("200"),   t("801"),      t("11"),      t("1"),
            t(""),      t("Škola"),    t(town),      t(street),
            t("81101"), t("02"),       t("5556677"), t("skola@example.sk")};
}

// Takes district before kind, the reverse of reg(). The eleven cells match the eleven fields
// listed for BQN_01; anything further is appended by complete().
Row header(const char* code, const char* district, const char* kind, const char* language,
           const char* founder, Value special) {
    return {t(code),     t("2026"),  t("09"), t("00151513"),      t(district),       t(kind),
            t(language), t(founder), t("11"), t("Vlastný názov"), std::move(special)};
}

Table code_list(std::vector<Row> rows) {
    return {{c("kod", 3), c("nazov", 20)}, std::move(rows)};
}

// The table with every field the report reads of it, those it lacked added at the end with
// blank values.
Table complete(Table table, std::span<const data::FieldSpec> model) {
    // Names are compared exactly, case included. Fields already appended take part in the
    // comparison, so a name given twice in the model is added once.
    for (const data::FieldSpec& want : model) {
        bool there = false;
        for (const auto& f : table.fields) there = there || f.name == want.name;
        if (there) continue;
        table.fields.push_back(data::to_field_def(want));
        // Rows grow together with the field list, so that cell i of a row keeps belonging to field
        // i. Anything but a character field gets 0, logical fields included.
        for (auto& row : table.rows) row.push_back(want.type == 'C' ? t("") : n(0));
    }
    return table;
}

Table input(data::InputTable id, Table table) {
    return complete(std::move(table), data::input_table(id).fields);
}

// The model is looked up by the bare file name and the result is dereferenced, so the name must be
// one that find_code_list() knows. Files written without padding go through write_table()
// directly.
void write_code_list(const fs::path& file, Table table) {
    write_table(file,
                complete(std::move(table), data::find_code_list(file.filename().string())->fields));
}

}  // namespace

void write_table(const fs::path& file, const Table& table) {
    platform::table::DbfWriter writer(file, table.fields);
    // `deleted` may be shorter than `rows`: {true} marks the first record only, and the size test
    // comes first so that the later ones are never looked up.
    for (std::size_t i = 0; i < table.rows.size(); ++i)
        writer.add(table.rows[i], i < table.deleted.size() && table.deleted[i]);
    writer.close();
}

namespace {
// The folders of one test process, gone when it ends, so that repeated runs do not fill the disk.
struct RunFolder {
    fs::path path;
    ~RunFolder() {
        // The overload with an error code does not throw on a file system error; an exception
        // leaving this destructor would end the process.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};
}  // namespace

// The static is made at the first call and destroyed at normal process exit, taking the folders of
// the run with it. A name used again in the same process gives the same path, emptied first, so a
// loop can ask for one name on each pass.
fs::path temp_folder(const std::string& name) {
    // CTest runs every test in a process of its own, in parallel: each process gets its own folder.
    static const RunFolder run{fs::path(testing::TempDir()) /
                               ("app_test_" + std::to_string(std::random_device{}()))};
    fs::path folder = run.path / name;
    fs::remove_all(folder);
    fs::create_directories(folder / "CISELNIK");
    return folder;
}

void write_program_folder(const fs::path& folder) {
    const fs::path codes = folder / "CISELNIK";
    fs::create_directories(codes);

    // Kinds 320 and 700 sit exactly on the bounds that the working tables exclude, and 321 and 699
    // just inside them. School 000000008 has two rows, so a submission record of that school
    // joined to the register counts twice.
    write_table(codes / "register.dbf",
                {{c("kodsko", 9), c("icoz", 8), c("icrkoko", 3), c("druhsk", 3), c("vyujaz", 3),
                  c("formaz", 3), c("zriadz", 2), c("pozn", 1), c("datzan", 8), c("znazev", 30),
                  c("adrobe", 20), c("adruli", 20), c("psc", 6), c("cistfs", 5), c("cistel", 10),
                  c("email", 30)},
                 {reg("000000001", "321", "101", "Bánovce", "Zz"),
                  reg("000000002", "320", "101", "Bratislava", "A"),
                  reg("000000003", "700", "101", "Bratislava", "B"),
                  reg("000000004", "699", "801", "žilina", "A"),
                  reg("000000005", "431", "203", "Bánovce nad Bebravou", "Aa"),
                  reg("000000006", "421", "301", "Trenčín", "C"),
                  reg("000000008", "451", "402", "Zvolen", "B"),
                  reg("000000008", "451", "401", "Zvolen", "A")}});

    // The trailing {true} marks the first record deleted. It carries the code of a live record,
    // 000000004, but district 100 instead of 801, so a reader that took it in would show a wrong
    // district. Eight records are stored and seven are live.
    write_table(folder / "BQN_01.dbf",
                input(data::InputTable::BQN_01,
                      {{c("kodsko", 9), c("rok", 4), c("mesiac", 2), c("icoz", 8), c("icrkoko", 3),
                        c("druhsk", 3), c("vyujaz", 3), c("formaz", 3), c("zriadz", 2),
                        c("znazevo", 30), flag("special")},
                       {header("000000004", "100", "699", "300", "721", n(0)),
                        header("000000001", "301", "321", "200", "801", n(0)),
                        header("000000002", "101", "320", "200", "801", n(0)),
                        header("000000003", "101", "700", "200", "801", n(0)),
                        header("000000004", "801", "699", "300", "721", null),
                        header("000000005", "102", "321", "200", "999", n(1)),
                        header("000000007", "101", "421", "200", "801", n(0)),
                        header("000000008", "405", "451", "230", "801", n(0))},
                       {true}}));

    const std::vector<FieldDef> one_per_school = {c("kodsko", 9), c("rok", 4), num("p0101_01")};
    // Numbers the schools from 1 in the order given, so each row has its own count. For BQN_01A
    // that is 8→1, 5→2, 4→3, 1→4 and 7→5, writing the codes without their zeros.
    auto school_rows = [](std::initializer_list<const char*> schools) {
        std::vector<Row> rows;
        std::int64_t i = 0;
        for (const char* s : schools) rows.push_back({t(s), t("2026"), n(++i)});
        return rows;
    };
    write_table(folder / "BQN_01A.dbf",
                input(data::InputTable::BQN_01A,
                      {one_per_school, school_rows({"000000008", "000000005", "000000004",
                                                    "000000001", "000000007"})}));
    // Schools 000000003 and 000000007 carry the count 9 although the first is out of range and the
    // second is not in the register, so a total that let either in would be visibly too large.
    write_table(
        folder / "BQN_01B.dbf",
        input(data::InputTable::BQN_01B,
              {{c("kodsko", 9), c("rok", 4), c("formas", 1), flag("special"), num("p0712_10")},
               {{t("000000001"), t("2026"), t("D"), n(0), n(4)},
                {t("000000006"), t("2026"), t("D"), n(0), n(2)},
                {t("000000005"), t("2026"), t("D"), null, n(3)},
                {t("000000001"), t("2026"), t("E"), n(0), n(1)},
                {t("000000003"), t("2026"), t("D"), n(0), n(9)},
                {t("000000007"), t("2026"), t("D"), n(0), n(9)}}}));
    // The first record, with the count 7, is deleted. Of the live ones, the two of school
    // 000000001 give 30 each and the 5 belongs to a school out of range, so the working table
    // should sum to 60.
    write_table(folder / "BQN_01C.dbf",
                input(data::InputTable::BQN_01C,
                      {{c("kodsko", 9),
                        c("rok", 4),
                        c("formas", 1),
                        flag("special"),
                        c("p1100_a", 7),
                        {"p1101_01", 'N', 6, 0}},
                       {{t("000000004"), t("2026"), t("D"), n(0), t("xxxxxxx"), n(7)},
                        {t("000000001"), t("2026"), t("D"), n(0), t("xxxxxxx"), n(30)},
                        {t("000000001"), t("2026"), t("D"), n(0), t("7902J00"), n(30)},
                        {t("000000002"), t("2026"), t("D"), n(0), t("xxxxxxx"), n(5)}},
                       {true}}));
    for (auto id :
         {data::InputTable::BQN_01D, data::InputTable::BQN_01E, data::InputTable::BQN_01F})
        write_table(folder / data::input_table(id).file,
                    input(id, {one_per_school, school_rows({"000000004"})}));

    // The rows are deliberately out of code order. Districts 203, 401, 402 and 405 occur in the
    // records but have no name here, and 999 is named but used by no school.
    write_code_list(codes / "icrkoko.dbf", code_list({{t("301"), t("Trenčín")},
                                                      {t("101"), t("Bratislava I")},
                                                      {t("102"), t("Bratislava II")},
                                                      {t("801"), t("Košice I")},
                                                      {t("999"), t("Nikde")}}));
    write_code_list(codes / "druhsk.dbf", code_list({{t("699"), t("Špeciálna internátna")},
                                                     {t("321"), t("Gymnázium")},
                                                     {t("451"), t("Stredná odborná")},
                                                     {t("700"), t("Iná")}}));
    // The founder form 721 is reported but only the founder types know it.
    write_table(
        codes / "forma.dbf",
        code_list({{t("801"), t("Štátna")}, {t("999"), t("Súkromná")}, {t("321"), t("Obecná")}}));
    write_code_list(codes / "zriadz.dbf", code_list({{t("721"), t("Cirkevná")}}));
    // Two names of one code: "š" sorts before "t" in Slovak, after it in bytes.
    write_code_list(codes / "vyujaz.dbf", code_list({{t("300"), t("maďarský")},
                                                     {t("200"), t("tatranský")},
                                                     {t("200"), t("šarišský")}}));

    const std::vector<std::pair<const char*, std::vector<FieldDef>>> others = {
        {"zriadova.dbf", {c("ico", 8), c("naz44", 44)}},
        {"dlzkast.dbf", {c("kod", 1)}},
        {"druhst.dbf", {c("kod", 3), c("nazov", 40)}},
        {"jazykst.dbf", {c("kod", 2), c("nazov", 40), c("skratka", 2)}},
        {"odborst.dbf",
         {c("kod", 7), c("nazov", 60), c("kod_s", 2), c("nazov_s", 60), c("i_sp", 1)}},
        {"postih.dbf", {c("kod", 1), c("nazov", 40), c("skratka", 2)}},
        {"staty.dbf", {c("KODPOL", 3), c("snaz23", 23)}},
        {"sucasti.dbf",
         {c("kodsko", 9), c("znazev", 30), c("adrobe", 20), c("adruli", 20), c("kodskom", 9)}},
    };
    // These lists are written with fields but no rows, which is enough for checks of presence and
    // of field definitions.
    for (const auto& [file, fields] : others) write_code_list(codes / file, {fields, {}});
    write_table(folder / "QEZ_01.dbf", {{c("kod", 6), c("nazov", 254)}, {}});
}

}  // namespace app_test
