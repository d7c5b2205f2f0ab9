// What the running process knows about itself: its program folder (program_folder.h),
// its command line, the clock, and the few file operations the system needs (existence
// test, appending a line).
//
// CommandLineText() is the program's arguments after the program name joined by one
// blank, as main() stored them with SetCommandLineText(); "" until then.
//
// Now() is the local date and time to the second, unless a test installed its own clock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/basic/program_folder.h"
#include "platform/basic/variant.h"

namespace vz {

std::string CommandLineText();
void SetCommandLineText(std::string text);
// Joins argv[1..argc-1] with one blank between arguments.
std::string JoinArguments(int argc, const char* const* argv);

// The separator of folder names on this platform: "/" on Linux, "\\" on Windows.
const std::string& PathSeparator();

// True when `path` names an ordinary file (not a folder); follows symbolic links.
bool FileExists(const std::string& path);

// Appends `line` as one line (its line breaks become " | ", text::OneLine) and CR LF to
// the file, creating it when missing: one call is always one line of the file, written in
// one write. The file is never opened through a link and is written only when it is a
// regular file of the user running the program (AppendToOwnFile, new_file.h). Returns
// false, and raises nothing, when the file cannot be opened or written or is not such a
// file.
bool AppendLine(const std::string& path, const std::string& line) noexcept;

// A log (QMERR.LOG) stays bounded: once it holds kLogMaxBytes or more, the next line
// starts a new file and the full one becomes "<path>.1", replacing the older one there.
// The two files never hold much more than twice this.
constexpr std::uintmax_t kLogMaxBytes = std::uintmax_t{1} << 20;
// AppendLine for such a log.
bool AppendLogLine(const std::string& path, const std::string& line) noexcept;

Date Now();
// Replaces the clock of Now(); an empty function restores the system clock.
void SetClockForTests(std::function<Date()> clock);

}  // namespace vz
