/*
 * Counts what a run did and writes the per-row report. RunSummary observes the run: it keeps one
 * TableCounts per table in the order the tables come, adds each row to the last one, and passes
 * the row on to the CsvReport it was given, if any. CsvReport must be opened before rows reach it,
 * and closed afterwards to learn whether everything was written. Print adds up the tables at print
 * time.
 */
#include "run_summary.h"

#include <fmt/format.h>

#include <ostream>

namespace vz::cli {

const char* ResultadoTexto(TransferOutcome outcome) {
  switch (outcome) {
    case TransferOutcome::Inserted: return "nuevo";
    case TransferOutcome::Updated: return "actualizado";
    case TransferOutcome::Unchanged: return "sin_cambios";
    case TransferOutcome::NotFound: return "no_encontrado";
    // Failed shares the final return, which also covers any value outside the enumeration.
    case TransferOutcome::Failed: break;
  }
  return "fallido";
}

std::string CsvReport::Field(const std::string& value) {
  // A field is quoted when it holds a separator, a quote or a line break, or starts or ends with a
  // blank. For example, a"b becomes "a""b".
  const bool quote = value.find_first_of(",\"\r\n") != std::string::npos ||
                     (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!quote) return value;
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool CsvReport::Open(const std::string& path) {
  path_ = path;
  // Binary mode keeps the explicit CR LF as written; in text mode on Windows each "\n" would gain
  // another CR.
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) {
    error_ = "no se pudo crear el informe \"" + path + "\"";
    return false;
  }
  out_ << "tabla,codigo,codigo_destino,resultado,mensaje\r\n";
  return true;
}

void CsvReport::Row(const std::string& tabla, const std::string& codigo, const TransferResult& r) {
  out_ << Field(tabla) << ',' << Field(codigo) << ',' << Field(r.codigoDestino) << ','
       << ResultadoTexto(r.outcome) << ',' << Field(r.mensaje) << "\r\n";
}

bool CsvReport::Close() {
  // A report that was never opened has nothing to close and counts as written.
  if (!out_.is_open()) return true;
  out_.flush();
  // The stream's state after the flush reflects any earlier failed write as well as the flush
  // itself.
  const bool ok = static_cast<bool>(out_);
  out_.close();
  if (!ok) error_ = "no se pudo escribir el informe \"" + path_ + "\"";
  return ok;
}

void RunSummary::OnTableStart(const std::string& tabla) {
  TableCounts t;
  t.tabla = tabla;
  tables_.push_back(t);
  started_ = Clock::now();
  open_ = true;
}

void RunSummary::OnRow(const std::string& tabla, const std::string& codigo, const TransferResult& r) {
  // A row for a table that had no OnTableStart, or for a different table, opens a new entry, so
  // rows are never counted under the previous table.
  if (tables_.empty() || tables_.back().tabla != tabla) OnTableStart(tabla);
  TableCounts& t = tables_.back();
  ++t.leidos;
  switch (r.outcome) {
    case TransferOutcome::Inserted: ++t.nuevos; break;
    case TransferOutcome::Updated: ++t.actualizados; break;
    case TransferOutcome::Unchanged: ++t.sinCambios; break;
    case TransferOutcome::NotFound: ++t.noEncontrados; break;
    case TransferOutcome::Failed: ++t.fallidos; break;
  }
  // The time is refreshed on every row, so a table that never gets OnTableEnd still shows how long
  // it ran.
  t.segundos = std::chrono::duration<double>(Clock::now() - started_).count();
  if (report_) report_->Row(tabla, codigo, r);
}

void RunSummary::OnTableEnd(const std::string& tabla) {
  // Only the open entry of the same table gets its final time; an end for any other table just
  // closes.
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

// 1.25 formats as "1.25 s" and then becomes "1,25 s".
std::string Segundos(double s) {
  std::string text = fmt::format("{:.2f} s", s);
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  return text;
}

namespace {

std::string Cuentas(const TableCounts& t) {
  return fmt::format("leídos {}, nuevos {}, actualizados {}, sin cambios {}, no encontrados {}, fallidos {}",
                     t.leidos, t.nuevos, t.actualizados, t.sinCambios, t.noEncontrados, t.fallidos);
}

}  // namespace

// The total's time is passed in rather than summed from the tables, so time spent outside the
// tables is included.
void RunSummary::Print(std::ostream& out, bool dryRun, double totalSegundos) const {
  if (dryRun) {
    out << "Simulación (--dry-run): no se grabó nada en la base del ZOT; las cifras dicen lo que habría cambiado.\n";
  }
  TableCounts total;
  total.tabla = "total";
  for (const TableCounts& t : tables_) {
    out << t.tabla << ": " << Cuentas(t) << "; " << Segundos(t.segundos) << '\n';
    total.leidos += t.leidos;
    total.nuevos += t.nuevos;
    total.actualizados += t.actualizados;
    total.sinCambios += t.sinCambios;
    total.noEncontrados += t.noEncontrados;
    total.fallidos += t.fallidos;
  }
  out << "total: " << Cuentas(total) << "; " << Segundos(totalSegundos) << '\n';
  out.flush();
}

}  // namespace vz::cli
