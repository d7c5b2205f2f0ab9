// The main window's logic: start-up messages and the run, on real SQLite files.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/form1.h"
#include "app/run_progress.h"
#include "data/shared_source.h"
#include "platform/basic/os.h"
#include "platform/basic/process.h"
#include "platform/basic/stop_request.h"
#include "startup/inicia_sistema.h"
#include "support/velk_fixture.h"

namespace vz {
namespace {

using test::VelkFixture;

// Collects only the message-box texts the scripted UI recorded, in call order. Tests compare the
// whole list, so an extra or a missing box fails them.
std::vector<std::string> Texts(ScriptedUi& ui) {
  std::vector<std::string> out;
  for (const auto& c : ui.CallsOf(ScriptedUi::CallKind::kMsgBox)) out.push_back(c.text);
  return out;
}

// Tests compare these texts whole, so any change to the wording or accents shown at start-up must
// be made here too.
const char* kIngrese = "Ingrese a la base del VELK, esta se conectará automaticamente al ZOT segun configuracion";
const char* kNoConfig = "No esta configurado el sistema integrado al zot";

TEST(Form1, StartUpWithTheTargetConfiguredShowsOnlyTheFirstMessage) {
  VelkFixture f;
  SetCommandLineText(f.Parametros());
  Form1 form;
  form.Form_Load();
  EXPECT_EQ(Texts(f.Ui()), std::vector<std::string>({kIngrese}));
  EXPECT_TRUE(ZotConectado());
  // The first box is a plain one: style 0 and an empty title.
  EXPECT_EQ(f.Ui().Calls()[0].style, 0);
  EXPECT_EQ(f.Ui().Calls()[0].title, "");
}

TEST(Form1, StartUpWithoutTheZotKeysWarns) {
  // With false, the fixture is built so that load shows the second message after the first and
  // leaves the ZOT unconnected.
  VelkFixture f(false);
  SetCommandLineText(f.Parametros());
  Form1 form;
  form.Form_Load();
  EXPECT_EQ(Texts(f.Ui()), std::vector<std::string>({kIngrese, kNoConfig}));
  EXPECT_FALSE(ZotConectado());
}

TEST(Form1, StartUpWithAnUnreachableTargetShowsTheConnectionMessagesInOrder) {
  VelkFixture f;
  // Pointing ZOT_BaseDeDatos at a file the fixture never created makes the connection fail.
  f.SetConfig("ZOT_BaseDeDatos", f.Dir() + "/no-existe.db");
  SetCommandLineText(f.Parametros());
  Form1 form;
  form.Form_Load();  // the Yes/No question is answered No by default
  const auto calls = f.Ui().CallsOf(ScriptedUi::CallKind::kMsgBox);
  // Asserted, not expected, so the indexing below never reads past the recorded calls.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1].title, " Error de Conexion a Base de Datos");
  EXPECT_EQ(calls[1].style, 20);
  EXPECT_EQ(calls[2].text, "No se pudo conectar a la Base de Datos Z.O.T., por favor, verifique la configuración del Sistema...");
  EXPECT_EQ(calls[2].title, "Aviso al Operador");
  EXPECT_EQ(calls[2].style, 16);
  EXPECT_EQ(calls[3].text, kNoConfig);
  // Checks the error box at index 1, whose text is built around the connection.
  EXPECT_EQ(calls[1].text.find("secreto"), std::string::npos);  // never the password
}

TEST(Form1, AnUnopenableSourceEndsTheProgram) {
  VelkFixture f;
  // The command line names a SQLite file that does not exist. Form_Load throws ProgramEnd instead
  // of returning, which lets the test see the program end.
  SetCommandLineText("@Server=(sqlite); @DbName=" + f.Dir() + "/falta.db; @Usuario=admin;");
  Form1 form;
  EXPECT_THROW(form.Form_Load(), ProgramEnd);
}

TEST(Form1, RunCopiesEverythingLeavesTheLabelAtTheLastSupplierAndCanRunAgain) {
  VelkFixture f;
  f.AddCliente("000001", "ACME SA");
  f.AddCliente("000002", "Beta");
  f.AddProveedor("000010", "Prov Uno");
  f.AddProveedor("000011", "Prov Dos");
  SetCommandLineText(f.Parametros());
  Form1 form;
  form.Form_Load();
  // Clears the start-up boxes so that only the run's boxes are counted.
  f.Ui().ClearCalls();
  form.Command1_Click();
  // The label holds the last row shown, code and name joined with no separator. Suppliers come
  // after clients, so it ends at 000011.
  EXPECT_EQ(form.Label1(), "000011Prov Dos");
  EXPECT_TRUE(form.Command1Enabled());
  EXPECT_EQ(Texts(f.Ui()), std::vector<std::string>({"finalizado"}));
  // Four rows copied (2 clients + 2 suppliers) and four DoEvents calls.
  EXPECT_EQ(f.Ui().DoEventsCount(), 4);
  EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), "2");
  EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_proveedores"), "2");
  // A second run over the same data leaves both counts at 2: rerunning adds no duplicates.
  form.Command1_Click();
  EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), "2");
  EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_proveedores"), "2");
}

