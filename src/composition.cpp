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

void open_vystupy(data::Program& program, data::WindowValues& values, QWidget* parent) {
    outputs::Vystupy window(program, values, outputs::load_processors(), output_procedures(program),
                            parent);
    yearbook::build_pages(window.page(5), window.page(6), program);
    window.exec();
}

}  // namespace composition
