/*
 * Turns an error code from a failed file operation into a short Slovak phrase for the fault texts.
 * A known code is looked up in a fixed table; a clear code and one outside the table get fallback
 * phrases, so the result is never empty.
 */
#include "platform/table/faults.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace platform::table::fault {

namespace {

struct Reason {
    std::errc code;
    const char* text;
};
// The search stops at the first match, so a condition listed twice would keep its earlier text.
// Different conditions may share one, as the two "busy" ones do.
constexpr Reason reasons[] = {
    {std::errc::no_such_file_or_directory, "súbor alebo priečinok neexistuje"},
    {std::errc::permission_denied, "prístup je zamietnutý"},
    {std::errc::operation_not_permitted, "operácia nie je povolená"},
    {std::errc::no_space_on_device, "na disku nie je miesto"},
    {std::errc::read_only_file_system, "disk je len na čítanie"},
    {std::errc::file_exists, "súbor už existuje"},
    {std::errc::is_a_directory, "je to priečinok"},
    {std::errc::not_a_directory, "časť cesty nie je priečinok"},
    {std::errc::device_or_resource_busy, "súbor používa iný program"},
    {std::errc::text_file_busy, "súbor používa iný program"},
    {std::errc::io_error, "chyba vstupu a výstupu"},
    {std::errc::filename_too_long, "názov súboru je príliš dlhý"},
    {std::errc::too_many_files_open, "je otvorených priveľa súborov"},
    {std::errc::cross_device_link, "súbor je na inom disku"},
    {std::errc::directory_not_empty, "priečinok nie je prázdny"},
    {std::errc::file_too_large, "súbor je príliš veľký"},
    {std::errc::not_enough_memory, "nedostatok pamäte"},
};

}  // namespace

std::string system_reason(std::error_code code) {
    // A clear code means success and matches no entry; without this test it would read "systémová
    // chyba 0".
    if (!code) return "neznáma príčina";
    // Comparing an error_code with an errc goes through the code's category, so a system error
    // matches its portable condition even though the categories differ.
    const auto* known = std::find_if(std::begin(reasons), std::end(reasons),
                                     [&](const Reason& r) { return code == r.code; });
    if (known != std::end(reasons)) return known->text;
    return fmt::format("systémová chyba {}", code.value());
}

}  // namespace platform::table::fault
