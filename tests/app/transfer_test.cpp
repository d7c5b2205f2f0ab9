// The client and supplier transfers on real SQLite files.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "app/velk_trans.h"
#include "data/shared_source.h"
#include "platform/ado/sqlite_engine.h"
#include "support/velk_fixture.h"

namespace vz {
namespace {

using test::VelkFixture;

// Counts every message box the scripted UI has shown since its calls were last cleared.
int MsgBoxCount(ScriptedUi& ui) { return static_cast<int>(ui.CallsOf(ScriptedUi::CallKind::kMsgBox).size()); }

TEST(AltaCliente, CopiesEveryMappedColumn) {
  VelkFixture f;
  // The third and fourth arguments list extra source columns and the SQL values that go into them.
  f.AddCliente("000123", "ACME SA",
               "Dada_De_Baja, CodigoOpcional, Calle, Numero, Piso, Departamento, Localidad, CPostal, Provincia, "
               "Telefono, NUMERO_DOCUMENTO, IVA, Documento_Tipo, Limite_Credito, Contacto, IDCond_Cpra_Vta, "
               "Descuento, Observaciones, Zona",
               "1, '  OPC-9 ', 'Mayo', '123', '', '', 'Córdoba ', ' 5000 ', 'Santa Fé', ' 351-555 ', '30-1', 'RI', "
               "'CUIT', 1500.25, '  Ana Peña ', 3, 2.5, 'línea\tuno', 'Z1'");
  f.StartUp();
  const TransferResult r = AltaCliente("000123", "");
  EXPECT_EQ(r.outcome, TransferOutcome::Inserted) << r.mensaje;
  EXPECT_EQ(MsgBoxCount(f.Ui()), 0);

  auto col = [&](const std::string& c) { return f.Zot1("SELECT " + c + " FROM MA_Clientes WHERE CODIGO = '000123'"); };
  EXPECT_EQ(col("razon_social"), "ACME SA");
  EXPECT_EQ(col("inactivo"), "1");
  // When the optional code is not blank, Codigo_Velk keeps it as it is, blanks included.
  EXPECT_EQ(col("Codigo_Velk"), "  OPC-9 ");  // untrimmed when not blank
  // Calle, Numero, Piso and Departamento are joined with single blanks. "Mayo", "123", "" and ""
  // give "Mayo 123  ", where the two empty parts leave two trailing blanks.
  EXPECT_EQ(col("Domicilio"), "Mayo 123  ");  // street, number and two more blanks
  // Localidad keeps its trailing blank, while Cod_Pos, Telefono and Contacto are trimmed on both
  // sides.
  EXPECT_EQ(col("Localidad"), "Córdoba ");
  EXPECT_EQ(col("Cod_Pos"), "5000");
  EXPECT_EQ(col("Provincia"), "Santa Fé");
  EXPECT_EQ(col("Telefono"), "351-555");
  EXPECT_EQ(col("Cuit"), "30-1");
  EXPECT_EQ(col("IvaCond"), "RI");
  EXPECT_EQ(col("TIPO_DOCUMENTO"), "CUIT");
  EXPECT_EQ(col("Limite_Credito"), "1500.25");
  EXPECT_EQ(col("Contacto"), "Ana Peña");
  EXPECT_EQ(col("Cond_Venta"), "3");
  EXPECT_EQ(col("Bonificacion"), "2.5");
  EXPECT_EQ(col("Observaciones"), "línea\tuno");
  EXPECT_EQ(col("Ruteo"), "Z1");
  // These columns have no source column and are set to fixed values: Gran_contrib to 0,
  // Codigo_Sucursal and Clave to empty text.
  EXPECT_EQ(col("Gran_contrib"), "0");
  EXPECT_EQ(col("Codigo_Sucursal"), "");
  EXPECT_EQ(col("Clave"), "");
  // Notas is never written by the transfer, so the database default stays.
  EXPECT_EQ(col("Notas"), "sin notas");  // untouched: the database's default
}

TEST(AltaCliente, CodigoVelkTakesTheTrimmedTargetCodeWhenTheOptionalCodeIsBlank) {
  struct Case {
    const char* opcional;
    const char* esperado;
  };
  // NULL, empty and all-blank optional codes each count as blank. Codigo_Velk then takes the
  // target code, which DIGITOS_CUENTA 4 cuts from "000042" to its last four characters, "0042". '
  // X ' is not blank and is kept untrimmed.
  const Case cases[] = {{"NULL", "0042"}, {"''", "0042"}, {"'   '", "0042"}, {"' X '", " X "}};
  for (const Case& c : cases) {
    // The bool says whether the target is connected. The text is the DIGITOS_CUENTA value, as the
    // removal below for a missing one shows.
    VelkFixture f(true, "4");
    f.AddCliente("000042", "Uno", "CodigoOpcional", c.opcional);
    f.StartUp();
    AltaCliente("000042", "");
    EXPECT_EQ(f.Zot1("SELECT Codigo_Velk FROM MA_Clientes"), c.esperado) << c.opcional;
  }
}

TEST(AltaCliente, SecondRunRewritesWithoutDuplicatesAndResetsColumns) {
  VelkFixture f;
  f.AddCliente("000001", "Primero", "Dada_De_Baja", "NULL");
  f.StartUp();
  EXPECT_EQ(AltaCliente("000001", "").outcome, TransferOutcome::Inserted);
  // A NULL Dada_De_Baja stays NULL in inactivo, which Zot1 shows as the text NULL.
  EXPECT_EQ(f.Zot1("SELECT inactivo FROM MA_Clientes"), "NULL");  // a Null stays Null
  // These edits touch only the target, to check which columns a rewrite resets and which it
  // leaves.
  f.RunZot("UPDATE MA_Clientes SET Gran_contrib = 7, Codigo_Sucursal = 'S', Clave = 'K', Saldo = 99");
  f.RunVelk("UPDATE clientes SET razon_social = 'Renombrado'");
  // A changed source row makes the second transfer Updated. The count below shows it rewrote the
  // same record rather than adding one.
  EXPECT_EQ(AltaCliente("000001", "").outcome, TransferOutcome::Updated);
  EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), "1");
  // The fixed columns return to 0, empty and empty. Saldo is not mapped, so it keeps 99.
  EXPECT_EQ(f.Zot1("SELECT razon_social || '|' || Gran_contrib || '|' || Codigo_Sucursal || '|' || Clave || '|' || Saldo FROM MA_Clientes"),
            "Renombrado|0|||99");
  // With nothing changed on either side, a third run is Unchanged.
  EXPECT_EQ(AltaCliente("000001", "").outcome, TransferOutcome::Unchanged);
}

