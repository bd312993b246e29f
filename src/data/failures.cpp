/*
 * Turns an exception into one Slovak sentence for the user and keeps its raw text in a log.
 * guarded runs an action and hands whatever standard exception it throws to step_failure, which
 * gets the wording from failure_cause; that function writes the log entry before it picks a
 * sentence. Where the fault is a statement's, or has no file, the words of its text are looked up
 * among the workspace table names to find the input files behind them. Nothing is remembered
 * between calls.
 */
#include "data/failures.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "data/fields.h"
#include "data/tables.h"
#include "platform/table/ascii.h"
#include "platform/table/dbf.h"
#include "platform/table/faults.h"

namespace data {

using platform::table::ascii_lower;

namespace {

constexpr const char* file_fault = "chyba súboru {}: {}";
constexpr const char* data_fault =
    "údaje zo súboru {} sa nedajú spracovať (podrobnosti sú v súbore {})";
constexpr const char* data_fault_many =
    "údaje zo súborov {} sa nedajú spracovať (podrobnosti sú v súbore {})";
constexpr const char* database_fault = "údaje sa nedajú spracovať (podrobnosti sú v súbore {})";
constexpr const char* internal_fault = "vnútorná chyba programu (podrobnosti sú v súbore {})";
constexpr const char* step_failed = "Nepodarilo sa {}: {}.";

// Workspace tables by lower-case name, each with the file it comes from, in the order of the files.
std::vector<std::pair<std::string, std::string>> table_sources() {
    // Names must be lower case here, as input_files_named lowers the words it looks up. The order
    // of this list is also the order of the files in the message.
    std::vector<std::pair<std::string, std::string>> sources = {
        {"register", school_register().file}, {"reg", school_register().file}};
    // The check copy is paired with the input file, not with its own check_file: a fault on bqnaP
    // is reported as BQN_01A.dbf.
    for (const InputTableSpec& input : input_tables()) {
        // The input as loaded, its working table and the working table's check copy.
        for (const char* name : {input.name, input.working, input.check_copy})
            sources.emplace_back(ascii_lower(name), input.file);
    }
    for (const CodeListSpec& list : code_lists())
        sources.emplace_back(code_list_table(list.id), list.file);
    sources.emplace_back(ascii_lower(error_catalogue().name), error_catalogue().file);
    return sources;
}

void append_to_log(const Program& program, std::string_view step, std::string_view text) {
    std::time_t now = std::time(nullptr);
    char stamp[32] = "";
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    // Append mode keeps the earlier entries. If the log cannot be opened, the stream drops the
    // text without throwing, so the user still gets the message.
    std::ofstream log(program.cesta / log_file, std::ios::app);
    log << stamp << " " << step << ": " << text << "\n";
}

}  // namespace

bool is_database_fault(std::string_view fault) {
    static const std::string_view sql = platform::table::fault::sql_failed;
    // Only the pattern's text before its first colon is compared; without a colon, find returns
    // npos and the whole pattern is the prefix.
    return fault.starts_with(sql.substr(0, sql.find(':')));
}

// Compares whole words of letters, digits and underscores, so bqna is not found inside bqnap.
// "FROM bqnaP JOIN reg" gives register.dbf, then BQN_01A.dbf: the order comes from table_sources,
// not from the text.
std::vector<std::string> input_files_named(std::string_view text) {
    std::set<std::string> words;
    for (std::size_t i = 0; i < text.size();) {
        auto word_char = [&](std::size_t at) {
            // isalnum is undefined for negative values, which a plain char may give for the bytes
            // of accented letters.
            const auto c = static_cast<unsigned char>(text[at]);
            return std::isalnum(c) || c == '_';
        };
        if (!word_char(i)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && word_char(end)) ++end;
        words.insert(ascii_lower(text.substr(i, end - i)));
        i = end;
    }
    std::vector<std::string> files;
    for (const auto& [table, file] : table_sources())
        if (words.count(table) && std::find(files.begin(), files.end(), file) == files.end())
            files.push_back(file);
    return files;
}

std::string failure_cause(const Program& program, std::string_view step,
                          const std::exception& error) {
    append_to_log(program, step, error.what());
    if (auto* table_error = dynamic_cast<const platform::table::TableError*>(&error)) {
        if (!table_error->file().empty() && !is_database_fault(table_error->fault()))
            return fmt::format(file_fault, table_error->file().filename().string(),
                               table_error->fault());
        // The file a fault names is the one to mend; then those whose tables it reads.
        std::vector<std::string> files = input_files_named(table_error->fault());
        const std::string own = table_error->file().filename().string();
        // The error's own file goes first, unless the search has already found it; then it keeps
        // its place and is not named twice.
        if (!own.empty() && std::find(files.begin(), files.end(), own) == files.end())
            files.insert(files.begin(), own);
        if (files.empty()) return fmt::format(database_fault, log_file);
        // The pattern is chosen at run time, so fmt cannot check it while compiling: both patterns
        // must keep two placeholders, the files and then the log.
        return fmt::format(fmt::runtime(files.size() == 1 ? data_fault : data_fault_many),
                           fmt::join(files, ", "), log_file);
    }
    if (auto* fs_error = dynamic_cast<const std::filesystem::filesystem_error*>(&error))
        return fmt::format(file_fault, fs_error->path1().filename().string(),
                           platform::table::fault::system_reason(fs_error->code()));
    return fmt::format(internal_fault, log_file);
}

std::string step_failure(const Program& program, std::string_view step,
                         const std::exception& error) {
    // Each call adds a log entry through failure_cause, so call it once per failure.
    return fmt::format(step_failed, step, failure_cause(program, step, error));
}

// An exception not derived from std::exception passes through to the caller. What the action did
// before it failed is not undone here.
void guarded(Program& program, std::string_view step, const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        program.ui.message(step_failure(program, step, e));
    }
}

}  // namespace data
