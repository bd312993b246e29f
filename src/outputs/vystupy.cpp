/*
 * Runs a modal dialog of six tabs in which the user picks school criteria, sees the schools they
 * give and starts output procedures. The constructor builds pages 1 to 4 and leaves 5 and 6 empty.
 * Leaving page 1 turns the selections into a Choice, whose result fills the overview lists and the
 * school tree, so page_changed does this before it prepares the page being entered. An output
 * button gathers an OutputRequest and calls the procedure held under its name. The steps share
 * program_, its workspace tables and values_.kodsko.
 */
#include "outputs/vystupy.h"

#include "data/failures.h"
#include "data/tables.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include <fmt/format.h>

#include "outputs/dialog.h"
#include "outputs/kriteria.h"
#include "platform/table/files.h"
#include "platform/ui/qt_services.h"
#include "platform/ui/widgets.h"

namespace outputs {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}
std::string s(const QString& text) {
    return text.toStdString();
}

const std::string overview_label = "Prehľad vybraných kritérií";
const std::string detailed_caption = "Podrobný výber";
const std::string all_groups_text = "Všetky";
const std::string question_text = "Chcete tlačiť aj jednotlivé odbory?";
constexpr char no_school_code[] = " ";  // `m.kodsko` when no school is chosen
constexpr int overview_chars = 32;      // the overview's rows, trimmed

const char* const page_captions[] = {"Výber kritérií",  "Sumárne a analytické",
                                     "Publikácie",      "Jednotkové",
                                     "Ročenka - bežné", "Ročenka - špeciálne"};
// Tab indexes count from 0, while page() and OutputButton::page count from 1: page 2 is index 1.
constexpr int page_2 = 1;
constexpr int page_3 = 2;
constexpr int page_4 = 3;

std::vector<std::string> selected_items(const QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) out.push_back(platform::ui::stored(list->item(i)));
    return out;
}

// The one-school page's columns: heading and the characters it is made wide for (0: as wide as
// its contents; -1: the rest of the list).
struct SchoolColumn {
    const char* heading;
    int chars;
};
// The order must match the QStringList built in fill_schools, since cells and headings are paired
// by position alone.
constexpr SchoolColumn school_columns[] = {
    {"Okres", 0}, {"Kód školy", 0}, {"Názov školy", 55}, {"Obec", 0}, {"Ulica", -1}};
constexpr int school_name = 2;

int selected_count(const QListWidget* list) {
    return static_cast<int>(list->selectedItems().size());
}

// dd.mm.yyyy; nothing for a text that is no date.
std::optional<std::chrono::year_month_day> parse_date(const std::string& text) {
    unsigned d = 0, m = 0;
    int y = 0;
    char tail = 0;
    // The %c catches leftovers: "05.03.2024" converts three fields and passes, "05.03.2024x"
    // converts four and is refused. An empty text converts none.
    if (std::sscanf(text.c_str(), "%2u.%2u.%4d%c", &d, &m, &y, &tail) != 3) return std::nullopt;
    std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{m},
                                     std::chrono::day{d}};
    // The pattern alone lets 31.02.2024 through; ok() refuses a day the month does not have.
    if (!date.ok()) return std::nullopt;
    return date;
}

}  // namespace

