// The few things the operating system answers differently on Linux and on Windows, each
// behind one small function. os_posix.cpp and os_windows.cpp implement them; the build
// compiles the one of its platform, so callers never test the platform themselves.
//
// Text in and out is UTF-8 on both platforms (Windows' wide-character answers are
// converted). No function raises.
#pragma once

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace vz::os {

// The separator that the system writes between folder names: '/' on Linux, '\\' on
// Windows. IsPathSeparator() also takes '/' on Windows, which accepts both.
char PathSeparator();
bool IsPathSeparator(char c);

// True when `path` does not depend on the current folder: "/..." on Linux; on Windows a
// drive letter with a separator ("C:\..."), a UNC name ("\\server\...") or a path from the
// current drive's root ("\...").
bool IsAbsolutePath(const std::string& path);

// Full path of the running program's executable; "" when the system does not say.
std::string ExecutablePath();

// The broken-down local time of `t` (localtime_r, localtime_s).
std::tm LocalTime(std::time_t t);

// The computer's name as the system reports it; "" when unknown.
std::string HostName();

// The login name of the user running the program; "" when none is known. POSIX: the
// session's login name, else USER or LOGNAME, else the account of the effective user id.
// Windows: the account name of the process (GetUserNameW), else USERNAME.
std::string LoginName();

// True when standard input / standard error is a terminal (a console on Windows).
bool StdinIsTerminal();
bool StderrIsTerminal();

// When standard input is a terminal, stops it from echoing what is typed and returns the
// function that restores it; otherwise returns an empty function.
std::function<void()> HideTerminalInput();

// Puts the terminal back as HideTerminalInput() found it, when its echo is off now; safe
// in a signal handler (tcsetattr; SetConsoleMode), for a process that ends from one.
void RestoreTerminalNow();

// Waits until standard input has something to read (a line, or its end) and returns true;
// returns false as soon as `stopped()` (asked every tenth of a second) says so. True at
// once where the system cannot wait on the input.
bool WaitForInput(const std::function<bool()>& stopped);

// Makes the calling thread's C character conversions UTF-8 (uselocale with "C.UTF-8") and
// returns the function that restores the thread's previous locale; an empty function where
// nothing was switched (no such locale; Windows, whose ODBC driver manager takes UTF-16).
std::function<void()> UseUtf8CharacterLocale();

// Sets the environment variable `name` to `value`; an empty `value` removes it.
void SetEnv(const std::string& name, const std::string& value);

// Keeps the process's memory (which holds passwords) out of core dumps and away from
// other processes of the same user: on Linux the process becomes non-dumpable
// (prctl PR_SET_DUMPABLE 0: no core file, no ptrace, /proc/PID/ files are root's) and its
// core size limit 0; on Windows nothing (no core files there).
void ForbidCoreDumps();

// Prepares the console of a command-line program: on Windows its output code page becomes
// UTF-8 (the program writes UTF-8, Spanish texts included) and the input's too; elsewhere
// nothing (terminals take UTF-8 as it is).
void PrepareConsole();

// Renames `from` to `to`, replacing `to` when it exists, in one step where the file system
// allows it (rename(2); MoveFileExW with MOVEFILE_REPLACE_EXISTING). False, with the
// system's reason in `why`, when it fails.
bool RenameReplacing(const std::string& from, const std::string& to, std::string* why = nullptr);

// The running process's id (getpid, GetCurrentProcessId).
long ProcessId();

// False when no process of id `pid` runs on this computer now (kill(pid, 0) answers
// ESRCH; OpenProcess finds none, or one that has ended); true otherwise, also when the
// system does not say.
bool ProcessAlive(long pid);

// Sends what `file` holds (its C buffer already flushed) to the disk: fsync(2),
// FlushFileBuffers. False, with errno set on POSIX, when the system refuses.
bool SyncFile(std::FILE* file);

// Sends a folder's entries to the disk (a rename in it survives a power cut): fsync(2) of
// the folder on POSIX; nothing on Windows, where MoveFileExW's write-through does it.
void SyncFolder(const std::string& folder);

// "" when this process may create files in the existing folder `folder`, else the system's
// reason (access(2) with W_OK | X_OK on POSIX; on Windows, where access lists decide, a
// file created there and removed).
std::string FolderWriteProblem(const std::string& folder);

// A socket the process holds: its descriptor and the system's identity of the socket, so
// that a descriptor closed and given to another file meanwhile is told apart.
struct OpenSocket {
  long long handle = -1;
  unsigned long long id = 0;
  bool operator==(const OpenSocket&) const = default;
};
// The sockets the process holds now (Linux: from /proc/self/fd); none where the system
// does not say (Windows).
std::vector<OpenSocket> OpenSockets();
// Shuts both directions of `socket` down when its descriptor still holds that very socket:
// a call blocked on it in another thread returns at once. Safe from any thread.
void ShutDownSocket(const OpenSocket& socket);

}  // namespace vz::os
