// The step runner: the handler's answer decides between retry (4), ignore (5) and leaving
// the routine; steps may jump with Goto or leave normally with Return.
#include "platform/basic/steps.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace vz {
namespace {

// A routine of four steps that records which ran; step 1 fails `failures` times.
struct Trace {
  // Each step appends its digit before it can throw, so a failed attempt of step 1 still shows as
  // a '1' and the whole order of runs can be checked as one string.
  std::string ran;
  // How many more times step 1 throws before it succeeds; each throw takes one off, so 2 gives two
  // failures and then a success.
  int failures = 0;
  // Counts the handler's calls, so a test can check how many failures reached the handler.
  int asked = 0;

  // Builds a fresh list on each call, with every step bound to this Trace, which must outlive the
  // RunSteps call that uses it; Do wraps actions that return nothing.
  std::vector<Step> Steps() {
    return {
        Do([this] { ran += '0'; }),
        Do([this] {
          ran += '1';
          if (failures > 0) {
            --failures;
            throw Error(err::kOverflow, "Overflow");
          }
        }),
        Do([this] { ran += '2'; }),
        Do([this] { ran += '3'; }),
    };
  }
  // A handler that gives the same answer for every failure, counting each call and checking that
  // the error is step 1's overflow.
  ErrorHandler Answer(int answer) {
    return [this, answer](const Error& e) {
      ++asked;
      EXPECT_EQ(e.Number(), err::kOverflow);
      return answer;
    };
  }
};

// Answer 3 would leave the routine if asked, so a Completed result here also shows that the
// handler was never consulted.
TEST(RunSteps, RunsEveryStepWhenNothingFails) {
  Trace t;
  EXPECT_EQ(RunSteps(t.Steps(), t.Answer(3)), Outcome::Completed);
  EXPECT_EQ(t.ran, "0123");
  EXPECT_EQ(t.asked, 0);
}

// Trace with retry: step 1 fails, runs again, fails, runs again and succeeds, so it runs three
// times ("011123") after two questions.
TEST(RunSteps, RetryRunsTheFailedStepAgain) {
  Trace t;
  t.failures = 2;
  EXPECT_EQ(RunSteps(t.Steps(), t.Answer(4)), Outcome::Completed);
  EXPECT_EQ(t.ran, "011123");
  EXPECT_EQ(t.asked, 2);
}

// With a hundred failures pending, only one is used: ignore skips step 1 instead of rerunning it,
// so the run goes on to 2 and 3 after one question.
TEST(RunSteps, IgnoreGoesOnWithTheNextStep) {
  Trace t;
  t.failures = 100;
  EXPECT_EQ(RunSteps(t.Steps(), t.Answer(5)), Outcome::Completed);
  EXPECT_EQ(t.ran, "0123");
  EXPECT_EQ(t.asked, 1);
}

// Answers other than 4 and 5 all end the run at the failed step with Left; steps 2 and 3 never
// run.
TEST(RunSteps, AnyOtherAnswerLeavesTheRoutine) {
  for (int answer : {0, 1, 2, 3, 6, 7}) {
    SCOPED_TRACE(answer);
    Trace t;
    t.failures = 1;
    EXPECT_EQ(RunSteps(t.Steps(), t.Answer(answer)), Outcome::Left);
    EXPECT_EQ(t.ran, "01");
    EXPECT_EQ(t.asked, 1);
  }
}

// Goto indexes are zero-based. Trace: 0 jumps to step 2 ("02"), whose size 2 < 4 jumps back to
// step 1 ("021"), Next goes to step 2 again ("0212"), and size 4 gives Return, so step 3 never
// runs.
TEST(RunSteps, GotoJumpsAndReturnLeavesNormally) {
  std::string ran;
  const std::vector<Step> steps = {
      [&] { ran += '0'; return StepResult::Goto(2); },
      [&] { ran += '1'; return StepResult::Next(); },
      [&] { ran += '2'; return ran.size() < 4 ? StepResult::Goto(1) : StepResult::Return(); },
      [&] { ran += '3'; return StepResult::Next(); },
  };
  EXPECT_EQ(RunSteps(steps, [](const Error&) { return 3; }), Outcome::Completed);
  EXPECT_EQ(ran, "0212");
}

// Jumping beyond the last step (index 5 in a two-step list) ends the run as Completed, with step 1
// skipped.
TEST(RunSteps, GotoPastTheLastStepCompletes) {
  std::string ran;
  const std::vector<Step> steps = {
      [&] { ran += '0'; return StepResult::Goto(5); },
      [&] { ran += '1'; return StepResult::Next(); },
  };
  EXPECT_EQ(RunSteps(steps, [](const Error&) { return 3; }), Outcome::Completed);
  EXPECT_EQ(ran, "0");
}

// A step whose allocation fails (a value too large for memory) is one failed step: the
// handler hears error 7 and decides, and the routine goes on after an Ignore.
TEST(RunSteps, AnAllocationFailureIsErrorSevenForTheHandler) {
  std::string ran;
  int number = 0;
  const std::vector<Step> steps = {
      Do([&] { ran += '0'; }),
      Do([&] {
        ran += '1';
        // std::bad_alloc becomes an Error numbered err::kOutOfMemory for the handler; answer 5
        // then goes on to step 2.
        throw std::bad_alloc();
      }),
      Do([&] { ran += '2'; }),
  };
  EXPECT_EQ(RunSteps(steps, [&](const Error& e) { number = e.Number(); return 5; }), Outcome::Completed);
  EXPECT_EQ(ran, "012");
  EXPECT_EQ(number, err::kOutOfMemory);
}

// A std::logic_error is not turned into an Error: it leaves RunSteps as it is, and the handler
// never hears of it.
TEST(RunSteps, OtherExceptionsPassThrough) {
  bool asked = false;
  const std::vector<Step> steps = {Do([] { throw std::logic_error("bug"); })};
  EXPECT_THROW(RunSteps(steps, [&](const Error&) { asked = true; return 5; }), std::logic_error);
  EXPECT_FALSE(asked);
}

// One list, built once, run on one object after another: each run sees only its own.
TEST(RunSteps, AListOnAnObjectWorksOnTheObjectItIsHanded) {
  struct Row {
    std::string ran;
    bool fail = false;
  };
  // StepOn steps get the object by reference on each run; the plain third step returns Return,
  // ending the routine as Completed before 'd'.
  const std::vector<StepOn<Row>> steps = {
      DoOn<Row>([](Row& r) { r.ran += 'a'; }),
      DoOn<Row>([](Row& r) {
        r.ran += 'b';
        if (r.fail) throw Error(err::kOverflow, "Overflow");
      }),
      [](Row& r) {
        r.ran += 'c';
        return StepResult::Return();
      },
      DoOn<Row>([](Row& r) { r.ran += 'd'; }),
  };
  // Only second and third fail in step 'b'; first never fails, so its answer 2 is never asked for.
  Row first, second{"", true}, third{"", true};
  EXPECT_EQ(RunSteps(steps, first, [](const Error&) { return 2; }), Outcome::Completed);
  EXPECT_EQ(RunSteps(steps, second, [](const Error&) { return 5; }), Outcome::Completed);
  EXPECT_EQ(RunSteps(steps, third, [](const Error&) { return 3; }), Outcome::Left);
  EXPECT_EQ(first.ran, "abc");
  EXPECT_EQ(second.ran, "abc");
  EXPECT_EQ(third.ran, "ab");
}

TEST(RunStep, ReportsWhetherTheActionFinished) {
  struct Case {
    int answer;
    bool finished;
    int runs;
  };
  // Retry reruns the action, which succeeds on its second run (finished, 2 runs); ignore counts as
  // finished with one run; answer 2 leaves, so RunStep returns false.
  for (const Case c : {Case{4, true, 2}, Case{5, true, 1}, Case{2, false, 1}}) {
    SCOPED_TRACE(c.answer);
    int runs = 0;
    const bool finished = RunStep(
        [&] {
          if (++runs == 1) throw Error(err::kInvalidCall, "Invalid procedure call or argument");
        },
        [&](const Error&) { return c.answer; });
    EXPECT_EQ(finished, c.finished);
    EXPECT_EQ(runs, c.runs);
  }
}

}  // namespace
}  // namespace vz
