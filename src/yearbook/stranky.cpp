/*
 * Fills two window pages with option buttons and table buttons, and runs a table when its button
 * is clicked. Marking an option settles the choice first: page 5 leaves it in `program.predruh`,
 * page 6 as a selection table in the workspace. A click then checks that a choice stands, asks for
 * the output file and looks up the button's procedure name in a map of callables. The button list
 * and that map are tied by these names alone, so a name changed on one side has to change on the
 * other.
 */
#include "yearbook/stranky.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

#include <fmt/format.h>

#include "data/failures.h"
#include "outputs/dialog.h"
#include "yearbook/rocenka.h"
#include "yearbook/vyber.h"

namespace yearbook {

const std::string no_kind_chosen = "Vyberte druh škôl, pre ktoré sa majú tabuľky vytvoriť!";

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

const std::string instruction_text = "Vyberte druh škôl, pre ktoré sa majú vytvoriť tabuľky";
const std::string title_5 = "Orvanta - bežné stredné školy bez špeciálnych tried";
const std::string title_6 = "Orvanta - špeciálne stredné školy vrátane špeciálnych tried";
const std::string output_subfolder = "PUBLIKACIE";

// An exclusive group does not let its checked button be unchecked, so exclusivity is lifted for
// the change and then restored. Clearing the mark signals idToggled with false, which the page
// handlers ignore, so they do not run again. With nothing marked the call does nothing.
void unmark(QButtonGroup* group) {
    if (QAbstractButton* marked = group->checkedButton()) {
        group->setExclusive(false);
        marked->setChecked(false);
        group->setExclusive(true);
    }
}

struct Page {
    QWidget* widget;
    QButtonGroup* group;
};

// The order of the layout items is relied on: heading, instruction, option row and the empty grid
// become items 0 to 3, and build_pages fetches the grid as item 3. Anything inserted above the
// grid would shift it.
Page build_page(QWidget* widget, const std::string& title, const char* group_name,
                const std::vector<std::string>& options) {
    auto* layout = new QVBoxLayout(widget);
    auto* heading = new QLabel(q(title), widget);
    heading->setObjectName("Label1");
    layout->addWidget(heading);
    auto* instruction = new QLabel(q(instruction_text), widget);
    instruction->setObjectName("Label2");
    layout->addWidget(instruction);
    auto* group = new QButtonGroup(widget);
    group->setObjectName(group_name);
    auto* row = new QHBoxLayout;
    // Ids count from 1 in the order of `options`, so the toggle handlers find the choice at id -
    // 1.
    int id = 1;
    for (const auto& option : options) {
        auto* radio = new QRadioButton(q(option), widget);
        radio->setObjectName(QString("%1_Option%2").arg(group_name).arg(id));
        group->addButton(radio, id++);
        row->addWidget(radio);
    }
    row->addStretch();
    layout->addLayout(row);
    layout->addLayout(new QGridLayout);
    return {widget, group};
}

void run_button(data::Program& program, const TableProcedures& procedures, const Page& page,
                const YearbookButton& button) {
    data::guarded(program, fmt::format("vytvoriť tabuľku „{}“", button.caption), [&] {
        // Page 5 needs both a mark and a listed `predruh`: a kind that is not in the database
        // loses its mark but leaves the earlier `predruh` in place, so that text alone does not
        // prove a current choice. Page 6 goes by the mark alone.
        if (!page.group->checkedButton() || (button.page == 5 && !kind_choice(program.predruh))) {
            program.ui.message(no_kind_chosen);
            return;
        }
        auto file = outputs::ask_output_file(
            program.ui, outputs::output_folder(program.cesta4, output_subfolder), button.meno1,
            outputs::Replace::ask);
        // Stored before the cancel check, so `dotaz` takes the dialog's value even when no file
        // was chosen and no table runs.
        program.dotaz = file.dotaz;
        if (!file.meno) return;
        // at() throws std::out_of_range for a name the map lacks. The procedure's bool result is
        // not used here.
        procedures.at(button.procedure)(program, *file.meno, button.preforma);
    });
}

}  // namespace

