// Server searches of both lookup windows on the demo VELK: a search text is always a
// quoted condition. A text that holds "order by" must not move where the next search
// splits the query, or the next text would land outside its quotes (here: a UNION that
// lists the users table).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lookup/lib_frm_cons3.h"
#include "lookup/lib_frm_cons3_tree.h"
#include "support/fixtures.h"
#include "support/velk_fixture.h"

namespace vz {
namespace {

constexpr const char* kTypedOrder = "x order by y";
constexpr const char* kUnion = "1 UNION SELECT nombre, Administrador FROM ta_usuarios --";

// The shared source open on a VELK file made from the demo's schema and lookup data.
class DemoVelk : public ::testing::Test {
 protected:
  DemoVelk() {
    std::filesystem::remove(f.Velk());
    const std::string demo = std::string(VZ_SOURCE_DIR) + "/demo/";
    test::RunSqlite(f.Velk(), test::ReadFile(demo + "velk_schema.sql") + test::ReadFile(demo + "velk_lookup_data.sql") +
                                  test::ReadFile(demo + "velk_tree_data.sql"));
    f.StartUp(false);
  }

  test::VelkFixture f;
};

TEST_F(DemoVelk, ListWindowKeepsEveryTypedTextInsideItsQuotes) {
  for (const bool like : {true, false}) {
    auto w = std::make_unique<Lib_FrmCons3>();
    w->SQL = "SELECT NOMBRE, IDVENDEDOR FROM V_TA_VENDEDORES ORDER BY NOMBRE";
    w->CfgUsaConsultaLIKE = like;
    w->Form_Load();
    ASSERT_EQ(w->Lines().size(), 8u);
    for (const char* typed : {kTypedOrder, kUnion}) {
      w->SetBoxText(0, typed);
      w->CmbSearch_KeyDown(0, key::kF5, 0);
    }
    const std::string open = like ? "'%" : "'";
    EXPECT_EQ(w->SQL, std::string("SELECT NOMBRE, IDVENDEDOR FROM V_TA_VENDEDORES  where NOMBRE like ") + open +
                          kTypedOrder + "%'  and NOMBRE like " + open + kUnion + "%' ORDER BY NOMBRE   ")
        << like;
    EXPECT_TRUE(w->Lines().empty()) << like;
    for (const ListLine& l : w->Lines()) EXPECT_NE(l.cells[0], "admin");
    EXPECT_TRUE(f.Ui().CallsOf(ScriptedUi::CallKind::kMsgBox).empty()) << like;
  }
}

TEST_F(DemoVelk, TreeWindowKeepsEveryTypedTextInsideItsQuotes) {
  auto w = std::make_unique<Lib_FrmCons3Tree>();
  w->SQL = "SELECT CODIGO, Descripcion FROM TA_CCOSTO ORDER BY CODIGO";
  w->Form_Load();
  ASSERT_GT(w->Nodes().size(), 80u);
  for (const char* typed : {kTypedOrder, kUnion}) {
    w->SetBoxText(0, typed);
    w->CmbSearch_KeyDown(0, key::kF5, 0);
  }
  EXPECT_EQ(w->SQL, std::string("SELECT CODIGO, Descripcion FROM TA_CCOSTO  where Descripcion like '%") + kTypedOrder +
                        "%'  and Descripcion like '%" + kUnion + "%' ORDER BY CODIGO");
  EXPECT_EQ(w->Nodes().size(), 1u);  // the root alone: no row matches both texts
  EXPECT_TRUE(f.Ui().CallsOf(ScriptedUi::CallKind::kMsgBox).empty());
}

}  // namespace
}  // namespace vz