// A DIGITOS_CUENTA that gives no target code is asked about once per run: after Ignore
// (or Abort) the other rows are left without a box, and the end says how many. Retry asks
// again; the next run asks afresh.
TEST(Form1, AMissingDigitosCuentaIsAskedOncePerRunAndTheEndCountsTheRowsLeft) {
  struct Case {
    std::vector<int> answers;
    std::size_t reports;
  };
  // Each answer list is queued for the boxes in order. Retry re-asks about the same row, so Retry
  // then Ignore gives two question boxes.
  const Case cases[] = {{{answer::kIgnore}, 1}, {{answer::kAbort}, 1}, {{answer::kRetry, answer::kIgnore}, 2}};
  for (const Case& c : cases) {
    VelkFixture f;
    // Without DIGITOS_CUENTA no row gets a target code, so none of the 5 rows can be written.
    f.RemoveConfig("DIGITOS_CUENTA");
    for (const char* code : {"000001", "000002", "000003"}) f.AddCliente(code, "Cliente");
    for (const char* code : {"000010", "000011"}) f.AddProveedor(code, "Proveedor");
    SetCommandLineText(f.Parametros());
    Form1 form;
    form.Form_Load();
    // Two runs on one form show that the next run asks afresh and does not keep the last run's
    // answer.
    for (int run = 0; run < 2; ++run) {
      f.Ui().ClearCalls();
      for (int a : c.answers) f.Ui().QueueMsgBox(a);
      form.Command1_Click();
      const auto calls = f.Ui().CallsOf(ScriptedUi::CallKind::kMsgBox);
      // The question boxes, then the count box, then "finalizado".
      ASSERT_EQ(calls.size(), c.reports + 2) << c.reports << " run " << run;
      for (std::size_t i = 0; i < c.reports; ++i) EXPECT_NE(calls[i].text.find("DIGITOS_CUENTA"), std::string::npos);
      // Worked number: 3 clients + 2 suppliers = 5 rows. The first row raises the question (once,
      // or twice with Retry), which leaves 4 rows without a box.
      EXPECT_EQ(calls[c.reports].text,
                "Sin volver a preguntar, 4 filas más quedaron sin grabar porque DIGITOS_CUENTA no da un código de "
                "destino: revise la configuración.");
      EXPECT_EQ(calls[c.reports].style, 48);
      EXPECT_EQ(calls.back().text, "finalizado");
    }
    // The two counts are joined as strings, so "00" means nothing was written in either table,
    // whatever the answer.
    EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes") + f.Zot1("SELECT COUNT(*) FROM MA_proveedores"), "00");
  }
}

TEST(Form1, EmptyViewsLeaveTheLabelAlone) {
  VelkFixture f;
  SetCommandLineText(f.Parametros());
  Form1 form;
  form.Form_Load();
  form.Command1_Click();
  // The label keeps its initial text when no row is read, yet the run still ends with
  // "finalizado".
  EXPECT_EQ(form.Label1(), "Label1");
  EXPECT_EQ(f.Ui().Calls().back().text, "finalizado");
}

// Closing the window during a run: the run stops after the row in hand.
class ClosingUi : public ScriptedUi {
 public:
  // Set after the form is built. While it is null, DoEvents never asks to close.
  Form1* form = nullptr;
  void DoEvents() override {
    ScriptedUi::DoEvents();
    // Asks to close at the second DoEvents. With five clients, two are written and the run stops
    // there.
    if (DoEventsCount() == 2 && form) form->RequestClose();
  }
};

