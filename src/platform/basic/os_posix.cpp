// The POSIX side of os.h (Linux).
#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/basic/os.h"

namespace vz::os {

char PathSeparator() { return '/'; }
bool IsPathSeparator(char c) { return c == '/'; }

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string ExecutablePath() {
  std::error_code ec;
  // The /proc/self/exe link names the running executable; any error yields an empty string.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

std::tm LocalTime(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string LoginName() {
  char login[LOGIN_NAME_MAX + 1] = {};
  // getlogin_r can fail without a controlling terminal; the environment and then the password
  // database are tried next.
  if (getlogin_r(login, sizeof login) == 0 && login[0] != '\0') return login;
  for (const char* variable : {"USER", "LOGNAME"}) {
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
      return value;
    }
  }
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may return -1 for no limit; 16384 bytes are then used for the entry's strings.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr) {
    return found->pw_name;
  }
  return "";
}

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

namespace {

// The terminal's settings while its echo is off, for RestoreTerminalNow() (a signal handler).
termios g_savedTerminal{};
// Set only while echo is off; sig_atomic_t so the signal handler reads it whole.
volatile sig_atomic_t g_terminalHidden = 0;

}  // namespace

std::function<void()> HideTerminalInput() {
  termios saved{};
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return {};
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // Stored and flagged before echo goes off, so a signal arriving during tcsetattr still finds
  // settings to restore.
  g_savedTerminal = saved;
  g_terminalHidden = 1;
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0) {
    g_terminalHidden = 0;
    return {};
  }
  // The lambda keeps its own copy of the settings and clears the flag first, so a later
  // RestoreTerminalNow does nothing.
  return [saved] {
    g_terminalHidden = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  };
}

void RestoreTerminalNow() {
  // TCSANOW applies at once, without waiting for output to drain, which suits a process ending
  // from a signal.
  if (g_terminalHidden) tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
}

bool WaitForInput(const std::function<bool()>& stopped) {
  for (;;) {
    if (stopped && stopped()) return false;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int n = ::poll(&in, 1, 100);
    // n is 0 after each 100 ms timeout and the loop asks stopped() again; a poll error other than
    // EINTR returns true so the read itself reports it.
    if (n > 0 || (n < 0 && errno != EINTR)) return true;
  }
}

std::function<void()> UseUtf8CharacterLocale() {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (!utf8) return {};
  // uselocale changes only the calling thread; the lambda puts back whatever locale it had, global
  // or its own.
  const locale_t previous = uselocale(utf8);
  return [previous] { uselocale(previous); };
}

void SetEnv(const std::string& name, const std::string& value) {
  if (value.empty()) {
    ::unsetenv(name.c_str());
  } else {
    ::setenv(name.c_str(), value.c_str(), 1);
  }
}

void ForbidCoreDumps() {
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
}

void PrepareConsole() {}

bool RenameReplacing(const std::string& from, const std::string& to, std::string* why) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  if (why) *why = std::strerror(errno);
  return false;
}

long ProcessId() { return static_cast<long>(::getpid()); }

bool ProcessAlive(long pid) {
  // kill with 0 or a negative pid targets process groups, so such pids are reported alive without
  // asking.
  if (pid <= 0) return true;
  // EPERM means the process exists but belongs to another user, so only ESRCH counts as gone.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

bool SyncFile(std::FILE* file) { return ::fsync(::fileno(file)) == 0; }

void SyncFolder(const std::string& folder) {
  // An empty folder means the current one.
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

std::string FolderWriteProblem(const std::string& folder) {
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return "";
}

std::vector<OpenSocket> OpenSockets() {
  std::vector<OpenSocket> out;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return out;
  // The listing's own descriptor appears in it and is skipped.
  const int own = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(e->d_name, &end, 10);
    // Skips '.', '..' and any name that is not wholly a number.
    if (end == e->d_name || *end != '\0' || fd == own) continue;
    struct stat sb {};
    // The socket's inode is its identity, so ShutDownSocket can tell whether the number was
    // reused.
    if (::fstat(static_cast<int>(fd), &sb) == 0 && S_ISSOCK(sb.st_mode))
      out.push_back({fd, static_cast<unsigned long long>(sb.st_ino)});
  }
  ::closedir(dir);
  return out;
}

void ShutDownSocket(const OpenSocket& socket) {
  if (socket.handle < 0) return;
  const int fd = static_cast<int>(socket.handle);
  struct stat sb {};
  // A closed descriptor reused by another file or socket fails one of these checks and is left
  // untouched.
  if (::fstat(fd, &sb) != 0 || !S_ISSOCK(sb.st_mode) || static_cast<unsigned long long>(sb.st_ino) != socket.id) return;
  ::shutdown(fd, SHUT_RDWR);
}

}  // namespace vz::os
