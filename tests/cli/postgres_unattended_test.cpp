// Unattended runs against a ZOT database on the PostgreSQL test server: the run lock is
// the server's session lock (a second run is told who holds it; a killed run's lock ends
// with its session), and a dry run neither writes nor waits for other sessions' locks,
// while a row that only a write would refuse cannot spoil the others. Through a proxy
// (bench/delay_proxy.h): a link that stops answering ends the run by itself, a stop acts
// there too, a cut link is reopened and the run finishes, a server gone for good ends the
// run with one message; each time a new run leaves the exact target. A stop cancels a
// statement that waits for another session's lock. Codes with a backslash stay literals
// on a database whose strings take backslash escapes.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/run_lock.h"
#include "batch_run.h"
#include "delay_proxy.h"
#include "demo_db.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "support/fixtures.h"
#include "support/odbc_config.h"

namespace vz::test {
namespace {

constexpr int kClientes = 60;
constexpr int kProveedores = 45;
constexpr int kFilas = kClientes + kProveedores;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Waits until the report being written holds at least `rows` rows.
void WaitForRows(const std::string& report, int rows) {
  const Clock::time_point start = Clock::now();
  while (Count(ReadFile(report + ".partial"), "\r\n") < rows + 1) {
    ASSERT_LT(Seconds(start), 60) << report << " never reached " << rows << " rows";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

class PostgresUnattendedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pg_ = PostgresEngineFixture();
    const std::string why = pg_.unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    pgCs_ = pg_.createDatabase(dir_.Path());
    ASSERT_FALSE(pgCs_.empty());
    pg_.runSql(pgCs_, ReadFile(std::string(VZ_SOURCE_DIR) + "/demo/zot_schema_postgresql.sql"));
    const std::string zotSqlite = dir_.File("zot.db");
    cli::CreateZotDatabase(zotSqlite);
    cli::CreateVelkDatabase(velk_, zotSqlite, {kClientes, kProveedores});
    const std::string database = ado::ConnectionValue(ado::ParseConnectionString(pgCs_), "Database");
    std::string password = PgPassword();
    for (std::size_t at = password.find('\''); at != std::string::npos; at = password.find('\'', at + 2))
      password.insert(at, "'");
    RunSqlite(velk_, "update ta_configuracion set Valor = 'vzpg' where Clave = 'ZOT_Servidor';"
                     "update ta_configuracion set Valor = '" + database + "' where Clave = 'ZOT_BaseDeDatos';"
                     "update ta_configuracion set Valor = '" + std::string(std::getenv("VZ_PG_USER")) +
                     "' where Clave = 'ZOT_Usuario';"
                     "update ta_configuracion set Valor = '" + password + "' where Clave = 'ZOT_Password';");
  }
  void TearDown() override {
    if (!pgCs_.empty()) pg_.dropDatabase(pgCs_);
  }

  std::vector<std::string> Args(std::vector<std::string> extra) const {
    std::vector<std::string> args{"--quiet", "--app-dir", dir_.Path()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("@Server=(sqlite); @DbName=" + velk_ + "; @Usuario=admin;");
    return args;
  }
  BatchOutcome Run(std::vector<std::string> extra = {}) { return RunBatchProgram(Args(std::move(extra))); }
  std::string Pg(const std::string& sql) { return pg_.queryOne(pgCs_, sql); }
  // The ZOT's server as the VELK configuration names it (a data source).
  void ZotThrough(const std::string& dataSource) {
    RunSqlite(velk_, "update ta_configuracion set Valor = '" + dataSource + "' where Clave = 'ZOT_Servidor'");
  }
  // Every insert takes 20 ms, so that a run can be caught in the middle.
  void SlowInserts() {
    pg_.runSql(pgCs_, "CREATE FUNCTION lento() RETURNS trigger AS $$ BEGIN PERFORM pg_sleep(0.02); RETURN NEW; END $$ "
                      "LANGUAGE plpgsql; CREATE TRIGGER lento BEFORE INSERT ON ma_clientes FOR EACH ROW EXECUTE "
                      "FUNCTION lento(); CREATE TRIGGER lento BEFORE INSERT ON ma_proveedores FOR EACH ROW EXECUTE "
                      "FUNCTION lento()");
  }
  // A run after a broken one leaves the target exact: every code once, and one more run
  // finds every record holding what the transfer writes.
  void ExpectExactTarget() {
    EXPECT_EQ(Pg("SELECT COUNT(*) || '/' || COUNT(DISTINCT codigo) FROM ma_clientes"),
              std::to_string(kClientes) + "/" + std::to_string(kClientes));
    EXPECT_EQ(Pg("SELECT COUNT(*) || '/' || COUNT(DISTINCT codigo) FROM ma_proveedores"),
              std::to_string(kProveedores) + "/" + std::to_string(kProveedores));
    const BatchOutcome again = Run();
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.out.find("total: leídos 105, nuevos 0, actualizados 0, sin cambios 105, no encontrados 0, fallidos 0;"),
              std::string::npos)
        << again.out;
  }
  // Every source row has its line in the report: `rows` lines after the header.
  static void ExpectWholeReport(const std::string& csv) {
    ASSERT_EQ(csv.rfind("tabla,codigo,codigo_destino,resultado,mensaje\r\n", 0), 0u) << csv;
    EXPECT_EQ(Count(csv, "\r\n"), kFilas + 1) << csv;
  }
  // Every mapped value of both tables, as one text.
  std::string Target() {
    return Pg("SELECT md5(string_agg(c::text, '|' ORDER BY codigo)) FROM ma_clientes c") +
           Pg("SELECT md5(string_agg(p::text, '|' ORDER BY codigo)) FROM ma_proveedores p");
  }

  TempDir dir_;
  EngineFixture pg_;
  std::string pgCs_;
  std::string velk_ = dir_.File("velk.db");
};

// Another session holds the run lock: the run says who (the session names itself as a
// run does) and writes nothing. A run killed in the middle leaves no lock behind: the
// next one takes it and completes the target, every code once.
TEST_F(PostgresUnattendedTest, OneRunAtATimeAndAKilledRunsLockEndsWithIt) {
  {
    ado::Connection other;
    other.Open(pgCs_);
    other.Execute("SET application_name = 'velk2zot otro-equipo 4242 2026-01-02 03:04:05'");
    other.Execute("SELECT pg_advisory_lock(" + std::to_string(RunLock::kPostgresKey) + ")");
    const BatchOutcome refused = Run();
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("otra ejecución está sincronizando la misma base del ZOT (equipo otro-equipo, proceso "
                               "4242, desde 2026-01-02 03:04:05)"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(Pg("SELECT COUNT(*) FROM ma_clientes"), "0");
    // A dry run takes no lock: it runs meanwhile.
    const BatchOutcome dry = Run({"--dry-run"});
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_NE(dry.out.find("total: leídos 105, nuevos 105,"), std::string::npos) << dry.out;
  }

  pg_.runSql(pgCs_, "CREATE FUNCTION lento() RETURNS trigger AS $$ BEGIN PERFORM pg_sleep(0.02); RETURN NEW; END $$ "
                    "LANGUAGE plpgsql; CREATE TRIGGER lento BEFORE INSERT ON ma_clientes FOR EACH ROW EXECUTE "
                    "FUNCTION lento()");
  const std::string report = dir_.File("informe.csv");
  // The other session's end reaches the server a moment after it closed: wait for it.
  BatchProcess p = StartBatchProgram(Args({"--wait-lock", "30", "--report", report}));
  const auto start = std::chrono::steady_clock::now();
  while (ReadFile(report + ".partial").find("\r\nclientes,000005,") == std::string::npos) {
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(p.pid, SIGKILL);
  WaitBatchProgram(p);
  const BatchOutcome next = Run({"--wait-lock", "30"});
  EXPECT_EQ(next.code, 0) << next.err;
  EXPECT_EQ(Pg("SELECT COUNT(*) FROM ma_clientes"), std::to_string(kClientes));
  EXPECT_EQ(Pg("SELECT COUNT(DISTINCT codigo) FROM ma_clientes"), std::to_string(kClientes));
  EXPECT_EQ(Pg("SELECT COUNT(*) FROM ma_proveedores"), std::to_string(kProveedores));
}

// A dry run while another session holds a row lock on a record it compares, and with a
// source row that only a write would refuse (a name too long for its column): the run
// waits for nobody, every row has its figure, and the target is left as it was.
TEST_F(PostgresUnattendedTest, DryRunWaitsForNobodyAndOneBadRowSpoilsNothing) {
  ASSERT_EQ(Run().code, 0);
  RunSqlite(velk_, "update ma_clientes set razon_social = 'Otra Razón S.A.' where CODIGO = '000004';"
                   "update ma_clientes set razon_social = '" + std::string(120, 'X') + "' where CODIGO = '000006';");
  const std::string before = Target();
  ado::Connection other;
  other.Open(pgCs_);
  other.BeginTrans();
  other.Execute("UPDATE ma_clientes SET Visitas = Visitas + 1 WHERE codigo = '000009'");
  const auto start = std::chrono::steady_clock::now();
  const BatchOutcome dry = Run({"--dry-run", "--max-wait", "30"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25)) << "the dry run waited for a lock";
  EXPECT_EQ(dry.code, 0) << dry.err;
  EXPECT_NE(dry.out.find("clientes: leídos 60, nuevos 0, actualizados 2, sin cambios 58, no encontrados 0, fallidos 0; "),
            std::string::npos)
      << dry.out;
  EXPECT_NE(dry.out.find("proveedores: leídos 45, nuevos 0, actualizados 0, sin cambios 45,"), std::string::npos);
  other.CommitTrans();
  EXPECT_EQ(Pg("SELECT Visitas FROM ma_clientes WHERE codigo = '000009'"), "1");
  pg_.runSql(pgCs_, "UPDATE ma_clientes SET Visitas = 0 WHERE codigo = '000009'");
  EXPECT_EQ(Target(), before);

  // The real run meets the bad row and writes every other.
  const BatchOutcome real = Run();
  EXPECT_EQ(real.code, 1);
  EXPECT_NE(real.out.find("clientes: leídos 60, nuevos 0, actualizados 1, sin cambios 58, no encontrados 0, fallidos 1; "),
            std::string::npos)
      << real.out;
  EXPECT_EQ(Pg("SELECT razon_social FROM ma_clientes WHERE codigo = '000004'"), "Otra Razón S.A.");
}

// A stop while the first write waits for another session's table lock: the statement is
// cancelled on the server and the run ends at once, reporting every row, writing nothing.
TEST_F(PostgresUnattendedTest, AStopCancelsAStatementWaitingForALock) {
  ado::Connection other;
  other.Open(pgCs_);
  other.BeginTrans();
  other.Execute("LOCK TABLE ma_clientes IN EXCLUSIVE MODE");
  const std::string report = dir_.File("informe.csv");
  BatchProcess p = StartBatchProgram(Args({"--max-wait", "60", "--report", report}));
  WaitForRows(report, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  const Clock::time_point start = Clock::now();
  ::kill(p.pid, SIGTERM);
  const BatchOutcome r = WaitBatchProgram(p);
  const double took = Seconds(start);
  other.RollbackTrans();
  EXPECT_LT(took, 10) << "the waiting statement must be cancelled";
  std::cout << "[ measured ] SIGTERM during a lock wait (--max-wait 60): run ended after " << took << " s\n";
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.out.find("no intentados 105; "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("; ejecución interrumpida (SIGTERM)\n"), std::string::npos) << r.out;
  ExpectWholeReport(ReadFile(report));
  EXPECT_EQ(Pg("SELECT COUNT(*) FROM ma_clientes"), "0");
}

// The ZOT reached through a proxy, with inserts slow enough to cut the link mid-run.
class PostgresLinkTest : public PostgresUnattendedTest {
 protected:
  void SetUp() override {
    PostgresUnattendedTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    proxy_ = std::make_unique<bench::DelayProxy>("127.0.0.1", std::stoi(std::getenv("VZ_PG_PORT")),
                                                 std::chrono::microseconds(0));
    direct_ = QueryOne(velk_, "select Valor from ta_configuracion where Clave = 'ZOT_Servidor'");
    ZotThrough(PgDataSourceThrough(proxy_->Port()));
    SlowInserts();
  }
  // The proxy goes (its connections with it: the server ends their sessions) and the ZOT
  // is reached directly again.
  void Direct() {
    proxy_.reset();
    ZotThrough(direct_);
  }
  // The error log's lines.
  int LogLines() { return Count(ReadFile(dir_.File("QMERR.LOG")), "\r\n"); }

  std::unique_ptr<bench::DelayProxy> proxy_;
  std::string direct_;
  std::string report_ = dir_.File("informe.csv");
};

// The link stops answering mid-run (nothing is forwarded, the sockets stay open): no
// driver time-out can fire, and the run still ends by itself within --max-wait plus a
// bounded grace, with its summary and whole report. A new run completes the target.
TEST_F(PostgresLinkTest, ALinkThatStopsAnsweringEndsTheRunByItself) {
  BatchProcess p = StartBatchProgram(Args({"--max-wait", "3", "--report", report_}));
  WaitForRows(report_, 10);
  const Clock::time_point start = Clock::now();
  proxy_->Stall();
  const BatchOutcome r = WaitBatchProgram(p);
  const double took = Seconds(start);
  std::cout << "[ measured ] link stalled mid-run (--max-wait 3): run ended by itself after " << took << " s\n";
  EXPECT_LT(took, 60) << "a stalled link must not hang the run";
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.out.find("se perdió la conexión con la base del ZOT (la base del ZOT no respondió en "), std::string::npos)
      << r.out;
  EXPECT_EQ(Count(r.err, "se perdió la conexión"), 1) << r.err;
  ExpectWholeReport(ReadFile(report_));
  EXPECT_FALSE(std::filesystem::exists(report_ + ".partial"));

  Direct();
  const BatchOutcome next = Run({"--wait-lock", "60"});
  EXPECT_EQ(next.code, 0) << next.err;
  ExpectExactTarget();
}

// A stop while the link is stalled acts within seconds too.
TEST_F(PostgresLinkTest, AStopActsWhileTheLinkIsStalled) {
  BatchProcess p = StartBatchProgram(Args({"--max-wait", "60", "--report", report_}));
  WaitForRows(report_, 10);
  proxy_->Stall();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const Clock::time_point start = Clock::now();
  ::kill(p.pid, SIGTERM);
  const BatchOutcome r = WaitBatchProgram(p);
  const double took = Seconds(start);
  std::cout << "[ measured ] SIGTERM with the link stalled: run ended after " << took << " s\n";
  EXPECT_LT(took, 15) << "a stop must act on a stalled link";
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.out.find("; ejecución interrumpida (SIGTERM)\n"), std::string::npos) << r.out;
  ExpectWholeReport(ReadFile(report_));

  Direct();
  EXPECT_EQ(Run({"--wait-lock", "60"}).code, 0);
  ExpectExactTarget();
}

// The link is cut mid-run (every connection reset, or the server ends the session) and is
// there again: the run reopens its connection, takes its lock again, does the row in hand
// again and finishes, telling the fault once.
// Row by row, and in batches of 7 (the batch in hand is rolled back and done again).
struct Cut {
  const char* how;  // "reset": every connection reset by the proxy; "terminate": the server ends the session
  long batchSize;
};

class PostgresCutTest : public PostgresLinkTest, public ::testing::WithParamInterface<Cut> {};

TEST_P(PostgresCutTest, ACutLinkIsReopenedAndTheRunFinishes) {
  const std::string how = GetParam().how;
  std::vector<std::string> args = {"--max-wait", "10", "--report", report_};
  if (GetParam().batchSize > 0) args.insert(args.end(), {"--batch-size", std::to_string(GetParam().batchSize)});
  BatchProcess p = StartBatchProgram(Args(args));
  WaitForRows(report_, 20);
  if (how == "reset") {
    proxy_->DropAll();
  } else {
    pg_.runSql(pgCs_, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name LIKE 'velk2zot %' "
                      "AND datname = current_database() AND pid <> pg_backend_pid()");
  }
  const BatchOutcome r = WaitBatchProgram(p);
  EXPECT_EQ(r.code, 0) << r.err << r.out;
  EXPECT_EQ(Count(r.err, "se perdió la conexión con la base del ZOT"), 1) << r.err;
  EXPECT_NE(r.err.find("se reabrió"), std::string::npos) << r.err;
  EXPECT_EQ(LogLines(), 1) << ReadFile(dir_.File("QMERR.LOG"));
  EXPECT_NE(r.out.find("total: leídos 105, "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(", fallidos 0; "), std::string::npos) << r.out;
  const std::string csv = ReadFile(report_);
  ExpectWholeReport(csv);
  EXPECT_EQ(Count(csv, ",no_intentado,"), 0) << csv;
  ExpectExactTarget();
}

INSTANTIATE_TEST_SUITE_P(Cuts, PostgresCutTest,
                         ::testing::Values(Cut{"reset", 0}, Cut{"terminate", 0}, Cut{"reset", 7}, Cut{"terminate", 7}),
                         [](const auto& info) {
                           return std::string(info.param.how) +
                                  (info.param.batchSize > 0 ? "Batches" + std::to_string(info.param.batchSize) : "RowByRow");
                         });

// The server is gone for good mid-run (every connection reset, new ones refused): the run
// tries to reopen within --max-wait, then stops with one message naming the cause, the rows
// left not tried with that cause, one line in the error log. A new run completes the target.
TEST_F(PostgresLinkTest, AServerGoneEndsTheRunWithOneMessage) {
  BatchProcess p = StartBatchProgram(Args({"--max-wait", "3", "--report", report_}));
  WaitForRows(report_, 20);
  const Clock::time_point start = Clock::now();
  proxy_->Refuse(true);
  proxy_->DropAll();
  const BatchOutcome r = WaitBatchProgram(p);
  const double took = Seconds(start);
  std::cout << "[ measured ] server gone mid-run (--max-wait 3): run ended after " << took << " s\n";
  EXPECT_LT(took, 30);
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(Count(r.err, "se perdió la conexión con la base del ZOT"), 1) << r.err;
  EXPECT_NE(r.err.find("y no se pudo reabrir en 3 s"), std::string::npos) << r.err;
  EXPECT_LT(Count(r.err, "\n"), 5) << r.err;
  EXPECT_EQ(LogLines(), 1) << ReadFile(dir_.File("QMERR.LOG"));
  EXPECT_NE(r.out.find("; ejecución detenida: se perdió la conexión con la base del ZOT"), std::string::npos) << r.out;
  const std::string csv = ReadFile(report_);
  ExpectWholeReport(csv);
  // The rows left (and the row in hand, failed) carry the cause.
  EXPECT_GT(Count(csv, ",no_intentado,"), 40) << csv;
  EXPECT_EQ(Count(csv, "ejecución detenida: se perdió la conexión con la base del ZOT"),
            Count(csv, ",no_intentado,") + Count(csv, ",fallido,"))
      << csv;

  Direct();
  EXPECT_EQ(Run({"--wait-lock", "60"}).code, 0);
  ExpectExactTarget();
}

// A database whose strings take backslash escapes (standard_conforming_strings off, set
// on the test's own database): a VELK client coded \'OR 1=1-- stays one code. It is added
// as a record of its own, and no other record changes.
class PostgresBackslashTest : public PostgresUnattendedTest, public ::testing::WithParamInterface<long> {};

TEST_P(PostgresBackslashTest, ABackslashInACodeStaysInItsLiteral) {
  const std::string database = ado::ConnectionValue(ado::ParseConnectionString(pgCs_), "Database");
  pg_.runSql(pgCs_, "ALTER DATABASE " + database + " SET standard_conforming_strings = off");
  RunSqlite(velk_, "update ta_configuracion set Valor = '15' where Clave = 'DIGITOS_CUENTA'");
  std::vector<std::string> args;
  if (GetParam() > 0) args = {"--batch-size", std::to_string(GetParam())};
  ASSERT_EQ(Run(args).code, 0);
  const std::string before = Target();
  RunSqlite(velk_, "insert into ma_clientes (CODIGO, razon_social) values ('\\''OR 1=1--', 'Hostil S.A.')");
  const BatchOutcome r = Run(args);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("clientes: leídos 61, nuevos 1, actualizados 0, sin cambios 60,"), std::string::npos) << r.out;
  EXPECT_EQ(Pg("SELECT razon_social FROM ma_clientes WHERE codigo = E'\\\\''OR 1=1--'"), "Hostil S.A.");
  pg_.runSql(pgCs_, "DELETE FROM ma_clientes WHERE codigo = E'\\\\''OR 1=1--'");
  EXPECT_EQ(Target(), before);
}

INSTANTIATE_TEST_SUITE_P(Paths, PostgresBackslashTest, ::testing::Values(0L, 7L), [](const auto& info) {
  return info.param == 0 ? std::string("RowByRow") : "Batches" + std::to_string(info.param);
});

// Another session holds a table of the ZOT locked for good: every statement waits
// --max-wait at most (the batched run's too: its batch must not bring back a default), the
// next ones the short wait, and after three rows in a row the run stops by itself, with
// every row reported, row by row and in batches alike.
TEST_F(PostgresUnattendedTest, ATableLockedForGoodEndsTheRunWithinItsBudgetOnBothPaths) {
  ado::Connection other;
  other.Open(pgCs_);
  other.BeginTrans();
  other.Execute("LOCK TABLE ma_clientes IN ACCESS EXCLUSIVE MODE");
  for (const char* batchSize : {"0", "500"}) {
    SCOPED_TRACE(batchSize);
    const auto start = std::chrono::steady_clock::now();
    const BatchOutcome r = Run({"--max-wait", "2", "--batch-size", batchSize});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "a wait went past --max-wait";
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.out.find("fallidos 3, no intentados 102; "), std::string::npos) << r.out;
  }
  other.RollbackTrans();
}
}  // namespace
}  // namespace vz::test
