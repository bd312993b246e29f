#pragma once
// The error lists of a check run and the completeness check.
//
//   VYPIS1   one school's error list: a title, six header lines of the school, its errors
//   VYPIS2   the batch error list: each school's line followed by its errors, with the
//            completeness lines first and last for the complete check
//   VYPIS3   the list of missing schools: the completeness lines alone
//   UPLNOST  the completeness check: pom1 (submitted codes), pom2 ("I00100", codes the register
//            lacks) and pom3 ("I00101", register schools of the batch that submitted nothing)
//
// Tables read from the workspace: chybove, bqnP, QEZ_01, register, BQN_01 .. BQN_01F (each loaded
// from its file when the workspace lacks it). The lists are new empty workbooks written through
// the common output steps; each returns false when the workbook could not be made (a message has
// been shown). A failure of a table ends the action with an exception.
//
// The batch filters (kontrola.h) apply to the register's own codes in the completeness check.

#include <filesystem>
#include <string>

#include "checks/kontrola.h"
#include "data/program.h"

namespace checks {

// The captions of the three choices of the batch window, which the batch lists and the
// record counts print.
struct Captions {
    std::string nazkraj;
    std::string nazdruh;
    std::string nazzriad;
};
Captions captions(const BatchFilter& filter);

// Check types of the batch window (`kontrol1`).
enum class CheckType { complete = 1, data_only = 2, missing_only = 3, record_counts = 4 };

// Texts of the lists that other parts of the program show as well.
extern const std::string unknown_school_text;  // "Kód školy sa nenachádza v registri"
extern const std::string not_loaded_text;      // "Údaje nenahraté - "

bool VYPIS1(data::Program& program, const std::string& kodsko, const std::filesystem::path& meno);
// Reads the completeness tables only for the complete check.
bool VYPIS2(data::Program& program, CheckType kontrol1, const BatchFilter& filter,
            const std::filesystem::path& meno);
bool VYPIS3(data::Program& program, const BatchFilter& filter, const std::filesystem::path& meno);
void UPLNOST(data::Program& program, const BatchFilter& filter);

}  // namespace checks
