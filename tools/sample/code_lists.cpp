/*
 * Writes the code lists of the sample folder as dBase tables, and the error catalogue from a text
 * built into the tool. Both entry points go through write_list, which opens the table, hands the
 * caller a function that adds one row by field names, and closes the table afterwards. Most lists
 * copy the constant data of the modelled country; the list of detached workplaces is derived from
 * schools the generator has already built.
 */
#include "code_lists.h"

#include <fmt/format.h>

#include <algorithm>

#include "country.h"
#include "embedded.h"
#include "schema.h"

namespace sample {

namespace fs = std::filesystem;
using platform::table::CodePage;
using platform::table::DbfWriter;

namespace {

// The list name picks the field definitions, while the file name is free, so STATY.DBF can hold
// the list "staty". The function passed to fill refers to the local writer and layout and must not
// outlive the call.
template <class Fill>
void write_list(const fs::path& file, std::string_view list, Fill fill) {
    auto defs = code_list_fields(list);
    Layout l(defs);
    DbfWriter w(file, defs, CodePage::cp1250);
    auto add = [&](std::initializer_list<std::pair<std::string_view, std::string>> values) {
        Row row = l.blank_row();
        // Fields not named stay blank, and a name the list does not have is skipped without an
        // error, so a misspelt name shows only as an empty column.
        for (const auto& [name, value] : values)
            if (l.has(name)) row[static_cast<std::size_t>(l.col(name))] = value;
        w.add(row);
    };
    fill(add);
    w.close();
}

// A code list of codes and names alone.
template <class Items>
void write_named_codes(const fs::path& dir, std::string_view list, const Items& items) {
    write_list(dir / (std::string(list) + ".dbf"), list, [&](auto add) {
        for (const auto& i : items)
            add({{"kod", std::string(i.kod)}, {"nazov", std::string(i.nazov)}});
    });
}

// A code list of codes, names and abbreviations.
template <class Items>
void write_abbreviated_codes(const fs::path& dir, std::string_view list, const Items& items) {
    write_list(dir / (std::string(list) + ".dbf"), list, [&](auto add) {
        for (const auto& i : items)
            add({{"kod", std::string(i.kod)},
                 {"nazov", std::string(i.nazov)},
                 {"skratka", std::string(i.skratka)}});
    });
}

}  // namespace

void write_code_lists(const fs::path& dir, const std::vector<const SchoolData*>& components) {
    write_list(dir / "zriadova.dbf", "zriadova", [](auto add) {
        for (const auto& f : founders())
            add({{"ico", std::string(f.ico)}, {"naz44", std::string(f.naz44)}});
    });
    write_named_codes(dir, "icrkoko", districts());
    write_named_codes(dir, "druhsk", school_kinds());
    write_named_codes(dir, "vyujaz", school_languages());
    write_named_codes(dir, "zriadz", founder_types());
    write_named_codes(dir, "forma", founder_forms());
    write_list(dir / "dlzkast.dbf", "dlzkast", [](auto add) {
        for (int i = 1; i <= 8; ++i)
            add({{"kod", std::to_string(i)}, {"nazov", fmt::format("{}-ročné", i)}});
    });
    write_named_codes(dir, "druhst", kinds_of_study());
    write_abbreviated_codes(dir, "jazykst", field_languages());
    write_list(dir / "odborst.dbf", "odborst", [](auto add) {
        // fields() may hold one code several times, once for each kind and length of study. The
        // list takes a code once, with the name and tag of its first entry.
        std::vector<std::string_view> seen;
        for (const auto& f : fields()) {
            if (std::find(seen.begin(), seen.end(), f.kod) != seen.end()) continue;
            seen.push_back(f.kod);
            // The first two characters are the study group: 6492E00 belongs to group 64.
            std::string group(f.kod.substr(0, 2));
            add({{"kod", std::string(f.kod)},
                 {"nazov", std::string(f.nazov)},
                 {"kod_s", group},
                 {"nazov_s", std::string(study_group_name(group))},
                 {"i_sp", std::string(f.tag == 'x' ? "Z" : "")}});
        }
    });
    write_abbreviated_codes(dir, "postih", disabilities());
    write_list(dir / "STATY.DBF", "staty", [](auto add) {
        for (const auto& s : states())
            add({{"KODPOL", std::string(s.kodpol)}, {"snaz23", std::string(s.snaz23)}});
    });
    write_list(dir / "sucasti.dbf", "sucasti", [&](auto add) {
        int n = 0;
        for (const SchoolData* s : components) {
            const auto& reg = s->records(Part::reg);
            // A school without a register record gives no address and is left out before n grows,
            // so the numbering has no gaps.
            if (reg.empty()) continue;
            const Record& r = reg.front();
            // The workplace code is the school's with its first digit turned into 9: 101000007
            // gives 901000007, and kodskom keeps the parent's code.
            add({{"kodsko", fmt::format("9{}", s->kodsko.substr(1))},
                 {"znazev", fmt::format("Elokované pracovisko {}", ++n)},
                 {"adrobe", platform::table::as_text(get(Part::reg, r, "adrobe"))},
                 {"adruli", platform::table::as_text(get(Part::reg, r, "adruli"))},
                 {"kodskom", s->kodsko}});
        }
    });
}

// Returns the rows written; an empty text still produces a table, with no rows and a result of 0.
int write_catalogue(const fs::path& file) {
    int rows = 0;
    write_list(file, "qez_01", [&](auto add) {
        std::string_view tsv = qez_01_tsv();
        while (!tsv.empty()) {
            auto end = tsv.find('\n');
            std::string_view line = tsv.substr(0, end);
            // A last line without a line break is still read: substr takes the rest, and the empty
            // view ends the loop.
            tsv = end == std::string_view::npos ? std::string_view() : tsv.substr(end + 1);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            auto tab = line.find('\t');
            // Lines without a tab are neither written nor counted. The first tab divides code from
            // name, and later ones stay in the name.
            if (line.empty() || tab == std::string_view::npos) continue;
            add({{"kod", std::string(line.substr(0, tab))},
                 {"nazov", std::string(line.substr(tab + 1))}});
            ++rows;
        }
    });
    return rows;
}

}  // namespace sample
