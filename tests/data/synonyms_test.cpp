// SS_TSinonimos: restricted "SS_" counterparts for users who are not administrators.
#include <gtest/gtest.h>

#include "data/db_dll.h"

namespace vz {
namespace {

struct Case {
  const char* in;
  const char* out;
};

// For a non-administrator, each listed name is replaced by its SS_ form in upper case, matched
// ignoring case, where it follows a space, comma or ( and is followed by a space or a dot. At the
// end of the text, or before ) or a newline, it stays. An @Admin_ marker is removed and keeps that
// MA_CUENTAS unchanged. AC_CUENTASDIARIO_CCOSTO maps to a name with an extra underscore.
TEST(Synonyms, NonAdministrator) {
  DB_Dll db;
  db.gEsAdmin = false;
  const Case cases[] = {
      {"SELECT * FROM MA_CUENTAS WHERE X = 1", "SELECT * FROM SS_MA_CUENTAS WHERE X = 1"},
      {"SELECT MA_CUENTAS.CODIGO FROM @Admin_MA_CUENTAS ", "SELECT SS_MA_CUENTAS.CODIGO FROM MA_CUENTAS "},
      {"select * from ma_cuentas order by 1", "select * from SS_MA_CUENTAS order by 1"},
      {"SELECT * FROM MA_CUENTAS", "SELECT * FROM MA_CUENTAS"},
      {"MA_CUENTAS ", "MA_CUENTAS "},
      {"SELECT * FROM (MA_CUENTAS)", "SELECT * FROM (MA_CUENTAS)"},
      {"SELECT * FROM (MA_CUENTAS X)", "SELECT * FROM (SS_MA_CUENTAS X)"},
      {"SELECT A,MA_CUENTAS.B,{MA_CUENTAS.C FROM T", "SELECT A,SS_MA_CUENTAS.B,{SS_MA_CUENTAS.C FROM T"},
      {"SELECT (MA_CUENTAS.A) FROM T", "SELECT (SS_MA_CUENTAS.A) FROM T"},
      {"FROM AC_CUENTASDIARIO_CCOSTO WHERE", "FROM SS_AC_CUENTAS_DIARIO_CCOSTO WHERE"},
      {"FROM AC_CUENTASDIARIO WHERE", "FROM SS_AC_CUENTASDIARIO WHERE"},
      {"FROM v_ta_deposito d, mv_asientos a, V_TA_FAMILIAS f, V_TA_CAJAS c WHERE",
       "FROM SS_V_TA_DEPOSITO d, SS_MV_ASIENTOS a, SS_V_TA_FAMILIAS f, SS_V_TA_CAJAS c WHERE"},
      // "{" counts only for MA_CUENTAS.
      {"SELECT {MV_ASIENTOS.A FROM T", "SELECT {MV_ASIENTOS.A FROM T"},
      // Only MA_CUENTAS is exempted by its marker; other markers just disappear.
      {"FROM @Admin_MV_ASIENTOS WHERE", "FROM MV_ASIENTOS WHERE"},
      {"FROM MA_CUENTAS\nWHERE", "FROM MA_CUENTAS\nWHERE"},
  };
  for (const Case& c : cases) EXPECT_EQ(db.SS_TSinonimos(c.in), c.out) << c.in;
}

// Administrators keep every name; only the markers go, in any letter case.
TEST(Synonyms, AdministratorOnlyLosesTheMarkers) {
  DB_Dll db;
  db.gEsAdmin = true;
  EXPECT_EQ(db.SS_TSinonimos("SELECT * FROM MA_CUENTAS WHERE X = 1"), "SELECT * FROM MA_CUENTAS WHERE X = 1");
  EXPECT_EQ(db.SS_TSinonimos("SELECT MA_CUENTAS.A FROM @admin_MA_CUENTAS , @Admin_V_TA_CAJAS "),
            "SELECT MA_CUENTAS.A FROM MA_CUENTAS , V_TA_CAJAS ");
}

}  // namespace
}  // namespace vz
