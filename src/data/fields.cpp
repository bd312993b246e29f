/*
 * Holds the layouts of the input tables, the register, the code lists and the error catalogue as
 * constant arrays, and answers lookups by enum value or by name. Shared field definitions are
 * combined into per-table arrays, so a width is changed in one place. The input tables need one
 * more step: on the first lookup InputModel takes the cells from cells_of, turns them into numeric
 * fields and joins them to the constant parts. The specs handed out only point into this storage,
 * which lasts as long as the program and is not changed once built.
 */
#include "data/fields.h"

#include <algorithm>
#include <array>
#include <deque>
#include <string>

#include "data/cells.h"

namespace data {
namespace {

// The widths of the text fields, chosen once for every table that carries the field.
constexpr int name_width = 70;
constexpr int town_width = 30;
constexpr int street_width = 40;
constexpr int postcode_width = 6;
constexpr int phone_prefix_width = 5;
constexpr int phone_width = 20;
constexpr int email_width = 40;
constexpr int person_width = 40;
constexpr int code_name_width = 60;
constexpr int field_name_width = 80;

constexpr FieldSpec kodsko{"kodsko", 'C', 9, 0};
constexpr FieldSpec rok{"rok", 'C', 4, 0};
constexpr FieldSpec formas{"formas", 'C', 1, 0};
constexpr FieldSpec special{"special", 'L', 1, 0};
constexpr FieldSpec icoz{"icoz", 'C', 8, 0};
constexpr FieldSpec icrkoko{"icrkoko", 'C', 3, 0};
constexpr FieldSpec druhsk{"druhsk", 'C', 3, 0};
constexpr FieldSpec vyujaz{"vyujaz", 'C', 3, 0};
constexpr FieldSpec formaz{"formaz", 'C', 3, 0};
constexpr FieldSpec zriadz{"zriadz", 'C', 1, 0};
constexpr FieldSpec postih{"postih", 'C', 1, 0};
// Has no name of its own: it carries just the type and width, and goes through renamed wherever it
// is used, as does year below.
constexpr FieldSpec study_kind_width{"", 'C', 3, 0};
constexpr FieldSpec state_code{"KODPOL", 'C', 3, 0};
constexpr FieldSpec state_name{"snaz23", 'C', 23, 0};
constexpr FieldSpec year{"", 'C', 1, 0};

// Changes its own copy, so the shared definition keeps its name. renamed(icoz, "ico") is text of
// width 8 like icoz, so a code and the key of its list stay equally wide when the width changes.
constexpr FieldSpec renamed(FieldSpec field, const char* name) {
    field.name = name;
    return field;
}

constexpr FieldSpec text(const char* name, int width) {
    return {name, 'C', width, 0};
}
constexpr FieldSpec logical(const char* name) {
    return {name, 'L', 1, 0};
}

constexpr std::array common_fields{kodsko, rok};
constexpr std::array common_part_fields{kodsko, rok, formas, special};

constexpr std::array header_fields{
    text("mesiac", 2),
    icoz,
    icrkoko,
    druhsk,
    vyujaz,
    formaz,
    zriadz,
    text("znazevo", name_width),
    text("psco", postcode_width),
    text("adrobeo", town_width),
    text("adrulio", street_width),
    text("cistelo", phone_width),
    text("emailo", email_width),
    text("tmenop1o", person_width),
    logical("formas1"),
    logical("formas2"),
    logical("formas3"),
    logical("formas4"),
    logical("formas5"),
    special,
};

// p1100_a and p1100_b are as wide as kod and nazov in odborst_fields. The second pair shares
// field_name_width, but the 7 is written in both places and has to be changed in both.
constexpr std::array part_c_type_fields{
    text("p1100_a", 7),
    text("p1100_b", field_name_width),
    renamed(study_kind_width, "p1100_c"),
    renamed(year, "p1100_d"),
    text("p1100_e", 2),
    postih,
};

constexpr std::array part_d_type_fields{
    renamed(study_kind_width, "p1200_a"),
    text("kto", 4),
};

constexpr std::array part_e_type_fields{
    renamed(state_code, "p1000_a"),
    renamed(state_name, "p1000_b"),
    renamed(study_kind_width, "p1000_c"),
    renamed(year, "p1000_d"),
};

// The names must match fields in the common or own part of the same table. rok is in no grain, so
// records that differ in the year alone count as the same one; the descriptive names p1100_b and
// p1000_b are left out as well.
constexpr std::array<const char*, 1> grain_school{"kodsko"};
constexpr std::array<const char*, 3> grain_b{"kodsko", "formas", "special"};
constexpr std::array<const char*, 8> grain_c{"kodsko",  "formas",  "special", "p1100_a",
                                             "p1100_c", "p1100_d", "p1100_e", "postih"};
constexpr std::array<const char*, 5> grain_d{"kodsko", "formas", "special", "p1200_a", "kto"};
constexpr std::array<const char*, 6> grain_e{"kodsko",  "formas",  "special",
                                             "p1000_a", "p1000_c", "p1000_d"};

// The codes are the header's own definitions, and the contact fields use the same width constants
// as their header counterparts (adrobe and adrobeo, both 30), so a value that fits one fits the
// other.
constexpr std::array register_fields{
    kodsko,
    icoz,
    icrkoko,
    druhsk,
    vyujaz,
    formaz,
    zriadz,
    text("pozn", 1),
    text("datzan", 8),
    text("znazev", name_width),
    text("adrobe", town_width),
    text("adruli", street_width),
    text("psc", postcode_width),
    text("cistfs", phone_prefix_width),
    text("cistel", phone_width),
    text("email", email_width),
};

constexpr FieldSpec nazov = text("nazov", code_name_width);
constexpr FieldSpec skratka = text("skratka", 2);
constexpr std::array zriadova_fields{renamed(icoz, "ico"), text("naz44", 44)};
constexpr std::array icrkoko_fields{renamed(icrkoko, "kod"), nazov};
constexpr std::array druhsk_fields{renamed(druhsk, "kod"), nazov};
constexpr std::array vyujaz_fields{renamed(vyujaz, "kod"), nazov};
constexpr std::array zriadz_fields{renamed(zriadz, "kod"), nazov};
constexpr std::array forma_fields{renamed(formaz, "kod"), nazov};
constexpr std::array dlzkast_fields{renamed(year, "kod"), nazov};
constexpr std::array druhst_fields{renamed(study_kind_width, "kod"), nazov};
constexpr std::array jazykst_fields{text("kod", 2), nazov, skratka};
constexpr std::array odborst_fields{text("kod", 7), text("nazov", field_name_width),
                                    text("kod_s", 2), text("nazov_s", field_name_width),
                                    text("i_sp", 1)};
constexpr std::array postih_fields{renamed(postih, "kod"), nazov, text("skratka", 10)};
constexpr std::array staty_fields{state_code, state_name};
// kodskom takes its width from kodsko, so both columns can hold the same 9-character school code.
constexpr std::array sucasti_fields{kodsko, text("znazev", name_width), text("adrobe", town_width),
                                    text("adruli", street_width), renamed(kodsko, "kodskom")};

// Rows must stand in the order of the CodeList enum, because code_list uses the enum value as the
// index. The size is fixed too: a row removed without lowering it would leave an entry with a null
// name, which the search by name cannot compare.
const std::array<CodeListSpec, 13> code_list_specs{{
    {CodeList::zriadova, "ZRIADOVA", "zriadova.dbf", "ico", "naz44", zriadova_fields},
    {CodeList::icrkoko, "ICRKOKO", "icrkoko.dbf", "kod", "nazov", icrkoko_fields},
    {CodeList::druhsk, "DRUHSK", "druhsk.dbf", "kod", "nazov", druhsk_fields},
    {CodeList::vyujaz, "VYUJAZ", "vyujaz.dbf", "kod", "nazov", vyujaz_fields},
    {CodeList::zriadz, "ZRIADZ", "zriadz.dbf", "kod", "nazov", zriadz_fields},
    {CodeList::forma, "FORMA", "forma.dbf", "kod", "nazov", forma_fields},
    {CodeList::dlzkast, "DLZKAST", "dlzkast.dbf", "kod", "nazov", dlzkast_fields},
    {CodeList::druhst, "DRUHST", "druhst.dbf", "kod", "nazov", druhst_fields},
    {CodeList::jazykst, "JAZYKST", "jazykst.dbf", "kod", "nazov", jazykst_fields},
    {CodeList::odborst, "ODBORST", "odborst.dbf", "kod", "nazov", odborst_fields},
    {CodeList::postih, "POSTIH", "postih.dbf", "kod", "nazov", postih_fields},
    {CodeList::staty, "STATY", "staty.dbf", "KODPOL", "snaz23", staty_fields},
    {CodeList::sucasti, "SUCASTI", "sucasti.dbf", "kodsko", "znazev", sucasti_fields},
}};

// The constant half of an InputTableSpec; InputModel adds the cells and the joined field list.
struct TableLayout {
    InputTable id;
    const char* name;
    const char* file;
    char part;
    const char* working;
    const char* check_copy;
    const char* check_file;
    std::span<const char* const> grain;
    std::span<const FieldSpec> common;
    std::span<const FieldSpec> own;
};

// Used for the tables whose records have no type fields: parts A, B and F.
constexpr std::span<const FieldSpec> no_fields{};

// Rows must follow the InputTable enum: InputModel keeps this order in specs, and input_table
// indexes them by the enum value. A new table also needs the arrays in InputModel enlarged, as
// their size is written separately.
const std::array<TableLayout, 7> layouts{{
    {InputTable::BQN_01, "BQN_01", "BQN_01.dbf", 0, "bqn", "bqnP", "BQNP.dbf", grain_school,
     common_fields, header_fields},
    {InputTable::BQN_01A, "BQN_01A", "BQN_01A.dbf", 'A', "bqna", "bqnaP", "BQNAP.dbf", grain_school,
     common_fields, no_fields},
    {InputTable::BQN_01B, "BQN_01B", "BQN_01B.dbf", 'B', "bqnb", "bqnbP", "BQNBP.dbf", grain_b,
     common_part_fields, no_fields},
    {InputTable::BQN_01C, "BQN_01C", "BQN_01C.dbf", 'C', "bqnc", "bqncP", "BQNCP.dbf", grain_c,
     common_part_fields, part_c_type_fields},
    {InputTable::BQN_01D, "BQN_01D", "BQN_01D.dbf", 'D', "bqnd", "bqndP", "BQNDP.dbf", grain_d,
     common_part_fields, part_d_type_fields},
    {InputTable::BQN_01E, "BQN_01E", "BQN_01E.dbf", 'E', "bqne", "bqneP", "BQNEP.dbf", grain_e,
     common_part_fields, part_e_type_fields},
    {InputTable::BQN_01F, "BQN_01F", "BQN_01F.dbf", 'F', "bqnf", "bqnfP", "BQNFP.dbf", grain_school,
     common_fields, no_fields},
}};

// Builds the full field lists once; the cell names live as long as the program.
struct InputModel {
    // Each cell's FieldSpec keeps a c_str() of a string stored here. A deque leaves its elements
    // in place when it grows at the end; a vector would move them, and the pointers to short names
    // such as p0712_10 would dangle.
    std::deque<std::string> names;
    std::array<std::vector<FieldSpec>, 7> cells;
    std::array<std::vector<FieldSpec>, 7> all;
    std::vector<InputTableSpec> specs;

