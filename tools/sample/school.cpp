/*
 * Builds and edits one school's records in memory, addressing values by field name or by report
 * cell. Each table has one shared Layout, made from its field definitions, which turns a name or
 * cell into an index into Row. SchoolData::add starts a record from a blank row of that layout,
 * and the free functions then read or change it. A record must be used with the Part it was added
 * under, since the indexes differ between tables.
 */
#include "school.h"

#include <fmt/format.h>

#include <stdexcept>

#include "schema.h"

namespace sample {

namespace {

// Packs a cell into one index: table 3, row 12, column 4 gives (3 * 100 + 12) * 100 + 4 = 31204.
// Keys stay distinct only while row and column are below 100.
constexpr int cell_key(int table, int row, int column) {
    return (table * 100 + row) * 100 + column;
}
// One past the last key of table 12, so the lookup has 130000 slots for tables 0 to 12.
constexpr int cell_keys = cell_key(13, 0, 0);

// Column codes of the age table's two halves.
int column_code(std::string_view suffix) {
    // The letters take the two highest column codes, which keeps them within the two digits a key
    // has for a column.
    if (suffix == "s") return 98;
    if (suffix == "d") return 99;
    if (suffix.size() != 2 || suffix[0] < '0' || suffix[0] > '9' || suffix[1] < '0' ||
        suffix[1] > '9')
        return -1;
    return (suffix[0] - '0') * 10 + (suffix[1] - '0');
}

}  // namespace

Layout::Layout(std::vector<FieldDef> fields) : fields_(std::move(fields)), cells_(cell_keys, -1) {
    for (int i = 0; i < static_cast<int>(fields_.size()); ++i) {
        const std::string& name = fields_[i].name;
        // emplace keeps the first index if a name occurs twice.
        index_.emplace(name, i);
        // p<tt><rr>_<cc>
        if (name.size() >= 7 && (name[0] == 'p' || name[0] == 'P') && name[5] == '_') {
            // For p0312_04 the digits 0, 3, 1, 2 give table 3 and row 12, and the suffix gives
            // column 4.
            int digits[4];
            bool ok = true;
            for (int k = 0; k < 4; ++k) {
                char ch = name[1 + k];
                ok = ok && ch >= '0' && ch <= '9';
                digits[k] = ch - '0';
            }
            int column = column_code(std::string_view(name).substr(6));
            if (ok && column >= 0) {
                int table = digits[0] * 10 + digits[1];
                int row = digits[2] * 10 + digits[3];
                // Fields of higher tables get no slot, as their key would run past cells_; they
                // can still be found by name.
                if (table < 13) cells_[cell_key(table, row, column)] = i;
            }
        }
    }
}

int Layout::col(std::string_view name) const {
    auto it = index_.find(std::string(name));
    if (it == index_.end()) throw std::invalid_argument(fmt::format("no field {}", name));
    return it->second;
}

int Layout::cell(int table, int row, int column) const {
    // Without the range check a column of 100 would silently read column 0 of the next row.
    if (table < 0 || table >= 13 || row < 0 || row >= 100 || column < 0 || column >= 100) return -1;
    return cells_[cell_key(table, row, column)];
}

Row Layout::blank_row() const {
    Row row;
    row.reserve(fields_.size());
    for (const auto& f : fields_) {
        // The kind of value follows the field type: text, double for numbers with decimals, and a
        // 64-bit integer for the rest.
        if (f.type == 'C' || f.type == 'D' || f.type == 'M')
            row.emplace_back(std::string());
        else if (f.type == 'N' && f.decimals > 0)
            row.emplace_back(0.0);
        else
            row.emplace_back(std::int64_t{0});
    }
    return row;
}

const Layout& layout(Part part) {
    // Built once, on the first call. The entries must stand in the order of the Part enum, whose
    // value is the index below.
    static const std::array<Layout, part_count> layouts = [] {
        return std::array<Layout, part_count>{
            Layout(fields_of(Part::reg)),     Layout(fields_of(Part::bqn_01)),
            Layout(fields_of(Part::bqn_01a)), Layout(fields_of(Part::bqn_01b)),
            Layout(fields_of(Part::bqn_01c)), Layout(fields_of(Part::bqn_01d)),
            Layout(fields_of(Part::bqn_01e)), Layout(fields_of(Part::bqn_01f))};
    }();
    return layouts[static_cast<std::size_t>(part)];
}

Record& SchoolData::add(Part part, std::string_view rok) {
    const Layout& l = layout(part);
    // The returned reference lasts only until the next add to the same part, which may reallocate
    // the vector.
    Record& r = records(part).emplace_back(Record{l.blank_row(), false});
    r.values[l.col("kodsko")] = kodsko;
    if (part != Part::reg) r.values[l.col("rok")] = std::string(rok);
    return r;
}

void set(Part part, Record& record, std::string_view field, Value value) {
    record.values[layout(part).col(field)] = std::move(value);
}

const Value& get(Part part, const Record& record, std::string_view field) {
    return record.values[layout(part).col(field)];
}

void set_cell(Part part, Record& record, int table, int row, int column, std::int64_t value) {
    int i = layout(part).cell(table, row, column);
    // Writing to a cell the table lacks is an error, while cell() reads such a cell as 0.
    if (i < 0)
        throw std::invalid_argument(
            fmt::format("no cell p{:02}{:02}_{:02} in this table", table, row, column));
    record.values[i] = value;
}

std::int64_t cell(Part part, const Record& record, int table, int row, int column) {
    int i = layout(part).cell(table, row, column);
    if (i < 0) return 0;
    return platform::table::as_int(record.values[i]);
}

}  // namespace sample
