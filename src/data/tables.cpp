/*
 * Loads table files into the run's workspace on first demand and refuses files whose columns later
 * queries could not use. use_code_list asks use_table for the file, use_table has require_fields
 * test the loaded columns, and the indexes follow once that has passed. Later requests stop at the
 * has_table test, so a table is read from disk only once while it stays in the workspace.
 * check_fields works apart from this, on the field definitions of a file. Each refusal is a
 * TableError that carries the file.
 */
#include "data/tables.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include <fmt/format.h>

#include "platform/table/faults.h"
#include "platform/table/files.h"

namespace data {

using platform::table::sql_name;

namespace {

// The four-iterator std::equal makes names of different length unequal. The cast matters because
// std::tolower is undefined for negative char values.
bool same_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

void require_fields(const platform::table::Workspace& ws, const std::string& table,
                    const std::filesystem::path& file, std::span<const char* const> fields) {
    const auto& present = ws.fields(table);
    for (const char* name : fields) {
        // The search ends at the first absent name, so a file lacking several fields reports one
        // at a time.
        const bool there = std::any_of(
            present.begin(), present.end(),
            [&](const platform::table::FieldDef& f) { return same_name(f.name, name); });
        if (!there)
            throw platform::table::TableError(
                file, fmt::format(fmt::runtime(platform::table::fault::missing_field), name));
    }
}

void check_fields(const std::filesystem::path& file,
                  std::span<const platform::table::FieldDef> stored,
                  std::span<const FieldSpec> model) {
    namespace fault = platform::table::fault;
    // Always throws, so the tests below may go on as if each had passed; found is dereferenced
    // only because of this.
    auto fail = [&](const char* text, const auto&... args) {
        throw platform::table::TableError(file, fmt::format(fmt::runtime(text), args...));
    };
    // Runs over all stored fields before the model is looked at, so a memo field that the model
    // does not name is refused too.
    for (const auto& f : stored)
        if (f.type == 'M') fail(fault::memo_field, f.name);
    for (const FieldSpec& want : model) {
        auto found = std::find_if(stored.begin(), stored.end(),
                                  [&](const auto& f) { return same_name(f.name, want.name); });
        if (found == stored.end()) fail(fault::missing_field, want.name);
        const auto& have = *found;
        const bool number = have.type == 'N' || have.type == 'F';
        // A model field of type N accepts N, F and I; any other model type needs the very same
        // letter.
        const bool fits = want.type == 'N' ? number || have.type == 'I' : have.type == want.type;
        if (!fits)
            fail(fault::wrong_field_type, have.name, std::string(1, have.type),
                 std::string(1, want.type));
        if (number && have.decimals != want.decimals)
            fail(fault::field_decimals, have.name, have.width, have.decimals, have.width,
                 want.decimals);
        if (number && have.width > widest_number)
            fail(fault::field_too_wide, have.name, have.width, widest_number);
    }
}

void use_table(Program& program, const std::string& table, const std::filesystem::path& folder,
               const std::string& file, std::span<const char* const> fields) {
    // The name alone decides: a table already there is kept, and its columns are not compared with
    // fields again.
    if (program.workspace.has_table(table)) return;
    auto found = platform::table::find_file(folder, file);
    if (!found) throw platform::table::TableError(folder / file, "súbor chýba");
    program.workspace.load_dbf(table, *found);
    try {
        require_fields(program.workspace, table, *found, fields);
    } catch (...) {
        // Without the drop, the next call would find the table by name and return without testing
        // its columns.
        program.workspace.drop(table);
        throw;
    }
}

std::string code_list_table(CodeList list) {
    std::string name = code_list(list).name;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return "ciselnik_" + name;
}

std::string use_code_list(Program& program, CodeList list) {
    const std::string table = code_list_table(list);
    // Returning here also keeps the index statements below from running twice under the same index
    // names.
    if (program.workspace.has_table(table)) return table;
    const CodeListSpec& spec = code_list(list);
    const char* const key_and_label[] = {spec.key, spec.label};
    // A list whose label is an empty string is required to have its key field only.
    use_table(program, table, program.cesta1, spec.file,
              std::span(key_and_label, *spec.label ? 2 : 1));
    // Codes are looked up by equality and, as far as the shorter operand reaches, by length.
    program.workspace.exec(fmt::format("CREATE INDEX {} ON {}({})", sql_name(table + "_key"),
                                       sql_name(table), sql_name(spec.key)));
    program.workspace.exec(fmt::format("CREATE INDEX {} ON {}(length({}))",
                                       sql_name(table + "_length"), sql_name(table),
                                       sql_name(spec.key)));
    // Outputs join the lists on codes without their trailing blanks.
    program.workspace.exec(fmt::format("CREATE INDEX {} ON {}(rtrim({}))",
                                       sql_name(table + "_trimmed"), sql_name(table),
                                       sql_name(spec.key)));
    return table;
}

}  // namespace data