TEST(AltaCliente, DigitosCuentaCutsTheCodeAndSharedTailsMeetInOneRecord) {
  VelkFixture f(true, "4");
  // With four digits, 004512 and 994512 both become 4512 and meet in one record. "12" is shorter
  // than four and stays "12".
  f.AddCliente("004512", "A");
  f.AddCliente("994512", "B");
  f.AddCliente("12", "Corto");
  f.StartUp();
  AltaCliente("004512", "");
  AltaCliente("994512", "");
  AltaCliente("12", "");
  EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes WHERE CODIGO = '4512'"), "1");
  EXPECT_EQ(f.Zot1("SELECT razon_social FROM MA_Clientes WHERE CODIGO = '4512'"), "B");  // the later one wins
  EXPECT_EQ(f.Zot1("SELECT razon_social FROM MA_Clientes WHERE CODIGO = '12'"), "Corto");
}

TEST(AltaCliente, AnEmptyTargetCodeIsNeverWritten) {
  // Each of these settings (missing, empty, 0, -3, abc, 70000) is refused. The row fails, nothing
  // is written and exactly one message box names DIGITOS_CUENTA.
  const char* values[] = {nullptr, "", "0", "-3", "abc", "70000"};
  for (const char* v : values) {
    VelkFixture f(true, v ? v : "");
    if (!v) f.RemoveConfig("DIGITOS_CUENTA");
    f.AddCliente("000001", "Uno");
    f.StartUp();
    f.Ui().ClearCalls();
    // This one queued Ignore answers the single message box the bad setting raises.
    f.Ui().QueueMsgBox(answer::kIgnore);
    const TransferResult r = AltaCliente("000001", "");
    EXPECT_EQ(r.outcome, TransferOutcome::Failed) << (v ? v : "missing");
    EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), "0") << (v ? v : "missing");
    ASSERT_EQ(MsgBoxCount(f.Ui()), 1) << (v ? v : "missing");  // "70000" too: one report, no overflow first
    EXPECT_NE(f.Ui().Calls().back().text.find("DIGITOS_CUENTA"), std::string::npos);
    // The same value again in this run: left without asking, and counted.
    const TransferResult again = AltaProveedor("000001");
    EXPECT_EQ(again.outcome, TransferOutcome::Failed);
    EXPECT_NE(again.mensaje.find("sin volver a preguntar"), std::string::npos) << again.mensaje;
    EXPECT_EQ(MsgBoxCount(f.Ui()), 1);
    EXPECT_EQ(RowsLeftWithoutAsking(), 1);
  }
}

