/*
 * Drives the window Vystupy through its real Qt widgets and checks what it shows, writes to the
 * workspace and passes to its output procedures. The fixture builds a Program on a temporary
 * folder. Its ScriptedServices supplies the answers to questions and prompts and logs each event,
 * while recording lambdas take the place of the real procedures. A test adjusts `values` if it
 * needs to, calls open(), then changes tabs, clicks or selects. Leaving the criteria tab is the
 * step that fills the selection tables, the overviews and the school list. Pages are numbered from
 * 1 in page() and find(), tabs from 0, so page 2 is tab 1.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QTreeWidget>

#include <fmt/format.h>
#include <filesystem>

#include "outputs/kriteria.h"
#include "outputs/vystupy.h"
#include "platform/ui/widgets.h"
#include "unique_folder.h"

namespace {

namespace fs = std::filesystem;
using outputs::OutputRequest;
using outputs::Vystupy;
using platform::table::FieldDef;
using platform::table::Row;
using platform::ui::ScriptedServices;

// QApplication keeps a reference to argc and uses argv for as long as it lives, so both are static
// like the object itself. It is built on the first call, and later tests get the same one, since a
// process may hold just one. It has to exist before a widget is made.
QApplication& application() {
    static int argc = 1;
    static char name[] = "vystupy_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Handed to Program as its clock, so that the date box has a known text, 15.09.2024, whatever day
// the tests run.
std::chrono::year_month_day fixed_day() {
    using namespace std::chrono;
    return year{2024} / September / day{15};
}

// Twenty districts in the data, three schools in the Bratislava region, none in Žilina.
struct WindowFixture : ::testing::Test {
    fs::path folder = sk_test::unique_folder("vystupy_test");
    ScriptedServices ui;
    // A pointer, because Program is built in SetUp, once the output folders exist.
    std::unique_ptr<data::Program> program;
    // The window works on this very object: selecting a school is read back from `values.kodsko`.
    // It therefore has to outlive the window, which it does, as windows are locals of the tests.
    data::WindowValues values;
    std::vector<OutputRequest> sumar_calls, jednotka_calls;

    void SetUp() override {
        application();
        fs::create_directories(folder / "VYSTUPY" / "SUMARE");
        fs::create_directories(folder / "VYSTUPY" / "JEDNOTKY");
        program = std::make_unique<data::Program>(folder, ui, fixed_day);
        auto& ws = program->workspace;
        ws.create_table("bqn", {{"kodsko", 'C', 9, 0},
                                {"icrkoko", 'C', 3, 0},
                                {"druhsk", 'C', 3, 0},
                                {"formaz", 'C', 3, 0},
                                {"vyujaz", 'C', 3, 0},
                                {"znazev", 'C', 10, 0},
                                {"adrobe", 'C', 10, 0},
                                {"adruli", 'C', 10, 0}});
        // The first digit of icrkoko ties a school to its region: 101, 102 and 103 answer to
        // "1xx", 205 to "2xx", and nothing here to "5xx". Texts carry their padding, so S1 is
        // stored as nine characters, and comparisons with stored keys must include the blanks.
        ws.insert("bqn", {{"S1       ", "101", "321", "801", "201", "A", "Bratislava", "B"},
                          {"S2       ", "102", "431", "721", "201", "B", "Bratislava", "A"},
                          {"S3       ", "103", "431", "999", "301", "C", "Malacky   ", "C"},
                          {"S4       ", "205", "331", "801", "201", "D", "Trnava    ", "D"}});
        ws.create_table("ciselnik_odborst", {{"kod_s", 'C', 2, 0}, {"nazov_s", 'C', 12, 0}});
        // Code 23 stands here twice and before 11, so the field group list can be seen to come out
        // sorted and without duplicates.
        ws.insert("ciselnik_odborst",
                  {{"23", "Strojníctvo "}, {"11", "Fyzika      "}, {"23", "Strojníctvo "}});
        // Gives "101 Okres 1" to "120 Okres 20". More than 15 are needed to go over the selection
        // limit.
        for (int i = 1; i <= 20; ++i)
            values.vybuz.push_back(fmt::format("{:03} Okres {}", 100 + i, i));
        values.vybdruh = {"321 Gymnázium", "431 SOŠ"};
    }
    void TearDown() override { fs::remove_all(folder); }

    // Registers two procedures, SUMAR and JEDNOTKA; this decides which output buttons the window
    // shows. The lambdas store into the fixture through `this`, so the window must not outlive it.
    // Changes to `values` that the window should start with belong before this call.
    std::unique_ptr<Vystupy> open(std::vector<outputs::Processor> processors = {}) {
        outputs::Procedures procedures = {
            {"SUMAR", [this](const OutputRequest& r) { sumar_calls.push_back(r); }},
            {"JEDNOTKA", [this](const OutputRequest& r) { jednotka_calls.push_back(r); }},
        };
        return std::make_unique<Vystupy>(*program, values, std::move(processors), procedures);
    }

    // Searches below one page, not the whole window, because names such as "prehlad" and "tel"
    // recur on several pages. The check is an EXPECT since ASSERT needs a function returning void;
    // a missing control is reported by name and null is returned.
    template <class T>
    static T* find(Vystupy& w, int page, const char* name) {
        auto* found = w.page(page)->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Sends the event straight to the widget, so the handler runs before this returns and the test
    // needs neither a visible window nor real keyboard focus.
    static void lose_focus(QWidget* widget) {
        QFocusEvent event(QEvent::FocusOut);
        QApplication::sendEvent(widget, &event);
    }

    // Selects exactly the first `count` items, dropping any earlier selection. `count` must not
    // exceed the length of the list, because item() gives null past the end.
    static void select(QListWidget* list, int count) {
        list->clearSelection();
        for (int i = 0; i < count; ++i) list->item(i)->setSelected(true);
    }

    // Returns the first field of each record in the order of insertion. The padding stays, so
    // expected texts are built with fit_width().
    std::vector<std::string> column(const std::string& table) {
        std::vector<std::string> out;
        for (const Row& r : program->workspace.query("SELECT * FROM " + table + " ORDER BY rowid"))
            out.push_back(platform::table::as_text(r.at(0)));
        return out;
    }
};

TEST_F(WindowFixture, CaptionsAndControls) {
    auto w = open();
    EXPECT_EQ(w->objectName(), "VYSTUPY");
    EXPECT_EQ(w->windowTitle(), "Výstupné zostavy");
    EXPECT_TRUE(w->isModal());
    const QStringList captions = {"Výber kritérií", "Sumárne a analytické", "Publikácie",
                                  "Jednotkové",     "Ročenka - bežné",      "Ročenka - špeciálne"};
    ASSERT_EQ(w->pages()->count(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w->pages()->tabText(i), captions[i]);
    EXPECT_EQ(w->pages()->currentIndex(), 0);

    // Check N governs a pair of lists: List N with the broad groups and List N+4 with the detailed
    // items. Unticked, the broad list is enabled and the detailed one is not; Check1 thus switches
    // between List1 and List5.
    for (int i = 1; i <= 4; ++i) {
        auto* check = find<QCheckBox>(*w, 1, qPrintable(QString("Check%1").arg(i)));
        EXPECT_EQ(check->text(), "Podrobný výber");
        EXPECT_FALSE(check->isChecked());
        EXPECT_TRUE(find<QListWidget>(*w, 1, qPrintable(QString("List%1").arg(i)))->isEnabled());
        EXPECT_FALSE(
            find<QListWidget>(*w, 1, qPrintable(QString("List%1").arg(i + 4)))->isEnabled());
    }
    EXPECT_EQ(find<QListWidget>(*w, 1, "List3")->item(3)->text(), "3xx Cirkevné");
    EXPECT_EQ(find<QListWidget>(*w, 1, "List5")->count(), 20);
    EXPECT_EQ(find<QPushButton>(*w, 1, "Command1")->text(), "Vyčistiť nastavené kritériá");

    // Only buttons whose procedure exists are shown.
    EXPECT_EQ(find<QPushButton>(*w, 2, "zostava1")->text(), "Sumárny výstup");
    EXPECT_EQ(w->page(2)->findChild<QPushButton*>("Zostava2"), nullptr);
    EXPECT_EQ(w->page(3)->findChild<QPushButton*>("Command1"), nullptr);
    EXPECT_EQ(find<QPushButton>(*w, 4, "Vytlac")->text(), "Vytlač výkaz");
    EXPECT_EQ(find<QLineEdit>(*w, 2, "dat")->text(), "15.09.2024");
}

TEST_F(WindowFixture, FifteenItemLimitDisablesPage2) {
    auto w = open();
    auto* list5 = find<QListWidget>(*w, 1, "List5");
    auto* list6 = find<QListWidget>(*w, 1, "List6");
    // click() emits clicked as a user's press does, while setChecked() would emit toggled alone.
    find<QCheckBox>(*w, 1, "Check1")->click();
    find<QCheckBox>(*w, 1, "Check2")->click();
    EXPECT_TRUE(list5->isEnabled());
    const std::string message =
        "Vybrali ste viac ako 15 položiek v kritériu Územie! Max počet položiek je 15.";

    // Exactly 15 is still allowed: no message, and page 2 stays enabled.
    select(list5, 15);
    lose_focus(list5);
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_TRUE(w->pages()->isTabEnabled(1));

    // 16 is the first count over the limit. It gives one message and disables tab 1, which is page
    // 2.
    select(list5, 16);
    lose_focus(list5);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{message});
    EXPECT_FALSE(w->pages()->isTabEnabled(1));

    // `values.vybdruh` supplies two kinds, so 2 is as many as select() can take from this list.
    select(list6, 2);  // another list within the limit keeps page 2 disabled
    lose_focus(list6);
    EXPECT_FALSE(w->pages()->isTabEnabled(1));
    EXPECT_TRUE(w->pages()->isTabEnabled(2));

    find<QPushButton>(*w, 1, "Command1")->click();  // clearing computes it again
    EXPECT_TRUE(w->pages()->isTabEnabled(1));
    EXPECT_FALSE(find<QCheckBox>(*w, 1, "Check1")->isChecked());
    EXPECT_FALSE(list5->isEnabled());
    EXPECT_TRUE(find<QListWidget>(*w, 1, "List1")->isEnabled());
    EXPECT_TRUE(list5->selectedItems().isEmpty());

    // Goes over the limit once more, this time to see that unticking the box lifts the block just
    // as the clearing button did.
    find<QCheckBox>(*w, 1, "Check1")->click();
    select(list5, 16);
    lose_focus(list5);
    EXPECT_FALSE(w->pages()->isTabEnabled(1));
    find<QCheckBox>(*w, 1, "Check1")->click();  // unticking empties the list
    EXPECT_TRUE(w->pages()->isTabEnabled(1));
}

// Code-list items come padded to their field's width: shown trimmed and whole, written as stored.
TEST_F(WindowFixture, PaddedListItemsShowTrimmedAndWhole) {
    // This text has 36 characters, one more than the width of 35 used for pom12 below. The list
    // must show it whole even though the stored field has no room for its last character.
    const std::string long_kind = "323 Gymnázium s bilingválnym štúdiom";
    values.vybdruh = {outputs::fit_width(long_kind, 64), outputs::fit_width("431 SOŠ", 64)};
    auto w = open();
    // The scroll bar check needs a shown and laid out window: isVisible() is false for any child
    // of a hidden window, so without these two lines it would pass whatever the width of the
    // texts.
    w->show();
    QApplication::processEvents();
    for (int n = 1; n <= 8; ++n) {
        auto* list = find<QListWidget>(*w, 1, ("List" + std::to_string(n)).c_str());
        for (int i = 0; i < list->count(); ++i)
            EXPECT_FALSE(list->item(i)->text().endsWith(' ')) << n << ": " << i;
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << n;
    }
    EXPECT_EQ(find<QListWidget>(*w, 1, "List6")->item(0)->text().toStdString(), long_kind);

    find<QCheckBox>(*w, 1, "Check2")->click();
    find<QListWidget>(*w, 1, "List6")->item(0)->setSelected(true);
    // Leaving the criteria page writes the choice to pom12.
    w->pages()->setCurrentIndex(1);
    EXPECT_EQ(column("pom12"), std::vector<std::string>{outputs::fit_width(long_kind, 35)});

    // The processor block's three fields carry their labels.
    const std::pair<const char*, const char*> fields[] = {
        {"tel", "Telefón"}, {"dat", "Dátum"}, {"mail", "E-mail"}};
    for (auto [name, caption] : fields) {
        auto* box = find<QLineEdit>(*w, 2, name);
        const auto labels = w->page(2)->findChildren<QLabel*>();
        // The label is found through its buddy, the box it belongs to, which also proves that the
        // two are linked and not merely placed side by side.
        auto label = std::find_if(labels.begin(), labels.end(),
                                  [&](QLabel* l) { return l->buddy() == box; });
        // Must stop the test here, as the next line dereferences the iterator.
        ASSERT_NE(label, labels.end()) << name;
        EXPECT_EQ((*label)->text().toStdString(), caption);
    }
}

TEST_F(WindowFixture, LeavingCriteriaPageWritesTablesAndLists) {
    auto w = open();
    auto* list1 = find<QListWidget>(*w, 1, "List1");
    list1->item(1)->setSelected(true);          // 1xx Bratislavský kraj
    find<QCheckBox>(*w, 1, "Check2")->click();  // ticked, nothing chosen
    // Goes from page 1 straight to page 4; the results on pages 2 and 3 are checked below without
    // those pages having been opened.
    w->pages()->setCurrentIndex(3);

    EXPECT_EQ(column("pom11"),
              std::vector<std::string>{outputs::fit_width("1xx Bratislavský kraj", 25)});
    // A ticked box with no item chosen falls back to "0xx Všetky". The stored widths differ, 25
    // for pom11 and 35 for pom12, and the blanks count in the comparison.
    EXPECT_EQ(column("pom12"), std::vector<std::string>{outputs::fit_width("0xx Všetky", 35)});
    EXPECT_FALSE(find<QCheckBox>(*w, 1, "Check2")->isChecked());  // fallback seen on return
    EXPECT_TRUE(find<QListWidget>(*w, 1, "List2")->item(0)->isSelected());
    EXPECT_FALSE(find<QListWidget>(*w, 1, "List6")->isEnabled());

    for (int page : {2, 3, 4}) {
        auto* overview = find<QListWidget>(*w, page, "prehlad");
        ASSERT_EQ(overview->count(), 11);
        // Shown without the blanks that pad the stored row.
        EXPECT_EQ(overview->item(0)->text().toStdString(), ">>>   Územie");
        // The item's shown text is trimmed, while stored() gives back the row in its full width of
        // 35.
        EXPECT_EQ(platform::ui::stored(overview->item(0)), outputs::fit_width(">>>   Územie", 35));
    }
    auto* skoly = find<QTreeWidget>(*w, 4, "skoly");
    // S1, S2 and S3 have a code starting with 1; S4 has 205 and drops out.
    ASSERT_EQ(skoly->topLevelItemCount(), 3);
    EXPECT_EQ(skoly->topLevelItem(0)->text(1), "S1");
    // Column 1 shows the trimmed key, but the nine-character key is kept under UserRole in column
    // 0, in the form the tables hold it.
    EXPECT_EQ(skoly->topLevelItem(0)->data(0, Qt::UserRole).toString(), "S1       ");
    EXPECT_EQ(skoly->topLevelItem(2)->text(3), "Malacky");
    ASSERT_EQ(skoly->columnCount(), 5);
    EXPECT_FALSE(skoly->isHeaderHidden());
    for (int c = 0; c < 5; ++c) EXPECT_FALSE(skoly->headerItem()->text(c).isEmpty()) << c;
    for (const auto& table : outputs::departure_tables)
        EXPECT_TRUE(fs::exists(folder / (table + ".dbf"))) << table;
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(WindowFixture, NoSchoolMessageOnceAndThePageStillChanges) {
    auto w = open();
    find<QListWidget>(*w, 1, "List1")->item(5)->setSelected(true);  // 5xx Žilinský kraj
    // No school has a code starting with 5, so this departure finds none. The message must come
    // once, and the change of page is not held back.
    w->pages()->setCurrentIndex(4);                                 // a yearbook page
    EXPECT_EQ(w->pages()->currentIndex(), 4);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{outputs::no_school_message});
    EXPECT_EQ(find<QTreeWidget>(*w, 4, "skoly")->topLevelItemCount(), 0);
    EXPECT_EQ(find<QListWidget>(*w, 2, "prehlad")->count(), 11);

    w->pages()->setCurrentIndex(1);  // not from page 1: no departure
    // Emptied so that the counts below cover the click alone, not the message from the departure.
    ui.events.clear();
    find<QPushButton>(*w, 2, "zostava1")->click();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{outputs::no_school_message});
    // Counts events of every kind, because messages() would not reveal a question or a prompt.
    EXPECT_EQ(ui.events.size(), 1u);  // neither the question nor the prompt
    EXPECT_TRUE(sumar_calls.empty());
}

TEST_F(WindowFixture, SummaryButtonAsksThenCallsItsProcedure) {
    auto w = open();
    w->pages()->setCurrentIndex(1);
    auto* button = find<QPushButton>(*w, 2, "zostava1");

    // Answers are used up in order, one of each per click: the first click gets Yes and the name
    // X, the second No and the cancelled prompt.
    ui.yes_no_answers = {true, false};
    ui.prompt_answers = {"  X  ", ""};
    button->click();
    button->click();  // No, then Cancel: nothing made
    ASSERT_EQ(sumar_calls.size(), 1u);
    // The blanks around the typed name are dropped and the extension is added: "  X  " becomes
    // X.xlsm in the SUMARE folder.
    EXPECT_EQ(sumar_calls[0].meno, folder / "VYSTUPY" / "SUMARE" / "X.xlsm");
    EXPECT_TRUE(sumar_calls[0].dotaz2);
    EXPECT_EQ(program->dotaz, "");

    using Kind = ScriptedServices::Event::Kind;
    std::vector<Kind> kinds;
    for (const auto& e : ui.events) kinds.push_back(e.kind);
    // Both clicks ask and then prompt; the closing message belongs to the second, where no name
    // was given.
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Question, Kind::Prompt, Kind::Question, Kind::Prompt,
                                        Kind::Message}));
    EXPECT_EQ(ui.events[0].text, "Chcete tlačiť aj jednotlivé odbory?");
    EXPECT_EQ(ui.events[1].default_text, "SUM");
    EXPECT_EQ(ui.messages().back(), "Nezadali ste žiadne meno súboru, nepracujem!");
    // Nothing was chosen on the criteria page, so pom holds all four schools of the fixture.
    EXPECT_EQ(program->workspace.count("pom"), 4);
}

TEST_F(WindowFixture, ProcessorFillsTelephoneAndMail) {
    auto ini = folder / "settings.ini";
    {
        // Lives in a block of its own so that its destructor writes the file before the second
        // QSettings reads it.
        QSettings settings(QString::fromStdString(ini.string()), QSettings::IniFormat);
        settings.beginWriteArray("spracovatelia");
        settings.setArrayIndex(0);
        settings.setValue("meno", QString("Jana Nová"));
        settings.setValue("tel", "02/123");
        settings.setValue("mail", "jana@example.sk");
        settings.setArrayIndex(1);
        settings.setValue("meno", "Peter");
        settings.endArray();
    }
    QSettings settings(QString::fromStdString(ini.string()), QSettings::IniFormat);
    auto processors = outputs::load_processors(settings);
    ASSERT_EQ(processors.size(), 2u);
    EXPECT_EQ(processors[1], (outputs::Processor{"Peter", "", ""}));

    auto w = open(processors);
    auto* combo = find<QComboBox>(*w, 2, "menozam");
    // Two processors and a blank entry in front, so index 1 below is the first processor.
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "");
    combo->setCurrentIndex(1);
    EXPECT_EQ(program->menozam, "Jana Nová");
    EXPECT_EQ(program->tel, "02/123");
    EXPECT_EQ(find<QLineEdit>(*w, 2, "mail")->text(), "jana@example.sk");
    // A name that is not in the list is accepted, but the telephone and mail of the previous
    // choice must not stay with it.
    combo->setEditText("Niekto iný");  // typed by hand
    EXPECT_EQ(program->menozam, "Niekto iný");
    EXPECT_EQ(program->tel, "");
    EXPECT_EQ(find<QLineEdit>(*w, 2, "tel")->text(), "");
    EXPECT_EQ(program->mail, "");

    // Name, telephone and mail are kept in Program, not in the window, so a second window starts
    // with the name typed in the first.
    w.reset();  // the values outlive the window
    auto again = open(processors);
    EXPECT_EQ(find<QComboBox>(*again, 2, "menozam")->currentText(), "Niekto iný");
}

TEST_F(WindowFixture, PublicationsPageRefillsFieldGroupsOnEveryEntry) {
    auto w = open();
    auto* vyber2 = find<QComboBox>(*w, 3, "vyber2");
    // The second round enters the page again from the criteria page, which shows that refilling
    // does not depend on a first visit.
    for (int round = 0; round < 2; ++round) {
        w->pages()->setCurrentIndex(2);
        // Moves off the first entry, so that index 0 after coming back proves a reset.
        vyber2->setCurrentIndex(1);
        w->pages()->setCurrentIndex(3);
        w->pages()->setCurrentIndex(2);
        // Still three after another entry: the list is cleared before it is filled, not added to.
        ASSERT_EQ(vyber2->count(), 3);
        EXPECT_EQ(vyber2->itemText(0).trimmed(), "Všetky");
        // Each group appears once and in order of its code, although 23 was stored first and
        // twice.
        EXPECT_EQ(vyber2->itemText(1).trimmed(), "11 Fyzika");
        EXPECT_EQ(vyber2->itemText(2).trimmed(), "23 Strojníctvo");
        EXPECT_EQ(vyber2->currentIndex(), 0);
        w->pages()->setCurrentIndex(0);
    }
    EXPECT_EQ(w->vyber1(), 1);
    EXPECT_EQ(w->vyber3(), 1);
    EXPECT_EQ(program->workspace.fields("pom10"), (std::vector<FieldDef>{{"polozka", 'C', 50, 0}}));
}

TEST_F(WindowFixture, OneSchoolPage) {
    auto w = open();
    w->pages()->setCurrentIndex(3);
    auto* print = find<QPushButton>(*w, 4, "Vytlac");
    print->click();
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"Nebola vybraná žiadna škola"});

    auto* skoly = find<QTreeWidget>(*w, 4, "skoly");
    // With no criteria chosen the list holds all four schools, so index 3 is S4.
    skoly->topLevelItem(3)->setSelected(true);
    EXPECT_EQ(values.kodsko, "S4       ");
    // The prompt now returns its own default, "JS4" with the padding of the key. The file name
    // below shows that the blanks are trimmed before the extension is added.
    ui.accept_prompt_defaults = true;
    print->click();
    ASSERT_EQ(jednotka_calls.size(), 1u);
    EXPECT_EQ(jednotka_calls[0].kodsko, "S4       ");
    EXPECT_EQ(jednotka_calls[0].meno, folder / "VYSTUPY" / "JEDNOTKY" / "JS4.xlsm");
    EXPECT_EQ(ui.events.back().default_text, "JS4       ");

    // Going back to page 1 and leaving it again refills the list. The selection is lost, and
    // kodsko becomes a single blank, not a key of nine characters.
    w->pages()->setCurrentIndex(0);
    w->pages()->setCurrentIndex(3);  // the choice is gone
    EXPECT_EQ(values.kodsko, " ");
    EXPECT_TRUE(skoly->selectedItems().isEmpty());
}

}  // namespace
