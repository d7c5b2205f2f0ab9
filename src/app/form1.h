// Form1, the main window's logic: the start-up sequence when it loads and the run of the
// whole synchronisation on its button. A view (Qt window) renders Label1 and Command1 and
// forwards the events; the batch command drives the same presenter without a window.
//
// Form_Load: the start-up message, IniciaSistema (which ends the program by throwing
// ProgramEnd when the source cannot be opened), ConectarZot, and the warning when the
// target is not connected. The synchronisation only reads the source: the shared source
// connection is opened for reading only.
// Command1_Click: every client of vt_clientes to AltaCliente, then every supplier of
// vt_proveedores to AltaProveedor; Label1 shows code and name after each row; the run
// yields to the window system after every row; then, when the transfers left rows without
// asking (a DIGITOS_CUENTA already reported in this run), a warning with their number (also
// after a stopped run), and "finalizado". An error of the run itself (a view that cannot
// be opened) travels to the caller, which ends the program.
//
// Stopping: RequestClose (the window closes), RequestStop (the caller's reason: a run
// budget spent) and a stop request of the process (platform/basic/stop_request.h: a
// signal) each stop the run after the row in hand, on the batched run too: its write is
// done or not started, never half (a batch's write in hand is finished, unless a signal
// cancels it while it waits). The observer is then told every row left in both views as
// NotTried, with the reason in its message, so a report lists every source row;
// "finalizado" is not shown. StopReason() tells why the last run stopped ("" when it went through).
//
// One run at a time per target: Command1_Click takes the target's run lock first
// (app/run_lock.h, the lock the unattended command takes), so that a window run and a
// nightly run never overlap on one ZOT database. When another run holds it, the operator
// is told who (a message box) and nothing is read or written; the lock is released when
// the run ends. A target without a lock (an engine that offers none, a target not open)
// runs as before. The batch command takes the lock itself (it may wait for it) and turns
// this off.
//
// Faults (unattended runs, whose connections raise ado::ConnectionFault): a lost or
// stalled connection, a full database or a call given up for a stop ends the row in hand
// (on the batched run, the batch in hand; an open transaction of the target is rolled
// back) without an error report per row, and the recovery decides (SetRecovery,
// app/run_recovery.h). When it lets the run go on, the view is read again from its start
// and every row not yet handed to the observer is done (the row in hand again). Else the
// run stops with the recovery's reason: the row in hand is reported failed (NotTried when
// a stop gave it up), the rows left NotTried, as for any stop. Without a recovery a fault
// stops the run with its own reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/run_lock.h"
#include "app/velk_trans.h"
#include "platform/ado/faults.h"
#include "platform/ado/recordset.h"

namespace vz {

class Form1View {
 public:
  virtual ~Form1View() = default;
  virtual void Label1Changed(const std::string& caption) = 0;
  virtual void Command1EnabledChanged(bool enabled) = 0;
};

// Told about every row of a run (the batch command's progress, summary and report).
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // The run starts (its lock is held): before the first table.
  virtual void OnRunStart() {}
  // Asked after OnRunStart: whether the rows' results carry the values their saves change
  // (TransferResult::cambios), for a change file.
  virtual bool WantsChanges() const { return false; }
  virtual void OnTableStart(const std::string& tabla) { (void)tabla; }
  virtual void OnRow(const std::string& tabla, const std::string& codigo, const TransferResult& r) {
    (void)tabla, (void)codigo, (void)r;
  }
  virtual void OnTableEnd(const std::string& tabla) { (void)tabla; }
};

class Form1 {
 public:
  static constexpr const char* kCaption = "Form1";
  static constexpr const char* kCommand1Caption = "Sincroniza Clientes y Proveedores del VELK al ZOT";

  void SetView(Form1View* view) { view_ = view; }
  void SetObserver(RunObserver* observer) { observer_ = observer; }
  // What the run does after a fault (see above): true to go on, else false with the reason.
  using Recovery = std::function<bool(const ado::ConnectionFault& fault, std::string& reason)>;
  void SetRecovery(Recovery recovery) { recovery_ = std::move(recovery); }

  // Rows per batch of the run (0, the default: row by row, the window's run); see
  // app/lotes.h. `simular`: the batches write nothing (the caller also makes the target's
  // connection compare-only, for the rows that go the row path).
  void SetBatchSize(std::size_t rows, bool simular);
  // Whether Command1_Click takes the run lock (true unless turned off).
  void SetTakesRunLock(bool takes) { takesRunLock_ = takes; }

  void Form_Load();
  void Command1_Click();
  // The operator closes the window: a run in progress stops after the row in hand.
  void RequestClose() { closeRequested_ = true; }
  // The run in progress stops after the row in hand; `reason` goes to the rows left.
  void RequestStop(const std::string& reason);
  const std::string& StopReason() const { return stopReason_; }

  // For a watchdog's last resort (the run's thread stuck in a call): the view in hand
  // ("clientes", "proveedores", "" before the first) and the codes of it handed to the
  // observer, as CodeHash values in the order handed. Each row is noted before the
  // observer hears of it, so an observer's lock orders these reads.
  const std::string& ViewInHand() const { return viewInHand_; }
  const std::vector<uint64_t>& HandedInView() const { return handed_; }
  static uint64_t CodeHash(const std::string& codigo);

  const std::string& Label1() const { return label1_; }
  bool Command1Enabled() const { return command1Enabled_; }
  bool Running() const { return running_; }
  bool Stopped() const { return closeRequested_; }

 private:
  void SetLabel1(const std::string& caption);
  void SetCommand1Enabled(bool enabled);
  // Walks one view; false when the run was stopped.
  bool RunView(const char* sql, const char* tabla, bool clientes);
  // Walks the view open in `rs` from its first row (after a fault: from its first row not
  // yet handed over); false when the run was stopped. `enCurso` names the row path's row
  // in hand while its transfer runs.
  bool Walk(ado::Recordset& rs, const char* tabla, bool clientes, bool repaso, std::string& enCurso);
  // Hands a row's result to the observer and notes it as handed.
  void Hand(const char* tabla, const std::string& codigo, const TransferResult& r);
  bool Handed(const std::string& codigo) const;
  // After a fault the run does not recover from: the rows of the view not yet handed over,
  // as NotTried (read again; a failure there ends the list).
  void ReportRestNotTried(const char* sql, const char* tabla);
  // A transaction the fault left open on the target is rolled back.
  static void RollBackTarget();
  // True (and StopReason() set) when the run must stop now.
  bool MustStop();
  // Tells the observer the rows of `rs` from the current one as not tried.
  void ReportNotTried(ado::Recordset& rs, const char* tabla);
  void ReportViewNotTried(const char* sql, const char* tabla);
  // At the end of a run: how many rows the transfers left without asking, when any.
  void SayRowsLeftWithoutAsking();
  // Takes the run lock; false, the operator told who holds it, when another run does.
  bool TakeRunLock();

  Form1View* view_ = nullptr;
  RunObserver* observer_ = nullptr;
  std::string label1_ = "Label1";
  bool command1Enabled_ = true;
  bool running_ = false;
  std::size_t batchSize_ = 0;
  bool simular_ = false;
  bool closeRequested_ = false;
  std::string stopRequested_;
  std::string stopReason_;
  bool takesRunLock_ = true;
  RunLock runLock_;
  Recovery recovery_;
  std::string viewInHand_;
  // The codes of the view in hand handed to the observer, as hashes (8 bytes a row),
  // sorted on demand for the walk after a fault.
  std::vector<uint64_t> handed_;
  mutable std::vector<uint64_t> handedSorted_;
};

}  // namespace vz
