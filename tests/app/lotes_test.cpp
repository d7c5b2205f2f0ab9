// The batched run's statements: what reaches the target per batch, counted on the real
// SQLite files of the fixture. (That its results equal the row path's is proven on whole
// runs in tests/cli/batched_run_test.cpp.)
#include "app/lotes.h"

#include "app/form1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/velk_trans.h"
#include "data/shared_source.h"
#include "support/counting_engine.h"
#include "support/velk_fixture.h"

namespace vz {
namespace {

using test::CountingEngine;
using test::VelkFixture;

class Rows : public RunObserver {
 public:
  void OnRow(const std::string& tabla, const std::string& codigo, const TransferResult& r) override {
    lines.push_back(tabla + " " + codigo + " " + std::to_string(static_cast<int>(r.outcome)));
    outcomes.push_back(r.outcome);
  }
  std::vector<std::string> lines;
  std::vector<TransferOutcome> outcomes;
};

int Count(const std::vector<TransferOutcome>& v, TransferOutcome o) {
  return static_cast<int>(std::count(v.begin(), v.end(), o));
}

TEST(SincronizarPorLotes, ReadsEachBatchWithOneQueryAndWritesOnlyWhatChanged) {
  VelkFixture f;
  for (int i = 1; i <= 10; ++i) f.AddCliente("0000" + std::string(i < 10 ? "0" : "") + std::to_string(i), "Cliente");
  for (int i = 1; i <= 3; ++i) f.AddProveedor("P0000" + std::to_string(i), "Proveedor");
  f.StartUp();
  std::shared_ptr<CountingEngine> zot = CountingEngine::Wrap(DBZot().gCnn);
  LoteOpciones o;
  o.tamano = 4;

  // Clients in batches of 4, 4 and 2, suppliers in one: a read, an insert array and a
  // commit each, and nothing per row.
  Rows first;
  ASSERT_TRUE(SincronizarPorLotes(o, &first));
  EXPECT_EQ(Count(first.outcomes, TransferOutcome::Inserted), 13);
  EXPECT_EQ(zot->Count("ExecuteParams"), 4);
  EXPECT_EQ(zot->Count("InsertRows"), 4);
  EXPECT_EQ(zot->Count("CommitTrans"), 4);
  EXPECT_EQ(zot->Count("Execute") + zot->Count("InsertRow") + zot->Count("UpdateRow"), 0);
  EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), "10");

  // Nothing changed: read, and write nothing at all.
  zot->Reset();
  Rows second;
  ASSERT_TRUE(SincronizarPorLotes(o, &second));
  EXPECT_EQ(Count(second.outcomes, TransferOutcome::Unchanged), 13);
  EXPECT_EQ(zot->Count("ExecuteParams"), 4);
  EXPECT_EQ(zot->Count("BeginTrans") + zot->Count("InsertRows") + zot->Count("UpdateRows"), 0);

  // Two records changed in one batch: one update array for that batch only.
  f.RunVelk("UPDATE clientes SET Contacto = 'Ana' WHERE CODIGO IN ('000005', '000006')");
  zot->Reset();
  Rows third;
  ASSERT_TRUE(SincronizarPorLotes(o, &third));
  EXPECT_EQ(Count(third.outcomes, TransferOutcome::Updated), 2);
  EXPECT_EQ(zot->Count("UpdateRows"), 1);
  EXPECT_EQ(zot->Count("CommitTrans"), 1);
  EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes WHERE Contacto = 'Ana'"), "2");
}

// A batch whose write fails is rolled back and its rows go the row path: the bad row
// fails alone with its report; the rows of the other batches are written in one go.
TEST(SincronizarPorLotes, AFailedWriteIsRolledBackAndItsRowsGoOneByOne) {
  VelkFixture f;
  for (int i = 1; i <= 8; ++i) f.AddCliente("00000" + std::to_string(i), "Cliente");
  f.RunZot("CREATE TRIGGER rechazo BEFORE INSERT ON MA_Clientes WHEN NEW.CODIGO = '000006' "
           "BEGIN SELECT RAISE(ABORT, 'bloqueado'); END;");
  f.StartUp();
  std::shared_ptr<CountingEngine> zot = CountingEngine::Wrap(DBZot().gCnn);
  LoteOpciones o;
  o.tamano = 4;
  Rows rows;
  ASSERT_TRUE(SincronizarPorLotes(o, &rows));
  ASSERT_EQ(rows.outcomes.size(), 8u);
  EXPECT_EQ(Count(rows.outcomes, TransferOutcome::Inserted), 7);
  EXPECT_EQ(rows.outcomes[5], TransferOutcome::Failed);
  EXPECT_EQ(zot->Count("RollbackTrans"), 1);
  // The second batch, row by row; the refused insert is tried once more after reading
  // the record again, as the row path does with an insert that meets a unique index.
  EXPECT_EQ(zot->Count("InsertRow"), 5);
  EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), "7");
  // The note that a batch went one by one (with its cause), the row's report, and
  // "finalizado".
  const auto boxes = f.Ui().CallsOf(ScriptedUi::CallKind::kMsgBox);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_NE(boxes[0].text.find("Un lote de 4 filas de MA_Clientes no se pudo grabar junto y se graba fila por fila: "),
            std::string::npos)
      << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("bloqueado"), std::string::npos) << boxes[0].text;
}

