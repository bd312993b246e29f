/*
 * Checks that cell and range texts turn into row and column numbers counted from 1, and that
 * malformed texts are refused.
 */
#include "platform/sheet/address.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::sheet;

TEST(Address, CellsRowsColumnsAndRanges) {
    EXPECT_EQ(parse_cell("B5"), (CellRef{5, 2}));
    // A is 1 and U is 21, so AU is 26 + 21 = 47.
    EXPECT_EQ(parse_cell("AU4"), (CellRef{4, 47}));
    EXPECT_EQ(parse_cell("S173"), (CellRef{173, 19}));
    EXPECT_EQ(column_letters(47), "AU");
    EXPECT_EQ(column_letters(max_column), "XFD");
    EXPECT_EQ(parse_range("26:26"), (Range{26, 1, 26, max_column}));
    EXPECT_EQ(parse_range("O:Z"), (Range{1, 15, max_row, 26}));
    EXPECT_EQ(parse_range("A1:C3"), (Range{1, 1, 3, 3}));
    for (const char* bad : {"", "5B", "B0", "A:", ":", "XFE1", "A1:7", "B1048577"})
        EXPECT_FALSE(parse_range(bad)) << bad;
}

}  // namespace
