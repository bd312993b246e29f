/*
 * Fills the summary workbook in one pass inside `run`: code lists first, then the criteria, date
 * and contact cells, then the sections. The five school counts are read by a callback handed to
 * `write_sections` and reach the sheet only after that call.
 */
#include "outputs/sumar.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "data/cells.h"
#include "data/tables.h"
#include "data/vocab.h"
#include "outputs/exc_zdroj.h"

namespace outputs {

namespace {

using data::CodeList;
using platform::table::as_int;
using platform::table::as_text;
using platform::table::bound;
using platform::table::Row;
using platform::table::Sql;
using platform::table::Workspace;

// The four codes of a record, each found in its code table as the selection tests them. The
// test is made once per distinct code of `table`, not once per record.
Sql in_code_tables(const std::string& table) {
    std::string sql;
    // The caller's query must alias its table as `t`. The conditions are joined with AND, so one
    // code missing from its table excludes the record, and so does a NULL code, as NULL IN (...)
    // is never true.
    for (const auto& [field, codes] : {std::pair{"icrkoko", "pom5"}, std::pair{"druhsk", "pom6"},
                                       std::pair{"formaz", "pom7"}, std::pair{"vyujaz", "pom8"}})
        sql += fmt::format(
            "{0}t.{1} IN (SELECT d.v FROM (SELECT DISTINCT {1} AS v FROM {2}) d WHERE EXISTS "
            "(SELECT 1 FROM {3} WHERE sk_eq(d.v, {3}.kod)))",
            sql.empty() ? "" : " AND ", field, table, codes);
    return Sql(sql);
}

struct Count {
    const char* cell;
    std::int64_t value;
};

// BF4 and BF9 test the header codes of `bqn`; BF6 to BF8 the register codes of the schools'
// total records of table 11.
std::vector<Count> counts(const Workspace& ws) {
    // Of three selected schools with one whose `pozn` starts with another character than
    // `in_operation`, this gives 3 and 1. The coalesce is for an empty selection, where sum yields
    // NULL.
    Row schools = ws.query(Sql("SELECT count(*), "
                               "coalesce(sum(substr(coalesce(t.pozn, ''), 1, 1) <> ") +
                           bound(std::string(data::in_operation)) + Sql("), 0) FROM bqn t WHERE ") +
                           in_code_tables("bqn"))[0];
    // Counts records with `p1101_01` above zero, not pupils. The groups may overlap: an external
    // record with `special` = 1 adds one to both BF7 and BF8, while BF6 takes day form with
    // `special` = 0 only.
    Row pupils = ws.query(
        Sql("SELECT coalesce(sum(t.special = 0 AND t.formas = ") +
        bound(std::string(data::day_form)) +
        Sql(" AND t.p1101_01 > 0), 0), coalesce(sum(t.formas = ") +
        bound(std::string(data::external_form)) +
        Sql(" AND t.p1101_01 > 0), 0), coalesce(sum(t.special = 1 AND t.p1101_01 > 0), "
            "0) FROM bqnc t WHERE substr(t.p1100_a, 1, 1) = ") +
        bound(std::string(data::school_total_prefix)) + Sql(" AND ") + in_code_tables("bqnc"))[0];
    return {{"BF4", as_int(schools[0])},
            {"BF6", as_int(pupils[0])},
            {"BF7", as_int(pupils[1])},
            {"BF8", as_int(pupils[2])},
            {"BF9", as_int(schools[1])}};
}

}  // namespace

bool SUMAR(data::Program& program, const std::filesystem::path& meno, bool dotaz2) {
    const Job job{program.cesta3, "Sumar.xlsm", meno, program.ui, "Strana 1"};
    const Workspace& ws = program.workspace;
    return run(job, [&](Zostava& zostava) {
        for (auto list : {CodeList::druhst, CodeList::postih, CodeList::jazykst})
            data::use_code_list(program, list);
        Sheet& strana1 = zostava.xlsheet();
        write_criteria(strana1, CriteriaBlock::Sumar, read_criteria(ws));
        const auto& dat = program.dat;
        strana1.set("S173", platform::sheet::Date{int(dat.year()), int(unsigned(dat.month())),
                                                  int(unsigned(dat.day()))});
        strana1.set("AV173", program.menozam);
        strana1.set("AV174", program.tel);
        strana1.set("AV175", program.mail);
        std::vector<Count> read;
        // The callback must have run by the time this returns; otherwise `read` is still empty and
        // the loop below writes nothing. It queries the workspace it is given, not `ws`.
        write_sections(zostava, program.workspace, selected_schools(), "BQN_01A", dotaz2,
                       {[&](const Workspace& w) { read = counts(w); }});
        for (const Count& c : read) strana1.set(c.cell, static_cast<double>(c.value));
    });
}

}  // namespace outputs
