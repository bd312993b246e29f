/*
 * Fills a folder with the sample tables by drawing the country's schools one by one. Each school
 * is built from its profile, changed by the faults planted on its code, and written to eight
 * tables at once. Some schools are kept aside, because the code lists written at the end derive
 * workplaces from them.
 */
#include "generator.h"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <stdexcept>

#include "code_lists.h"
#include "country.h"
#include "embedded.h"
#include "faults.h"
#include "profile.h"
#include "records.h"
#include "schema.h"
#include "school.h"

namespace sample {

namespace fs = std::filesystem;
using platform::table::CodePage;
using platform::table::DbfWriter;

// District 101, copy 0 and number 7 give 101000007. The factor limit of 99 keeps the copy at two
// digits.
std::string school_code(std::string_view district, int copy, int number) {
    return fmt::format("{}{:02}{:04}", district, copy, number);
}

std::string this_year() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local = *std::localtime(&now);
    return std::to_string(1900 + local.tm_year);
}

Summary write_folder(const fs::path& folder, const Options& options) {
    if (options.factor < 1 || options.factor > 99)
        throw std::invalid_argument("the size factor must lie between 1 and 99");
    const std::string rok = options.year.empty() ? this_year() : options.year;
    fs::create_directories(folder);
    const fs::path ciselnik = folder / FileNames::ciselnik;
    fs::create_directories(ciselnik);
    for (const char* sub : {"SUMARE", "PREHLADY", "JEDNOTKY", "CHYBOVE", "PUBLIKACIE"})
        fs::create_directories(folder / "VYSTUPY" / sub);

    // Planted faults by school, in the order of the list.
    std::multimap<std::string, PlantedFault> planted;
    for (auto& f : parse_planted(planted_faults_tsv())) planted.emplace(f.kodsko, f);

    // The order must follow SchoolData::parts, because writers[i] receives parts[i] below. The
    // register has no name here since it goes to the code list folder.
    const std::array<std::pair<Part, const char*>, 8> files = {{
        {Part::reg, nullptr},
        {Part::bqn_01, FileNames::bqn_01},
        {Part::bqn_01a, FileNames::bqn_01a},
        {Part::bqn_01b, FileNames::bqn_01b},
        {Part::bqn_01c, FileNames::bqn_01c},
        {Part::bqn_01d, FileNames::bqn_01d},
        {Part::bqn_01e, FileNames::bqn_01e},
        {Part::bqn_01f, FileNames::bqn_01f},
    }};
    std::vector<std::unique_ptr<DbfWriter>> writers;
    for (const auto& [part, name] : files) {
        fs::path file = part == Part::reg ? ciselnik / FileNames::reg : folder / name;
        writers.push_back(
            std::make_unique<DbfWriter>(file, layout(part).fields(), CodePage::cp1250));
    }

    Summary summary;
    std::vector<SchoolData> with_components;
    std::size_t applied = 0;
    for (int copy = 0; copy < options.factor; ++copy) {
        for (const auto& district : districts()) {
            for (int number = 1; number <= district.schools; ++number) {
                Profile profile = draw_school(district, copy, number, options.seed);
                SchoolData school = build_school(profile, rok, options.seed);
                // Equal keys of a multimap keep their insertion order, so several faults on one
                // school apply as listed.
                auto [from, to] = planted.equal_range(school.kodsko);
                for (auto it = from; it != to; ++it, ++applied) apply_fault(school, it->second);
                for (std::size_t i = 0; i < part_count; ++i) {
                    for (const Record& r : school.parts[i]) {
                        writers[i]->add(r.values, r.deleted);
                        // Register records and deleted ones are written but not counted.
                        if (i > 0 && !r.deleted) ++summary.records;
                    }
                }
                ++summary.schools;
                // Takes numbers 7, 30, 53 and so on in each district, up to 40 schools. The move
                // comes last, after the records are written.
                if (number % 23 == 7 && with_components.size() < 40)
                    with_components.push_back(std::move(school));
            }
        }
    }
    // A fault whose school was never drawn leaves applied short. A code of copy 01, for example,
    // needs a factor of at least 2.
    if (applied != planted.size())
        throw std::invalid_argument(
            "planted_faults.tsv names a school code that the country does not have");
    for (auto& w : writers) w->close();

    std::vector<const SchoolData*> components;
    // The pointers stay valid because with_components no longer grows.
    for (const auto& s : with_components) components.push_back(&s);
    write_code_lists(ciselnik, components);
    summary.catalogue_codes = write_catalogue(folder / FileNames::qez_01);
    summary.planted = static_cast<int>(applied);
    return summary;
}

}  // namespace sample
