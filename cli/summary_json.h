// The run's outcome as one JSON object, for monitors and other programs
// (velk2zot-batch --summary-json FILE). The fields are described in the README and checked
// by the JSON Schema docs/summary.schema.json.
//
// The file is written whole and replaced in one step (platform/basic/file_replace.h: a
// new file of unique name, created exclusively beside FILE, renamed over it): first when
// the run starts (end_reason "running", exit_code null), then on every way out: start-up
// failure, target not available, lock refused, stop by signal, cut short by the run
// budget, an error escaping the run, done. A run that is killed (or ended by a second
// signal) leaves the "running" object, so a monitor never takes a run that did not end
// for the last one that did.
//
// Table counts carry the first kListed target codes that several source rows were written
// to (each with its first kListed source codes) and how many there are in all; the run's
// report names every one.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/orphans.h"
#include "app/run_report.h"

namespace vz::cli {

// Why the run ended (the JSON's end_reason).
enum class EndReason {
  kRunning,            // "running": not ended yet, or killed
  kCompleted,          // "completed": every row of both views was tried
  kStopped,            // "stopped": a signal (a console event on Windows) stopped it
  kCutShort,           // "cut_short": the run budget stopped it (a database did not answer in time)
  kBrokeOff,           // "broke_off": an error of the run itself (a view that could not be opened)
  kFault,              // "fault": a lost connection that could not be reopened, a full database, or a
                       // call that never returned (the watchdog's last resort)
  kLockHeld,           // "lock_held": another run holds the ZOT database's run lock
  kTargetUnavailable,  // "target_unavailable": the ZOT database is not configured or not open
  kStartupFailed,      // "startup_failed": options, files, the VELK database, the login
  kError,              // "error": an unexpected error escaped the program
};
const char* EndReasonText(EndReason reason);

// A file the run was asked to write.
struct RunFile {
  std::string path;  // empty: not asked for
  bool written = false;
  std::string error;  // why it was not written, when the run got that far
};

struct RunOutcome {
  static constexpr std::size_t kListed = 100;

  std::chrono::system_clock::time_point startedAt = std::chrono::system_clock::now();
  std::chrono::steady_clock::time_point startedSteady = std::chrono::steady_clock::now();
  std::optional<std::chrono::system_clock::time_point> endedAt;
  double seconds = 0;
  std::optional<int> exitCode;
  EndReason reason = EndReason::kRunning;
  std::string message;     // what the program said about the ending (Spanish), "" when nothing
  std::string signal;      // "SIGTERM" when a signal stopped the run
  std::string lockHolder;  // who holds the run lock, when refused
  bool dryRun = false;
  std::size_t batchSize = 0;
  struct SharedCode {
    std::string target;
    std::vector<std::string> sources;  // the first kListed
    std::size_t sourceCount = 0;
  };
  struct Table {
    TableCounts counts;              // without its shared codes
    std::vector<SharedCode> shared;  // the first kListed
    std::size_t sharedCount = 0;
  };
  std::vector<Table> tables;
  RunFile report;
  RunFile changes;
  RunFile orphans;
  std::vector<OrphanCount> orphanCounts;

  // Copies the run's counts, keeping the first kListed shared codes, each with its first
  // kListed source codes.
  void Take(const std::vector<TableCounts>& counts);
  // The run ends now with `code`.
  void End(EndReason why, int code, const std::string& text);
};

// "2026-03-01T02:30:00-03:00": local time with its offset from UTC.
std::string IsoLocalTime(std::chrono::system_clock::time_point t);

// The JSON text of `outcome` (one object, two-space indented, a final line break).
std::string SummaryJsonText(const RunOutcome& outcome);

// Writes SummaryJsonText(outcome) to `path`, replacing it whole. False, with the reason in
// `error`, when it could not.
bool WriteSummaryJson(const std::string& path, const RunOutcome& outcome, std::string& error);

}  // namespace vz::cli
