#include "checks/pocetviet.h"

#include <algorithm>

#include <fmt/format.h>

#include "data/fields.h"
#include "data/tables.h"
#include "data/vocab.h"
#include "outputs/kriteria.h"
#include "outputs/zostava.h"

namespace checks {

namespace {

using data::FounderGroup;
using outputs::fit_width;
using platform::table::as_int;
using platform::table::as_text;
using platform::table::Value;

// Languages beginning with `first` and not ending in "0" count as `as`.
struct LanguageRecode {
    const char* first;
    const char* as;
};
constexpr LanguageRecode kLanguageRecodes[] = {{"2", "20B"}, {"3", "30B"}};

// Founder groups of the counts: every form not listed here is private, "321" included.
struct FounderCount {
    std::vector<std::string> forms;
    FounderGroup group;
};
const FounderCount kFounderCounts[] = {{{"801", "802", "803"}, FounderGroup::state},
                                       {{"721"}, FounderGroup::church}};
constexpr FounderGroup kOtherFounders = FounderGroup::private_;

// School-kind groups of the counts: by the beginning of the kind, or by a range of kinds.
struct KindCount {
    const char* prefix;  // nullptr: the range
    const char* name;
};
constexpr KindCount kKindCounts[] = {{"32", "Gymnázium"},
                                     {"33", "Konzervatórium"},
                                     {"34", "Stredná športová škola"},
                                     {"4", "Stredná odborná škola"},
                                     {nullptr, "Špeciálna SŠ"}};
constexpr const char* kSpecialAbove = "500";
constexpr const char* kSpecialBelow = "700";

// The group names take the width of the register's town column.
int group_width(const platform::table::Workspace& ws) {
    for (const auto& field : ws.fields(data::school_register().name))
        if (field.name == "adrobe" || field.name == "ADROBE") return field.width;
    const auto* spec = data::find_field(data::school_register().fields, "adrobe");
    return spec ? spec->width : 30;
}

constexpr char kCountColumns[] = "\"pozn\", \"icrkoko\", \"druhsk\", \"formaz\", \"vyujaz\"";

}  // namespace

std::vector<RecordCount> record_counts(data::Program& program, const BatchFilter& filter) {
    data::use_table(program, data::school_register().name, program.cesta1,
                    data::school_register().file);
    auto& ws = program.workspace;
    const int width = group_width(ws);
    std::vector<Value> params;

    std::string language = "CASE";
    for (const auto& r : kLanguageRecodes) {
        language += " WHEN substr(vyujaz, 1, 1) = ? AND substr(vyujaz, -1) <> '0' THEN ?";
        params.insert(params.end(), {std::string(r.first), std::string(r.as)});
    }
    language += " ELSE vyujaz END";

    std::string founder = "CASE";
    for (const auto& f : kFounderCounts) {
        std::string list;
        for (const auto& form : f.forms) {
            list += ", ?";
            params.push_back(form);
        }
        founder += fmt::format(" WHEN sk_in(formaz{}) THEN ?", list);
        params.push_back(fit_width(data::founder_group_name(f.group), width));
    }
    founder += " ELSE ? END";
    params.push_back(fit_width(data::founder_group_name(kOtherFounders), width));

    std::string kind = "CASE";
    for (const auto& k : kKindCounts) {
        if (k.prefix) {
            kind += " WHEN sk_eq(druhsk, ?) THEN ?";
            params.push_back(std::string(k.prefix));
        } else {
            kind += " WHEN (druhsk COLLATE BINARY) > ? AND (druhsk COLLATE BINARY) < ? THEN ?";
            params.insert(params.end(), {std::string(kSpecialAbove), std::string(kSpecialBelow)});
        }
        params.push_back(fit_width(k.name, width));
    }
    kind += " ELSE ? END";
    params.push_back(fit_width("", width));

    const Sql condition = batch_condition(filter, "g");
    for (auto& v : condition.params) params.push_back(v);

    const std::string sql = fmt::format(
        "WITH t AS (SELECT {0}, 1 AS pocetr, 0 AS pocets FROM \"register\" "
        "UNION ALL SELECT {0}, 0, 1 FROM \"bqn\"), "
        "g AS (SELECT pozn, icrkoko, druhsk, formaz, {1} AS vyujaz, {2} AS nazzria, "
        "{3} AS nazdru, pocetr, pocets FROM t) "
        "SELECT pozn, substr(icrkoko, 1, 1) AS kraj, nazzria, nazdru, vyujaz, sum(pocetr), "
        "sum(pocets) FROM g WHERE {4} "
        "GROUP BY pozn COLLATE SK, kraj COLLATE SK, nazzria COLLATE SK, nazdru COLLATE SK, "
        "vyujaz COLLATE SK "
        "ORDER BY pozn COLLATE SK, kraj COLLATE SK, nazzria COLLATE SK DESC, nazdru COLLATE SK, "
        "vyujaz COLLATE SK",
        kCountColumns, language, founder, kind, condition.text);

    std::vector<RecordCount> out;
    for (const auto& row : ws.query(sql, params))
        out.push_back({as_text(row.at(0)), as_text(row.at(1)), as_text(row.at(2)),
                       as_text(row.at(3)), as_text(row.at(4)), as_int(row.at(5)),
                       as_int(row.at(6))});
    return out;
}

// The counts stand from row 7 in columns A to G.
constexpr int kFirstRow = 7;
constexpr int kColumns = 7;

bool POCETVIET(data::Program& program, const BatchFilter& filter,
               const std::filesystem::path& meno) {
    const auto counts = record_counts(program, filter);
    const Captions names = captions(filter);
    outputs::Job job{program.cesta3, "Vety.xlsm", meno, program.ui, ""};
    return outputs::run(job, [&](outputs::Zostava& z) {
        outputs::Sheet& sheet = z.xlsheet();
        sheet.show_gridlines(true);
        int row = kFirstRow;
        for (const auto& c : counts) {
            const std::string* texts[] = {&c.pozn, &c.kraj, &c.nazzria, &c.nazdru, &c.vyujaz};
            int column = 1;
            for (const auto* text : texts) sheet.set_text(row, column++, *text);
            sheet.set_number(row, column++, double(c.pocetr));
            sheet.set_number(row, column, double(c.pocets));
            ++row;
        }
        // The counts in the grid of their heading.
        if (row > kFirstRow)
            sheet.set_borders(platform::sheet::range_address({kFirstRow, 1, row - 1, kColumns}),
                              platform::sheet::BorderLine::Thin, platform::sheet::BorderLine::Thin);
        sheet.set_text(2, 5, names.nazkraj);
        sheet.set_text(3, 5, names.nazdruh);
        sheet.set_text(4, 5, names.nazzriad);
    });
}

}  // namespace checks
