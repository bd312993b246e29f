/*
 * Maps output names to calls that pick each procedure's arguments from the request.
 */
#include "yearbook/procedures.h"

#include "yearbook/publikacie.h"

namespace yearbook {

outputs::Procedures procedures(data::Program& program) {
    using outputs::OutputRequest;
    // The lambdas capture by reference, so the program must outlive the returned table.
    return {
        {"SIET", [&program](const OutputRequest& r) { SIET(program, r.meno, r.vyber3); }},
        {"SIET3",
         [&program](const OutputRequest& r) { SIET3(program, r.meno, r.vyber1, r.vyber2); }},
    };
}

}  // namespace yearbook
