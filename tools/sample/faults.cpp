/*
 * Turns the lines of a tab-separated list into deliberate changes of one school's records.
 * parse_planted splits the list and checks column counts and fault names; apply_fault looks the
 * name up in fault_kinds and calls the mutation with the school and the argument text. The
 * mutations change the SchoolData in place, so a second fault on the same school works on what the
 * first one left. Arguments are read by the mutation itself, so a wrong argument shows up when the
 * fault is applied, not when the list is parsed.
 */
#include "faults.h"

#include <fmt/format.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "embedded.h"

namespace sample {

namespace {

// "field=value" of an argument.
std::pair<std::string, std::string> assignment(std::string_view argument) {
    // The first '=' splits, so "a=b=c" gives the field "a" and the value "b=c". An empty value is
    // allowed: "a=" is how the list asks for a null number or flag, see typed.
    auto eq = argument.find('=');
    if (eq == std::string_view::npos)
        throw std::invalid_argument(
            fmt::format("fault argument '{}' is not field=value", argument));
    return {std::string(argument.substr(0, eq)), std::string(argument.substr(eq + 1))};
}

// A value as the field's type holds it: a number for N, 1/0 for a logical "T"/"F", null for an
// empty number or flag, else the text.
Value typed(Part part, std::string_view field, const std::string& text) {
    // The column number is also the index into the field list, so the name must be a field of this
    // part's layout.
    const FieldDef& def = layout(part).fields()[static_cast<std::size_t>(layout(part).col(field))];
    if (def.type == 'L') {
        if (text.empty()) return Value{};
        if (text == "T" || text == "F") return std::int64_t{text == "T"};
        throw std::invalid_argument(fmt::format("flag {} takes T, F or nothing", field));
    }
    if (def.type == 'N' && def.decimals == 0) {
        if (text.empty()) return Value{};
        std::size_t used = 0;
        const std::int64_t n = std::stoll(text, &used);
        // stoll stops at the first character that is not part of a number, so "12x" would pass as
        // 12 without this comparison. Text with no leading number makes stoll throw by itself.
        if (used != text.size())
            throw std::invalid_argument(fmt::format("{}={} is not a number", field, text));
        return n;
    }
    return text;
}

void set_everywhere(SchoolData& s, Part part, std::string_view argument) {
    auto [field, value] = assignment(argument);
    // The value is converted inside the loop, so a part without records leaves it unchecked and
    // the fault changes nothing.
    for (Record& r : s.records(part)) set(part, r, field, typed(part, field, value));
}

// Runs of blanks give no empty words: "a  b " gives "a" and "b". The words are views into the
// text, which must outlive them.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const auto start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        text.remove_prefix(start);
        const auto end = text.find(' ');
        out.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    return out;
}

// The part records a selector names: all, first, day or external (by form of study), field
// (the first field-of-study record of table 11), fieldN (its N-th), fields (all of them), total
// (its school total records) or KTO:KIND (the table-12 records of a pupil category and kind).
std::vector<Record*> selected(SchoolData& s, Part part, std::string_view which) {
    auto& records = s.records(part);
    const Layout& l = layout(part);
    auto text_of = [&](const Record& r, std::string_view field) {
        return platform::table::as_text(r.values[static_cast<std::size_t>(l.col(field))]);
    };
    // The total record is known by the placeholder that the generator puts in the field code. The
    // selectors field, fieldN, fields and total therefore need a part that has p1100_a.
    auto is_total = [&](const Record& r) { return text_of(r, "p1100_a") == "xxxxxxx"; };
    int nth = 0;  // fieldN: N
    // "fields" has six characters too; the digit test keeps it apart from field1 to field9. Longer
    // numbers such as "field12" are not recognised.
    if (which.size() == 6 && which.substr(0, 5) == "field" && which[5] >= '1' && which[5] <= '9')
        nth = which[5] - '0';
    const auto colon = which.find(':');
    // These pointers lead into the part's own records, so no record may be added to the part while
    // they are in use.
    std::vector<Record*> out;
    // Counts the records that are not totals in file order, across all groups of the school. After
    // a day group with two fields, field3 is the first field of the next group.
    int fields_seen = 0;
    for (Record& r : records) {
        bool take = false;
        if (which == "all" || which == "first")
            take = true;
        else if (which == "day" || which == "external")
            take = text_of(r, "formas") == (which == "day" ? "D" : "E");
        else if (which == "field" || which == "fields")
            take = !is_total(r);
        else if (nth > 0)
            take = !is_total(r) && ++fields_seen == nth;
        else if (which == "total")
            take = is_total(r);
        else if (colon != std::string_view::npos)
            take = text_of(r, "kto") == which.substr(0, colon) &&
                   text_of(r, "p1200_a") == which.substr(colon + 1);
        else
            throw std::invalid_argument(fmt::format("unknown record selector '{}'", which));
        if (take) out.push_back(&r);
        // These selectors stand for one record; the others go on and collect each match.
        if (take && (which == "first" || which == "field" || nth > 0)) break;
    }
    // A selector that matches nothing is an error, because the fault would otherwise be planted
    // without any effect. A part with no records ends here as well, whatever the selector says.
    if (out.empty())
        throw std::invalid_argument(
            fmt::format("school {} has no {} record in the part", s.kodsko, which));
    return out;
}

// "PART WHICH field=value ...": PART a .. f names bqn_01a .. bqn_01f.
void record_value(SchoolData& s, std::string_view argument) {
    const auto w = words(argument);
    if (w.size() < 3 || w[0].size() != 1 || w[0][0] < 'a' || w[0][0] > 'f')
        throw std::invalid_argument(
            fmt::format("record_value '{}' is not 'PART WHICH field=value ...'", argument));
    // The letter's distance from 'a' is added to bqn_01a, so 'c' gives bqn_01a + 2. This needs the
    // six parts to stand next to each other, in letter order, in the Part enumeration.
    const Part part = static_cast<Part>(static_cast<int>(Part::bqn_01a) + (w[0][0] - 'a'));
    // The records are chosen once, before the first assignment. An assignment may therefore change
    // a field that the selector looks at, such as formas, and the later ones still reach the same
    // records.
    const auto records = selected(s, part, w[1]);
    for (std::size_t i = 2; i < w.size(); ++i) {
        auto [field, value] = assignment(w[i]);
        for (Record* r : records) set(part, *r, field, typed(part, field, value));
    }
}

// "PART WHICH field+n field-n ...": adds n to (or takes n from) numeric fields of the records, so
// that a fault keeps the totals of its table when it names them too.
void record_add(SchoolData& s, std::string_view argument) {
    const auto w = words(argument);
    if (w.size() < 3 || w[0].size() != 1 || w[0][0] < 'a' || w[0][0] > 'f')
        throw std::invalid_argument(
            fmt::format("record_add '{}' is not 'PART WHICH field+n ...'", argument));
    const Part part = static_cast<Part>(static_cast<int>(Part::bqn_01a) + (w[0][0] - 'a'));
    const auto records = selected(s, part, w[1]);
    for (std::size_t i = 2; i < w.size(); ++i) {
        // The first sign splits the word, and both sides must be non-empty: "p1102_01-3" takes 3
        // from p1102_01.
        const auto sign = w[i].find_first_of("+-");
        if (sign == std::string_view::npos || sign == 0 || sign + 1 == w[i].size())
            throw std::invalid_argument(fmt::format("record_add '{}' is not field+n", w[i]));
        const std::string field(w[i].substr(0, sign));
        const std::int64_t n = std::stoll(std::string(w[i].substr(sign + 1)));
        for (Record* r : records) {
            // The cell is read afresh for each word, so naming a field twice adds up. The result
            // is not clamped: a cell of 2 with "-3" becomes -1.
            const std::int64_t now = platform::table::as_int(get(part, *r, field));
            set(part, *r, field, w[i][sign] == '+' ? now + n : now - n);
        }
    }
}

// "PART WHICH TABLE": every cell of the report table TABLE in the records set to 0.
void zero_table(SchoolData& s, std::string_view argument) {
    const auto w = words(argument);
    if (w.size() != 3 || w[0].size() != 1 || w[0][0] < 'a' || w[0][0] > 'f' || w[2].size() != 2)
        throw std::invalid_argument(
            fmt::format("zero_table '{}' is not 'PART WHICH TABLE'", argument));
    const Part part = static_cast<Part>(static_cast<int>(Part::bqn_01a) + (w[0][0] - 'a'));
    // Cells are named like p1102_01: the prefix "p11" and five more characters. The length test
    // below leaves out descriptive fields such as p1100_a, which share the prefix but are shorter.
    const std::string prefix = "p" + std::string(w[2]);
    const auto& fields = layout(part).fields();
    for (Record* r : selected(s, part, w[1]))
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].type == 'N' && fields[i].name.rfind(prefix, 0) == 0 &&
                fields[i].name.size() == prefix.size() + 5)
                r->values[i] = std::int64_t{0};
}

