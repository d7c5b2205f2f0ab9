// The batched path (velk2zot-batch --batch-size N) against the row path, as operators run
// them, on the same source data and a fresh target each: the targets must end equal value
// by value, and the report, the summary counts, the error reports and the exit code must
// be the same, row for row. On SQLite files and on the PostgreSQL test server (the ZOT
// database named as an ODBC data source in the VELK configuration).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "batch_run.h"
#include "demo_db.h"
#include "platform/ado/connection.h"
#include "support/fixtures.h"
#include "support/odbc_config.h"
#include "target_rows.h"

namespace vz::test {
namespace {

namespace fs = std::filesystem;

constexpr int kClientes = 150;
constexpr int kProveedores = 60;

// What a run left: its exit code, summary counts (times taken out), error reports, report
// file and the target's contents.
struct Capture {
  int code = -1;
  std::string summary;
  std::string err;
  std::string report;
  std::vector<std::string> target;
};

void ExpectSame(const Capture& row, const Capture& batched, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(batched.code, row.code);
  EXPECT_EQ(batched.summary, row.summary);
  EXPECT_EQ(batched.err, row.err);
  EXPECT_EQ(batched.report, row.report);
  ASSERT_EQ(batched.target.size(), row.target.size());
  int differing = 0;
  for (std::size_t i = 0; i < row.target.size(); ++i) {
    if (batched.target[i] == row.target[i]) continue;
    if (++differing <= 5) ADD_FAILURE() << "batched: " << batched.target[i] << "\nrow path: " << row.target[i];
  }
  EXPECT_EQ(differing, 0);
}

class BatchedRunTest : public ::testing::TestWithParam<std::string> {
 protected:
  bool Postgres() const { return GetParam() == "PostgreSQL"; }

  void SetUp() override {
    if (Postgres()) {
      pg_ = PostgresEngineFixture();
      const std::string why = pg_.unavailable();
      if (!why.empty()) GTEST_SKIP() << why;
      pgCs_ = pg_.createDatabase(dir_.Path());
      ASSERT_FALSE(pgCs_.empty());
      pg_.runSql(pgCs_, ReadFile(std::string(VZ_SOURCE_DIR) + "/demo/zot_schema_postgresql.sql"));
    }
    cli::CreateZotDatabase(zotTemplate_);
    cli::CreateVelkDatabase(velkTemplate_, zot_, {kClientes, kProveedores});
    if (Postgres()) {
      std::string password = PgPassword();
      for (std::size_t at = password.find('\''); at != std::string::npos; at = password.find('\'', at + 2))
        password.insert(at, "'");
      RunSqlite(velkTemplate_,
                "update ta_configuracion set Valor = 'vzpg' where Clave = 'ZOT_Servidor';"
                "update ta_configuracion set Valor = '" +
                    ado::ConnectionValue(ado::ParseConnectionString(pgCs_), "Database") +
                    "' where Clave = 'ZOT_BaseDeDatos';"
                    "update ta_configuracion set Valor = '" + std::string(std::getenv("VZ_PG_USER")) +
                    "' where Clave = 'ZOT_Usuario';"
                    "update ta_configuracion set Valor = '" + password + "' where Clave = 'ZOT_Password';");
    }
  }
  void TearDown() override {
    if (!pgCs_.empty()) pg_.dropDatabase(pgCs_);
  }

  // Set-up of the target that every run keeps: `sqlite` runs on each fresh file,
  // `postgres` once on the server (EmptyTarget keeps its triggers).
  void TargetSql(const std::string& sqlite, const std::string& postgres) {
    if (Postgres()) {
      pg_.runSql(pgCs_, postgres);
    } else {
      targetSetup_ += sqlite;
    }
  }

  void EmptyTarget() {
    if (Postgres()) {
      pg_.runSql(pgCs_, "TRUNCATE MA_Clientes, MA_proveedores RESTART IDENTITY");
    } else {
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(zot_ + suffix);
      fs::copy_file(zotTemplate_, zot_);
      if (!targetSetup_.empty()) RunSqlite(zot_, targetSetup_);
    }
  }

  std::string TargetConnString() const { return Postgres() ? pgCs_ : SqliteConnString(zot_); }

  // A fresh copy of the source for one path's runs.
  std::string FreshVelk(const std::string& name) {
    const std::string path = dir_.File(name);
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
    fs::copy_file(velkTemplate_, path);
    return path;
  }

