// The watchdog's last resort for velk2zot-batch (app/run_watch.h): a call on the run's
// connections that neither a cancel nor a cut link ended. The run's own thread is stuck
// in it, so the watchdog's thread writes what the run would have written, then ends the
// process with exit code 1 (kExitRowsFailed):
// - the rows not reported yet, read again from the VELK database over a connection of its
//   own (for a few seconds at most; the message says when they could not be read), as not
//   tried with the reason: those of a table the run ended are skipped, and of the table in
//   hand those the form handed over;
// - the report and the change file (put in place over their files), the summary on stdout, one line on stderr and
//   one in the error log.
// The run's lock (which every hand-over to the observers passes) is taken first, for at
// most a few seconds: what the run holds is then read safely. The ending (SetEnding) is
// told last, run or not, so the JSON summary says how the run ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/run_report.h"

namespace vz::cli {

class LastResort {
 public:
  struct Run {
    std::timed_mutex* lock = nullptr;
    std::function<bool(const std::string& tabla)> ended;  // every row of the table reported
    const std::string* viewInHand = nullptr;              // Form1::ViewInHand()
    const std::vector<uint64_t>* handed = nullptr;        // Form1::HandedInView()
    RunSummary* summary = nullptr;
    CsvReport* report = nullptr;
    CsvChanges* changes = nullptr;
    bool dryRun = false;
    std::chrono::steady_clock::time_point start;
  };

  // `sourceString`: the VELK connection string; `views`: each table's name and the text
  // that reads its codes, in the run's order.
  LastResort(std::string sourceString, std::vector<std::pair<std::string, std::string>> views);
  void SetRun(const Run& run);
  void ClearRun() { SetRun(Run{}); }
  // Told last, before the process ends: the run's summary (null when no run is set), whether
  // the report and the change file were put in place, and why the run was abandoned.
  using Ending = std::function<void(const RunSummary* summary, bool reportWritten, bool changesWritten,
                                    const std::string& why)>;
  void SetEnding(Ending ending);

  [[noreturn]] void End(const std::string& why);

 private:
  std::vector<std::pair<std::string, std::string>> RowsLeft(std::string& mensaje);

  std::mutex mutex_;
  Run run_;
  Ending ending_;
  std::string sourceString_;
  std::vector<std::pair<std::string, std::string>> views_;
};

}  // namespace vz::cli