// The list is built on the first call and does not change afterwards, so references to its entries
// stay valid; the click handlers hold such references. The order of entries within a page decides
// their places in the grid. Object names repeat across the pages ("Command1" is on both), so they
// identify a button only within its page.
const std::vector<YearbookButton>& yearbook_buttons() {
    static const std::string tab9 =
        "Tab9 - Žiaci, novoprijatí, absolventi podľa druhu štúdia a  odborov - ";
    static const std::string tab12 =
        "Tab12 - Žiaci, novoprijatí, absolventi podľa druhu štúdia a  odborov";
    // The three tab9 buttons of page 5 share one procedure; the founder condition and the default
    // file name tell their outputs apart.
    static const std::vector<YearbookButton> all = {
        {5, "Command1", "Tab1 - Školy ", "ROC_Tab1", "", "tab1"},
        {5, "Command2", "Tab2 - Učebne, 2. zmena", "ROC_Tab2", "", "tab2"},
        {5, "Command3", "Tab3 - Triedy", "ROC_Tab3", "", "tab3"},
        {5, "Command4", "Tab4 - Žiaci, opakujúci, odborný výcvik, prax", "ROC_Tab4", "", "tab4"},
        {5, "Command5", "Tab5 - Novoprijatí, absolventi", "ROC_Tab5", "", "tab5"},
        {5, "Command6", "Tab6 - Žiaci podľa občianstva a národnosti", "ROC_Tab6", "", "tab6"},
        {5, "Command7", "Tab7 - Žiaci učiaci sa cudzí jazyk", "ROC_Tab7", "", "tab7"},
        {5, "Command8", "Tab8 - Zamestnanci a učitelia vo fyzických osobách", "ROC_Tab8", "",
         "tab8"},
        {5, "Command9", tab9 + "ŠTÁTNE", "ROC_Tab9V", state_preforma, "tab9"},
        {5, "Command10", tab9 + "CIRKEVNÉ", "ROC_Tab9C", church_preforma, "tab9"},
        {5, "Command11", tab9 + "SÚKROMNÉ", "ROC_Tab9S", private_preforma, "tab9"},
        {5, "Command12", "Tab10 - Triedy - externé", "ROC_Tab10", "", "tab10"},
        {5, "Command13", "Tab11 - Žiaci, novoprijatí, absolventi - externé", "ROC_Tab11", "",
         "tab11"},
        {5, "Command14", tab12 + " - externé - ŠTÁTNE", "ROC_Tab12V", state_preforma, "tab12"},
        {5, "Command15", tab12 + "  - externé - CIRKEVNÉ", "ROC_Tab12C", church_preforma, "tab12"},
        {5, "Command16", tab12 + " - externé - SÚKROMNÉ", "ROC_Tab12S", private_preforma, "tab12"},
        {6, "Command1", "Tab1 - Školy, internát školy", "ROC_Tab1", "", "tab1sp"},
        {6, "Command2", "Tab2 - Učebne, 2. zmena", "ROC_Tab2", "", "tab2sp"},
        {6, "Command3", "Tab3 - Triedy", "ROC_Tab3", "", "tab3sp"},
        {6, "Command4", "Tab4 - Žiaci, opakujúci, odborný výcvik, prax", "ROC_Tab4", "", "tab4sp"},
        {6, "Command5", "Tab5 - Novoprijatí, absolventi", "ROC_Tab5", "", "tab5sp"},
        {6, "Command6", "Tab6 - Žiaci podľa občianstva a národnosti", "ROC_Tab6", "", "tab6sp"},
        {6, "Command7", "Tab7 - Žiaci učiaci sa cudzí jazyk", "ROC_Tab7", "", "tab7sp"},
        {6, "Command8", "Tab8 - Zamestnanci a učitelia vo fyzických osobách", "ROC_Tab8", "",
         "tab8sp"},
        {6, "Command9", tab9 + "ŠTÁTNE", "ROC_Tab9V", state_preforma, "tab9sp"},
        {6, "Command10", tab9 + "CIRKEVNÉ", "ROC_Tab9C", church_preforma, "tab9sp"},
        {6, "Command11", tab9 + "SÚKROMNÉ", "ROC_Tab9S", private_preforma, "tab9sp"},
    };
    return all;
}

