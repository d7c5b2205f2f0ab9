// Unattended runs against a ZOT database on the PostgreSQL test server: the run lock is
// the server's session lock (a second run is told who holds it; a killed run's lock ends
// with its session), and a dry run neither writes nor waits for other sessions' locks,
// while a row that only a write would refuse cannot spoil the others.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/run_lock.h"
#include "batch_run.h"
#include "demo_db.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "support/fixtures.h"
#include "support/odbc_config.h"

namespace vz::test {
namespace {

constexpr int kClientes = 60;
constexpr int kProveedores = 45;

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
