#pragma once
// The sheet writers of the report sections. Both report-form templates (Sumar.xlsm, Vykaz.xlsm)
// place the sections at the same cells, so one set of writers serves the summary (sums over the
// selected schools) and the per-school report (one school's own records). A writer only moves
// values its caller prepared into cells; it neither selects nor sums.

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "outputs/zostava.h"

namespace outputs {

// The cell values of one record by field name ("p0712_10"); a name it lacks reads as 0, so an
// empty record writes zeros.
class CellRecord {
  public:
    void set(std::string name, double value) { values_[std::move(name)] = value; }
    double operator[](std::string_view name) const;
    bool empty() const { return values_.empty(); }

  private:
    std::map<std::string, double, std::less<>> values_;
};

// The fixed blocks of "Strana 1".
void EXC1(Sheet& xlsheet, const CellRecord& record);   // table 01 (part A)
void EXC23(Sheet& xlsheet, const CellRecord& record);  // tables 02 and 03 (part A)
void EXC56(Sheet& xlsheet, const CellRecord& record);  // tables 05 and 06 (part A)
void EXC4(Sheet& xlsheet, const CellRecord& record);   // table 04 (part F)
// Tables 07 to 09 and the total row of table 10 from a part-B record: k = 1 day form ordinary
// classes, 2 day form special classes, 3 external form (row 0712 only); any other k writes
// nothing.
void EXC78910(Sheet& xlsheet, const CellRecord& record, int k);

// One entry of the foreign-pupil list: state code, state name, kind, year, table 10 columns 01-04.
using ForeignRows = Rows;  // 8 values a row

// Writes a foreign-pupil list into "Cudzinci" (k = 1 columns A-H, k = 2 columns I-P) and points
// `xlsheet` there. The first list pastes the format row 7 onto its rows; the second pastes it onto
// those of its rows that lie below the first list's `first_count` rows, so every row of either
// list carries the format.
void EXC10(Zostava& zostava, const ForeignRows& ja, int k, int first_count = 0);

// One row of the age table: form, special flag, category (4 characters), kind ("***" in group
// total rows), label (12 characters) and the 25 values of rows 1201 to 1225.
struct AgeRow {
    std::string formas;
    bool special = false;
    std::string kto;
    std::string kind;
    std::string label;
    std::array<double, 25> values{};
};

// Writes the age rows into "Vekovka" from the format row 4, group total rows bold, and points
// `xlsheet` there.
void EXC12(Zostava& zostava, const std::vector<AgeRow>& ja);

// One group of table 11: its heading texts and the sums of row 1101 (columns 01-18, 30-34, 19-29)
// and of rows 1102 to 1109 (columns 01-18, 30-34).
struct FieldGroup {
    std::string formas;
    bool special = false;
    std::string kind;
    std::string field;
    std::string disability;
    std::string length;
    std::string language;
    std::array<double, 34> total{};
    std::array<std::array<double, 23>, 8> years{};
};

// Ten sheet rows per group into `xlsheet` from row 8, each group after the first in a copy of the
// template's block (rows 8-17); the sheet's print area ends with the last block. Returns the row
// after the last block (`k`).
int EXC11(Sheet& xlsheet, const std::vector<FieldGroup>& groups);

// The column order of the table-11 sums in FieldGroup: row 1101 and the year rows.
const std::vector<int>& table11_total_columns();  // 01..18, 30..34, 19..29
const std::vector<int>& table11_year_columns();   // 01..18, 30..34

}  // namespace outputs
