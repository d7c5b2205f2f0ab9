// Runs the built velk2zot-batch as a subprocess for the tests of tests/cli: arguments and
// extra environment in, exit code and both output streams out. The child gets no standard
// input (so never a terminal) and none of the caller's VELK2ZOT_ variables unless given.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "support/fixtures.h"

extern char** environ;

namespace vz::test {

struct BatchOutcome {
  int code = -1;
  std::string out;
  std::string err;
};

inline BatchOutcome RunBatchProgram(const std::vector<std::string>& args,
                                    const std::map<std::string, std::string>& env = {}) {
  TempDir io;
  const std::string outPath = io.File("stdout"), errPath = io.File("stderr");
  std::vector<std::string> argv{VZ_BATCH_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envv;
  for (char** e = environ; *e; ++e) {
    if (std::string(*e).rfind("VELK2ZOT_", 0) != 0) envv.emplace_back(*e);
  }
  for (const auto& [k, v] : env) envv.push_back(k + "=" + v);
  auto pointers = [](std::vector<std::string>& v) {
    std::vector<char*> p;
    for (std::string& s : v) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
  };
  std::vector<char*> argp = pointers(argv), envp = pointers(envv);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  BatchOutcome outcome;
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << argp[0];
    return outcome;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.out = ReadFile(outPath);
  outcome.err = ReadFile(errPath);
  return outcome;
}

}  // namespace vz::test
