#include "checks/kontrol1.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "checks/vypis.h"
#include "data/failures.h"
#include "outputs/dialog.h"
#include "outputs/jednotka.h"
#include "platform/ui/widgets.h"

namespace checks {

namespace {

constexpr char show_schools[] = "zobraziť zoznam škôl";

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The grid's columns; a column with a tag sorts by the index tag of that name.
// The characters a column is made wide for: 0 as wide as its contents, -1 the rest of the grid.
struct GridColumn {
    const char* field;
    const char* header;
    bool sorts;
    int chars;
};
constexpr GridColumn grid_columns[] = {
    {"kodsko", "Kodsko", true, 0}, {"icrkoko", "Icrkoko", true, 0}, {"druhsk", "Druhsk", true, 0},
    {"vyujaz", "Vyujaz", true, 0}, {"formaz", "Formaz", true, 0},   {"znazev", "Znazev", false, 55},
    {"adrobe", "Adrobe", true, 0}, {"adruli", "Adruli", false, -1},
};
constexpr int name_column = 5;
constexpr int shown_rows = 15;

// Marked options stand out from the others.
constexpr char option_style[] =
    "QToolButton { padding: 3px 6px; border: 1px solid #8c8c8c; border-radius: 3px; "
    "background: #f4f4f4; }"
    "QToolButton:checked { background: #006400; color: white; border-color: #003200; }";

std::string sort_tooltip(const char* field) {
    std::string upper = field;
    // The cast keeps a negative char out of toupper, where it would be undefined behaviour. For
    // example, "kodsko" gives "Zoradiť podľa KODSKO".
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    return "Zoradiť podľa " + upper;
}

constexpr char no_school_code[] = " ";

bool no_school(const std::string& kodsko) {
    // The empty test must come first, since front() on an empty string is undefined. Only the
    // first character counts, so " " and " 12" both mean no school.
    return kodsko.empty() || kodsko.front() == ' ';
}

}  // namespace

// An entry's position fixes its option number, because the buttons are numbered from 1 in this
// order: "SR" is 1 and "B. Bystrica" is 7. Reordering the captions would make them select other
// filters.
const std::vector<std::string>& territory_buttons() {
    static const std::vector<std::string> buttons = {"SR",          "Bratislava", "Trnava",
                                                     "Trenčín",     "Nitra",      "Žilina",
                                                     "B. Bystrica", "Prešov",     "Košice"};
    return buttons;
}

void make_check_window(QDialog& window, const char* caption) {
    window.setObjectName("KONTROLY");
    window.setWindowTitle(QString::fromUtf8(caption));
    window.setModal(true);
    window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    window.setSizeGripEnabled(true);
    window.setStyleSheet(option_style);
}

Kontrol1::Kontrol1(data::Program& program, data::WindowValues& values, CheckHooks hooks,
                   QWidget* parent)
    : QDialog(parent), program_(program), values_(values), hooks_(std::move(hooks)) {
    if (!hooks_.jednotka) hooks_.jednotka = outputs::JEDNOTKA;
    make_check_window(*this, "Kontrola údajov z jednotkových výkazov");
    values_.kodsko = no_school_code;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(q("Záznamy môžete zoradiť kliknutím na tmavozelené záhlavie vybraného stĺpca")));

    grid_ = new QTableWidget(this);
    grid_->setObjectName("Grid1");
    grid_->setColumnCount(int(std::size(grid_columns)));
    for (int c = 0; c < grid_->columnCount(); ++c) {
        auto* header = new QTableWidgetItem(q(grid_columns[c].header));
        if (grid_columns[c].sorts) header->setToolTip(q(sort_tooltip(grid_columns[c].field)));
        grid_->setHorizontalHeaderItem(c, header);
        if (grid_columns[c].chars > 0)
            grid_->setColumnWidth(c, platform::ui::text_width(grid_, grid_columns[c].chars));
    }
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setSortingEnabled(false);
    grid_->horizontalHeader()->setSectionsClickable(true);
    grid_->horizontalHeader()->setStyleSheet(
        "QHeaderView::section { background-color: #006400; color: white; }");
    grid_->installEventFilter(this);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->setWordWrap(false);
    grid_->horizontalHeader()->setStretchLastSection(true);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { sort_by(column); });
    layout->addWidget(grid_);

    layout->addWidget(
        new QLabel(q("Školu vyberte kliknutím do riadku, v ktorom sa škola nachádza")));
    layout->addWidget(new QLabel(q("Výber územia")));
    auto* territory = new QHBoxLayout;
    kraj1_ = new QButtonGroup(this);
    kraj1_->setObjectName("kraj1");
    int id = 1;
    for (const auto& caption : territory_buttons()) {
        auto* button = new QToolButton(this);
        button->setText(q(caption));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::StrongFocus);
        button->installEventFilter(this);
        kraj1_->addButton(button, id++);
        territory->addWidget(button);
    }
    if (auto* chosen = kraj1_->button(values_.kraj1)) chosen->setChecked(true);
    connect(kraj1_, &QButtonGroup::idClicked, this, [this](int option) { filter_region(option); });
    layout->addLayout(territory);

    auto* buttons = new QHBoxLayout;
    auto* check = new QPushButton(q("Skontroluj"), this);
    check->setObjectName("Skontroluj");
    connect(check, &QPushButton::clicked, this, &Kontrol1::skontroluj);
    auto* print = new QPushButton(q("Vytlač výkaz"), this);
    print->setObjectName("Vytlac");
    connect(print, &QPushButton::clicked, this, &Kontrol1::vytlac);
    buttons->addWidget(check);
    buttons->addWidget(print);
    layout->addLayout(buttons);
    check->setFocus();

    // Each opening shows the whole of bqn in its stored order.
    data::guarded(program_, show_schools, [&] { fill_grid(); });
    size_grid();
}

