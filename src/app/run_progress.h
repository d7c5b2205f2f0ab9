// What the main window shows of a run, below its button and label: a progress bar per
// table (rows done of the total that a count query gave), the counts of new, updated,
// unchanged and failed rows, and the time left; after the run, the summary (the batch
// command's figures), the run's report, written to the program folder as
// ultima-ejecucion.csv, and its change file (app/run_changes.h, the values the run
// changed), ultimos-cambios.csv, for the operator to open.
//
// RunProgress observes the run (Form1::SetObserver) and keeps the model a view renders;
// the view is told after every change. Begin(), when the run starts (OnRunStart), counts each table's rows
// (CountRunRows: the view the run reads) and starts the report and the change file; the
// last table's end closes them and makes the summary, so all are there before
// "finalizado" shows. End() after the run does the same for a run that stopped before its
// last table, with the reason it stopped. A report or change file that cannot be written
// is told to the operator (ReportWriteFailure) and the run goes on without it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/run_changes.h"
#include "app/run_report.h"

namespace vz {

struct TableProgress {
  std::string tabla;
  std::optional<long> total;  // rows the count query found; nullopt when it failed
  TableCounts counts;         // as the summary counts them (leidos = rows done)
  bool ended = false;
};

class RunProgressView {
 public:
  virtual ~RunProgressView() = default;
  virtual void RunProgressChanged() = 0;
};

class RunProgress : public RunObserver {
 public:
  using Clock = std::chrono::steady_clock;
  using Counter = std::function<std::optional<long>(const std::string& tabla)>;

  static constexpr const char* kReportName = "ultima-ejecucion.csv";
  static constexpr const char* kChangesName = "ultimos-cambios.csv";
  // The last run's report: AgregarBarra(ProgramFolder()) & kReportName.
  static std::string ReportPath();
  // The last run's change file: AgregarBarra(ProgramFolder()) & kChangesName.
  static std::string ChangesPath();

  // `count` gives a table's total (CountRunRows when empty); `now` is the clock of the
  // time left and of the run's time in the summary.
  explicit RunProgress(Counter count = {}, std::function<Clock::time_point()> now = {});
  ~RunProgress() override = default;

  void SetView(RunProgressView* view) { view_ = view; }

  // Before a run over `tablas`, in order: counts them, forgets the last run's figures and
  // starts the report.
  void Begin(const std::vector<std::string>& tablas = {"clientes", "proveedores"});
  // Begin() with both tables: the run is under way (Form1 holds its lock), so a run that
  // is refused leaves the last run's figures and report as they were.
  void OnRunStart() override { Begin(); }
  bool WantsChanges() const override { return changes_ != nullptr; }
  void OnTableStart(const std::string& tabla) override;
  void OnRow(const std::string& tabla, const std::string& codigo, const TransferResult& r) override;
  void OnTableEnd(const std::string& tabla) override;
  // After the run, whatever became of it; `stopReason` is why it stopped early ("" when it
  // went through).
  void End(const std::string& stopReason = "");

  bool Running() const { return running_; }
  const std::vector<TableProgress>& Tables() const { return tables_; }
  // Seconds until the last table's last row at the pace so far; nullopt before the first
  // row, after the run, or when a total is unknown.
  std::optional<double> SecondsLeft() const;
  // "quedan 1:05" while SecondsLeft() is known, else "".
  std::string TimeLeftText() const;
  // The summary of the last run (one line per table and the total); "" before any.
  const std::string& Summary() const { return summary_; }
  // The report of the last run exists in the program folder.
  bool ReportAvailable() const;
  // The change file of the last run exists in the program folder.
  bool ChangesAvailable() const;

  // "nuevos 12, actualizados 3, sin cambios 2000, fallidos 0", with "no encontrados" and
  // "no intentados" added when there are any.
  static std::string CountsText(const TableCounts& counts);
  // Whole seconds as m:ss, or h:mm:ss from an hour on.
  static std::string Duracion(double seconds);

 private:
  void Changed();
  TableProgress* Find(const std::string& tabla);
  void Finish(const std::string& stopReason);

  Counter count_;
  std::function<Clock::time_point()> now_;
  RunProgressView* view_ = nullptr;
  std::vector<TableProgress> tables_;
  std::unique_ptr<CsvReport> report_;
  std::unique_ptr<CsvChanges> changes_;
  std::unique_ptr<RunSummary> counts_;
  std::string summary_;
  Clock::time_point started_{};
  bool running_ = false;
  bool finished_ = false;
};

}  // namespace vz
