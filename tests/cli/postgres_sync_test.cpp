// The whole synchronisation with the ZOT database on the PostgreSQL test server: VELK on a
// SQLite file whose configuration names the ODBC data source "vzpg", velk2zot-batch run as
// operators run it. The target must end, value by value, as an SQLite target does, and a
// second run must find every record unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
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

// Enough rows for every kind of demo value (client 777 has the apostrophe code, Null
// provinces every 97th, Null "inactivo" every 101st).
constexpr int kClientes = 800;
constexpr int kProveedores = 120;

std::string Line(const std::string& tabla, long leidos, long nuevos, long actualizados, long sinCambios) {
  return tabla + ": leídos " + std::to_string(leidos) + ", nuevos " + std::to_string(nuevos) + ", actualizados " +
         std::to_string(actualizados) + ", sin cambios " + std::to_string(sinCambios) +
         ", no encontrados 0, fallidos 0; ";
}

class PostgresSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pg_ = PostgresEngineFixture();
    const std::string why = pg_.unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    pgCs_ = pg_.createDatabase(dir_.Path());
    ASSERT_FALSE(pgCs_.empty());
    pg_.runSql(pgCs_, ReadFile(std::string(VZ_SOURCE_DIR) + "/demo/zot_schema_postgresql.sql"));

    cli::CreateZotDatabase(zotSqlite_);
    cli::CreateVelkDatabase(velkSqlite_, zotSqlite_, {kClientes, kProveedores});
    fs::copy_file(velkSqlite_, velkPg_);
    const std::string database = ado::ConnectionValue(ado::ParseConnectionString(pgCs_), "Database");
    std::string password = PgPassword();
    for (std::size_t at = password.find('\''); at != std::string::npos; at = password.find('\'', at + 2))
      password.insert(at, "'");
    RunSqlite(velkPg_, "update ta_configuracion set Valor = 'vzpg' where Clave = 'ZOT_Servidor';"
                       "update ta_configuracion set Valor = '" + database + "' where Clave = 'ZOT_BaseDeDatos';"
                       "update ta_configuracion set Valor = '" + std::string(std::getenv("VZ_PG_USER")) +
                       "' where Clave = 'ZOT_Usuario';"
                       "update ta_configuracion set Valor = '" + password + "' where Clave = 'ZOT_Password';");
  }
  void TearDown() override {
    if (!pgCs_.empty()) pg_.dropDatabase(pgCs_);
  }

  BatchOutcome Run(const std::string& velk, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--quiet", "--app-dir", dir_.Path()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("@Server=(sqlite); @DbName=" + velk + "; @Usuario=admin;");
    return RunBatchProgram(args);
  }

  void ExpectSameTargets() {
    const std::vector<std::string> sqlite = TargetRows(SqliteConnString(zotSqlite_));
    const std::vector<std::string> pg = TargetRows(pgCs_);
    ASSERT_EQ(sqlite.size(), static_cast<std::size_t>(kClientes + kProveedores));
    ASSERT_EQ(pg.size(), sqlite.size());
    int differing = 0;
    for (std::size_t i = 0; i < pg.size(); ++i) {
      if (pg[i] == sqlite[i]) continue;
      if (++differing <= 5) ADD_FAILURE() << "PostgreSQL: " << pg[i] << "\nSQLite:     " << sqlite[i];
    }
    EXPECT_EQ(differing, 0);
  }

  TempDir dir_;
  EngineFixture pg_;
  std::string pgCs_;
  std::string velkSqlite_ = dir_.File("velk.db");
  std::string velkPg_ = dir_.File("velk-pg.db");
  std::string zotSqlite_ = dir_.File("zot.db");
};

TEST_F(PostgresSyncTest, EndsAsOnSQLiteAndASecondRunFindsNothingChanged) {
  const BatchOutcome sqlite = Run(velkSqlite_);
  ASSERT_EQ(sqlite.code, 0) << sqlite.err;
  const BatchOutcome first = Run(velkPg_);
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_NE(first.out.find(Line("total", kClientes + kProveedores, kClientes + kProveedores, 0, 0)), std::string::npos)
      << first.out;
  ExpectSameTargets();

  const BatchOutcome second = Run(velkPg_);
  EXPECT_EQ(second.code, 0) << second.err;
  EXPECT_NE(second.out.find(Line("clientes", kClientes, 0, 0, kClientes)), std::string::npos) << second.out;
  EXPECT_NE(second.out.find(Line("proveedores", kProveedores, 0, 0, kProveedores)), std::string::npos) << second.out;

  // A change in the source reaches both targets alike.
  for (const std::string& velk : {velkSqlite_, velkPg_}) {
    RunSqlite(velk, "update ma_clientes set Limite_Credito = 7250.75, Dada_De_Baja = 1 where CODIGO = '000010';"
                    "update ma_proveedores set Contacto = ' Inés Peña ' where CODIGO = 'P00005'");
    const BatchOutcome third = Run(velk);
    EXPECT_EQ(third.code, 0) << third.err;
    EXPECT_NE(third.out.find(Line("total", kClientes + kProveedores, 0, 2, kClientes + kProveedores - 2)),
              std::string::npos)
        << third.out;
  }
  ExpectSameTargets();
}

}  // namespace
}  // namespace vz::test
