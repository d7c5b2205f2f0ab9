#include "platform/basic/steps.h"

namespace vz {

Outcome RunSteps(const std::vector<Step>& steps, const ErrorHandler& handler) {
  std::size_t i = 0;
  while (i < steps.size()) {
    StepResult r = StepResult::Next();
    try {
      r = steps[i]();
    } catch (const Error& e) {
      const int answer = handler(e);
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

bool RunStep(const std::function<void()>& action, const ErrorHandler& handler) {
  return RunSteps({Do(action)}, handler) == Outcome::Completed;
}

}  // namespace vz
