/*
 * Counts a run's rows per table and writes the per-row CSV report. RunSummary::OnRow counts each
 * row under the table in hand, starting a table itself when the name changes, and tracks target
 * codes written more than once. It then hands the row to the change file, if any, and to
 * CsvReport, adding a note on shared codes to the message. CsvReport stops writing after its first
 * failed line and keeps that error for Close(). Print() sums the tables and formats the figures
 * through Cuentas, Compartidos and Segundos.
 */
#include "app/run_report.h"

#include <fmt/format.h>

#include <ostream>
#include <string_view>

#include "app/run_changes.h"

namespace vz {

namespace {

// "a, b, c", the first five codes and how many more.
std::string Lista(const std::vector<std::string>& codigos) {
  constexpr std::size_t kNombrados = 5;
  std::string text;
  // For seven codes a to g this gives "a, b, c, d, e y 2 más"; an empty list gives "".
  for (std::size_t i = 0; i < codigos.size() && i < kNombrados; ++i) text += (i ? ", " : "") + codigos[i];
  if (codigos.size() > kNombrados) text += fmt::format(" y {} más", codigos.size() - kNombrados);
  return text;
}

}  // namespace

const char* ResultadoTexto(TransferOutcome outcome) {
  switch (outcome) {
    case TransferOutcome::Inserted: return "nuevo";
    case TransferOutcome::Updated: return "actualizado";
    case TransferOutcome::Unchanged: return "sin_cambios";
    case TransferOutcome::NotFound: return "no_encontrado";
    case TransferOutcome::NotTried: return "no_intentado";
    // Failed leaves the switch and takes the final return, which also serves any value not listed.
    case TransferOutcome::Failed: break;
  }
  return "fallido";
}

std::string CsvReport::Field(const std::string& value) {
  // A spreadsheet runs a cell that starts with one of these as a formula: the value gets a
  // leading apostrophe, which shows it as text, and is quoted.
  const bool formula = !value.empty() && std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos;
  // Blanks at either end are quoted so a reader cannot trim them; an empty value is written as is.
  const bool quote = formula || value.find_first_of(",\"\r\n") != std::string::npos ||
                     (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!quote) return value;
  // Example: =SUM(A1) is written as "'=SUM(A1)", and a"b is written as "a""b".
  std::string out = formula ? "\"'" : "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool CsvReport::CheckPath(const std::string& path, std::string& error) {
  std::string why;
  if (CanCreateFileBeside(path, why)) return true;
  error = "no se pudo crear el informe \"" + path + "\": " + why;
  return false;
}

bool CsvReport::Open(const std::string& path) {
  failed_ = false;
  if (!file_.Open(path) || !file_.Write("tabla,codigo,codigo_destino,resultado,mensaje\r\n")) {
    error_ = "no se pudo crear el informe \"" + file_.PartialPath() + "\": " + file_.Error();
    return false;
  }
  return true;
}

void CsvReport::Row(const std::string& tabla, const std::string& codigo, const TransferResult& r) {
  // After the first failed write no further line is tried, so the file ends at its last complete
  // line and error_ keeps that first failure.
  if (failed_ || !file_.IsOpen()) return;
  const std::string line = Field(tabla) + ',' + Field(codigo) + ',' + Field(r.codigoDestino) + ',' +
                           ResultadoTexto(r.outcome) + ',' + Field(r.mensaje) + "\r\n";
  if (!file_.Write(line)) {
    failed_ = true;
    error_ = "no se pudo escribir el informe \"" + file_.PartialPath() + "\": " + file_.Error();
  }
}

bool CsvReport::Close() {
  // Nothing open, so there is nothing to commit: true unless a row write failed.
  if (!file_.IsOpen()) return !failed_;
  // A failed write leaves the .partial as it is instead of putting an incomplete report over FILE.
  if (failed_) return false;
  if (!file_.Commit()) {
    error_ = "no se pudo completar el informe \"" + file_.Path() + "\" (queda \"" + file_.PartialPath() +
             "\"): " + file_.Error();
    return false;
  }
  return true;
}

void RunSummary::OnTableStart(const std::string& tabla) {
  TableCounts t;
  t.tabla = tabla;
  tables_.push_back(t);
  // Shared codes are tracked per table only, so a code met in two tables is not reported as
  // shared.
  primeros_.Clear();
  compartidos_.clear();
  started_ = Clock::now();
  open_ = true;
}

std::string RunSummary::NoteWritten(TableCounts& t, const std::string& codigo, const std::string& codigoDestino) {
  std::string primero;
  // When Note reports that the target code was met before, primero holds the first source code
  // written to it.
  if (!primeros_.Note(codigoDestino, codigo, primero)) return "";
  // try_emplace offers the next slot; when at equals the size, the code is new to compartidos and
  // its entry starts with the first writer. Example: rows 004512 and then 994512 written to 4512
  // give {4512, [004512, 994512]}, and the second row's message names 004512.
  std::size_t& at = compartidos_.try_emplace(codigoDestino, t.compartidos.size()).first->second;
  if (at == t.compartidos.size()) t.compartidos.push_back({codigoDestino, {primero}});
  std::vector<std::string>& codigos = t.compartidos[at].codigos;
  // Listed before the push, so the message names only earlier rows.
  const std::string previos = Lista(codigos);
  codigos.push_back(codigo);
  return "código de destino " + codigoDestino + " ya escrito en esta ejecución desde " + previos +
         "; queda el de esta fila";
}

void RunSummary::OnRow(const std::string& tabla, const std::string& codigo, const TransferResult& r) {
  // A row of a table that OnTableStart was not called for starts it here, which also restarts the
  // table's clock.
  if (tables_.empty() || tables_.back().tabla != tabla) OnTableStart(tabla);
  TableCounts& t = tables_.back();
  ++t.leidos;
  switch (r.outcome) {
    case TransferOutcome::Inserted: ++t.nuevos; break;
    case TransferOutcome::Updated: ++t.actualizados; break;
    case TransferOutcome::Unchanged: ++t.sinCambios; break;
    case TransferOutcome::NotFound: ++t.noEncontrados; break;
    case TransferOutcome::Failed: ++t.fallidos; break;
    case TransferOutcome::NotTried: ++t.noIntentados; break;
  }
  // Updated on every row, so a run stopped before OnTableEnd still shows the table's time so far.
  t.segundos = std::chrono::duration<double>(Clock::now() - started_).count();
  const bool escrito = r.outcome == TransferOutcome::Inserted || r.outcome == TransferOutcome::Updated ||
                       r.outcome == TransferOutcome::Unchanged;
  // Only written rows with a target code can meet earlier rows.
  const std::string encuentro = escrito && !r.codigoDestino.empty() ? NoteWritten(t, codigo, r.codigoDestino) : "";
  if (changes_) changes_->Row(tabla, codigo, r);
  if (!report_) return;
  if (encuentro.empty()) {
    report_->Row(tabla, codigo, r);
  } else {
    // A copy: the change file already got the row's own message, and only the report line carries
    // the note.
    TransferResult conAviso = r;
    conAviso.mensaje = r.mensaje.empty() ? encuentro : r.mensaje + "; " + encuentro;
    report_->Row(tabla, codigo, conAviso);
  }
}

void RunSummary::OnTableEnd(const std::string& tabla) {
  // Only the table started last gets its final time; a name that does not match just closes the
  // table.
  if (open_ && !tables_.empty() && tables_.back().tabla == tabla) {
    tables_.back().segundos = std::chrono::duration<double>(Clock::now() - started_).count();
  }
  open_ = false;
}

long RunSummary::Fallidos() const {
  long n = 0;
  for (const TableCounts& t : tables_) n += t.fallidos;
  return n;
}

long RunSummary::NoIntentados() const {
  long n = 0;
  for (const TableCounts& t : tables_) n += t.noIntentados;
  return n;
}

// 1.254 becomes "1,25 s": two decimals, then the point is swapped for a comma.
std::string Segundos(double s) {
  std::string text = fmt::format("{:.2f} s", s);
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  return text;
}

namespace {

std::string Cuentas(const TableCounts& t, bool conNoIntentados) {
  std::string text =
      fmt::format("leídos {}, nuevos {}, actualizados {}, sin cambios {}, no encontrados {}, fallidos {}", t.leidos,
                  t.nuevos, t.actualizados, t.sinCambios, t.noEncontrados, t.fallidos);
  if (conNoIntentados) text += fmt::format(", no intentados {}", t.noIntentados);
  return text;
}

// "N códigos de destino recibieron más de una fila (queda la última): 4512 (004512, 994512); ..."
std::string Compartidos(const TableCounts& t, bool conInforme) {
  constexpr std::size_t kNombrados = 10;
  const std::size_t n = t.compartidos.size();
  std::string text = n == 1 ? "1 código de destino recibió más de una fila (queda la última): "
                            : fmt::format("{} códigos de destino recibieron más de una fila (queda la última): ", n);
  for (std::size_t i = 0; i < n && i < kNombrados; ++i) {
    const CodigoCompartido& c = t.compartidos[i];
    if (i > 0) text += "; ";
    // Each shared code lists its source codes through Lista, so at most five are named with a
    // count of the rest.
    text += c.codigoDestino + " (" + Lista(c.codigos) + ")";
  }
  if (n > kNombrados) {
    text += fmt::format("; y {} más", n - kNombrados);
    // Added only when a report exists, since its lines carry a note for every shared code.
    if (conInforme) text += " (el informe los nombra todos)";
  }
  return text;
}

}  // namespace

void RunSummary::Print(std::ostream& out, bool dryRun, double totalSegundos, const std::string& detenida) const {
  if (dryRun) {
    out << "Simulación (--dry-run): no se grabó nada en la base del ZOT; las cifras dicen lo que habría cambiado.\n";
  }
  TableCounts total;
  total.tabla = "total";
  for (const TableCounts& t : tables_) {
    total.leidos += t.leidos;
    total.nuevos += t.nuevos;
    total.actualizados += t.actualizados;
    total.sinCambios += t.sinCambios;
    total.noEncontrados += t.noEncontrados;
    total.fallidos += t.fallidos;
    total.noIntentados += t.noIntentados;
  }
  // Rows not tried are counted only in a run that left some.
  const bool conNoIntentados = total.noIntentados > 0;
  for (const TableCounts& t : tables_) {
    out << t.tabla << ": " << Cuentas(t, conNoIntentados) << "; " << Segundos(t.segundos) << '\n';
    if (!t.compartidos.empty()) out << t.tabla << ": " << Compartidos(t, report_ != nullptr) << '\n';
  }
  // The total uses the caller's whole-run time, not the sum of the table times.
  out << "total: " << Cuentas(total, conNoIntentados) << "; " << Segundos(totalSegundos);
  if (!detenida.empty()) out << "; " << detenida;
  out << '\n';
  out.flush();
}

}  // namespace vz
