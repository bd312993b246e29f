/*
 * Holds the table definitions of the data model against each other and against the dBase format.
 * The input tables, the register and the code lists are checked for valid fields, for lookups that
 * lead back to the same entry, and for codes as wide as the list keys they join. names_of and
 * expect_valid_table serve several of the tests. Only the last test touches the disk, writing
 * every definition to a temporary folder and reading it back.
 */
#include "data/fields.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "data/cells.h"

namespace data {
namespace {

namespace fs = std::filesystem;

// Turning the names into strings makes EXPECT_EQ compare their text and order; bare character
// pointers would be compared by address.
std::vector<std::string> names_of(std::span<const FieldSpec> fields) {
    std::vector<std::string> names;
    for (const FieldSpec& field : fields) names.emplace_back(field.name);
    return names;
}

// Every table we define must be a valid dBase table: unique names of at most ten characters,
// known types, widths that fit.
void expect_valid_table(const std::string& table, std::span<const FieldSpec> fields) {
    std::set<std::string> lower_names;
    for (const FieldSpec& field : fields) {
        std::string name = field.name;
        EXPECT_LE(name.size(), 10u) << table << "." << name;
        // Names are compared in lower case, so KOD and kod in one table count as a duplicate. The
        // cast matters because tolower is undefined for negative char values.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(lower_names.insert(name).second) << table << " has " << name << " twice";
        // Only character, numeric and logical fields are accepted; a definition with another type
        // fails here before it reaches a file.
        EXPECT_NE(std::string("CNL").find(field.type), std::string::npos) << table << "." << name;
        EXPECT_GT(field.width, 0) << table << "." << name;
        if (field.type == 'L') {
            EXPECT_EQ(field.width, 1) << table << "." << name;
        }
    }
}

TEST(DataFields, InputTablesAreCommonThenOwnThenCells) {
    for (const InputTableSpec& table : input_tables()) {
        SCOPED_TRACE(table.name);
        // Compares sizes only; the order is pinned by the first two names below and by the literal
        // lists at the end of the test.
        EXPECT_EQ(table.fields.size(), table.common.size() + table.own.size() + table.cells.size());
        // Compares addresses: the lookup must return the entry of the list itself, not a copy or a
        // neighbour with equal contents.
        EXPECT_EQ(&input_table(table.id), &table);
        EXPECT_EQ(std::string(table.file), std::string(table.name) + ".dbf");
        EXPECT_STREQ(table.fields[0].name, "kodsko");
        EXPECT_STREQ(table.fields[1].name, "rok");
        for (const FieldSpec& cell : table.cells) {
            EXPECT_EQ(cell.type, 'N') << cell.name;
            EXPECT_EQ(cell.width, cell_width) << cell.name;
            EXPECT_TRUE(cell_exists(table.id, cell.name)) << cell.name;
        }
        // Together with the checks around it this proves that both sides hold the same set: each
        // cell field is a known cell, names do not repeat, and the counts agree. A cell added to
        // the map but not to the table fails here.
        EXPECT_EQ(table.cells.size(), cells_of(table.id).size());
        // Each key that identifies a record must be a field of the same table.
        for (const char* key : table.grain) EXPECT_TRUE(find_field(table.fields, key)) << key;
        expect_valid_table(table.name, table.fields);
    }
    EXPECT_EQ(names_of(input_table(InputTable::BQN_01B).common),
              (std::vector<std::string>{"kodsko", "rok", "formas", "special"}));
    EXPECT_EQ(names_of(input_table(InputTable::BQN_01C).own),
              (std::vector<std::string>{"p1100_a", "p1100_b", "p1100_c", "p1100_d", "p1100_e",
                                        "postih"}));
    // The header stores no cells, so its fields are just the common and own parts.
    EXPECT_TRUE(input_table(InputTable::BQN_01).cells.empty());
}

TEST(DataFields, HeaderCarriesTheSixFlagsAsLogicals) {
    const auto& header = input_table(InputTable::BQN_01).fields;
    for (const char* flag : {"formas1", "formas2", "formas3", "formas4", "formas5", "special"}) {
        const FieldSpec* field = find_field(header, flag);
        // A missing flag ends the test here, since its type is read through the pointer next.
        ASSERT_TRUE(field) << flag;
        EXPECT_EQ(field->type, 'L') << flag;
    }
}

// Names are found in either case and with or without the .dbf ending, so a file name can be passed
// as it stands. Unknown names give an empty result, and the register is not counted among the code
// lists.
TEST(DataFields, LookupIgnoresCase) {
    EXPECT_EQ(find_input_table("bqn_01c")->id, InputTable::BQN_01C);
    EXPECT_EQ(find_input_table("BQN_01C.DBF")->id, InputTable::BQN_01C);
    EXPECT_FALSE(find_input_table("BQN_01G"));
    EXPECT_EQ(find_code_list("icrkoko.DBF")->id, CodeList::icrkoko);
    EXPECT_EQ(find_code_list("Staty")->id, CodeList::staty);
    EXPECT_FALSE(find_code_list("register"));
    // The field is asked for in lower case here and as KODPOL in the join table below, so
    // find_field has to ignore case too.
    EXPECT_TRUE(find_field(code_list(CodeList::staty).fields, "kodpol"));
}

TEST(DataFields, RegisterAndCodeLists) {
    const RegisterSpec& reg = school_register();
    EXPECT_STREQ(reg.file, "register.dbf");
    // The full list is written out, so adding, removing or moving a register field needs a
    // deliberate change here.
    EXPECT_EQ(names_of(reg.fields),
              (std::vector<std::string>{"kodsko", "icoz", "icrkoko", "druhsk", "vyujaz", "formaz",
                                        "zriadz", "pozn", "datzan", "znazev", "adrobe", "adruli",
                                        "psc", "cistfs", "cistel", "email"}));
    expect_valid_table(reg.name, reg.fields);

    ASSERT_EQ(code_lists().size(), 13u);
    for (const CodeListSpec& list : code_lists()) {
        SCOPED_TRACE(list.name);
        EXPECT_EQ(&code_list(list.id), &list);
        // The file name is derived from the list name: lower case plus .dbf, so a list called
        // Staty has to be stored as staty.dbf.
        std::string file = list.name;
        for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(std::string(list.file), file + ".dbf");
        EXPECT_TRUE(find_field(list.fields, list.key));
        // An empty label text marks a list without a label column. The first character is read
        // directly, so the label must never be a null pointer.
        if (*list.label) {
            EXPECT_TRUE(find_field(list.fields, list.label));
        }
        expect_valid_table(list.name, list.fields);
    }
    EXPECT_EQ(names_of(code_list(CodeList::odborst).fields),
              (std::vector<std::string>{"kod", "nazov", "kod_s", "nazov_s", "i_sp"}));
}

// A join compares codes as stored, so a code and its list key must be equally wide.
TEST(DataFields, JoinedCodesHaveTheWidthOfTheirListKey) {
    // One row for each code field and the list column it is joined to. Two fields may join the
    // same list through different columns, as p1100_a and p1100_b do with kod and nazov of
    // odborst. A new joined field needs a row here to be covered.
    struct Join {
        InputTable table;
        const char* field;
        CodeList list;
        const char* key;
    } joins[] = {
        {InputTable::BQN_01, "icoz", CodeList::zriadova, "ico"},
        {InputTable::BQN_01, "icrkoko", CodeList::icrkoko, "kod"},
        {InputTable::BQN_01, "druhsk", CodeList::druhsk, "kod"},
        {InputTable::BQN_01, "vyujaz", CodeList::vyujaz, "kod"},
        {InputTable::BQN_01, "formaz", CodeList::forma, "kod"},
        {InputTable::BQN_01, "zriadz", CodeList::zriadz, "kod"},
        {InputTable::BQN_01C, "p1100_a", CodeList::odborst, "kod"},
        {InputTable::BQN_01C, "p1100_b", CodeList::odborst, "nazov"},
        {InputTable::BQN_01C, "p1100_c", CodeList::druhst, "kod"},
        {InputTable::BQN_01C, "p1100_d", CodeList::dlzkast, "kod"},
        {InputTable::BQN_01C, "p1100_e", CodeList::jazykst, "kod"},
        {InputTable::BQN_01C, "postih", CodeList::postih, "kod"},
        {InputTable::BQN_01D, "p1200_a", CodeList::druhst, "kod"},
        {InputTable::BQN_01E, "p1000_a", CodeList::staty, "KODPOL"},
        {InputTable::BQN_01E, "p1000_b", CodeList::staty, "snaz23"},
        {InputTable::BQN_01E, "p1000_c", CodeList::druhst, "kod"},
        {InputTable::BQN_01E, "p1000_d", CodeList::dlzkast, "kod"},
    };
    for (const Join& join : joins) {
        const FieldSpec* field = find_field(input_table(join.table).fields, join.field);
        const FieldSpec* key = find_field(code_list(join.list).fields, join.key);
        ASSERT_TRUE(field && key) << join.field;
        // Stored texts are padded to their width, so a code "421" kept four wide would be "421 "
        // and would not equal a key three wide.
        EXPECT_EQ(field->width, key->width) << join.field << " / " << join.key;
    }
    const auto& header = input_table(InputTable::BQN_01).fields;
    // The register and the header hold many of the same fields and are compared with each other as
    // well. Register fields that the header lacks are skipped; the shared ones must be equally
    // wide.
    for (const FieldSpec& field : school_register().fields)
        if (const FieldSpec* same = find_field(header, field.name)) {
            EXPECT_EQ(same->width, field.width) << field.name;
        }
}

TEST(DataFields, EveryTableWritesAndReadsBackAsDbase) {
    // The process id keeps parallel runs from writing into the same folder.
    fs::path folder = fs::temp_directory_path() / ("sk_data_fields_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The tables are written without rows, so this covers names, types and widths as the file
    // header keeps them, not the storing of values. A mismatch is reported with its file name and
    // the other tables are still tried.
    auto round_trip = [&](const char* file, std::span<const FieldSpec> fields) {
        platform::table::DbfData data;
        data.fields = to_field_defs(fields);
        platform::table::write_dbf(folder / file, data);
        EXPECT_EQ(platform::table::read_dbf(folder / file).fields, data.fields) << file;
    };
    for (const InputTableSpec& table : input_tables()) round_trip(table.file, table.fields);
    round_trip(school_register().file, school_register().fields);
    for (const CodeListSpec& list : code_lists()) round_trip(list.file, list.fields);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace data