// "PART WHICH": a further record beside each selected one, with the same type values and every
// count 0 (a field of study reported without pupils).
void zero_copy(SchoolData& s, std::string_view argument) {
    const auto w = words(argument);
    if (w.size() != 2 || w[0].size() != 1 || w[0][0] < 'a' || w[0][0] > 'f')
        throw std::invalid_argument(fmt::format("zero_copy '{}' is not 'PART WHICH'", argument));
    const Part part = static_cast<Part>(static_cast<int>(Part::bqn_01a) + (w[0][0] - 'a'));
    // The copies are collected apart and added after the loop; adding them at once could move the
    // records that the selected pointers lead to.
    std::vector<Record> copies;
    for (Record* r : selected(s, part, w[1])) {
        Record copy = *r;
        const auto& fields = layout(part).fields();
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].type == 'N') copy.values[i] = std::int64_t{0};
        copies.push_back(std::move(copy));
    }
    auto& records = s.records(part);
    records.insert(records.end(), copies.begin(), copies.end());
}

// The register's closure date in the year before the report year, on the day MMDD.
void closure_date(SchoolData& s, std::string_view month_day) {
    if (month_day.size() != 4) throw std::invalid_argument("closure_date takes MMDD");
    std::string rok;
    // The year is taken from whichever tables still have records, so it is found even after
    // another fault has emptied some of them.
    for (Part part : input_parts)
        if (!s.records(part).empty())
            rok = platform::table::as_text(get(part, s.records(part).front(), "rok"));
    if (rok.empty()) throw std::invalid_argument("closure_date: the school has no data");
    // A report year of 2025 and "0831" give "20240831".
    const std::string datzan = std::to_string(std::stoi(rok) - 1) + std::string(month_day);
    for (Record& r : s.records(Part::reg)) set(Part::reg, r, "datzan", datzan);
}

