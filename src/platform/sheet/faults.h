/*
 * Supplies the wording that errors of the sheet code carry to the user. The layout methods pass a
 * text and its arguments to fmt::format and throw the result as an Error. Placeholders are filled
 * by position, so rewording a text in a way that swaps two of them means swapping the arguments at
 * each place that uses it. Some entries are fragments meant to stand inside another text, and
 * their case and punctuation follow from that.
 */
#pragma once
// The fault texts of the workbook editor, each once. Users read them as they are inside message
// boxes, so they are whole Slovak sentences. Texts with "{}" are format strings.

#include <string>

namespace platform::sheet::fault {

// Opening a workbook.
inline constexpr const char* no_file = "Súbor neexistuje.";
inline constexpr const char* not_a_workbook = "Súbor nie je zošit alebo je poškodený.";
// The parentheses take a short cause, which therefore carries no full stop of its own.
inline constexpr const char* cannot_open = "Súbor sa nedá otvoriť ({}).";
inline constexpr const char* cannot_read = "Zošit sa nedá prečítať.";
// Ends with the placeholder and no full stop, so the inserted text has to bring its own.
inline constexpr const char* cannot_read_part = "Zošit sa nedá prečítať: {}";
inline constexpr const char* missing_part = "Zošitu chýba časť {}.";
// Takes the part's name, then the position in its XML.
inline constexpr const char* bad_part = "Časť {} zošita je poškodená (chybné XML na pozícii {}).";
inline constexpr const char* no_sheets = "Zošit nemá žiadny hárok.";
inline constexpr const char* missing_sheet_part = "Zošitu chýba hárok „{}“.";
inline constexpr const char* bad_row_number = "Hárok „{}“ zošita má riadok s neplatným číslom {}.";
inline constexpr const char* bad_column = "Hárok „{}“ zošita má v riadku {} bunku mimo hárka.";
// The order is cell, sheet, number, the same as in the text about formats below.
inline constexpr const char* dangling_string =
    "Bunka {} hárka „{}“ odkazuje na text č. {}, ktorý zošit nemá.";
inline constexpr const char* dangling_style =
    "Bunka {} hárka „{}“ odkazuje na formát č. {}, ktorý zošit nemá.";

// Saving a workbook.
inline constexpr const char* no_folder = "Priečinok {} neexistuje.";
inline constexpr const char* folder_not_writable = "Do priečinka {} sa nedá zapisovať ({}).";
inline constexpr const char* cannot_write = "Zošit sa nedá zapísať.";
inline constexpr const char* cannot_write_part = "Zošit sa nedá zapísať: {}";
inline constexpr const char* save_failed = "Súbor sa nepodarilo uložiť ({}).";
// Lower case and without a full stop, as is the archive text below: both are causes to put inside
// another sentence.
inline constexpr const char* out_of_memory = "nedostatok pamäte";
inline constexpr const char* archive_fault = "chyba archívu č. {}";

// Sheets and cells.
inline constexpr const char* no_sheet = "Zošit nemá hárok „{}“.";
inline constexpr const char* cannot_add_sheet = "Hárok „{}“ sa nedá pridať.";
inline constexpr const char* cannot_rename_sheet = "Hárok „{}“ sa nedá pomenovať.";
// Here the sheet comes first, then row and column as numbers, since a cell outside the sheet may
// have no valid address.
inline constexpr const char* cell_outside = "Bunka mimo hárka „{}“: riadok {}, stĺpec {}.";
inline constexpr const char* bad_address = "Neplatná adresa „{}“ v hárku „{}“.";
inline constexpr const char* bad_cell_address = "Neplatná adresa bunky „{}“ v hárku „{}“.";
inline constexpr const char* bad_utf8 = "Text pre bunku {} hárka „{}“ nie je platný text UTF-8.";
// The third argument must be an integer: {:04X} prints it as at least four hexadecimal digits, so
// 1 reads "U+0001".
inline constexpr const char* bad_character =
    "Text pre bunku {} hárka „{}“ obsahuje znak U+{:04X}, ktorý zošit nemôže obsahovať.";
// The two numbers are the length found and then the limit.
inline constexpr const char* text_too_long =
    "Text pre bunku {} hárka „{}“ má {} znakov; bunka zošita pojme najviac {}.";
inline constexpr const char* formula_in_row =
    "Riadok {} hárka „{}“ obsahuje vzorec ({}); takýto riadok sa nekopíruje.";
// The third placeholder is the merged range, after the row and the sheet.
inline constexpr const char* tall_merge_in_row =
    "Riadok {} hárka „{}“ patrí do zlúčených buniek {} cez viac riadkov; kopírovanie riadka sa "
    "odmieta.";
inline constexpr const char* unknown_font_style = "Neznámy rez písma „{}“.";
inline constexpr const char* no_style = "Zošit nemá štýl „{}“.";
inline constexpr const char* bad_font_size = "Neplatná veľkosť písma.";
inline constexpr const char* merge_overlaps =
    "Oblasť {} hárka „{}“ zasahuje do zlúčených buniek {}.";
// A frame for the fragments below: operation, sheet, reason. With inserting_rows and has_formula
// it reads "Vloženie riadkov v hárku „A“ nie je možné: hárok obsahuje vzorec v bunke B5."
inline constexpr const char* cannot_move = "{} v hárku „{}“ nie je možné: {}.";
// Opens the sentence, hence the capital. The frame's "možné" is neuter, so the name of a further
// operation must be a neuter noun too.
inline constexpr const char* inserting_rows = "Vloženie riadkov";
inline constexpr const char* deleting_columns = "Odstránenie stĺpcov";
// The reasons start in lower case and have no full stop, because the frame ends the sentence.
inline constexpr const char* has_formula = "hárok obsahuje vzorec v bunke {}";
inline constexpr const char* has_element = "hárok obsahuje {}";
inline constexpr const char* named_range_refers = "na hárok odkazuje pomenovaná oblasť {}";
inline constexpr const char* formula_refers = "odkazuje naň vzorec hárka „{}“";
inline constexpr const char* not_whole_rows = "Adresa „{}“ nie sú celé riadky.";
inline constexpr const char* not_whole_columns = "Adresa „{}“ nie sú celé stĺpce.";
inline constexpr const char* sheet_full =
    "Vloženie riadkov v hárku „{}“ nie je možné: hárok je plný.";

// Layout: borders, fills, alignment and print setup.
inline constexpr const char* border_needs_cells =
    "Orámovať možno len oblasť buniek, nie „{}“ (hárok „{}“).";
inline constexpr const char* bad_colour = "Neplatná farba „{}“ (očakáva sa RRGGBB).";
inline constexpr const char* bad_alignment = "Neplatné zarovnanie „{} {}“.";
inline constexpr const char* bad_margin = "Neplatný okraj strany hárka „{}“.";
inline constexpr const char* titles_not_rows =
    "Opakované riadky „{}“ hárka „{}“ nie sú celé riadky.";
inline constexpr const char* titles_not_columns =
    "Opakované stĺpce „{}“ hárka „{}“ nie sú celé stĺpce.";
// Covers both a page count and a scale out of range in set_page_setup.
inline constexpr const char* bad_page_fit = "Neplatná mierka tlače hárka „{}“.";
// Takes the line, then the sheet. The full stop after the first placeholder makes the number an
// ordinal; one text serves rows and columns.
inline constexpr const char* bad_break =
    "Zlom strany pred {}. riadkom alebo stĺpcom hárka „{}“ je mimo hárka.";
inline constexpr const char* bad_print_area = "Neplatná oblasť tlače „{}“ hárka „{}“.";
// Also thrown for A1, which is a valid cell but leaves nothing to freeze.
inline constexpr const char* bad_freeze = "Neplatná bunka ukotvenia v hárku „{}“.";

// The operating system's reason for a failed file operation, in Slovak.
std::string system_reason(int error_number);

}  // namespace platform::sheet::fault
