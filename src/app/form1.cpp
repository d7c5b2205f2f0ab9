/*
 * Runs the synchronisation behind the main window's button. Command1_Click takes the run lock;
 * RunView opens each view, and Walk transfers its rows one by one or through RecorrerEnLotes.
 * Every result goes through Hand, which keeps the handed codes of the view in hand as hashes.
 * MustStop fixes the first stop reason, after which the rows left are reported NotTried; after a
 * fault, the recovery may re-read the view and skip the rows already handed.
 */
#include "app/form1.h"

#include <algorithm>
#include <functional>

#include "app/lotes.h"

#include "data/shared_source.h"
#include "platform/ado/recordset.h"
#include "platform/basic/stop_request.h"
#include "platform/ui/ui.h"
#include "startup/inicia_sistema.h"
#include "utility/velk_util.h"

namespace vz {

void Form1::SetLabel1(const std::string& caption) {
  label1_ = caption;
  if (view_) view_->Label1Changed(caption);
}

void Form1::SetCommand1Enabled(bool enabled) {
  command1Enabled_ = enabled;
  if (view_) view_->Command1EnabledChanged(enabled);
}

void Form1::Form_Load() {
  MsgBox("Ingrese a la base del VELK, esta se conectará automaticamente al ZOT segun configuracion", 0, "");
  // The synchronisation only reads the VELK database: it is opened for reading only.
  SharedSource().gCnn.Mode = ado::mode::kRead;
  std::string connString;
  IniciaSistema("", connString);
  ConectarZot();
  if (!ZotConectado()) MsgBox("No esta configurado el sistema integrado al zot", 0, "");
}

void Form1::SetBatchSize(std::size_t rows, bool simular) {
  batchSize_ = rows;
  simular_ = simular;
}

// An empty reason gets a default one, since an empty stopRequested_ means no request.
void Form1::RequestStop(const std::string& reason) { stopRequested_ = reason.empty() ? "ejecución detenida" : reason; }

// The first reason found is kept, so later calls return true without asking again. A closed window
// wins over a requested stop, which wins over the process's stop request.
bool Form1::MustStop() {
  if (!stopReason_.empty()) return true;
  if (closeRequested_) {
    stopReason_ = "ventana cerrada durante la ejecución";
  } else if (!stopRequested_.empty()) {
    stopReason_ = stopRequested_;
  } else if (StopRequested()) {
    const std::string signal = StopSignalName();
    stopReason_ = signal.empty() ? "ejecución interrumpida" : "ejecución interrumpida (" + signal + ")";
  }
  return !stopReason_.empty();
}

namespace {

// Passes the batched walk's rows to Form1, which notes them as handed.
class Relay : public RunObserver {
 public:
  using Hand = std::function<void(const std::string&, const std::string&, const TransferResult&)>;
  explicit Relay(Hand hand) : hand_(std::move(hand)) {}
  // Routing through the callback lets Form1 note each row in handed_ as the batches report it.
  void OnRow(const std::string& tabla, const std::string& codigo, const TransferResult& r) override {
    hand_(tabla, codigo, r);
  }