// Retry after an empty target code reads DIGITOS_CUENTA again: the operator mends the
// setting while the report is up, and the row is written with the new value.
TEST(AltaCliente, RetryAfterAnEmptyTargetCodeReadsDigitosCuentaAgain) {
  VelkFixture f(true, "0");
  f.AddCliente("000123", "Uno");
  f.StartUp();
  f.Ui().ClearCalls();
  // The hook runs while the box is up and mends the setting to 4. The queued Retry then reads it
  // again, so "000123" becomes "0123".
  f.Ui().SetMsgBoxHook([&f](const std::string&) { f.SetConfig("DIGITOS_CUENTA", "4"); });
  f.Ui().QueueMsgBox(answer::kRetry);
  const TransferResult r = AltaCliente("000123", "");
  EXPECT_EQ(r.outcome, TransferOutcome::Inserted) << r.mensaje;
  EXPECT_EQ(r.codigoDestino, "0123");
  EXPECT_EQ(f.Zot1("SELECT razon_social FROM MA_Clientes WHERE CODIGO = '0123'"), "Uno");
  EXPECT_EQ(MsgBoxCount(f.Ui()), 1);
}

TEST(AltaCliente, NullProvinciaIsAnEmptyText) {
  VelkFixture f;
  // A NULL Provincia is written as empty text and raises no message box.
  f.AddCliente("000001", "Uno", "Provincia", "NULL");
  f.StartUp();
  EXPECT_EQ(AltaCliente("000001", "").outcome, TransferOutcome::Inserted);
  EXPECT_EQ(f.Zot1("SELECT Provincia FROM MA_Clientes"), "");
  EXPECT_EQ(MsgBoxCount(f.Ui()), 0);
}

TEST(AltaCliente, CodesWithQuotesAreOnlyCodes) {
  // Thirty digits is longer than these codes, so they reach the target whole.
  VelkFixture f(true, "30");
  const std::string evil = "x'; DROP TABLE MA_Clientes;--";
  f.AddCliente("O'Neil", "Con apóstrofo");
  f.AddCliente(evil, "Malicioso");
  f.StartUp();
  TransferResult r = AltaCliente("O'Neil", "");
  EXPECT_EQ(r.outcome, TransferOutcome::Inserted) << r.mensaje;
  r = AltaCliente(evil, "");
  EXPECT_EQ(r.outcome, TransferOutcome::Inserted) << r.mensaje;
  // Codes holding a quote or SQL text are stored and matched as plain values. A repeat of O'Neil
  // finds its own record, and the table still has exactly two rows.
  EXPECT_EQ(AltaCliente("O'Neil", "").outcome, TransferOutcome::Unchanged);
  EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), "2");
  // The apostrophe is doubled in this query so that it matches the stored code literally.
  EXPECT_EQ(f.Zot1("SELECT razon_social FROM MA_Clientes WHERE CODIGO = 'x''; DROP TABLE MA_Clientes;--'"), "Malicioso");
}

