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

// A log-off stops only a run of the interactive session; a scheduled run on a window
// station of its own goes on when somebody logs off.
TEST(StopRequestWindows, ALogOffStopsOnlyARunOfTheInteractiveSession) {
  const struct {
    DWORD event;
    bool interactive;
    bool stops;
  } cases[] = {
      {CTRL_LOGOFF_EVENT, true, true},    {CTRL_LOGOFF_EVENT, false, false}, {CTRL_C_EVENT, false, true},
      {CTRL_BREAK_EVENT, false, true},    {CTRL_CLOSE_EVENT, false, true},   {CTRL_SHUTDOWN_EVENT, false, true},
      {CTRL_SHUTDOWN_EVENT, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ControlEventStops(c.event, c.interactive), c.stops) << c.event << " " << c.interactive;
  }
  // The tests run on Wine's visible window station, as a console program of a logged-on
  // user does.
  EXPECT_TRUE(InInteractiveSession());
}

}  // namespace
}  // namespace vz
