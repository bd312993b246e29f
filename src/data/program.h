#pragma once
// The program-wide values of one run, the window values the main window hands to the windows it
// opens, and the date format every text of the program uses.

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/table/files.h"
#include "platform/table/workspace.h"
#include "platform/ui/ui.h"

namespace data {

// Today's date; injected so that runs and tests can fix it.
using Clock = std::function<std::chrono::year_month_day()>;

inline std::chrono::year_month_day system_today() {
    std::time_t now = std::time(nullptr);
    std::tm local = *std::localtime(&now);
    return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                       std::chrono::month{unsigned(local.tm_mon + 1)},
                                       std::chrono::day{unsigned(local.tm_mday)}};
}

// Dates are written and read as dd.mm.yyyy.
inline std::string format_date(std::chrono::year_month_day date) {
    return fmt::format("{:02}.{:02}.{:04}", unsigned(date.day()), unsigned(date.month()),
                       int(date.year()));
}

struct Program {
    Program(std::filesystem::path folder, platform::ui::Services& services,
            Clock today_clock = system_today)
        : cesta(std::move(folder)),
          cesta1(subfolder(cesta, "CISELNIK")),
          cesta2(cesta1),
          cesta3(subfolder(cesta, "ZOSTAVY")),
          cesta4(subfolder(cesta, "VYSTUPY")),
          clock(std::move(today_clock)),
          ui(services) {
        dat = clock();
    }
    Program(const Program&) = delete;

    // A folder of the program folder as it is spelled on disk, else as the program names it.
    static std::filesystem::path subfolder(const std::filesystem::path& folder, const char* name) {
        return platform::table::find_file(folder, name).value_or(folder / name);
    }
    Program& operator=(const Program&) = delete;

    std::filesystem::path cesta;   // program folder: inputs, catalogue, every created table
    std::filesystem::path cesta1;  // code lists and the register
    std::filesystem::path cesta2;  // the same folder under its second name
    std::filesystem::path cesta3;  // workbook templates
    std::filesystem::path cesta4;  // output workbooks
    std::string dotaz;             // the last answer of the name prompt
    std::string predruh;           // school kinds of the ordinary yearbook tables
    std::string menozam;           // processor printed on the summary
    std::string tel;
    std::string mail;
    std::chrono::year_month_day dat;  // date printed on the summary

    platform::table::Workspace workspace;
    Clock clock;
    platform::ui::Services& ui;
};

// Set by the main window just before it opens a window; gone when that window closes.
struct WindowValues {
    std::string kodsko = " ";  // one blank: no school chosen
    int kraj1 = 1;
    int druh1 = 1;
    int zriad1 = 1;
    int kontrol1 = 1;
    // Code and name of each code present in the data, in the Slovak order.
    std::vector<std::string> vybuz;
    std::vector<std::string> vybdruh;
    std::vector<std::string> vybzriad;
    std::vector<std::string> vybjaz;
};

}  // namespace data
