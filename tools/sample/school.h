// One school's records in every input table and the register, as the generator builds them and
// as the planted faults change them before they are written.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/table/dbf.h"

namespace sample {

using platform::table::FieldDef;
using platform::table::Row;
using platform::table::Value;

enum class Part { reg, bqn_01, bqn_01a, bqn_01b, bqn_01c, bqn_01d, bqn_01e, bqn_01f };
constexpr std::size_t part_count = 8;
constexpr std::array<Part, 7> input_parts = {Part::bqn_01,  Part::bqn_01a, Part::bqn_01b,
                                             Part::bqn_01c, Part::bqn_01d, Part::bqn_01e,
                                             Part::bqn_01f};

// The fields of one table, with lookups by field name and by report cell.
class Layout {
  public:
    explicit Layout(std::vector<FieldDef> fields);
    const std::vector<FieldDef>& fields() const { return fields_; }
    // Index of a field; throws when the table has none of that name.
    int col(std::string_view name) const;
    bool has(std::string_view name) const { return index_.count(std::string(name)) > 0; }
    // Index of cell p<tt><rr>_<cc>, or -1. Column 's' and 'd' stand for _s and _d.
    int cell(int table, int row, int column) const;
    Row blank_row() const;  // texts empty, numbers and flags 0

  private:
    std::vector<FieldDef> fields_;
    std::unordered_map<std::string, int> index_;
    std::vector<int> cells_;
};

const Layout& layout(Part part);

struct Record {
    Row values;
    bool deleted = false;
};

struct SchoolData {
    std::string kodsko;
    std::array<std::vector<Record>, part_count> parts;

    std::vector<Record>& records(Part part) { return parts[static_cast<std::size_t>(part)]; }
    const std::vector<Record>& records(Part part) const {
        return parts[static_cast<std::size_t>(part)];
    }
    // A new record of the part with its key fields filled.
    Record& add(Part part, std::string_view rok);
};

void set(Part part, Record& record, std::string_view field, Value value);
const Value& get(Part part, const Record& record, std::string_view field);
void set_cell(Part part, Record& record, int table, int row, int column, std::int64_t value);
std::int64_t cell(Part part, const Record& record, int table, int row, int column);

}  // namespace sample
