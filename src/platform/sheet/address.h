#pragma once
// Cell, row, column and range addresses of the letters-and-digits form ("B5", "7:7", "A:G",
// "A1:C3"). Rows and columns count from 1.

#include <optional>
#include <string>
#include <string_view>

namespace platform::sheet {

inline constexpr int max_row = 1048576;
inline constexpr int max_column = 16384;

struct CellRef {
    int row = 0;
    int column = 0;
    bool operator==(const CellRef&) const = default;
};

// A rectangle of cells; whole rows or columns stretch to the sheet's limits.
struct Range {
    int first_row = 1;
    int first_column = 1;
    int last_row = 1;
    int last_column = 1;
    bool operator==(const Range&) const = default;

    bool whole_rows() const { return first_column == 1 && last_column == max_column; }
    bool whole_columns() const { return first_row == 1 && last_row == max_row; }
    bool contains(int row, int column) const {
        return row >= first_row && row <= last_row && column >= first_column &&
               column <= last_column;
    }
};

// "A" = 1, "AU" = 47; 0 when the text is not a column.
int column_number(std::string_view letters);
std::string column_letters(int column);

std::optional<CellRef> parse_cell(std::string_view address);
std::string cell_address(int row, int column);
std::string cell_address(CellRef cell);

// "B5", "A1:C3", "7:7", "1:5", "A:G"; nullopt for anything else.
std::optional<Range> parse_range(std::string_view address);
// The shortest form: "B5" for one cell, else "A1:C3".
std::string range_address(const Range& range);

}  // namespace platform::sheet
