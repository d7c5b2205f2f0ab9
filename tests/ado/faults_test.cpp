// Faults that end a call for the run: which errors are faults, and a call given up by
// another thread (a run's watchdog) on every engine.
#include "platform/ado/faults.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ado/contract.h"
#include "platform/ado/connection.h"

namespace vz::ado {
namespace {

struct FaultCase {
  const char* name;
  std::string sqlState;
  int32_t native;
  std::string description;
  Dialect dialect;
  FaultKind expected;
};

class FaultOfTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultOfTest, TellsLostAndFullFromOtherErrors) {
  const FaultCase& c = GetParam();
  ErrorInfo info;
  info.number = err::kUnspecified;
  info.sqlState = c.sqlState;
  info.nativeError = c.native;
  info.description = c.description;
  EXPECT_EQ(FaultOf(Error(info), c.dialect), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, FaultOfTest,
    ::testing::Values(
        FaultCase{"LinkFailure", "08S01", 35, "SQLExecDirectW unable due to the connection lost", Dialect::PostgreSQL,
                  FaultKind::kLost},
        FaultCase{"ServerEndedTheSession", "57P01", 35, "FATAL: terminating connection due to administrator command",
                  Dialect::PostgreSQL, FaultKind::kLost},
        FaultCase{"DriverSaysLost", "HY000", 35, "server closed the connection unexpectedly", Dialect::PostgreSQL,
                  FaultKind::kLost},
        FaultCase{"PostgresDiskFull", "53100", 0, "could not extend file", Dialect::PostgreSQL, FaultKind::kFull},
        FaultCase{"SqliteFull", "HY000", 13, "database or disk is full", Dialect::SQLite, FaultKind::kFull},
        FaultCase{"SqlServerFilegroupFull", "42000", 1105, "Could not allocate space", Dialect::SqlServer,
                  FaultKind::kFull},
        FaultCase{"MysqlTableFull", "HY000", 1114, "The table 't' is full", Dialect::Other, FaultKind::kFull},
        FaultCase{"ATimeoutIsNoFault", "HYT00", 0, "Query timeout expired", Dialect::SqlServer, FaultKind::kNone},
        FaultCase{"AnIntegrityErrorIsNoFault", "23000", 19, "UNIQUE constraint failed", Dialect::SQLite,
                  FaultKind::kNone},
        FaultCase{"Native13IsFullOnlyOnSqlite", "42000", 13, "other", Dialect::SqlServer, FaultKind::kNone}),
    [](const auto& info) { return std::string(info.param.name); });

class CallFaultContract : public AdoContract {};
VZ_ON_EVERY_ENGINE(CallFaultContract);

// Another connection holds a row the call must wait for; another thread gives the call up:
// it ends at once with the fault and its reason, and the connection goes on. A call whose
// link is cut ends too; the session is lost, and a reopen brings it back.
TEST_P(CallFaultContract, ACallGivenUpByAnotherThreadEndsAtOnce) {
  Connection setup;
  Open(setup);
  setup.Execute("CREATE TABLE t (id INTEGER PRIMARY KEY)");
  Connection other;
  Open(other);
  other.BeginTrans();
  other.Execute("INSERT INTO t (id) VALUES (1)");
  Connection c;
  Open(c);
  c.SetCommandTimeout(60);
  c.SetRaiseFaults(true);
  auto giveUp = [&c](bool sever) {
    return std::thread([&c, sever] {
      const auto start = std::chrono::steady_clock::now();
      std::optional<Connection::CallInHand> call;
      while (!(call = c.CallNow()) && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (call) c.GiveUpCall(call->id, sever ? FaultKind::kLost : FaultKind::kStopped, "parada", sever);
    });
  };
  std::thread watcher = giveUp(false);
  const auto start = std::chrono::steady_clock::now();
  try {
    c.Execute("INSERT INTO t (id) VALUES (1)");
    ADD_FAILURE() << "the insert was not given up";
  } catch (const ConnectionFault& f) {
    EXPECT_EQ(f.Kind(), FaultKind::kStopped);
    EXPECT_EQ(f.Reason(), "parada");
    EXPECT_EQ(f.Where(), &c);
  }
  watcher.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  other.RollbackTrans();
  c.Execute("INSERT INTO t (id) VALUES (2)");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM t"), "1");

  if (Engine().name != "PostgreSQL") return;  // the engines without a link to cut
  other.BeginTrans();
  other.Execute("INSERT INTO t (id) VALUES (3)");
  watcher = giveUp(true);
  try {
    c.Execute("INSERT INTO t (id) VALUES (3)");
    ADD_FAILURE() << "the insert was not cut off";
  } catch (const ConnectionFault& f) {
    EXPECT_EQ(f.Kind(), FaultKind::kLost);
  }
  watcher.join();
  try {
    c.Execute("SELECT 1");
    ADD_FAILURE() << "the session was not lost";
  } catch (const ConnectionFault& f) {
    EXPECT_EQ(f.Kind(), FaultKind::kLost);
  }
  // The cut-off session still waits on the server; reopening ends it, so its insert never
  // lands once the other session lets the row go.
  c.Reopen();
  other.RollbackTrans();
  c.Execute("INSERT INTO t (id) VALUES (3)");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM t"), "2");
}

}  // namespace
}  // namespace vz::ado