TEST(AltaCliente, MissingSourceRowWritesNothing) {
  VelkFixture f;
  f.StartUp();
  // With no source row, the result is NotFound: nothing is written and no box is shown.
  EXPECT_EQ(AltaCliente("999999", "").outcome, TransferOutcome::NotFound);
  EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), "0");
  EXPECT_EQ(MsgBoxCount(f.Ui()), 0);
}

TEST(AltaCliente, OrphanTargetRecordsAreLeftAlone) {
  VelkFixture f;
  // A target record whose code has no source row is neither deleted nor changed by a transfer.
  f.RunZot("INSERT INTO MA_Clientes (CODIGO, razon_social) VALUES ('777777', 'Huérfano')");
  f.AddCliente("000001", "Uno");
  f.StartUp();
  AltaCliente("000001", "");
  EXPECT_EQ(f.Zot1("SELECT razon_social FROM MA_Clientes WHERE CODIGO = '777777'"), "Huérfano");
}

// A target table without "Ruteo" makes that one assignment fail.
class FailingUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without Ruteo, only the Zona-to-Ruteo assignment fails. Clearing the calls after StartUp
    // leaves just the transfer's own boxes to count.
    f_.RunZot("ALTER TABLE MA_Clientes DROP COLUMN Ruteo");
    f_.AddCliente("000001", "Uno", "Zona", "'Z9'");
    f_.StartUp();
    f_.Ui().ClearCalls();
  }
  VelkFixture f_;
};

TEST_F(FailingUnit, IgnoreGoesOnWithTheNextColumn) {
  f_.Ui().QueueMsgBox(answer::kIgnore);
  const TransferResult r = AltaCliente("000001", "");
  // Gran_contrib reading 0 shows the record was saved even though the result is Failed.
  EXPECT_EQ(r.outcome, TransferOutcome::Failed);  // saved, but with a reported error
  EXPECT_EQ(f_.Zot1("SELECT Gran_contrib FROM MA_Clientes"), "0");
  const auto calls = f_.Ui().CallsOf(ScriptedUi::CallKind::kMsgBox);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].style, 18);
  EXPECT_NE(calls[0].text.find("AltaCliente"), std::string::npos);
}

TEST_F(FailingUnit, RetryRunsTheUnitAgain) {
  // Two Retries rerun the failing unit and the third answer, Ignore, ends it, so three boxes are
  // shown. A single record means retrying added no duplicates.
  f_.Ui().QueueMsgBoxes({answer::kRetry, answer::kRetry, answer::kIgnore});
  AltaCliente("000001", "");
  EXPECT_EQ(f_.Ui().CallsOf(ScriptedUi::CallKind::kMsgBox).size(), 3u);
  EXPECT_EQ(f_.Zot1("SELECT COUNT(*) FROM MA_Clientes"), "1");
}

TEST_F(FailingUnit, AbandonLeavesTheRowUnsaved) {
  f_.Ui().QueueMsgBox(answer::kAbort);
  // Abort ends the transfer without saving the row.
  EXPECT_EQ(AltaCliente("000001", "").outcome, TransferOutcome::Failed);
  EXPECT_EQ(f_.Zot1("SELECT COUNT(*) FROM MA_Clientes"), "0");
}

