/*
 * Runs the program's start and end against throwaway folders and checks what the user is told,
 * what run() returns and what is left on disk. The usual course is to write the fixture folder,
 * spoil one thing, take a snapshot of names or bytes, call run() and compare. The last argument of
 * run() is the program's body: where the start must be refused it is a lambda holding FAIL(), so
 * reaching it is itself a failure. Tests that need the state after start-up call start_up() on a
 * Program of their own. The final test does the same with a folder made by the sample tool and
 * derives its expected counts from the inputs.
 */
#include "app/start.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLockFile>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/datareg.h"
#include "app/lists.h"
#include "data/fields.h"
#include "fixture.h"
#include "platform/table/files.h"
#include "platform/ui/ui.h"

namespace app_test {
namespace {

using platform::table::DbfReader;
using platform::table::find_file;

// A fixed day keeps the date checks independent of the day on which the tests run.
const std::chrono::year_month_day fixed_day{std::chrono::year{2026}, std::chrono::month{9},
                                            std::chrono::day{15}};
data::Clock fixed_clock() {
    return [] { return fixed_day; };
}

// Entry g belongs to group g of app::required_groups(), so the two must keep the same order. The
// tab characters are part of the expected text.
const std::vector<std::string> group_messages = {
    "V adresári s programom\\CISELNIK\\ musia byť súbory: ZRIADOVA, ICRKOKO,\tDRUHSK, VYUJAZ, "
    "ZRIADZ a FORMA.dbf. Bez nich program nepracuje!",
    "V adresári s programom musia byť údajové súbory: BQN_01.dbf a BQN_01A,\tB, C, D, E, F.dbf. "
    "Bez nich program nepracuje!",
    "V adresári s programom\\CISELNIK\\ musia byť číselníky: REGISTER,DLZKAST, DRUHST,\tJAZYKST, "
    "ODBORST, POSTIH, STATY, SUCASTI.dbf. Bez nich program nepracuje!",
    "V adresári s programom musí byť súbor QEZ_01.dbf. Bez neho program nepracuje!",
};

// Deleted records are counted too until the file is compacted: BQN_01 gives 8 before and 7 after.
std::int64_t stored(const fs::path& file) {
    return DbfReader(file).stored_count();
}

// Binary mode, so that comparisons see the exact contents of the file.
std::string bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under folder, as paths relative to it.
std::set<std::string> listing(const fs::path& folder) {
    // Only regular files are listed. A folder that the program creates therefore does not count as
    // a change, while a leftover lock file or table does.
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out.insert(fs::relative(e.path(), folder).generic_string());
    return out;
}

// The lookup goes through find_file(), and a missing file is reported as a failure. ASSERT returns
// from this helper only, so the calling test goes on.
void remove_file(const fs::path& folder, const std::string& relative) {
    auto found = find_file(folder, relative);
    ASSERT_TRUE(found) << relative;
    fs::remove(*found);
}

TEST(RequiredFiles, EachMissingFileGivesItsGroupsMessageAndChangesNothing) {
    const auto& groups = app::required_groups();
    ASSERT_EQ(groups.size(), group_messages.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (const auto& file : groups[g].files) {
            // The same name on each pass gives an emptied folder, so exactly one file is missing
            // each time.
            fs::path folder = temp_folder("missing");
            write_program_folder(folder);
            const std::string in =
                groups[g].folder == app::RequiredGroup::Folder::codes ? "CISELNIK/" : "";
            remove_file(folder, in + file);
            auto before = listing(folder);
            platform::ui::ScriptedServices ui;
            // A missing required file ends the run with 0, whereas a damaged file gives a nonzero
            // result. The difference lies in the return value; both show one message.
            EXPECT_EQ(app::run(folder, ui, fixed_clock(), [](data::Program&) { FAIL(); }), 0);
            EXPECT_EQ(ui.messages(), std::vector<std::string>{group_messages[g]}) << file;
            EXPECT_EQ(listing(folder), before) << file;
        }
    }
}

TEST(RequiredFiles, OnlyTheFirstFailingGroupSpeaks) {
    fs::path folder = temp_folder("first_group");
    write_program_folder(folder);
    // FORMA belongs to the first group and QEZ_01 to the last, so two groups fail and only the
    // earlier one may be reported.
    remove_file(folder, "CISELNIK/forma.dbf");
    remove_file(folder, "QEZ_01.dbf");
    platform::ui::ScriptedServices ui;
    data::Program program(folder, ui, fixed_clock());
    EXPECT_FALSE(app::start_up(program));
    EXPECT_EQ(ui.messages(), std::vector<std::string>{group_messages[0]});
}

TEST(RequiredFiles, MissingCatalogueLeavesDeletedRecordsInPlace) {
    fs::path folder = temp_folder("no_catalogue");
    write_program_folder(folder);
    remove_file(folder, "QEZ_01.dbf");
    platform::ui::ScriptedServices ui;
    data::Program program(folder, ui, fixed_clock());
    EXPECT_FALSE(app::start_up(program));
    EXPECT_EQ(ui.messages(), std::vector<std::string>{group_messages[3]});
    // The counts 8 and 4 include the deleted records. Finding them still there shows that the
    // inputs are compacted only after the last group of files has been checked.
    EXPECT_EQ(stored(folder / "BQN_01.dbf"), 8);
    EXPECT_EQ(stored(folder / "BQN_01C.dbf"), 4);
}

TEST(StartUp, CompactsTheInputTablesAndSetsTheProgramValues) {
    fs::path folder = temp_folder("compact");
    write_program_folder(folder);
    // BQN_01A has no deleted record, so it serves to show that such a file keeps its bytes.
    const std::string untouched = bytes(folder / "BQN_01A.dbf");
    platform::ui::ScriptedServices ui;
    data::Program program(folder, ui, fixed_clock());
    ASSERT_TRUE(app::start_up(program));
    EXPECT_TRUE(ui.messages().empty());
    // One deleted record goes from each file: 8 becomes 7 here, and 4 becomes 3 in BQN_01C.
    EXPECT_EQ(stored(folder / "BQN_01.dbf"), 7);
    EXPECT_EQ(stored(folder / "BQN_01C.dbf"), 3);
    EXPECT_EQ(bytes(folder / "BQN_01A.dbf"), untouched);  // nothing to drop: not rewritten

    EXPECT_EQ(program.cesta1, folder / "CISELNIK");
    EXPECT_EQ(program.cesta2, program.cesta1);
    EXPECT_EQ(program.cesta3, folder / "ZOSTAVY");
    EXPECT_EQ(program.cesta4, folder / "VYSTUPY");
    EXPECT_EQ(data::format_date(program.dat), "15.09.2026");
    EXPECT_TRUE(program.menozam.empty() && program.tel.empty() && program.mail.empty() &&
                program.predruh.empty() && program.dotaz.empty());
}

// `apply` edits the raw bytes of the file, and `fault` is a part of the message that must then
// appear.
struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
    const char* fault;
};

// A header that does not describe its file stops the start before any input changes, the
// inputs with deleted records before it included.
TEST(StartUp, DamagedHeaderStopsTheStartWithEveryInputUnchanged) {
    // In a DBF header the record count starts at byte 4, the header length at byte 8 and the
    // record length at byte 10, each with its low byte first. BQN_01C stores 4 records, so the
    // changed count says 3 or 5. With the header length one too large, reading starts one byte
    // late: the first byte taken for a deletion mark is then the "0" that begins the school code.
    // Cutting 5 bytes leaves the last record incomplete.
    const Damage damages[] = {
        {"count_too_small", [](std::string& b) { b[4] = static_cast<char>(b[4] - 1); },
         "počet záznamov v hlavičke je 3, v súbore 4"},
        {"count_too_large", [](std::string& b) { b[4] = static_cast<char>(b[4] + 1); },
         "súbor je skrátený"},
        {"record_length_off", [](std::string& b) { b[10] = static_cast<char>(b[10] + 1); },
         "dĺžka záznamu"},
        {"header_length_off", [](std::string& b) { b[8] = static_cast<char>(b[8] + 1); },
         "záznam 1: neplatný príznak zmazania"},
        {"truncated", [](std::string& b) { b.resize(b.size() - 5); }, "súbor je skrátený"},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        fs::path folder = temp_folder("damaged");
        write_program_folder(folder);
        std::string damaged = bytes(folder / "BQN_01C.dbf");
        damage.apply(damaged);
        // The temporary stream closes at the end of the statement, so the damaged file is complete
        // on disk before it is read again.
        std::ofstream(folder / "BQN_01C.dbf", std::ios::binary | std::ios::trunc) << damaged;
        // Taken after the damage, so the damaged file is held to its damaged bytes and the others
        // to their original ones.
        std::map<std::string, std::string> before;
        for (const auto& table : app::input_tables())
            before[table] = bytes(folder / (table + ".dbf"));

        platform::ui::ScriptedServices ui;
        EXPECT_NE(app::run(folder, ui, fixed_clock(), [](data::Program&) { FAIL(); }), 0);
        ASSERT_EQ(ui.messages().size(), 1u);
        const std::string message = ui.messages()[0];
        // rfind with position 0 tests for a prefix: it yields 0 only if the message begins with
        // the text.
        EXPECT_EQ(message.rfind("Chyba súboru BQN_01C.dbf: ", 0), 0u) << message;
        EXPECT_NE(message.find(damage.fault), std::string::npos) << message;
        for (const auto& table : app::input_tables())
            EXPECT_EQ(bytes(folder / (table + ".dbf")), before[table]) << table;
    }
}

// Field lists are checked before any selection reads them.
TEST(StartUp, MissingOrDoubledFieldsAreNamedWithTheirFile) {
    // `fields` replaces the whole field list of the file, and the file is written without records.
    struct Mutation {
        const char* file;
        std::vector<FieldDef> fields;
        const char* message;
    };
    auto c = [](const char* name, int width) { return FieldDef{name, 'C', width, 0}; };
    // Several fields are missing in most of these files but only one is named: register.dbf lacks
    // vyujaz and formaz, among others, and the message gives vyujaz. In the last case rok and ROK
    // count as the same field, so names are compared without regard to case. The message gives the
    // file name without its folder.
    const Mutation mutations[] = {
        {"CISELNIK/register.dbf",
         {c("kodsko", 9), c("icoz", 8), c("icrkoko", 3), c("druhsk", 3)},
         "Chyba súboru register.dbf: v súbore chýba pole vyujaz. Program končí."},
        {"BQN_01.dbf",
         {c("kodsko", 9), c("rok", 4)},
         "Chyba súboru BQN_01.dbf: v súbore chýba pole mesiac. Program končí."},
        {"BQN_01B.dbf",
         {c("kod", 9), c("rok", 4)},
         "Chyba súboru BQN_01B.dbf: v súbore chýba pole kodsko. Program končí."},
        {"BQN_01E.dbf",
         {c("kodsko", 9), c("rok", 4), c("ROK", 4)},
         "Chyba súboru BQN_01E.dbf: pole ROK je v súbore dvakrát. Program končí."},
    };
    for (const auto& m : mutations) {
        SCOPED_TRACE(m.file);
        fs::path folder = temp_folder("fields");
        write_program_folder(folder);
        write_table(folder / m.file, {m.fields, {}});
        platform::ui::ScriptedServices ui;
        EXPECT_NE(app::run(folder, ui, fixed_clock(), [](data::Program&) { FAIL(); }), 0);
        EXPECT_EQ(ui.messages(), std::vector<std::string>{m.message});
        // The refusal must come before any working table is written.
        for (const auto& table : app::working_tables())
            EXPECT_FALSE(fs::exists(folder / table.file)) << table.file;
    }
}

// The descriptor of a field patched in the file's header; the records keep their bytes.
void retype(const fs::path& file, const std::string& field, char type, int decimals) {
    std::string b = bytes(file);
    // The field descriptors start at byte 32 and take 32 bytes each, and a carriage return ends
    // them. The third field, for example, is described at byte 96.
    for (std::size_t at = 32; at + 32 <= b.size() && b[at] != '\r'; at += 32) {
        // The name is filled up with zero bytes, so building a string from this address stops at
        // its end. The comparison is exact, case included.
        if (std::string(b.c_str() + at) != field) continue;
        // Within a descriptor the type is at offset 11 and the number of decimals at offset 17.
        // The width at offset 16 is left alone, so the records still fit their layout.
        b[at + 11] = type;
        b[at + 17] = static_cast<char>(decimals);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << b;
        return;
    }
    FAIL() << field;
}

// A field the report reads, stored in a type or width that does not hold its values, is refused
// before anything is written.
TEST(StartUp, FieldsOfAnotherTypeAreRefusedWithTheirFileAndField) {
    using platform::table::DbfData;
    struct Case {
        const char* file;
        std::function<void(const fs::path&)> change;
        const char* message;
    };
    // Returns the change to be made later to whichever file the case names. The arguments are
    // captured by value because the inner lambda outlives this call.
    auto patched = [](const char* field, char type, int decimals = 0) {
        return [=](const fs::path& file) { retype(file, field, type, decimals); };
    };
    // For changes that alter the layout of the records, such as a new width or an added field: the
    // table is read, changed in memory and written anew. Patching the header alone would leave the
    // records out of step with it.
    auto rewritten = [](std::function<void(DbfData&)> change) {
        return [=](const fs::path& file) {
            DbfData data = platform::table::read_dbf(file);
            change(data);
            platform::table::write_dbf(file, data);
        };
    };
    const Case cases[] = {
        {"BQN_01C.dbf", patched("p1101_01", 'C'),
         "Chyba súboru BQN_01C.dbf: pole p1101_01 má typ C, očakáva sa N. Program končí."},
        {"BQN_01B.dbf", patched("special", 'C'),
         "Chyba súboru BQN_01B.dbf: pole special má typ C, očakáva sa L. Program končí."},
        {"BQN_01.dbf", patched("icrkoko", 'N'),
         "Chyba súboru BQN_01.dbf: pole icrkoko má typ N, očakáva sa C. Program končí."},
        {"BQN_01C.dbf", patched("p1101_01", 'N', 2),
         "Chyba súboru BQN_01C.dbf: pole p1101_01 má typ N(6,2), očakáva sa N(6,0). Program "
         "končí."},
        {"CISELNIK/odborst.dbf", patched("kod_s", 'N'),
         "Chyba súboru odborst.dbf: pole kod_s má typ N, očakáva sa C. Program končí."},
        {"QEZ_01.dbf", patched("kod", 'N'),
         "Chyba súboru QEZ_01.dbf: pole kod má typ N, očakáva sa C. Program končí."},
        {"BQN_01A.dbf", rewritten([](DbfData& d) { d.fields.at(2).width = 19; }),
         "Chyba súboru BQN_01A.dbf: pole p0101_01 má šírku 19, očakáva sa najviac 15. Program "
         "končí."},
        {"BQN_01F.dbf", rewritten([](DbfData& d) {
             // Each record gets a cell for the new field as well, since records must have as many
             // cells as there are fields.
             d.fields.push_back({"poznamka", 'M', 10, 0});
             for (auto& r : d.records) r.push_back(std::string());
         }),
         "Chyba súboru BQN_01F.dbf: pole poznamka je typu M (poznámka), ktorý program nečíta. "
         "Program končí."},
        {"CISELNIK/postih.dbf", rewritten([](DbfData& d) { d.fields.at(1).name = "meno"; }),
         "Chyba súboru postih.dbf: v súbore chýba pole nazov. Program končí."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        fs::path folder = temp_folder("types");
        write_program_folder(folder);
        c.change(folder / c.file);
        // Taken after the change, so what is compared is the spoilt folder before and after the
        // run, first by names and then by contents.
        const auto before = listing(folder);
        std::map<std::string, std::string> contents;
        for (const auto& file : before) contents[file] = bytes(folder / file);
        platform::ui::ScriptedServices ui;
        EXPECT_NE(app::run(folder, ui, fixed_clock(), [](data::Program&) { FAIL(); }), 0);
        EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(listing(folder), before);
        for (const auto& file : before) EXPECT_EQ(bytes(folder / file), contents[file]) << file;
    }
}

// Every field a page, an output or a rule reads of a code list is named at start-up when the list
// lacks it, so that no step meets it as a failed query.
TEST(StartUp, ACodeListWithoutAFieldItsReadersReadIsRefused) {
    // Takes out one field of one list on each pass, over the full model, so a field added to the
    // model is covered without a new case here. It relies on the fixture having written a file for
    // each list in the model.
    for (const data::CodeListSpec& list : data::code_lists()) {
        for (const data::FieldSpec& missing : list.fields) {
            SCOPED_TRACE(std::string(list.file) + " " + missing.name);
            fs::path folder = temp_folder("code_list_field");
            write_program_folder(folder);
            const fs::path file = folder / "CISELNIK" / list.file;
            auto data = platform::table::read_dbf(file);
            for (std::size_t i = 0; i < data.fields.size(); ++i)
                if (data.fields[i].name == missing.name) {
                    // The field and its cell in each record are removed at the same index, so the
                    // remaining cells keep their fields. What results is a well-formed table that
                    // merely lacks one field.
                    data.fields.erase(data.fields.begin() + std::ptrdiff_t(i));
                    for (auto& row : data.records) row.erase(row.begin() + std::ptrdiff_t(i));
                }
            platform::table::write_dbf(file, data);
            platform::ui::ScriptedServices ui;
            EXPECT_NE(app::run(folder, ui, fixed_clock(), [](data::Program&) { FAIL(); }), 0);
            EXPECT_EQ(ui.messages(), std::vector<std::string>{fmt::format(
                                         "Chyba súboru {}: v súbore chýba pole {}. Program končí.",
                                         list.file, missing.name)});
            for (const auto& table : app::working_tables())
                EXPECT_FALSE(fs::exists(folder / table.file)) << table.file;
        }
    }
}

// Counts stored as floating or binary integers hold the same values.
TEST(StartUp, CountsInOtherNumericTypesAreRead) {
    fs::path folder = temp_folder("numeric");
    write_program_folder(folder);
    // Type F is stored as text just like N, so changing the type letter is enough.
    retype(folder / "BQN_01C.dbf", "p1101_01", 'F', 0);
    auto part_a = platform::table::read_dbf(folder / "BQN_01A.dbf");
    part_a.fields.at(2) = {"p0101_01", 'I', 4, 0};
    platform::table::write_dbf(folder / "BQN_01A.dbf", part_a);
    platform::ui::ScriptedServices ui;
    std::vector<platform::table::Row> sums;
    EXPECT_EQ(app::run(folder, ui, fixed_clock(),
                       [&](data::Program& p) {
                           // The sums are taken in the body because the working tables are deleted
                           // when the run ends.
                           sums = p.workspace.query(
                               "SELECT (SELECT sum(p1101_01) FROM bqnc), "
                               "(SELECT sum(p0101_01) FROM bqna)");
                       }),
              0);
    EXPECT_TRUE(ui.messages().empty());
    // The live counts of part C are 30, 30 and 5. The 5 belongs to a school of kind 320, which is
    // out of range, so 60 remains. In part A the school 000000008 counts 1 twice for its two
    // register rows, the others give 2, 3 and 4, and 000000007 has no register row: 2 + 2 + 3 + 4
    // = 11.
    EXPECT_EQ(sums, (std::vector<platform::table::Row>{{std::int64_t{60}, std::int64_t{11}}}));
}

// A register text that the submission's code page lacks blames the submission, whose code page it
// is, and names the register record that holds the text.
TEST(StartUp, RegisterTextOutsideTheSubmissionsCodePageNamesBothFiles) {
    fs::path folder = temp_folder("code_page");
    write_program_folder(folder);
    const fs::path register_file = folder / "CISELNIK" / "register.dbf";
    auto reg = platform::table::read_dbf(register_file);
    // Only the first register record gets the text, which is why the message must name record 1.
    for (std::size_t i = 0; i < reg.fields.size(); ++i)
        if (reg.fields[i].name == "znazev") reg.records[0][i] = std::string("Škola „Nová“");
    platform::table::write_dbf(register_file, reg);
    auto header = platform::table::read_dbf(folder / "BQN_01.dbf");
    // The header table is to be stored in code page 866, which has no Slovak letters such as "š"
    // and "ý". Its own school names are replaced by plain ASCII first, so that the register text
    // is the one that cannot be stored.
    header.code_page = platform::table::CodePage::cp866;
    for (std::size_t i = 0; i < header.fields.size(); ++i)
        if (header.fields[i].name == "znazevo")
            for (auto& record : header.records) record[i] = std::string("Vlastny nazov");
    platform::table::write_dbf(folder / "BQN_01.dbf", header);

    platform::ui::ScriptedServices ui;
    EXPECT_NE(app::run(folder, ui, fixed_clock(), [](data::Program&) { FAIL(); }), 0);
    ASSERT_EQ(ui.messages().size(), 1u);
    // The value is quoted as stored, filled up with blanks to the field width: the text has 12
    // characters and znazev is 30 wide, so 18 blanks follow. Shortening the field or the text
    // changes this number.
    EXPECT_EQ(ui.messages()[0],
              "Chyba súboru BQN_01.dbf: kódová stránka 866 tohto súboru nemá znaky textu zo súboru "
              "register.dbf, záznam 1, pole znazev (hodnota „Škola „Nová“" +
                  std::string(30 - 12, ' ') + "“). Program končí.");
}

TEST(StartUp, ReadOnlyInputWithDeletedRecordsEndsTheProgramUnchanged) {
    fs::path folder = temp_folder("read_only");
    write_program_folder(folder);
    // BQN_01C holds a deleted record, so compacting it means writing to it. A file with nothing to
    // drop would not be rewritten and would not bring out this message.
    const fs::path input = folder / "BQN_01C.dbf";
    const std::string before = bytes(input);
    fs::permissions(input, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    platform::ui::ScriptedServices ui;
    EXPECT_NE(app::run(folder, ui, fixed_clock(), [](data::Program&) { FAIL(); }), 0);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0],
              "Chyba súboru BQN_01C.dbf: súbor je len na čítanie, a preto sa z neho nedajú "
              "odstrániť zmazané záznamy. Program končí.");
    EXPECT_EQ(bytes(input), before);
}

TEST(StartUp, RemovesOnlyTheProgramsOwnLeftoverTemporaryFiles) {
    fs::path folder = temp_folder("leftovers");
    write_program_folder(folder);
    fs::create_directories(folder / "VYSTUPY" / "SUMARE");
    // The names the program may delete: a table name with eight hexadecimal digits and .tmp, or a
    // name starting with "~" and ending in .xlsm, a number and .tmp, the latter also with one more
    // suffix behind it.
    const std::vector<fs::path> leftovers = {
        folder / "BQN_01.dbf.0123abcd.tmp", folder / "VYSTUPY" / "SUMARE" / "~SUM.xlsm.123456.tmp",
        folder / "VYSTUPY" / "~Vety.xlsm.9.tmp", folder / "VYSTUPY" / "~Vety.xlsm.9.tmp.aB3dE9"};
    // Near misses that must stay: a plain .tmp file, one without "~" and number, one without
    // number and .tmp, one with .xlsx instead of .xlsm, and a table's temporary name with
    // something after .tmp.
    const std::vector<fs::path> others = {
        folder / "poznamky.tmp", folder / "VYSTUPY" / "SUMARE" / "SUM.xlsm.tmp",
        folder / "VYSTUPY" / "~SUM.xlsm", folder / "VYSTUPY" / "~SUM.xlsx.12.tmp",
        folder / "VYSTUPY" / "SUM.dbf.0123abcd.tmp.x"};
    for (const auto& file : leftovers) std::ofstream(file) << "x";
    for (const auto& file : others) std::ofstream(file) << "x";
    platform::ui::ScriptedServices ui;
    data::Program program(folder, ui, fixed_clock());
    ASSERT_TRUE(app::start_up(program));
    for (const auto& file : leftovers) EXPECT_FALSE(fs::exists(file)) << file;
    for (const auto& file : others) EXPECT_TRUE(fs::exists(file)) << file;
}

TEST(StartUp, FindsFilesWhateverTheCaseOfTheirNames) {
    fs::path folder = temp_folder("case");
    write_program_folder(folder);
    // The names are changed to several mixtures of case, so a lookup that only tried all lower or
    // all upper case would not find them all.
    fs::rename(folder / "BQN_01A.dbf", folder / "bqn_01a.DBF");
    fs::rename(folder / "QEZ_01.dbf", folder / "qez_01.dbf");
    fs::rename(folder / "CISELNIK" / "forma.dbf", folder / "CISELNIK" / "FORMA.DBF");
    fs::rename(folder / "CISELNIK" / "register.dbf", folder / "CISELNIK" / "Register.Dbf");
    // Renamed last, because the two renames before it still use the folder's old name.
    fs::rename(folder / "CISELNIK", folder / "ciselnik");
    platform::ui::ScriptedServices ui;
    std::int64_t bqna = -1;
    EXPECT_EQ(app::run(folder, ui, fixed_clock(),
                       [&](data::Program& p) {
                           bqna = p.workspace.count("bqna");
                           data::WindowValues values;
                           app::build_lists(p, values);
                           EXPECT_EQ(values.vybzriad.size(), 2u);
                       }),
              0);
    EXPECT_TRUE(ui.messages().empty());
    // Part A has five records, of schools 8, 5, 4, 1 and 7. School 8 matches two register rows and
    // school 7 none, so the count is 2 + 1 + 1 + 1 = 5.
    EXPECT_EQ(bqna, 5);
    // The files must also keep their names as found, not only be readable under them.
    EXPECT_TRUE(fs::exists(folder / "bqn_01a.DBF"));
    EXPECT_TRUE(fs::exists(folder / "ciselnik" / "Register.Dbf"));
}

TEST(OneProgramPerFolder, ASecondStartIsRefusedAndTouchesNothing) {
    fs::path folder = temp_folder("second");
    write_program_folder(folder);
    fs::create_directories(folder / "VYSTUPY");
    std::ofstream(folder / "VYSTUPY" / "~SUM.xlsm.123456.tmp") << "the first program's save";
    platform::ui::ScriptedServices ui;
    int second = -1;
    EXPECT_EQ(
        app::run(folder, ui, fixed_clock(),
                 [&](data::Program&) {
                     // The second start is made inside the body of the first, while the first
                     // still holds the folder. The snapshot is taken here, after the first has
                     // written its own files, so only what the second does can make a difference.
                     const auto before = listing(folder);
                     platform::ui::ScriptedServices other;
                     second =
                         app::run(folder, other, fixed_clock(), [](data::Program&) { FAIL(); });
                     EXPECT_EQ(other.messages(),
                               std::vector<std::string>{"Program už beží v tomto priečinku."});
                     EXPECT_EQ(listing(folder), before);
                 }),
        0);
    EXPECT_NE(second, 0);
    EXPECT_TRUE(ui.messages().empty());
    // The first program lets the folder go as it ends.
    EXPECT_EQ(app::run(folder, ui, fixed_clock(), [](data::Program&) {}), 0);
    EXPECT_TRUE(ui.messages().empty());
}

TEST(OneProgramPerFolder, AKilledProgramsLockDoesNotBlock) {
    fs::path folder = temp_folder("killed");
    write_program_folder(folder);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child takes the lock as a running program would, and tryLock(0) does not wait.
        QLockFile lock(QString::fromStdString((folder / app::lock_file).string()));
        lock.tryLock(0);
        // SIGKILL runs no destructors. The lock file therefore stays behind, and the child does
        // not delete the run's temporary folder, which a normal exit would do through the static
        // in temp_folder().
        raise(SIGKILL);
    }
    int status = 0;
    // Waiting also removes the dead child from the process table. Until then its process number
    // would still exist, and the lock could pass for one held by a running program.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Makes sure that there is a leftover lock to overcome; without it the run below would prove
    // nothing.
    ASSERT_TRUE(fs::exists(folder / app::lock_file));
    platform::ui::ScriptedServices ui;
    bool ran = false;
    EXPECT_EQ(app::run(folder, ui, fixed_clock(), [&](data::Program&) { ran = true; }), 0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(ui.messages().empty());
}

TEST(Ending, DeletesEveryCreatedTableAndNothingElse) {
    fs::path folder = temp_folder("ending");
    write_program_folder(folder);
    // Inputs whose names differ from a listed name only in case must survive too.
    fs::rename(folder / "BQN_01.dbf", folder / "bqn_01.DBF");
    // Taken after the rename, so the changed name is the one expected to survive.
    const auto inputs = listing(folder);
    std::ofstream(folder / "other.dbf") << "x";
    platform::ui::ScriptedServices ui;
    app::run(folder, ui, fixed_clock(), [&](data::Program& p) {
        // Stands in for files that the program makes during its work, with names in differing case
        // and one that is not a .dbf.
        for (const char* made : {"pom3.dbf", "CHYBOVE.DBF", "BQNAP.dbf", "BQN.cdx", "pom14.dbf"})
            std::ofstream(p.cesta / made) << "x";
        // Pending writes are settled first, so that the working tables can be looked for on disk.
        p.workspace.settle_writes();
        for (const auto& table : app::working_tables())
            EXPECT_TRUE(fs::exists(p.cesta / table.file)) << table.file;
    });
    // What may remain is the inputs and the one foreign file. The comparison is of whole listings,
    // so a leftover lock file would show as well.
    auto expected = inputs;
    expected.insert("other.dbf");
    EXPECT_EQ(listing(folder), expected);
    EXPECT_TRUE(ui.messages().empty());
}

TEST(Failures, AnUnreadableInputEndsTheProgramNamingTheFile) {
    fs::path folder = temp_folder("unreadable");
    write_program_folder(folder);
    // Begins with a version byte as a DBF file does, but is far shorter than the 32 bytes of a
    // header.
    std::ofstream(folder / "BQN_01D.dbf", std::ios::binary | std::ios::trunc) << "\x03 broken";
    const std::string broken = bytes(folder / "BQN_01D.dbf");
    platform::ui::ScriptedServices ui;
    EXPECT_NE(app::run(folder, ui, fixed_clock(), [](data::Program&) { FAIL(); }), 0);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_NE(ui.messages()[0].find("BQN_01D.dbf"), std::string::npos) << ui.messages()[0];
    EXPECT_EQ(bytes(folder / "BQN_01D.dbf"), broken);
    // These two hold deleted records and are due for compaction, so they are the inputs that a
    // start broken off halfway could have left unreadable.
    for (const char* name : {"BQN_01.dbf", "BQN_01C.dbf"})
        EXPECT_NO_THROW(platform::table::read_dbf(folder / name));
    for (const auto& table : app::working_tables()) EXPECT_FALSE(fs::exists(folder / table.file));
}

// A working table whose file cannot be written is told at start-up, not at the first check.
TEST(Failures, AWorkingTableThatCannotBeWrittenIsToldAtStartUp) {
    fs::path folder = temp_folder("no_write");
    write_program_folder(folder);
    // A folder standing under the name of a working table cannot be replaced by a file, which
    // makes the write fail whatever rights the test runs with.
    fs::create_directory(folder / "BQNC.dbf");
    platform::ui::ScriptedServices ui;
    EXPECT_NE(app::run(folder, ui, fixed_clock(), [](data::Program&) { FAIL(); }), 0);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_TRUE(ui.messages()[0].starts_with("Chyba súboru BQNC.dbf: súbor sa nedá nahradiť"))
        << ui.messages()[0];
    // Asks for regular files and not for mere existence, because the folder made above is still
    // there under the name BQNC.dbf.
    for (const auto& table : app::working_tables())
        EXPECT_FALSE(fs::is_regular_file(folder / table.file)) << table.file;
}

TEST(Failures, AWorkingTableThatCannotBeBuiltEndsTheProgramCleanly) {
    fs::path folder = temp_folder("no_build");
    write_program_folder(folder);
    // A register without the contact fields cannot give the register selection.
    write_table(folder / "CISELNIK" / "register.dbf",
                {{{"kodsko", 'C', 9, 0}, {"druhsk", 'C', 3, 0}},
                 {{std::string("000000001"), std::string("321")}}});
    // Taken after the register has been replaced, so the run must leave behind neither working
    // tables nor a lock file.
    const auto before = listing(folder);
    platform::ui::ScriptedServices ui;
    EXPECT_NE(app::run(folder, ui, fixed_clock(), [](data::Program&) { FAIL(); }), 0);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_NE(ui.messages()[0].find("register.dbf"), std::string::npos) << ui.messages()[0];
    EXPECT_EQ(listing(folder), before);
}

// The sample folder: the working tables hold what the inputs imply, and the end leaves the
// inputs as the start found them.
TEST(SampleFolder, StartBuildEnd) {
    const fs::path tool = fs::path(SK_BINARY_DIR) / "tools" / "sample" / "sample_tool";
    fs::path folder = temp_folder("sample");
    // temp_folder() has already created the folder; it is removed so that the tool starts from a
    // path that does not exist.
    fs::remove_all(folder);
    ASSERT_EQ(std::system((tool.string() + " " + folder.string() + " > /dev/null").c_str()), 0);

    // Finds the school code whatever the case of the field name, and cuts trailing blanks so that
    // codes from different files compare equal. For a code of blanks only, find_last_not_of gives
    // npos, npos + 1 wraps to 0 and the result is empty.
    auto code_of = [](const platform::table::DbfData& data, const platform::table::Row& row) {
        for (std::size_t i = 0; i < data.fields.size(); ++i) {
            std::string name = data.fields[i].name;
            for (auto& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            if (name == "kodsko") {
                std::string code = platform::table::as_text(row[i]);
                return code.substr(0, code.find_last_not_of(' ') + 1);
            }
        }
        return std::string();
    };
    // Unlike code_of, this compares the field name exactly and keeps trailing blanks. A field that
    // is not there gives an empty text.
    auto field = [](const platform::table::DbfData& data, const platform::table::Row& row,
                    const char* wanted) {
        for (std::size_t i = 0; i < data.fields.size(); ++i)
            if (data.fields[i].name == wanted) return platform::table::as_text(row[i]);
        return std::string();
    };
    // Register rows in range, counted by school code.
    auto reg = platform::table::read_dbf(*find_file(folder, "CISELNIK/register.dbf"));
    std::map<std::string, int> in_range;
    for (const auto& row : reg.records) {
        std::string kind = field(reg, row, "druhsk");
        // The kinds are compared as text, which agrees with their numeric order as long as they
        // have three digits. Both bounds are excluded: 321 and 699 count, 320 and 700 do not. An
        // empty kind falls out as well.
        if (kind > "320" && kind < "700") ++in_range[code_of(reg, row)];
    }
    std::map<std::string, platform::table::DbfData> inputs;
    std::map<std::string, std::int64_t> expected;
    for (const auto& table : app::input_tables()) {
        inputs[table] = platform::table::read_dbf(*find_file(folder, table + ".dbf"));
        std::int64_t n = 0;
        for (const auto& row : inputs[table].records) {
            auto it = in_range.find(code_of(inputs[table], row));
            // A record appears in the working table once for each register row in range with its
            // code. A school with two such rows therefore adds 2 per record, and one without any
            // adds nothing.
            if (it != in_range.end()) n += it->second;
        }
        // Drops the six characters of "BQN_01": "BQN_01A" gives "bqnA", and "BQN_01" itself gives
        // "bqn", since substr at the very end yields an empty text.
        std::string working = "bqn" + table.substr(6);
        expected[working] = n;
    }

    platform::ui::ScriptedServices ui;
    std::map<std::string, std::int64_t> counts;
    // The counts are only collected here, because the working tables are gone once run() returns.
    EXPECT_EQ(app::run(folder, ui, fixed_clock(),
                       [&](data::Program& p) {
                           for (const auto& [table, n] : expected)
                               counts[table] = p.workspace.count(table);
                       }),
              0);
    EXPECT_TRUE(ui.messages().empty()) << ui.messages()[0];
    for (const auto& [table, n] : expected) {
        // Guards against a sample without matching schools, where 0 would equal 0 and the test
        // would say nothing.
        EXPECT_GT(n, 0) << table;
        EXPECT_EQ(counts[table], n) << table;
    }
    for (const auto& name : app::created_files()) EXPECT_FALSE(find_file(folder, name)) << name;
    for (const auto& [table, data] : inputs) {
        // Compared as fields and records read back, not byte for byte.
        auto after = platform::table::read_dbf(*find_file(folder, table + ".dbf"));
        EXPECT_EQ(after.fields, data.fields) << table;
        EXPECT_EQ(after.records, data.records) << table;
    }
}

}  // namespace
}  // namespace app_test
