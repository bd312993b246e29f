/*
 * Holds the table engine's fault texts as shared constants. Code that finds a fault passes one to
 * fmt::format with the arguments its marks need, or uses it as it stands when it has no marks,
 * typically as the text of an exception. Marks are filled by position, so their number and order
 * bind the callers, and a change to either has to be made there too. Some texts go inside others,
 * as a cell's fault goes into the text that names its record and field.
 */
#pragma once
// The fault texts of the table engine, each once. Users read them inside Slovak message boxes
// ("Chyba súboru X: <fault>."), so they are Slovak, start in lower case and end without a full
// stop. Texts with "{}" are format strings.

#include <string>
#include <system_error>

namespace platform::table::fault {

// Reading a file.
inline constexpr const char* cannot_open = "súbor sa nedá otvoriť: {}";
// The part after the colon is the reason; system_reason at the end of this header words one in
// Slovak for a system error.
inline constexpr const char* cannot_read = "súbor sa nedá prečítať: {}";
inline constexpr const char* shorter_than_header = "súbor je kratší ako hlavička";
// {:02X} takes an integer and prints at least two upper-case hex digits, so 5 reads as 0x05 and
// 245 as 0xF5.
inline constexpr const char* unknown_version = "neznámy bajt verzie 0x{:02X}";
inline constexpr const char* unknown_code_page =
    "nepodporovaná kódová stránka (jazykový ovládač 0x{:02X})";
inline constexpr const char* header_cuts_fields = "dĺžka hlavičky {} nestačí na zoznam polí";
inline constexpr const char* field_without_name = "pole č. {} nemá platný názov";
inline constexpr const char* unknown_field_type = "neznámy typ poľa „{}“ (pole {})";
// Name, type, width and decimals in that order; width 30 with 2 decimals ends as 30.2.
inline constexpr const char* impossible_width = "pole {} typu {} má nepovolenú šírku {}.{}";
inline constexpr const char* header_length_mismatch = "dĺžka hlavičky {} nezodpovedá zoznamu polí";
// As the text above, with the length needed as a second number.
inline constexpr const char* header_length_short =
    "dĺžka hlavičky {} nezodpovedá zoznamu polí (treba {})";
// The header's record length comes first, the length given by the fields second.
inline constexpr const char* record_length_mismatch = "dĺžka záznamu {} nezodpovedá poliam ({})";
inline constexpr const char* no_room_for_null_flags =
    "príznaky prázdnych hodnôt nemajú miesto pre všetky polia, ktoré môžu byť prázdne";
inline constexpr const char* records_missing =
    "súbor je skrátený: počet záznamov v hlavičke je {}, v súbore {}";
// Takes the same two counts in the same order as records_missing, header first, but faults the
// header instead of calling the file cut short.
inline constexpr const char* records_beyond_count =
    "hlavička nezodpovedá súboru: počet záznamov v hlavičke je {}, v súbore {}";
// The file's own length comes first and the header's figure second, the reverse of the two counts
// above. Both are integers, so swapped arguments would still format.
inline constexpr const char* size_mismatch =
    "hlavička nezodpovedá súboru: dĺžka súboru je {} bajtov, podľa hlavičky má byť {}";
inline constexpr const char* doubled_field = "pole {} je v súbore dvakrát";
inline constexpr const char* missing_field = "v súbore chýba pole {}";
// The type found comes before the type expected.
inline constexpr const char* wrong_field_type = "pole {} má typ {}, očakáva sa {}";
// Found width and decimals, then the expected pair: 10, 2, 8, 0 reads as N(10,2) where N(8,0) is
// expected.
inline constexpr const char* field_decimals = "pole {} má typ N({},{}), očakáva sa N({},{})";
inline constexpr const char* field_too_wide = "pole {} má šírku {}, očakáva sa najviac {}";
inline constexpr const char* memo_field = "pole {} je typu M (poznámka), ktorý program nečíta";
inline constexpr const char* bad_deletion_flag = "záznam {}: neplatný príznak zmazania";
// The last mark takes a cell's fault, as in "záznam 3, pole ROK: neplatné číslo". A cell text with
// a mark of its own, such as cannot_decode, has to be formatted first, since fmt does not look for
// marks inside an argument.
inline constexpr const char* bad_cell = "záznam {}, pole {}: {}";

// One cell, read or written.
inline constexpr const char* cannot_decode = "text sa nedá previesť z kódovej stránky {}";
inline constexpr const char* cannot_encode = "text sa nedá previesť do kódovej stránky {}";
inline constexpr const char* bad_number = "neplatné číslo";
inline constexpr const char* bad_logical = "neplatná logická hodnota";
inline constexpr const char* bad_date = "neplatný dátum";
inline constexpr const char* bad_date_time = "neplatný dátum a čas";
inline constexpr const char* bad_field_type = "neznámy typ poľa";
inline constexpr const char* text_too_long = "text je dlhší ako pole";
inline constexpr const char* number_too_wide = "číslo sa nezmestí do poľa";
inline constexpr const char* date_form = "dátum nie je v tvare RRRRMMDD";
// RRRR is the year, capital MM the month and small mm the minutes.
inline constexpr const char* date_time_form = "dátum a čas nie je v tvare RRRR-MM-DD hh:mm:ss";
inline constexpr const char* bad_value = "záznam {}, pole {}: {} (hodnota „{}“)";
// Five marks: this file's code page, then the source file, record, field and value.
inline constexpr const char* code_page_lacks_text =
    "kódová stránka {} tohto súboru nemá znaky textu zo súboru {}, záznam {}, pole {} (hodnota "
    "„{}“)";

// Writing a file.
inline constexpr const char* cannot_create = "súbor sa nedá vytvoriť: {}";
inline constexpr const char* folder_not_writable = "do priečinka {} sa nedá zapisovať: {}";
inline constexpr const char* cannot_write = "súbor sa nedá zapísať: {}";
inline constexpr const char* cannot_flush = "súbor sa nedá uložiť na disk: {}";
inline constexpr const char* cannot_replace = "súbor sa nedá nahradiť: {}";
inline constexpr const char* cannot_keep_owner =
    "novému súboru sa nedajú ponechať práva a vlastník pôvodného: {}";
inline constexpr const char* read_only_input =
    "súbor je len na čítanie, a preto sa z neho nedajú odstrániť zmazané záznamy";
inline constexpr const char* no_fields = "tabuľka musí mať aspoň jedno pole";
inline constexpr const char* bad_field_name = "názov poľa „{}“ nemá 1 až {} jednoduchých znakov";
inline constexpr const char* bad_field_def = "pole {} nemôže byť typu {}({},{})";
inline constexpr const char* too_many_fields = "priveľa polí pre jednu tabuľku";
inline constexpr const char* written_after_close = "zápis do už uzavretého súboru";
inline constexpr const char* record_size = "počet hodnôt záznamu ({}) nezodpovedá počtu polí ({})";

// The workspace.
inline constexpr const char* sql_failed = "chyba dotazu SQL: {} (v príkaze: {})";
inline constexpr const char* sql_parameters =
    "chyba dotazu SQL: zadaných parametrov je {}, príkaz potrebuje {} (v príkaze: {})";
inline constexpr const char* sql_one_statement =
    "chyba dotazu SQL: parametre sa dajú zadať len jednému príkazu (v príkaze: {})";
inline constexpr const char* cannot_open_database = "databáza v pamäti sa nedá otvoriť";
inline constexpr const char* cannot_register_rules =
    "pravidlá porovnávania textov sa nedajú zaregistrovať v databáze";
// The table's name stands between the two counts: values given, table, columns.
inline constexpr const char* row_size =
    "počet hodnôt riadku ({}) nezodpovedá počtu stĺpcov tabuľky {} ({})";
// Workspace::sum_groups also uses this for a selection with fewer columns than its grouping keys.
inline constexpr const char* not_a_selection = "príkaz nie je výber: {}";
inline constexpr const char* out_of_memory = "nedostatok pamäte";
inline constexpr const char* no_table = "tabuľka {} nie je v pracovnom priestore";
inline constexpr const char* sk_in_arguments =
    "sk_in potrebuje hodnotu a aspoň jednu položku zoznamu";
// Covers a differing number of fields too, as Workspace::set_fields tests count and names
// together.
inline constexpr const char* field_names_differ = "názvy polí sa nezhodujú s tabuľkou {}";
inline constexpr const char* temp_tables_in_snapshot =
    "dočasné tabuľky pracovného priestoru sa do kópií na čítanie neprenášajú";

// The text services.
inline constexpr const char* no_converter = "knižnica ICU nemá prevod pre kódovú stránku {}";
// Thrown unformatted, as a std::runtime_error, when the collators are first opened.
inline constexpr const char* no_collator = "knižnica ICU nemá slovenské triedenie";

// The operating system's reason for a failed file operation, in Slovak.
std::string system_reason(std::error_code code);

}  // namespace platform::table::fault
