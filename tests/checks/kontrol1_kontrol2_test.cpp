/*
 * Drives the window for one school and the batch window through their own widgets and compares
 * captions, shown rows and results. The fixture builds three schools in a folder; scripted
 * services answer the prompts and record messages and opened files. Hooks stand in for the checks
 * and note their arguments, while the lists of errors are really written and read back. In the
 * one-school window a row counts as chosen once the grid loses the focus, and the buttons work
 * with that choice. Both windows keep what is chosen in the shared values, where the tests set and
 * read it.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "app/datareg.h"
#include "checks/kontrol1.h"
#include "checks/kontrol2.h"
#include "outputs/dialog.h"
#include "vypis_fixture.h"

namespace {

using namespace vypis_test;
using platform::ui::ScriptedServices;

// One QApplication serves the whole process and has to exist before the first widget. It keeps
// referring to argc and argv, so these are static too and outlive it.
QApplication& application() {
    static int argc = 1;
    static char name[] = "checks_windows_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

std::vector<std::string> button_texts(QButtonGroup* group) {
    std::vector<std::string> out;
    // Ids run from 1 without a gap, and button() returns null for an unknown id, which ends the
    // loop; a gap would hide the buttons behind it.
    for (int id = 1; group->button(id); ++id)
        out.push_back(group->button(id)->text().toStdString());
    return out;
}

std::vector<std::string> label_texts(QWidget& window) {
    std::vector<std::string> out;
    for (auto* label : window.findChildren<QLabel*>()) out.push_back(label->text().toStdString());
    return out;
}

// Stands for the user leaving the widget. sendEvent delivers at once, so the handlers have
// finished on return and the event may live on the stack.
void lose_focus(QWidget* widget) {
    QFocusEvent event(QEvent::FocusOut);
    QApplication::sendEvent(widget, &event);
}

// Three schools in the stored order of bqn (district, code), two of them in Bratislava.
struct Windows : ::testing::Test {
    ListFolder f{"windows"};
    // The windows write the choices here, so a test can prepare an earlier choice and read the new
    // one after a click.
    data::WindowValues values;
    std::vector<std::string> chyby1_calls;
    std::vector<checks::BatchFilter> chyby2_calls;
    checks::CheckHooks hooks;

    void SetUp() override {
        application();
        // The stored order 5, 2, 1 differs from the order of the codes, so a sort by code can be
        // seen.
        f.registered("000000005", "101", {{"adrobe", "Bratislava"}});
        f.registered("000000002", "102", {{"adrobe", "Senec"}});
        f.registered("000000001", "201", {{"adrobe", "Trnava"}});
        for (const char* code : {"000000005", "000000002", "000000001"}) f.submitted(code);
        f.catalogue("I00001", "Zlý rok");
        // Returns true as a successful run would, and the window goes on to write its list; the
        // hook itself adds no errors.
        hooks.chyby1 = [this](data::Program&, const std::string& kodsko) {
            chyby1_calls.push_back(kodsko);
            return true;
        };
        hooks.chyby2 = [this](data::Program&, const checks::BatchFilter& filter) {
            chyby2_calls.push_back(filter);
            return true;
        };
        hooks.jednotka = [](data::Program&, const std::string&, const fs::path&) { return true; };
        hooks.bqn_order = app::bqn_order;
    }
};

TEST_F(Windows, OneSchoolWindowCaptionsHeadersAndOptions) {
    checks::Kontrol1 w(*f.program, values, hooks);
    EXPECT_EQ(w.windowTitle().toStdString(), "Kontrola údajov z jednotkových výkazov");
    EXPECT_EQ(w.objectName().toStdString(), "KONTROLY");
    EXPECT_TRUE(w.isModal());
    const char* headers[] = {"Kodsko", "Icrkoko", "Druhsk", "Vyujaz",
                             "Formaz", "Znazev",  "Adrobe", "Adruli"};
    for (int c = 0; c < 8; ++c) {
        auto* item = w.grid()->horizontalHeaderItem(c);
        EXPECT_EQ(item->text().toStdString(), headers[c]);
        // Columns 5 and 7 do not sort and have an empty tooltip; the others name the column in
        // capitals, as KODSKO for column 0.
        const bool sorts = c != 5 && c != 7;
        EXPECT_EQ(item->toolTip().toStdString(),
                  sorts ? "Zoradiť podľa " + QString(headers[c]).toUpper().toStdString() : "");
    }
    EXPECT_EQ(button_texts(w.kraj1()), checks::territory_buttons());
    EXPECT_EQ(checks::territory_buttons().at(6), "B. Bystrica");
    const auto labels = label_texts(w);
    for (const char* text :
         {"Záznamy môžete zoradiť kliknutím na tmavozelené záhlavie vybraného "
          "stĺpca",
          "Školu vyberte kliknutím do riadku, v ktorom sa škola nachádza", "Výber územia"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), text), labels.end()) << text;
    EXPECT_EQ(w.findChild<QPushButton*>("Vytlac")->text().toStdString(), "Vytlač výkaz");
}

// The grid shows all eight columns and fifteen rows, values without their padding, and nothing
// looks chosen until the user picks a row; the window can be made larger.
TEST_F(Windows, OneSchoolGridShowsEveryColumnAndNoChoice) {
    checks::Kontrol1 w(*f.program, values, hooks);
    // Widths and heights are final once the window is shown and its events are processed; measured
    // earlier, the comparisons below would mean nothing.
    w.show();
    QApplication::processEvents();
    auto* grid = w.grid();
    EXPECT_TRUE(grid->selectedItems().isEmpty());
    const int last = grid->columnCount() - 1;
    // The right edge of the last column but one has to leave room for the width of the last, or
    // the grid would need scrolling.
    EXPECT_LE(grid->columnViewportPosition(last - 1) + grid->columnWidth(last - 1),
              grid->viewport()->width() - grid->columnWidth(last));
    EXPECT_GE(grid->viewport()->height(), 15 * grid->rowHeight(0));
    EXPECT_EQ(grid->item(0, 6)->text().toStdString(), "Bratislava");
    EXPECT_TRUE(w.isSizeGripEnabled());
    EXPECT_GT(w.maximumWidth(), w.width());

    // Emits the header's signal as a click would. The current row and the selection are separate:
    // sorting makes row 0 current and still leaves nothing selected.
    grid->horizontalHeader()->sectionClicked(0);  // sorting moves to the first record only
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_TRUE(grid->selectedItems().isEmpty());
}

TEST_F(Windows, NoSchoolChosenStopsBothButtons) {
    checks::Kontrol1 w(*f.program, values, hooks);
    w.findChild<QPushButton*>("Skontroluj")->click();
    w.findChild<QPushButton*>("Vytlac")->click();
    EXPECT_EQ(f.ui.messages(),
              (std::vector<std::string>{outputs::no_school_chosen, outputs::no_school_chosen}));
    EXPECT_TRUE(chyby1_calls.empty());
    EXPECT_FALSE(w.reopen());
}

TEST_F(Windows, RegionFilterAndHeaderSort) {
    values.kraj1 = 3;  // an earlier choice: shown, but the grid opens over all of bqn
    checks::Kontrol1 w(*f.program, values, hooks);
    using Codes = std::vector<std::string>;
    EXPECT_EQ(w.shown_codes(), (Codes{"000000005", "000000002", "000000001"}));
    w.kraj1()->button(2)->click();
    EXPECT_EQ(values.kraj1, 2);
    EXPECT_EQ(w.shown_codes(), (Codes{"000000005", "000000002"}));
    w.grid()->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(w.shown_codes(), (Codes{"000000002", "000000005"}));
    EXPECT_EQ(w.grid()->currentRow(), 0);
    w.grid()->horizontalHeader()->sectionClicked(5);  // "Znazev" does not sort
    EXPECT_EQ(w.shown_codes(), (Codes{"000000002", "000000005"}));
    // Region 1 shows the whole list again, and the sort by code chosen before the change of region
    // still holds: 1, 2, 5.
    w.kraj1()->button(1)->click();
    EXPECT_EQ(w.shown_codes(), (Codes{"000000001", "000000002", "000000005"}));
}

TEST_F(Windows, LeavingTheGridChoosesTheSchoolAndSkontrolujChecksIt) {
    checks::Kontrol1 w(*f.program, values, hooks);
    // Row 1 of the stored order is 000000002. Losing the focus is what writes its code to values.
    w.grid()->setCurrentCell(1, 0);
    lose_focus(w.grid());
    EXPECT_EQ(values.kodsko, "000000002");
    w.kraj1()->button(3)->click();  // a region without that school keeps the choice
    EXPECT_EQ(values.kodsko, "000000002");

    // The answer is queued before the click, because the prompt comes up during it. The blanks
    // around the name are dropped, giving moje.xlsm.
    f.ui.prompt_answers = {"  moje  "};
    f.error("000000002", "I00001");  // the run itself is the hook's
    w.findChild<QPushButton*>("Skontroluj")->click();
    ASSERT_EQ(f.ui.events.front().kind, ScriptedServices::Event::Kind::Prompt);
    EXPECT_EQ(f.ui.events.front().default_text, "CH000000002");
    EXPECT_EQ(chyby1_calls, std::vector<std::string>{"000000002"});
    const fs::path meno = f.folder / "VYSTUPY" / "CHYBOVE" / "moje.xlsm";
    EXPECT_EQ(f.ui.shown(), std::vector<fs::path>{meno});
    EXPECT_EQ(sheet_rows(meno, 9).back()[2], "I00001");
    EXPECT_TRUE(w.reopen());
}

TEST_F(Windows, VytlacOffersTheReportName) {
    checks::Kontrol1 w(*f.program, values, hooks);
    lose_focus(w.grid());  // the first record is current
    w.findChild<QPushButton*>("Vytlac")->click();
    ASSERT_FALSE(f.ui.events.empty());
    EXPECT_EQ(f.ui.events.front().default_text, "J000000005");
    EXPECT_EQ(f.ui.messages().back(), "Nezadali ste žiadne meno súboru, nepracujem!");
}

TEST_F(Windows, BatchWindowCaptionsAndOptions) {
    checks::Kontrol2 w(*f.program, values, hooks);
    EXPECT_EQ(w.windowTitle().toStdString(), "Spoločná kontrola údajov");
    EXPECT_EQ(w.objectName().toStdString(), "KONTROLY");
    EXPECT_EQ(button_texts(w.group("kraj1")), checks::territory_buttons());
    EXPECT_EQ(
        button_texts(w.group("Druh1")),
        (std::vector<std::string>{"Všetky", "Gymnáziá a SŠŠ", "SOŠ", "Konzervy", "Špeciálne"}));
    EXPECT_EQ(button_texts(w.group("Zriad1")),
              (std::vector<std::string>{"Všetky", "Štátne", "Súkromné", "Cirkevné"}));
    EXPECT_EQ(button_texts(w.group("Kontrol1")),
              (std::vector<std::string>{"Kontrola úplná - údaje a chýbajúce školy",
                                        "Kontrola - len údaje", "Kontrola - len chýbajúce školy",
                                        "Počty viet"}));
    const auto labels = label_texts(w);
    for (const char* text : {"Zadajte kritériá pre výber škôl, ktoré sa majú skontrolovať",
                             "Územie", "Druh", "Zriaďovateľ", "Typ kontroly"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), text), labels.end()) << text;
}

// The check type chosen at the start (1) starts when clicked again; each type offers its name.
TEST_F(Windows, CheckTypeClicksStartTheirActions) {
    checks::Kontrol2 w(*f.program, values, hooks);
    w.group("kraj1")->button(2)->click();
    w.group("Zriad1")->button(2)->click();
    struct Case {
        int type;
        const char* meno1;
        // Calls of the batch hook so far, counted over the loop: types 1 and 2 run the check, 3
        // and 4 write their lists without it, so the count stays at 2.
        std::size_t runs;
    };
    const Case cases[] = {{1, "CHYBY", 1}, {2, "CHYBY", 2}, {3, "CHYBY", 2}, {4, "VETY1", 2}};
    for (const auto& c : cases) {
        // Old events go first; otherwise front() and shown() would still give the prompt and file
        // of the previous type.
        f.ui.events.clear();
        f.ui.prompt_answers = {std::string(" out") + std::to_string(c.type) + " "};
        w.group("Kontrol1")->button(c.type)->click();
        EXPECT_EQ(values.kontrol1, c.type);
        ASSERT_FALSE(f.ui.events.empty()) << c.type;
        EXPECT_EQ(f.ui.events.front().default_text, c.meno1) << c.type;
        EXPECT_EQ(chyby2_calls.size(), c.runs) << c.type;
        const fs::path meno = f.folder / ("out" + std::to_string(c.type) + ".xlsm");
        EXPECT_EQ(w.meno(), meno);
        EXPECT_EQ(f.ui.shown(), std::vector<fs::path>{meno}) << c.type;
    }
    EXPECT_EQ(chyby2_calls.front().kraj1, 2);
    EXPECT_EQ(chyby2_calls.front().zriad1, 2);
    EXPECT_EQ(sheet_rows(f.folder / "out3.xlsm", 11).at(0).at(0),
              "Výpis chýbajúcich škôl/ Kritériá výberu:");
    EXPECT_EQ(sheet_rows(f.folder / "out4.xlsm", 7).at(1).at(4), "Bratislava");
}

TEST_F(Windows, BatchCancelInTheNamePromptRunsNothing) {
    checks::Kontrol2 w(*f.program, values, hooks);
    // The name is asked for before the check runs, so an unanswered prompt stops it in time: no
    // hook call, just the message.
    w.group("Kontrol1")->button(2)->click();
    EXPECT_TRUE(chyby2_calls.empty());
    EXPECT_EQ(f.ui.messages(),
              std::vector<std::string>{"Nezadali ste žiadne meno súboru, nepracujem!"});
}

}  // namespace
