// The whole synchronisation with the ZOT database on the PostgreSQL test server: VELK on a
// SQLite file whose configuration names the ODBC data source "vzpg", velk2zot-batch run as
// operators run it. The target must end, value by value, as an SQLite target does, and a
// second run must find every record unchanged. The orphans on PostgreSQL are those of
// SQLite but for letter case, which PostgreSQL's columns compare as it is.
#include <gtest/gtest.h>

#include <algorithm>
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

  // The orphans file's line of a PostgreSQL record (its name quoted when it holds a comma,
  // its code when it ends in a blank).
  std::string OrphanLine(const char* tabla, const char* table, const char* key, const std::string& code) {
    const std::string where = " from " + std::string(table) + " where codigo = '" + code + "'";
    std::string name = pg_.queryOne(pgCs_, "select razon_social" + where);
    if (name.find(',') != std::string::npos) name = "\"" + name + "\"";
    const std::string shown = code.back() == ' ' ? "\"" + code + "\"" : code;
    return std::string(tabla) + "," + shown + "," + name + "," + key + "=" + pg_.queryOne(pgCs_, std::string("select ") + key + where);
  }
  static std::vector<std::string> SortedLines(const std::string& csv) {
    std::vector<std::string> lines;
    for (std::size_t at = csv.find("\r\n"); at != std::string::npos && at + 2 < csv.size();) {
      const std::size_t end = csv.find("\r\n", at + 2);
      lines.push_back(csv.substr(at + 2, end - at - 2));
      at = end;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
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

// Two clients deleted, one client and one supplier with a new code; in the ZOT a code with
// a blank after it and one in other letters, neither of which the lookup finds here.
TEST_F(PostgresSyncTest, OrphansAreTheRecordsDeletionsAndCodeChangesLeftBehind) {
  ASSERT_EQ(Run(velkPg_).code, 0);
  RunSqlite(velkPg_,
            "DELETE FROM ma_clientes WHERE CODIGO IN ('000010', '000020');"
            "UPDATE ma_clientes SET CODIGO = '900030' WHERE CODIGO = '000030';"
            "UPDATE ma_proveedores SET CODIGO = 'PX0001' WHERE CODIGO = 'P00001';");
  pg_.runSql(pgCs_,
             "UPDATE ma_clientes SET codigo = '000040 ' WHERE codigo = '000040';"
             "UPDATE ma_proveedores SET codigo = 'p00002' WHERE codigo = 'P00002';");
  const std::string blank = OrphanLine("clientes", "ma_clientes", "idcliente", "000040 ");
  std::vector<std::string> expected = {
      OrphanLine("clientes", "ma_clientes", "idcliente", "000010"),
      OrphanLine("clientes", "ma_clientes", "idcliente", "000020"),
      OrphanLine("clientes", "ma_clientes", "idcliente", "000030"),
      blank,
      OrphanLine("proveedores", "ma_proveedores", "idproveedor", "P00001"),
      OrphanLine("proveedores", "ma_proveedores", "idproveedor", "p00002"),
  };
  std::sort(expected.begin(), expected.end());
  const std::string orphans = dir_.File("huerfanos.csv");
  const BatchOutcome r = Run(velkPg_, {"--batch-size", "100", "--orphans", orphans});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(SortedLines(ReadFile(orphans)), expected) << ReadFile(orphans);
  const std::string counts = "clientes 4 de " + std::to_string(kClientes + 2) + ", proveedores 2 de " +
                             std::to_string(kProveedores + 2) + ";";
  EXPECT_NE(r.out.find(counts), std::string::npos) << r.out;

  // Codes in fixed-length columns: the padding is no part of a code.
  pg_.runSql(pgCs_,
             "DELETE FROM ma_clientes WHERE codigo = '000040 ';"
             "ALTER TABLE ma_clientes ALTER COLUMN codigo TYPE char(15);"
             "ALTER TABLE ma_proveedores ALTER COLUMN codigo TYPE char(15);");
  expected.erase(std::find(expected.begin(), expected.end(), blank));
  const BatchOutcome padded = Run(velkPg_, {"--dry-run", "--orphans", orphans});
  EXPECT_EQ(padded.code, 0) << padded.err;
  EXPECT_EQ(SortedLines(ReadFile(orphans)), expected) << ReadFile(orphans);
}

}  // namespace
}  // namespace vz::test
