// velk2zot-batch: the unattended run of the synchronisation.
//
//   velk2zot-batch [options] [PARAMETER TEXT ...]
//
// The parameter text (the system's start-up parameters, "@Server=...; @DbName=...;") is
// the remaining arguments joined by one blank, else the environment variable
// VELK2ZOT_PARAMETROS. The run is the main window's: its start-up sequence (Form_Load),
// then its run sequence (Command1_Click), with message boxes answered by BatchUi, progress
// on stderr and the summary on stdout.
//
// Exit codes: 0 every row written; 1 the run ended but some row failed, the target is not
// configured or not open (then nothing runs), another run holds the target's lock, the
// run was interrupted (SIGINT, SIGTERM, SIGHUP) or cut short (the target did not answer
// in time for several rows one after the other), or an error escaped the run; 2 the
// start-up failed (source not opened, login needed, bad options or files).
//
// An unattended run (not a dry run) takes the target's run lock before the first row
// (app/run_lock.h) and waits for it up to --wait-lock seconds (default: not at all).
// Every statement waits at most --max-wait seconds (default 60) for a lock or an answer;
// after a time-out the rest of the run waits at most kShortWait seconds per statement and
// after kTimeoutRowsLimit rows in a row with a time-out the run stops (app/run_budget.h).
// A signal stops the run after the row in hand (a statement that waits meanwhile is
// cancelled); a second one ends the process at once. The rows a stopped run did not try
// are reported as "no_intentado". The report goes through FILE.partial, renamed over FILE
// at the end (app/run_report.h).
// A watchdog thread (app/run_watch.h) gives up a call that outlasts --max-wait by a few
// seconds whatever the driver does, and writes the summary and the report itself should
// even that fail. A lost connection or a full ZOT database is one fault for the run
// (app/run_recovery.h): the connection is reopened and the rows not reported are done
// again, or the run stops with one message and one line in QMERR.LOG.
// --dry-run takes no lock and writes nothing: every Update only compares (RowUpdate
// kCompareOnly) and says what it would have done.
// --summary-json FILE: the run's outcome as one JSON object, written when the run starts
// and replaced on every way out (summary_json.h); bad options too write it when they name
// it. --orphans FILE: after a run that went through, within its lock, the ZOT records no
// VELK row writes (app/orphans.h). --changes FILE: one line per value the run writes
// differently (a dry run: would write), written as the report is (app/run_changes.h).
//
// --demo [DIR] creates the demo databases in DIR when missing and runs against them; the
// program folder is chosen as for any run (platform/basic/program_folder.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "batch_ui.h"

namespace vz::cli {

constexpr int kExitOk = 0;
constexpr int kExitRowsFailed = 1;
constexpr int kExitStartup = 2;

constexpr const char* kDefaultDemoDir = "velk2zot-demo";
constexpr int kDefaultMaxWait = 60;
constexpr int kShortWait = 5;
constexpr int kTimeoutRowsLimit = 3;
// --batch-size takes 0 (row by row) to this many rows; a batch is also cut short by the
// bytes it holds (app/lotes.h).
constexpr std::size_t kMaxBatchSize = 100000;

struct BatchOptions {
  std::vector<std::string> parametros;
  OnError onError = OnError::kAbandon;
  bool ask = false;
  bool quiet = false;
  bool dryRun = false;
  std::size_t batchSize = 0;  // 0: the row path (the window's run)
  std::string report;
  std::string changes;      // --changes FILE
  std::string summaryJson;  // --summary-json FILE
  std::string orphans;      // --orphans FILE
  std::string appDir;
  int maxWait = kDefaultMaxWait;  // seconds a statement may wait for a lock or an answer
  int waitLock = 0;               // seconds to wait for another run's lock
  std::optional<std::string> demoDir;
};

// Parses the command line into `options`. Returns nullopt to go on, or the exit code when
// the program must end here (help shown: 0; bad options: 2, the reason on stderr).
std::optional<int> ParseBatchOptions(int argc, char** argv, BatchOptions& options);

// Runs the whole batch and returns the exit code.
int RunBatch(const BatchOptions& options);

}  // namespace vz::cli
