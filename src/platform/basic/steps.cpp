/*
 * Runs a plain step list, or a single action wrapped as one step, through detail::RunStepLoop and
 * its Retry, Ignore or leave policy.
 */
#include "platform/basic/steps.h"

namespace vz {

Outcome RunSteps(const std::vector<Step>& steps, const ErrorHandler& handler) {
  return detail::RunStepLoop(steps.size(), [&](std::size_t i) { return steps[i](); }, handler);
}

bool RunStep(const std::function<void()>& action, const ErrorHandler& handler) {
  return RunSteps({Do(action)}, handler) == Outcome::Completed;
}

}  // namespace vz
