#pragma once
// A small program folder built in code: every required file, a register and submissions whose
// schools each carry one case of the working-table rules.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/table/dbf.h"

namespace app_test {

namespace fs = std::filesystem;
using platform::table::FieldDef;
using platform::table::Row;

struct Table {
    std::vector<FieldDef> fields;
    std::vector<Row> rows;
    std::vector<bool> deleted;  // per row; missing entries are live
};

void write_table(const fs::path& file, const Table& table);

// A fresh folder under the test temp folder.
fs::path temp_folder(const std::string& name);

// Schools of the fixture (register codes, 9 characters):
//   000000001 register kind 321, district 101; header district 301
//   000000002 register kind 320 (out)        000000003 register kind 700 (out)
//   000000004 register kind 699, district 801; header flag `special` null
//   000000005 register kind 431, district 203; header kind 321, district 102
//   000000006 register only, kind 421, district 301; part B records but no header record
//   000000007 header and part records but no register row
//   000000008 two register rows (kind 451, districts 401 and 402); header district 405
// BQN_01 and BQN_01C each also hold one record marked deleted.
void write_program_folder(const fs::path& folder);

}  // namespace app_test
