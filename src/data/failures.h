#pragma once
// What a user reads when a step of a page, an output or a check fails: one Slovak sentence naming
// the step, the cause and the input file the user can mend. The technical text (SQL, a library's
// words, full paths) goes to the log in the program folder, never into a message box.

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/program.h"

namespace data {

inline constexpr const char* log_file = "trivelka.log";

// The cause of a failure, as a message box may show it: a file's fault with the file's name
// alone; a database failure as the input files whose tables the failed statement reads; anything
// else as an internal fault. The full text is first appended to the log under `step`.
std::string failure_cause(const Program& program, std::string_view step,
                          const std::exception& error);

// "Nepodarilo sa <step>: <cause>." — step is what the user asked, as an infinitive phrase
// ("vytvoriť výstup SUM.xlsm").
std::string step_failure(const Program& program, std::string_view step,
                         const std::exception& error);

// Runs the step a handler does (what the user asked, "vytvoriť výstup ..."); a failure of a table
// or file ends it with the step's message.
void guarded(Program& program, std::string_view step, const std::function<void()>& action);

// Whether a fault is a statement's, even where a writer gave it the name of the file it wrote.
bool is_database_fault(std::string_view fault);

// The input files (register, report tables, code lists, catalogue) whose workspace tables a
// technical text names, each once, in that order.
std::vector<std::string> input_files_named(std::string_view text);

}  // namespace data