TEST(Form1, ClosingDuringARunStopsAfterTheRowInHand) {
  VelkFixture f;
  for (int i = 1; i <= 5; ++i) f.AddCliente("00000" + std::to_string(i), "C" + std::to_string(i));
  SetCommandLineText(f.Parametros());
  ClosingUi ui;
  // The previous UI is put back after the run so that later code uses the fixture's UI again.
  Ui* previous = SetCurrentUi(&ui);
  Form1 form;
  ui.form = &form;
  form.Form_Load();
  form.Command1_Click();
  SetCurrentUi(previous);
  EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), "2");
  // Checks that the last box does not mention "finalizado".
  EXPECT_EQ(ui.Calls().back().text.find("finalizado"), std::string::npos);
}

// Records what a run tells its observer.
struct Seen : RunObserver {
  std::vector<std::string> rows;  // "tabla codigo resultado mensaje"
  void OnRow(const std::string& tabla, const std::string& codigo, const TransferResult& r) override {
    // Outcomes other than Inserted and NotTried collapse to "otro". Only NotTried rows carry their
    // message, so each row's line stays short.
    const char* what = r.outcome == TransferOutcome::Inserted ? "nuevo" : r.outcome == TransferOutcome::NotTried ? "no_intentado" : "otro";
    rows.push_back(tabla + " " + codigo + " " + what + (r.outcome == TransferOutcome::NotTried ? " " + r.mensaje : ""));
  }
};

// Stopped by its caller, by a stop request of the process or by the window closing, a
// run finishes the row in hand and tells every row left, in both views, as not tried.
TEST(Form1, AStoppedRunTellsTheRowsLeftAsNotTried) {
  struct Case {
    const char* name;
    std::function<void(Form1&)> stop;
    const char* reason;
  };
  // Each way of stopping is paired with the reason the run must give for the rows it leaves.
  const Case cases[] = {
      {"caller", [](Form1& form) { form.RequestStop("ejecución detenida: prueba"); }, "ejecución detenida: prueba"},
      {"process", [](Form1&) { RequestStop(); }, "ejecución interrumpida"},
      {"window", [](Form1& form) { form.RequestClose(); }, "ventana cerrada durante la ejecución"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelkFixture f;
    for (int i = 1; i <= 3; ++i) f.AddCliente("00000" + std::to_string(i), "C" + std::to_string(i));
    f.AddProveedor("000010", "Prov Uno");
    SetCommandLineText(f.Parametros());
    Form1 form;
    form.Form_Load();
    struct StopAfterFirst : Seen {
      Form1* form;
      std::function<void(Form1&)> stop;
      void OnRow(const std::string& tabla, const std::string& codigo, const TransferResult& r) override {
        Seen::OnRow(tabla, codigo, r);
        // The row count reaches 1 only once, so the stop is asked for exactly once, right after
        // the first client.
        if (rows.size() == 1) stop(*form);
      }
    } seen;
    seen.form = &form;
    seen.stop = c.stop;
    form.SetObserver(&seen);
    f.Ui().ClearCalls();
    form.Command1_Click();
    // The process-wide stop request would otherwise carry into the next case and stop it at once.
    ClearStopRequest();
    const std::string left = std::string(" no_intentado ") + c.reason;
    // The first client is written; the other two clients and the supplier of the second view are
    // each reported as not tried, with the case's reason.
    EXPECT_EQ(seen.rows, std::vector<std::string>({"clientes 000001 nuevo", "clientes 000002" + left,
                                                   "clientes 000003" + left, "proveedores 000010" + left}));
    EXPECT_EQ(form.StopReason(), c.reason);
    EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), "1");
    EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_proveedores"), "0");
    EXPECT_TRUE(Texts(f.Ui()).empty());  // no "finalizado"
  }
}

