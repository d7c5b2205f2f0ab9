// ValorCampo on the fields of a real recordset.
#include <gtest/gtest.h>

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "support/fixtures.h"
#include "utility/velk_util.h"

namespace vz {
namespace {

TEST(VelkUtilFieldTest, ValorCampoOfAFieldIsItsValueWithNullAsEmptyText) {
  test::TempDir dir;
  const std::string db = dir.File("velk.db");
  // Piso is stored as NULL so the test can check how ValorCampo turns a database null into a
  // value.
  test::RunSqlite(db,
                  "CREATE TABLE vt_clientes (codigo TEXT, Piso TEXT, Numero INTEGER);"
                  "INSERT INTO vt_clientes VALUES ('004512', NULL, 123);");
  ado::Connection cn;
  cn.Open(test::SqliteConnString(db));
  ado::Recordset rs;
  rs.Open("Select * from vt_clientes", cn);
  const VelkUtil u;
  EXPECT_EQ(u.ValorCampo(rs.Fields("codigo")), Variant("004512"));
  // A NULL column comes back as an empty string of type String, not as Null, so callers can use it
  // as text without checking for null first.
  const Variant piso = u.ValorCampo(rs.Fields("Piso"));
  EXPECT_EQ(piso.Type(), VarType::String);
  EXPECT_EQ(piso, Variant(""));
  // The INTEGER column keeps a numeric type; only its value is checked, not its exact VarType.
  const Variant numero = u.ValorCampo(rs.Fields("Numero"));
  EXPECT_TRUE(numero.IsNumeric());
  EXPECT_EQ(numero.ToLong(), 123);
}

}  // namespace
}  // namespace vz
