// The POSIX side of stop_request.h: SIGINT, SIGTERM and SIGHUP.
#include "platform/basic/stop_request.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/basic/os.h"

namespace vz {
namespace {

constexpr int kProgramRequest = -1;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> g_request{0};  // 0 none, a signal number, or kProgramRequest
static_assert(std::atomic<int>::is_always_lock_free);

// Written by the handler of a second signal: fixed storage, filled before the handlers go in.
char g_lastWords[512];
std::atomic<std::size_t> g_lastWordsSize{0};
static_assert(std::atomic<std::size_t>::is_always_lock_free);

// The wake-up pipe of WaitForStopRequest: the handler writes a byte (write(2) is safe in a
// handler; both ends are non-blocking, so a full pipe never blocks it).
int g_wake[2] = {-1, -1};
std::once_flag g_wakeMade;

void MakeWakePipe() {
  std::call_once(g_wakeMade, [] {
    int fds[2];
    if (::pipe(fds) != 0) return;
    for (int fd : fds) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    g_wake[0] = fds[0];
    g_wake[1] = fds[1];
  });
}

void Wake() {
  if (g_wake[1] < 0) return;
  const char byte = 1;
  const ssize_t written = ::write(g_wake[1], &byte, 1);
  (void)written;
}

extern "C" void OnStopSignal(int signal) {
  int none = 0;
  if (g_request.compare_exchange_strong(none, signal)) {
    const int saved = errno;
    Wake();
    errno = saved;
    return;
  }
  os::RestoreTerminalNow();  // a password prompt's echo comes back
  const std::size_t size = g_lastWordsSize.load();
  if (size > 0) {
    const ssize_t written = ::write(STDERR_FILENO, g_lastWords, size);
    (void)written;
  }
  ::_exit(1);
}

}  // namespace

void InstallStopHandlers(const std::string& lastWords) {
  MakeWakePipe();
  const std::string line = lastWords.empty() ? std::string() : lastWords + "\n";
  const std::size_t size = std::min(line.size(), sizeof g_lastWords);
  g_lastWordsSize.store(0);  // a handler running meanwhile writes nothing half-copied
  std::memcpy(g_lastWords, line.data(), size);
  g_lastWordsSize.store(size);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Calls in progress (a statement waiting on the network) go on; the run looks at the
  // flag when the row is done.
  action.sa_flags = SA_RESTART;
  for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

void RemoveStopHandlers() {
  if (StopRequested()) {
    // The program is on its way out after a stop: a further signal still ends it with
    // code 1, without last words (they may no longer be true), never by the signal's own
    // default action.
    g_lastWordsSize.store(0);
    return;
  }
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

bool WaitForStopRequest(std::chrono::milliseconds timeout) {
  if (StopRequested()) return true;
  MakeWakePipe();
  if (g_wake[0] < 0) {
    ::usleep(static_cast<useconds_t>(timeout.count()) * 1000);
    return StopRequested();
  }
  pollfd p{g_wake[0], POLLIN, 0};
  ::poll(&p, 1, static_cast<int>(timeout.count()));
  return StopRequested();
}

void RequestStop() {
  int none = 0;
  if (g_request.compare_exchange_strong(none, kProgramRequest)) {
    MakeWakePipe();
    Wake();
  }
}

void ClearStopRequest() {
  g_request.store(0);
  if (g_wake[0] < 0) return;
  char drain[64];
  while (::read(g_wake[0], drain, sizeof drain) > 0) {
  }
}

}  // namespace vz