  std::vector<std::string> Args(const std::string& velk, long batchSize, const std::vector<std::string>& extra) {
    std::vector<std::string> args{"--quiet", "--app-dir", dir_.Path(), "--report", dir_.File("informe.csv")};
    if (batchSize > 0) {
      args.push_back("--batch-size");
      args.push_back(std::to_string(batchSize));
    }
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("@Server=(sqlite); @DbName=" + velk + "; @Usuario=admin;");
    return args;
  }

  Capture Run(const std::string& velk, long batchSize, const std::vector<std::string>& extra = {}) {
    const BatchOutcome r = RunBatchProgram(Args(velk, batchSize, extra));
    Capture c;
    c.code = r.code;
    c.summary = std::regex_replace(r.out, std::regex("; [0-9]+,[0-9]+ s"), "");
    c.err = r.err;
    c.report = ReadFile(dir_.File("informe.csv"));
    c.target = TargetRows(TargetConnString());
    return c;
  }

  // Each path runs `runs` in turn from an empty target on its own copy of the source;
  // `between[i]` runs on that copy after run i. Every batched run must equal the row
  // path's run.
  void ExpectPathsAlike(const std::vector<long>& batchSizes, int runs,
                        const std::vector<std::string>& between = {},
                        const std::vector<std::string>& extra = {},
                        const std::vector<std::string>& lastRunExtra = {}) {
    auto argsOf = [&](int i) {
      std::vector<std::string> a = extra;
      if (i == runs - 1) a.insert(a.end(), lastRunExtra.begin(), lastRunExtra.end());
      return a;
    };
    std::vector<Capture> row;
    for (long n : std::vector<long>{0}) {
      EmptyTarget();
      const std::string velk = FreshVelk("velk-row.db");
      for (int i = 0; i < runs; ++i) {
        row.push_back(Run(velk, n, argsOf(i)));
        if (i < static_cast<int>(between.size()) && !between[i].empty()) RunSqlite(velk, between[i]);
      }
    }
    for (long n : batchSizes) {
      EmptyTarget();
      const std::string velk = FreshVelk("velk-batch.db");
      for (int i = 0; i < runs; ++i) {
        ExpectSame(row[static_cast<std::size_t>(i)], Run(velk, n, argsOf(i)),
                   "batch size " + std::to_string(n) + ", run " + std::to_string(i + 1));
        if (i < static_cast<int>(between.size()) && !between[i].empty()) RunSqlite(velk, between[i]);
      }
    }
  }