// A stop asked for while a batch is redone row by row (its write failed) ends the run
// after the row in hand, as on the row path: the rows after it are not tried.
TEST(SincronizarPorLotes, AStopEndsTheRunAfterTheRowInHandAsOnTheRowPath) {
  std::vector<std::string> seen[2];
  for (const std::size_t tamano : {std::size_t{0}, std::size_t{4}}) {
    VelkFixture f;
    for (int i = 1; i <= 8; ++i) f.AddCliente("00000" + std::to_string(i), "Cliente");
    f.AddProveedor("P00001", "Proveedor");
    f.RunZot("CREATE TRIGGER rechazo BEFORE INSERT ON MA_Clientes WHEN NEW.CODIGO = '000006' "
             "BEGIN SELECT RAISE(ABORT, 'bloqueado'); END;");
    f.StartUp();
    Form1 form;
    struct StopAtFifth : RunObserver {
      Form1* form = nullptr;
      std::vector<std::string>* lines = nullptr;
      void OnRow(const std::string& tabla, const std::string& codigo, const TransferResult& r) override {
        lines->push_back(tabla + " " + codigo + " " + std::to_string(static_cast<int>(r.outcome)) + " " + r.mensaje);
        if (lines->size() == 5) form->RequestStop("alto pedido");
      }
    } observer;
    observer.form = &form;
    observer.lines = &seen[tamano > 0];
    form.SetObserver(&observer);
    form.SetBatchSize(tamano, false);
    form.Command1_Click();
    EXPECT_EQ(form.StopReason(), "alto pedido");
    EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), "5") << tamano;
  }
  EXPECT_EQ(seen[1], seen[0]);
  ASSERT_EQ(seen[0].size(), 9u);
  EXPECT_EQ(seen[0][5], "clientes 000006 " + std::to_string(static_cast<int>(TransferOutcome::NotTried)) + " alto pedido");
}

// Rows a batch redoes one by one take the batch's DIGITOS_CUENTA, even when the setting
// changes meanwhile: one batch, one code width.
TEST(SincronizarPorLotes, RowsRedoneOneByOneKeepTheBatchsCodeWidth) {
  VelkFixture f;
  for (int i = 1; i <= 8; ++i) f.AddCliente("AB00000" + std::to_string(i), "Cliente");
  f.RunZot("CREATE TRIGGER rechazo BEFORE INSERT ON MA_Clientes WHEN NEW.CODIGO = '000002' "
           "BEGIN SELECT RAISE(ABORT, 'bloqueado'); END;");
  f.StartUp();
  // The setting changes as the first row is written one by one (on the source's own
  // connection, where the run sees it at once, as it would on a server).
  struct ChangesSetting : CountingEngine {
    using CountingEngine::CountingEngine;
    bool pending = true;
    std::vector<Variant> InsertRow(ado::RowWrite row) override {
      if (pending) SharedSource().gCnn.Execute("UPDATE ta_configuracion SET Valor = '4' WHERE Clave = 'DIGITOS_CUENTA'");
      pending = false;
      return CountingEngine::InsertRow(std::move(row));
    }
  };
  ado::Connection& zot = DBZot().gCnn;
  auto engine = std::make_shared<ChangesSetting>(zot.SharedEngine());
  const std::string cs = zot.ConnectionString();
  const std::string catalog = zot.CatalogName();
  zot.Close();
  zot.OpenWithEngine(cs, engine, catalog);
  LoteOpciones o;
  o.tamano = 4;
  Rows rows;
  SincronizarPorLotes(o, &rows);
  EXPECT_EQ(f.Zot1("SELECT group_concat(CODIGO, ' ') FROM (SELECT CODIGO FROM MA_Clientes ORDER BY ID)"),
            "000001 000003 000004 0005 0006 0007 0008");
  ASSERT_EQ(rows.outcomes.size(), 8u);
  EXPECT_EQ(rows.outcomes[1], TransferOutcome::Failed);
}

}  // namespace
}  // namespace vz
