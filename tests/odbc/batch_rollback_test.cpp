// The batched run on an ODBC target whose rollback of a failed batch write fails (the
// driver's answer, injected): the rows redone one by one must not go into the batch's
// transaction, to be reported written and lost at the end. Compared with the row path on
// the same data, through the SQLite ODBC driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/form1.h"
#include "app/velk_trans.h"
#include "platform/ado/connection.h"
#include "platform/ado/odbc_engine.h"
#include "support/odbc_config.h"
#include "support/velk_fixture.h"

namespace vz {
namespace {

struct Lines : RunObserver {
  void OnRow(const std::string& tabla, const std::string& codigo, const TransferResult& r) override {
    lines.push_back(tabla + " " + codigo + " " + std::to_string(static_cast<int>(r.outcome)));
    if (r.outcome == TransferOutcome::Inserted) ++inserted;
  }
  std::vector<std::string> lines;
  int inserted = 0;
};

TEST(BatchRollback, RowsRedoneAfterAFailedRollbackAreWrittenAsOnTheRowPath) {
  std::string why;
  if (test::SqliteOdbcConnString("x", &why).empty()) GTEST_SKIP() << why;
  std::vector<std::string> seen[2];
  for (const std::size_t tamano : {std::size_t{0}, std::size_t{4}}) {
    SCOPED_TRACE(tamano);
    test::VelkFixture f;
    for (int i = 1; i <= 8; ++i) f.AddCliente("00000" + std::to_string(i), "Cliente");
    f.AddProveedor("P00001", "Proveedor");
    f.RunZot("CREATE TRIGGER rechazo BEFORE INSERT ON MA_Clientes WHEN NEW.CODIGO = '000006' "
             "BEGIN SELECT RAISE(ABORT, 'bloqueado'); END;");
    f.StartUp();
    // The ZOT database through the SQLite ODBC driver, whose first rollback fails.
    ado::Connection& zot = DBZot().gCnn;
    const int timeout = zot.CommandTimeout();
    zot.Close();
    const std::string cs = test::SqliteOdbcConnString(f.Zot());
    ado::OdbcEngineOptions options;
    options.failRollbacks = 1;
    std::string catalog;
    zot.OpenWithEngine(cs, ado::OpenOdbcEngine(cs, "", "", catalog, options), catalog);
    zot.SetCommandTimeout(timeout);
    Form1 form;
    Lines lines;
    form.SetObserver(&lines);
    form.SetBatchSize(tamano, false);
    form.Command1_Click();
    zot.Close();  // what was never committed is gone now
    EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes") + " " + f.Zot1("SELECT COUNT(*) FROM MA_proveedores"), "7 1");
    EXPECT_EQ(lines.inserted, 8);
    seen[tamano > 0] = lines.lines;
  }
  EXPECT_EQ(seen[1], seen[0]);
}

}  // namespace
}  // namespace vz
