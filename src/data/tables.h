#pragma once
// Tables the workspace holds for the whole run besides the working tables: the code lists and
// the register, each loaded the first time a step asks for it.

#include <filesystem>
#include <span>
#include <string>

#include "data/fields.h"
#include "data/program.h"

namespace data {

// Throws TableError naming file and the first of fields that table lacks (names compare
// without regard to case), so that no query meets a missing column.
void require_fields(const platform::table::Workspace& ws, const std::string& table,
                    const std::filesystem::path& file, std::span<const char* const> fields);

// Throws TableError naming file and the first field that does not hold what the report reads:
// a field of model missing or of another type (a number as N, F or I, with the model's decimals
// and at most widest_number digits), and any memo field, whose text is never read. stored is what
// check_dbf returns, which has refused a field stored twice already.
void check_fields(const std::filesystem::path& file,
                  std::span<const platform::table::FieldDef> stored,
                  std::span<const FieldSpec> model);

// Loads `file` from `folder` (found without regard to case) into the workspace as `table`, unless
// a table of that name is there already. Throws TableError naming the file when it is missing or
// lacks one of fields (the table is then not kept).
void use_table(Program& program, const std::string& table, const std::filesystem::path& folder,
               const std::string& file, std::span<const char* const> fields = {});

// The workspace name of a code list, apart from every working and scratch table:
// "ciselnik_" and the list's name in lower case.
std::string code_list_table(CodeList list);

// The code list from the code-list folder, with an index on its key; its workspace name.
// Code lists never change while the program runs, so one load serves every step.
std::string use_code_list(Program& program, CodeList list);

}  // namespace data
