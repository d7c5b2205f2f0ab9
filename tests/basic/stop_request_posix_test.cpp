// Stop requests on POSIX: a first signal asks, the program reads who asked; a second signal
// ends the process at once with its last words.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/basic/stop_request.h"

namespace vz {
namespace {

struct StopScope {
  StopScope() { ClearStopRequest(); }
  ~StopScope() {
    ClearStopRequest();
    RemoveStopHandlers();
  }
};

TEST(StopRequest, TheFirstSignalOfEachKindAsksAndIsNamed) {
  for (const auto& [signal, name] : {std::pair{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}}) {
    StopScope scope;
    InstallStopHandlers("adiós");
    EXPECT_FALSE(StopRequested());
    ::raise(signal);
    EXPECT_TRUE(StopRequested());
    EXPECT_EQ(StopSignalName(), name);
  }
}

// The handler wakes a thread waiting for the request (through its pipe).
TEST(StopRequest, ASignalWakesAWaitingThread) {
  StopScope scope;
  InstallStopHandlers("adiós");
  bool woken = false;
  std::thread waiter([&woken] { woken = WaitForStopRequest(std::chrono::seconds(30)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto start = std::chrono::steady_clock::now();
  ::kill(::getpid(), SIGTERM);
  waiter.join();
  EXPECT_TRUE(woken);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(StopRequestDeathTest, ASecondSignalEndsAtOnceWithCodeOne) {
  EXPECT_EXIT(
      {
        InstallStopHandlers("velk2zot-batch: segunda señal");
        ::raise(SIGTERM);
        ::raise(SIGINT);
        std::_Exit(0);  // not reached
      },
      ::testing::ExitedWithCode(1), "segunda señal");
}

// A run that ends after a stop takes its handlers down on the way out; a second Ctrl+C that
// lands just then still ends it with code 1, not by SIGINT's default action.
TEST(StopRequestDeathTest, ASecondSignalOnTheWayOutStillEndsWithCodeOne) {
  EXPECT_EXIT(
      {
        InstallStopHandlers("velk2zot-batch: segunda señal");
        ::raise(SIGINT);
        RemoveStopHandlers();
        ::raise(SIGINT);
        std::_Exit(0);  // not reached
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace vz
