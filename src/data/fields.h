#pragma once
// Field definitions of the report data set (the seven input tables), the school register and the
// thirteen code lists: names, dBase types, widths and decimals, in file order. The program takes
// the widths from the files it reads; these definitions give the widths a written table (a sample
// folder, a test fixture) uses, all chosen in fields.cpp.

#include <span>
#include <string_view>
#include <vector>

#include "platform/table/dbf.h"

namespace data {

// One dBase field. Types: 'C' text, 'N' numeric, 'L' logical.
struct FieldSpec {
    const char* name;
    char type;
    int width;
    int decimals;
};

platform::table::FieldDef to_field_def(const FieldSpec& field);
std::vector<platform::table::FieldDef> to_field_defs(std::span<const FieldSpec> fields);

// Finds a field by name without regard to case; nullptr when absent.
const FieldSpec* find_field(std::span<const FieldSpec> fields, std::string_view name);

// Width of every numeric cell field of the input tables (N(cell_width, 0)).
inline constexpr int cell_width = 6;

enum class InputTable { BQN_01, BQN_01A, BQN_01B, BQN_01C, BQN_01D, BQN_01E, BQN_01F };

struct InputTableSpec {
    InputTable id;
    const char* name;     // "BQN_01A"
    const char* file;     // "BQN_01A.dbf"
    char part;            // 'A' .. 'F'; 0 for the header table
    const char* working;  // its working table: "bqn", "bqna" .. "bqnf"
    // The working table's check copy, which the rules read, and the file it is written to.
    const char* check_copy;  // "bqnP", "bqnaP" .. "bqnfP"
    const char* check_file;  // "BQNP.dbf", "BQNAP.dbf" .. "BQNFP.dbf"
    // The fields that tell one record from another ("kodsko", "formas", "special", type fields).
    std::span<const char* const> grain;
    // The table's fields in file order are common + own + cells.
    std::span<const FieldSpec> common;  // kodsko, rok (and formas, special in parts B to E)
    std::span<const FieldSpec> own;     // header: codes, contact data, flags; C, D, E: type fields
    std::span<const FieldSpec> cells;   // numeric cell fields (none in the header)
    std::span<const FieldSpec> fields;  // all of them
};

std::span<const InputTableSpec> input_tables();  // in the order BQN_01, BQN_01A .. BQN_01F
const InputTableSpec& input_table(InputTable id);
// By table name or file name ("bqn_01c", "BQN_01C.DBF"), without regard to case; nullptr if none.
const InputTableSpec* find_input_table(std::string_view name);

// The school register `register` (file "register.dbf", key "kodsko").
struct RegisterSpec {
    const char* name;  // "register"
    const char* file;  // "register.dbf"
    const char* key;   // "kodsko"
    std::span<const FieldSpec> fields;
};
const RegisterSpec& school_register();

// The thirteen code lists of the folder CISELNIK.
enum class CodeList {
    zriadova,
    icrkoko,
    druhsk,
    vyujaz,
    zriadz,
    forma,
    dlzkast,
    druhst,
    jazykst,
    odborst,
    postih,
    staty,
    sucasti
};

struct CodeListSpec {
    CodeList id;
    const char* name;   // "ZRIADOVA"
    const char* file;   // "zriadova.dbf"
    const char* key;    // "ico", "kod", "KODPOL", "kodsko"
    const char* label;  // the name field shown after the code ("nazov", "naz44", "snaz23"); "" none
    std::span<const FieldSpec> fields;
};

std::span<const CodeListSpec> code_lists();  // in the order of the enum
const CodeListSpec& code_list(CodeList id);
// By list name or file name ("ICRKOKO", "icrkoko.dbf"), without regard to case; nullptr if none.
const CodeListSpec* find_code_list(std::string_view name);

// The error catalogue `QEZ_01` in the program folder: the error codes and their messages.
struct CatalogueSpec {
    const char* name;  // "QEZ_01"
    const char* file;  // "QEZ_01.dbf"
    std::span<const FieldSpec> fields;
};
const CatalogueSpec& error_catalogue();

// The widest numeric field read: wider counts are not exact as doubles, and their sums may leave
// the database's 64-bit integers.
inline constexpr int widest_number = 15;

// The folder of the register and the code lists under the program folder.
inline constexpr const char* code_list_folder = "CISELNIK";

}  // namespace data
