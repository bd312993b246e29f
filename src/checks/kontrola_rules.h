#pragma once
// The rule contract: a rule is its error code, one selection of the offending records with the
// designation columns, and the scratch tables it builds first. `PRIDAJ` appends a rule's result
// to the error table `chybove`.
//
// A rule's SQL is program text assembled from field names of the data model; every value it
// compares with is bound as a parameter. The main table of a rule's source is aliased `t`.

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/sql.h"
#include "platform/table/value.h"
#include "platform/table/workspace.h"

namespace checks {

using platform::table::bound;
using platform::table::bound_list;
using platform::table::field;
using platform::table::joined;
using platform::table::parens;
using platform::table::Sql;

// A column of the rule result: the `chybove` column it fills and the expression it takes.
struct Designation {
    std::string column;
    Sql value;
};

// A scratch table the rule builds before its selection.
struct Build {
    std::string table;
    Sql select;
    bool operator==(const Build&) const = default;
};

struct Rule {
    std::string code;                  // "I00001"
    Sql from;                          // the source; main table aliased t
    Sql where;                         // the offending records
    std::vector<Designation> columns;  // kodsko first, then any of the error table's columns
    std::vector<Build> builds;         // run in order before the selection
};

// A rule result as the append step receives it: the column names of `pom` and its records.
struct RuleResult {
    std::vector<std::string> columns;
    std::vector<platform::table::Row> rows;
};

// The error table: `oznac` .. `riadok`, with `kodsko` in front in a batch run.
std::vector<platform::table::FieldDef> chybove_fields(bool batch);
void create_chybove(platform::table::Workspace& ws, bool batch);
inline constexpr const char* chybove_table = "chybove";

// Appends every record of result to `chybove`: columns matched by name without regard to case,
// a missing column blank, a column `chybove` lacks dropped, texts cut to the column's width in
// characters and padded with blanks to it, `special` as "T", "F" or blank, other numbers as text
// with one decimal. No records: nothing changes.
void PRIDAJ(platform::table::Workspace& ws, const RuleResult& result);
// The same for a rule result stored as a table (by default `pom`).
void PRIDAJ(platform::table::Workspace& ws, const std::string& table = "pom");

// A rule whose selection or build fails.
class RuleError : public std::runtime_error {
  public:
    RuleError(std::string code, const std::string& cause);
    const std::string& code() const { return code_; }
    const std::string& cause() const { return cause_; }

  private:
    std::string code_;
    std::string cause_;
};

// How a module's rules are run. per_source runs the rules that share builds and source in one
// selection; per_rule gives each rule its own. Both append the same records in the same order:
// rule by rule, each rule's records in the order of its source.
enum class Grouping { per_source, per_rule };

// Runs the rules and appends their findings to `chybove`. All selections run before the first
// append, so a failure appends nothing: it throws RuleError naming the first failing rule.
void run_rules(platform::table::Workspace& ws, std::span<const Rule> rules,
               Grouping grouping = Grouping::per_source);

}  // namespace checks