  TempDir dir_;
  EngineFixture pg_;
  std::string pgCs_;
  std::string velkTemplate_ = dir_.File("velk-template.db");
  std::string zotTemplate_ = dir_.File("zot-template.db");
  std::string zot_ = dir_.File("zot.db");
  std::string targetSetup_;
};

// New records, then nothing changed, then some changed: the same records, reports and
// counts whatever the batch size (one row, a few, more than the table holds).
TEST_P(BatchedRunTest, EndsAsTheRowPathRunAfterRun) {
  ExpectPathsAlike({1, 7, 500}, 3,
                   {"",
                    "update ma_clientes set Limite_Credito = 7250.75, Dada_De_Baja = 1 where CODIGO = '000010';"
                    "update ma_clientes set Contacto = ' Inés Peña ', CodigoOpcional = ' ALT' where CODIGO in "
                    "('000011', '000012', '000140');"
                    "update ma_proveedores set Calle = '  Mitre ', IDProvincia = NULL where CODIGO = 'P00005'"});
}

// The target refuses some rows: each fails alone with its own report, as on the row
// path, whatever the answer to its report; the rest of its batch is written.
TEST_P(BatchedRunTest, RefusedRowsFailAloneAsOnTheRowPath) {
  TargetSql(
      "CREATE TRIGGER rechazo BEFORE INSERT ON MA_Clientes WHEN NEW.CODIGO IN ('000007', '000031') "
      "BEGIN SELECT RAISE(ABORT, 'cliente bloqueado, ver legajo'); END;"
      "CREATE TRIGGER rechazo_p BEFORE UPDATE ON MA_proveedores WHEN NEW.CODIGO = 'P00011' "
      "BEGIN SELECT RAISE(ABORT, 'proveedor bloqueado'); END;",
      "CREATE FUNCTION rechazo() RETURNS trigger AS $$ BEGIN "
      "IF NEW.codigo IN ('000007', '000031') THEN RAISE EXCEPTION 'cliente bloqueado, ver legajo'; END IF; "
      "RETURN NEW; END $$ LANGUAGE plpgsql;"
      "CREATE TRIGGER rechazo BEFORE INSERT ON MA_Clientes FOR EACH ROW EXECUTE FUNCTION rechazo();"
      "CREATE FUNCTION rechazo_p() RETURNS trigger AS $$ BEGIN "
      "IF NEW.codigo = 'P00011' THEN RAISE EXCEPTION 'proveedor bloqueado'; END IF; "
      "RETURN NEW; END $$ LANGUAGE plpgsql;"
      "CREATE TRIGGER rechazo_p BEFORE UPDATE ON MA_proveedores FOR EACH ROW EXECUTE FUNCTION rechazo_p();");
  // A CUIT longer than its column: PostgreSQL refuses it (SQLite stores it).
  RunSqlite(velkTemplate_, "update ma_clientes set NUMERO_DOCUMENTO = '30-12345678-9 / 30-87654321-0' "
                           "where CODIGO = '000020'");
  const std::string change = "update ma_proveedores set Contacto = 'Ventas (2)' where CODIGO in ('P00010', 'P00011')";
  for (const char* answer : {"--on-error=abandon", "--on-error=retry"}) {
    SCOPED_TRACE(answer);
    ExpectPathsAlike({7, 500}, 2, {change}, {answer});
  }
}

// Codes that meet in one target record (DIGITOS_CUENTA shorter than the codes): the later
// source row wins, inside a batch and across batches; codes that differ only in letter
// case meet where the target compares without case (SQLite's NOCASE), and not elsewhere.
TEST_P(BatchedRunTest, CodesThatMeetEndAsOnTheRowPath) {
  RunSqlite(velkTemplate_,
            "update ta_configuracion set Valor = '2' where Clave = 'DIGITOS_CUENTA';"
            "insert into ma_clientes (CODIGO, razon_social, Contacto) values ('AAx1', 'Primera', 'Ana');"
            "insert into ma_clientes (CODIGO, razon_social, Contacto) values ('BBX1', 'Segunda', 'Luis');"
            "insert into ma_clientes (CODIGO, razon_social, Contacto) values ('CCx1 ', 'Tercera', 'Eva');");
  ExpectPathsAlike({7, 500}, 2,
                   {"update ma_clientes set razon_social = 'Cambiada' where CODIGO in ('000003', 'AAx1')"});
}

// The dry run foresees what each row would do as the row path's dry run does: nothing is
// written, so a row never sees what an earlier row of its batch would have written (new
// codes that meet, a record changed twice).
TEST_P(BatchedRunTest, DryRunEndsAsTheRowPathDryRun) {
  RunSqlite(velkTemplate_,
            "update ta_configuracion set Valor = '2' where Clave = 'DIGITOS_CUENTA';"
            "insert into ma_clientes (CODIGO, razon_social, Contacto) values ('AAx1', 'Primera', 'Ana');"
            "insert into ma_clientes (CODIGO, razon_social, Contacto) values ('BBx1', 'Segunda', 'Luis');");
  ExpectPathsAlike({7, 500}, 2,
                   {"update ma_clientes set razon_social = 'Cambiada' where CODIGO in ('000003', 'AAx1');"
                    "insert into ma_clientes (CODIGO, razon_social) values ('ZZy9', 'Nueva');"
                    "insert into ma_clientes (CODIGO, razon_social) values ('XXy9', 'Otra nueva')"},
                   {}, {"--dry-run"});
}

// A DIGITOS_CUENTA that gives no target code: asked about once per run, the other rows
// left without asking and counted at the end, whatever the batch size.
TEST_P(BatchedRunTest, ABadDigitosCuentaIsReportedOnceAsOnTheRowPath) {
  RunSqlite(velkTemplate_, "update ta_configuracion set Valor = 'ocho' where Clave = 'DIGITOS_CUENTA'");
  ExpectPathsAlike({7}, 1);
}

INSTANTIATE_TEST_SUITE_P(Targets, BatchedRunTest, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace vz::test
