#pragma once
// `rocenka`: the yearbook tables by region and founder group.
//
// A table is data: for each block its heading row, first data row and selections (source, filter,
// value expressions); the engine runs each selection over the working tables, hands the block's
// yearbook rows to the regional writer, deletes the columns past the table's widest block and
// saves. The regional writer adds the founder totals, the national total and (`ROCSP`) the rows by
// disability group, names regions and founder groups, orders the rows and writes the block.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "data/program.h"
#include "platform/sheet/workbook.h"
#include "platform/table/sql.h"
#include "platform/table/value.h"

namespace yearbook {

using platform::sheet::Sheet;

// `ROC` writes the regular schools' tables, `ROCSP` the special schools' (with disability rows).
enum class Writer { roc, rocsp };

inline constexpr int value_column_count = 22;  // s1 .. s22 in the sheet columns B .. W

// One row a table hands to the writer.
struct YearbookRow {
    std::string rok;
    std::string druhnaz;  // ROCSP: the group name of the special-school selection
    std::string kraj;     // the region digit "1" .. "8"
    std::string formaz;
    std::string postihnaz;  // ROCSP: the disability group name
    std::vector<double> s;  // s1 onward; missing ones count 0
};

enum class RowKind { region, founder_total, national_total, disability };

// One written row of a block (`ja` on return).
struct BlockRow {
    std::string rok;
    std::string druhnaz;
    std::string kraj;
    std::string krajnaz;
    std::string formanaz;
    std::array<double, value_column_count> s{};
    RowKind kind = RowKind::region;

    bool total() const { return kind == RowKind::founder_total || kind == RowKind::national_total; }
};

// Where a block goes: the heading row, the first data row and the rows it may fill from there
// before the next block begins (0: no bound).
struct Place {
    int hlavicka = 1;
    int k = 1;
    int room = 0;
};

struct Written {
    std::vector<BlockRow> ja;  // in written order
    int k = 0;                 // the row after the empty row that follows the national total
    int inserted = 0;          // rows inserted before the next block to make room
    int pocet = 0;             // rows before the final grouping
    std::string rozsah;        // the last row made bold, "26:26"
};

// The block's rows in written order; `druhnaz` names the school kind (ROC). No rows for none.
std::vector<BlockRow> block_rows(Writer writer, const std::vector<YearbookRow>& ja,
                                 const std::string& druhnaz, int* pocet = nullptr);

// Writes the block into `sheet`: the heading "<kind> k 15. 9. <year>" in column A of the heading
// row, then the rows from `k` (a bold total row is followed by an empty row). A block that needs
// more rows than its room gets rows inserted before the next block, with the format of the
// block's last row. Nothing is written for no rows.
Written write_block(Sheet& sheet, Writer writer, const std::vector<YearbookRow>& ja,
                    const std::string& druhnaz, Place place);

// The regional writers as the tables call them: `ROC` names the school kind by `predruh`.
Written ROC(Sheet& sheet, const std::string& predruh, const std::vector<YearbookRow>& ja,
            Place place);
Written ROCSP(Sheet& sheet, const std::vector<YearbookRow>& ja, Place place);

// ---- Tables as data ----

// One value column: s<column> is the aggregate `expression` over the selected records.
struct ValueColumn {
    int column;
    platform::table::Sql expression;
};

// One selection of yearbook rows: records of `from` (the working table as `t`, joins after it)
// that meet `where`, grouped by year, region and founder form (and disability group).
struct Selection {
    std::string from;
    platform::table::Sql where;
    std::vector<ValueColumn> values;
};

struct Block {
    int hlavicka;
    int k;
    std::vector<Selection> selections;
};

struct Table {
    std::string procedure;  // "tab1"
    std::string sheet;      // "Tab1"
    int value_columns;      // of the widest block; the columns past them through Z are deleted
    std::vector<Block> blocks;
};

// What every selection of a run shares: a join and a condition on `t`, and for ROCSP the
// disability group name of the joined selection row.
struct Scope {
    platform::table::Sql join;
    platform::table::Sql where;
    std::string postihnaz;  // SQL expression; empty for ROC
    std::string druhnaz;    // SQL expression; empty for ROC
};

// Columns deleted after the last block: "O:Z" for 13 value columns.
std::string deleted_columns(int value_columns);

// The yearbook rows of one selection.
std::vector<YearbookRow> select_rows(const platform::table::Workspace& ws,
                                     const Selection& selection, const Scope& scope);

// Fills the table's sheet of a new workbook from `template_name` and saves it under `meno`;
// false when the output failed (a message has been shown).
bool run_table(data::Program& program, const Table& table, Writer writer, const Scope& scope,
               const std::string& template_name, const std::filesystem::path& meno);

// ---- The regular tables (template "Rocenka.xlsm"), over the kinds of `predruh` ----

const std::vector<Table>& regular_tables();  // tab1 .. tab8, tab10, tab11
// tab1sp .. tab8sp (template "Rocenka2.xlsm"), over the special-school selection
const std::vector<Table>& special_tables();
const Table& yearbook_table(const std::string& procedure);

// Runs a regular table for the kinds of `program.predruh`; false when it failed or no kind is
// chosen.
bool run_regular(data::Program& program, const std::string& procedure,
                 const std::filesystem::path& meno);

// Runs a special table over the special-school selection that page 6 built last (an empty one
// when no group has been chosen since the start).
bool run_special(data::Program& program, const std::string& procedure,
                 const std::filesystem::path& meno);

// ---- The field-of-study tables: no regions, one founder group at a time ----

// `preforma`: the founder condition of the field-of-study tables, as the buttons hold it.
extern const std::string state_preforma;    // in ("801","802","803","321")
extern const std::string church_preforma;   // in ("721")
extern const std::string private_preforma;  // not in ("801","802","803","321","721")

enum class FieldTable { tab9, tab12, tab9sp };

// One merged row of the field-of-study writer.
struct FieldRow {
    std::string rok;
    std::string druhnaz;
    std::string formanaz;  // "Štátne", "Cirkevné", "Súkromné"
    std::string level;     // the first two characters of the kind of study; "00" national
    std::string druhst;    // the level's name; empty in the national rows
    std::string kod_s;     // "xx" in the level rows, "zz" in the national rows
    std::string nazov_s;
    std::string odbor;  // the row text, 60 characters
    std::string p1100_d;
    std::string skratka;
    std::array<double, 14> s{};
};

// The table's rows for the founder group of `preforma`, merged and in written order; `druhnaz`
// names the kind (tab9, tab12). Throws std::invalid_argument for an unknown `preforma`.
std::vector<FieldRow> field_rows(data::Program& program, FieldTable table,
                                 const std::string& preforma, const std::string& druhnaz);

// The field-of-study writer: the heading in A1, then from row 5 the founder group's name, each
// level's name where it changes, and the rows (A the text, B the length, C the language, D to Q
// the values); A1 selected. Nothing for no rows.
void write_field_rows(Sheet& sheet, const std::vector<FieldRow>& rows);

// tab9, tab12 (for the kinds of `predruh`) and tab9sp (over the special-school selection).
bool run_field_table(data::Program& program, FieldTable table, const std::string& preforma,
                     const std::filesystem::path& meno);

}  // namespace yearbook