// The vector is static because the click handlers of pages 2 and 3 keep references to its entries
// while the window lives. ANALYT5 stands twice and learns its variant from integ, 1 or 0. Object
// names are unique only within a page: "Zostava2" is on both page 2 and page 3.
const std::vector<OutputButton>& output_buttons() {
    static const std::vector<OutputButton> all = {
        {2, "Sumárny výstup", "zostava1", true, -1, "SUM", "SUMARE", "SUMAR"},
        {2, "Základné údaje podľa jednotlivých škôl", "Zostava2", true, -1, "PREHLAD", "PREHLADY",
         "PREHLAD"},
        {2, "Počty žiakov, novo, abso podľa druhu, jazyka,  dĺžky a postihu odboru", "Command3",
         false, -1, "AN2a", "SUMARE", "ANALYT2"},
        {2, "Počty škôl podľa druhu, jazyka školy", "Command4", false, -1, "AN1", "SUMARE",
         "ANALYT1"},
        {2, "Počty žiakov, novo, abso podľa 5. pozície v kóde odboru a skupiny odborov", "Command5",
         false, -1, "AN2b", "SUMARE", "ANALYT3"},
        {2, "Počty žiakov, novo, abso podľa jednotlivých odborov", "Command6", false, -1, "AN2c",
         "SUMARE", "ANALYT4"},
        {2, "Počty individuálne integrovaných žiakov podľa druhu štúdia a postihnutia", "Command7",
         false, 1, "AN3a", "SUMARE", "ANALYT5"},
        {2,
         "Počty zaradených žiakov  s iným postihnutím než je postih v špeciálnej škole (triede)  "
         "podľa druhu štúdia a postihnutia",
         "Command8", false, 0, "AN3b", "SUMARE", "ANALYT5"},
        {2, "Počty opakujúcich žiakov podľa druhu štúdia", "Command9", false, -1, "AN3c", "SUMARE",
         "ANALYT6"},
        {2, "Počty  žiakov v odbornom výcviku, praxi podľa druhu štúdia", "Command10", false, -1,
         "AN4", "SUMARE", "ANALYT7"},
        {3, "Publikácia PREHĽAD škôl - odbory podľa škôl", "Zostava2", false, -1, "SIET",
         "PUBLIKACIE", "SIET"},
        {3, "Publikácia PREHĽAD odborov - školy podľa odborov", "Command1", false, -1, "ODBOR",
         "PUBLIKACIE", "SIET3"},
    };
    return all;
}

// beginReadArray gives 0 for an absent array, and a missing key reads as an empty string. endArray
// must close the array, or later reads from the same settings would stay inside it.
std::vector<Processor> load_processors(QSettings& settings) {
    std::vector<Processor> out;
    const int n = settings.beginReadArray("spracovatelia");
    for (int i = 0; i < n; ++i) {
        settings.setArrayIndex(i);
        out.push_back({s(settings.value("meno").toString()), s(settings.value("tel").toString()),
                       s(settings.value("mail").toString())});
    }
    settings.endArray();
    return out;
}

std::vector<Processor> load_processors() {
    return load_processors(*platform::ui::user_settings());
}

