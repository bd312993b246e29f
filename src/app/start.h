#pragma once
// The outer life of the program: the required files, the compaction of the input tables, the
// working tables, the main window and, at the end, the deletion of every table the program made.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/program.h"

namespace app {

// One group of files that must all be present before anything is changed.
struct RequiredGroup {
    enum class Folder { program, codes };
    Folder folder;
    std::vector<std::string> files;
    std::string message;  // shown when a file of the group is missing
};

// In the order they are checked.
const std::vector<RequiredGroup>& required_groups();

// The message of the first group that lacks a file; nothing when every file is there.
std::optional<std::string> missing_files_message(const data::Program& program);

// `BQN_01`, `BQN_01A` .. `BQN_01F`, in the order they are compacted.
const std::vector<std::string>& input_tables();

// Files the program creates in the program folder, in the order the end deletes them.
const std::vector<std::string>& created_files();

// Each shows its failure in a message box and returns false when the program must end.
bool check_files(data::Program& program);
// Atomic per table: a failure leaves it whole; a damaged header stops it before any table changes.
bool compact_inputs(data::Program& program);
// The temporary files a killed run may have left in the program folder and the output folders.
void remove_leftover_files(const data::Program& program);

// Checks the required files and compacts the input tables; shows the first failure in a message
// box and returns false when the program must end. Nothing is changed when a file is missing.
bool start_up(data::Program& program);

// Deletes every created file in list order, whatever the case of its name on disk; passes over
// missing files and never touches anything else.
void delete_created_files(const std::filesystem::path& folder);

// The lock file of the program folder, held while the program runs, and the refusal of a second
// program in the same folder.
inline constexpr const char* lock_file = "trivelka.lock";
inline constexpr const char* already_running = "Program už beží v tomto priečinku.";

// The whole run: the folder's lock, start-up, working tables, the main window (blocking until it
// ends), the deletions. Returns the process exit code.
using MainWindow = std::function<void(data::Program&)>;
int run(const std::filesystem::path& folder, platform::ui::Services& ui, data::Clock clock,
        const MainWindow& main_window);

// The text of a start-up failure: names the file and the cause, and says that the program ends.
// A failure of the database is told as the inputs it reads, its text kept in the log.
std::string failure_message(const data::Program& program, const std::exception& error);

}  // namespace app
