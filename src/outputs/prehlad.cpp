#include "outputs/prehlad.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <deque>
#include <future>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "data/cells.h"
#include "data/tables.h"
#include "data/vocab.h"
#include "outputs/exc.h"
#include "outputs/exc_zdroj.h"
#include "platform/table/code_index.h"
#include "platform/table/text.h"

namespace outputs {

namespace {

using data::CodeList;
using platform::sheet::column_number;
using platform::table::bound;
using platform::table::joined;
using platform::table::ResultRow;
using platform::table::Sql;
using platform::table::sql_name;
using platform::table::Workspace;

constexpr const char* template_file = "Prehlad.xlsm";
constexpr const char* strana_1_sheet = "Strana 1";
constexpr const char* odbory1_sheet = "Odbory1";
constexpr int totals_row = 24;
constexpr int block_rows = 7;
constexpr int slot_count = 3;  // day form ordinary, day form special, external form
// The form of study and special flag of each slot.
constexpr std::pair<std::string_view, std::int64_t> slot_forms[slot_count] = {
    {data::day_form, 0}, {data::day_form, 1}, {data::external_form, 0}};
constexpr int odbory_first_row = 9;
// Blocks a printed page of "Strana 1" holds at the template's scale and row heights: the first
// page under the title, the criteria and the totals block, each further one under the headings.
constexpr int blocks_on_first_page = 4;
constexpr int blocks_per_page = 7;

const std::string pocet_skol = "Počet vybraných škôl";
const std::string celkovy_sucet = "Celkový súčet údajov za vybrané školy";

// Used for SQL column lists. The comma depends on the text so far being non-empty, so the items
// themselves must not be empty.
std::string join_list(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// Name, postcode, town and street as one text, each at its stored width.
std::string school_text(std::string_view name, std::string_view postcode, std::string_view town,
                        std::string_view street) {
    return fmt::format("{} *** {} {}  {}", name, postcode, town, street);
}

// The register's prefix (trimmed) before a telephone, then the e-mail.
std::string contact_text(std::string_view prefix, std::string_view phone, std::string_view mail) {
    return fmt::format("{}/{} {}", platform::table::trim(prefix), phone, mail);
}

// The names of the fields as a select list.
std::string name_list(const std::vector<std::string>& fields) {
    std::vector<std::string> names;
    for (const auto& f : fields) names.push_back(sql_name(f));
    return join_list(names);
}

// The part-A values of a school's first row: 16 in columns E to T, then rows 0201 to 0203 of
// table 02 in the rows k + 3 to k + 5.
std::vector<std::string> part_a_fields() {
    std::vector<std::string> f = {"p0601_01", "p0603_01", "p0604_01", "p0501_01"};
    for (int row : {1, 2, 6, 10, 12, 13})
        for (int c : {1, 2}) f.push_back(fmt::format("p01{:02}_{:02}", row, c));
    for (int row = 1; row <= 3; ++row)
        for (int c : {4, 5, 6, 2, 3}) f.push_back(fmt::format("p02{:02}_{:02}", row, c));
    return f;
}
constexpr int part_a_row_values = 16;
const std::array<std::string_view, 5> table_02_columns = {"AD", "AF", "AG", "BD", "BE"};

// The 52 values of a form row in columns V to BU: table 07 (10 values) and table 08 (8) of the
// part-B record round table 11 (34) of the part-C school total record.
constexpr size_t table_07_values = 10, table_08_values = 8;
std::vector<std::string> part_b_fields() {
    std::vector<std::string> f;
    for (int c = 1; c <= 10; ++c) f.push_back(fmt::format("p0712_{:02}", c));
    for (int c = 1; c <= 8; ++c) f.push_back(fmt::format("p0812_{:02}", c));
    return f;
}
std::vector<std::string> table_11_fields() {
    std::vector<std::string> f;
    for (int c : table11_total_columns()) f.push_back(fmt::format("p1101_{:02}", c));
    return f;
}

// The texts of the school's first row, from `bqn` and the names of its founder form and language.
const char* const school_texts[] = {"formaz",  "vyujaz",  "znazev", "psc",     "adrobe", "adruli",
                                    "cistfs",  "cistel",  "email",  "znazevo", "psco",   "adrobeo",
                                    "adrulio", "cistelo", "emailo", "tmenop1o"};
// Among them the register's name, postcode, town and street.
constexpr size_t register_texts_at = 2, register_texts = 4;

// SQLite's order of texts under the Slovak collation: NULL first, then the texts in Slovak.
using MaybeText = std::optional<std::string_view>;
int compare(MaybeText a, MaybeText b) {
    if (!a || !b) return !a && !b ? 0 : a ? 1 : -1;
    return platform::table::sk_compare(*a, *b);
}

// The texts of a reading that rows are keyed, sorted or grouped on, each kept once, so that equal
// texts are one and compare as pointers; a row points at its texts, NULL at none. Kept texts
// repeat, mostly from one row to the next.
class Texts {
  public:
    struct Kept {
        std::string text;
        size_t number;  // of the texts kept before it
        int place = 0;  // in the Slovak order of all kept texts, from 1 (NULL is 0)
    };
    using Text = const Kept*;

    Text keep(std::string_view text) {
        if (const auto at = index_.find(text); at != index_.end()) return at->second;
        Kept& kept = texts_.emplace_back(Kept{std::string(text), texts_.size()});
        index_.emplace(kept.text, &kept);
        return &kept;
    }
    Text of(const ResultRow& row, int column) {
        const auto text = row.text_or_null(column);
        if (!text) return nullptr;
        if (last_.size() <= static_cast<size_t>(column)) last_.resize(column + 1);
        Text& last = last_[column];
        if (!last || last->text != *text) last = keep(*text);
        return last;
    }
    // a, a blank and b, as SQL's || joins them: NULL when either is.
    Text joined(Text a, Text b) {
        if (!a || !b) return nullptr;
        const auto [at, added] = joined_.try_emplace({a, b}, nullptr);
        if (added) at->second = keep(a->text + " " + b->text);
        return at->second;
    }
    // The texts kept by other as kept here, by their numbers.
    std::vector<Text> same(const Texts& other) {
        std::vector<Text> out;
        out.reserve(other.texts_.size());
        for (const Kept& k : other.texts_) out.push_back(keep(k.text));
        return out;
    }
    // Gives every text kept so far its place.
    void order() {
        std::vector<Kept*> all;
        all.reserve(texts_.size());
        for (Kept& k : texts_) all.push_back(&k);
        std::sort(all.begin(), all.end(),
                  [](const Kept* a, const Kept* b) { return compare(a->text, b->text) < 0; });
        for (size_t i = 0; i < all.size(); ++i) all[i]->place = static_cast<int>(i) + 1;
    }

  private:
    struct PairHash {
        size_t operator()(const std::pair<Text, Text>& p) const {
            return std::hash<Text>()(p.first) * 31 + std::hash<Text>()(p.second);
        }
    };
    std::deque<Kept> texts_;
    std::unordered_map<std::string_view, Kept*> index_;
    std::vector<Text> last_;  // by column
    std::unordered_map<std::pair<Text, Text>, Text, PairHash> joined_;
};
using Text = Texts::Text;

std::string_view view(Text text) {
    return text ? std::string_view(text->text) : std::string_view();
}

MaybeText maybe(Text text) {
    return text ? MaybeText(text->text) : std::nullopt;
}

int place(Text text) {
    return text ? text->place : 0;
}

// Texts that are only shown, of many rows, kept one after the other.
class ShownTexts {
  public:
    struct Ref {
        std::uint32_t at = 0;
        std::int32_t size = -1;  // NULL
    };
    Ref of(const ResultRow& row, int column) {
        const auto text = row.text_or_null(column);
        if (!text) return {};
        const Ref ref{static_cast<std::uint32_t>(texts_.size()),
                      static_cast<std::int32_t>(text->size())};
        texts_ += *text;
        return ref;
    }
    MaybeText operator[](Ref ref) const {
        if (ref.size < 0) return std::nullopt;
        return std::string_view(texts_).substr(ref.at, static_cast<size_t>(ref.size));
    }
    // NULL as "".
    std::string_view shown(Ref ref) const { return (*this)[ref].value_or(std::string_view()); }

  private:
    std::string texts_;
};

// The names of a code list by its codes without their trailing blanks, in the list's order: what
// an inner join on rtrim(kod) finds.
class CodeNames {
  public:
    CodeNames(const Workspace& ws, const std::string& table, Texts& texts) {
        ws.each_row(Sql("SELECT rtrim(kod), nazov FROM " + sql_name(table) +
                        " WHERE kod IS NOT NULL ORDER BY rowid"),
                    [&](const ResultRow& row) { names_.add(row.text(0), texts.of(row, 1)); });
    }
    // None for NULL.
    const std::vector<Text>& of(MaybeText code) const {
        static const std::vector<Text> none;
        return code ? names_.find(*code) : none;
    }

  private:
    platform::table::CodeIndex<Text> names_;
};

using Number = std::optional<double>;  // empty: NULL

// Numbers of many rows, `width` a row.
struct NumberRows {
    size_t width = 0;
    std::vector<Number> values;
    size_t add(const ResultRow& row, int from) {
        for (size_t i = 0; i < width; ++i)
            values.push_back(row.number_or_null(from + static_cast<int>(i)));
        return values.size() / width - 1;
    }
    const Number* row(size_t at) const { return values.data() + at * width; }
};

// Sums that stay empty over empty values only.
void add_to(Number* sums, const Number* values, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (values[i]) sums[i] = sums[i].value_or(0) + *values[i];
}

void write_values(Sheet& sheet, int row, int first_column, const Number* values, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (values[i]) sheet.set_number(row, first_column + static_cast<int>(i), *values[i]);
}

// What a block of "Strana 1" shows: the codes, the first row's texts (founder, language, school,
// contact, own school, own contact, name) and part-A values, and each slot's part-B and part-C
// values; a slot without both leaves its form cells empty.
struct Block {
    std::string_view icrkoko, kodsko;
    std::array<std::string, 7> texts;
    const Number* part_a = nullptr;
    std::array<const Number*, slot_count> b{}, c{};
};

void write_block(Sheet& sheet, int k, const Block& block) {
    static const int col_a = 1, col_b = 2, col_d = column_number("D"), col_e = column_number("E"),
                     col_v = column_number("V");
    if (!block.icrkoko.empty()) sheet.set_text(k, col_a, block.icrkoko);
    if (!block.kodsko.empty()) sheet.set_text(k, col_b, block.kodsko);
    for (int i = 0; i < 7; ++i)
        if (!block.texts[i].empty()) sheet.set_text(k + i, i < 2 ? col_d : col_a, block.texts[i]);
    if (block.part_a) {
        write_values(sheet, k, col_e, block.part_a, part_a_row_values);
        for (int r = 0; r < 3; ++r)
            for (size_t c = 0; c < table_02_columns.size(); ++c)
                if (const Number& v =
                        block.part_a[part_a_row_values + r * table_02_columns.size() + c])
                    sheet.set_number(k + 3 + r, column_number(table_02_columns[c]), *v);
    }
    for (int s = 0; s < slot_count; ++s) {
        if (!block.b[s] || !block.c[s]) continue;
        const int table_11_at = col_v + static_cast<int>(table_07_values);
        const int table_08_at = table_11_at + static_cast<int>(table11_total_columns().size());
        write_values(sheet, k + s, col_v, block.b[s], table_07_values);
        write_values(sheet, k + s, table_11_at, block.c[s], table11_total_columns().size());
        write_values(sheet, k + s, table_08_at, block.b[s] + table_07_values, table_08_values);
    }
}

// The first record of each school and slot: doubled data gives a slot the first of its rows.
class FormRecords {
  public:
    explicit FormRecords(const NumberRows& numbers) : numbers_(numbers) {}
    // The record whose numbers are the row `at`.
    void add(Text kodsko, MaybeText formas, std::int64_t special, size_t at) {
        for (size_t n = 0; n < slot_count; ++n)
            if (formas == slot_forms[n].first && special == slot_forms[n].second) {
                auto& first = of_[kodsko][n];
                if (!first) first = at;
            }
    }
    // Null when the school has no record of the slot.
    const Number* find(Text kodsko, size_t slot) const {
        const auto at = of_.find(kodsko);
        return at == of_.end() || !at->second[slot] ? nullptr : numbers_.row(*at->second[slot]);
    }

  private:
    const NumberRows& numbers_;
    std::unordered_map<Text, std::array<std::optional<size_t>, slot_count>> of_;
};

// The columns of a part-C record that both sheets read, before the numbers of row 1101.
enum PartCColumn {
    c_special,
    c_icrkoko,
    c_kodsko,
    c_formas,
    c_a,
    c_b,
    c_c,
    c_d,
    c_e,
    c_postih,
    part_c_texts
};

// What both reads of part C select of each record: its special flag and its texts by
// PartCColumn, then its numbers of row 1101.
std::string part_c_select() {
    std::vector<std::string> columns = {"icrkoko", "kodsko",  "formas",  "p1100_a", "p1100_b",
                                        "p1100_c", "p1100_d", "p1100_e", "postih"};
    for (const auto& f : table_11_fields()) columns.push_back(f);
    return fmt::format("SELECT coalesce(special, 0), {} FROM bqnc", name_list(columns));
}

Sql total_code() {
    return bound(std::string(data::school_total_code()));
}

struct PartC {
    std::int64_t special;
    std::array<Text, part_c_texts> text;  // c_special: none
};

PartC part_c_record(const ResultRow& row, Texts& texts) {
    PartC record{row.integer(c_special), {}};
    for (int i = c_icrkoko; i < part_c_texts; ++i) record.text[i] = texts.of(row, i);
    return record;
}

// The field-of-study records of part C that `select` reads, with texts of their own, so that a
// thread of their own can read them.
struct FieldRecords {
    FieldRecords(const Workspace& ws, const Sql& select) {
        ws.each_row(select, [&](const ResultRow& row) {
            part_c.push_back(part_c_record(row, texts));
            numbers.add(row, part_c_texts);
        });
    }
    Texts texts;
    std::vector<PartC> part_c;
    NumberRows numbers{table11_total_columns().size(), {}};
};

}  // namespace

struct Reading {
    explicit Reading(data::Program& program)
        : forma_names(program.workspace, data::use_code_list(program, CodeList::forma), texts),
          vyujaz_names(program.workspace, data::use_code_list(program, CodeList::vyujaz), texts) {
        const Workspace& ws = program.workspace;
        ws.each_row("SELECT kodsko FROM pom", [&](const ResultRow& row) {
            if (const Text kodsko = texts.of(row, 0)) ++times_selected[kodsko];
        });
        few_selected = 2 * times_selected.size() < static_cast<size_t>(ws.count("bqn"));
        ws.each_row(
            of_selected(fmt::format("SELECT icrkoko, kodsko, rowid, {} FROM bqn",
                                    name_list({std::begin(school_texts), std::end(school_texts)}))),
            [&](const ResultRow& row) {
                const Text kodsko = texts.of(row, 1);
                if (!selected(kodsko)) return;
                School& s = schools.emplace_back();
                s.icrkoko = texts.of(row, 0);
                s.kodsko = kodsko;
                s.rowid = row.integer(2);
                for (size_t i = 0; i < s.texts.size(); ++i)
                    s.texts[i] = shown.of(row, 3 + static_cast<int>(i));
            });
        blocks.resize(schools.size());
        std::iota(blocks.begin(), blocks.end(), 0);
        std::sort(blocks.begin(), blocks.end(), [&](size_t x, size_t y) {
            const School &a = schools[x], &b = schools[y];
            if (int c = compare(maybe(a.icrkoko), maybe(b.icrkoko))) return c < 0;
            if (int c = compare(maybe(a.kodsko), maybe(b.kodsko))) return c < 0;
            return a.rowid < b.rowid;
        });
        ws.each_row(of_selected(fmt::format("SELECT kodsko, {} FROM bqna", name_list(part_a))),
                    [&](const ResultRow& row) {
                        const Text kodsko = texts.of(row, 0);
                        if (selected(kodsko) && a_of.try_emplace(kodsko, a_of.size()).second)
                            a_rows.add(row, 1);
                    });
        ws.each_row(
            of_selected(fmt::format("SELECT kodsko, formas, coalesce(special, 0), {} FROM bqnb",
                                    name_list(b_fields))),
            [&](const ResultRow& row) {
                const Text kodsko = texts.of(row, 0);
                if (selected(kodsko))
                    b_of.add(kodsko, row.text_or_null(1), row.integer(2), b_rows.add(row, 3));
            });
        ws.each_row(of_selected(part_c_select(), Sql("p1100_a = ") + total_code()),
                    [&](const ResultRow& row) {
                        const Text kodsko = texts.of(row, c_kodsko);
                        if (!selected(kodsko)) return;
                        const size_t at = part_c.size();
                        part_c.push_back(part_c_record(row, texts));
                        numbers.add(row, part_c_texts);
                        c_of.add(kodsko, maybe(part_c.back().text[c_formas]), part_c.back().special,
                                 at);
                    });
    }
    // The field-of-study records of the schools (of the selected ones alone when few are: the
    // records of any other find no school).
    Sql field_records_select() const {
        return of_selected(part_c_select(), Sql("p1100_a <> ") + total_code());
    }
    // The field-of-study records, read apart, join the school total records.
    void take(FieldRecords&& fields) {
        const std::vector<Text> same = texts.same(fields.texts);
        for (PartC& record : fields.part_c) {
            for (Text& text : record.text)
                if (text) text = same[text->number];
            part_c.push_back(record);
        }
        numbers.values.insert(numbers.values.end(), fields.numbers.values.begin(),
                              fields.numbers.values.end());
    }
    // Whether a school is selected. The selections keep the records of the selected schools
    // themselves: of most of the schools, that costs less than SQLite's test against `pom` for
    // each record, which takes only a few from a large table.
    bool selected(Text kodsko) const { return times_selected.contains(kodsko); }
    Sql of_selected(const std::string& select, const Sql& condition = Sql()) const {
        std::vector<Sql> conditions;
        if (!condition.empty()) conditions.push_back(condition);
        if (few_selected) conditions.push_back("kodsko IN (SELECT kodsko FROM pom)");
        return conditions.empty() ? Sql(select)
                                  : Sql(select + " WHERE ") + joined(conditions, " AND ");
    }