// An old submission the sender withdrew: a copy of every record, doubled counts, marked deleted.
void deleted_copies(SchoolData& s, std::string_view) {
    for (Part part : input_parts) {
        auto& records = s.records(part);
        // The count is fixed before the loop. With records.size() in the condition the loop would
        // copy its own copies without end.
        std::size_t n = records.size();
        for (std::size_t i = 0; i < n; ++i) {
            Record copy = records[i];
            copy.deleted = true;
            // Doubling alone would leave a zero as it is; with the added 1, 0 becomes 1 and 5
            // becomes 11, so empty cells differ from the live record too.
            for (auto& v : copy.values)
                if (auto* x = std::get_if<std::int64_t>(&v)) *x = *x * 2 + 1;
            records.push_back(std::move(copy));
        }
    }
}

void register_value(SchoolData& s, std::string_view a) {
    set_everywhere(s, Part::reg, a);
}
void header_value(SchoolData& s, std::string_view a) {
    set_everywhere(s, Part::bqn_01, a);
}

// The same school kind in the register and the header.
void kind_both(SchoolData& s, std::string_view kind) {
    const std::string a = "druhsk=" + std::string(kind);
    set_everywhere(s, Part::reg, a);
    set_everywhere(s, Part::bqn_01, a);
}

void not_in_register(SchoolData& s, std::string_view) {
    // Only the register loses the school; its report tables stay. The generator's list of
    // components skips a school left without a register record.
    s.records(Part::reg).clear();
}

