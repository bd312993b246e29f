/*
 * Asks for the name of an output workbook and turns the answer into a path, and resolves the
 * folder it goes to. The proposed name is first made acceptable to the same checks that the typed
 * answer must then pass. Each refusal returns early with the path unset, so callers must test it
 * before writing; the answer as typed is kept either way.
 */
#include "outputs/dialog.h"

#include <algorithm>
#include <string_view>

#include "platform/table/files.h"
#include "platform/table/text.h"

namespace outputs {

const std::string name_prompt = "Ak chcete, zmeňte meno";
const std::string name_title = "Vytvorí sa súbor";
const std::string empty_name_message = "Nezadali ste žiadne meno súboru, nepracujem!";
const std::string replace_question = "Súbor už existuje! Prepísať?";
const std::string no_school_chosen = "Nebola vybraná žiadna škola";
const std::string bad_name_message =
    "Meno súboru nesmie obsahovať znaky / \\ : * ? \" < > |, dve bodky ani riadiace znaky, "
    "nepracujem!";

namespace {

// The cast makes bytes from 0x80 up count as large values, so accented UTF-8 letters pass; as a
// signed char they would fall below 0x20.
bool is_name_character(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u != 0x7F &&
           std::string_view("/\\:*?\"<>|").find(c) == std::string_view::npos;
}

// A name that would lead out of the folder, that no file system takes or that only hides a file
// ("." gives "..xlsm").
bool is_plain_name(const std::string& name) {
    if (name.find("..") != std::string::npos) return false;
    if (name.find_first_not_of('.') == std::string::npos) return false;
    return std::all_of(name.begin(), name.end(), is_name_character);
}

// A name proposed from data (a school code) is one the prompt takes back as typed.
std::string proposed_name(std::string name) {
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !is_name_character(c); }, '_');
    // Only the second dot changes, so "a..b" becomes "a._b" and "..." becomes "._.".
    for (auto at = name.find(".."); at != std::string::npos; at = name.find("..", at))
        name[at + 1] = '_';
    // Also true of an empty name, which becomes "_", as does ".".
    if (name.find_first_not_of('.') == std::string::npos) name.replace(0, 1, "_");
    return name;
}

}  // namespace

OutputFile ask_output_file(platform::ui::Services& ui, const std::filesystem::path& folder,
                           const std::string& meno1, Replace replace) {
    OutputFile out;
    out.dotaz = ui.prompt(name_prompt, name_title, proposed_name(meno1));
    const std::string name(platform::table::trim(out.dotaz));
    if (name.empty()) {
        ui.message(empty_name_message);
        return out;
    }
    if (!is_plain_name(name)) {
        ui.message(bad_name_message);
        return out;
    }
    // A typed extension stays: "X.xlsm" becomes "X.xlsm.xlsm".
    const std::string file = name + ".xlsm";
    // The char8_t string makes the path read the bytes as UTF-8 whatever the platform's narrow
    // encoding.
    std::filesystem::path meno =
        folder / std::u8string(reinterpret_cast<const char8_t*>(file.data()), file.size());
    // With the error code a failed check does not throw: it counts as "no such file" and no
    // question is asked.
    std::error_code error;
    if (replace == Replace::ask && std::filesystem::exists(meno, error) &&
        !ui.ask_yes_no(replace_question))
        return out;
    out.meno = std::move(meno);
    return out;
}

std::filesystem::path output_folder(const std::filesystem::path& cesta4,
                                    const std::string& subfolder) {
    if (auto found = platform::table::find_file(cesta4, subfolder)) return *found;
    return cesta4 / subfolder;
}

}  // namespace outputs
