// Runs the built velk2zot-batch as a subprocess for the tests of tests/cli: arguments and
// extra environment in, exit code and both output streams out. The child gets no standard
// input (so never a terminal) and none of the caller's VELK2ZOT_ variables unless given.
//
// StartBatchProgram() starts it and returns at once (to signal it, or to run two at
// once); WaitBatchProgram() waits for its end. With `asNobody`, a test running as root
// runs the child as the user "nobody" (uid and gid 65534), so that file permissions
// bind it as they bind an operator; as any other user the option changes nothing.
//
// On Windows (the tests under Wine) only RunBatchProgram() exists, through RunChild(): the
// tests that start a run and signal it, or run it as another user, are Linux's
// (tests/cli/unattended_test.cpp, postgres_unattended_test.cpp).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/fixtures.h"

#ifdef _WIN32

namespace vz::test {

using BatchOutcome = ChildOutcome;

inline BatchOutcome RunBatchProgram(const std::vector<std::string>& args,
                                    const std::map<std::string, std::string>& env = {}) {
  return RunChild(VZ_BATCH_BINARY, args, env, "VELK2ZOT_");
}

}  // namespace vz::test

#else

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vz::test {

using BatchOutcome = ChildOutcome;

struct BatchProcess {
  pid_t pid = -1;
  std::shared_ptr<TempDir> io;
  std::string outPath, errPath;
};

inline BatchProcess StartBatchProgram(const std::vector<std::string>& args,
                                      const std::map<std::string, std::string>& env = {}, bool asNobody = false) {
  BatchProcess p;
  p.io = std::make_shared<TempDir>();
  p.outPath = p.io->File("stdout");
  p.errPath = p.io->File("stderr");
  std::vector<std::string> argv{VZ_BATCH_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envv;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("VELK2ZOT_", 0) == 0 || env.count(entry.substr(0, entry.find('='))) > 0) continue;
    envv.push_back(entry);
  }
  for (const auto& [k, v] : env) envv.push_back(k + "=" + v);  // they replace the inherited ones
  auto pointers = [](std::vector<std::string>& v) {
    std::vector<char*> ptrs;
    for (std::string& s : v) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
    return ptrs;
  };
  std::vector<char*> argp = pointers(argv), envp = pointers(envv);
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = ::open(p.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = ::open(p.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const bool dropToNobody = asNobody && ::geteuid() == 0;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (dropToNobody && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
    ::execve(argp[0], argp.data(), envp.data());
    ::_exit(127);
  }
  ::close(in);
  ::close(out);
  ::close(err);
  if (pid < 0) ADD_FAILURE() << "cannot start " << argp[0];
  p.pid = pid;
  return p;
}

inline BatchOutcome WaitBatchProgram(BatchProcess& p) {
  BatchOutcome outcome;
  if (p.pid <= 0) return outcome;
  int status = 0;
  ::waitpid(p.pid, &status, 0);
  p.pid = -1;
  outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.out = ReadFile(p.outPath);
  outcome.err = ReadFile(p.errPath);
  return outcome;
}

inline BatchOutcome RunBatchProgram(const std::vector<std::string>& args,
                                    const std::map<std::string, std::string>& env = {}, bool asNobody = false) {
  BatchProcess p = StartBatchProgram(args, env, asNobody);
  return WaitBatchProgram(p);
}

}  // namespace vz::test

#endif
