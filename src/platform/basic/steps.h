// The step runner: how a routine that handles its own errors runs its body.
//
// The body is a list of steps run in order. When a step raises vz::Error, the routine's
// handler is asked; its answer decides:
//   4 (Retry)  the failed step runs again from its beginning;
//   5 (Ignore) the run goes on with the step after the failed one;
//   any other  the routine is left (RunSteps returns Outcome::Left).
// A step may also jump: return Goto(i) to continue at step i (for "go to the last step"),
// or Return() to leave the routine normally. An allocation failure (std::bad_alloc) is
// the runtime's error 7, "Out of memory", and goes to the handler like any other; other
// exceptions pass through.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <new>
#include <optional>
#include <vector>

#include "platform/basic/error.h"

namespace vz {

class StepResult {
 public:
  static StepResult Next() { return StepResult(kNext, 0); }
  static StepResult Goto(std::size_t index) { return StepResult(kGoto, index); }
  static StepResult Return() { return StepResult(kReturn, 0); }
  bool IsNext() const { return kind_ == kNext; }
  bool IsGoto() const { return kind_ == kGoto; }
  bool IsReturn() const { return kind_ == kReturn; }
  std::size_t Target() const { return target_; }

 private:
  enum Kind { kNext, kGoto, kReturn };
  StepResult(Kind k, std::size_t t) : kind_(k), target_(t) {}
  Kind kind_;
  std::size_t target_;
};

using Step = std::function<StepResult()>;
using ErrorHandler = std::function<int(const Error&)>;

enum class Outcome {
  Completed,  // ran past the last step, or a step returned Return()
  Left,       // the handler answered neither 4 nor 5
};

// Wraps a step that has no jump of its own.
template <typename F>
Step Do(F&& f) {
  return [fn = std::forward<F>(f)]() mutable {
    fn();
    return StepResult::Next();
  };
}

Outcome RunSteps(const std::vector<Step>& steps, const ErrorHandler& handler);

// A step list that works on an object it is handed (the row in hand): built once, then run
// on one object after another. Same policy as RunSteps.
template <typename T>
using StepOn = std::function<StepResult(T&)>;

template <typename T, typename F>
StepOn<T> DoOn(F&& f) {
  return [fn = std::forward<F>(f)](T& on) mutable {
    fn(on);
    return StepResult::Next();
  };
}

namespace detail {
// The runner's loop: `call(i)` runs step i.
template <typename Call>
Outcome RunStepLoop(std::size_t count, Call&& call, const ErrorHandler& handler) {
  std::size_t i = 0;
  while (i < count) {
    StepResult r = StepResult::Next();
    std::optional<Error> failure;
    try {
      r = call(i);
    } catch (const Error& e) {
      failure = e;
    } catch (const std::bad_alloc&) {
      // Memory ran out inside the step (what it held is freed by now): one of the
      // runtime's errors, so the routine's handler decides as for any other.
      failure = Error(err::kOutOfMemory, "Out of memory", "velk2zot");
    }
    if (failure) {
      const int answer = handler(*failure);
      if (answer == 4) continue;  // rerun the same step
      if (answer == 5) {
        ++i;
        continue;
      }
      return Outcome::Left;
    }
    if (r.IsReturn()) return Outcome::Completed;
    i = r.IsGoto() ? r.Target() : i + 1;
  }
  return Outcome::Completed;
}
}  // namespace detail

template <typename T>
Outcome RunSteps(const std::vector<StepOn<T>>& steps, T& on, const ErrorHandler& handler) {
  return detail::RunStepLoop(steps.size(), [&](std::size_t i) { return steps[i](on); }, handler);
}

// Runs one action under the same policy as a one-step routine: true when it finished
// (or was ignored), false when the handler left.
bool RunStep(const std::function<void()>& action, const ErrorHandler& handler);

}  // namespace vz