 private:
  Hand hand_;
};

}  // namespace

uint64_t Form1::CodeHash(const std::string& codigo) {
  return static_cast<uint64_t>(std::hash<std::string>{}(codigo));
}

void Form1::Hand(const char* tabla, const std::string& codigo, const TransferResult& r) {
  handed_.push_back(CodeHash(codigo));
  if (observer_) observer_->OnRow(tabla, codigo, r);
}

bool Form1::Handed(const std::string& codigo) const {
  // handedSorted_ must be a sorted copy of handed_; rows handed after that copy was taken are not
  // found.
  return std::binary_search(handedSorted_.begin(), handedSorted_.end(), CodeHash(codigo));
}

void Form1::ReportNotTried(ado::Recordset& rs, const char* tabla) {
  if (!observer_) return;
  VelkUtil& util = SharedVelkUtil();
  TransferResult r;
  r.outcome = TransferOutcome::NotTried;
  r.mensaje = stopReason_;
  // Lists from the recordset's current row on, without moving back to the first row.
  for (; !rs.Eof(); rs.MoveNext()) Hand(tabla, util.ValorCampo(rs.Fields("CODIGO")).ToText(), r);
}

// Used for a view never walked because the run stopped earlier: it becomes the view in hand and is
// bracketed by table start and end even when nothing can be read.
void Form1::ReportViewNotTried(const char* sqlText, const char* tabla) {
  if (!observer_) return;
  DB_Dll& db = SharedSource();
  handed_.clear();
  viewInHand_ = tabla;
  observer_->OnTableStart(tabla);
  try {
    ado::Recordset rs;
    std::string sql = sqlText;
    // A source lost for good (the run stopped for it) has nothing to list.
    if (db.gCnn.State() == ado::state::kOpen) db.AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
    if (rs.State() == ado::state::kOpen && !rs.Bof()) {
      rs.MoveFirst();
      ReportNotTried(rs, tabla);
    }
  } catch (const ado::ConnectionFault&) {
    // The source is gone too: the rows left cannot be listed.
  }
  observer_->OnTableEnd(tabla);
}

void Form1::ReportRestNotTried(const char* sqlText, const char* tabla) {
  if (!observer_) return;
  // The sorted copy is refreshed first, so the row in hand, reported just before, is not listed
  // again.
  handedSorted_ = handed_;
  std::sort(handedSorted_.begin(), handedSorted_.end());
  VelkUtil& util = SharedVelkUtil();
  TransferResult r;
  r.outcome = TransferOutcome::NotTried;
  r.mensaje = stopReason_;
  try {
    ado::Recordset rs;
    SharedSource().OpenWithoutHandler(sqlText, rs);
    for (; !rs.Eof(); rs.MoveNext()) {
      const std::string codigo = util.ValorCampo(rs.Fields("CODIGO")).ToText();
      if (!Handed(codigo)) Hand(tabla, codigo, r);
    }
  } catch (const ado::ConnectionFault&) {
    // The source is gone too (or the stop gave the read up): the list ends here.
  } catch (const Error&) {
  }
}

void Form1::RollBackTarget() {
  ado::Connection& target = DBZot().gCnn;
  try {
    const std::shared_ptr<ado::Engine> engine = target.SharedEngine();
    if (engine && engine->InTransaction()) target.RollbackTrans();
  } catch (...) {
    // A lost session took its transaction with it.
  }
}

bool Form1::Walk(ado::Recordset& rs, const char* tabla, bool clientes, bool repaso, std::string& enCurso) {
  VelkUtil& util = SharedVelkUtil();
  // Bof right after opening means the view has no rows, so there is nothing to do.
  if (rs.Bof()) return true;
  rs.MoveFirst();
  if (batchSize_ > 0) {
    while (repaso && !rs.Eof() && Handed(util.ValorCampo(rs.Fields("CODIGO")).ToText())) rs.MoveNext();
    Relay relay([this](const std::string& t, const std::string& codigo, const TransferResult& r) {
      Hand(t.c_str(), codigo, r);
    });
    Parada parada;
    parada.motivo = [this] { return MustStop() ? stopReason_ : std::string(); };
    parada.pedir = [this](const std::string& reason) { RequestStop(reason); };
    const bool done = RecorrerEnLotes(rs, tabla, clientes, batchSize_, simular_, observer_ ? &relay : nullptr, parada,
                                      [this](const std::string& caption) { SetLabel1(caption); });
    // RecorrerEnLotes leaves the recordset on its first row not taken, so only those rows are
    // listed.
    if (!done) ReportNotTried(rs, tabla);
    return done;
  }
  while (!rs.Eof()) {
    const std::string codigo = util.ValorCampo(rs.Fields("CODIGO")).ToText();
    if (repaso && Handed(codigo)) {
      rs.MoveNext();
      continue;
    }
    // enCurso names the row only while its transfer runs, so a fault there lets RunView report the
    // row, and a later fault does not report it twice.
    enCurso = codigo;
    const TransferResult r = clientes ? AltaCliente(codigo, "") : AltaProveedor(codigo);
    enCurso.clear();
    Hand(tabla, codigo, r);
    SetLabel1(util.ValorCampo(rs.Fields("CODIGO")).ToText() + util.ValorCampo(rs.Fields("razon_social")).ToText());
    // The move comes before the stop check, so the rows reported NotTried start after the row just
    // handed.
    rs.MoveNext();
    CurrentUi().DoEvents();
    if (MustStop()) {
      ReportNotTried(rs, tabla);
      return false;
    }
  }
  return true;
}

bool Form1::RunView(const char* sqlText, const char* tabla, bool clientes) {
  DB_Dll& db = SharedSource();
  handed_.clear();
  handedSorted_.clear();
  viewInHand_ = tabla;
  if (observer_) observer_->OnTableStart(tabla);
  bool stopped = false;
  // The first pass walks the whole view; each pass after a recovered fault is a repeat walk over a
  // fresh sorted copy of the codes handed so far.
  for (bool repaso = false;; repaso = true) {
    if (repaso) {
      handedSorted_ = handed_;
      std::sort(handedSorted_.begin(), handedSorted_.end());
    }
    std::string enCurso;
    try {
      ado::Recordset rs;
      std::string sql = sqlText;
      db.AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
      stopped = !Walk(rs, tabla, clientes, repaso, enCurso);
      if (clientes) db.CierraRecordset(rs);
      break;
    } catch (const ado::ConnectionFault& fault) {
      RollBackTarget();
      std::string reason;
      // The recovery is asked only while no stop reason is set; a stop already under way ends the
      // run.
      if (stopReason_.empty() && recovery_ && recovery_(fault, reason)) continue;
      if (stopReason_.empty()) stopReason_ = reason.empty() ? fault.Reason() : reason;
      stopped = true;
      if (!enCurso.empty() && observer_) {
        TransferResult r;
        // Example: a call given up for a stop (kStopped) reports the row in hand as NotTried,
        // while a lost connection reports it as Failed.
        r.outcome = fault.Kind() == ado::FaultKind::kStopped ? TransferOutcome::NotTried : TransferOutcome::Failed;
        r.mensaje = stopReason_;
        Hand(tabla, enCurso, r);
      }
      ReportRestNotTried(sqlText, tabla);
      break;
    }
  }
  if (observer_) observer_->OnTableEnd(tabla);
  return !stopped;
}

void Form1::Command1_Click() {
  // A click while a run is in progress, which DoEvents can deliver, is ignored; the Reset guard
  // clears the flag on every way out.
  if (running_) return;
  running_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{running_};
  stopReason_.clear();
  stopRequested_.clear();
  if (takesRunLock_ && !TakeRunLock()) return;
  struct Release {
    RunLock& lock;
    ~Release() { lock.Release(); }
  } release{runLock_};
  if (observer_) observer_->OnRunStart();
  viewInHand_.clear();
  handed_.clear();
  StartTransferRun();
  RecordChanges(observer_ && observer_->WantsChanges());
  struct StopRecording {
    ~StopRecording() { RecordChanges(false); }
  } stopRecording;
  SetCommand1Enabled(false);
  // When the clients stop, the suppliers are not walked but listed NotTried; "finalizado" shows
  // only after both views go through.
  if (!RunView("select * from vt_clientes", "clientes", true)) {
    ReportViewNotTried("select * from vt_proveedores", "proveedores");
    SayRowsLeftWithoutAsking();
    SetCommand1Enabled(true);
    return;
  }
  if (!RunView("select * from vt_proveedores", "proveedores", false)) {
    SayRowsLeftWithoutAsking();
    SetCommand1Enabled(true);
    return;
  }
  SayRowsLeftWithoutAsking();
  SetCommand1Enabled(true);
  MsgBox("finalizado", 0, "");
}

bool Form1::TakeRunLock() {
  if (!ZotConectado()) return true;  // every row then fails on the target and says so
  std::string detail;
  // Only kHeld, another run holding the lock, stops the run; any other result goes on.
  if (runLock_.Acquire(DBZot().gCnn, 0, detail) != RunLock::Result::kHeld) return true;
  MsgBox("Otra ejecución está sincronizando la misma base del ZOT" +
             (detail.empty() ? std::string() : " (" + detail + ")") +
             ". No se sincroniza nada: espere a que termine y vuelva a intentarlo.",
         style::kOkOnly + style::kExclamation, "");
  return false;
}

void Form1::SayRowsLeftWithoutAsking() {
  const long n = RowsLeftWithoutAsking();
  if (n == 0) return;
  MsgBox("Sin volver a preguntar, " + std::to_string(n) + (n == 1 ? " fila más quedó" : " filas más quedaron") +
             " sin grabar porque DIGITOS_CUENTA no da un código de destino: revise la configuración.",
         style::kExclamation, "");
}

}  // namespace vz
