#include "data/tables.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/table/files.h"

namespace data {

using platform::table::sql_name;

void use_table(Program& program, const std::string& table, const std::filesystem::path& folder,
               const std::string& file) {
    if (program.workspace.has_table(table)) return;
    auto found = platform::table::find_file(folder, file);
    if (!found) throw platform::table::TableError(folder / file, "súbor chýba");
    program.workspace.load_dbf(table, *found);
}

std::string code_list_table(CodeList list) {
    std::string name = code_list(list).name;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return "ciselnik_" + name;
}

std::string use_code_list(Program& program, CodeList list) {
    const std::string table = code_list_table(list);
    if (program.workspace.has_table(table)) return table;
    const CodeListSpec& spec = code_list(list);
    use_table(program, table, program.cesta1, spec.file);
    // Codes are looked up by equality and, as far as the shorter operand reaches, by length.
    program.workspace.exec(fmt::format("CREATE INDEX {} ON {}({})", sql_name(table + "_key"),
                                       sql_name(table), sql_name(spec.key)));
    program.workspace.exec(fmt::format("CREATE INDEX {} ON {}(length({}))",
                                       sql_name(table + "_length"), sql_name(table),
                                       sql_name(spec.key)));
    return table;
}

}  // namespace data
