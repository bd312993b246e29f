/*
 * Runs the program from its folder lock to its final clean-up. `run` takes the lock, checks that
 * the required files exist, removes leftovers, checks and compacts the inputs, builds the working
 * tables and then blocks in the main window. The order matters: nothing is changed before the file
 * check passes, and background writes are settled before the window opens and cancelled before the
 * created files are deleted. Failures become message boxes and an exit code.
 */
#include "app/start.h"

#include <algorithm>
#include <map>
#include <system_error>

#include <fmt/format.h>

#include <QLockFile>
#include <QString>

#include "app/datareg.h"
#include "app/names.h"
#include "data/failures.h"
#include "data/fields.h"
#include "data/tables.h"
#include "platform/sheet/workbook.h"
#include "platform/table/dbf.h"
#include "platform/table/faults.h"
#include "platform/table/files.h"

namespace app {

namespace fs = std::filesystem;
using platform::table::find_file;

namespace {

const fs::path& folder_of(const data::Program& program, RequiredGroup::Folder folder) {
    return folder == RequiredGroup::Folder::codes ? program.cesta2 : program.cesta;
}

std::vector<std::string> dbf_files(const std::vector<std::string>& tables) {
    std::vector<std::string> files;
    for (const auto& table : tables) files.push_back(table + ".dbf");
    return files;
}

}  // namespace

const std::vector<std::string>& input_tables() {
    static const std::vector<std::string> tables = {"BQN_01",  "BQN_01A", "BQN_01B", "BQN_01C",
                                                    "BQN_01D", "BQN_01E", "BQN_01F"};
    return tables;
}

const std::vector<RequiredGroup>& required_groups() {
    using F = RequiredGroup::Folder;
    static const std::vector<RequiredGroup> groups = {
        {F::codes,
         {"zriadova.dbf", "icrkoko.dbf", "druhsk.dbf", "vyujaz.dbf", "zriadz.dbf", "forma.dbf"},
         "V adresári s programom\\CISELNIK\\ musia byť súbory: ZRIADOVA, ICRKOKO,\tDRUHSK, VYUJAZ, "
         "ZRIADZ a FORMA.dbf. Bez nich program nepracuje!"},
        {F::program, dbf_files(input_tables()),
         "V adresári s programom musia byť údajové súbory: BQN_01.dbf a BQN_01A,\tB, C, D, E, "
         "F.dbf. Bez nich program nepracuje!"},
        {F::codes,
         {"register.dbf", "dlzkast.dbf", "druhst.dbf", "jazykst.dbf", "odborst.dbf", "postih.dbf",
          "staty.dbf", "sucasti.dbf"},
         "V adresári s programom\\CISELNIK\\ musia byť číselníky: REGISTER,DLZKAST, DRUHST,\t"
         "JAZYKST, ODBORST, POSTIH, STATY, SUCASTI.dbf. Bez nich program nepracuje!"},
        {F::program,
         {"qez_01.dbf"},
         "V adresári s programom musí byť súbor QEZ_01.dbf. Bez neho program nepracuje!"},
    };
    return groups;
}

std::optional<std::string> missing_files_message(const data::Program& program) {
    for (const auto& group : required_groups()) {
        const fs::path& folder = folder_of(program, group.folder);
        for (const auto& file : group.files) {
            // The lookup gives the path as it stands on disk. A folder bearing the name of a
            // required file counts as missing.
            auto found = find_file(folder, file);
            if (!found || !fs::is_regular_file(*found)) return group.message;
        }
    }
    return std::nullopt;
}

const std::vector<std::string>& created_files() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> list = {"REG.dbf"};
        const std::string parts = "ABCDEF";
        list.push_back("BQN.dbf");
        // Gives BQNA.dbf to BQNF.dbf. The case here need not match the disk, because the deletion
        // compares lower-case names.
        for (char part : parts) list.push_back(fmt::format("BQN{}.dbf", part));
        for (const data::InputTableSpec& input : data::input_tables())
            list.push_back(input.check_file);
        list.push_back("BQN.cdx");
        list.push_back("pom.dbf");
        // pom1.dbf to pom14.dbf, both ends included. A working file missing from this list would
        // stay behind after the program ends.
        for (int i = 1; i <= 14; ++i) list.push_back(fmt::format("pom{}.dbf", i));
        list.push_back("chybove.dbf");
        return list;
    }();
    return files;
}

std::string failure_message(const data::Program& program, const std::exception& error) {
    const char* ending = " Program končí.";
    auto* table_error = dynamic_cast<const platform::table::TableError*>(&error);
    // The file is named only when the error carries one and its fault is not a database fault;
    // everything else is told as a failed step. For qez_01.dbf with the fault "chýba", if not
    // classed as a database fault, the text is "Chyba súboru qez_01.dbf: chýba. Program končí."
    if (table_error && !table_error->file().empty() &&
        !data::is_database_fault(table_error->fault()))
        return fmt::format("Chyba súboru {}: {}.{}", table_error->file().filename().string(),
                           table_error->fault(), ending);
    return data::step_failure(program, "pripraviť pracovné tabuľky", error) + ending;
}

bool check_files(data::Program& program) {
    auto message = missing_files_message(program);
    if (message) program.ui.message(*message);
    return !message;
}