// A client whose Observaciones is over the value limit: the view and the rows around it
// read as usual, that client's transfer fails with the reason, and the run goes on.
TEST(Form1, AValueOverTheLimitFailsItsRowAndTheRunGoesOn) {
  VelkFixture f;
  f.AddCliente("000001", "Uno");
  // 5000 bytes is about 4.9 KB, over the 4096-byte (4 KB) limit set below. The value is quoted
  // because it goes in as an SQL literal.
  f.AddCliente("000002", "Dos", "Observaciones", "'" + std::string(5000, 'o') + "'");
  f.AddCliente("000003", "Tres");
  f.AddProveedor("000010", "Prov Uno");
  SetCommandLineText(f.Parametros());
  // The limit is set on the shared source's connection before Form_Load, so the run reads with it.
  SharedSource().gCnn.MaxValueBytes = 4096;
  Form1 form;
  form.Form_Load();
  struct Failures : Seen {
    std::vector<std::string> messages;
    void OnRow(const std::string& tabla, const std::string& codigo, const TransferResult& r) override {
      Seen::OnRow(tabla, codigo, r);
      if (r.outcome == TransferOutcome::Failed) messages.push_back(codigo + ": " + r.mensaje);
    }
  } seen;
  form.SetObserver(&seen);
  f.Ui().ClearCalls();
  form.Command1_Click();
  EXPECT_EQ(seen.rows, std::vector<std::string>({"clientes 000001 nuevo", "clientes 000002 otro", "clientes 000003 nuevo",
                                                 "proveedores 000010 nuevo"}));
  ASSERT_EQ(seen.messages.size(), 1u);
  // The failure message starts with the row's code, then the error number.
  EXPECT_NE(seen.messages[0].find("000002: Error -2147217833"), std::string::npos) << seen.messages[0];
  EXPECT_NE(seen.messages[0].find("\"Observaciones\" (4.9 KB) supera el l\xC3\xADmite de 4 KB"), std::string::npos)
      << seen.messages[0];
  // Only 000001 and 000003 reach MA_Clientes.
  EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), "2");
  EXPECT_EQ(Texts(f.Ui()).back(), "finalizado");
}

// The window takes the unattended command's run lock: while another run holds it, the
// operator is told who and nothing is read or written (the last run's report included);
// once it is free the run goes through, and gives the lock back at its end.
TEST(Form1, ARunWhileAnotherHoldsTheZotsLockIsRefusedAndWritesNothing) {
  VelkFixture f;
  f.AddCliente("000001", "ACME SA");
  f.AddProveedor("000010", "Prov Uno");
  SetCommandLineText(f.Parametros());
  // The count returns 1 for every table, so the progress has a total for each one.
  RunProgress progress([](const std::string&) { return std::optional<long>(1); });
  Form1 form;
  form.Form_Load();
  form.SetObserver(&progress);
  ado::Connection other;
  // A second connection to the same ZOT file stands in for another run that holds the lock.
  other.Open(test::SqliteConnString(f.Zot()));
  auto held = std::make_unique<RunLock>();
  std::string detail;
  // The lock must be taken here, or the refusal below would test nothing; detail explains a
  // failure to take it.
  ASSERT_EQ(held->Acquire(other, 0, detail), RunLock::Result::kTaken) << detail;
  f.Ui().ClearCalls();
  form.Command1_Click();
  ASSERT_EQ(Texts(f.Ui()).size(), 1u);
  const ScriptedUi::Call box = f.Ui().CallsOf(ScriptedUi::CallKind::kMsgBox)[0];
  // rfind with position 0 checks that the text starts with this prefix.
  EXPECT_EQ(box.text.rfind("Otra ejecución está sincronizando la misma base del ZOT (equipo ", 0), 0u) << box.text;
  // The holder is this test process, so the box names its own process id.
  EXPECT_NE(box.text.find(", proceso " + std::to_string(os::ProcessId()) + ", desde "), std::string::npos) << box.text;
  EXPECT_NE(box.text.find(". No se sincroniza nada: espere a que termine y vuelva a intentarlo."), std::string::npos);
  EXPECT_EQ(box.style, style::kOkOnly + style::kExclamation);
  EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), "0");
  EXPECT_EQ(form.Label1(), "Label1");
  EXPECT_TRUE(form.Command1Enabled());
  // A refused run writes neither the report nor its .partial, so the last run's report stays as it
  // was.
  EXPECT_FALSE(FileExists(RunProgress::ReportPath()));
  EXPECT_FALSE(FileExists(RunProgress::ReportPath() + ".partial"));

  // Destroying the holder frees the lock, so the next click goes through.
  held.reset();
  f.Ui().ClearCalls();
  form.Command1_Click();
  EXPECT_EQ(Texts(f.Ui()), std::vector<std::string>({"finalizado"}));
  EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), "1");
  EXPECT_TRUE(FileExists(RunProgress::ReportPath()));
  RunLock after;
  // Taking the lock again from the other connection shows the window released it at the run's end.
  EXPECT_EQ(after.Acquire(other, 0, detail), RunLock::Result::kTaken) << "the window gives the lock back";
}

}  // namespace
}  // namespace vz
