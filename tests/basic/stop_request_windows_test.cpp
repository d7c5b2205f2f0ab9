// Stop requests on Windows: a console's Ctrl+C asks for the stop and is named.
#include <gtest/gtest.h>

#include "platform/basic/stop_request.h"
#include "platform/basic/windows_text.h"

namespace vz {
namespace {

// A console of the test's own for the time of a test when it runs without one (CTest's
// pipes): the standard handles are put back afterwards, so the test's output goes on
// where it went.
class OwnConsole {
 public:
  OwnConsole() {
    for (int i = 0; i < 3; ++i) saved_[i] = GetStdHandle(kWhich[i]);
    made_ = AllocConsole() != 0;
  }
  ~OwnConsole() {
    if (made_) FreeConsole();
    for (int i = 0; i < 3; ++i) SetStdHandle(kWhich[i], saved_[i]);
  }

 private:
  static constexpr DWORD kWhich[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE saved_[3] = {};
  bool made_ = false;
};

TEST(StopRequestWindows, CtrlCAsksAndIsNamed) {
  OwnConsole console;
  ClearStopRequest();
  InstallStopHandlers("adiós");
  EXPECT_FALSE(StopRequested());
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
    const DWORD error = GetLastError();
    RemoveStopHandlers();
    GTEST_SKIP() << "no console to send Ctrl+C to (error " << error << ")";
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