TEST(AltaCliente, UnconnectedTargetFailsEveryRowOnTheTargetSide) {
  // false leaves the target unconnected. The data-access layer reports first, from AbrirRecordset,
  // and then the transfer reports under its own name.
  VelkFixture f(false);
  f.AddCliente("000001", "Uno");
  f.StartUp();
  f.Ui().ClearCalls();
  EXPECT_EQ(AltaCliente("000001", "").outcome, TransferOutcome::Failed);
  const auto calls = f.Ui().CallsOf(ScriptedUi::CallKind::kMsgBox);
  ASSERT_EQ(calls.size(), 2u);  // the data-access report, then the transfer's own
  EXPECT_NE(calls[0].title.find("AbrirRecordset"), std::string::npos);
  EXPECT_NE(calls[1].text.find("AltaCliente"), std::string::npos);
}

TEST(AltaProveedor, CopiesItsElevenColumnsAndReportsUnderItsOwnName) {
  VelkFixture f;
  f.AddProveedor("000077", "Prov SRL",
                 "Calle, Numero, Piso, Departamento, Localidad, CPostal, Provincia, Telefono, NUMERO_DOCUMENTO, "
                 "Dada_De_Baja, IVA, Contacto",
                 "'  Av. Colón ', '45', '2', 'B', ' Río Cuarto ', ' X5800 ', NULL, ' 0358 ', '20-3', 0, 'MT', ' Luis '");
  f.StartUp();
  EXPECT_EQ(AltaProveedor("000077").outcome, TransferOutcome::Inserted);
  auto col = [&](const std::string& c) { return f.Zot1("SELECT " + c + " FROM MA_proveedores WHERE CODIGO = '000077'"); };
  // For suppliers every address part is trimmed before joining: "  Av. Colón ", "45", "2" and "B"
  // give "Av. Colón 45 2 B". Localidad is trimmed too, unlike for clients.
  EXPECT_EQ(col("Domicilio"), "Av. Colón 45 2 B");
  EXPECT_EQ(col("Localidad"), "Río Cuarto");
  EXPECT_EQ(col("Cp"), "X5800");
  EXPECT_EQ(col("Provincia"), "");
  EXPECT_EQ(col("Telefono"), "0358");
  EXPECT_EQ(col("Cuit"), "20-3");
  EXPECT_EQ(col("inactivo"), "0");
  EXPECT_EQ(col("IvaCond"), "MT");
  EXPECT_EQ(col("Responsable"), "Luis");
  // Rubro has no source column and always gets GENERAL.
  EXPECT_EQ(col("Rubro"), "GENERAL");

  // Dropping Responsable makes that one assignment fail, and the box names AltaProveedor.
  f.RunZot("ALTER TABLE MA_proveedores DROP COLUMN Responsable");
  f.Ui().ClearCalls();
  f.Ui().QueueMsgBox(answer::kIgnore);
  AltaProveedor("000077");
  const auto calls = f.Ui().CallsOf(ScriptedUi::CallKind::kMsgBox);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].text.find("AltaProveedor"), std::string::npos);
}

TEST(AltaProveedor, ClientAndSupplierWithTheSameCodeAreIndependent) {
  VelkFixture f;
  f.AddCliente("000005", "Cliente");
  f.AddProveedor("000005", "Proveedor");
  f.StartUp();
  AltaCliente("000005", "");
  AltaProveedor("000005");
  // Clients and suppliers go to separate tables, so one code in both leaves two independent
  // records.
  EXPECT_EQ(f.Zot1("SELECT razon_social FROM MA_Clientes"), "Cliente");
  EXPECT_EQ(f.Zot1("SELECT razon_social FROM MA_proveedores"), "Proveedor");
}

