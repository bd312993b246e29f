// The yearbook pages: the school-kind choice, the special-school selection and the buttons'
// road from the option check to the saved workbook.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QButtonGroup>
#include <QPushButton>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <map>

#include "data/fields.h"
#include "outputs/dialog.h"
#include "padded_records.h"
#include "platform/sheet/workbook.h"
#include "yearbook/stranky.h"
#include "yearbook/vyber.h"

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::table::FieldDef;
using TValue = platform::table::Value;
using Fields = std::map<std::string, TValue>;

// Qt allows one QApplication per process and keeps references to argc and argv, so all of them are
// static here. The first call builds the application and later tests share it.
QApplication& application() {
    static int argc = 1;
    static char name[] = "stranky_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Returned by value, so a caller can append columns of its own before it creates the table.
std::vector<FieldDef> defs(data::InputTable t) {
    return data::to_field_defs(data::input_table(t).fields);
}

// Member order matters: app comes before the widgets because a QWidget needs a QApplication, and
// ui before program, which is built with it. Destruction runs backwards, so the pages go before
// the program they were built on. The process id in dir keeps test processes running side by side
// out of each other's files.
struct Pages : testing::Test {
    QApplication& app = application();
    platform::ui::ScriptedServices ui;
    fs::path dir = fs::temp_directory_path() / ("stranky_test_" + std::to_string(::getpid()));
    data::Program program{dir, ui};
    platform::table::Workspace& ws = program.workspace;
    QWidget page5, page6;

    void SetUp() override {
        fs::create_directories(dir / "VYSTUPY" / "PUBLIKACIE");
        // The template workbook is read from the build tree, while everything the buttons save
        // lands under the temporary folder that TearDown removes.
        program.cesta3 = fs::path(SK_BINARY_DIR) / "ZOSTAVY";
        program.cesta4 = dir / "VYSTUPY";
        auto bqn = defs(data::InputTable::BQN_01);
        bqn.push_back({"pozn", 'C', 1, 0});
        ws.create_table("bqn", bqn);
        // The three part tables get four more three-character columns beside their declared
        // fields; school() fills druhsk and icrkoko of them in bqnc.
        auto part = [](data::InputTable t) {
            auto f = defs(t);
            for (const char* name : {"icrkoko", "druhsk", "formaz", "vyujaz"})
                f.push_back({name, 'C', 3, 0});
            return f;
        };
        ws.create_table("bqna", part(data::InputTable::BQN_01A));
        ws.create_table("bqnb", part(data::InputTable::BQN_01B));
        ws.create_table("bqnc", part(data::InputTable::BQN_01C));
        ws.create_table("ciselnik_postih",
                        data::to_field_defs(data::code_list(data::CodeList::postih).fields));
        // The names matter as much as the codes: the tests expect selection() to return them in
        // postihnaz, as "3" gives "zrakové postihnutie".
        for (auto [kod, nazov] : {std::pair{"X", "bez postihu"},
                                  {"1", "mentálne postihnutie"},
                                  {"2", "sluchové postihnutie"},
                                  {"3", "zrakové postihnutie"}})
            add("ciselnik_postih", {{"kod", kod}, {"nazov", nazov}});
        yearbook::build_pages(&page5, &page6, program);
    }
    void TearDown() override { fs::remove_all(dir); }

    // emplace leaves an existing key alone, so 2024 is only the default year and a caller may pass
    // its own rok.
    void add(const std::string& table, Fields values) {
        values.emplace("rok", "2024");
        sk_test::add_record(ws, table, values);
    }
    // Writes one bqn row for the school and one bqnc row for each code in postih, all with the
    // same kind and flag. The codes {"1", "2", "X"} give three bqnc rows. An empty list would
    // leave the school in bqn alone.
    void school(const std::string& kodsko, const std::string& druhsk, bool special,
                std::vector<std::string> postih) {
        add("bqn", {{"kodsko", kodsko},
                    {"druhsk", druhsk},
                    {"icrkoko", "101"},
                    {"formaz", "801"},
                    {"pozn", "1"},
                    {"special", std::int64_t{special}}});
        for (const auto& p : postih)
            add("bqnc", {{"kodsko", kodsko},
                         {"druhsk", druhsk},
                         {"icrkoko", "101"},
                         {"p1100_a", "6492E00"},
                         {"formas", "D"},
                         {"special", std::int64_t{special}},
                         {"postih", p}});
    }

    QButtonGroup* group(QWidget& page, const char* name) {
        return page.findChild<QButtonGroup*>(name);
    }
    // click() takes the user's road and emits clicked, unlike setChecked(), which only changes the
    // state. OptionMarkedWithoutAClickIsTheChoice covers that other road.
    void choose(QWidget& page, const char* name, int id) { group(page, name)->button(id)->click(); }
    void press(QWidget& page, const char* object) {
        auto* button = page.findChild<QPushButton*>(object);
        // A fatal assertion leaves only this helper, so the calling test still runs on after a
        // missing button.
        ASSERT_NE(button, nullptr) << object;
        button->click();
    }
    // Reads back the table that an option of page 6 fills. The school code is cut to its first
    // character, so the schools of one test need codes that differ there. The sort by code and
    // disability makes the result comparable as a plain list.
    std::vector<std::vector<std::string>> selection() {
        std::vector<std::vector<std::string>> out;
        for (const auto& r : ws.query(std::string("SELECT kodsko, postih, rtrim(postihnaz) FROM ") +
                                      yearbook::selection_table + " ORDER BY 1, 2"))
            out.push_back({platform::table::as_text(r[0]).substr(0, 1),
                           platform::table::as_text(r[1]), platform::table::as_text(r[2])});
        return out;
    }
};

// Looks up each listed button by object name on its own page. The fixed totals of 16 and 11 catch
// an entry dropped from or added to the list, which the loop alone would pass.
TEST_F(Pages, CaptionsAndDefaultNamesStandAsTheButtonsList) {
    int buttons5 = 0, buttons6 = 0;
    for (const auto& b : yearbook::yearbook_buttons()) {
        auto* button = (b.page == 5 ? page5 : page6).findChild<QPushButton*>(b.object.c_str());
        ASSERT_NE(button, nullptr) << b.object;
        EXPECT_EQ(button->text().toStdString(), b.caption);
        ++(b.page == 5 ? buttons5 : buttons6);
    }
    EXPECT_EQ(buttons5, 16);
    EXPECT_EQ(buttons6, 11);
    // The blank at the end belongs to the caption, so trimming it would fail here.
    EXPECT_EQ(page5.findChild<QPushButton*>("Command1")->text().toStdString(), "Tab1 - Školy ");
    EXPECT_EQ(group(page5, "Optiongroup1")->checkedButton(), nullptr);
    EXPECT_EQ(group(page6, "Optiongroup2")->buttons().size(), 5);
}

// Kind 323 is not in the list that option 1 sets, yet the option is accepted because of it. The
// list then matches no school, and the button must still save a workbook.
TEST_F(Pages, KindPresentOnlyAsOtherGymnasiumKindsIsAcceptedAndGivesEmptyTables) {
    school("1", "323", false, {"X"});
    choose(page5, "Optiongroup1", 1);
    EXPECT_EQ(program.predruh, R"(("321","322","341"))");
    // The scripted services answer the name prompt with the offered name, which is where ROC_Tab1
    // comes from.
    ui.accept_prompt_defaults = true;
    press(page5, "Command1");
    const fs::path book = dir / "VYSTUPY" / "PUBLIKACIE" / "ROC_Tab1.xlsm";
    ASSERT_TRUE(fs::exists(book)) << testing::PrintToString(ui.messages());
    auto tmpl = platform::sheet::Workbook::open(program.cesta3 / "Rocenka.xlsm");
    // The first cell must equal the template's, which shows that the saved book was made from
    // Rocenka.xlsm.
    EXPECT_EQ(platform::sheet::Workbook::open(book).sheet("Tab1").value(1, 1),
              tmpl.sheet("Tab1").value(1, 1));
    EXPECT_EQ(ui.shown(), std::vector<fs::path>{book});
}

// An option marked without a click (the program, an assistive tool's toggle action) is the
// choice the next table runs with.
TEST_F(Pages, OptionMarkedWithoutAClickIsTheChoice) {
    school("1", "321", false, {"X"});
    school("2", "411", true, {"3"});
    school("3", "561", false, {"2"});
    // The lambdas below capture nothing and so convert to a plain function pointer. They return
    // void, which the ASSERT_TRUE in one of them requires.
    struct Way {
        const char* name;
        void (*mark)(QAbstractButton*);
    };
    const Way ways[] = {
        {"setChecked", [](QAbstractButton* b) { b->setChecked(true); }},
        {"toggle action",
         [](QAbstractButton* b) {
             QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
             ASSERT_TRUE(a && a->actionInterface());
             a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
         }},
    };
    for (const auto& way : ways) {
        // Each round first clicks other options, so the second way cannot pass on the choice left
        // by the first.
        choose(page5, "Optiongroup1", 1);
        choose(page6, "Optiongroup2", 5);
        way.mark(group(page5, "Optiongroup1")->button(2));
        way.mark(group(page6, "Optiongroup2")->button(2));
        EXPECT_EQ(program.predruh, R"(("4"))") << way.name;
        // Option 2 on page 6 keeps only school 2, kind 411 with the special flag. School 3 has a
        // disability too, but its kind 561 falls outside this choice.
        EXPECT_EQ(selection(),
                  (std::vector<std::vector<std::string>>{{"2", "3", "zrakové postihnutie"}}))
            << way.name;
    }
    ui.accept_prompt_defaults = true;
    press(page5, "Command1");
    EXPECT_TRUE(fs::exists(dir / "VYSTUPY" / "PUBLIKACIE" / "ROC_Tab1.xlsm"))
        << testing::PrintToString(ui.messages());
    EXPECT_TRUE(ui.messages().empty()) << testing::PrintToString(ui.messages());
}

// Option 2 fits the only school and sets the list to ("4"). Option 3 finds no school, so its mark
// is taken away and the older list stays in predruh. The kept list does not count as a choice: the
// button after it refuses for want of a marked option.
TEST_F(Pages, RefusedKindUnmarksItsOptionAndKeepsTheLastList) {
    school("1", "411", false, {"X"});
    choose(page5, "Optiongroup1", 2);
    choose(page5, "Optiongroup1", 3);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{yearbook::kind_missing});
    EXPECT_EQ(group(page5, "Optiongroup1")->checkedButton(), nullptr);
    EXPECT_EQ(program.predruh, R"(("4"))");
    press(page5, "Command2");
    EXPECT_EQ(ui.messages().back(), yearbook::no_kind_chosen);
}

