#pragma once
// One clean school in working tables built from the data model's field definitions, the code
// lists it needs in a temporary program folder, and a fixed clock. A test mutates one thing and
// looks at what the check finds.

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "data/program.h"
#include "platform/ui/ui.h"

namespace checks_test {

using platform::table::Value;
using Values = std::map<std::string, Value>;

inline constexpr const char* school_code = "101000001";
inline constexpr int report_year = 2026;

struct CheckFixture {
    explicit CheckFixture(std::chrono::year_month_day today = std::chrono::year{report_year} /
                                                              std::chrono::October / 1);
    ~CheckFixture();

    // Adds a record to a working table ("bqn", "bqna" .. "bqnf"): the clean school's record of
    // that table, with the given fields changed.
    void add(const std::string& table, const Values& changes = {});
    // Sets a field in the records of a working table that meet where (program text).
    void set(const std::string& table, const std::string& field, const Value& value,
             const std::string& where = "1");
    // The register's code in every working table: R-suffixed in bqn, plain in the parts.
    void set_register(const std::string& field, const Value& value);
    void remove(const std::string& table, const std::string& where = "1");

    // The findings of a one-school check (kodsko left out) or of a batch check (kodsko first),
    // each "CODE col=value ..." with the non-blank columns, sorted.
    std::vector<std::string> check_school();
    std::vector<std::string> check_batch(int kraj1 = 1, int druh1 = 1, int zriad1 = 1);
    // The records of chybove as stored.
    std::vector<platform::table::Row> chybove() const;

    std::filesystem::path folder;
    platform::ui::ScriptedServices ui;
    std::unique_ptr<data::Program> program;
    std::chrono::year_month_day today;
};

// A finding as check_school() lists it, from "CODE" and "col=value" pieces.
std::vector<std::string> sorted(std::vector<std::string> findings);
// The findings whose code is code.
std::vector<std::string> only(const std::vector<std::string>& findings, const std::string& code);
// The findings whose code belongs to one of the rule modules named ("SUCTOVE", "LOGIC1").
std::vector<std::string> of_modules(const std::vector<std::string>& findings,
                                    std::initializer_list<const char*> modules);

// A case of a rule test: a mutation of the clean school and the findings it must give (the test
// says which codes it looks at).
struct MutationCase {
    const char* name;
    std::function<void(CheckFixture&)> mutate;
    std::vector<std::string> expected;
};

inline void PrintTo(const MutationCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace checks_test
