/*
 * Merges the procedures of the outputs and yearbook subsystems into one set, gives it to the
 * outputs window, and adds the yearbook content to two of its pages.
 */
#include "composition.h"

#include "outputs/procedures.h"
#include "yearbook/procedures.h"
#include "yearbook/stranky.h"

namespace composition {

outputs::Procedures output_procedures(data::Program& program) {
    outputs::Procedures all = outputs::procedures(program);
    all.merge(yearbook::procedures(program));
    return all;
}

std::unique_ptr<outputs::Vystupy> outputs_window(data::Program& program, data::WindowValues& values,
                                                 std::vector<outputs::Processor> processors,
                                                 QWidget* parent) {
    auto window = std::make_unique<outputs::Vystupy>(program, values, std::move(processors),
                                                     output_procedures(program), parent);
    // The pages come from the finished window, so this step has to follow its construction.
    yearbook::build_pages(window->page(5), window->page(6), program);
    return window;
}

void open_vystupy(data::Program& program, data::WindowValues& values, QWidget* parent) {
    // The temporary owner lives until the statement ends, so the window is destroyed after exec
    // returns.
    outputs_window(program, values, outputs::load_processors(), parent)->exec();
}

}  // namespace composition