TableProcedures table_procedures() {
    TableProcedures out;
    using Run = bool (*)(data::Program&, const std::string&, const std::filesystem::path&);
    const std::pair<const std::vector<Table>*, Run> kinds[] = {{&regular_tables(), run_regular},
                                                               {&special_tables(), run_special}};
    // Each callable keeps its own copy of the table name and drops the founder condition, for
    // which these runners have no parameter.
    for (const auto& [tables, run] : kinds)
        for (const Table& table : *tables)
            out[table.procedure] = [name = table.procedure, run](
                                       data::Program& program, const std::filesystem::path& meno,
                                       const std::string&) { return run(program, name, meno); };
    const std::pair<const char*, FieldTable> field_tables[] = {
        {"tab9", FieldTable::tab9}, {"tab12", FieldTable::tab12}, {"tab9sp", FieldTable::tab9sp}};
    // Entered after the loop above, so a field table would replace an entry of the same name.
    // These callables do pass the founder condition on.
    for (const auto& [name, table] : field_tables)
        out[name] = [table](data::Program& program, const std::filesystem::path& meno,
                            const std::string& preforma) {
            return run_field_table(program, table, preforma, meno);
        };
    return out;
}

// The handlers hold `program` by reference, so it must outlive both pages. Each page widget must
// come without a layout, since Qt does not replace an existing one.
void build_pages(QWidget* page5, QWidget* page6, data::Program& program,
                 TableProcedures procedures) {
    std::vector<std::string> kinds, groups;
    for (const auto& k : kind_choices()) kinds.push_back(k.caption);
    for (const auto& g : special_groups()) groups.push_back(g.caption);
    const Page pages[] = {build_page(page5, title_5, "Optiongroup1", kinds),
                          build_page(page6, title_6, "Optiongroup2", groups)};

    // The marked option counts however it was marked: mouse, keyboard or an assistive tool.
    QObject::connect(pages[0].group, &QButtonGroup::idToggled, pages[0].widget,
                     [&program, group = pages[0].group](int id, bool marked) {
                         // Moving the mark from one option to another signals both buttons; only
                         // the newly marked one makes a choice.
                         if (!marked) return;
                         data::guarded(program, "vybrať druh škôl", [&] {
                             if (!choose_kind(program, kind_choices()[std::size_t(id - 1)]))
                                 unmark(group);
                         });
                     });
    QObject::connect(pages[1].group, &QButtonGroup::idToggled, pages[1].widget,
                     [&program, group = pages[1].group](int id, bool marked) {
                         if (!marked) return;
                         // Turns true only once choose_group has returned normally. Otherwise the
                         // mark is removed, because on page 6 the mark is what lets a table run.
                         bool built = false;
                         data::guarded(program, "vybrať skupinu škôl", [&] {
                             choose_group(program, special_groups()[std::size_t(id - 1)]);
                             built = true;
                         });
                         if (!built) unmark(group);
                     });

    // The parameter ends with this function, so the click handlers share ownership of one map
    // instead.
    auto shared = std::make_shared<TableProcedures>(std::move(procedures));
    int index[2] = {0, 0};
    for (const auto& b : yearbook_buttons()) {
        const Page& page = pages[b.page - 5];
        auto* grid = static_cast<QGridLayout*>(page.widget->layout()->itemAt(3)->layout());
        auto* button = new QPushButton(q(b.caption), page.widget);
        button->setObjectName(q(b.object));
        int& i = index[b.page - 5];
        // Fills columns of eight from the top: the tenth button of a page has i = 9 and lands in
        // row 1, column 1.
        grid->addWidget(button, i % 8, i / 8);
        ++i;
        // `page` is copied because `pages` is local to this function, while `b` refers into the
        // static button list.
        QObject::connect(button, &QPushButton::clicked, page.widget,
                         [&program, shared, page, &b] { run_button(program, *shared, page, b); });
    }
    for (const Page& page : pages) static_cast<QVBoxLayout*>(page.widget->layout())->addStretch();
}

}  // namespace yearbook
