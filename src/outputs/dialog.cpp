#include "outputs/dialog.h"

#include "platform/table/files.h"

namespace outputs {

const std::string kNamePrompt = "Ak chcete, zmeňte meno";
const std::string kNameTitle = "Vytvorí sa súbor";
const std::string kEmptyNameMessage = "Nezadali ste žiadne meno súboru, nepracujem!";
const std::string kReplaceQuestion = "Súbor už existuje! Prepísať?";
const std::string kNoSchoolChosen = "Nebola vybraná žiadna škola";

namespace {

std::string trim_blanks(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

OutputFile ask_output_file(platform::ui::Services& ui, const std::filesystem::path& folder,
                           const std::string& meno1, Replace replace) {
    OutputFile out;
    out.dotaz = ui.prompt(kNamePrompt, kNameTitle, meno1);
    const std::string name = trim_blanks(out.dotaz);
    if (name.empty()) {
        ui.message(kEmptyNameMessage);
        return out;
    }
    // A typed extension stays: "X.xlsm" becomes "X.xlsm.xlsm".
    const std::string file = name + ".xlsm";
    std::filesystem::path meno =
        folder / std::u8string(reinterpret_cast<const char8_t*>(file.data()), file.size());
    std::error_code error;
    if (replace == Replace::ask && std::filesystem::exists(meno, error) &&
        !ui.ask_yes_no(kReplaceQuestion))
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
