// Runs a program as a child process for the tests: arguments and extra environment in, exit
// code and both output streams out. The child's standard input is the null device (so never
// a terminal); its output streams go to files that are read back when it has ended. On
// Windows, whose C runtime ends the lines of text streams with CR LF, each CR LF read back
// becomes LF, so tests compare the same texts on both platforms.
// child_process_posix.cpp (posix_spawn) and child_process_windows.cpp (CreateProcessW)
// implement it.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vz::test {

struct ChildOutcome {
  int code = -1;  // the exit code; on Linux 128 + the signal for a child killed by one
  std::string out;
  std::string err;
};

// Runs `program` with `args` (UTF-8, passed as they are, one argument each) and waits for
// it. The child gets the caller's environment less every variable whose name begins with
// `dropPrefix` (when not empty), plus `env`. Fails the test when the program cannot start.
ChildOutcome RunChild(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env = {}, const std::string& dropPrefix = "");

}  // namespace vz::test