    InputModel() {
        for (size_t i = 0; i < layouts.size(); ++i) {
            const TableLayout& layout = layouts[i];
            for (const Cell& cell : cells_of(layout.id)) {
                const std::string& name = names.emplace_back(cell.name());
                // With cell_width 6 and no decimals, the largest count a written cell can hold is
                // 999999.
                cells[i].push_back({name.c_str(), 'N', cell_width, 0});
            }
            // This order is the file order of the fields. In BQN_01C, 4 common and 6 own fields
            // come first, so the first cell has index 10.
            all[i].insert(all[i].end(), layout.common.begin(), layout.common.end());
            all[i].insert(all[i].end(), layout.own.begin(), layout.own.end());
            all[i].insert(all[i].end(), cells[i].begin(), cells[i].end());
        }
        for (size_t i = 0; i < layouts.size(); ++i) {
            const TableLayout& layout = layouts[i];
            // The last two values are spans over the vectors in cells and all, so those must be
            // complete by now: a later push_back could reallocate them and leave the spec pointing
            // at freed memory. For the same reason a copy of the model would still refer to the
            // original's vectors.
            specs.push_back({layout.id, layout.name, layout.file, layout.part, layout.working,
                             layout.check_copy, layout.check_file, layout.grain, layout.common,
                             layout.own, cells[i], all[i]});
        }
    }
};

const InputModel& input_model() {
    // Built on the first call and then shared, so pointers and spans taken from it stay valid
    // between calls.
    static const InputModel instance;
    return instance;
}

bool same_text_ignoring_case(std::string_view a, std::string_view b) {
    // With both ends given, std::equal returns false for texts of different length. Only A to Z
    // are folded ('A' is 65, plus 32 is 'a'); other bytes, accented letters included, must match
    // exactly.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

// A table named by its name or by its file name, in any case.
bool names_table(std::string_view asked, const char* name, const char* file) {
    return same_text_ignoring_case(asked, name) || same_text_ignoring_case(asked, file);
}

}  // namespace

platform::table::FieldDef to_field_def(const FieldSpec& field) {
    return {field.name, field.type, field.width, field.decimals};
}

std::vector<platform::table::FieldDef> to_field_defs(std::span<const FieldSpec> fields) {
    std::vector<platform::table::FieldDef> defs;
    defs.reserve(fields.size());
    for (const FieldSpec& field : fields) defs.push_back(to_field_def(field));
    return defs;
}

// The result points into the caller's span, so it is valid only as long as that array. If a name
// occurs twice, the first field wins.
const FieldSpec* find_field(std::span<const FieldSpec> fields, std::string_view name) {
    auto it = std::find_if(fields.begin(), fields.end(), [name](const FieldSpec& field) {
        return same_text_ignoring_case(field.name, name);
    });
    return it == fields.end() ? nullptr : &*it;
}

std::span<const InputTableSpec> input_tables() {
    return input_model().specs;
}

const InputTableSpec& input_table(InputTable id) {
    // at throws std::out_of_range for a value outside the enum instead of reading past the end.
    return input_model().specs.at(static_cast<size_t>(id));
}

// Working names are not searched: "bqna" gives nullptr, while "bqn_01a" and "BQN_01A.DBF" find the
// table.
const InputTableSpec* find_input_table(std::string_view name) {
    for (const InputTableSpec& spec : input_tables())
        if (names_table(name, spec.name, spec.file)) return &spec;
    return nullptr;
}

const RegisterSpec& school_register() {
    static const RegisterSpec spec{"register", "register.dbf", "kodsko", register_fields};
    return spec;
}

const CatalogueSpec& error_catalogue() {
    // Its messages hold the longest text a dBase field allows.
    static constexpr std::array fields{text("kod", 6), text("nazov", 254)};
    // The spec holds a span over fields, so that array has to be static as well; an ordinary local
    // would be gone after the first call.
    static const CatalogueSpec spec{"QEZ_01", "QEZ_01.dbf", fields};
    return spec;
}

std::span<const CodeListSpec> code_lists() {
    return code_list_specs;
}

const CodeListSpec& code_list(CodeList id) {
    return code_list_specs.at(static_cast<size_t>(id));
}

// A hit points into the constant table, so the caller may keep the pointer; nullptr has to be
// handled by the caller.
const CodeListSpec* find_code_list(std::string_view name) {
    for (const CodeListSpec& spec : code_list_specs)
        if (names_table(name, spec.name, spec.file)) return &spec;
    return nullptr;
}

}  // namespace data
