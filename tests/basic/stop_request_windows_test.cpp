// Stop requests on Windows: a console's Ctrl+C asks for the stop and is named.
#include <gtest/gtest.h>

#include "platform/basic/stop_request.h"
#include "platform/basic/windows_text.h"

namespace vz {
namespace {

TEST(StopRequestWindows, CtrlCAsksAndIsNamed) {
  ClearStopRequest();
  InstallStopHandlers("adiós");
  EXPECT_FALSE(StopRequested());
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
    RemoveStopHandlers();
    GTEST_SKIP() << "no console to send Ctrl+C to (error " << GetLastError() << ")";
  }
  // The system runs the handler on a thread of its own.
  for (int i = 0; i < 500 && !StopRequested(); ++i) Sleep(10);
  EXPECT_TRUE(StopRequested());
  EXPECT_EQ(StopSignalName(), "CTRL_C_EVENT");
  RemoveStopHandlers();
  ClearStopRequest();
}

}  // namespace
}  // namespace vz
