/*
 * Follows a run for the main window. Begin() counts each table and opens the report and the change
 * file. OnTableStart(), OnRow() and OnTableEnd() feed the shared RunSummary and copy its counts
 * into tables_, and the last listed table's end or End() closes the files and builds the summary.
 * counts_ is null until Begin(), so callbacks before it are ignored. finished_ keeps the files
 * from being closed twice.
 */
#include "app/run_progress.h"

#include <fmt/format.h>

#include <cmath>
#include <sstream>

#include "app/run_count.h"
#include "platform/basic/process.h"
#include "platform/ui/write_failures.h"
#include "utility/velk_util.h"

namespace vz {

std::string RunProgress::ReportPath() { return SharedVelkUtil().AgregarBarra(ProgramFolder()) + kReportName; }

std::string RunProgress::ChangesPath() { return SharedVelkUtil().AgregarBarra(ProgramFolder()) + kChangesName; }

RunProgress::RunProgress(Counter count, std::function<Clock::time_point()> now)
    : count_(count ? std::move(count) : Counter(CountRunRows)), now_(now ? std::move(now) : [] { return Clock::now(); }) {}

void RunProgress::Changed() {
  if (view_) view_->RunProgressChanged();
}

namespace {

TableProgress NewTable(const std::string& tabla, std::optional<long> total) {
  TableProgress t;
  t.tabla = tabla;
  t.total = total;
  t.counts.tabla = tabla;
  return t;
}

}  // namespace

TableProgress* RunProgress::Find(const std::string& tabla) {
  for (TableProgress& t : tables_)
    if (t.tabla == tabla) return &t;
  // A table Begin() did not list is added with no total, which makes SecondsLeft() unknown from
  // then on.
  tables_.push_back(NewTable(tabla, std::nullopt));
  return &tables_.back();
}

void RunProgress::Begin(const std::vector<std::string>& tablas) {
  tables_.clear();
  summary_.clear();
  for (const std::string& tabla : tablas) tables_.push_back(NewTable(tabla, count_(tabla)));
  const std::string path = ReportPath();
  report_ = std::make_unique<CsvReport>();
  if (!report_->Open(path)) {
    ReportWriteFailure(path, report_->Error() + ". La sincronizaci\xC3\xB3n sigue sin informe.");
    report_.reset();
  }
  const std::string changesPath = ChangesPath();
  changes_ = std::make_unique<CsvChanges>();
  if (!changes_->Open(changesPath)) {
    // One message for a folder that takes neither file.
    if (report_) {
      ReportWriteFailure(changesPath, changes_->Error() + ". La sincronizaci\xC3\xB3n sigue sin archivo de cambios.");
    }
    changes_.reset();
  }
  counts_ = std::make_unique<RunSummary>(report_.get(), changes_.get());
  started_ = now_();
  running_ = true;
  finished_ = false;
  Changed();
}

void RunProgress::OnTableStart(const std::string& tabla) {
  if (!counts_) return;
  counts_->OnTableStart(tabla);
  Find(tabla);
  Changed();
}

void RunProgress::OnRow(const std::string& tabla, const std::string& codigo, const TransferResult& r) {
  if (!counts_) return;
  counts_->OnRow(tabla, codigo, r);
  // The summary's last table entry is taken as the counts of the table in progress.
  Find(tabla)->counts = counts_->Tables().back();
  Changed();
}

void RunProgress::OnTableEnd(const std::string& tabla) {
  if (!counts_) return;
  counts_->OnTableEnd(tabla);
  TableProgress* t = Find(tabla);
  t->counts = counts_->Tables().back();
  t->ended = true;
  // The last listed table's end finishes the run, so the files are in place before the view shows
  // the run ended.
  if (!tables_.empty() && tables_.back().tabla == tabla) Finish("");
  Changed();
}

void RunProgress::End(const std::string& stopReason) {
  if (!counts_) return;
  // After a run that went through, End() finishes again only to put a stop reason in the summary.
  // finished_ keeps the files from being closed a second time.
  if (!finished_ || !stopReason.empty()) Finish(stopReason);
  Changed();
}

void RunProgress::Finish(const std::string& stopReason) {
  running_ = false;
  if (!finished_ && report_ && !report_->Close()) {
    ReportWriteFailure(ReportPath(), report_->Error() + ".");
  }
  if (!finished_ && changes_ && !changes_->Close()) {
    ReportWriteFailure(ChangesPath(), changes_->Error() + ".");
  }
  finished_ = true;
  std::ostringstream out;
  counts_->Print(out, false, std::chrono::duration<double>(now_() - started_).count(), stopReason);
  summary_ = out.str();
  while (!summary_.empty() && summary_.back() == '\n') summary_.pop_back();
}

std::optional<double> RunProgress::SecondsLeft() const {
  if (!running_) return std::nullopt;
  long done = 0, left = 0;
  for (const TableProgress& t : tables_) {
    if (!t.total) return std::nullopt;
    done += t.counts.leidos;
    // Rows read beyond a table's count add nothing left. Example: totals 100 and 300, 50 rows done
    // after 10 s, gives 350 left and 350 × 10 / 50 = 70 s.
    left += std::max(0L, *t.total - t.counts.leidos);
  }
  const double elapsed = std::chrono::duration<double>(now_() - started_).count();
  // No row done yet or no time elapsed gives no estimate, instead of a division by zero.
  if (done == 0 || elapsed <= 0) return std::nullopt;
  return left * elapsed / static_cast<double>(done);
}

std::string RunProgress::TimeLeftText() const {
  const std::optional<double> s = SecondsLeft();
  return s ? "quedan " + Duracion(*s) : std::string();
}

bool RunProgress::ReportAvailable() const { return FileExists(ReportPath()); }

bool RunProgress::ChangesAvailable() const { return FileExists(ChangesPath()); }

std::string RunProgress::CountsText(const TableCounts& c) {
  std::string text = fmt::format("nuevos {}, actualizados {}, sin cambios {}, fallidos {}", c.nuevos, c.actualizados,
                                 c.sinCambios, c.fallidos);
  if (c.noEncontrados > 0) text += fmt::format(", no encontrados {}", c.noEncontrados);
  if (c.noIntentados > 0) text += fmt::format(", no intentados {}", c.noIntentados);
  return text;
}

std::string RunProgress::Duracion(double seconds) {
  // Rounded to whole seconds and never negative: 65 gives "1:05" and 3725 gives "1:02:05".
  const long s = std::lround(std::max(0.0, seconds));
  if (s >= 3600) return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
  return fmt::format("{}:{:02}", s / 60, s % 60);
}

}  // namespace vz
