// A request to stop the run in hand: from the operating system (SIGINT, SIGTERM and SIGHUP
// on POSIX: Ctrl+C, `kill`, a shutdown, a closed terminal; on Windows the console's control
// events: Ctrl+C, Ctrl+Break, the console closed, the session's own log-off, a shutdown)
// or from the program itself. stop_request_posix.cpp and stop_request_windows.cpp implement it.
//
// The run checks StopRequested() after every row (or batch): the row in hand is finished
// (its write done or not started, never half), then the run ends cleanly with its summary
// and report. A second signal while a stop is pending ends the process at once: the
// handler writes the line given to InstallStopHandlers() to stderr and exits with code 1.
//
// The flag is process-wide and may be set from a signal handler (on Windows from the
// thread the system runs the control handler on). A watching thread waits for it with
// WaitForStopRequest(), which the handler wakes (it writes a byte to a pipe; on Windows it
// sets an event); a statement that waits meanwhile is cancelled there (app/run_watch.h). On Windows a closed console, log-off or shutdown leaves the process a few
// seconds (the system's limit) to finish its row and write its report.
#pragma once

#include <chrono>
#include <string>

namespace vz {

// Installs the handlers (again: replaces the last words). `lastWords` is written, with a
// line break, when a second signal ends the process.
void InstallStopHandlers(const std::string& lastWords);
// Puts the default handlers back; while a stop is pending it keeps them, so that a second
// signal during the way out still ends the process with code 1 (without last words).
void RemoveStopHandlers();

bool StopRequested();
// The name of the signal that asked for the stop ("SIGTERM"; on Windows the control
// event's, "CTRL_C_EVENT"); "" when the program asked, or nobody did.
std::string StopSignalName();

// Waits up to `timeout` for a stop request; true when one is pending (at once when one
// already is). Any thread.
bool WaitForStopRequest(std::chrono::milliseconds timeout);

// The program asks for a stop (as a first signal would).
void RequestStop();
// Forgets a stop request (tests; a window that runs again).
void ClearStopRequest();

#ifdef _WIN32
// Whether the console control event `event` asks this process to stop. CTRL_LOGOFF_EVENT
// reaches every console process whoever logs off, so it stops only a process of the
// interactive window station (the session that ends); a run scheduled to run whether
// anybody is logged on or not (a window station of its own) goes on when somebody else
// logs off. Every other event stops the run.
bool ControlEventStops(unsigned long event, bool interactiveSession);
// True when this process runs on an interactive window station (one a user sees).
bool InInteractiveSession();
#endif

}  // namespace vz
