#pragma once
// The output-file dialog: the name prompt and the path of the workbook it leads to.
//
// An existing file of that path is left alone here: the save writes the new workbook to a
// temporary file and renames it over the old one only when it is complete, so a failed output
// keeps the old file.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/ui/ui.h"

namespace outputs {

extern const std::string name_prompt;         // "Ak chcete, zmeňte meno"
extern const std::string name_title;          // "Vytvorí sa súbor"
extern const std::string empty_name_message;  // "Nezadali ste žiadne meno súboru, nepracujem!"
extern const std::string replace_question;    // "Súbor už existuje! Prepísať?"
// A one-school output asked for with no school chosen.
extern const std::string no_school_chosen;  // "Nebola vybraná žiadna škola"
// A typed name holding a path separator, "..", a control character or : * ? " < > |.
extern const std::string bad_name_message;

// Asking before an existing file is replaced is the yearbook tables' variant.
enum class Replace { silently, ask };

struct OutputFile {
    std::string dotaz;                          // the answer as typed; empty on Cancel
    std::optional<std::filesystem::path> meno;  // nothing: the action stops
};

// Prompts with `meno1` as the default, any character a name may not hold replaced by "_". A blank
// answer shows the empty-name message and stops, a name that is not a plain file name the bad-name
// message; otherwise meno = folder / (trimmed answer + ".xlsm"). The folder is taken as given.
OutputFile ask_output_file(platform::ui::Services& ui, const std::filesystem::path& folder,
                           const std::string& meno1, Replace replace = Replace::silently);

// The output folder `cesta4` / subfolder, the subfolder found whatever the case of its name
// (as given when it does not exist: the save then names the missing folder).
std::filesystem::path output_folder(const std::filesystem::path& cesta4,
                                    const std::string& subfolder);

}  // namespace outputs