// Wide enough for the eight columns and high enough for `shown_rows` rows; no row highlighted.
void Kontrol1::size_grid() {
    int width = grid_->verticalHeader()->width();
    for (int c = 0; c < grid_->columnCount(); ++c) {
        const int chars = grid_columns[c].chars;
        if (chars == 0) grid_->resizeColumnToContents(c);
        width += chars < 0 ? platform::ui::text_width(grid_, 30) : grid_->columnWidth(c);
    }
    const int height = grid_->horizontalHeader()->sizeHint().height() +
                       shown_rows * grid_->verticalHeader()->defaultSectionSize() +
                       2 * grid_->frameWidth();
    grid_->setMinimumSize(platform::ui::outer_width(grid_, width), height);
}

std::string Kontrol1::stored_code(int row) const {
    return grid_->item(row, 0)->data(Qt::UserRole).toString().toStdString();
}

std::vector<std::string> Kontrol1::shown_codes() const {
    std::vector<std::string> codes;
    for (int r = 0; r < grid_->rowCount(); ++r) codes.push_back(stored_code(r));
    return codes;
}

void Kontrol1::fill_grid() {
    std::string columns;
    for (const auto& c : grid_columns) {
        if (!columns.empty()) columns += ", ";
        columns += platform::table::sql_name(c.field);
    }
    Sql sql = Sql(fmt::format("SELECT {} FROM \"bqn\"", columns));
    if (shown_region_ > 1)
        sql += Sql(" WHERE ") + filter_condition(kraj_choice(shown_region_), "bqn");
    sql += Sql(" " + (order_.empty() ? std::string("ORDER BY \"bqn\".rowid") : order_));
    const auto rows = program_.workspace.query(sql);

    grid_->clearContents();
    grid_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < grid_->columnCount(); ++c) {
            const std::string value =
                platform::table::as_text(rows[std::size_t(r)][std::size_t(c)]);
            auto* item = new QTableWidgetItem(platform::ui::shown(value));
            item->setData(Qt::UserRole, q(value));
            if (c == name_column &&
                platform::ui::cut_in_column(grid_, item->text(), grid_->columnWidth(c)))
                item->setToolTip(item->text());
            grid_->setItem(r, c, item);
        }
    // The first record is current, but nothing looks chosen until the user picks a row.
    grid_->clearSelection();
    if (!rows.empty())
        grid_->selectionModel()->setCurrentIndex(
            grid_->model()->index(0, grid_->currentColumn() < 0 ? 0 : grid_->currentColumn()),
            QItemSelectionModel::NoUpdate);
}

void Kontrol1::sort_by(int column) {
    if (column < 0 || column >= int(std::size(grid_columns)) || !grid_columns[column].sorts ||
        !hooks_.bqn_order)
        return;
    auto order = hooks_.bqn_order(grid_columns[column].field);
    if (!order) return;
    order_ = *order;
    data::guarded(program_, show_schools, [&] { fill_grid(); });
}

void Kontrol1::filter_region(int option) {
    values_.kraj1 = option;
    shown_region_ = option;
    data::guarded(program_, show_schools, [&] { fill_grid(); });
}

bool Kontrol1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::FocusOut) {
        const int row = grid_->currentRow();
        if (row >= 0 && grid_->item(row, 0)) values_.kodsko = stored_code(row);
    }
    // The option group receiving the focus applies the filter of the current option again.
    if (event->type() == QEvent::FocusIn && kraj1_ &&
        kraj1_->buttons().contains(qobject_cast<QAbstractButton*>(watched)))
        filter_region(values_.kraj1);
    return QDialog::eventFilter(watched, event);
}

void Kontrol1::keyPressEvent(QKeyEvent* event) {
    // QDialog would reject the dialog on Escape, so the key is swallowed before the base class
    // sees it.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

void Kontrol1::skontroluj() {
    const std::string kodsko = values_.kodsko;
    if (no_school(kodsko)) {
        program_.ui.message(outputs::no_school_chosen);
        return;
    }
    meno1_ = "CH" + kodsko;
    auto file = outputs::ask_output_file(
        program_.ui, outputs::output_folder(program_.cesta4, "CHYBOVE"), meno1_);
    program_.dotaz = file.dotaz;
    if (!file.meno) return;

    // The window closes for the run; the list opens a new one-school window.
    hide();
    data::guarded(program_, fmt::format("skontrolovať školu {}", kodsko), [&] {
        if (hooks_.chyby1(program_, kodsko)) VYPIS1(program_, kodsko, *file.meno);
    });
    reopen_ = true;
    done(QDialog::Accepted);
}

void Kontrol1::vytlac() {
    if (no_school(values_.kodsko)) {
        program_.ui.message(outputs::no_school_chosen);
        return;
    }
    meno1_ = "J" + values_.kodsko;
    auto file = outputs::ask_output_file(
        program_.ui, outputs::output_folder(program_.cesta4, "JEDNOTKY"), meno1_);
    program_.dotaz = file.dotaz;
    if (!file.meno) return;
    data::guarded(program_, fmt::format("vytvoriť výkaz školy {}", values_.kodsko),
                  [&] { hooks_.jednotka(program_, values_.kodsko, *file.meno); });
}

void open_kontrol1(data::Program& program, data::WindowValues& values, QWidget* parent,
                   const CheckHooks& hooks) {
    for (;;) {
        // Each pass builds a new window, so the chosen school, sort order and filter start afresh,
        // while the region option survives in values. Closing by the close box leaves the reopen
        // flag false and ends the loop.
        Kontrol1 window(program, values, hooks, parent);
        window.exec();
        if (!window.reopen()) return;
    }
}

}  // namespace checks
