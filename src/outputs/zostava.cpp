/*
 * Makes an output workbook from a template or from nothing and supplies the helpers that fill its
 * sheets. run opens the book, hands it to the caller's fill function as a Zostava, saves it under
 * job.meno and shows it; an Error on the way becomes a message and a false result. The helpers
 * write criteria and rows, copy formatted rows and set page breaks, working by row numbers that
 * callers pass on from one to the next.
 */
#include "outputs/zostava.h"

#include <array>

#include <fmt/format.h>

#include "platform/table/files.h"

namespace outputs {

namespace {

using platform::sheet::Error;

// The columns stand in the order of the tables array in write_criteria. For Sumar, two territories
// go to B5 and B6 and the first language to AG5.
struct CriteriaLayout {
    CriteriaBlock block;
    int first_row;
    std::array<std::string_view, 4> columns;  // territory, school kind, founder, language
};

constexpr CriteriaLayout criteria_layouts[] = {
    {CriteriaBlock::Sumar, 5, {"B", "J", "U", "AG"}},
    {CriteriaBlock::Prehlad, 4, {"B", "D", "E", "H"}},
    {CriteriaBlock::Analyt1, 4, {"A", "B", "C", "G"}},
    {CriteriaBlock::Analyt, 4, {"A", "D", "H", "M"}},
    {CriteriaBlock::SietRekapit, 4, {"A", "C", "J", "P"}},
    {CriteriaBlock::SietPrehlad, 4, {"A", "C", "J", "Q"}},
    {CriteriaBlock::Siet3Odbor, 4, {"A", "B", "D", "J"}},
};

struct ListFinish {
    ListSheet kind;
    int row;
};

constexpr ListFinish list_finishes[] = {{ListSheet::Cudzinci, 7},
                                        {ListSheet::Vekovka, 4},
                                        {ListSheet::List, 8},
                                        {ListSheet::Rocenka, 1}};

}  // namespace

// book_ owns the sheet; xlsheet_ only points to the one activated last.
Sheet& Zostava::activate(std::string_view sheet_name) {
    xlsheet_ = &book_.activate(sheet_name);
    return *xlsheet_;
}

std::string failure_message(const Error& error) {
    std::string text = "Výstup sa nepodarilo vytvoriť.";
    if (!error.file().empty()) text += "\nSúbor: " + error.file().string();
    text += "\nPríčina: " + std::string(error.what());
    return text;
}

// Only Error is caught here; other exceptions pass to the caller. A template is opened from its
// own path but saved as job.meno.
bool run(const Job& job, const std::function<void(Zostava&)>& fill) {
    try {
        Workbook book = Workbook::create();
        if (!job.template_name.empty()) {
            auto path = platform::table::find_file(job.template_dir, job.template_name);
            if (!path) throw Error("Šablóna sa nenašla.", job.template_dir / job.template_name);
            // The error_code form does not throw, so a failed check also ends in the Error below,
            // which the catch can report.
            std::error_code ec;
            if (!std::filesystem::is_regular_file(*path, ec))
                throw Error(fmt::format("Šablóna {} nie je súbor.", job.template_name), *path);
            book = Workbook::open(*path);
        }
        Zostava zostava(std::move(book));
        if (!job.first_sheet.empty()) zostava.activate(job.first_sheet);
        fill(zostava);
        // fill may have activated other sheets, so the first one is brought back before saving.
        if (!job.first_sheet.empty()) zostava.activate(job.first_sheet);
        zostava.workbook().save(job.meno);
    } catch (const Error& e) {
        // A cause without a file of its own belongs to the workbook being made.
        job.ui.message(failure_message(e.file().empty() ? Error(e.what(), job.meno) : e));
        return false;
    }
    job.ui.show_workbook(job.meno);
    return true;
}

namespace {
// A table that does not exist gives an empty list, so that criterion writes nothing. Rows come in
// rowid order.
std::vector<std::string> column_texts(const platform::table::Workspace& ws,
                                      const std::string& table, const std::string& column) {
    std::vector<std::string> texts;
    if (!ws.has_table(table)) return texts;
    using platform::table::name;
    using platform::table::Sql;
    for (const auto& row : ws.query(Sql("SELECT ") + name(column) + Sql(" FROM ") + name(table) +
                                    Sql(" ORDER BY rowid")))
        texts.push_back(platform::table::as_text(row[0]));
    return texts;
}
}  // namespace

Criteria read_criteria(const platform::table::Workspace& ws) {
    return {column_texts(ws, "pom11", "kraj"), column_texts(ws, "pom12", "druhsk"),
            column_texts(ws, "pom13", "formaz"), column_texts(ws, "pom14", "vyujaz")};
}

void write_criteria(Sheet& sheet, CriteriaBlock block, const Criteria& criteria) {
    for (const auto& layout : criteria_layouts) {
        if (layout.block != block) continue;
        const std::vector<std::string>* tables[] = {&criteria.kraj, &criteria.druhsk,
                                                    &criteria.formaz, &criteria.vyujaz};
        for (size_t t = 0; t < 4; ++t) {
            int column = platform::sheet::column_number(layout.columns[t]);
            int row = layout.first_row;
            for (const auto& item : *tables[t]) sheet.set_text(row++, column, item);
        }
    }
}

// Returns the row after the last one written: three rows from row 4 fill 4 to 6 and give 7. With
// no rows it returns first_row.
int write_rows(Sheet& sheet, int first_row, const Rows& rows, int first_column) {
    int row = first_row;
    for (const auto& values : rows) {
        int column = first_column;
        for (const auto& v : values) sheet.set(row, column++, v);
        ++row;
    }
    return row;
}

// The format row becomes the first data row. It is copied before values go in, so the copies start
// without data. For format row 8 and three rows, copies go to 9 and 10; with no rows the sheet is
// unchanged.
void write_list_from_format_row(Sheet& sheet, int format_row, const Rows& rows) {
    int n = static_cast<int>(rows.size());
    for (int i = 1; i < n; ++i) sheet.copy_row(format_row, format_row + i);
    write_rows(sheet, format_row, rows);
}

// Here the format row serves only as a pattern, and the data starts at k.
int write_list_below_format_row(Sheet& sheet, int format_row, int k, const Rows& rows) {
    int n = static_cast<int>(rows.size());
    for (int i = 0; i < n; ++i) sheet.copy_row(format_row, k + i);
    return write_rows(sheet, k, rows);
}

void bold_rows(Sheet& sheet, std::span<const int> rows) {
    for (int row : rows) {
        std::string rozsah = std::to_string(row) + ":" + std::to_string(row);
        sheet.set_bold(rozsah);
    }
}

void finish_list(Sheet& sheet, ListSheet kind) {
    for (const auto& f : list_finishes)
        if (f.kind == kind) sheet.select(f.row, 1);
}

// With first_row 5, block_rows 10, 7 blocks, 2 on the first page and 3 on later ones, b is 2 and
// 5: the breaks are 25 and 55, and the print area ends at row 74. per_page must be positive for
// the loop to advance.
void break_between_blocks(Sheet& sheet, int first_row, int block_rows, int blocks,
                          int on_first_page, int per_page) {
    std::vector<int> breaks;
    for (int b = on_first_page; b < blocks; b += per_page)
        breaks.push_back(first_row + b * block_rows);
    sheet.set_row_breaks(breaks);
    sheet.end_print_area(first_row + blocks * block_rows - 1);
}

}  // namespace outputs