// The six pages are added before the build_page methods run, because those fetch their page by
// number. page_changed is connected last, so adding tabs does not trigger it; current_page_ starts
// at 0 to match. program_ and values_ are held by reference and must outlive the dialog.
Vystupy::Vystupy(data::Program& program, data::WindowValues& values,
                 std::vector<Processor> processors, Procedures procedures, QWidget* parent)
    : QDialog(parent),
      program_(program),
      values_(values),
      processors_(std::move(processors)),
      procedures_(std::move(procedures)) {
    setObjectName("VYSTUPY");
    setWindowTitle(q("Výstupné zostavy"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("PageFrame1");
    // A click on a page tab takes the focus, so a detailed list's focus loss comes first.
    tabs_->tabBar()->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(tabs_);
    for (int i = 0; i < 6; ++i) {
        auto* page = new QWidget(tabs_);
        page->setObjectName(QString("Page%1").arg(i + 1));
        tabs_->addTab(page, q(page_captions[i]));
    }
    build_page1();
    build_page2();
    build_page3();
    build_page4();
    tabs_->setCurrentIndex(0);
    connect(tabs_, &QTabWidget::currentChanged, this, &Vystupy::page_changed);
}

QWidget* Vystupy::page(int number) const {
    return tabs_->widget(number - 1);
}

// Ids follow the options given to add_group: 1 "Všetky", 2 "Denná", 3 "Externá". The first is
// checked from the start, so checkedId does not give -1.
int Vystupy::vyber1() const {
    return vyber1_->checkedId();
}
std::string Vystupy::vyber2() const {
    return s(vyber2_->currentText());
}
int Vystupy::vyber3() const {
    return vyber3_->checkedId();
}

void Vystupy::build_page1() {
    QWidget* page = this->page(1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(q("Zadajte kritériá pre výber škôl, ktoré sa majú napočítať")));
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    // Paired with criteria() by index, so these four lists must stand in the order of the
    // criteria.
    const std::array<const std::vector<std::string>*, criteria_count> detailed_items = {
        &values_.vybuz, &values_.vybdruh, &values_.vybzriad, &values_.vybjaz};
    for (std::size_t i = 0; i < criteria_count; ++i) {
        const Criterion& c = criteria()[i];
        const int col = static_cast<int>(i);
        auto& controls = criteria_[i];
        auto* label = new QLabel(q(c.label), page);
        label->setObjectName(QString("Label%1").arg(col + 1));
        controls.fixed = new QListWidget(page);
        controls.fixed->setObjectName(QString("List%1").arg(col + 1));
        platform::ui::add_items(controls.fixed, c.fixed_items);
        controls.check = new QCheckBox(q(detailed_caption), page);
        controls.check->setObjectName(QString("Check%1").arg(col + 1));
        controls.detailed = new QListWidget(page);
        controls.detailed->setObjectName(QString("List%1").arg(col + 5));
        platform::ui::add_items(controls.detailed, *detailed_items[i]);
        controls.detailed->setEnabled(false);
        controls.detailed->installEventFilter(this);
        for (auto* list : {controls.fixed, controls.detailed}) {
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
            platform::ui::fit_to_items(list);
        }
        const int width =
            std::max(controls.fixed->minimumWidth(), controls.detailed->minimumWidth());
        for (auto* list : {controls.fixed, controls.detailed}) list->setMinimumWidth(width);
        grid->addWidget(label, 0, col);
        grid->addWidget(controls.fixed, 1, col);
        grid->addWidget(controls.check, 2, col);
        grid->addWidget(controls.detailed, 3, col);
        // clicked is emitted for the user's action but not by setChecked, so set_detailed can set
        // the box without coming back here. update_page2 follows because unticking clears the
        // detailed selection, which may have been over the limit.
        connect(controls.check, &QCheckBox::clicked, this, [this, i](bool ticked) {
            set_detailed(i, ticked);
            update_page2();
        });
    }
    auto* clear = new QPushButton(q("Vyčistiť nastavené kritériá"), page);
    clear->setObjectName("Command1");
    connect(clear, &QPushButton::clicked, this, &Vystupy::clear_criteria);
    layout->addWidget(clear, 0, Qt::AlignLeft);
    layout->addWidget(new QLabel(
        q("Viacnásobný výber = súvislý  Shift + klik alebo prerušovaný Ctrl + klik"), page));
}

// The list is also remembered in overviews_, through which leave_page1 refills the copies on pages
// 2, 3 and 4 together.
QListWidget* Vystupy::add_overview(QWidget* page, QBoxLayout* layout) {
    layout->addWidget(new QLabel(q(overview_label), page));
    auto* list = new QListWidget(page);
    list->setObjectName("prehlad");
    list->setSelectionMode(QAbstractItemView::NoSelection);
    platform::ui::fit_to_items(list, overview_chars);
    layout->addWidget(list);
    overviews_.push_back(list);
    return list;
}

void Vystupy::build_page2() {
    QWidget* page = this->page(2);
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    layout->addLayout(left);

    auto* form = new QGridLayout;
    left->addLayout(form);
    form->addWidget(new QLabel(q("Meno spracovateľa"), page), 0, 0);
    menozam_ = new QComboBox(page);
    menozam_->setObjectName("menozam");
    menozam_->setEditable(true);
    menozam_->addItem(QString());
    for (const auto& p : processors_) menozam_->addItem(q(p.meno));
    // Set before processor_changed is connected; otherwise showing the remembered name would
    // overwrite program_.tel and program_.mail from the processor list, or empty them for an
    // unknown name.
    menozam_->setCurrentText(q(program_.menozam));
    form->addWidget(menozam_, 0, 1);
    menozam_->setMinimumWidth(platform::ui::text_width(menozam_, 28));
    auto add_box = [&](const char* name, const char* label, const std::string& value, int row) {
        auto* box = new QLineEdit(q(value), page);
        box->setObjectName(name);
        box->installEventFilter(this);
        auto* caption = new QLabel(q(label), page);
        caption->setBuddy(box);
        form->addWidget(caption, row, 0);
        form->addWidget(box, row, 1);
        return box;
    };
    tel_ = add_box("tel", "Telefón", program_.tel, 1);
    dat_ = add_box("dat", "Dátum", data::format_date(program_.dat), 2);
    mail_ = add_box("mail", "E-mail", program_.mail, 3);
    connect(menozam_, &QComboBox::currentTextChanged, this, &Vystupy::processor_changed);
    // textEdited reports the user's typing only, so the setText calls in processor_changed do not
    // come back through here.
    connect(tel_, &QLineEdit::textEdited, this, [this](const QString& t) { program_.tel = s(t); });
    connect(mail_, &QLineEdit::textEdited, this,
            [this](const QString& t) { program_.mail = s(t); });
    // program_.dat changes only for a valid date. The box is rewritten in either case, so
    // 31.02.2024 gives way to the last accepted date.
    connect(dat_, &QLineEdit::editingFinished, this, [this] {
        if (auto date = parse_date(s(dat_->text()))) program_.dat = *date;
        dat_->setText(q(data::format_date(program_.dat)));
    });
    add_overview(page, left);

    auto* buttons = new QVBoxLayout;
    layout->addLayout(buttons);
    for (const auto& b : output_buttons()) {
        if (b.page != 2 || !procedures_.count(b.procedure)) continue;
        auto* button = new QPushButton(q(b.caption), page);
        button->setObjectName(q(b.object));
        connect(button, &QPushButton::clicked, this, [this, &b] { run_output(b); });
        buttons->addWidget(button);
    }
    buttons->addStretch();
}

void Vystupy::build_page3() {
    QWidget* page = this->page(3);
    auto* layout = new QVBoxLayout(page);
    add_overview(page, layout);
    layout->addWidget(new QLabel(q("Výber formy štúdia a skupiny odborov"), page));

    // Numbers the buttons from 1, names them like vyber1_2 and checks the first. The ids are what
    // vyber1() and vyber3() return, so reordering the options changes what the procedures receive.
    auto add_group = [&](const char* name, std::initializer_list<const char*> options) {
        auto* group = new QButtonGroup(page);
        group->setObjectName(name);
        auto* row = new QHBoxLayout;
        int id = 1;
        for (const char* option : options) {
            auto* radio = new QRadioButton(QString::fromUtf8(option), page);
            radio->setObjectName(QString("%1_%2").arg(name).arg(id));
            group->addButton(radio, id++);
            row->addWidget(radio);
        }
        group->button(1)->setChecked(true);
        row->addStretch();
        layout->addLayout(row);
        return group;
    };
    vyber1_ = add_group("vyber1", {"Všetky", "Denná", "Externá"});
    vyber2_ = new QComboBox(page);
    vyber2_->setObjectName("vyber2");
    vyber2_->setEditable(true);
    vyber2_->setCurrentText(q(all_groups_text));
    layout->addWidget(vyber2_);
    vyber3_ = add_group("vyber3", {"Školy vrátane špeciálnych tried pri bežných školách",
                                   "Len špeciálne triedy pri bežných školách"});
    for (const auto& b : output_buttons()) {
        if (b.page != 3 || !procedures_.count(b.procedure)) continue;
        auto* button = new QPushButton(q(b.caption), page);
        button->setObjectName(q(b.object));
        connect(button, &QPushButton::clicked, this, [this, &b] { run_output(b); });
        layout->addWidget(button);
    }
    layout->addStretch();
}

void Vystupy::build_page4() {
    QWidget* page = this->page(4);
    auto* layout = new QVBoxLayout(page);
    add_overview(page, layout);
    skoly_ = new QTreeWidget(page);
    skoly_->setObjectName("skoly");
    QStringList headings;
    for (const auto& c : school_columns) headings << q(c.heading);
    skoly_->setHeaderLabels(headings);
    skoly_->header()->setStretchLastSection(true);
    skoly_->setRootIsDecorated(false);
    skoly_->setUniformRowHeights(true);
    skoly_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Keeps values_.kodsko in step with the tree. The code is read from Qt::UserRole, where
    // fill_schools puts it as it came, and not from the cell, whose text has gone through
    // platform::ui::shown.
    connect(skoly_, &QTreeWidget::itemSelectionChanged, this, [this] {
        auto items = skoly_->selectedItems();
        values_.kodsko =
            items.isEmpty() ? no_school_code : s(items.front()->data(0, Qt::UserRole).toString());
    });
    layout->addWidget(skoly_, 2);
    if (procedures_.count("JEDNOTKA")) {
        auto* button = new QPushButton(q("Vytlač výkaz"), page);
        button->setObjectName("Vytlac");
        connect(button, &QPushButton::clicked, this, &Vystupy::print_school);
        layout->addWidget(button, 0, Qt::AlignLeft);
    }
}

// Appends to the tree, so the caller has to clear it first, as leave_page1 does. The tree takes
// ownership of the items.
void Vystupy::fill_schools(const std::vector<SchoolRow>& schools) {
    QList<QTreeWidgetItem*> items;
    for (const auto& school : schools) {
        auto* item = new QTreeWidgetItem(
            QStringList{platform::ui::shown(school.icrkoko), platform::ui::shown(school.kodsko),
                        platform::ui::shown(school.znazev), platform::ui::shown(school.adrobe),
                        platform::ui::shown(school.adruli)});
        item->setData(0, Qt::UserRole, q(school.kodsko));
        items << item;
    }
    skoly_->addTopLevelItems(items);
    // Runs after the items are in, because resizeColumnToContents measures them. The name column
    // gets room for 55 characters; the column marked -1 is skipped, as the header stretches the
    // last section.
    for (int c = 0; c < int(std::size(school_columns)); ++c) {
        if (school_columns[c].chars == 0) skoly_->resizeColumnToContents(c);
        if (school_columns[c].chars > 0)
            skoly_->setColumnWidth(c, platform::ui::text_width(skoly_, school_columns[c].chars));
    }
    // A name wider than its column shows whole in its tooltip.
    for (auto* item : items)
        if (platform::ui::cut_in_column(skoly_, item->text(school_name),
                                        skoly_->columnWidth(school_name)))
            item->setToolTip(school_name, item->text(school_name));
}

// Clears the list going out of use, so the disabled one holds no selection. update_page2 relies on
// this: it counts the detailed lists without looking at the check box.
void Vystupy::set_detailed(std::size_t criterion, bool detailed) {
    auto& c = criteria_[criterion];
    c.check->setChecked(detailed);
    (detailed ? c.fixed : c.detailed)->clearSelection();
    c.fixed->setEnabled(!detailed);
    c.detailed->setEnabled(detailed);
}

// set_detailed(i, false) clears only the detailed list, so the fixed one is cleared here. The
// criteria stay empty until leave_page1 fills in a default.
void Vystupy::clear_criteria() {
    for (std::size_t i = 0; i < criteria_count; ++i) {
        criteria_[i].fixed->clearSelection();
        criteria_[i].detailed->clearSelection();
        set_detailed(i, false);
    }
    update_page2();
}

// Looks at all the detailed lists, so correcting one does not open page 2 while another is still
// over the limit. Exactly max_detailed_items is allowed.
void Vystupy::update_page2() {
    const bool over = std::any_of(criteria_.begin(), criteria_.end(), [](const auto& c) {
        return selected_count(c.detailed) > max_detailed_items;
    });
    tabs_->setTabEnabled(page_2, !over);
}

// Over the limit, the user gets this criterion's own message and page 2 is closed. Otherwise the
// state is worked out again, since this list may have been the last one over it.
void Vystupy::check_limit(std::size_t criterion) {
    if (selected_count(criteria_[criterion].detailed) > max_detailed_items) {
        program_.ui.message(criteria()[criterion].limit_message);
        tabs_->setTabEnabled(page_2, false);
        return;
    }
    update_page2();
}

bool Vystupy::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        for (std::size_t i = 0; i < criteria_count; ++i)
            if (watched == criteria_[i].detailed) check_limit(i);
    }
    if (event->type() == QEvent::FocusIn) {
        // Selects the whole text of a box that gets the focus. The call is queued because a mouse
        // press that brings the focus is handled afterwards and would drop the selection.
        for (QLineEdit* box : {tel_, dat_, mail_})
            if (watched == box)
                QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void Vystupy::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

// Runs on each change of the name, typing included. A listed name brings its phone and mail, the
// first match winning among duplicates; an unknown one empties both. An empty name counts as
// unknown even if an entry has an empty meno.
void Vystupy::processor_changed(const QString& name) {
    program_.menozam = s(name);
    auto found = std::find_if(processors_.begin(), processors_.end(),
                              [&](const Processor& p) { return p.meno == program_.menozam; });
    const bool known = !program_.menozam.empty() && found != processors_.end();
    program_.tel = known ? found->tel : std::string();
    program_.mail = known ? found->mail : std::string();
    tel_->setText(q(program_.tel));
    mail_->setText(q(program_.mail));
}

// currentChanged gives only the new index, so current_page_ remembers the old one. Going from page
// 1 straight to page 4 runs leave_page1 and then enter_page4: the tree is filled first, its
// selection reset afterwards.
void Vystupy::page_changed(int index) {
    const int previous = current_page_;
    current_page_ = index;
    if (previous == 0 && index != 0) leave_page1();
    if (index == page_3) enter_page3();
    if (index == page_4) enter_page4();
}

// Collects the selected values of each criterion from the list in use. With nothing selected it
// falls back to the first fixed item: if the box is ticked but no detailed row chosen, the box is
// unticked, fixed row 0 selected and that one value passed on. Each fixed list must therefore have
// at least one item.
void Vystupy::leave_page1() {
    Choice chosen;
    for (std::size_t i = 0; i < criteria_count; ++i) {
        auto& c = criteria_[i];
        QListWidget* in_use = c.check->isChecked() ? c.detailed : c.fixed;
        if (selected_count(in_use) == 0) {
            set_detailed(i, false);
            c.fixed->item(0)->setSelected(true);
            in_use = c.fixed;
        }
        chosen[i] = selected_items(in_use);
    }
    // Emptied ahead of the guarded step, so an exception in it does not leave the schools of the
    // previous choice on show.
    for (auto* list : overviews_) list->clear();
    skoly_->clear();
    data::guarded(program_, "vybrať školy podľa kritérií", [&] {
        Departure departure = leave_criteria_page(program_.workspace, chosen, program_.ui);
        for (auto* list : overviews_) platform::ui::add_items(list, departure.overview);
        fill_schools(departure.schools);
        write_tables(program_.workspace, program_.cesta, departure_tables);
    });
}

// Builds table pom10 and the vyber2_ box from the same rows, so the two agree. It runs on entry to
// page 3 and again after an output started there, which sets the box back to "Všetky".
void Vystupy::enter_page3() {
    data::guarded(program_, fmt::format("otvoriť stránku „{}“", page_captions[page_3]), [&] {
        auto& ws = program_.workspace;
        const std::string odborst = data::use_code_list(program_, data::CodeList::odborst);
        ws.create_table("pom10", {platform::table::FieldDef{"polozka", 'C', 50, 0}});
        // "Všetky" goes in ahead of the query, so it stays at index 0 whatever the sort gives;
        // setCurrentIndex(0) below counts on this.
        std::vector<platform::table::Row> rows = {{fit_width(all_groups_text, 50)}};
        for (const auto& r : ws.query(
                 platform::table::Sql("SELECT DISTINCT kod_s || ' ' || nazov_s FROM ") +
                 platform::table::name(odborst) + platform::table::Sql(" ORDER BY 1 COLLATE SK")))
            rows.push_back({fit_width(platform::table::as_text(r.at(0)), 50)});
        ws.insert("pom10", rows);
        write_tables(ws, program_.cesta, {"pom10"});
        vyber2_->clear();
        for (const auto& row : rows) vyber2_->addItem(q(std::get<std::string>(row.at(0))));
        vyber2_->setCurrentIndex(0);
    });
}

// The code is set directly because clearSelection emits nothing when no row is selected. A code
// that values_ already held when the window opened would otherwise stay.
void Vystupy::enter_page4() {
    skoly_->clearSelection();
    skoly_->setCurrentItem(nullptr);
    values_.kodsko = no_school_code;
}

// KRITERIA comes first, as its count decides whether to go on; the selection tables are written
// even when it is 0. With no school the user gets a message and is asked nothing. Only then come
// the yes/no question, for buttons that have one, and the choice of file.
void Vystupy::run_output(const OutputButton& button) {
    data::guarded(program_, fmt::format("vytvoriť výstup „{}“", button.caption), [&] {
        const std::int64_t pocet = KRITERIA(program_.workspace);
        write_tables(program_.workspace, program_.cesta, selection_tables);
        OutputRequest request;
        if (button.integ >= 0) request.integ = button.integ;
        if (pocet == 0) {
            program_.ui.message(no_school_message);
            return;
        }
        if (button.question) request.dotaz2 = program_.ui.ask_yes_no(question_text);
        auto file = ask_output_file(program_.ui, output_folder(program_.cesta4, button.subfolder),
                                    button.meno1);
        // Stored even when no file is chosen; the empty meno then ends the output before the
        // procedure is called.
        program_.dotaz = file.dotaz;
        if (!file.meno) return;
        request.meno = *file.meno;
        request.kodsko = values_.kodsko;
        request.vyber1 = vyber1();
        request.vyber2 = vyber2();
        request.vyber3 = vyber3();
        procedures_.at(button.procedure)(request);
    });
    // Stands outside the guarded step, so the page is also refreshed after an output that was
    // cancelled or found no school.
    if (button.page == 3) enter_page3();
}

// Works from values_.kodsko and does not run KRITERIA; the criteria matter only through the
// schools the tree offers. For code 1234 the name handed to ask_output_file is "J1234".
void Vystupy::print_school() {
    data::guarded(program_, fmt::format("vytvoriť výkaz školy {}", values_.kodsko), [&] {
        if (values_.kodsko == no_school_code) {
            program_.ui.message(no_school_chosen);
            return;
        }
        auto file = ask_output_file(program_.ui, output_folder(program_.cesta4, "JEDNOTKY"),
                                    "J" + values_.kodsko);
        program_.dotaz = file.dotaz;
        if (!file.meno) return;
        OutputRequest request;
        request.meno = *file.meno;
        request.kodsko = values_.kodsko;
        procedures_.at("JEDNOTKA")(request);
    });
}

}  // namespace outputs
