// The whole synchronisation with the ZOT database on the PostgreSQL test server: VELK on a
// SQLite file whose configuration names the ODBC data source "vzpg", velk2zot-batch run as
// operators run it. The target must end, value by value, as an SQLite target does, and a
// second run must find every record unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "batch_run.h"
#include "demo_db.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "support/fixtures.h"
#include "support/odbc_config.h"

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

// One value in a form that does not depend on the engine's types: numbers and Booleans as
// numbers, dates as dates, texts as they are.
std::string Canonical(const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null: return "NULL";
    case VarType::Boolean: return v.ToBool() ? "1" : "0";
    case VarType::String: return "'" + v.AsString() + "'";
    case VarType::Date: return FormatDate(v.ToDate());
    default: return FormatDouble(v.ToDouble());
  }
}

// Every mapped column of both target tables, one line per record in code order.
std::vector<std::string> TargetRows(const std::string& connectionString) {
  ado::Connection c;
  c.Open(connectionString);
  std::vector<std::string> lines;
  for (const char* sql :
       {"SELECT CODIGO, razon_social, inactivo, Codigo_Velk, Domicilio, Localidad, Cod_Pos, Provincia, Telefono, Cuit, "
        "IvaCond, TIPO_DOCUMENTO, Limite_Credito, Contacto, Cond_Venta, Bonificacion, Observaciones, Ruteo, "
        "Gran_contrib, Codigo_Sucursal, Clave FROM MA_Clientes ORDER BY CODIGO",
        "SELECT CODIGO, razon_social, Domicilio, Localidad, Cp, Provincia, Telefono, Cuit, inactivo, IvaCond, "
        "Responsable FROM MA_proveedores ORDER BY CODIGO"}) {
    std::unique_ptr<ado::Recordset> rs = c.Execute(sql);
    for (; !rs->Eof(); rs->MoveNext()) {
      std::string line;
      for (int i = 0; i < rs->FieldCount(); ++i) line += Canonical(rs->Fields(i).Value()) + "|";
      lines.push_back(std::move(line));
    }
  }
  return lines;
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
