// The Windows side of os.h. Windows answers in UTF-16; every text is converted to UTF-8.
#include <io.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/basic/os.h"
#include "platform/basic/windows_text.h"

namespace vz::os {

namespace {

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

char PathSeparator() { return '\\'; }
bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAbsolutePath(const std::string& path) {
  if (!path.empty() && IsPathSeparator(path[0])) return true;
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         IsPathSeparator(path[2]);
}

std::string ExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return "";
    if (n < buffer.size()) return ToUtf8(buffer.data(), static_cast<int>(n));
    buffer.resize(buffer.size() * 2);
  }
}

std::tm LocalTime(std::time_t t) {
  std::tm local{};
  localtime_s(&local, &t);
  return local;
}

std::string HostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) return "";
  return ToUtf8(name, static_cast<int>(size));
}

std::string LoginName() {
  wchar_t name[257] = {};
  DWORD size = 257;
  if (GetUserNameW(name, &size) && size > 1) return ToUtf8(name, static_cast<int>(size - 1));
  return EnvironmentVariable(L"USERNAME");
}

bool StdinIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }
bool StderrIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

namespace {

// The console's input mode while its echo is off, for RestoreTerminalNow().
std::atomic<DWORD> g_savedMode{0};
std::atomic<bool> g_terminalHidden{false};

}  // namespace

std::function<void()> HideTerminalInput() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved = 0;
  if (!GetConsoleMode(input, &saved)) return {};
  g_savedMode = saved;
  g_terminalHidden = true;
  if (!SetConsoleMode(input, saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT))) {
    g_terminalHidden = false;
    return {};
  }
  return [input, saved] {
    g_terminalHidden = false;
    SetConsoleMode(input, saved);
  };
}

void RestoreTerminalNow() {
  if (g_terminalHidden) SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), g_savedMode);
}

bool WaitForInput(const std::function<bool()>& stopped) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) return true;  // not a console: the read decides
  for (;;) {
    if (stopped && stopped()) return false;
    // Signalled by any console event (a key, a focus change): the read then waits for
    // the line, as it would have anyway.
    if (WaitForSingleObject(input, 100) != WAIT_TIMEOUT) return true;
  }
}

std::function<void()> UseUtf8CharacterLocale() { return {}; }

void ForbidCoreDumps() {}

void SetEnv(const std::string& name, const std::string& value) {
  // _wputenv_s keeps the C runtime's copy (std::getenv) and the process's in step; an
  // empty value removes the variable.
  _wputenv_s(ToWide(name).c_str(), ToWide(value).c_str());
}

void PrepareConsole() {
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
  // The live progress line clears itself with an ANSI sequence (ESC [ K), which the
  // console interprets only in virtual-terminal mode.
  for (const DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE h = GetStdHandle(which);
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode)) SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

bool RenameReplacing(const std::string& from, const std::string& to, std::string* why) {
  if (MoveFileExW(ToWide(from).c_str(), ToWide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  if (why) *why = SystemMessage(GetLastError());
  return false;
}

long ProcessId() { return static_cast<long>(GetCurrentProcessId()); }

bool ProcessAlive(long pid) {
  if (pid <= 0) return true;
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  CloseHandle(process);
  return !ended;
}

bool SyncFile(std::FILE* file) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return h != INVALID_HANDLE_VALUE && FlushFileBuffers(h) != 0;
}

void SyncFolder(const std::string&) {}

std::string FolderWriteProblem(const std::string& folder) {
  wchar_t probe[MAX_PATH + 1] = {};
  if (GetTempFileNameW(ToWide(folder.empty() ? "." : folder).c_str(), L"v2z", 0, probe) == 0) {
    return SystemMessage(GetLastError());
  }
  DeleteFileW(probe);
  return "";
}

std::vector<OpenSocket> OpenSockets() { return {}; }

void ShutDownSocket(const OpenSocket&) {}

}  // namespace vz::os
