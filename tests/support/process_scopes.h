// Test scopes for the process-wide facts of platform/basic/process.h: each sets one
// fact for its lifetime and restores the default after.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/basic/os.h"
#include "platform/basic/process.h"

namespace vz::test {

// ProgramFolder() is `dir` while the scope lives; the previous override (or none) after.
class ProgramFolderScope {
 public:
  explicit ProgramFolderScope(const std::string& dir) : previous_(ProgramFolderOverride()) {
    SetProgramFolder(dir);
  }
  ~ProgramFolderScope() {
    // "/" restores a root override, "" restores no override.
    SetProgramFolder(previous_ ? (previous_->empty() ? "/" : *previous_) : "");
  }
  ProgramFolderScope(const ProgramFolderScope&) = delete;
  ProgramFolderScope& operator=(const ProgramFolderScope&) = delete;

 private:
  std::optional<std::string> previous_;
};

// The environment variable `name` is `value` while the scope lives (nullptr or "": the
// variable is removed); its previous value (or its absence) after.
class EnvScope {
 public:
  EnvScope(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    os::SetEnv(name_, value ? value : "");
  }
  ~EnvScope() { os::SetEnv(name_, previous_.value_or("")); }
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// Now() is the fixed `when` while the scope lives.
class ClockScope {
 public:
  explicit ClockScope(Date when) {
    SetClockForTests([when] { return when; });
  }
  ~ClockScope() { SetClockForTests({}); }
  ClockScope(const ClockScope&) = delete;
  ClockScope& operator=(const ClockScope&) = delete;
};

}  // namespace vz::test
