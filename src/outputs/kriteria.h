#pragma once
// The selection of schools by territory, school kind, founder and language of instruction.
//
// Tables (all in the workspace; written as .dbf files by write_tables):
//   pom11 .. pom14  the chosen criteria items, one text column each (kraj C25, druhsk, formaz,
//                   vyujaz C35); the all item "0xx ..." alone, or group items, or exact items
//   pom5 .. pom8    the codes each criterion admits (kod C3)
//   pom             the selected schools (kodsko as in bqn), in the order of bqn
//   pom9            the criteria overview (polozka C35)
//   pom10           the school list of the one-school page (icrkoko, kodsko, znazev, adrobe,
//   adruli)
// The selection reads the codes the schools reported (the plain names of bqn), never the
// register's copies.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/text.h"
#include "platform/table/workspace.h"
#include "platform/ui/ui.h"

namespace outputs {

// How a group item ("1xx Štátne") expands: the item's first character picks the test.
struct GroupTest {
    char key;
    std::vector<std::string> codes;  // codes, or beginnings of codes
    bool all_but = false;            // true: the codes matching none of `codes`, a blank included
};

struct Criterion {
    std::string label;           // "Územie"; also heads its block of the overview
    std::string criteria_table;  // "pom11"
    std::string column;          // "kraj"
    int width;                   // characters of `column`
    std::string code_table;      // "pom5"
    std::string bqn_column;      // "icrkoko"
    // true: a group item admits the codes beginning with its first character (the region)
    bool by_first_character;
    std::vector<GroupTest> groups;
    std::vector<std::string> fixed_items;  // the fixed list; the first is the all item
    std::string limit_message;             // more than `max_detailed_items` in the detailed list
};

constexpr std::size_t criteria_count = 4;
constexpr int max_detailed_items = 15;

// Territory, school kind, founder, language: the order of every step.
const std::array<Criterion, criteria_count>& criteria();

extern const std::string no_school_message;  // "Zadaným kritériám nevyhovuje žiadna škola"

// The item kinds, decided by the code in front of the item.
bool is_all_item(std::string_view item);    // "0xx ..."
bool is_group_item(std::string_view item);  // "?xx ..." other than the all item

// `KRITERIA`: pom5 .. pom8 and pom from pom11 .. pom14 and bqn; returns the rows of pom (`pocet`).
std::int64_t KRITERIA(platform::table::Workspace& ws);

// The items chosen in each criterion's list in use, in list order.
using Choice = std::array<std::vector<std::string>, criteria_count>;

// A criterion left with nothing chosen falls back to its all item.
Choice with_fallback(Choice chosen);

struct SchoolRow {
    std::string icrkoko, kodsko, znazev, adrobe, adruli;
    bool operator==(const SchoolRow&) const = default;
};

struct Departure {
    std::vector<std::string> overview;  // the rows of pom9
    std::vector<SchoolRow> schools;     // the rows of pom10; empty when no school qualifies
    std::int64_t pocet = 0;
};

// Leaving the criteria page: pom11 .. pom14 from the choice (after the fallback), pom9, `KRITERIA`,
// and pom10 for the schools of pom. No school: the message once; the caller goes on all the same.
Departure leave_criteria_page(platform::table::Workspace& ws, const Choice& chosen,
                              platform::ui::Services& ui);

// Tables of the selection a step leaves, and the files they become.
extern const std::vector<std::string>
    departure_tables;  // pom11 .. pom14, pom9, pom5 .. pom8, pom, pom10
extern const std::vector<std::string> selection_tables;  // pom5 .. pom8, pom

// Writes each of `tables` that the workspace holds as `<name>.dbf` in folder.
void write_tables(const platform::table::Workspace& ws, const std::filesystem::path& folder,
                  const std::vector<std::string>& tables);

using platform::table::fit_width;

}  // namespace outputs
