// What a run did, table by table, and the per-row report file. The batch command and the
// window write the same report and print the same figures.
//
// RunSummary counts the rows of each table as the run hands them over: read, new,
// updated, unchanged (every mapped value already equal), not found in the view, failed,
// and not tried (the run stopped before them), with the time each table took. Print()
// writes one line per table and a total; the total says when the run stopped early and
// why.
//
// Codes that meet: when a row is written (new, updated or unchanged) to a target code
// that an earlier row of the same table was written to in this run, the table keeps that
// code and every source code written there (compartidos); the row's report line says so
// in its message, naming the earlier source codes, and Print() names the shared codes
// after the table's line (the first ten, then how many more; five source codes each).
//
// CsvReport writes one line per source row: tabla, codigo, codigo_destino, resultado,
// mensaje, after a header line. Fields holding a comma, a quote, a line break or blanks at
// either end are quoted, quotes doubled; a field that starts with "=", "+", "-", "@", a tab
// or a CR (a spreadsheet would run it as a formula) gets a leading apostrophe and is quoted.
// Lines end with CR LF. The report is written to
// "FILE.partial" beside FILE, each line handed to the system as its row is done, and put
// in place over FILE by Close() (also after a stopped run): FILE keeps the previous report
// until then, and a killed run leaves its rows in the .partial.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/first_codes.h"
#include "app/form1.h"
#include "platform/basic/durable_file.h"

namespace vz {

// The report's word for an outcome: nuevo, actualizado, sin_cambios, no_encontrado,
// fallido, no_intentado.
const char* ResultadoTexto(TransferOutcome outcome);

class CsvReport {
 public:
  // False when the folder of `path` does not exist or cannot be written; `error` says so.
  // Nothing is created.
  static bool CheckPath(const std::string& path, std::string& error);
  // Creates FILE.partial with the header line. False when it cannot; Error() says why.
  bool Open(const std::string& path);
  void Row(const std::string& tabla, const std::string& codigo, const TransferResult& r);
  // Puts the report in place over FILE; false when a line or the renaming failed (the
  // .partial then stays, with what could be written).
  bool Close();
  const std::string& Error() const { return error_; }

  static std::string Field(const std::string& value);

 private:
  DurableFile file_;
  bool failed_ = false;
  std::string error_;
};

// A target code that several source rows of one table were written to in a run (their
// codes share the last DIGITOS_CUENTA characters): the later row's values are the ones
// that stay.
struct CodigoCompartido {
  std::string codigoDestino;
  std::vector<std::string> codigos;  // the source codes, in the order they were written
};

struct TableCounts {
  std::string tabla;
  long leidos = 0;
  long nuevos = 0;
  long actualizados = 0;
  long sinCambios = 0;
  long noEncontrados = 0;
  long fallidos = 0;
  long noIntentados = 0;
  double segundos = 0;
  std::vector<CodigoCompartido> compartidos;  // in the order the codes were first met
};

class CsvChanges;

// With a change file, each row's changes are written to it (app/run_changes.h) and the
// rows carry them (WantsChanges).
class RunSummary : public RunObserver {
 public:
  explicit RunSummary(CsvReport* report = nullptr, CsvChanges* changes = nullptr)
      : report_(report), changes_(changes) {}

  bool WantsChanges() const override { return changes_ != nullptr; }

  void OnTableStart(const std::string& tabla) override;
  void OnRow(const std::string& tabla, const std::string& codigo, const TransferResult& r) override;
  void OnTableEnd(const std::string& tabla) override;

  const std::vector<TableCounts>& Tables() const { return tables_; }
  long Fallidos() const;
  long NoIntentados() const;

  // One line per table, then the total and the whole run's time. A dry run says first
  // that nothing was written and the figures tell what would have changed. `detenida`,
  // when not empty, tells why the run stopped before its end; the total line ends with it.
  void Print(std::ostream& out, bool dryRun, double totalSegundos, const std::string& detenida = "") const;

 private:
  using Clock = std::chrono::steady_clock;
  // Notes the row's target code; the message for its report line when it meets earlier rows.
  std::string NoteWritten(TableCounts& t, const std::string& codigo, const std::string& codigoDestino);

  CsvReport* report_;
  CsvChanges* changes_;
  std::vector<TableCounts> tables_;
  // Of the table in hand: the first source code written to each target code, and where a
  // shared code sits in compartidos.
  FirstCodes primeros_;
  std::unordered_map<std::string, std::size_t> compartidos_;
  Clock::time_point started_{};
  bool open_ = false;
};

// Seconds with two decimals and a decimal comma: "1,25 s".
std::string Segundos(double s);

}  // namespace vz
