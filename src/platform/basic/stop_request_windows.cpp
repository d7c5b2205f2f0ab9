// The Windows side of stop_request.h: the console's control events (Ctrl+C, Ctrl+Break, the
// console window closed, the user logging off, the system shutting down) through
// SetConsoleCtrlHandler. The system calls the handler on a thread of its own. A log-off
// that is not this session's (ControlEventStops) is answered as handled and changes
// nothing, so the system does not end the process either.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/basic/os.h"
#include "platform/basic/stop_request.h"
#include "platform/basic/windows_text.h"

namespace vz {
namespace {

constexpr int kNone = 0;
constexpr int kProgramRequest = -1;
// Control events are numbered from 0 (CTRL_C_EVENT): stored as event + 1.
std::atomic<int> g_request{kNone};
static_assert(std::atomic<int>::is_always_lock_free);

char g_lastWords[512];
std::atomic<std::size_t> g_lastWordsSize{0};

// Read once, before the handler is installed.
std::atomic<bool> g_interactive{true};
// Set with the request, for WaitForStopRequest (manual reset: it stays set until cleared).
HANDLE WakeEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

BOOL WINAPI OnControlEvent(DWORD event) {
  if (!ControlEventStops(event, g_interactive)) return TRUE;  // somebody else's log-off
  int none = kNone;
  const bool first = g_request.compare_exchange_strong(none, static_cast<int>(event) + 1);
  if (first && WakeEvent()) SetEvent(WakeEvent());
  if (!first) {
    // A second request while the first is pending: the process ends at once.
    os::RestoreTerminalNow();  // a password prompt's echo comes back
    const std::size_t size = g_lastWordsSize.load();
    if (size > 0) {
      DWORD written = 0;
      WriteFile(GetStdHandle(STD_ERROR_HANDLE), g_lastWords, static_cast<DWORD>(size), &written, nullptr);
    }
    ExitProcess(1);
  }
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The system ends the process as soon as this handler returns (and a few seconds after
    // the event in any case): the handler waits, so the run gets that time to finish its
    // row, write its report and exit on its own.
    Sleep(INFINITE);
  }
  return TRUE;
}

}  // namespace

bool ControlEventStops(unsigned long event, bool interactiveSession) {
  return event != CTRL_LOGOFF_EVENT || interactiveSession;
}

bool InInteractiveSession() {
  USEROBJECTFLAGS flags{};
  const HWINSTA station = GetProcessWindowStation();
  if (station == nullptr || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) {
    return true;  // unknown: a log-off stops the run, as any stop would
  }
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

void InstallStopHandlers(const std::string& lastWords) {
  g_interactive = InInteractiveSession();
  WakeEvent();
  const std::string line = lastWords.empty() ? std::string() : lastWords + "\r\n";
  const std::size_t size = std::min(line.size(), sizeof g_lastWords);
  g_lastWordsSize.store(0);
  std::memcpy(g_lastWords, line.data(), size);
  g_lastWordsSize.store(size);
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

void RemoveStopHandlers() {
  if (StopRequested()) {
    // On the way out after a stop: a further request still ends the process with code 1,
    // without last words, never by the system's default (the control event's own code).
    g_lastWordsSize.store(0);
    return;
  }
  SetConsoleCtrlHandler(OnControlEvent, FALSE);
}

bool StopRequested() { return g_request.load() != kNone; }

std::string StopSignalName() {
  const int request = g_request.load();
  if (request <= kNone) return "";
  switch (static_cast<DWORD>(request - 1)) {
    case CTRL_C_EVENT: return "CTRL_C_EVENT";
    case CTRL_BREAK_EVENT: return "CTRL_BREAK_EVENT";
    case CTRL_CLOSE_EVENT: return "CTRL_CLOSE_EVENT";
    case CTRL_LOGOFF_EVENT: return "CTRL_LOGOFF_EVENT";
    case CTRL_SHUTDOWN_EVENT: return "CTRL_SHUTDOWN_EVENT";
    default: return "";
  }
}

bool WaitForStopRequest(std::chrono::milliseconds timeout) {
  if (StopRequested()) return true;
  if (WakeEvent()) {
    WaitForSingleObject(WakeEvent(), static_cast<DWORD>(timeout.count()));
  } else {
    Sleep(static_cast<DWORD>(timeout.count()));
  }
  return StopRequested();
}

void RequestStop() {
  int none = kNone;
  if (g_request.compare_exchange_strong(none, kProgramRequest) && WakeEvent()) SetEvent(WakeEvent());
}

void ClearStopRequest() {
  g_request.store(kNone);
  if (WakeEvent()) ResetEvent(WakeEvent());
}

}  // namespace vz
