#include "faults.h"

#include <fmt/format.h>

#include <stdexcept>

#include "embedded.h"

namespace sample {

namespace {

// "field=value" of an argument.
std::pair<std::string, std::string> assignment(std::string_view argument) {
    auto eq = argument.find('=');
    if (eq == std::string_view::npos)
        throw std::invalid_argument(
            fmt::format("fault argument '{}' is not field=value", argument));
    return {std::string(argument.substr(0, eq)), std::string(argument.substr(eq + 1))};
}

void set_everywhere(SchoolData& s, Part part, std::string_view argument) {
    auto [field, value] = assignment(argument);
    for (Record& r : s.records(part)) set(part, r, field, value);
}

// An old submission the sender withdrew: a copy of every record, doubled counts, marked deleted.
void deleted_copies(SchoolData& s, std::string_view) {
    for (Part part : input_parts) {
        auto& records = s.records(part);
        std::size_t n = records.size();
        for (std::size_t i = 0; i < n; ++i) {
            Record copy = records[i];
            copy.deleted = true;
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
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cols;
        std::size_t from = 0;
        while (true) {
            auto tab = line.find('\t', from);
            cols.emplace_back(line.substr(from, tab - from));
            if (tab == std::string_view::npos) break;
            from = tab + 1;
        }
        if (cols.size() != 4)
            throw std::invalid_argument(
                fmt::format("planted faults, line {}: expected 4 columns", line_number));
        PlantedFault f{cols[0], cols[1], cols[2], cols[3]};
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
    for (const auto& k : fault_kinds())
        if (k.name == fault.fault) return k.apply(school, fault.argument);
    throw std::invalid_argument("unknown fault " + fault.fault);
}

}  // namespace sample
