#pragma once
// The check run: the check copies of the schools under check, the error table `chybove`, and
// the nine rule modules in their fixed order.
//
// `CHYBY1` checks one school, `CHYBY2` a batch of schools that pass the three batch filters.
// Both end after the rule modules; the error lists (and, in a batch, the completeness check) are
// written by their callers afterwards, from `chybove` and the check copies.

#include <chrono>
#include <span>
#include <string>
#include <vector>

#include "checks/kontrola_rules.h"
#include "data/program.h"

namespace checks {

// The batch filters over `icrkoko`, `druhsk` and `formaz`, by the options of the batch window.
// Each is evaluated on the columns of the table it filters: header codes in `bqn`, register codes
// in `bqna` .. `bqnf` and in the register.
struct BatchFilter {
    int kraj1 = 1;   // 1 whole country, 2 .. 9 regions "1" .. "8"
    int druh1 = 1;   // 1 all, 2 gymnasia and sports schools, 3 vocational, 4 conservatories,
                     // 5 special
    int zriad1 = 1;  // 1 all, 2 state, 3 private, 4 church
};

// One filter choice: the condition over one code column and the caption the lists print.
struct FilterChoice {
    int option;
    const char* column;  // "icrkoko", "druhsk", "formaz"
    int prefix;          // the leading characters compared; 0: the whole code
    enum class Test { above, in, not_in } test;
    std::span<const char* const> values;  // one value for `above`
    const char* caption;                  // `nazkraj`, `nazdruh`, `nazzriad`
};
std::span<const FilterChoice> kraj_choices();   // options 1 .. 9
std::span<const FilterChoice> druh_choices();   // options 1 .. 5
std::span<const FilterChoice> zriad_choices();  // options 1 .. 4
// The choice of an option; throws std::out_of_range for an option the window does not have.
const FilterChoice& kraj_choice(int option);
const FilterChoice& druh_choice(int option);
const FilterChoice& zriad_choice(int option);

// The condition of one choice or of all three filters over the columns of `alias` ("" for
// unqualified names), with its values bound.
Sql filter_condition(const FilterChoice& choice, std::string_view alias);
Sql batch_condition(const BatchFilter& filter, std::string_view alias);

// The schools under check.
struct Scope {
    enum class Kind { one_school, batch } kind = Kind::one_school;
    std::string kodsko;  // one school: the chosen school's code
    BatchFilter filter;  // batch

    static Scope one_school(std::string kodsko);
    static Scope batch(BatchFilter filter);
};

// Copies the working records of the schools under check into the check copies.
void copy_for_check(platform::table::Workspace& ws, const Scope& scope);

// What a rule module's rules read from the run.
struct RuleContext {
    std::chrono::year_month_day today;  // from the program's clock
    bool batch = false;
};

// One of the nine rule modules.
struct RuleModule {
    const char* name;            // "IDENTIF"
    const char* program_module;  // "kontr_i"
    // Loads what the rules read beside the check copies (the code lists); may be null.
    void (*prepare)(data::Program& program);
    std::vector<Rule> (*rules)(const RuleContext& context);
    // Reads a build that the module before it leaves behind.
    bool reads_previous = false;
};
// The nine modules in run order: IDENTIF, SUCTOVE, LOGIC1, LOGIC2, LOGIC3, MEDZI15, MEDZI7A,
// MEDZI7B, MEDZI8.
std::span<const RuleModule> rule_modules();

// The run: check copies, an empty `chybove`, the modules in order, then the copies and `chybove`
// written to the program folder. A failure (a table that cannot be read or written, a rule whose
// SQL fails) is shown in a message box and gives false; the caller then writes no error list.
bool run_checks(data::Program& program, const Scope& scope);

// The one-school run for the school `kodsko`.
bool CHYBY1(data::Program& program, const std::string& kodsko);
// The batch run over the schools that pass the filters.
bool CHYBY2(data::Program& program, const BatchFilter& filter);

}  // namespace checks
