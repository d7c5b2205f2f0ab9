// Stop requests that the program makes itself; the system's (signals, console events) are
// each platform's (stop_request_posix_test, stop_request_windows_test).
#include "platform/basic/stop_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vz {
namespace {

struct StopScope {
  StopScope() { ClearStopRequest(); }
  ~StopScope() {
    ClearStopRequest();
    RemoveStopHandlers();
  }
};

TEST(StopRequest, TheProgramMayAskWithoutASignal) {
  StopScope scope;
  RequestStop();
  EXPECT_TRUE(StopRequested());
  EXPECT_EQ(StopSignalName(), "");
  ClearStopRequest();
  EXPECT_FALSE(StopRequested());
}

// A watching thread waits for a request and wakes as soon as one comes.
TEST(StopRequest, AWaitEndsWithTheRequest) {
  StopScope scope;
  using Clock = std::chrono::steady_clock;
  Clock::time_point start = Clock::now();
  EXPECT_FALSE(WaitForStopRequest(std::chrono::milliseconds(50)));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(40));
  std::thread asker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    RequestStop();
  });
  start = Clock::now();
  EXPECT_TRUE(WaitForStopRequest(std::chrono::seconds(20)));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  asker.join();
  EXPECT_TRUE(WaitForStopRequest(std::chrono::seconds(20)));  // still pending: at once
  ClearStopRequest();
  EXPECT_FALSE(WaitForStopRequest(std::chrono::milliseconds(10)));
}

}  // namespace
}  // namespace vz
