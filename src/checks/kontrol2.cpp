/*
 * Builds the batch window from one table of option groups and turns a click on a check type into a
 * run. A click writes the button's number into the caller's WindowValues; in the check-type group
 * it then calls start, which copies the three filters, asks for the output file and runs the
 * checks ahead of the list. A cancelled file choice or a failed check ends the action before a
 * list is started.
 */
#include "checks/kontrol2.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "checks/pocetviet.h"
#include "data/failures.h"
#include "outputs/dialog.h"

namespace checks {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// An option group of the window: its label, control name, buttons and the value it sets.
struct OptionGroup {
    const char* label;
    const char* name;
    const std::vector<std::string>& (*buttons)();
    // A pointer to member lets one loop read and write a different field for each group.
    int data::WindowValues::*value;
};
const OptionGroup groups[] = {
    {"Územie", "kraj1", territory_buttons, &data::WindowValues::kraj1},
    {"Druh", "Druh1", kind_buttons, &data::WindowValues::druh1},
    {"Zriaďovateľ", "Zriad1", founder_buttons, &data::WindowValues::zriad1},
    {"Typ kontroly", "Kontrol1", check_type_buttons, &data::WindowValues::kontrol1},
};
constexpr char check_type_group[] = "Kontrol1";

// The default names of the batch outputs.
constexpr char error_list_name[] = "CHYBY";
constexpr char record_counts_name[] = "VETY1";
constexpr char run_step[] = "skontrolovať vybrané školy";

}  // namespace

const std::vector<std::string>& kind_buttons() {
    // Position decides the stored value: "SOŠ" is third, gets id 3, and a click sets druh1 to 3,
    // which the batch filter reads as vocational schools. Reordering the captions would change
    // what is filtered.
    static const std::vector<std::string> buttons = {"Všetky", "Gymnáziá a SŠŠ", "SOŠ", "Konzervy",
                                                     "Špeciálne"};
    return buttons;
}

const std::vector<std::string>& founder_buttons() {
    static const std::vector<std::string> buttons = {"Všetky", "Štátne", "Súkromné", "Cirkevné"};
    return buttons;
}

const std::vector<std::string>& check_type_buttons() {
    // The click handler casts the position to CheckType, so the captions must follow the
    // enumerators' values.
    static const std::vector<std::string> buttons = {
        "Kontrola úplná - údaje a chýbajúce školy", "Kontrola - len údaje",
        "Kontrola - len chýbajúce školy", "Počty viet"};
    return buttons;
}

Kontrol2::Kontrol2(data::Program& program, data::WindowValues& values, CheckHooks hooks,
                   QWidget* parent)
    : QDialog(parent), program_(program), values_(values), hooks_(std::move(hooks)) {
    make_check_window(*this, "Spoločná kontrola údajov");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(q("Zadajte kritériá pre výber škôl, ktoré sa majú skontrolovať")));
    auto* grid = new QGridLayout;
    int row = 0;
    for (const auto& g : groups) {
        grid->addWidget(new QLabel(q(g.label)), row, 0);
        auto* group = new QButtonGroup(this);
        group->setObjectName(g.name);
        auto* line = new QHBoxLayout;
        int id = 1;
        for (const auto& caption : g.buttons()) {
            auto* button = new QToolButton(this);
            button->setText(q(caption));
            button->setCheckable(true);
            group->addButton(button, id++);
            line->addWidget(button);
        }
        line->addStretch();
        // An option without a button gives null here and leaves the group unchosen. setChecked
        // does not emit idClicked, so restoring the last check type starts nothing.
        if (auto* chosen = group->button(values_.*g.value)) chosen->setChecked(true);
        const bool check_type = std::string(g.name) == check_type_group;
        // g refers to an element of the static table, so the captured reference outlives the
        // constructor.
        connect(group, &QButtonGroup::idClicked, this, [this, &g, check_type](int option) {
            values_.*g.value = option;
            if (check_type) start(CheckType(option));
        });
        grid->addLayout(line, row++, 1);
    }
    layout->addLayout(grid);
}

QButtonGroup* Kontrol2::group(const std::string& name) const {
    // The groups are children of the window, found by object name; an unknown name gives null.
    return findChild<QButtonGroup*>(q(name));
}

void Kontrol2::keyPressEvent(QKeyEvent* event) {
    // QDialog's own handler would reject the dialog on Escape.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

void Kontrol2::start(CheckType type) {
    // Set here too, so that a direct call leaves the same value as a click.
    values_.kontrol1 = int(type);
    try {
        filter_ = BatchFilter{values_.kraj1, values_.druh1, values_.zriad1};
        meno1_ = type == CheckType::record_counts ? record_counts_name : error_list_name;
        // The batch workbooks go to the program folder itself.
        auto file = outputs::ask_output_file(program_.ui, program_.cesta, meno1_);
        program_.dotaz = file.dotaz;
        meno_ = file.meno;
        // Without a file nothing is checked, though filter_, meno1_ and dotaz already hold this
        // attempt's values.
        if (!meno_) return;
        switch (type) {
            case CheckType::complete:
                if (!hooks_.chyby2(program_, filter_)) return;
                // Completeness comes after the rules, so a failed rule run leaves it out as well.
                UPLNOST(program_, filter_);
                VYPIS2(program_, type, filter_, *meno_);
                break;
            case CheckType::data_only:
                if (!hooks_.chyby2(program_, filter_)) return;
                VYPIS2(program_, type, filter_, *meno_);
                break;
            case CheckType::missing_only:
                UPLNOST(program_, filter_);
                VYPIS3(program_, filter_, *meno_);
                break;
            case CheckType::record_counts:
                POCETVIET(program_, filter_, *meno_);
                break;
        }
    } catch (const std::exception& e) {
        // Exceptions must not pass through a Qt slot, so the failure ends here as a message and
        // the window stays usable.
        program_.ui.message(data::step_failure(program_, run_step, e));
    }
}

void open_kontrol2(data::Program& program, data::WindowValues& values, QWidget* parent,
                   const CheckHooks& hooks) {
    Kontrol2 window(program, values, hooks, parent);
    window.exec();
}

}  // namespace checks
