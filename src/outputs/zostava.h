#pragma once
// The steps every output workbook shares: the template from ZOSTAVY, the sheet being filled, the
// criteria block, lists formatted from a format row, bold rows, the final selection of a sheet,
// saving under `meno` and showing the workbook. A failure ends the action with a message box.

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sheet/workbook.h"
#include "platform/table/workspace.h"
#include "platform/ui/ui.h"

namespace outputs {

using platform::sheet::Sheet;
using platform::sheet::Value;
using platform::sheet::Workbook;

// The texts of the chosen criteria items, one table each (`pom11` to `pom14`), in stored order.
struct Criteria {
    std::vector<std::string> kraj;
    std::vector<std::string> druhsk;
    std::vector<std::string> formaz;
    std::vector<std::string> vyujaz;
};

// The criteria tables as the selection left them.
Criteria read_criteria(const platform::table::Workspace& ws);

// Where an output prints its criteria.
enum class CriteriaBlock { Sumar, Prehlad, Analyt1, Analyt, SietRekapit, SietPrehlad, Siet3Odbor };

// The rows to write (`ja`): row by row, column by column.
using Rows = std::vector<std::vector<Value>>;

// The kinds of list sheets by the cell a writer leaves selected.
enum class ListSheet { Cudzinci, Vekovka, List, Rocenka };

// One workbook from its template to the show request; the sheet being filled is `xlsheet`.
class Zostava {
  public:
    explicit Zostava(Workbook book) : book_(std::move(book)), xlsheet_(&book_.active_sheet()) {}

    Workbook& workbook() { return book_; }
    Sheet& xlsheet() { return *xlsheet_; }
    // Activates the sheet by name and points `xlsheet` at it.
    Sheet& activate(std::string_view sheet_name);

  private:
    Workbook book_;
    Sheet* xlsheet_;
};

// What an output procedure is handed.
struct Job {
    std::filesystem::path template_dir;  // the folder ZOSTAVY
    std::string template_name;           // "Sumar.xlsm"; empty for an empty workbook
    std::filesystem::path meno;          // where the workbook is saved
    platform::ui::Services& ui;
    std::string first_sheet;  // activated before filling and again before saving; may be empty
};

// Opens the workbook, lets `fill` write it, saves it under `meno` and shows it. A failure of the
// workbook shows a message naming the file and the cause and returns false; any other failure
// (of a table the output reads) is thrown on to the step that runs the output. The file at `meno`
// is then left as it was.
bool run(const Job& job, const std::function<void(Zostava&)>& fill);

// The text of the message box of a failed output.
std::string failure_message(const platform::sheet::Error& error);

void write_criteria(Sheet& sheet, CriteriaBlock block, const Criteria& criteria);

// Writes `rows` from `first_row`, row values from `first_column` on; returns the row after the
// last.
int write_rows(Sheet& sheet, int first_row, const Rows& rows, int first_column = 1);

// The format row is the list's first row: pasted onto rows F + 1 to F + N - 1, then the rows are
// written from F.
void write_list_from_format_row(Sheet& sheet, int format_row, const Rows& rows);
// The format row stands above the list: pasted onto rows k to k + N - 1, then the rows are written
// from k; returns the row after the last (the new `k`).
int write_list_below_format_row(Sheet& sheet, int format_row, int k, const Rows& rows);

// Whole rows bold, addressed as "26:26".
void bold_rows(Sheet& sheet, std::span<const int> rows);

// Leaves the cell a writer of such a sheet leaves selected.
void finish_list(Sheet& sheet, ListSheet kind);

// `blocks` blocks of `block_rows` rows from `first_row`, each whole on a page: a page begins only
// with a block, the first page holding `on_first_page` blocks and every further one `per_page`.
// The print area ends with the last block.
void break_between_blocks(Sheet& sheet, int first_row, int block_rows, int blocks,
                          int on_first_page, int per_page);

}  // namespace outputs
