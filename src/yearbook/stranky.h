#pragma once
// The yearbook pages 5 "Ročenka - bežné" and 6 "Ročenka - špeciálne" of the outputs window: the
// school-kind and special-group option groups and the 27 yearbook buttons.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/program.h"

class QWidget;

namespace yearbook {

struct YearbookButton {
    int page;  // 5 or 6
    std::string object;
    std::string caption;
    std::string meno1;     // the default file name
    std::string preforma;  // the founder condition of the field-of-study tables; empty for none
    std::string procedure;
};
const std::vector<YearbookButton>& yearbook_buttons();

extern const std::string
    no_kind_chosen;  // "Vyberte druh škôl, pre ktoré sa majú tabuľky vytvoriť!"

// A yearbook table as a button runs it: the output path and the founder condition.
using TableProcedure = std::function<bool(data::Program&, const std::filesystem::path& meno,
                                          const std::string& preforma)>;
using TableProcedures = std::map<std::string, TableProcedure>;
// Every yearbook table the program has, by procedure name ("tab1").
TableProcedures table_procedures();

// Fills the two pages; the handlers run the tables of `procedures`.
void build_pages(QWidget* page5, QWidget* page6, data::Program& program,
                 TableProcedures procedures = table_procedures());

}  // namespace yearbook
