/*
 * Checks how the name of an output workbook is asked for and when an earlier workbook gives way to
 * the new one. The tests put the user's answers into a ScriptedServices, pass it to
 * outputs::ask_output_file with a temporary folder, and compare the returned name with the events
 * recorded on the way. An accepted name then goes into an outputs::Job, and the outcome of the
 * step given to outputs::run settles whether the file on disk changes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "outputs/dialog.h"
#include "outputs/zostava.h"
#include "unique_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::ui::ScriptedServices;

struct OutputFolder : ::testing::Test {
    // SUMARE sits one level below the unique folder, so TearDown removes the parent and takes
    // along whatever a test put beside it.
    fs::path folder = sk_test::unique_folder("dialog_test") / "SUMARE";
    ScriptedServices ui;
    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder.parent_path()); }
};

struct NameCase {
    const char* answer;  // nullptr: Cancel
    const char* file;    // nullptr: no workbook
    bool bad = false;    // refused as a name that leads elsewhere
};

TEST_F(OutputFolder, NameCases) {
    // A name is trimmed before it is judged: "   X  " gives X.xlsm, and " . " is refused just as
    // "." is. The extension is appended even when typed, so "X.xlsm" becomes X.xlsm.xlsm.
    const NameCase cases[] = {
        {"SUM", "SUM.xlsm"},
        {"   X  ", "X.xlsm"},
        {"X.xlsm", "X.xlsm.xlsm"},
        {"Súhrn kraja", "Súhrn kraja.xlsm"},
        {"a.b-c_d (2)", "a.b-c_d (2).xlsm"},
        {nullptr, nullptr},
        {"", nullptr},
        {"    ", nullptr},
        {"a/b", nullptr, true},
        {"../../ZOSTAVY/Sumar", nullptr, true},
        {"/tmp/x", nullptr, true},
        {"..\\x", nullptr, true},
        {"..", nullptr, true},
        {"x..", nullptr, true},
        {".", nullptr, true},
        {" . ", nullptr, true},
        {"C:x", nullptr, true},
        {"a\nb", nullptr, true},
        {"a\tb", nullptr, true},
        {"a\x7F", nullptr, true},
        {"a*", nullptr, true},
        {"a?", nullptr, true},
        {"\"a\"", nullptr, true},
        {"<a>", nullptr, true},
        {"a|b", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "Cancel");
        ScriptedServices answers;
        // Cancel is scripted by leaving the answer list empty.
        if (c.answer) answers.prompt_answers.push_back(c.answer);
        auto out = outputs::ask_output_file(answers, folder, "SUM");

        ASSERT_FALSE(answers.events.empty());
        const auto& asked = answers.events.front();
        EXPECT_EQ(asked.kind, ScriptedServices::Event::Kind::Prompt);
        EXPECT_EQ(asked.text, "Ak chcete, zmeňte meno");
        EXPECT_EQ(asked.title, "Vytvorí sa súbor");
        EXPECT_EQ(asked.default_text, "SUM");
        // dotaz keeps the answer as typed, blanks included, and is empty after Cancel.
        EXPECT_EQ(out.dotaz, c.answer ? c.answer : "");
        if (c.file) {
            ASSERT_TRUE(out.meno);
            // The char8_t cast makes the path constructor take the bytes as UTF-8 whatever the
            // platform's narrow encoding is, which names like "Súhrn kraja" need.
            EXPECT_EQ(*out.meno,
                      folder / fs::path(std::u8string(reinterpret_cast<const char8_t*>(c.file))));
            EXPECT_TRUE(answers.messages().empty());
        } else {
            EXPECT_FALSE(out.meno);
            // Comparing the whole list also proves that one message is shown, not two.
            EXPECT_EQ(answers.messages(),
                      std::vector<std::string>{
                          c.bad ? "Meno súboru nesmie obsahovať znaky / \\ : * ? \" < > |, dve "
                                  "bodky ani riadiace znaky, nepracujem!"
                                : "Nezadali ste žiadne meno súboru, nepracujem!"});
        }
    }
}

// A name proposed from a school code is one the prompt takes back as it stands.
TEST_F(OutputFolder, ProposedNamesHoldOnlyWhatANameMayHold) {
    // A forbidden character becomes one underscore, so J followed by six of them gives J and six
    // underscores. Of two dots in a row only the second is replaced, which is enough to break the
    // pair.
    const std::pair<const char*, const char*> proposed[] = {
        {"CH101000001", "CH101000001"},
        {"CH10\"1/2:3", "CH10_1_2_3"},
        {"J..x", "J._x"},
        {"J\t*?<>|", "J______"},
        {".", "_"},
    };
    for (const auto& [data, shown] : proposed) {
        SCOPED_TRACE(data);
        ScriptedServices answers;
        // The prompt answers with its own default, so the proposed name runs through the same
        // check as a typed one.
        answers.accept_prompt_defaults = true;
        auto out = outputs::ask_output_file(answers, folder, data);
        EXPECT_EQ(answers.events.front().default_text, shown);
        ASSERT_TRUE(out.meno);
        EXPECT_EQ(out.meno->filename(), std::string(shown) + ".xlsm");
        EXPECT_TRUE(answers.messages().empty());
    }
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The old workbook stays until the new one is complete.
TEST_F(OutputFolder, ExistingFileIsKeptUntilReplaced) {
    const fs::path old_file = folder / "SUM.xlsm";
    std::ofstream(old_file) << "old workbook";
    ui.prompt_answers = {"SUM", "SUM"};

    auto first = outputs::ask_output_file(ui, folder, "SUM");
    ASSERT_TRUE(first.meno);
    EXPECT_EQ(contents(old_file), "old workbook");

    outputs::Job job{{}, {}, *first.meno, ui, {}};
    // A failure outside the workbook goes on to the step that runs the output.
    EXPECT_THROW(outputs::run(job, [](outputs::Zostava&) { throw std::runtime_error("broken"); }),
                 std::runtime_error);
    EXPECT_EQ(contents(old_file), "old workbook");

    auto second = outputs::ask_output_file(ui, folder, "SUM");
    ASSERT_TRUE(second.meno);
    EXPECT_TRUE(outputs::run({{}, {}, *second.meno, ui, {}}, [](outputs::Zostava&) {}));
    EXPECT_NE(contents(old_file), "old workbook");
    // One entry means that the new workbook took the old one's name and that neither run left a
    // working file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(OutputFolder, AskingVariantStopsOnNo) {
    std::ofstream(folder / "ROC_Tab1.xlsm") << "old";
    // Three prompts but two yes/no answers: ROC_Tab2 does not exist yet, so the third call must
    // not use one up.
    ui.prompt_answers = {"ROC_Tab1", "ROC_Tab1", "ROC_Tab2"};
    ui.yes_no_answers = {false, true};
    EXPECT_FALSE(outputs::ask_output_file(ui, folder, "ROC_Tab1", outputs::Replace::ask).meno);
    EXPECT_TRUE(outputs::ask_output_file(ui, folder, "ROC_Tab1", outputs::Replace::ask).meno);
    EXPECT_TRUE(outputs::ask_output_file(ui, folder, "ROC_Tab2", outputs::Replace::ask).meno);
    int questions = 0;
    for (const auto& e : ui.events)
        if (e.kind == ScriptedServices::Event::Kind::Question) {
            EXPECT_EQ(e.text, "Súbor už existuje! Prepísať?");
            ++questions;
        }
    EXPECT_EQ(questions, 2);  // none for a new file
}

TEST_F(OutputFolder, SubfolderFoundWhateverItsCase) {
    // A folder on disk wins with its own spelling; a name that matches none is joined on as given.
    EXPECT_EQ(outputs::output_folder(folder.parent_path(), "sumare"), folder);
    EXPECT_EQ(outputs::output_folder(folder.parent_path(), "JEDNOTKY"),
              folder.parent_path() / "JEDNOTKY");
}

}  // namespace
