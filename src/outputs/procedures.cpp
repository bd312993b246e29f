/*
 * Binds the procedure names in the button table to callables and runs the modal window that calls
 * them. Every entry unpacks an OutputRequest into the arguments its procedure takes and captures
 * the program by reference, so the program must outlive the map.
 */
#include "outputs/procedures.h"

#include "outputs/analyt.h"
#include "outputs/jednotka.h"
#include "outputs/prehlad.h"
#include "outputs/sumar.h"
#include "yearbook/publikacie.h"
#include "yearbook/stranky.h"

namespace outputs {

Procedures output_procedures(data::Program& program) {
    auto plain = [&program](bool (*procedure)(data::Program&, const std::filesystem::path&)) {
        // The procedure's bool result is dropped, so the window cannot tell a failed output from a
        // finished one.
        return [&program, procedure](const OutputRequest& r) { procedure(program, r.meno); };
    };
    return {
        {"SUMAR", [&program](const OutputRequest& r) { SUMAR(program, r.meno, r.dotaz2); }},
        {"JEDNOTKA", [&program](const OutputRequest& r) { JEDNOTKA(program, r.kodsko, r.meno); }},
        {"PREHLAD", [&program](const OutputRequest& r) { PREHLAD(program, r.meno, r.dotaz2); }},
        {"ANALYT1", plain(ANALYT1)},
        {"ANALYT2", plain(ANALYT2)},
        {"ANALYT3", plain(ANALYT3)},
        {"ANALYT4", plain(ANALYT4)},
        {"ANALYT5", [&program](const OutputRequest& r) { ANALYT5(program, r.meno, r.integ); }},
        {"ANALYT6", plain(ANALYT6)},
        {"ANALYT7", plain(ANALYT7)},
        {"SIET", [&program](const OutputRequest& r) { yearbook::SIET(program, r.meno, r.vyber3); }},
        {"SIET3",
         [&program](const OutputRequest& r) {
             yearbook::SIET3(program, r.meno, r.vyber1, r.vyber2);
         }},
    };
}

void open_vystupy(data::Program& program, data::WindowValues& values, QWidget* parent) {
    Vystupy window(program, values, load_processors(), output_procedures(program), parent);
    // The window's constructor leaves pages 5 and 6 empty, so they are filled before exec()
    // blocks.
    yearbook::build_pages(window.page(5), window.page(6), program);
    window.exec();
}

}  // namespace outputs
