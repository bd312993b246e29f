#include "app/lists.h"

#include <fmt/format.h>

#include "platform/table/dbf.h"
#include "platform/table/files.h"

namespace app {

namespace {

struct ListSource {
    std::vector<std::string> data::WindowValues::*list;
    const char* code_list;  // file in cesta2, without the extension
    const char* field;      // field of `bqn` holding the reported code
};

// The founder list comes from the founder forms; the founder types play no part in it.
constexpr ListSource sources[] = {
    {&data::WindowValues::vybuz, "icrkoko", "icrkoko"},
    {&data::WindowValues::vybdruh, "druhsk", "druhsk"},
    {&data::WindowValues::vybzriad, "forma", "formaz"},
    {&data::WindowValues::vybjaz, "vyujaz", "vyujaz"},
};

}  // namespace

void build_lists(data::Program& program, data::WindowValues& values) {
    using platform::table::sql_name;
    auto& ws = program.workspace;
    for (const auto& source : sources) {
        const std::string file = fmt::format("{}.dbf", source.code_list);
        auto found = platform::table::find_file(program.cesta2, file);
        if (!found) throw platform::table::TableError(program.cesta2 / file, "súbor chýba");
        // A table name of its own, so no working table of the same name is replaced.
        const std::string table = fmt::format("ciselnik_{}", source.code_list);
        ws.load_dbf(table, *found);
        auto rows = ws.query(
            fmt::format("SELECT DISTINCT c.\"kod\" || ' ' || c.\"nazov\" AS item FROM {} c "
                        "WHERE EXISTS (SELECT 1 FROM \"bqn\" b WHERE sk_eq(b.{}, c.\"kod\")) "
                        "ORDER BY item COLLATE SK",
                        sql_name(table), sql_name(source.field)));
        auto& list = values.*source.list;
        list.clear();
        for (const auto& row : rows) list.push_back(platform::table::as_text(row.at(0)));
        ws.drop(table);
    }
}

}  // namespace app
