// The run's watchdog with engines whose statements hang: it gives a call up after its
// time, cuts its link when a cancel does not end it, and calls its last resort when
// nothing does; a stop gives up a waiting call at once, while a short call ends by itself.
#include "app/run_watch.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/ado/recordset.h"
#include "platform/basic/stop_request.h"
#include "support/recording_engine.h"

namespace vz {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// An engine whose Execute hangs until what it heeds comes (a cancel, a cut link) or the
// test lets it go; then it fails as a driver would.
class HangingEngine : public test::RecordingEngine {
 public:
  enum class Heeds { kCancel, kSever, kNothing };
  explicit HangingEngine(Heeds heeds) : heeds_(heeds) {}

  std::unique_ptr<ado::Cursor> Execute(const std::string&, int64_t*) override {
    std::unique_lock<std::mutex> lock(mutex_);
    woken_.wait(lock, [this] { return let_go_; });
    let_go_ = false;
    ErrorInfo info;
    info.number = err::kUnspecified;
    info.sqlState = "HY008";
    info.description = "Operation canceled";
    throw Error(info);
  }
  void Cancel() override {
    ++cancels;
    if (heeds_ == Heeds::kCancel) LetGo();
  }
  void Sever() override {
    ++severs;
    if (heeds_ == Heeds::kSever) LetGo();
  }
  void LetGo() {
    std::lock_guard<std::mutex> lock(mutex_);
    let_go_ = true;
    woken_.notify_all();
  }

  std::atomic<int> cancels{0};
  std::atomic<int> severs{0};

 private:
  Heeds heeds_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool let_go_ = false;
};

RunWatch::Times Quick() {
  RunWatch::Times t;
  t.tick = 10ms;
  t.stopCancelAfter = 100ms;
  t.grace = 300ms;
  t.severAfter = 300ms;
  t.severAfterStop = 300ms;
  t.lastResortAfter = 300ms;
  return t;
}

struct WatchCase {
  const char* name;
  HangingEngine::Heeds heeds;
  int cancels, severs;
  bool lastResort;
};

class RunWatchTest : public ::testing::TestWithParam<WatchCase> {
 protected:
  void TearDown() override { ClearStopRequest(); }
};

// A call past its limit (1 s) and the grace is given up as lost; what the engine heeds
// decides how far the watchdog has to go.
TEST_P(RunWatchTest, ACallPastItsTimeIsGivenUp) {
  const WatchCase& c = GetParam();
  ado::Connection connection;
  auto engine = std::make_shared<HangingEngine>(c.heeds);
  connection.OpenWithEngine("recording", engine);
  connection.SetCommandTimeout(1);
  connection.SetRaiseFaults(true);
  std::string lastResort;
  std::mutex lastResortMutex;
  RunWatch watch({{&connection, "la base del ZOT"}}, Quick(), [&](const std::string& why) {
    {
      std::lock_guard<std::mutex> lock(lastResortMutex);
      lastResort = why;
    }
    engine->LetGo();  // the process would end here; the test lets the call go instead
  });
  const Clock::time_point start = Clock::now();
  try {
    connection.Execute("UPDATE t SET a = 1");
    ADD_FAILURE() << "the call was not given up";
  } catch (const ado::ConnectionFault& f) {
    EXPECT_EQ(f.Kind(), ado::FaultKind::kLost);
    EXPECT_EQ(f.Reason().rfind("la base del ZOT no respondió en 1 s", 0), 0u) << f.Reason();
  }
  const auto took = Clock::now() - start;
  watch.Stop();
  EXPECT_GE(took, 1300ms);
  EXPECT_LT(took, 10s);
  EXPECT_EQ(engine->cancels.load(), c.cancels);
  EXPECT_EQ(engine->severs.load(), c.severs);
  std::lock_guard<std::mutex> lock(lastResortMutex);
  EXPECT_EQ(!lastResort.empty(), c.lastResort) << lastResort;
  if (c.lastResort) {
    EXPECT_NE(lastResort.find("no terminó ni al cancelarla ni al cortar la conexión"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, RunWatchTest,
                         ::testing::Values(WatchCase{"HeedsACancel", HangingEngine::Heeds::kCancel, 1, 0, false},
                                           WatchCase{"HeedsACutLink", HangingEngine::Heeds::kSever, 1, 1, false},
                                           WatchCase{"HeedsNothing", HangingEngine::Heeds::kNothing, 1, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stop gives up a call that waits, with the stop's reason; a call of the moment ends by
// itself.
TEST(RunWatchStopTest, AStopGivesUpAWaitingCall) {
  ado::Connection connection;
  auto engine = std::make_shared<HangingEngine>(HangingEngine::Heeds::kCancel);
  connection.OpenWithEngine("recording", engine);
  connection.SetCommandTimeout(60);
  connection.SetRaiseFaults(true);
  ado::Connection other;
  test::RecordingEngine::Attach(other, "recording");
  other.SetRaiseFaults(true);
  RunWatch watch({{&connection, "la base del ZOT"}, {&other, "la base del VELK"}}, Quick(), nullptr);
  std::thread stop([] {
    std::this_thread::sleep_for(200ms);
    RequestStop();
  });
  const Clock::time_point start = Clock::now();
  try {
    connection.Execute("UPDATE t SET a = 1");
    ADD_FAILURE() << "the call was not given up";
  } catch (const ado::ConnectionFault& f) {
    EXPECT_EQ(f.Kind(), ado::FaultKind::kStopped);
    EXPECT_EQ(f.Reason(), "ejecución interrumpida");
  }
  stop.join();
  EXPECT_LT(Clock::now() - start, 5s);
  // After the stop, short calls go through (the run lists the rows left).
  for (int i = 0; i < 200; ++i) other.Execute("SELECT 1");
  watch.Stop();
  ClearStopRequest();
}

}  // namespace
}  // namespace vz
