// The lookup request with TreeView true: what the tree window receives, what the request
// takes back from it, and the request's state after the call, on a real VELK file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lookup/lib_cls_cons3.h"
#include "lookup/lib_frm_cons3_tree.h"
#include "support/velk_fixture.h"

namespace vz {
namespace {

// The query the request passes on; the window must receive it unchanged, as `seen.sql` shows.
constexpr const char* kQuery = "SELECT CODIGO, Descripcion FROM TA_CCOSTO ORDER BY CODIGO";

// What the hook copies from the window before `Form_Load` runs, so each test can check what the
// request itself put into the window.
struct Seen {
  std::string sql, campo;
  bool checks = false;
  bool isTree = false;
};

class TreeConsulta : public ::testing::Test {
 protected:
  TreeConsulta() {
    // The fixed table TA_CCOSTO holds 01 with its children 0101 and 0102, then 02. FAMILIAS is
    // created empty but exists, so a lookup by IDFAMILIA does not fail.
    f.StartUp(false);
    f.RunVelk(
        "CREATE TABLE TA_CCOSTO (CODIGO VARCHAR(10), Descripcion VARCHAR(60));"
        "INSERT INTO TA_CCOSTO VALUES ('01','Administración'),('0101','Sueldos'),('0102','Cargas'),('02','Ventas');"
        "CREATE TABLE FAMILIAS (IDFAMILIA VARCHAR(10), Descripcion VARCHAR(60));"
        "CREATE VIEW V_TA_FAMILIAS AS SELECT * FROM FAMILIAS;");
    InstallTreeWindow();
  }
  // Resets the tree window factory to an empty one, so a later test does not build its windows
  // through this test's factory.
  ~TreeConsulta() override { SetTreeWindowFactory({}); }

  // The next window: recorded as the request filled it, loaded, then played by `actions`.
  void Script(const std::function<void(Lib_FrmCons3Tree&)>& actions) {
    // The lambda copies `actions` because it runs later, inside `Call`, after `Script` has
    // returned.
    f.Ui().SetLookupHook([this, actions](LookupWindow& lw) {
      // Recorded before the cast on the next lines. The reference `dynamic_cast` throws
      // `std::bad_cast` if the request opened any other kind of window.
      seen.isTree = dynamic_cast<Lib_FrmCons3Tree*>(&lw) != nullptr;
      seen.sql = lw.SQL;
      seen.campo = lw.CampoDevuelto;
      seen.checks = lw.CheckBoxes;
      auto& w = dynamic_cast<Lib_FrmCons3Tree&>(lw);
      // The hook loads the window itself, so the tree is built before `actions` search, tick or
      // confirm on it.
      w.Form_Load();
      actions(w);
    });
  }

  void Call(const std::string& sql) {
    // These out-arguments are discarded; the tests read the results from `req` and `cmps` instead.
    std::string clave, campo, where, sentencia, defaults;
    bool tree = true;
    req.ConsultaSearch(sql, cmps, clave, campo, where, sentencia, tree, defaults);
  }

  test::VelkFixture f;
  Lib_ClsCons3 req;
  // Handed to `ConsultaSearch`; each test expects it to come back as nullptr.
  ColeccionRef cmps = NuevaColeccion();
  Seen seen;
};

// Expects a non-null collection; its callers assert on `req.Valores` first.
std::vector<std::string> Texts(const ColeccionRef& c) {
  std::vector<std::string> out;
  for (const Variant& v : *c) out.push_back(v.ToText());
  return out;
}

TEST_F(TreeConsulta, ChoiceWithoutTicks) {
  cmps->push_back(Variant("CODIGO"));
  req.CampoDevuelto = "CODIGO";
  req.Cantidades = NuevaColeccion();
  const ColeccionRef cantidades = req.Cantidades;
  Script([](Lib_FrmCons3Tree& w) {
    // "suel" is the start of the description "Sueldos", so the search selects node 0101.
    // Confirming with CODIGO then yields "0101" from TA_CCOSTO.
    w.SetBoxText(0, "suel");
    w.CmdAceptar_Click();
  });
  Call(kQuery);
  EXPECT_TRUE(seen.isTree);
  EXPECT_EQ(seen.sql, kQuery);
  EXPECT_EQ(seen.campo, "CODIGO");
  EXPECT_FALSE(seen.checks);
  EXPECT_EQ(req.ValorDevuelto, Variant("0101"));
  ASSERT_TRUE(req.Valores);
  EXPECT_TRUE(req.Valores->empty());
  EXPECT_EQ(req.Cantidades, cantidades);  // the tree hands no quantities back
  EXPECT_EQ(req.CampoDevuelto, "");
  EXPECT_FALSE(req.Checks);
  // The request empties the fields it was given: CampoDevuelto, Checks, and the collection passed
  // as `cmps`.
  EXPECT_EQ(cmps, nullptr);
}

TEST_F(TreeConsulta, ChoiceWithTicks) {
  req.Checks = true;
  req.CampoDevuelto = "IDFAMILIA";
  req.ValorDevuelto = Variant("antes");
  Script([](Lib_FrmCons3Tree& w) {
    // Ticking 01 also ticks 0101 and 0102 below it; unticking 0102 leaves 01 and 0101, the two
    // values expected below.
    w.SetChecked(w.FindKey("A01"), true);
    w.SetChecked(w.FindKey("A0102"), false);
    w.CmdAceptar_Click();
  });
  Call(kQuery);
  EXPECT_TRUE(seen.checks);
  EXPECT_EQ(seen.campo, "IDFAMILIA");
  ASSERT_TRUE(req.Valores);
  EXPECT_EQ(Texts(req.Valores), (std::vector<std::string>{"01", "0101"}));
  // The window's own ValorDevuelto, untouched by a confirmation with ticks, comes back.
  EXPECT_TRUE(req.ValorDevuelto.IsEmpty());
  EXPECT_FALSE(req.Checks);
  EXPECT_EQ(req.CampoDevuelto, "");
}

TEST_F(TreeConsulta, CancelAndCloseBox) {
  // Both ways of dismissing the window are tried: the Cancel button and the close box.
  for (bool closeBox : {false, true}) {
    // These are set again on each round because the previous call cleared CampoDevuelto and
    // Checks.
    req.CampoDevuelto = "CODIGO";
    req.Checks = true;
    // A fresh collection is needed on each round because the previous call left `cmps` as nullptr.
    cmps = NuevaColeccion();
    Script([closeBox](Lib_FrmCons3Tree& w) {
      w.SetChecked(0, true);
      if (closeBox) {
        w.Form_QueryClose();
      } else {
        w.CmdCancelar_Click();
      }
    });
    Call(kQuery);
    // Dismissing the window yields an empty string rather than an empty Variant, and drops Valores
    // entirely.
    EXPECT_EQ(req.ValorDevuelto, Variant("")) << closeBox;
    EXPECT_EQ(req.Valores, nullptr) << closeBox;
    EXPECT_FALSE(req.Checks);
    EXPECT_EQ(req.CampoDevuelto, "");
    EXPECT_EQ(cmps, nullptr);
  }
}

}  // namespace
}  // namespace vz