void no_data(SchoolData& s, std::string_view) {
    for (Part part : input_parts) s.records(part).clear();
}

void no_header(SchoolData& s, std::string_view) {
    s.records(Part::bqn_01).clear();
}

void register_duplicate(SchoolData& s, std::string_view) {
    auto& reg = s.records(Part::reg);
    // push_back copes with an argument from the same vector, even when it has to reallocate.
    if (!reg.empty()) reg.push_back(reg.front());
}

void null_flag(SchoolData& s, std::string_view field) {
    for (Record& r : s.records(Part::bqn_01)) set(Part::bqn_01, r, field, Value{});
}

// Numeric cells holding 0 written as blanks, in every input table; they read as 0.
void blank_zero_cells(SchoolData& s, std::string_view) {
    for (Part part : input_parts) {
        const auto& fields = layout(part).fields();
        for (Record& r : s.records(part))
            for (std::size_t i = 0; i < fields.size(); ++i)
                if (fields[i].type == 'N' && platform::table::as_int(r.values[i]) == 0)
                    r.values[i] = Value{};
    }
}

}  // namespace

const std::vector<FaultKind>& fault_kinds() {
    // Built at the first call and kept. A mutation must be entered here under the name the list
    // uses, or parse_planted refuses its lines.
    static const std::vector<FaultKind> kinds = {
        {"deleted_copies", deleted_copies},
        {"register_value", register_value},
        {"header_value", header_value},
        {"kind_both", kind_both},
        {"not_in_register", not_in_register},
        {"no_data", no_data},
        {"no_header", no_header},
        {"register_duplicate", register_duplicate},
        {"null_flag", null_flag},
        {"blank_zero_cells", blank_zero_cells},
        {"record_value", record_value},
        {"zero_copy", zero_copy},
        {"closure_date", closure_date},
        {"record_add", record_add},
        {"zero_table", zero_table},
    };
    return kinds;
}

std::vector<PlantedFault> parse_planted(std::string_view tsv) {
    std::vector<PlantedFault> out;
    int line_number = 0;
    while (!tsv.empty()) {
        auto end = tsv.find('\n');
        std::string_view line = tsv.substr(0, end);
        tsv = end == std::string_view::npos ? std::string_view() : tsv.substr(end + 1);
        // Blank and comment lines are counted as well, so that the number in an error message is
        // the line's place in the list.
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cols;
        std::size_t from = 0;
        while (true) {
            auto tab = line.find('\t', from);
            // Without a further tab, tab - from is a huge count, which substr cuts to the end of
            // the line. Two tabs in a row give an empty column, which is how a fault without an
            // argument is written.
            cols.emplace_back(line.substr(from, tab - from));
            if (tab == std::string_view::npos) break;
            from = tab + 1;
        }
        if (cols.size() != 4 && cols.size() != 5)
            throw std::invalid_argument(
                fmt::format("planted faults, line {}: expected 4 or 5 columns", line_number));
        PlantedFault f{cols[0], cols[1], cols[2], cols[3], {}};
        if (cols.size() == 5)
            for (std::string_view code : words(cols[4])) f.finds.emplace_back(code);
        // Checking the name here reports a misspelling with its line number, before any school is
        // built.
        bool known = false;
        for (const auto& k : fault_kinds()) known = known || k.name == f.fault;
        if (!known)
            throw std::invalid_argument(
                fmt::format("planted faults, line {}: unknown fault '{}'", line_number, f.fault));
        out.push_back(std::move(f));
    }
    return out;
}

std::string_view planted_faults_tsv() {
    return embedded_planted_faults_tsv();
}

void apply_fault(SchoolData& school, const PlantedFault& fault) {
    // The school's code is not compared here; the caller picks the school that the fault belongs
    // to.
    for (const auto& k : fault_kinds())
        if (k.name == fault.fault) return k.apply(school, fault.argument);
    throw std::invalid_argument("unknown fault " + fault.fault);
}

}  // namespace sample
