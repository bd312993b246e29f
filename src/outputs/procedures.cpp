/*
 * Maps each output's name to a callable that picks from an OutputRequest the arguments its
 * procedure takes. Each callable holds `program` by reference, so `program` must outlive the
 * returned table. The bool results are dropped here.
 */
#include "outputs/procedures.h"

#include "outputs/analyt.h"
#include "outputs/jednotka.h"
#include "outputs/prehlad.h"
#include "outputs/sumar.h"

namespace outputs {

Procedures procedures(data::Program& program) {
    auto plain = [&program](bool (*procedure)(data::Program&, const std::filesystem::path&)) {
        // `procedure` is captured by value because it is a parameter of `plain`, gone once `plain`
        // returns.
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
    };
}

}  // namespace outputs
