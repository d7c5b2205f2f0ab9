#include "app/run_report.h"

#include <fmt/format.h>

#include <ostream>

namespace vz {

const char* ResultadoTexto(TransferOutcome outcome) {
  switch (outcome) {
    case TransferOutcome::Inserted: return "nuevo";
    case TransferOutcome::Updated: return "actualizado";
    case TransferOutcome::Unchanged: return "sin_cambios";
    case TransferOutcome::NotFound: return "no_encontrado";
    case TransferOutcome::NotTried: return "no_intentado";
    case TransferOutcome::Failed: break;
  }
  return "fallido";
}

std::string CsvReport::Field(const std::string& value) {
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
  if (failed_ || !file_.IsOpen()) return;
  const std::string line = Field(tabla) + ',' + Field(codigo) + ',' + Field(r.codigoDestino) + ',' +
                           ResultadoTexto(r.outcome) + ',' + Field(r.mensaje) + "\r\n";
  if (!file_.Write(line)) {
    failed_ = true;
    error_ = "no se pudo escribir el informe \"" + file_.PartialPath() + "\": " + file_.Error();
  }
}

bool CsvReport::Close() {
  if (!file_.IsOpen()) return !failed_;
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
  started_ = Clock::now();
  open_ = true;
}

void RunSummary::OnRow(const std::string& tabla, const std::string& codigo, const TransferResult& r) {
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
  t.segundos = std::chrono::duration<double>(Clock::now() - started_).count();
  if (report_) report_->Row(tabla, codigo, r);
}

void RunSummary::OnTableEnd(const std::string& tabla) {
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
  for (const TableCounts& t : tables_) out << t.tabla << ": " << Cuentas(t, conNoIntentados) << "; " << Segundos(t.segundos) << '\n';
  out << "total: " << Cuentas(total, conNoIntentados) << "; " << Segundos(totalSegundos);
  if (!detenida.empty()) out << "; " << detenida;
  out << '\n';
  out.flush();
}

}  // namespace vz
