// Stop requests that the program makes itself; the system's (signals, console events) are
// each platform's (stop_request_posix_test, stop_request_windows_test).
#include "platform/basic/stop_request.h"

#include <gtest/gtest.h>

namespace vz {
namespace {

struct StopScope {
  StopScope() { ClearStopRequest(); }
  ~StopScope() {
    RemoveStopHandlers();
    ClearStopRequest();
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

}  // namespace
}  // namespace vz
