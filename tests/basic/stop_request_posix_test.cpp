// Stop requests on POSIX: a first signal asks, the program reads who asked; a second signal
// ends the process at once with its last words.
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/basic/stop_request.h"

namespace vz {
namespace {

struct StopScope {
  StopScope() { ClearStopRequest(); }
  ~StopScope() {
    RemoveStopHandlers();
    ClearStopRequest();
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

}  // namespace
}  // namespace vz
