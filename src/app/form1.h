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
// done or not started, never half (a batch's write in hand is finished). The observer is
// then told every row left in both views as NotTried, with the reason in its message, so
// a report lists every source row; "finalizado" is not shown. StopReason() tells why the last run stopped ("" when it went through).
#pragma once

#include <cstddef>
#include <string>

#include "app/velk_trans.h"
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

  // Rows per batch of the run (0, the default: row by row, the window's run); see
  // app/lotes.h. `simular`: the batches write nothing (the caller also makes the target's
  // connection compare-only, for the rows that go the row path).
  void SetBatchSize(std::size_t rows, bool simular);

  void Form_Load();
  void Command1_Click();
  // The operator closes the window: a run in progress stops after the row in hand.
  void RequestClose() { closeRequested_ = true; }
  // The run in progress stops after the row in hand; `reason` goes to the rows left.
  void RequestStop(const std::string& reason);
  const std::string& StopReason() const { return stopReason_; }

  const std::string& Label1() const { return label1_; }
  bool Command1Enabled() const { return command1Enabled_; }
  bool Running() const { return running_; }
  bool Stopped() const { return closeRequested_; }

 private:
  void SetLabel1(const std::string& caption);
  void SetCommand1Enabled(bool enabled);
  // Walks one view; false when the run was stopped.
  bool RunView(const char* sql, const char* tabla, bool clientes);
  // True (and StopReason() set) when the run must stop now.
  bool MustStop();
  // Tells the observer the rows of `rs` from the current one as not tried.
  void ReportNotTried(ado::Recordset& rs, const char* tabla);
  void ReportViewNotTried(const char* sql, const char* tabla);
  // At the end of a run: how many rows the transfers left without asking, when any.
  void SayRowsLeftWithoutAsking();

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
};

}  // namespace vz
