/*
 * Gives each test a Program on a folder of its own, with table fields taken from the definitions
 * in `data` so that they follow any change there. SetUp leaves the school tables and code lists
 * empty and fills just the selection tables. Tests then call add() or code(), which both end in
 * add_record(), so a record names no more than the fields that matter. saved() reads finished
 * workbooks from the same folder, which TearDown deletes.
 */
#pragma once
// Small working tables for the tests of the overview and the analytic tables: `bqn`, `bqna` to
// `bqnc` with the input tables' fields, the code lists the outputs join, the selection tables,
// and a helper that adds a record by field name.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "data/fields.h"
#include "data/program.h"
#include "data/tables.h"
#include "padded_records.h"
#include "platform/sheet/workbook.h"

namespace working_tables {

using platform::sheet::Value;
using platform::sheet::Workbook;
using platform::table::FieldDef;
using TValue = platform::table::Value;
using Record = std::map<std::string, TValue>;

inline std::vector<FieldDef> defs(data::InputTable t) {
    return data::to_field_defs(data::input_table(t).fields);
}

using sk_test::padded;

// Wraps a text as the sheet's Value for comparing cells; table fields use TValue, a different
// type.
inline Value text(const std::string& t) {
    return Value(t);
}

struct Fixture : testing::Test {
    platform::ui::ScriptedServices ui;
    // Process id and test name keep tests that run side by side apart. The current test is known
    // here because GoogleTest builds a new fixture object for each test.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("outputs_" + std::to_string(::getpid()) + "_" +
                                 testing::UnitTest::GetInstance()->current_test_info()->name());
    // Members are initialised in the order of declaration, so `dir` and `ui` must stay above
    // `program`, and `ws`, which refers into it, below.
    data::Program program{dir, ui};
    platform::table::Workspace& ws = program.workspace;

    void SetUp() override {
        std::filesystem::create_directories(dir);
        program.cesta3 = std::filesystem::path(SK_BINARY_DIR) / "ZOSTAVY";
        const std::vector<FieldDef> register_codes = {{"icrkoko", 'C', 3, 0},
                                                      {"druhsk", 'C', 3, 0},
                                                      {"formaz", 'C', 3, 0},
                                                      {"vyujaz", 'C', 3, 0},
                                                      {"pozn", 'C', 1, 0}};
        // The register's fields are added to those of BQN_01 only where the name is not there yet,
        // so no column appears twice.
        auto bqn_fields = defs(data::InputTable::BQN_01);
        for (const auto& f : data::school_register().fields)
            if (!data::find_field(data::input_table(data::InputTable::BQN_01).fields, f.name))
                bqn_fields.push_back(data::to_field_def(f));
        ws.create_table("bqn", bqn_fields);
        // The element type is deduced from the first entry, which is why it alone spells out
        // std::pair.
        for (auto [name, t] : {std::pair{"bqna", data::InputTable::BQN_01A},
                               {"bqnb", data::InputTable::BQN_01B},
                               {"bqnc", data::InputTable::BQN_01C}}) {
            auto fields = defs(t);
            fields.insert(fields.end(), register_codes.begin(), register_codes.end());
            ws.create_table(name, fields);
        }
        for (auto list : {data::CodeList::druhst, data::CodeList::postih, data::CodeList::jazykst,
                          data::CodeList::odborst, data::CodeList::forma, data::CodeList::vyujaz,
                          data::CodeList::druhsk})
            ws.create_table(data::code_list_table(list),
                            data::to_field_defs(data::code_list(list).fields));
        ws.create_table("pom", {{"kodsko", 'C', 9, 0}});
        const std::pair<const char*, const char*> criteria[] = {
            {"pom11", "kraj"}, {"pom12", "druhsk"}, {"pom13", "formaz"}, {"pom14", "vyujaz"}};
        for (auto [t, f] : criteria) ws.create_table(t, {{f, 'C', 35, 0}});
        // Starting choice: two regions, and "0xx Všetky" for the other three criteria.
        add("pom11", {{"kraj", "1xx Bratislavský kraj"}});
        add("pom11", {{"kraj", "2xx Trnavský kraj"}});
        add("pom12", {{"druhsk", "0xx Všetky"}});
        add("pom13", {{"formaz", "0xx Všetky"}});
        add("pom14", {{"vyujaz", "0xx Všetky"}});
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void add(const std::string& table, const Record& values) {
        sk_test::add_record(ws, table, values);
    }

    // `kod` and `nazov` are set last, so they win over entries of the same name in `more`.
    void code(data::CodeList list, const std::string& kod, const std::string& nazov,
              const Record& more = {}) {
        Record r = more;
        r["kod"] = kod;
        r["nazov"] = nazov;
        add(data::code_list_table(list), r);
    }

    // The width of a text field as the fixture's tables hold it.
    int width(const std::string& table, const std::string& field) {
        for (const FieldDef& f : ws.fields(table))
            if (f.name == field) return f.width;
        // 0 means that the table has no such field.
        return 0;
    }

    Workbook saved(const std::string& name) { return Workbook::open(dir / name); }
};

}  // namespace working_tables
