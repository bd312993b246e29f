// The sample program folder: it reads back alike with an independent reader and ours, its clean
// schools satisfy the report's relations, its planted faults are in the data, and it is the same
// on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "faults.h"
#include "generator.h"
#include "platform/table/dbf.h"
#include "platform/table/files.h"

namespace fs = std::filesystem;
namespace table = platform::table;

namespace {

const std::string year = "2026";

// The stamp is taken once, at the first call, so a stem gives the same path for the whole process
// and only different stems give different paths: sample_test and sample_test_twice can be used
// side by side.
fs::path scratch(const std::string& stem) {
    static const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return fs::temp_directory_path() / (stem + "_" + std::to_string(stamp));
}

// Runs a command; its output, with the exit status when it failed.
std::string run(const std::string& command) {
    fs::path out = scratch("sample_test_out");
    // Both output streams go to one file, so an error message also reaches the caller's
    // comparison. A silent failure shows too, because the exit status is appended; an expected
    // empty string therefore means no output and status 0.
    int rc = std::system((command + " > \"" + out.string() + "\" 2>&1").c_str());
    std::ifstream in(out, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    // Not every platform can remove a file that is still open, so it is closed first.
    in.close();
    fs::remove(out);
    return s.str() + (rc != 0 ? "\nexit status " + std::to_string(rc) : "");
}

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Our reader's view in the format of dbf_dump.py.
std::string dump(const fs::path& file) {
    table::DbfData data = table::read_dbf(file);
    std::string out;
    for (std::size_t i = 0; i < data.fields.size(); ++i) {
        const auto& f = data.fields[i];
        // The first line lists the fields, as kodsko:C:9:0 for nine characters of text; each
        // record follows as one line with tabs between its values.
        out += (i ? "," : "") + f.name + ":" + f.type + ":" + std::to_string(f.width) + ":" +
               std::to_string(f.decimals);
    }
    out += "\n";
    for (const auto& record : data.records) {
        for (std::size_t i = 0; i < record.size(); ++i) {
            if (i) out += "\t";
            const auto& v = record[i];
            if (data.fields[i].type == 'L') {
                // A logical field has three states: null gives ?, otherwise T or F.
                out += table::is_null(v) ? "?" : (table::as_int(v) ? "T" : "F");
            } else {
                // Text is padded with blanks to the field's width in the file, so trailing blanks
                // carry nothing and are cut; leading ones stay.
                std::string text = table::as_text(v);
                while (!text.empty() && text.back() == ' ') text.pop_back();
                out += text;
            }
        }
        out += "\n";
    }
    return out;
}

std::vector<fs::path> tables_in(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        std::string ext = e.path().extension().string();
        // Extensions are compared in lower case, as names in the folder differ in case. The cast
        // matters: tolower is undefined for a negative char.
        for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (e.is_regular_file() && ext == ".dbf") files.push_back(e.path());
    }
    // Directory iteration has no fixed order; sorting lets SameSeedGivesTheSameBytes pair two
    // folders by index.
    std::sort(files.begin(), files.end());
    return files;
}

// Writes the sample folder once for the suite, and the tests share it for reading. A test that
// needs another generation writes its own folder, so the order of the tests does not matter.
class SampleFolder : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new fs::path(scratch("sample_test"));
        fs::remove_all(*folder_);
        sample::Options options;
        options.year = year;
        summary_ = sample::write_folder(*folder_, options);
    }
    static void TearDownTestSuite() {
        fs::remove_all(*folder_);
        delete folder_;
    }
    // Hands the folder, the list of planted faults and the year to the Python script; mode picks
    // the checks to run. An empty result means that the script printed nothing and exited with 0.
    static std::string relations(const std::string& mode) {
        return run(std::string(SK_PYTHON) + " " + SK_SOURCE_DIR +
                   "/tests/tools/sample_relations.py " + folder_->string() + " " + SK_SOURCE_DIR +
                   "/tools/sample/planted_faults.tsv " + year + " " + mode);
    }
    static fs::path* folder_;
    static sample::Summary summary_;
};
fs::path* SampleFolder::folder_ = nullptr;
sample::Summary SampleFolder::summary_;

TEST_F(SampleFolder, HoldsEveryRequiredFileAndFolder) {
    for (const char* name : {"BQN_01.dbf",
                             "BQN_01A.dbf",
                             "BQN_01B.dbf",
                             "BQN_01C.dbf",
                             "BQN_01D.dbf",
                             "BQN_01E.dbf",
                             "BQN_01F.dbf",
                             "QEZ_01.dbf",
                             "CISELNIK/register.dbf",
                             "CISELNIK/ZRIADOVA.dbf",
                             "CISELNIK/icrkoko.dbf",
                             "CISELNIK/druhsk.dbf",
                             "CISELNIK/vyujaz.dbf",
                             "CISELNIK/zriadz.dbf",
                             "CISELNIK/forma.dbf",
                             "CISELNIK/dlzkast.dbf",
                             "CISELNIK/druhst.dbf",
                             "CISELNIK/jazykst.dbf",
                             "CISELNIK/odborst.dbf",
                             "CISELNIK/postih.dbf",
                             "CISELNIK/staty.dbf",
                             "CISELNIK/sucasti.dbf",
                             "VYSTUPY/SUMARE",
                             "VYSTUPY/PREHLADY",
                             "VYSTUPY/JEDNOTKY",
                             "VYSTUPY/CHYBOVE",
                             "VYSTUPY/PUBLIKACIE"})
        EXPECT_TRUE(table::find_file(*folder_, name)) << name;
    // Some names differ in case from the names the program asks for.
    EXPECT_FALSE(fs::exists(*folder_ / "BQN_01A.dbf"));
    // find_file ignores case, so the loop finds names that fs::exists denies in that spelling.
    // These two checks need a case-sensitive file system.
    EXPECT_FALSE(fs::exists(*folder_ / "CISELNIK" / "staty.dbf"));
    EXPECT_GT(summary_.schools, 840);
}

