/*
 * Reads and rewrites the column-width file. Lineas splits the raw bytes into lines, Valores splits
 * one line into a table name and a width text, and Anchos turns that text into numbers. LeeAnchos
 * keeps the width lists of the lines naming the table and warns about any line that fails either
 * split. GrabaAnchos keeps every other non-blank line as it was read, appends the table's new
 * line, and hands the whole text to ReplaceFile. Read and replace failures go through RaiseFile as
 * a vz::Error with kFileError.
 */
#include "lookup/consultas_len.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>

#include "platform/basic/error.h"
#include "platform/basic/file_replace.h"
#include "platform/basic/new_file.h"
#include "platform/basic/process.h"
#include "platform/basic/text.h"
#include "platform/basic/variant.h"
#include "utility/velk_util.h"

namespace vz {
namespace {

struct Linea {
  std::string name;
  std::string widths;
};

// Splits `line` into its two values, quoted or not; nullopt when it is not two values or a
// quote is left open.
std::optional<Linea> Valores(const std::string& line) {
  std::vector<std::string> values;
  std::size_t i = 0;
  const std::size_t n = line.size();
  // Each pass reads one value and the comma after it, so a trailing comma adds an empty last
  // value: "a,b," gives three values and is refused.
  while (true) {
    while (i < n && line[i] == ' ') ++i;
    std::string value;
    if (i < n && line[i] == '"') {
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string::npos) return std::nullopt;
      value = line.substr(i + 1, close - i - 1);
      i = close + 1;
      while (i < n && line[i] == ' ') ++i;
      // After a closing quote only blanks may come before the comma, so "a"x is refused.
      if (i < n && line[i] != ',') return std::nullopt;
    } else {
      const std::size_t comma = line.find(',', i);
      value = text::Trim(line.substr(i, comma == std::string::npos ? std::string::npos : comma - i));
      // An unquoted value holding a quote, such as a"b, is refused.
      if (value.find('"') != std::string::npos) return std::nullopt;
      i = comma == std::string::npos ? n : comma;
    }
    values.push_back(value);
    if (i >= n) break;
    ++i;  // the comma
  }
  // Example: "VT_CLIENTES","1440|" gives the name VT_CLIENTES and the width text 1440|.
  if (values.size() != 2) return std::nullopt;
  return Linea{values[0], values[1]};
}

// The widths of a width text, or nullopt when one of them is no number.
std::optional<std::vector<double>> Anchos(const std::string& widths) {
  std::vector<double> out;
  std::size_t start = 0;
  // The trailing "|" ends the loop because start then reaches the end, so "1440|2880|" gives
  // {1440, 2880}, and an empty text gives an empty list.
  while (start < widths.size()) {
    const std::size_t bar = widths.find('|', start);
    const std::string token =
        text::Trim(widths.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    double w = 0;
    // A decimal comma becomes a point first, so "12,5" reads as 12.5.
    if (!ParseNumber(text::ReplaceExact(token, ",", "."), w)) return std::nullopt;
    out.push_back(w);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return out;
}

// The file's lines without their ends (CR LF, or a bare LF).
std::vector<std::string> Lineas(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    // A final line end adds no empty line, because start then equals the size.
    start = end + 1;
  }
  return lines;
}

[[noreturn]] void RaiseFile(const std::string& path, const std::string& what) {
  throw Error(err::kFileError, "No se pudo " + what + " el archivo de anchos de columna \"" + path + "\"",
              "velk2zot");
}

// Gives nullopt when the file cannot be opened or a read error occurs, and the text read so far is
// dropped.
std::optional<std::string> ReadAll(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string bytes;
  char buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return bytes;
}

}  // namespace

std::string ConsultasLenPath() { return SharedVelkUtil().AgregarBarra(ProgramFolder()) + "CONSULTASLEN.QMB"; }
std::string ConsultasLenAuxPath() { return SharedVelkUtil().AgregarBarra(ProgramFolder()) + "CONSULTASLEN.AUX"; }

// Each width goes through FormatDouble and is followed by "|", so an empty list gives an empty
// text.
std::string TextoAnchos(const std::vector<double>& anchos) {
  std::string out;
  for (double w : anchos) out += FormatDouble(w) + "|";
  return out;
}

std::vector<std::vector<double>> LeeAnchos(const std::string& path, const std::string& tabla) {
  std::vector<std::vector<double>> out;
  // A missing file gives an empty result, but an existing file that cannot be read raises.
  if (!FileExists(path)) return out;
  const std::optional<std::string> bytes = ReadAll(path);
  if (!bytes) RaiseFile(path, "leer");
  const std::vector<std::string> lines = Lineas(*bytes);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (text::Trim(lines[i]).empty()) continue;
    // Lines are converted from Windows-1252 before they are split. Warning numbers count from 1
    // and include blank lines.
    const std::optional<Linea> linea = Valores(text::FromCp1252(lines[i]));
    const std::optional<std::vector<double>> anchos = linea ? Anchos(linea->widths) : std::nullopt;
    if (!anchos) {
      std::cerr << "Aviso: \"" << path << "\", línea " << (i + 1)
                << ": anchos de columna mal formados; se ignora la línea.\n";
      continue;
    }
    if (text::EqualsNoCase(linea->name, tabla)) out.push_back(*anchos);
  }
  return out;
}

void GrabaAnchos(const std::string& path, const std::string& auxPath, const std::string& tabla,
                 const std::vector<double>& anchos) {
  // The widths of other tables stay; read from the file itself, never through a link.
  std::string bytes;
  std::string why;
  // Any read failure reported by ReadOwnFile raises before anything is written.
  if (!ReadOwnFile(path, bytes, why)) RaiseFile(path, "leer");
  std::string content;
  {
    for (const std::string& line : Lineas(bytes)) {
      if (text::Trim(line).empty()) continue;
      const std::optional<Linea> linea = Valores(text::FromCp1252(line));
      // Every line of the table is dropped, duplicates included. Malformed lines are kept, and
      // each kept line keeps its original bytes because only the converted copy was parsed; blank
      // lines are dropped.
      if (linea && text::EqualsNoCase(linea->name, tabla)) continue;
      content += line + "\r\n";
    }
  }
  // The new line always goes last, converted back to Windows-1252.
  content += text::ToCp1252("\"" + tabla + "\",\"" + TextoAnchos(anchos) + "\"") + "\r\n";
  // A failure at the "reemplazar" step names the file itself; a failure at any other step names
  // the temporary files by pattern.
  if (const auto failure = ReplaceFile(path, content, auxPath))
    RaiseFile(failure->step == "reemplazar" ? path : auxPath + ".*", failure->step);
}

}  // namespace vz