TEST_F(Pages, ButtonRefusesWithoutAnOptionOrAName) {
    school("1", "411", false, {"X"});
    press(page5, "Command1");
    press(page6, "Command1");
    EXPECT_EQ(ui.messages(),
              (std::vector<std::string>{yearbook::no_kind_chosen, yearbook::no_kind_chosen}));
    // Prompts count as events too, so two events for two refusals mean that the check of the
    // option comes before the question for a name.
    EXPECT_EQ(ui.events.size(), 2u);  // no name asked for

    choose(page5, "Optiongroup1", 2);
    // A name of blanks alone counts as empty, and nothing may be written for it.
    ui.prompt_answers = {"   "};
    press(page5, "Command2");
    EXPECT_EQ(ui.messages().back(), outputs::empty_name_message);
    EXPECT_TRUE(fs::is_empty(dir / "VYSTUPY" / "PUBLIKACIE"));
}

TEST_F(Pages, ExistingWorkbookIsReplacedOnlyAfterYes) {
    school("1", "411", false, {"X"});
    choose(page5, "Optiongroup1", 2);
    const fs::path book = dir / "VYSTUPY" / "PUBLIKACIE" / "Moja.xlsm";
    std::ofstream(book) << "old workbook";
    // The blanks around the name are dropped and the extension is added, otherwise the book would
    // not collide with Moja.xlsm. No yes is scripted for the question, so the old file must keep
    // its text.
    ui.prompt_answers = {" Moja "};
    press(page5, "Command2");
    EXPECT_EQ(ui.events.back().text, outputs::replace_question);
    std::ifstream in(book);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old workbook");

    ui.prompt_answers = {"Moja"};
    ui.yes_no_answers = {true};
    press(page5, "Command2");
    // The old file was plain text, so opening it as a workbook with Tab2 active proves the
    // replacement.
    EXPECT_EQ(platform::sheet::Workbook::open(book).active_sheet().name(), "Tab2");
}

