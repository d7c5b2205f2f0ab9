/*
 * Writes the run's outcome from the watchdog thread while the run's own thread is stuck. SetRun
 * and SetEnding store, under mutex_, what End later copies. End takes the run's lock, reports
 * every unreported VELK row as not tried, closes the report and the change file, prints the
 * summary, tells the ending and exits with kExitRowsFailed without unwinding. RowsLeft reads the
 * codes on a detached thread, so a source that does not answer cannot hold End beyond its limit.
 */
#include "last_resort.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>

#include "app/form1.h"
#include "app/run_changes.h"
#include "batch.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "utility/velk_util.h"

namespace vz::cli {

LastResort::LastResort(std::string sourceString, std::vector<std::pair<std::string, std::string>> views)
    : sourceString_(std::move(sourceString)), views_(std::move(views)) {}

void LastResort::SetRun(const Run& run) {
  std::lock_guard<std::mutex> hold(mutex_);
  run_ = run;
}

void LastResort::End(const std::string& why) {
  const std::string reason = "ejecución abandonada: " + why;
  std::cerr << "velk2zot-batch: " << reason << "; se escriben el resumen y el informe y termina" << std::endl;
  Run run;
  Ending ending;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // Copied under mutex_, so a concurrent SetRun or ClearRun cannot change them while End reads
    // them.
    run = run_;
    ending = ending_;
  }
  std::string mensaje = reason;
  const RunSummary* summary = nullptr;
  bool reportWritten = false;
  bool changesWritten = false;
  // Waits three seconds at most. If the run still holds the lock, its summary, report and change
  // file are left untouched; only the ending, the log line and the exit follow.
  if (run.lock && run.lock->try_lock_for(std::chrono::seconds(3))) {
    const std::vector<std::pair<std::string, std::string>> left = RowsLeft(mensaje);
    TransferResult r;
    r.outcome = TransferOutcome::NotTried;
    r.mensaje = mensaje;
    std::vector<uint64_t> handed = run.handed ? *run.handed : std::vector<uint64_t>();
    // Sorted so that each code hash can be found by binary search.
    std::sort(handed.begin(), handed.end());
    const std::string enCurso = run.viewInHand ? *run.viewInHand : std::string();
    for (const auto& [tabla, codigo] : left) {
      // A table whose every row is already reported adds nothing.
      if (run.ended && run.ended(tabla)) continue;
      if (tabla == enCurso && std::binary_search(handed.begin(), handed.end(), Form1::CodeHash(codigo))) continue;
      // Each remaining row goes to the summary as NotTried, carrying the message along with any
      // note RowsLeft appended.
      run.summary->OnRow(tabla, codigo, r);
    }
    if (run.report) {
      reportWritten = run.report->Close();
      if (!reportWritten) std::cerr << "velk2zot-batch: " << run.report->Error() << std::endl;
    }
    if (run.changes) {
      changesWritten = run.changes->Close();
      if (!changesWritten) std::cerr << "velk2zot-batch: " << run.changes->Error() << std::endl;
    }
    summary = run.summary;
    run.summary->Print(std::cout, run.dryRun,
                       std::chrono::duration<double>(std::chrono::steady_clock::now() - run.start).count(), mensaje);
  } else if (run.lock) {
    std::cerr << "velk2zot-batch: no se pudo escribir el resumen: la ejecución está ocupada escribiendo el informe"
              << std::endl;
  }
  if (ending) ending(summary, reportWritten, changesWritten, mensaje);
  LogErrorLine("velk2zot-batch", reason);
  std::cout.flush();
  std::cerr.flush();
  // std::_Exit ends the process without destructors or atexit handlers, so nothing the stuck
  // thread uses is torn down.
  std::_Exit(kExitRowsFailed);
}

void LastResort::SetEnding(Ending ending) {
  std::lock_guard<std::mutex> hold(mutex_);
  ending_ = std::move(ending);
}

// The codes of every view, read over a connection of its own within a few seconds.
std::vector<std::pair<std::string, std::string>> LastResort::RowsLeft(std::string& mensaje) {
  struct Listing {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::vector<std::pair<std::string, std::string>> rows;
  };
  auto listing = std::make_shared<Listing>();
  // The thread holds its own copies plus a shared pointer to listing, so it may outlive this call
  // once detached.
  std::thread([listing, cs = sourceString_, views = views_] {
    try {
      ado::Connection c;
      c.Mode = ado::mode::kRead;
      c.ConnectionTimeout = 5;
      c.SetCommandTimeout(5);
      c.Open(cs);
      for (const auto& [tabla, sql] : views) {
        std::unique_ptr<ado::Recordset> rs = c.Execute(sql);
        for (; rs && !rs->Eof(); rs->MoveNext()) {
          std::lock_guard<std::mutex> hold(listing->mutex);
          listing->rows.emplace_back(tabla, SharedVelkUtil().ValorCampo(rs->Fields("CODIGO")).ToText());
        }
      }
    } catch (const std::exception&) {
      // What was read is what can be listed.
    }
    std::lock_guard<std::mutex> hold(listing->mutex);
    listing->finished = true;
    listing->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> hold(listing->mutex);
  // Waits eight seconds at most. A time-out or an empty listing adds the note, and whatever was
  // read so far is returned.
  if (!listing->done.wait_for(hold, std::chrono::seconds(8), [&] { return listing->finished; }) ||
      listing->rows.empty()) {
    mensaje += " (las filas restantes del VELK no se pudieron leer para listarlas)";
  }
  return listing->rows;
}

}  // namespace vz::cli
