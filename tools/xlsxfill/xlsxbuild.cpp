// xlsxbuild SOURCE OUT
// Makes a workbook template from its readable source: one command a line, "#" starts a comment.
//
//   sheet NAME            the sheet the next lines fill (the first one names the empty sheet)
//   active NAME           the sheet that opens
//   value CELL VALUE      a number when VALUE reads as one, else a text (blanks kept)
//   text CELL TEXT        always a text
//   bold ADDRESS          rows "7:7", columns "B:B" or a range "A1:C3"
//   size ADDRESS POINTS   font size
//   merge RANGE [WIDTH]   merged cells; with WIDTH each row of the range in pieces that wide
//   format ADDRESS CODE   number format, "@" for text
//   width COLUMNS WIDTH   "A" or "A:C"
//   height ROWS POINTS    "7" or "7:9"
//   gridlines on|off
//   select CELL
//   repeat ROWS TIMES     copies the rows ("8:17") TIMES more, one block under the other
//   border RANGE OUTLINE [INNER]   thin|medium|none round the range and between its cells;
//                         of whole rows ("5:9") the lines above and below them
//   fill ADDRESS RRGGBB   a solid fill
//   align ADDRESS H [V]   left|center|right and top|center|bottom, "-" keeps one
//   wrap ADDRESS          wrapped text
//   page portrait|landscape [fit [N]|scale P]   A4; "fit" scales the sheet to N pages wide
//                         (1 when left out), "scale" prints it at P percent
//   margins L R T B       page margins in centimetres
//   titles ROWS [COLUMNS] rows ("5:7") printed at the top of every page, columns ("A:B") at
//                         the left
//   break LINE...         a page begins at each row ("40") or column ("H")
//   printarea RANGE
//   freeze CELL           rows above and columns left of the cell stay in view

#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "fill.h"

namespace {

using platform::sheet::Error;
using platform::sheet::Sheet;
using platform::sheet::Workbook;

struct Builder {
    Workbook book = Workbook::create();
    Sheet* sheet = nullptr;
    bool named_first = false;

    Sheet& current() {
        if (!sheet) throw Error("Chýba príkaz „sheet“.");
        return *sheet;
    }
};

// Splits off the first word; the rest keeps its blanks.
std::pair<std::string_view, std::string_view> first_word(std::string_view text) {
    size_t space = text.find(' ');
    if (space == std::string_view::npos) return {text, {}};
    return {text.substr(0, space), text.substr(space + 1)};
}

double number(std::string_view text) {
    auto n = tools::xlsx::as_number(text);
    if (!n) throw Error("Očakáva sa číslo: „" + std::string(text) + "“.");
    return *n;
}

platform::sheet::CellRef cell(std::string_view text) {
    auto c = platform::sheet::parse_cell(text);
    if (!c) throw Error("Neplatná adresa bunky „" + std::string(text) + "“.");
    return *c;
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        auto [word, rest] = first_word(text);
        if (!word.empty()) out.push_back(word);
        text = rest;
    }
    return out;
}

std::vector<std::string_view> arguments(std::string_view text, size_t least, size_t most) {
    auto out = words(text);
    if (out.size() < least || out.size() > most)
        throw Error("Nesprávny počet údajov príkazu: „" + std::string(text) + "“.");
    return out;
}

platform::sheet::BorderLine line(std::string_view text) {
    using platform::sheet::BorderLine;
    if (text == "thin") return BorderLine::Thin;
    if (text == "medium") return BorderLine::Medium;
    if (text == "none") return BorderLine::None;
    throw Error("Očakáva sa „thin“, „medium“ alebo „none“: „" + std::string(text) + "“.");
}

std::string_view keep_dash(std::string_view text) {
    return text == "-" ? std::string_view() : text;
}

