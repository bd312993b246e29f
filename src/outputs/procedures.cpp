#include "outputs/procedures.h"

#include "outputs/jednotka.h"
#include "outputs/sumar.h"
#include "yearbook/publikacie.h"

namespace outputs {

Procedures output_procedures(data::Program& program) {
    return {
        {"SUMAR", [&program](const OutputRequest& r) { SUMAR(program, r.meno, r.dotaz2); }},
        {"JEDNOTKA", [&program](const OutputRequest& r) { JEDNOTKA(program, r.kodsko, r.meno); }},
        {"SIET", [&program](const OutputRequest& r) { yearbook::SIET(program, r.meno, r.vyber3); }},
        {"SIET3",
         [&program](const OutputRequest& r) {
             yearbook::SIET3(program, r.meno, r.vyber1, r.vyber2);
         }},
    };
}

void open_vystupy(data::Program& program, data::WindowValues& values, QWidget* parent) {
    Vystupy window(program, values, load_processors(), output_procedures(program), parent);
    window.exec();
}

}  // namespace outputs
