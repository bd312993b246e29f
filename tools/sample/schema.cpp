/*
 * Turns a table, named by enum value or by file stem, into the field definitions of the report's
 * data model, so no column is spelled out here; a name that matches nothing throws
 * std::invalid_argument instead of giving an empty list.
 */
#include "schema.h"

#include <stdexcept>
#include <string>

#include "data/fields.h"

namespace sample {

std::vector<FieldDef> fields_of(Part part) {
    using data::InputTable;
    switch (part) {
        case Part::reg:
            return data::to_field_defs(data::school_register().fields);
        case Part::bqn_01:
            return data::to_field_defs(data::input_table(InputTable::BQN_01).fields);
        case Part::bqn_01a:
            return data::to_field_defs(data::input_table(InputTable::BQN_01A).fields);
        case Part::bqn_01b:
            return data::to_field_defs(data::input_table(InputTable::BQN_01B).fields);
        case Part::bqn_01c:
            return data::to_field_defs(data::input_table(InputTable::BQN_01C).fields);
        case Part::bqn_01d:
            return data::to_field_defs(data::input_table(InputTable::BQN_01D).fields);
        case Part::bqn_01e:
            return data::to_field_defs(data::input_table(InputTable::BQN_01E).fields);
        case Part::bqn_01f:
            return data::to_field_defs(data::input_table(InputTable::BQN_01F).fields);
    }
    // Reached only by a Part value outside the enumerators, such as a cast integer, since each
    // enumerator returns above.
    throw std::invalid_argument("unknown table");
}

std::vector<FieldDef> code_list_fields(std::string_view list) {
    // Answered before the lookup because its fields come from the error catalogue, not from a
    // CodeListSpec.
    if (list == "qez_01") return data::to_field_defs(data::error_catalogue().fields);
    const data::CodeListSpec* spec = data::find_code_list(list);
    if (!spec) throw std::invalid_argument("unknown code list " + std::string(list));
    return data::to_field_defs(spec->fields);
}

}  // namespace sample