// The first and last of the columns ("A" or "A:C") or rows ("7" or "7:9") an address names.
std::pair<int, int> lines(std::string_view address, bool columns) {
    std::string text(address);
    if (text.find(':') == std::string::npos) text += ":" + text;
    auto range = platform::sheet::parse_range(text);
    if (!range || !(columns ? range->whole_columns() : range->whole_rows()))
        throw Error((columns ? "Neplatné stĺpce „" : "Neplatné riadky „") + std::string(address) +
                    "“.");
    return columns ? std::pair{range->first_column, range->last_column}
                   : std::pair{range->first_row, range->last_row};
}

using Command = std::function<void(Builder&, std::string_view)>;

const std::pair<std::string_view, Command> commands[] = {
    {"sheet",
     [](Builder& b, std::string_view name) {
         if (!b.named_first) {
             b.book.rename_sheet(b.book.sheet_names().front(), name);
             b.named_first = true;
             b.sheet = &b.book.sheet(name);
         } else {
             b.sheet = b.book.find_sheet(name) ? &b.book.sheet(name) : &b.book.add_sheet(name);
         }
     }},
    {"active", [](Builder& b, std::string_view name) { b.book.activate(name); }},
    {"value",
     [](Builder& b, std::string_view rest) {
         auto [address, value] = first_word(rest);
         tools::xlsx::fill_cell(b.book, "'" + b.current().name() + "'!" + std::string(address),
                                value);
     }},
    {"text",
     [](Builder& b, std::string_view rest) {
         auto [address, value] = first_word(rest);
         auto c = cell(address);
         b.current().set_text(c.row, c.column, value);
     }},
    {"bold", [](Builder& b, std::string_view address) { b.current().set_bold(address); }},
    {"size",
     [](Builder& b, std::string_view rest) {
         auto [address, size] = first_word(rest);
         b.current().set_font_size(address, number(size));
     }},
    {"merge",
     [](Builder& b, std::string_view rest) {
         auto a = arguments(rest, 1, 2);
         if (a.size() == 1) return b.current().merge(a[0]);
         // Row by row, pieces of WIDTH columns; the last piece of a row takes what is left.
         auto range = platform::sheet::parse_range(a[0]);
         int width = static_cast<int>(number(a[1]));
         if (!range || range->whole_rows() || range->whole_columns() || width < 1)
             throw Error("Neplatné zlúčenie „" + std::string(rest) + "“.");
         for (int r = range->first_row; r <= range->last_row; ++r)
             for (int c = range->first_column; c <= range->last_column; c += width)
                 b.current().merge(platform::sheet::range_address(
                     {r, c, r, std::min(c + width - 1, range->last_column)}));
     }},
    {"format",
     [](Builder& b, std::string_view rest) {
         auto [address, code] = first_word(rest);
         b.current().set_number_format(address, code);
     }},
    {"width",
     [](Builder& b, std::string_view rest) {
         auto [columns, width] = first_word(rest);
         auto [first, last] = lines(columns, true);
         for (int c = first; c <= last; ++c) b.current().set_column_width(c, number(width));
     }},
    {"height",
     [](Builder& b, std::string_view rest) {
         auto [rows, height] = first_word(rest);
         auto [first, last] = lines(rows, false);
         for (int r = first; r <= last; ++r) b.current().set_row_height(r, number(height));
     }},
    {"gridlines",
     [](Builder& b, std::string_view flag) {
         if (flag != "on" && flag != "off") throw Error("Očakáva sa „on“ alebo „off“.");
         b.current().show_gridlines(flag == "on");
     }},
    {"repeat",
     [](Builder& b, std::string_view rest) {
         auto [rows, times] = first_word(rest);
         auto range = platform::sheet::parse_range(rows);
         if (!range || !range->whole_rows())
             throw Error("Neplatné riadky „" + std::string(rows) + "“.");
         int height = range->last_row - range->first_row + 1;
         int count = static_cast<int>(number(times));
         for (int block = 1; block <= count; ++block)
             for (int r = range->first_row; r <= range->last_row; ++r)
                 b.current().copy_row(r, r + block * height);
     }},
    {"select",
     [](Builder& b, std::string_view address) {
         auto c = cell(address);
         b.current().select(c.row, c.column);
     }},
    {"border",
     [](Builder& b, std::string_view rest) {
         auto a = arguments(rest, 2, 3);
         b.current().set_borders(a[0], line(a[1]), a.size() > 2 ? line(a[2]) : line("none"));
     }},
    {"fill",
     [](Builder& b, std::string_view rest) {
         auto a = arguments(rest, 2, 2);
         b.current().set_fill(a[0], a[1]);
     }},
    {"align",
     [](Builder& b, std::string_view rest) {
         auto a = arguments(rest, 2, 3);
         b.current().set_alignment(a[0], keep_dash(a[1]), a.size() > 2 ? keep_dash(a[2]) : "");
     }},
    {"wrap", [](Builder& b, std::string_view address) { b.current().set_wrap(address); }},
    {"page",
     [](Builder& b, std::string_view rest) {
         auto a = arguments(rest, 1, 3);
         const bool fit = a.size() > 1 && a[1] == "fit", scale = a.size() == 3 && a[1] == "scale";
         if ((a[0] != "portrait" && a[0] != "landscape") || (a.size() > 1 && !fit && !scale) ||
             (a.size() == 3 && !tools::xlsx::as_number(a[2])))
             throw Error(
                 "Očakáva sa „portrait“ alebo „landscape“ a prípadne „fit“ [počet strán] alebo "
                 "„scale“ percentá.");
         const int n = a.size() == 3 ? static_cast<int>(number(a[2])) : 1;
         if (fit && n < 1) throw Error("Počet strán na šírku musí byť aspoň 1.");
         if (scale)
             b.current().set_page_setup(a[0] == "landscape", 0, n);
         else
             b.current().set_page_setup(a[0] == "landscape", fit ? n : 0);
     }},
    {"margins",
     [](Builder& b, std::string_view rest) {
         auto a = arguments(rest, 4, 4);
         b.current().set_margins(number(a[0]), number(a[1]), number(a[2]), number(a[3]));
     }},
    {"titles",
     [](Builder& b, std::string_view rest) {
         std::string_view rows, columns;
         for (std::string_view address : arguments(rest, 1, 2)) {
             auto range = platform::sheet::parse_range(address);
             std::string_view& kind = range && range->whole_columns() ? columns : rows;
             if (!kind.empty()) throw Error("Opakované riadky aj stĺpce sa udávajú raz.");
             kind = address;
         }
         b.current().set_print_titles(rows, columns);
     }},
    {"break",
     [](Builder& b, std::string_view rest) {
         auto rows = b.current().row_breaks();
         auto columns = b.current().column_breaks();
         for (std::string_view line : arguments(rest, 1, 100)) {
             if (auto n = tools::xlsx::as_number(line))
                 rows.push_back(static_cast<int>(*n));
             else
                 columns.push_back(platform::sheet::column_number(line));
         }
         b.current().set_row_breaks(rows);
         b.current().set_column_breaks(columns);
     }},
    {"printarea", [](Builder& b, std::string_view range) { b.current().set_print_area(range); }},
    {"freeze",
     [](Builder& b, std::string_view address) {
         auto c = cell(address);
         b.current().freeze(c.row, c.column);
     }},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: xlsxbuild SOURCE OUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "xlsxbuild: cannot read " << argv[1] << '\n';
        return 1;
    }
    Builder builder;
    std::string line;
    int number = 0;
    try {
        while (std::getline(in, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            size_t start = line.find_first_not_of(' ');
            if (start == std::string::npos || line[start] == '#') continue;
            auto [word, rest] = first_word(std::string_view(line).substr(start));
            bool known = false;
            for (const auto& [name, command] : commands)
                if (name == word) {
                    command(builder, rest);
                    known = true;
                }
            if (!known) throw Error("Neznámy príkaz „" + std::string(word) + "“.");
        }
        builder.book.save(argv[2]);
    } catch (const std::exception& e) {
        std::cerr << argv[1] << ":" << number << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}
