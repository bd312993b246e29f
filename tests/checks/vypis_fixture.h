#pragma once
// A program folder and a workspace with the tables the lists read, built row by row from the
// data model's field definitions: the register, the seven input tables, bqn, bqnP, chybove and
// the catalogue QEZ_01.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/program.h"
#include "platform/sheet/workbook.h"

namespace vypis_test {

namespace fs = std::filesystem;
using platform::table::Value;
using Values = std::map<std::string, Value>;

struct ListFolder {
    explicit ListFolder(const std::string& name, bool batch = true);
    ~ListFolder();

    // A register row; `values` override the defaults (kind 421, founder 801, language 200).
    void registered(const std::string& kodsko, const std::string& icrkoko, Values values = {});
    // A header record in BQN_01 and, when the register knows the school, in bqn and bqnP; the
    // header codes default to the register's.
    void submitted(const std::string& kodsko, Values header = {});
    // A record of part A .. F in its input table.
    void part(char letter, const std::string& kodsko);
    // One error record of `chybove` through the append step.
    void error(const std::string& kodsko, const std::string& oznac, Values designation = {});
    void catalogue(const std::string& kod, const std::string& nazov);

    fs::path folder;
    platform::ui::ScriptedServices ui;
    std::unique_ptr<data::Program> program;
    platform::table::Workspace& ws() { return program->workspace; }
};

// The active sheet of a saved workbook: its texts by row, trailing blanks removed; columns 1..n.
std::vector<std::vector<std::string>> sheet_rows(const fs::path& file, int columns);
std::string rtrim(std::string text);

}  // namespace vypis_test