namespace {

// A table the report reads and the fields it reads of it.
struct KnownTable {
    fs::path file;
    // A view, not a copy: the field specifications it points to must outlive this record.
    std::span<const data::FieldSpec> fields;
};

fs::path found_file(const fs::path& folder, const std::string& name) {
    auto file = find_file(folder, name);
    // The presence check ran earlier, so a file that has vanished since then still ends in a
    // readable message instead of an empty path.
    if (!file) throw platform::table::TableError(folder / name, "chýba");
    return *file;
}

// The register, the code lists and the error catalogue.
std::vector<KnownTable> reference_tables(const data::Program& program) {
    std::vector<KnownTable> tables = {
        {found_file(program.cesta1, data::school_register().file), data::school_register().fields}};
    for (const data::CodeListSpec& list : data::code_lists())
        tables.push_back({found_file(program.cesta2, list.file), list.fields});
    tables.push_back(
        {found_file(program.cesta, data::error_catalogue().file), data::error_catalogue().fields});
    return tables;
}

}  // namespace

// Works in two passes: all checks, then all compactions. An exception from either pass is shown
// and gives false. If the third compaction fails, the first two tables stay compacted, as nothing
// is rolled back across tables.
bool compact_inputs(data::Program& program) {
    try {
        std::vector<KnownTable> inputs;
        for (const data::InputTableSpec& input : data::input_tables())
            inputs.push_back({found_file(program.cesta, input.file), input.fields});
        // Every header and field list first, so that a damaged table or a field the report
        // cannot read stops the start before any table changes.
        for (const auto& input : inputs)
            data::check_fields(input.file, platform::table::check_dbf(input.file), input.fields);
        // The register, the code lists and the error catalogue are only checked here; the
        // compaction below covers the input tables alone.
        for (const auto& table : reference_tables(program))
            data::check_fields(table.file, platform::table::check_dbf(table.file), table.fields);
        for (const auto& input : inputs) platform::table::compact_dbf(input.file);
    } catch (const std::exception& error) {
        program.ui.message(failure_message(program, error));
        return false;
    }
    return true;
}

void remove_leftover_files(const data::Program& program) {
    auto is_leftover = [](const fs::directory_entry& entry) {
        std::error_code ec;
        // `is_regular_file` follows links, so links need their own test; without it a link to a
        // regular file could be taken for a leftover.
        if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) return false;
        const std::string name = entry.path().filename().string();
        return platform::table::is_temporary_file(name) || platform::sheet::is_save_temporary(name);
    };
    // Paths are collected first and removed afterwards, so that the folder walks do not run over
    // entries that are being deleted.
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(program.cesta, ec))
        if (is_leftover(entry)) found.push_back(entry.path());
    const auto options = fs::directory_options::skip_permission_denied;
    // The output folders are searched with their subfolders, the program folder above only at its
    // top level. An error ends this walk, but the files found so far are still removed.
    for (fs::recursive_directory_iterator it(program.cesta4, options, ec), end; !ec && it != end;
         it.increment(ec))
        if (is_leftover(*it)) found.push_back(it->path());
    // A file that cannot be removed is passed over and does not stop the start.
    for (const auto& file : found) fs::remove(file, ec);
}

bool start_up(data::Program& program) {
    if (!check_files(program)) return false;
    remove_leftover_files(program);
    return compact_inputs(program);
}

void delete_created_files(const fs::path& folder) {
    // One listing of the folder; each listed name removes every file that differs only in case.
    std::multimap<std::string, fs::path> on_disk;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        // Subfolders are left out, so a folder named like a created file is not removed.
        if (entry.is_regular_file(ec))
            on_disk.emplace(lower_name(entry.path().filename().string()), entry.path());
    }
    for (const auto& name : created_files()) {
        auto [first, last] = on_disk.equal_range(lower_name(name));
        for (auto it = first; it != last; ++it) fs::remove(it->second, ec);
    }
}

// Exit codes: 0 after a normal end and also when a required file is missing; 1 when the folder is
// locked, or when compaction or building the working tables fails.
int run(const fs::path& folder, platform::ui::Services& ui, data::Clock clock,
        const MainWindow& main_window) {
    // One program per folder. The lock names its process, so a lock whose program was killed
    // is taken over; one that cannot be made at all (a folder without write access) blocks
    // nothing, and the steps then tell their own failures.
    QLockFile lock(QString::fromStdString((folder / lock_file).string()));
    // With 0 a lock never goes stale by age alone, so a program left open for days keeps its
    // folder.
    lock.setStaleLockTime(0);
    // Does not wait for the lock. Only `LockFailedError`, a lock held by another, refuses the
    // start.
    if (!lock.tryLock(0) && lock.error() == QLockFile::LockFailedError) {
        ui.message(already_running);
        return 1;
    }
    // Declared after the lock and therefore destroyed before it: the folder stays locked until the
    // program object is gone.
    data::Program program(folder, ui, std::move(clock));
    // The same steps as `start_up`, called one by one because its single false could not tell exit
    // code 0 from 1. No working table exists yet, so these returns delete nothing.
    if (!check_files(program)) return 0;
    remove_leftover_files(program);
    if (!compact_inputs(program)) return 1;
    try {
        DATAREG(program);
        // A working table whose file cannot be written is told now, not by a later step.
        program.workspace.settle_writes();
    } catch (const std::exception& error) {
        ui.message(failure_message(program, error));
        // Must come before the deletion, otherwise a write still pending could put a file back
        // after it was deleted.
        program.workspace.cancel_writes();
        delete_created_files(program.cesta);
        return 1;
    }
    // An empty callback is allowed: the tables are then built and deleted again with no window
    // shown.
    if (main_window) main_window(program);
    // Files still being written would be deleted at once: they are dropped instead.
    program.workspace.cancel_writes();
    delete_created_files(program.cesta);
    return 0;
}

}  // namespace app
