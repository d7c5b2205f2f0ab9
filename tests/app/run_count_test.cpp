// The progress total of a run: counted through the data-access class, as the run reads.
#include "app/run_count.h"

#include <gtest/gtest.h>

#include "data/shared_source.h"
#include "support/velk_fixture.h"

namespace vz {
namespace {

using test::VelkFixture;

// A user who is not an administrator counts the restricted counterpart the run would read;
// a view that cannot be counted is no total, and nobody is asked.
TEST(RunCount, CountsWhatTheRunReadsAndAsksNobodyWhenItCannot) {
  VelkFixture f(false);
  f.RunVelk(
      "CREATE TABLE MA_CUENTAS (C TEXT); INSERT INTO MA_CUENTAS VALUES ('a'), ('b'), ('c');"
      "CREATE TABLE SS_MA_CUENTAS (C TEXT); INSERT INTO SS_MA_CUENTAS VALUES ('a');");
  f.AddCliente("C1", "UNO");
  f.AddCliente("C2", "DOS");
  f.StartUp(false);
  struct Case {
    bool admin;
    const char* from;
    std::optional<long> rows;
  };
  const Case cases[] = {
      {true, "MA_CUENTAS WHERE C <> 'x'", 3},
      {false, "MA_CUENTAS WHERE C <> 'x'", 1},
      {false, "@Admin_MA_CUENTAS WHERE C <> 'x'", 3},
      {false, "vt_clientes", 2},
      {true, "vt_no_existe", std::nullopt},
  };
  for (const Case& c : cases) {
    SharedSource().gEsAdmin = c.admin;
    EXPECT_EQ(CountRows(c.from), c.rows) << c.admin << " " << c.from;
  }
  EXPECT_EQ(CountRunRows("clientes"), 2);
  EXPECT_EQ(CountRunRows("proveedores"), 0);
  EXPECT_TRUE(f.Ui().CallsOf(ScriptedUi::CallKind::kMsgBox).empty());
}

}  // namespace
}  // namespace vz
