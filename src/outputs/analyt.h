#pragma once
// The analytic tables from Analytiky.xlsm: the numbers of schools (`ANALYT1`, sheet "Anal 1") and
// the pupils of table 11 summed over the selected schools (`ANALYT2` to `ANALYT7`, sheets "Anal 2"
// to "Anal 4"), each filled sheet a column of blocks below its format row, two empty rows between
// blocks.

#include <cstdint>
#include <filesystem>
#include <string>

#include "data/program.h"
#include "outputs/zostava.h"

namespace outputs {

// The heading of "Anal 2" to "Anal 4": the criteria, the number of selected schools (H1) and the
// description of the table (A19).
void ANALZIAK(Sheet& xlsheet, const Criteria& criteria, std::int64_t pocet,
              const std::string& zostava);

// Block writers: the format row pasted onto rows k to k + n - 1 and the block's rows written
// there; each returns the row after the block and leaves A8 selected.
// EXCAN1 ("Anal 1"): first key, second key (empty value for none), the eight counts; a row whose
// first key begins with "C" is bold.
int EXCAN1(Sheet& xlsheet, const Rows& ja, int k);
// EXCAN2: form of study, special flag (logical), first key, second key, then the sums (22 for the
// pupil sums; the repeaters' and the practice tables hand 18 and 9). A first key beginning with
// "x" is the row of the schools' own total records: "celkom", bold.
int EXCAN2(Sheet& xlsheet, const Rows& ja, int k);
// EXCAN3 ("Anal 3"): form of study, class category ("300" or "500"), first key, second key, 18
// sums.
int EXCAN3(Sheet& xlsheet, const Rows& ja, int k);

// Each reads `pom`, `pom11` to `pom14` and the working tables, writes the workbook at `meno` and
// returns false when the output failed (a message has been shown). They create no table.
bool ANALYT1(data::Program& program, const std::filesystem::path& meno);  // schools
bool ANALYT2(data::Program& program, const std::filesystem::path& meno);  // by kind, language ..
bool ANALYT3(data::Program& program, const std::filesystem::path& meno);  // by level, field group
bool ANALYT4(data::Program& program, const std::filesystem::path& meno);  // by field of study
// integ 1: individually integrated pupils (AN3a); 0: pupils placed in special schools and classes
// (AN3b).
bool ANALYT5(data::Program& program, const std::filesystem::path& meno, int integ);
bool ANALYT6(data::Program& program, const std::filesystem::path& meno);  // repeaters
bool ANALYT7(data::Program& program, const std::filesystem::path& meno);  // vocational practice

}  // namespace outputs
