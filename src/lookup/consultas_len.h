// The column-width file "CONSULTASLEN.QMB" of the list lookup window, in the program folder.
//
// One line per table, ended by CR LF, in Windows-1252: two double-quoted values separated
// by a comma, the table name and its column widths in twips, each width followed by "|":
//   "VT_CLIENTES","1440|2880|960|"
// Widths are written with "." as the decimal point and read with "." or ",". A line that
// is not two values, has unbalanced quotes or holds a width that is no number is skipped
// with a warning on stderr naming the file and the line number.
//
// The save writes a temporary file "CONSULTASLEN.AUX.<6 random characters>" beside it
// (every other table's line kept byte for byte, then the table's new line), made
// exclusively and synced to disk, and renames it over the file in one step
// (ReplaceFile): readers see either the old file or the new one, and two sessions sharing
// the folder never write into each other's temporary file. Failures raise vz::Error 75
// naming the file.
#pragma once

#include <string>
#include <vector>

namespace vz {

std::string ConsultasLenPath();  // AgregarBarra(ProgramFolder()) & "CONSULTASLEN.QMB"
std::string ConsultasLenAuxPath();  // the prefix of the save's temporary files

// The width lists of every well-formed line of the file at `path` whose table name equals
// `tabla` (ignoring case), in file order. A missing file gives none.
std::vector<std::vector<double>> LeeAnchos(const std::string& path, const std::string& tabla);

// Replaces the line of `tabla` in the file at `path` by one holding `anchos`.
void GrabaAnchos(const std::string& path, const std::string& auxPath, const std::string& tabla,
                 const std::vector<double>& anchos);

// The width text of a line: each width with "." as the decimal point, followed by "|".
std::string TextoAnchos(const std::vector<double>& anchos);

}  // namespace vz
