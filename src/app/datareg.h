#pragma once
// `DATAREG`: the working tables joining the school register with the submissions.
//
// Tables built in the workspace and written as .dbf files in the program folder (the files in the
// background: Workspace::write_dbfs_in_background):
//   pom   the register rows whose school kind lies strictly between "320" and "700", register
//         codes renamed with the suffix R (KODSKOR .. ZRIADZR) and the contact fields
//   bqn   pom joined with BQN_01 on the school code, by the header's district and school code
//   REG   the filtered register's codes, by the register's district and school code
//   bqna .. bqnf   REG joined with BQN_01A .. BQN_01F, by the register's district and school code
// Throws platform::table::TableError (or std::exception) when an input cannot be read or a table
// cannot be built; a file that cannot be written fails at the workspace's next settling.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/program.h"

namespace app {

struct WorkingTable {
    std::string table;  // name in the workspace
    std::string file;   // file in the program folder
};

// pom, bqn, REG, bqna .. bqnf in the order they are built.
const std::vector<WorkingTable>& working_tables();

void DATAREG(data::Program& program);

// The index tags of `bqn` as orderings: "ORDER BY ..." under the Slovak collation, ties in the
// table's own order. Nothing for an unknown tag.
const std::vector<std::string>& bqn_tags();
std::optional<std::string> bqn_order(std::string_view tag);

}  // namespace app
