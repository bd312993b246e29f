/*
 * Turns address texts into row and column numbers and back, without touching any sheet. Parsing
 * goes through one splitter that yields a column, a row or both; the callers then decide which
 * combination they accept. Bad input gives nullopt, or 0 from the column conversion, and never an
 * exception. There is no shared state, so calls may come in any order.
 */
#include "platform/sheet/address.h"

namespace platform::sheet {

namespace {

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Splits a leading run of letters and a trailing run of digits; "$" marks are ignored.
struct Parts {
    // Zero means the text lacks this half; real columns and rows start at 1, so the callers test
    // for it.
    int column = 0;
    int row = 0;
};

// "$B$5" gives column 2 and row 5, "7" only a row, "AU" only a column. Text left over after the
// digits makes the whole address invalid.
std::optional<Parts> split(std::string_view text) {
    Parts parts;
    size_t i = 0;
    if (i < text.size() && text[i] == '$') ++i;
    size_t letters_begin = i;
    while (i < text.size() && is_letter(text[i])) ++i;
    std::string_view letters = text.substr(letters_begin, i - letters_begin);
    if (i < text.size() && text[i] == '$') ++i;
    size_t digits_begin = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    std::string_view digits = text.substr(digits_begin, i - digits_begin);
    if (i != text.size() || (letters.empty() && digits.empty())) return std::nullopt;
    if (!letters.empty()) {
        parts.column = column_number(letters);
        if (parts.column == 0) return std::nullopt;
    }
    if (!digits.empty()) {
        // Seven digits hold max_row and cannot overflow an int; the limit itself is checked after
        // the conversion.
        if (digits.size() > 7) return std::nullopt;
        for (char c : digits) parts.row = parts.row * 10 + (c - '0');
        if (parts.row < 1 || parts.row > max_row) return std::nullopt;
    }
    return parts;
}

}  // namespace

int column_number(std::string_view letters) {
    if (letters.empty() || letters.size() > 3) return 0;
    int n = 0;
    for (char c : letters) {
        if (!is_letter(c)) return 0;
        // Base 26 with digits 1 to 26: "AU" is 1 * 26 + 21 = 47.
        n = n * 26 + ((c >= 'a' ? c - 'a' : c - 'A') + 1);
    }
    return n <= max_column ? n : 0;
}

std::string column_letters(int column) {
    std::string out;
    while (column > 0) {
        // There is no zero digit, hence the minus one: 47 gives rest 20, "U", then column 1, "A".
        // A column below 1 gives an empty text.
        int rest = (column - 1) % 26;
        out.insert(out.begin(), static_cast<char>('A' + rest));
        column = (column - 1) / 26;
    }
    return out;
}

std::optional<CellRef> parse_cell(std::string_view address) {
    auto parts = split(address);
    if (!parts || parts->column == 0 || parts->row == 0) return std::nullopt;
    return CellRef{parts->row, parts->column};
}

std::string cell_address(int row, int column) {
    return column_letters(column) + std::to_string(row);
}
std::string cell_address(CellRef cell) {
    return cell_address(cell.row, cell.column);
}

std::optional<Range> parse_range(std::string_view address) {
    size_t colon = address.find(':');
    if (colon == std::string_view::npos) {
        auto cell = parse_cell(address);
        if (!cell) return std::nullopt;
        return Range{cell->row, cell->column, cell->row, cell->column};
    }
    auto first = split(address.substr(0, colon));
    auto last = split(address.substr(colon + 1));
    if (!first || !last) return std::nullopt;
    Range range;
    // Both ends must be of the same form, so "B5:7" is refused.
    bool rows_only = first->column == 0 && last->column == 0 && first->row && last->row;
    bool columns_only = first->row == 0 && last->row == 0 && first->column && last->column;
    bool cells = first->row && first->column && last->row && last->column;
    if (rows_only) {
        range = {first->row, 1, last->row, max_column};
    } else if (columns_only) {
        range = {1, first->column, max_row, last->column};
    } else if (cells) {
        range = {first->row, first->column, last->row, last->column};
    } else {
        return std::nullopt;
    }
    // Rows and columns are ordered separately: "C1:A3" becomes A1:C3.
    if (range.first_row > range.last_row) std::swap(range.first_row, range.last_row);
    if (range.first_column > range.last_column) std::swap(range.first_column, range.last_column);
    return range;
}

// Whole rows are written with their corner cells: row 7 gives "A7:XFD7", which parse_range reads
// back as the same range.
std::string range_address(const Range& range) {
    std::string first = cell_address(range.first_row, range.first_column);
    if (range.first_row == range.last_row && range.first_column == range.last_column) return first;
    return first + ":" + cell_address(range.last_row, range.last_column);
}

}  // namespace platform::sheet
