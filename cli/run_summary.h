// What a run did, table by table, and the per-row report file.
//
// RunSummary counts the rows of each table as the main window's run hands them over:
// read, new, updated, unchanged (every mapped value already equal), not found in the view
// and failed, with the time each table took. Print() writes one line per table and a total.
//
// CsvReport writes one line per source row: tabla, codigo, codigo_destino, resultado,
// mensaje, after a header line. Fields holding a comma, a quote, a line break or blanks at
// either end are quoted, quotes doubled; lines end with CR LF.
#pragma once

#include <chrono>
#include <fstream>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/form1.h"

namespace vz::cli {

// The report's word for an outcome: nuevo, actualizado, sin_cambios, no_encontrado, fallido.
const char* ResultadoTexto(TransferOutcome outcome);

class CsvReport {
 public:
  // False when the file cannot be created; Error() then says why.
  bool Open(const std::string& path);
  void Row(const std::string& tabla, const std::string& codigo, const TransferResult& r);
  // Flushes and closes; false when something could not be written.
  bool Close();
  const std::string& Error() const { return error_; }

  static std::string Field(const std::string& value);

 private:
  std::ofstream out_;
  std::string path_;
  std::string error_;
};

struct TableCounts {
  std::string tabla;
  long leidos = 0;
  long nuevos = 0;
  long actualizados = 0;
  long sinCambios = 0;
  long noEncontrados = 0;
  long fallidos = 0;
  double segundos = 0;
};

class RunSummary : public RunObserver {
 public:
  explicit RunSummary(CsvReport* report = nullptr) : report_(report) {}

  void OnTableStart(const std::string& tabla) override;
  void OnRow(const std::string& tabla, const std::string& codigo, const TransferResult& r) override;
  void OnTableEnd(const std::string& tabla) override;

  const std::vector<TableCounts>& Tables() const { return tables_; }
  long Fallidos() const;

  // One line per table, then the total and the whole run's time. A dry run says first
  // that nothing was kept and the figures tell what would have changed.
  void Print(std::ostream& out, bool dryRun, double totalSegundos) const;

 private:
  using Clock = std::chrono::steady_clock;
  CsvReport* report_;
  std::vector<TableCounts> tables_;
  Clock::time_point started_{};
  bool open_ = false;
};

// Seconds with two decimals and a decimal comma: "1,25 s".
std::string Segundos(double s);

}  // namespace vz::cli
