/*
 * Checks how a failed step is reported: step_failure returns one sentence for the user and writes
 * the technical text to the log in the program folder. The sentence depends on the kind of
 * exception and on the input files that input_files_named finds in an SQL text. The fixture starts
 * from an emptied folder, so what logged() returns was written by the test itself.
 */
#include "data/failures.h"

#include <fstream>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/table/dbf.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

struct Failures : testing::Test {
    Failures() : folder(fs::path(testing::TempDir()) / "failures_test") {
        fs::remove_all(folder);
        fs::create_directories(folder);
        program = std::make_unique<data::Program>(folder, ui);
    }
    // Gives an empty string when the log does not exist, so a missing log fails the text checks
    // instead of throwing.
    std::string logged() const {
        std::ifstream log(folder / data::log_file);
        return {std::istreambuf_iterator<char>(log), {}};
    }
    fs::path folder;
    platform::ui::ScriptedServices ui;
    std::unique_ptr<data::Program> program;
};

// What a user reads of each kind of failure, and what only the log keeps.
TEST_F(Failures, OneSentenceForTheUserTheTechnicalTextInTheLog) {
    auto& ws = program->workspace;
    // Both tables must exist so that the query fails on the column kod_s, and the error text still
    // names the two tables from which the file names are derived.
    ws.create_table("bqnc", {{"kodsko", 'C', 9, 0}});
    ws.create_table("ciselnik_odborst", {{"kod", 'C', 7, 0}});
    std::string sql_text;
    try {
        ws.query("SELECT c.kod_s FROM bqnc b JOIN ciselnik_odborst c ON c.kod = b.kodsko");
    } catch (const platform::table::TableError& error) {
        sql_text = error.what();
        EXPECT_EQ(data::step_failure(*program, "otvoriť stránku „Publikácie“", error),
                  "Nepodarilo sa otvoriť stránku „Publikácie“: údaje zo súborov BQN_01C.dbf, "
                  "odborst.dbf sa nedajú spracovať (podrobnosti sú v súbore trivelka.log).");
    }
    // If the query did not throw, sql_text is still empty and the test stops here.
    ASSERT_THAT(sql_text, HasSubstr("no such column"));
    EXPECT_THAT(logged(), HasSubstr("otvoriť stránku „Publikácie“: " + sql_text));

    // The exceptions are kept as pointers so that each keeps its own type when rethrown: a table
    // error with a path, an SQL error naming no input table, and an error from outside the table
    // layer.
    const struct {
        std::exception_ptr error;
        const char* message;
    } cases[] = {
        {std::make_exception_ptr(platform::table::TableError(folder / "CISELNIK" / "postih.dbf",
                                                             "v súbore chýba pole nazov")),
         "Nepodarilo sa vytvoriť výstup „Sumár“: chyba súboru postih.dbf: v súbore chýba pole "
         "nazov."},
        {std::make_exception_ptr(platform::table::TableError("chyba dotazu SQL: x (v príkaze: y)")),
         "Nepodarilo sa vytvoriť výstup „Sumár“: údaje sa nedajú spracovať (podrobnosti sú v "
         "súbore trivelka.log)."},
        {std::make_exception_ptr(std::out_of_range("vector::_M_range_check")),
         "Nepodarilo sa vytvoriť výstup „Sumár“: vnútorná chyba programu (podrobnosti sú v súbore "
         "trivelka.log)."},
    };
    for (const auto& c : cases) {
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception& error) {
            EXPECT_EQ(data::step_failure(*program, "vytvoriť výstup „Sumár“", error), c.message);
        }
    }
    // The user's sentence gave only the file name; the log keeps the whole path.
    EXPECT_THAT(logged(), HasSubstr((folder / "CISELNIK" / "postih.dbf").string()));
    EXPECT_THAT(logged(), HasSubstr("vector::_M_range_check"));
}

TEST(InputFilesNamed, TablesOfTheInputsByTheirWorkspaceNames) {
    EXPECT_EQ(
        data::input_files_named("SELECT * FROM \"bqnbP\" JOIN \"REG\" JOIN QEZ_01 "
                                "JOIN \"ciselnik_postih\" WHERE bqnb.kodsko = pom1.kodsko"),
        (std::vector<std::string>{"register.dbf", "BQN_01B.dbf", "postih.dbf", "QEZ_01.dbf"}));
    EXPECT_THAT(data::input_files_named("SELECT kodsko FROM pom3"), testing::IsEmpty());
}

}  // namespace
