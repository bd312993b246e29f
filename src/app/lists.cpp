/*
 * Fills the four choice lists in one loop over a table that pairs each target list with its code
 * list and its bqn field. The bqn table must already be built in the workspace.
 */
#include "app/lists.h"

#include <fmt/format.h>

#include "data/tables.h"

namespace app {

namespace {

struct ListSource {
    // A pointer to member lets the same loop write to a different vector of the values each time.
    std::vector<std::string> data::WindowValues::*list;
    data::CodeList code_list;
    const char* field;  // field of `bqn` holding the reported code
};

// The founder list comes from the founder forms; the founder types play no part in it.
constexpr ListSource sources[] = {
    {&data::WindowValues::vybuz, data::CodeList::icrkoko, "icrkoko"},
    {&data::WindowValues::vybdruh, data::CodeList::druhsk, "druhsk"},
    {&data::WindowValues::vybzriad, data::CodeList::forma, "formaz"},
    {&data::WindowValues::vybjaz, data::CodeList::vyujaz, "vyujaz"},
};

}  // namespace

void build_lists(data::Program& program, data::WindowValues& values) {
    using platform::table::sql_name;
    auto& ws = program.workspace;
    for (const auto& source : sources) {
        const std::string table = data::use_code_list(program, source.code_list);
        auto rows = ws.query(
            fmt::format("SELECT DISTINCT c.\"kod\" || ' ' || c.\"nazov\" AS item FROM {} c "
                        "WHERE EXISTS (SELECT 1 FROM \"bqn\" b WHERE sk_eq(b.{}, c.\"kod\")) "
                        "ORDER BY item COLLATE SK",
                        sql_name(table), sql_name(source.field)));
        auto& list = values.*source.list;
        // Cleared only after the query has succeeded, so a failing query leaves this list as it
        // was.
        list.clear();
        for (const auto& row : rows) list.push_back(platform::table::as_text(row.at(0)));
    }
}

}  // namespace app
