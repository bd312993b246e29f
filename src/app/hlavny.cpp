/*
 * Builds the main window from a static table of controls and turns its buttons into opened
 * windows. The constructor creates, places and connects the widgets; each command then resets the
 * shared `values_`, and `open` passes them by reference, with the program, to the window wired for
 * that command. The outputs command also fills its lists first. Escape and close requests are
 * swallowed, so the `koniec` button is what ends the dialog.
 */
#include "app/hlavny.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>

#include "app/lists.h"
#include "app/start.h"
#include "data/failures.h"

namespace app {

namespace {

struct Control {
    const char* name;
    const char* caption;
    const char* tip;     // tooltip and status-bar text; empty for none
    const char* status;  // status-bar text when it differs from the tooltip
    bool enabled;
    bool button;
    bool check = false;  // a check command: enabled by the user's setting alone
};

// In the order the window defines them.
constexpr Control controls[] = {
    {"Command3", "Zadanie kritérií a výstupné zostavy", "Tlač výstupov", nullptr, true, true},
    {"koniec", "Koniec", "Koniec", "Ukončenie aplikácie", true, true},
    {"Command1", "Kontrola jednotlivých výkazov", "", nullptr, false, true, true},
    {"Label1", "Kontroly", "", nullptr, true, false},
    {"Command2", "Spoločná dávková kontrola výkazov", "", nullptr, false, true, true},
    {"Label2", "Výstupy", "", nullptr, true, false},
};

// Where each control stands in the grid: row, column. Each heading stands over its commands,
// the line between the outputs and the checks.
constexpr int places[][2] = {{1, 0}, {6, 0}, {4, 0}, {3, 0}, {5, 0}, {0, 0}};
// `places` leaves row 2 free for the line and ends at row 6, so the status bar in row 7 stands
// below everything. A new control needs these rows moved as well.
constexpr int line_row = 2;
constexpr int status_row = 7;

}  // namespace

void placeholder_outputs(data::Program&, data::WindowValues&, QWidget* parent) {
    QDialog window(parent);
    window.setObjectName("VYSTUPY");
    window.setWindowTitle(QString::fromUtf8("Výstupné zostavy"));
    window.setModal(true);
    window.exec();
}

// A missing key reads as false, so without the setting the check commands stay disabled.
bool checks_enabled(QSettings& settings) {
    return settings.value("kontroly/povolene", false).toBool();
}

Hlavny::Hlavny(data::Program& program, Windows windows, bool checks_enabled)
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                           Qt::WindowMinimizeButtonHint),
      program_(program),
      windows_(std::move(windows)) {
    setObjectName("HLAVNY");
    setWindowTitle(QString::fromUtf8("Stredné školy - Trivelka"));
    setModal(true);

    auto* grid = new QGridLayout(this);
    QWidget* previous = nullptr;
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        const Control& c = controls[i];
        QWidget* widget = nullptr;
        if (c.button) {
            widget = new QPushButton(QString::fromUtf8(c.caption), this);
        } else {
            auto* label = new QLabel(QString::fromUtf8(c.caption), this);
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
            widget = label;
        }
        widget->setObjectName(c.name);
        widget->setToolTip(QString::fromUtf8(c.tip));
        // A null `status` falls back to the tooltip: `koniec` shows "Koniec" as its tooltip but
        // "Ukončenie aplikácie" in the status bar, while `Command3` shows "Tlač výstupov" in both.
        widget->setStatusTip(QString::fromUtf8(c.status ? c.status : c.tip));
        // `Command1` and `Command2` are false in the table and marked as checks, so the setting
        // alone decides them; the other controls are on whatever it says.
        widget->setEnabled(c.enabled || (c.check && checks_enabled));
        // `places` is read by the same index as `controls`; both arrays must keep the same order
        // and length.
        grid->addWidget(widget, places[i][0], places[i][1]);
        if (c.button) {
            // The Tab key follows the table, not the grid: `Command3`, `koniec`, `Command1`,
            // `Command2`.
            if (previous) setTabOrder(previous, widget);
            previous = widget;
        }
    }
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setLineWidth(3);
    grid->addWidget(line, line_row, 0);
    status_ = new QStatusBar(this);
    status_->setSizeGripEnabled(false);
    grid->addWidget(status_, status_row, 0);

    // Finds a button by the object name set from the table; a renamed row must be renamed here
    // too, or the lookup gives null.
    auto button = [this](const char* name) { return findChild<QPushButton*>(name); };
    connect(button("Command3"), &QPushButton::clicked, this, [this] { on_command3(); });
    connect(button("Command1"), &QPushButton::clicked, this, [this] { on_command1(); });
    connect(button("Command2"), &QPushButton::clicked, this, [this] { on_command2(); });
    // Calls `done` directly, because `reject` is overridden to do nothing.
    connect(button("koniec"), &QPushButton::clicked, this, [this] { QDialog::done(Accepted); });
}

void Hlavny::reject() {}

void Hlavny::closeEvent(QCloseEvent* event) {
    event->ignore();
}

bool Hlavny::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // The tip is empty when the pointer leaves a widget, which clears the bar.
        status_->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

void Hlavny::open(const Opener& opener) {
    // An empty opener is passed over, so a check command without a wired window does nothing.
    if (opener) opener(program_, values_, this);
}

// Each command starts from fresh window values: no school chosen (`kodsko` one blank) and the
// check options `kraj1`, `druh1`, `zriad1`, `kontrol1` at 1.
void Hlavny::on_command3() {
    values_ = data::WindowValues{};
    try {
        // Runs before the window opens, since that window receives the filled lists in `values_`.
        // On failure the message is shown and the main window stays usable.
        build_lists(program_, values_);
    } catch (const std::exception& error) {
        program_.ui.message(data::step_failure(program_, "otvoriť výstupné zostavy", error));
        return;
    }
    open(windows_.vystupy);
}

void Hlavny::on_command1() {
    values_ = data::WindowValues{};
    open(windows_.kontrol1);
}

void Hlavny::on_command2() {
    values_ = data::WindowValues{};
    open(windows_.kontrol2);
}

}  // namespace app