    Texts texts;
    ShownTexts shown;
    const CodeNames forma_names, vyujaz_names;
    std::unordered_map<Text, int> times_selected;  // by school code
    bool few_selected = false;
    // The selected schools of the register with their texts, and the order of their blocks on
    // "Strana 1": by district, school code and record.
    struct School {
        Text icrkoko, kodsko;
        std::int64_t rowid;
        std::array<ShownTexts::Ref, std::size(school_texts)> texts;
    };
    std::vector<School> schools;
    std::vector<size_t> blocks;
    // The part-A record of each school, the first where data is doubled.
    const std::vector<std::string> part_a = part_a_fields();
    NumberRows a_rows{part_a.size(), {}};
    std::unordered_map<Text, size_t> a_of;
    // The part-B records and the part-C school total records of each school and form.
    const std::vector<std::string> b_fields = part_b_fields();
    NumberRows b_rows{b_fields.size(), {}};
    FormRecords b_of{b_rows};
    // The part-C records of the selected schools: the school total records, and those of the
    // fields of study once taken.
    std::vector<PartC> part_c;
    NumberRows numbers{table11_total_columns().size(), {}};
    FormRecords c_of{numbers};
};

void EXCPREH1(Sheet& xlsheet, std::int64_t pocet, const Reading& reading) {
    const ShownTexts& shown = reading.shown;
    const auto& part_a = reading.part_a;
    const auto& b_fields = reading.b_fields;
    const auto& c_fields = table11_total_columns();
    const auto& b_of = reading.b_of;
    const auto& c_of = reading.c_of;

    // The totals block: the day ordinary sums of part A, each slot's sums of its form values.
    Block totals;
    totals.texts = {"", "", pocet_skol, "", celkovy_sucet, "", ""};
    std::vector<Number> sum_a(part_a.size());
    std::array<std::vector<Number>, slot_count> sum_b, sum_c;
    totals.part_a = sum_a.data();
    for (size_t n = 0; n < slot_count; ++n) {
        sum_b[n].resize(b_fields.size());
        sum_c[n].resize(c_fields.size());
        totals.b[n] = sum_b[n].data();
        totals.c[n] = sum_c[n].data();
    }
    std::vector<Block> blocks(reading.schools.size());
    for (size_t at = 0; at < blocks.size(); ++at) {
        const auto& school = reading.schools[reading.blocks[at]];
        Block& block = blocks[at];
        block.icrkoko = view(school.icrkoko);
        block.kodsko = view(school.kodsko);
        for (size_t n = 0; n < slot_count; ++n) {
            block.b[n] = b_of.find(school.kodsko, n);
            block.c[n] = c_of.find(school.kodsko, n);
            if (!block.b[n] || !block.c[n]) continue;
            add_to(sum_b[n].data(), block.b[n], b_fields.size());
            add_to(sum_c[n].data(), block.c[n], c_fields.size());
        }
        // The first row's texts and part A only for a school with part A whose founder form and
        // language are in their code lists; doubled names give the first.
        const auto& founder = reading.forma_names.of(shown[school.texts[0]]);
        const auto& language = reading.vyujaz_names.of(shown[school.texts[1]]);
        const auto a = reading.a_of.find(school.kodsko);
        if (founder.empty() || language.empty() || a == reading.a_of.end()) continue;
        auto t = [&](size_t i) { return shown.shown(school.texts[i]); };
        block.texts = {fmt::format("{} {}", t(0), view(founder.front())),
                       fmt::format("{} {}", t(1), view(language.front())),
                       school_text(t(2), t(3), t(4), t(5)),
                       contact_text(t(6), t(7), t(8)),
                       school_text(t(9), t(10), t(11), t(12)),
                       contact_text(t(6), t(13), t(14)),
                       std::string(t(15))};
        block.part_a = reading.a_rows.row(a->second);
        add_to(sum_a.data(), block.part_a, part_a.size());
    }
    // Every further block takes the template's first school block as its format, laid out
    // before any block is written.
    const int first_block = totals_row + block_rows;
    for (size_t b = 1; b < blocks.size(); ++b)
        for (int r = 0; r < block_rows; ++r)
            xlsheet.copy_row(first_block + r, first_block + static_cast<int>(b) * block_rows + r);
    for (size_t b = 0; b < blocks.size(); ++b)
        write_block(xlsheet, first_block + static_cast<int>(b) * block_rows, blocks[b]);

    write_block(xlsheet, totals_row, totals);
    xlsheet.set_number(totals_row + 2, column_number("C"), static_cast<double>(pocet));
    // The totals block first, then the schools'.
    break_between_blocks(xlsheet, totals_row, block_rows, static_cast<int>(blocks.size()) + 1,
                         blocks_on_first_page, blocks_per_page);
    finish_list(xlsheet, ListSheet::List);
}

void EXCPREH2(Zostava& zostava, data::Program& program, Reading& reading) {
    Sheet& sheet = zostava.activate(odbory1_sheet);
    const Workspace& ws = program.workspace;
    const std::string druhst = data::use_code_list(program, CodeList::druhst);
    const std::string postih = data::use_code_list(program, CodeList::postih);
    const std::string jazykst = data::use_code_list(program, CodeList::jazykst);
    Texts& kept = reading.texts;
    const CodeNames kinds(ws, druhst, kept), disabilities(ws, postih, kept),
        languages(ws, jazykst, kept);
    // The school total records carry blank names of the code lists' width.
    const Text blank_kind = kept.keep(blank_name(ws, druhst));
    const Text blank_disability = kept.keep(blank_name(ws, postih));
    const Text blank_language = kept.keep(blank_name(ws, jazykst));
    const Text total = kept.keep(data::school_total_code());
    const Text no_disability = kept.keep(data::no_disability);
    const Text no_disability_text = kept.keep(no_disability_label);

    // The register rows of each school (a doubled register row doubles its records).
    const auto& registered = reading.schools;
    const ShownTexts& shown = reading.shown;
    auto register_text = [&](size_t school, size_t i) {
        return shown[registered[school].texts[register_texts_at + i]];
    };
    std::unordered_map<Text, std::vector<size_t>> schools_of;
    for (size_t at = 0; at < reading.schools.size(); ++at)
        schools_of[reading.schools[at].kodsko].push_back(at);

    // The part-C records (a school selected twice doubles them): the field-of-study records
    // beside the names of their kind, disability and language, once per name each code finds
    // (none: the record is left out), and the school total records.
    enum Key { okres, kodsko, school, formas, special, kind, field, dis, len, lang, keys };
    struct Line {
        std::array<int, keys> place;  // of each key its text's place; of special its value
        std::array<Text, keys> text;  // school and special: none
        size_t numbers;
        size_t school;
    };
    std::vector<Line> lines;
    for (size_t at = 0; at < reading.part_c.size(); ++at) {
        const auto& record = reading.part_c[at];
        const Text a = record.text[c_a];
        if (!a) continue;
        const auto schools = schools_of.find(record.text[c_kodsko]);
        const auto times = reading.times_selected.find(record.text[c_kodsko]);
        if (schools == schools_of.end()) continue;
        Line line{};
        line.place[special] = static_cast<int>(record.special);
        line.text[okres] = record.text[c_icrkoko];
        line.text[kodsko] = record.text[c_kodsko];
        line.text[formas] = record.text[c_formas];
        line.text[field] = kept.joined(a, record.text[c_b]);
        line.text[len] = record.text[c_d];
        line.numbers = at;
        const Text c = record.text[c_c], e = record.text[c_e], disability = record.text[c_postih];
        auto add = [&](Text kind_name, Text dis_text, Text lang_name) {
            line.text[kind] = kept.joined(c, kind_name);
            line.text[dis] = dis_text;
            line.text[lang] = kept.joined(e, lang_name);
            for (int n = 0; n < times->second; ++n)
                for (size_t s : schools->second) {
                    line.school = s;
                    lines.push_back(line);
                }
        };
        if (a == total) {
            add(blank_kind, kept.joined(disability, blank_disability), blank_language);
            continue;
        }
        for (Text kind_name : kinds.of(maybe(c)))
            for (Text dis_name : disabilities.of(maybe(disability)))
                for (Text lang_name : languages.of(maybe(e)))
                    add(kind_name,
                        disability == no_disability ? no_disability_text
                                                    : kept.joined(disability, dis_name),
                        lang_name);
    }

    // Ordered and grouped here: sorted by SQLite over the joined texts it costs several times
    // more. The keys in their order: the district and school code of the record, the register's
    // texts of its school, the form, the special flag and the texts of the record, the texts in
    // Slovak, which parts only texts that differ in their bytes, so the records of a group follow
    // each other.
    kept.order();
    // The register rows of one school code in their order; only a doubled row needs one.
    std::vector<int> school_place(registered.size());
    for (const auto& [code, rows] : schools_of) {
        if (rows.size() < 2) continue;
        auto order = [&](size_t x, size_t y) {
            for (size_t i = 0; i < register_texts; ++i)
                if (int c = compare(register_text(x, i), register_text(y, i))) return c;
            return 0;
        };
        std::vector<size_t> sorted = rows;
        std::sort(sorted.begin(), sorted.end(),
                  [&](size_t x, size_t y) { return order(x, y) < 0; });
        for (size_t i = 1; i < sorted.size(); ++i)
            school_place[sorted[i]] =
                school_place[sorted[i - 1]] + (order(sorted[i - 1], sorted[i]) != 0);
    }
    for (Line& line : lines)
        for (int k = 0; k < keys; ++k)
            if (k == school)
                line.place[k] = school_place[line.school];
            else if (k != special)
                line.place[k] = place(line.text[k]);
    std::sort(lines.begin(), lines.end(),
              [](const Line& a, const Line& b) { return a.place < b.place; });

    static const int col_c = column_number("C"), col_e = column_number("E"),
                     col_m = column_number("M"), col_v = column_number("V"),
                     col_y = column_number("Y"), col_aa = column_number("AA");
    int k = odbory_first_row;
    Text written_school = nullptr;
    bool first = true;
    std::vector<double> sums(reading.numbers.width);
    for (size_t at = 0, next = 0; at < lines.size(); at = next) {
        // A group is a run of records alike in every key; its numbers are summed here.
        const Line& line = lines[at];
        std::fill(sums.begin(), sums.end(), 0.0);
        for (; next < lines.size() && lines[next].place == line.place; ++next) {
            const Number* n = reading.numbers.row(lines[next].numbers);
            for (size_t i = 0; i < sums.size(); ++i) sums[i] += n[i].value_or(0);
        }
        auto text = [&](Key key) { return view(line.text[key]); };
        if (first || written_school != line.text[kodsko]) {
            auto t = [&](size_t i) { return register_text(line.school, i).value_or(""); };
            sheet.set_text(k, 1, "Okres");
            sheet.set_text(k, col_c, text(okres));
            sheet.set_text(k, col_e,
                           fmt::format("{} {}", text(kodsko), school_text(t(0), t(1), t(2), t(3))));
            written_school = line.text[kodsko];
            first = false;
            ++k;
        }
        sheet.set_text(k, 1, text(formas));
        sheet.set_bool(k, col_c, line.place[special] != 0);
        sheet.set_text(k, col_e, text(kind));
        sheet.set_text(k, col_m, text(field));
        sheet.set_text(k, col_v, text(dis));
        sheet.set_text(k, col_y, fmt::format("dĺžka {}", text(len)));
        sheet.set_text(k, col_aa, text(lang));
        ++k;
        sheet.set_text(k, 1, "n");
        for (size_t i = 0; i < sums.size(); ++i)
            sheet.set_number(k, col_c + static_cast<int>(i), sums[i]);
        ++k;
    }
    finish_list(sheet, ListSheet::List);
}

bool PREHLAD(data::Program& program, const std::filesystem::path& meno, bool dotaz2) {
    const Job job{program.cesta3, template_file, meno, program.ui, strana_1_sheet};
    return run(job, [&](Zostava& zostava) {
        const Workspace& ws = program.workspace;
        Sheet& strana1 = zostava.xlsheet();
        write_criteria(strana1, CriteriaBlock::Prehlad, read_criteria(ws));
        const std::int64_t pocet = ws.count("pom");
        Reading reading(program);
        // The fields of study are read while "Strana 1" is filled.
        std::future<FieldRecords> fields;
        if (dotaz2)
            fields = std::async(std::launch::async, [&ws, select = reading.field_records_select()] {
                return FieldRecords(ws, select);
            });
        EXCPREH1(strana1, pocet, reading);
        if (dotaz2) {
            reading.take(fields.get());
            EXCPREH2(zostava, program, reading);
        }
    });
}

}  // namespace outputs
