// frmAcceso: the login dialog's logic.
#include "data/frm_acceso.h"

#include <gtest/gtest.h>

namespace vz {
namespace {

// Form_Load must reset Aceptar even when it was set before loading. The expected values centre a
// 5850 by 2820 window: (15360 - 5850) / 2 = 4755 and (11520 - 2820) / 2 = 4350.
TEST(FrmAcceso, LoadCentresTheWindowAndStartsUnconfirmed) {
  frmAcceso f;
  f.Aceptar = true;
  f.Form_Load(15360, 11520, frmAcceso::kClientWidth, frmAcceso::kClientHeight);
  EXPECT_FALSE(f.Aceptar);
  EXPECT_EQ(f.Left, (15360 - 5850) / 2);
  EXPECT_EQ(f.Top, (11520 - 2820) / 2);
}

// Each way of leaving the dialog hides the form that Show made visible. Only the accept button
// sets Aceptar; cancel and the close box (QueryUnload) both leave it false.
TEST(FrmAcceso, ButtonsAndCloseBox) {
  struct Case {
    void (frmAcceso::*action)();
    bool aceptar;
  };
  const Case cases[] = {
      {&frmAcceso::bcAceptar_Click, true},
      {&frmAcceso::bcCancelar_Click, false},
      {&frmAcceso::QueryUnload, false},
  };
  for (const Case& c : cases) {
    // A new form for each case, so Hidden and Aceptar from one case cannot carry into the next.
    frmAcceso f;
    f.Form_Load(1000, 1000, 100, 100);
    f.Show();
    EXPECT_FALSE(f.Hidden);
    (f.*c.action)();
    EXPECT_TRUE(f.Hidden);
    EXPECT_EQ(f.Aceptar, c.aceptar);
  }
}

TEST(FrmAcceso, FillAndReadBack) {
  LoginData in;
  in.usuario = "ana";
  in.password = "pw";
  in.dbName = "Gestion";
  in.servidor = "#ORCL1";
  in.plataforma = 0;
  frmAcceso f;
  f.Form_Load(1000, 1000, 100, 100);
  // Fill copies each LoginData field into its control, and Result reads the controls back, so
  // edits made between the two calls show up in the output.
  f.Fill(in);
  EXPECT_EQ(f.TxtUserId, "ana");
  EXPECT_EQ(f.TxtUserPassword, "pw");
  EXPECT_EQ(f.TxtDbName, "Gestion");
  EXPECT_EQ(f.TxtServidor, "#ORCL1");
  EXPECT_EQ(f.CboPlataformaDB, 0);
  // The combo's index selects from kPlataformas, where 0 is "SQL Server".
  EXPECT_STREQ(frmAcceso::kPlataformas[static_cast<std::size_t>(f.CboPlataformaDB)], "SQL Server");

  f.TxtUserId = "luis";
  f.CboPlataformaDB = 1;
  f.bcAceptar_Click();
  // Fields edited after Fill come back edited; servidor was left alone and keeps its filled value.
  const LoginData out = f.Result();
  EXPECT_TRUE(out.aceptar);
  EXPECT_EQ(out.usuario, "luis");
  EXPECT_EQ(out.servidor, "#ORCL1");
  EXPECT_EQ(out.plataforma, 1);

  // Edge blanks of the names go, the password's stay.
  f.TxtUserId = " luis ";
  f.TxtUserPassword = " pw ";
  f.TxtDbName = "  Gestion";
  f.TxtServidor = "srv1  ";
  // Result trims on each read with no further click, so the blanks set just above are removed only
  // here.
  const LoginData trimmed = f.Result();
  EXPECT_EQ(trimmed.usuario, "luis");
  EXPECT_EQ(trimmed.password, " pw ");
  EXPECT_EQ(trimmed.dbName, "Gestion");
  EXPECT_EQ(trimmed.servidor, "srv1");

  // No selection counts as SQL Server.
  f.CboPlataformaDB = -1;
  EXPECT_EQ(f.Result().plataforma, 0);
}

}  // namespace
}  // namespace vz
