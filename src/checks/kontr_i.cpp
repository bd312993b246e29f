/*
 * Checks the identification data of a report: codes against their lists, the header against the
 * register, and the parts against each other. `IDENTIF` only collects rules, each made of a
 * source, an SQL condition that holds for a faulty record, and the columns that designate the
 * finding; first come the header rules, then those of the parts A to F, then the cross checks. In
 * the conditions `t` is the record under test, `l` an entry of a code list, and other aliases
 * stand for a joined or searched part. `load_code_lists` names the lists that the conditions look
 * into, so the two must be kept in step.
 */
#include "checks/kontr_i.h"

#include "checks/rule_pieces.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "data/cells.h"
#include "data/tables.h"
#include "data/vocab.h"
#include "platform/table/dbf.h"
#include "platform/table/files.h"

namespace checks {

using data::CodeList;
using platform::table::sql_name;

namespace {

// Holds each list named in a rule below. A rule that looks into a further list needs it added here
// too.
constexpr CodeList lists_read[] = {
    CodeList::zriadova, CodeList::icrkoko, CodeList::druhsk,  CodeList::vyujaz,
    CodeList::zriadz,   CodeList::forma,   CodeList::dlzkast, CodeList::druhst,
    CodeList::jazykst,  CodeList::odborst, CodeList::postih,  CodeList::staty,
};

// The lambda takes an `unsigned char` because `std::toupper` is undefined for negative values,
// which a plain `char` above 127 can have.
std::string upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return out;
}

// ---- The rules ----------------------------------------------------------------------------

constexpr const char* forms[] = {data::day_form, data::external_form};
// For these values of `druhsk` a field of study must carry the mark Z in the list and have one of
// the levels below.
constexpr const char* special_kind_prefixes[] = {"50", "60", "56", "66"};
constexpr const char* special_levels[] = {"0", "2", "E", "G"};
constexpr const char* allowed_in_special = "Z";

// The report year and month.
void year_rule(Rules& r, char part, const std::string& year, Columns keys_of_part) {
    // The key columns come by value, so the label added here doesn't reach the caller's list,
    // which later rules use again.
    keys_of_part.push_back(riadok("Rok"));
    r.add("I00001", source(part), is_not(t("rok"), text(year)), std::move(keys_of_part));
}

void header_rules(Rules& r, const RuleContext& context) {
    // The expected year is the calendar year of the run, as four-digit text: a run on 10 January
    // 2025 expects 2025. The month, by contrast, is fixed at 09.
    const std::string year = fmt::format("{:04}", int(context.today.year()));
    const Designation file = odbor(file_of(0));
    year_rule(r, 0, year, with(school(), {file}));
    r.add("I00001", source(0), is_not(t("mesiac"), text("09")),
          with(school(), {file, riadok("Mesiac")}));

    // The school's codes against their lists and against the register's.
    struct Code {
        const char* field;
        CodeList list;
    };
    constexpr Code codes[] = {{"icoz", CodeList::zriadova}, {"icrkoko", CodeList::icrkoko},
                              {"druhsk", CodeList::druhsk}, {"vyujaz", CodeList::vyujaz},
                              {"formaz", CodeList::forma},  {"zriadz", CodeList::zriadz}};
    // A code fails if its list lacks it or if it differs from the register's value, held under the
    // upper-case name with R added: `icoz` is compared with `ICOZR`. The coalesce turns a null
    // result into 1, so a comparison that can't be decided counts as a difference.
    for (const Code& c : codes)
        r.add("I00002", source(0),
              any({missing_from(c.list, t(c.field)),
                   Sql("coalesce(") + call("sk_ne", t(c.field), t(upper(c.field) + "R")) +
                       Sql(", 1) = 1")}),
              with(school(), {file, riadok(upper(c.field))}));

    // Founder form and founder type.
    struct Founder {
        std::vector<const char*> forms;
        const char* type;
    };
    // Read in both directions. Form 801 with a type other than 2 is a finding, and so is a form
    // outside 721, 801, 802 and 803 that comes with type 1, 2 or 6. Another form with another type
    // passes.
    const Founder founders[] = {{{"801", "803"}, "2"}, {{"802"}, "1"}, {{"721"}, "6"}};
    const Columns founder_columns =
        with(school(), {odbor(upper("formaz")), riadok(upper("zriadz"))});
    std::vector<const char*> known_forms;
    std::vector<const char*> founder_types;
    for (const Founder& f : founders) {
        r.add("I00003", source(0),
              all({one_of(t("formaz"), f.forms), is_not(t("zriadz"), text(f.type))}),
              founder_columns);
        known_forms.insert(known_forms.end(), f.forms.begin(), f.forms.end());
        founder_types.push_back(f.type);
    }
    // Without the comparator the pointers would be sorted by address; by text the list is 721,
    // 801, 802, 803 in every run.
    std::sort(known_forms.begin(), known_forms.end(),
              [](const char* a, const char* b) { return std::string_view(a) < b; });
    r.add("I00003", source(0),
          all({none_of(t("formaz"), known_forms), one_of(t("zriadz"), founder_types)}),
          founder_columns);

    // The register's status of the school.
    const Columns status =
        with(school(), {{"odbor", t("pozn")}, {"riadok", first_chars(t("datzan"), 6)}});
    // This rule and the next keep `pozn` and `datzan` in agreement: a school in operation has no
    // date, and one out of operation must have one.
    r.add("I00004", source(0),
          all({is(t("pozn"), text(data::in_operation)), Sql("NOT ") + blank(t("datzan"))}), status);
    r.add("I00004", source(0),
          all({is_not(t("pozn"), text(data::in_operation)), blank(t("datzan"))}), status);
    // In a run of 2024 the limit is 20230916, so 20230915 is a finding and 20230916 is not. The
    // comparison is one of text, which follows the calendar only while `datzan` is written as
    // year, month and day without separators.
    const std::string closed_before = fmt::format("{:04}0916", int(context.today.year()) - 1);
    // The blank test is needed because an empty text sorts before every date and would otherwise
    // count as too early.
    r.add("I00005", source(0),
          all({Sql("NOT ") + blank(t("datzan")), t("datzan") + Sql(" < ") + text(closed_before)}),
          status);
    // Pupils in a school out of operation, once per school.
    const Sql with_pupils = Sql("(SELECT t.\"kodsko\", t.\"pozn\" FROM ") + source('C') +
                            Sql(" WHERE ") +
                            all({t(data::cell_name(11, 1, 1)) + Sql(" > 0"),
                                 is_not(t("pozn"), text(data::in_operation))}) +
                            Sql(" GROUP BY t.\"kodsko\") t");
    // The subquery has already filtered the records and grouped them by school, so the condition
    // is simply 1.
    r.add("I00006", with_pupils, Sql("1"), with(school(), {{"odbor", t("pozn")}}));

    // `cross_rules` reads these five flags as true or false, so one without a value is reported
    // here.
    for (int n = 1; n <= 5; ++n) {
        const std::string flag = fmt::format("formas{}", n);
        r.add("I00011", source(0), no_value(t(flag)), with(school(), {file, riadok(upper(flag))}));
    }
    r.add("I00012", source(0), no_value(t("special")),
          with(school(), {file, riadok(upper("special"))}));
}

// The form of study and the special flag of every record of a part.
void form_rules(Rules& r, char part, const Columns& record_keys) {
    // Called for the parts B, C, D and E; A and F get only the year rule.
    r.add("I00011", source(part), none_of(t("formas"), forms),
          with(record_keys, {riadok(upper("formas"))}));
    r.add("I00012", source(part), no_value(t("special")),
          with(record_keys, {riadok(upper("special"))}));
}

void part_rules(Rules& r, const RuleContext& context) {
    const std::string year = fmt::format("{:04}", int(context.today.year()));

    year_rule(r, 'A', year, with(school(), {odbor(file_of('A'))}));

    const Columns b_keys = with(keys(), {odbor(file_of('B'))});
    year_rule(r, 'B', year, b_keys);
    form_rules(r, 'B', b_keys);

    year_rule(r, 'C', year, field_keys());
    form_rules(r, 'C', field_keys());
    // Tested on every record of the part, school totals included, while the list checks that
    // follow take field-of-study records only.
    r.add("I00014", source('C'), missing_from(CodeList::postih, t("postih")),
          with(field_keys(), {{"riadok", t("postih")}}));
    const Sql fields_kind = one_of(t("druhsk"), special_kind_prefixes);
    r.add("I00015", source('C'),
          all({is_field_record("t"), missing_from(CodeList::odborst, t("p1100_a"))}), field_keys());
    // The condition is tested on the list entry of the same code, so a code that isn't in the list
    // is left to the rule before.
    r.add("I00015", source('C'),
          all({is_field_record("t"), fields_kind,
               list_has(CodeList::odborst, t("p1100_a"),
                        is_not(field("l", "i_sp"), text(allowed_in_special)))}),
          field_keys());
    r.add("I00015", source('C'),
          all({is_field_record("t"), fields_kind, none_of(level_letter(), special_levels)}),
          field_keys());
    // The name must agree with the one in the list. A null result counts as a difference, as with
    // the header codes.
    r.add("I00015", source('C'),
          all({is_field_record("t"),
               list_has(CodeList::odborst, t("p1100_a"),
                        Sql("coalesce(") + call("sk_ne", field("l", "nazov"), t("p1100_b")) +
                            Sql(", 1) = 1"))}),
          field_keys());
    r.add("I00016", source('C'),
          all({is_field_record("t"), missing_from(CodeList::druhst, t("p1100_c"))}), field_keys());
    r.add("I00017", source('C'),
          all({is_field_record("t"), missing_from(CodeList::dlzkast, t("p1100_d"))}),
          with(field_keys(), {{"dlzkast", t("p1100_d")}}));
    r.add("I00018", source('C'),
          all({is_field_record("t"), missing_from(CodeList::jazykst, t("p1100_e"))}),
          with(field_keys(), {{"jazykst", t("p1100_e")}}));
    // The school total record holds the fixed type values.
    std::vector<Sql> not_fixed;
    // Both sides are compared as text; comparing the bare pointers would not reliably find the
    // field to skip. The conditions are joined by `any`, so a total record with two wrong values
    // still gives one finding.
    for (const data::FieldValue& v : data::school_total_values())
        if (std::string_view(v.field) != total_field)
            not_fixed.push_back(is_not(t(v.field), text(v.value)));
    r.add("I00019", source('C'), all({is_total("t"), any(not_fixed)}),
          with(keys(),
               {{"druhst", t("p1100_c")}, {"dlzkast", t("p1100_d")}, {"jazykst", t("p1100_e")}}));

    const Columns d_keys = with(keys(), {odbor(file_of('D'))});
    year_rule(r, 'D', year, d_keys);
    form_rules(r, 'D', d_keys);
    // The accepted values come from the shared category table, so a category added there is
    // accepted here without a change.
    std::vector<const char*> categories;
    for (const data::PupilCategory& c : data::pupil_categories()) categories.push_back(c.kto);
    r.add("I00013", source('D'), none_of(t("kto"), categories),
          with(d_keys, {{"riadok", t("kto")}}));
    r.add("I00016", source('D'), missing_from(CodeList::druhst, t("p1200_a")),
          with(d_keys, {{"druhst", t("p1200_a")}}));

    const Columns e_keys = with(keys(), {odbor(file_of('E'))});
    year_rule(r, 'E', year, e_keys);
    form_rules(r, 'E', e_keys);
    const Columns e_list = with(state_keys(), {riadok(file_of('E'))});
    r.add("I00020", source('E'), missing_from(CodeList::staty, t("p1000_a")), e_list);
    // A state code that is in the list must also carry the list's name; a missing code is the
    // matter of the rule before.
    r.add("I00020", source('E'),
          list_has(CodeList::staty, t("p1000_a"),
                   Sql("coalesce(") + call("sk_ne", t("p1000_b"), field("l", "snaz23")) +
                       Sql(", 1) = 1")),
          e_list);
    r.add("I00021", source('E'), missing_from(CodeList::druhst, t("p1000_c")), e_list);
    r.add("I00022", source('E'), missing_from(CodeList::dlzkast, t("p1000_d")), e_list);

    year_rule(r, 'F', year, with(school(), {odbor(file_of('F'))}));
}

void cross_rules(Rules& r) {
    // Day and external form in the header against the school total records.
    struct Form {
        const char* code;
        const char* flag;
        const char* formas;
    };
    constexpr Form form_flags[] = {{"I00031", "formas1", data::day_form},
                                   {"I00032", "formas2", data::external_form}};
    // Each form is checked both ways: a flag without a total record is reported once from the
    // header, and a total record without its flag is reported on that record.
    for (const Form& f : form_flags) {
        r.add(f.code, source(0),
              all({is_true(t(f.flag)),
                   none_in('C', "c",
                           all({is_total("c"), is(field("c", "formas"), text(f.formas))}))}),
              with(school(), {{"formas", text(f.formas)}, {"special", t("special")}}));
        r.add(f.code, source('C'),
              all({is_total("t"), is(t("formas"), text(f.formas)),
                   none_in(0, "h", is_true(field("h", f.flag)))}),
              keys());
    }

    // Rows 0201 to 0203 of table 02 against their header flags.
    struct Row02 {
        const char* code;
        const char* flag;
        int row;
    };
    constexpr Row02 rows02[] = {
        {"I00033", "formas3", 1}, {"I00034", "formas4", 2}, {"I00035", "formas5", 3}};
    // Sums columns 2 and 5 of the row. With `formas4` set, row 0202 must not add up to 0; with it
    // cleared, the sum must be 0.
    for (const Row02& f : rows02) {
        const Sql pupils = sum("a", cells(2, {f.row}, {2, 5}));
        r.add(f.code, header_with('A', "a"), all({is_true(t(f.flag)), pupils + Sql(" = 0")}),
              school());
        r.add(f.code, header_with('A', "a"), all({is_false(t(f.flag)), pupils + Sql(" <> 0")}),
              school());
    }

    // Special classes.
    const Sql disabled_in_ordinary = all({is_not(field("c", "postih"), text(data::no_disability)),
                                          below(field("c", "druhsk"), data::special_kind_bound)});
    // The first of two pairs under this code. Here the header flag and a special total record
    // require each other; the second pair does the same for the flag and a record with a
    // disability in an ordinary kind of school.
    r.add("I00036", source(0),
          all({is_true(t("special")),
               none_in('C', "c", all({is_total("c"), is_true(field("c", "special"))}))}),
          with(school(), {{"formas", text(data::day_form)}, {"special", t("special")}}));
    r.add("I00036", source('C'),
          all({is_total("t"), is_true(t("special")),
               none_in(0, "h", is_true(field("h", "special")))}),
          keys());
    r.add("I00036", source(0),
          all({is_true(t("special")),
               none_in('C', "c", all({is_field_record("c"), disabled_in_ordinary}))}),
          with(school(), {{"formas", text(data::day_form)}, {"special", t("special")}}));
    // The reverse of the rule before, reported on the record itself. The condition is written out
    // again because `disabled_in_ordinary` is bound to the alias `c`, while the record tested here
    // is `t`.
    r.add("I00036", source('C'),
          all({is_not(t("postih"), text(data::no_disability)),
               below(t("druhsk"), data::special_kind_bound),
               none_in(0, "h", is_true(field("h", "special")))}),
          field_keys());
    r.add("I00037", source(0),
          all({above(t("druhsk"), data::special_kind_bound), is_true(t("special"))}),
          with(school(), {{"special", t("special")}}));

    // The names are taken from the table's definition, so the sum follows if cells are added to
    // table 04 there.
    std::vector<std::string> table04;
    for (const data::Cell& c : data::cells_of(4)) table04.push_back(c.name());
    r.add("I00038", header_with('F', "f"),
          all({is_false(t("formas1")), sum("f", table04) + Sql(" > 0")}), school());
    r.add("I00039", source('C'),
          all({is_field_record("t"), is(t("postih"), text(data::no_disability)),
               above(t("druhsk"), data::special_kind_bound)}),
          field_keys());

    // Records of the external form.
    const Sql external_form = is(t("formas"), text(data::external_form));
    const Columns b_file = with(keys(), {riadok(file_of('B'))});
    r.add("I00041", source('B'),
          all({external_form, sum("t", cell_range(7, 1, 11, 9)) + Sql(" > 0")}), b_file);
    // The three cells are tested as one sum, so a record filled in several of the tables gives a
    // single finding.
    r.add("I00042", source('B'),
          all({external_form, sum("t", {data::cell_name(8, 12, 9), data::cell_name(9, 10, 1),
                                        data::cell_name(10, 0, 1)}) +
                                  Sql(" > 0")}),
          b_file);
    // An external record must not carry the special flag; the same condition serves the parts B,
    // C, D and E, each with its own keys.
    const Sql external_special = all({external_form, is_true(t("special"))});
    r.add("I00043", source('B'), external_special, b_file);
    r.add("I00043", source('C'), external_special, with(field_keys(), {riadok("Od.XI")}));
    r.add("I00043", source('D'), external_special,
          with(keys(), {{"druhst", t("p1200_a")}, riadok("Od.XII")}));
    r.add("I00043", source('E'), external_special, with(state_keys(), {riadok("Od.X")}));

    constexpr const char* conservatory = "33";
    r.add("I00044", header_with('A', "a"),
          all({is_not(field("a", "druhsk"), text(conservatory)),
               sum("a", {data::cell_name(2, 2, 5)}) + Sql(" <> 0")}),
          {{"kodsko", field("a", "kodsko")}});

    // Languages of the fields of study against the school's language of instruction.
    struct Language {
        const char* school;
        std::vector<const char*> fields;
    };
    // A school with one of these codes may teach in one language only: 200 allows 20, and 300
    // allows 30.
    const Language fixed[] = {{"200", {"20"}}, {"300", {"30"}}};
    // Here either language of the pair is allowed: at a 230 school a field in 20 or 30 passes, one
    // in 40 doesn't.
    const Language mixed[] = {{"230", {"20", "30"}}, {"240", {"20", "40"}}, {"260", {"20", "60"}}};
    const Sql school_language = t("vyujaz");
    const Sql language = t("p1100_e");
    const Sql not_round = is_not(last_char(school_language), text("0"));
    std::vector<Sql> broken;
    for (const Language& l : fixed)
        broken.push_back(all({is(school_language, text(l.school)), none_of(language, l.fields)}));
    // Above 390 the first two characters of the school's code are the language itself, so 400
    // requires 40.
    broken.push_back(
        all({above(school_language, "390"), is_not(language, first_chars(school_language, 2))}));
    for (const Language& l : mixed)
        broken.push_back(all({is(school_language, text(l.school)), none_of(language, l.fields)}));
    broken.push_back(
        all({not_round, is_not(first_chars(language, 1), first_chars(school_language, 1))}));
    // With the rule before, this covers school codes that don't end in 0. For a code such as 205 a
    // field in 20 or 25 passes, 26 fails here on its last character, and 35 fails before on its
    // first.
    broken.push_back(all({not_round, is_not(last_char(language), text("0")),
                          is_not(last_char(language), last_char(school_language))}));
    // Each condition becomes a rule of its own, so a record that breaks two of them is reported
    // twice.
    for (const Sql& condition : broken)
        r.add("I00051", source('C'), all({is_field_record("t"), condition}),
              with(field_keys(), {{"jazykst", language}}));

    // A bilingual school teaches its fields in at least two languages.
    const Build languages{
        "pom1", Sql("SELECT DISTINCT t.\"kodsko\", t.\"vyujaz\", t.\"p1100_e\" FROM ") +
                    source('C') + Sql(" WHERE ") +
                    all({is_field_record("t"), is_not(last_chars(school_language, 2), text("00")),
                         is_not(school_language, text("8"))})};
    // The first table holds each pair of school and language once, so counting its rows counts
    // languages. It must be built before this one, which reads it.
    const Build counts{"pom2", Sql("SELECT t.\"kodsko\", count(*) AS \"pocet\" FROM \"pom1\" t "
                                   "GROUP BY t.\"kodsko\"")};
    // A 230 school with fields in 20 only has a count of 1 and is reported; a 200 school was left
    // out by its ending 00. A school without field records has no row here and gives no finding.
    r.add("I00052", Sql("\"pom2\" t"), t("pocet") + Sql(" < 2"), school(), {languages, counts});

    constexpr const char* teachers_exempt[] = {"32", "34", "50", "60", "57", "67"};
    r.add("I00061", header_with('A', "a"),
          all({is_false(t("special")), below(field("a", "druhsk"), data::special_kind_bound),
               sum("a", cells(1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {3, 4})) +
                   Sql(" > 0")}),
          school());
    // Rows 4 and 8 are summed, so a number above 0 in either one is enough to pass.
    r.add(
        "I00062", source('A'),
        all({none_of(t("druhsk"), teachers_exempt), sum("t", cells(1, {4, 8}, {1})) + Sql(" = 0")}),
        school());
    r.add("I00063", header_with('F', "f"),
          all({is(t("druhsk"), text("487")), sum("f", {data::cell_name(4, 17, 1)}) + Sql(" = 0")}),
          school());
}

}  // namespace

void load_code_lists(data::Program& program) {
    for (CodeList id : lists_read) data::use_code_list(program, id);
}

// The order of the three calls is the order of the rules in the returned list. The explicit move
// is needed because a returned member isn't moved by itself, and the whole list would be copied.
std::vector<Rule> IDENTIF(const RuleContext& context) {
    Rules r;
    header_rules(r, context);
    part_rules(r, context);
    cross_rules(r);
    return std::move(r.list);
}

}  // namespace checks
