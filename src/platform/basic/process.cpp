/*
 * Holds process-wide state, the stored command line and an optional test clock, plus small
 * helpers; AppendLogLine turns a full log over and then hands the line to AppendLine.
 */
#include "platform/basic/process.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/basic/new_file.h"
#include "platform/basic/os.h"
#include "platform/basic/text.h"

namespace vz {

namespace {

std::string g_commandLine;
std::function<Date()> g_clock;

}  // namespace

std::string CommandLineText() { return g_commandLine; }

void SetCommandLineText(std::string text) { g_commandLine = std::move(text); }

std::string JoinArguments(int argc, const char* const* argv) {
  std::string text;
  // Starts at 1 to skip the program name, so an argc of 1 or less gives an empty text.
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

const std::string& PathSeparator() {
  static const std::string separator(1, os::PathSeparator());
  return separator;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  // The error_code overload never throws, so a path that cannot be examined reads as false.
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool AppendLine(const std::string& path, const std::string& line) noexcept {
  try {
    return AppendToOwnFile(path, text::OneLine(line) + "\r\n");
  } catch (...) {
    return false;
  }
}

bool AppendLogLine(const std::string& path, const std::string& line) noexcept {
  try {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // A missing file sets ec and skips the turn-over; a file of 1048576 bytes becomes path.1
    // before the line starts a new one.
    if (!ec && size >= kLogMaxBytes) os::RenameReplacing(path, path + ".1");
  } catch (...) {
    // A log that cannot be turned over keeps growing rather than losing the line.
  }
  return AppendLine(path, line);
}

Date Now() {
  if (g_clock) return g_clock();
  const std::tm local = os::LocalTime(std::time(nullptr));
  // std::tm counts years from 1900 and months from 0.
  return Date::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min, local.tm_sec);
}

void SetClockForTests(std::function<Date()> clock) { g_clock = std::move(clock); }

}  // namespace vz
