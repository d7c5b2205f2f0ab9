/*
 * Writes the change file for a run: Open() creates the partial file and writes the header, each
 * Row() turns one saved row's list of changed columns into CSV lines and writes them in one call,
 * and Close() commits the file over its final path. failed_ and closed_ are shared by the three:
 * after a write fails or the file is closed, Row() writes nothing more, and Close() reports
 * whether every row reached the file.
 */
#include "app/run_changes.h"

#include "app/run_report.h"

namespace vz {

namespace {

// "-12", "3.5", "-0.25": a spreadsheet reads it as that number, never as a formula.
bool PlainNumber(const std::string& v) {
  // An optional leading minus is skipped before the digits are counted: for "-" i starts at 1 and
  // stays there, so it is not a number.
  std::size_t i = v.empty() || v.front() != '-' ? 0 : 1;
  const std::size_t digits = i;
  while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
  if (i == digits) return false;
  if (i == v.size()) return true;
  // After the whole part, only a dot followed by at least one digit may end the text: "3." stops
  // with i equal to decimals and is refused, and so is ".5", which has no whole part.
  if (v[i] != '.') return false;
  const std::size_t decimals = ++i;
  while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
  return i == v.size() && i > decimals;
}

}  // namespace

std::string CsvChanges::Value(const std::optional<std::string>& value) {
  if (!value) return "";
  // An empty text is written quoted, so it stays apart from a NULL, whose field is left empty.
  if (value->empty()) return "\"\"";
  if (PlainNumber(*value)) return *value;
  return CsvReport::Field(*value);
}

bool CsvChanges::CheckPath(const std::string& path, std::string& error) {
  std::string why;
  if (CanCreateFileBeside(path, why)) return true;
  error = "no se pudo crear el archivo de cambios \"" + path + "\": " + why;
  return false;
}

bool CsvChanges::Open(const std::string& path) {
  failed_ = false;
  closed_ = false;
  lines_ = 0;
  // The header goes in at Open(), so a run that changes nothing still leaves a file with its
  // header line.
  if (!file_.Open(path) || !file_.Write(kHeader)) {
    error_ = "no se pudo crear el archivo de cambios \"" + file_.PartialPath() + "\": " + file_.Error();
    return false;
  }
  return true;
}

void CsvChanges::Row(const std::string& tabla, const std::string& codigo, const TransferResult& r) {
  if (r.cambios.empty() || failed_ || closed_ || !file_.IsOpen()) return;
  const std::string inicio = CsvReport::Field(tabla) + ',' + CsvReport::Field(codigo) + ',' +
                             CsvReport::Field(r.codigoDestino) + ',';
  // All lines of the row are built first and handed over in one Write(), so a row's lines go to
  // the system together.
  std::string lines;
  for (const CambioValor& c : r.cambios) {
    lines += inicio + CsvReport::Field(c.columna) + ',' + Value(c.antes) + ',' + Value(c.despues) + "\r\n";
  }
  if (!file_.Write(lines)) {
    failed_ = true;
    error_ = "no se pudo escribir el archivo de cambios \"" + file_.PartialPath() + "\": " + file_.Error();
    return;
  }
  // The count grows only after a successful write, so Lines() counts lines handed to the file.
  lines_ += static_cast<long>(r.cambios.size());
}

bool CsvChanges::Close() {
  // Close() on a file that was never opened or is already closed only reports whether a write
  // failed, so calling it twice does no harm.
  if (closed_ || !file_.IsOpen()) return !failed_;
  // After a failed write the file is not committed, and the .partial stays with what was written.
  if (failed_) return false;
  closed_ = true;
  if (!file_.Commit()) {
    error_ = "no se pudo completar el archivo de cambios \"" + file_.Path() + "\" (queda \"" + file_.PartialPath() +
             "\"): " + file_.Error();
    return false;
  }
  return true;
}

}  // namespace vz