TEST_F(Pages, SelectionGroupsDisabilitiesAndHoldsDistinctRows) {
    school("1", "561", false, {"1", "2", "X"});  // "1" becomes "M" under its own name
    school("2", "502", false, {"1", "2"});       // both "S" by its kind: one row
    school("3", "411", true, {"3"});             // special classes of a vocational school
    school("4", "571", false, {"X"});            // no disability: not selected
    // School 5 is entered by hand because its bqnc row carries no special flag: the flag in bqn
    // must be enough to select it.
    add("bqn", {{"kodsko", "5"}, {"druhsk", "322"}, {"special", std::int64_t{1}}});
    add("bqnc", {{"kodsko", "5"}, {"druhsk", "322"}, {"postih", "2"}});
    school("6", "662", true, {"3"});  // a special kind with the flag: taken twice, kept once
    school("7", "341", true, {"3"});  // a sports school's special classes

    choose(page6, "Optiongroup2", 5);
    // Option 5 joins special schools and special classes. School 2 has codes "1" and "2", both
    // turned into "S", and so gives one row instead of two. School 4 has only "X" and is absent.
    EXPECT_EQ(selection(),
              (std::vector<std::vector<std::string>>{{"1", "2", "sluchové postihnutie"},
                                                     {"1", "M", "mentálne postihnutie"},
                                                     {"2", "S", "mentálny a sluchový"},
                                                     {"3", "3", "zrakové postihnutie"},
                                                     {"5", "2", "sluchové postihnutie"},
                                                     {"6", "S", "mentálny a sluchový"},
                                                     {"7", "3", "zrakové postihnutie"}}));
    const auto druhnaz =
        ws.query(std::string("SELECT DISTINCT druhnaz FROM ") + yearbook::selection_table);
    // The rows come from several kinds of school, yet they all carry the one joint name of the
    // option.
    ASSERT_EQ(druhnaz.size(), 1u);
    EXPECT_EQ(platform::table::as_text(druhnaz[0][0]), "Špeciálne stredné školy spolu");

    // "Gymnáziá" takes the gymnasium's special classes, not the sports school's.
    choose(page6, "Optiongroup2", 1);
    // Seven rows shrink to one, so a new choice replaces the table's content and does not add to
    // it.
    EXPECT_EQ(selection(),
              (std::vector<std::vector<std::string>>{{"5", "2", "sluchové postihnutie"}}));
    // "Stredné odborné školy" takes the vocational school's special classes only.
    choose(page6, "Optiongroup2", 2);
    // Schools 1, 2 and 6 have disabilities as well, but theirs are special kinds and stay out of
    // this option.
    EXPECT_EQ(selection(),
              (std::vector<std::vector<std::string>>{{"3", "3", "zrakové postihnutie"}}));
    EXPECT_TRUE(ui.messages().empty()) << testing::PrintToString(ui.messages());
}

}  // namespace