// A real engine that lets another writer act just before the transfer's first insert.
class RacingEngine : public ado::Engine {
 public:
  // Forwards every call to the wrapped engine. The only change is that before runs ahead of the
  // first InsertRow.
  RacingEngine(std::shared_ptr<ado::Engine> inner, std::function<void()> before)
      : inner_(std::move(inner)), before_(std::move(before)) {}
  ado::Dialect SqlDialect() const override { return inner_->SqlDialect(); }
  std::string DbmsName() const override { return inner_->DbmsName(); }
  std::unique_ptr<ado::Cursor> Execute(const std::string& sql, int64_t* affected) override {
    return inner_->Execute(sql, affected);
  }
  void BeginTrans() override { inner_->BeginTrans(); }
  void CommitTrans() override { inner_->CommitTrans(); }
  void RollbackTrans() override { inner_->RollbackTrans(); }
  bool InTransaction() const override { return inner_->InTransaction(); }
  void SetCommandTimeout(int seconds) override { inner_->SetCommandTimeout(seconds); }
  std::unique_ptr<ado::Cursor> Tables() override { return inner_->Tables(); }
  std::unique_ptr<ado::Cursor> Columns(const std::string& c, const std::string& s, const std::string& t,
                                       const std::string& col) override {
    return inner_->Columns(c, s, t, col);
  }
  std::vector<std::string> PrimaryKey(const std::string& table) override { return inner_->PrimaryKey(table); }
  std::vector<Variant> InsertRow(ado::RowWrite row) override {
    // std::exchange empties before_ before calling it, so the other writer acts only once, even
    // when the transfer inserts again.
    if (before_) std::exchange(before_, nullptr)();
    return inner_->InsertRow(std::move(row));
  }
  int64_t UpdateRow(ado::RowWrite row) override { return inner_->UpdateRow(std::move(row)); }

 private:
  std::shared_ptr<ado::Engine> inner_;
  std::function<void()> before_;
};

// Another writer creates the code between the transfer's read and its insert: the unique
// index refuses the insert, the record is read again and rewritten, and nothing is
// reported.
TEST(AltaCliente, AnInsertThatMeetsTheCodeRewritesTheRecordInstead) {
  VelkFixture f;
  // A unique index on CODIGO makes the other writer's row block the transfer's insert.
  f.RunZot("DROP INDEX ix_clientes_codigo; CREATE UNIQUE INDEX ux_clientes_codigo ON MA_Clientes (CODIGO)");
  f.AddCliente("000001", "ACME SA", "Contacto", "'Ana'");
  f.StartUp();
  // The target connection is reopened on the same file through RacingEngine, so the other writer
  // strikes between the transfer's read and its insert.
  ado::Connection& zot = DBZot().gCnn;
  zot.Close();
  zot.OpenWithEngine(test::SqliteConnString(f.Zot()),
                     std::make_shared<RacingEngine>(ado::OpenSqliteEngine(f.Zot()), [&f] {
                       // The other writer's row sets Notas, a column the transfer never writes.
                       f.RunZot("INSERT INTO MA_Clientes (CODIGO, razon_social, Notas) VALUES ('000001', 'otro', 'suyo')");
                     }),
                     f.Zot());
  const TransferResult r = AltaCliente("000001", "");
  EXPECT_EQ(r.outcome, TransferOutcome::Updated) << r.mensaje;
  EXPECT_EQ(MsgBoxCount(f.Ui()), 0);
  EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), "1");
  // razon_social and Contacto come from the transfer while Notas keeps 'suyo'. The existing record
  // was therefore updated, not replaced.
  EXPECT_EQ(f.Zot1("SELECT razon_social || '|' || Contacto || '|' || Notas FROM MA_Clientes"), "ACME SA|Ana|suyo");
}

// An insert refused for another reason is read again once, found still missing, and
// reported as before.
TEST(AltaCliente, AnInsertRefusedForAnotherReasonIsReportedOnce) {
  VelkFixture f;
  // The trigger aborts every insert, so the refusal has nothing to do with the code already
  // existing.
  f.RunZot("CREATE TRIGGER rechazo BEFORE INSERT ON MA_Clientes BEGIN SELECT RAISE(ABORT, 'bloqueado'); END;");
  f.AddCliente("000001", "ACME SA");
  f.StartUp();
  const TransferResult r = AltaCliente("000001", "");
  EXPECT_EQ(r.outcome, TransferOutcome::Failed);
  // One box: the reread finds the code still missing, and the refusal is reported once only.
  EXPECT_EQ(MsgBoxCount(f.Ui()), 1);
  EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), "0");
}

}  // namespace
}  // namespace vz
