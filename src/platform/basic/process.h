// What the running process knows about itself: its folder, its command line, the clock,
// and the few file operations the system needs (existence test, appending a line).
//
// ProgramFolder() is where the INI file, the error log and the lookup files live: the
// folder named by SetProgramFolder() (the --app-dir option), else the one named by the
// environment variable VELK2ZOT_APPDIR when it is set and not empty, else the folder of
// the executable (from /proc/self/exe). It never ends with a separator; the root folder
// reads as "". Callers add the separator (VelkUtil::AgregarBarra).
//
// CommandLineText() is the program's arguments after the program name joined by one
// blank, as main() stored them with SetCommandLineText(); "" until then.
//
// Now() is the local date and time to the second, unless a test installed its own clock.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/basic/variant.h"

namespace vz {

std::string ProgramFolder();
// An empty `dir` removes the override. Trailing separators are dropped.
void SetProgramFolder(std::string dir);
// The folder SetProgramFolder() named (without trailing separators, "" for the root),
// nullopt when none is set.
std::optional<std::string> ProgramFolderOverride();

std::string CommandLineText();
void SetCommandLineText(std::string text);
// Joins argv[1..argc-1] with one blank between arguments.
std::string JoinArguments(int argc, const char* const* argv);

// The separator of folder names on this platform: "/".
const std::string& PathSeparator();

// True when `path` names an ordinary file (not a folder); follows symbolic links.
bool FileExists(const std::string& path);

// Appends `line` and CR LF to the file, creating it when missing. Returns false, and
// raises nothing, when the file cannot be opened or written.
bool AppendLine(const std::string& path, const std::string& line) noexcept;

Date Now();
// Replaces the clock of Now(); an empty function restores the system clock.
void SetClockForTests(std::function<Date()> clock);

}  // namespace vz
