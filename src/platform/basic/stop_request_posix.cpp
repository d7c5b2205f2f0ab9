// The POSIX side of stop_request.h: SIGINT, SIGTERM and SIGHUP.
#include "platform/basic/stop_request.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/basic/os.h"

namespace vz {
namespace {

constexpr int kProgramRequest = -1;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> g_request{0};  // 0 none, a signal number, or kProgramRequest
static_assert(std::atomic<int>::is_always_lock_free);

// Written by the handler of a second signal: fixed storage, filled before the handlers go in.
char g_lastWords[512];
std::size_t g_lastWordsSize = 0;

extern "C" void OnStopSignal(int signal) {
  int none = 0;
  if (g_request.compare_exchange_strong(none, signal)) return;
  os::RestoreTerminalNow();  // a password prompt's echo comes back
  if (g_lastWordsSize > 0) {
    const ssize_t written = ::write(STDERR_FILENO, g_lastWords, g_lastWordsSize);
    (void)written;
  }
  ::_exit(1);
}

}  // namespace

void InstallStopHandlers(const std::string& lastWords) {
  const std::string line = lastWords.empty() ? std::string() : lastWords + "\n";
  g_lastWordsSize = std::min(line.size(), sizeof g_lastWords);
  std::memcpy(g_lastWords, line.data(), g_lastWordsSize);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Calls in progress (a statement waiting on the network) go on; the run looks at the
  // flag when the row is done.
  action.sa_flags = SA_RESTART;
  for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

void RemoveStopHandlers() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

bool StopRequested() { return g_request.load() != 0; }

std::string StopSignalName() {
  switch (g_request.load()) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "";
  }
}

void RequestStop() {
  int none = 0;
  g_request.compare_exchange_strong(none, kProgramRequest);
}

void ClearStopRequest() { g_request.store(0); }

}  // namespace vz