TEST_F(SampleFolder, ReadsBackAlikeWithAnIndependentReader) {
    for (const auto& file : tables_in(*folder_)) {
        std::string theirs = run(std::string(SK_PYTHON) + " " + SK_SOURCE_DIR +
                                 "/tests/tools/dbf_dump.py '" + file.string() + "'");
        ASSERT_EQ(dump(file), theirs) << file;
    }
}

TEST_F(SampleFolder, CleanSchoolsSatisfyEveryRelation) {
    EXPECT_EQ(relations("relations"), "");
}

TEST_F(SampleFolder, PlantedFaultsAreInTheData) {
    EXPECT_EQ(relations("planted"), "");
}

TEST_F(SampleFolder, CatalogueHoldsTheCodesOfItsSource) {
    auto qez = table::read_dbf(*table::find_file(*folder_, "qez_01.dbf"));
    fs::path source = fs::path(SK_SOURCE_DIR) / "tools/sample/qez_01.tsv";
    std::size_t lines = 0;
    // Without the source the count stays 0 and the catalogue must be empty. Only lines with a tab
    // count as codes.
    if (fs::exists(source)) {
        std::ifstream in(source);
        for (std::string line; std::getline(in, line);)
            if (line.find('\t') != std::string::npos) ++lines;
    }
    EXPECT_EQ(qez.records.size(), lines);
}

TEST_F(SampleFolder, SameSeedGivesTheSameBytes) {
    fs::path again = scratch("sample_test_again");
    fs::remove_all(again);
    // Only the year is set, as in the suite's folder, so both runs start from the same options.
    sample::Options options;
    options.year = year;
    sample::write_folder(again, options);
    auto ours = tables_in(*folder_), theirs = tables_in(again);
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(fs::relative(ours[i], *folder_), fs::relative(theirs[i], again));
        // Compared as a bool, so a mismatch does not print whole binary files.
        EXPECT_TRUE(slurp(ours[i]) == slurp(theirs[i])) << ours[i];
    }
    fs::remove_all(again);
}

TEST_F(SampleFolder, FactorRepeatsTheCountryUnderNewCodes) {
    fs::path twice = scratch("sample_test_twice");
    fs::remove_all(twice);
    sample::Options options;
    options.year = year;
    options.factor = 2;
    sample::write_folder(twice, options);
    auto codes = [](const fs::path& folder) {
        std::vector<std::string> out;
        for (const auto& r : table::read_dbf(*table::find_file(folder, "bqn_01.dbf")).records)
            out.push_back(table::as_text(r[0]));
        return out;
    };
    // With factor 2 the original records come first and unchanged, and the copy's follow. If 900
    // schools had 899 headers, the second folder would hold 899 + 900 = 1799 records.
    auto once = codes(*folder_), both = codes(twice);
    // The copy carries no planted faults: every one of its schools has its header.
    ASSERT_EQ(both.size(), once.size() + static_cast<std::size_t>(summary_.schools));
    EXPECT_TRUE(std::equal(once.begin(), once.end(), both.begin()));
    // This is the first copied school: characters 3 and 4 of its code, counted from 0, become 01,
    // as in 101010001.
    EXPECT_EQ(both[once.size()].substr(3, 2), "01");
    fs::remove_all(twice);
}

TEST(PlantedFaultList, RejectsUnknownFaultsAndMalformedLines) {
    // This line has all four columns and fails on the fault name alone; the next is short of
    // columns.
    EXPECT_THROW(sample::parse_planted("101000001\tno_such_fault\t\tx\n"), std::invalid_argument);
    EXPECT_THROW(sample::parse_planted("101000001\tno_header\n"), std::invalid_argument);
    auto list = sample::parse_planted("# comment\n101000001\tnull_flag\tformas3\teffect\n");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].argument, "formas3");
    EXPECT_TRUE(list[0].finds.empty());
    // The optional fifth column splits at blanks, and two in a row give no empty entry.
    auto found = sample::parse_planted("101000001\theader_value\tmesiac=10\tx\tI00001  I00002\n");
    EXPECT_EQ(found[0].finds, (std::vector<std::string>{"I00001", "I00002"}));
}

}  // namespace
