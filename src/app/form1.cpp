#include "app/form1.h"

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

void Form1::RequestStop(const std::string& reason) { stopRequested_ = reason.empty() ? "ejecución detenida" : reason; }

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

void Form1::ReportNotTried(ado::Recordset& rs, const char* tabla) {
  if (!observer_) return;
  VelkUtil& util = SharedVelkUtil();
  TransferResult r;
  r.outcome = TransferOutcome::NotTried;
  r.mensaje = stopReason_;
  for (; !rs.Eof(); rs.MoveNext()) observer_->OnRow(tabla, util.ValorCampo(rs.Fields("CODIGO")).ToText(), r);
}

void Form1::ReportViewNotTried(const char* sqlText, const char* tabla) {
  if (!observer_) return;
  DB_Dll& db = SharedSource();
  ado::Recordset rs;
  std::string sql = sqlText;
  db.AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
  observer_->OnTableStart(tabla);
  if (rs.State() == ado::state::kOpen && !rs.Bof()) {
    rs.MoveFirst();
    ReportNotTried(rs, tabla);
  }
  observer_->OnTableEnd(tabla);
}

bool Form1::RunView(const char* sqlText, const char* tabla, bool clientes) {
  DB_Dll& db = SharedSource();
  VelkUtil& util = SharedVelkUtil();
  ado::Recordset rs;
  std::string sql = sqlText;
  db.AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
  if (observer_) observer_->OnTableStart(tabla);
  bool stopped = false;
  if (!rs.Bof() && batchSize_ > 0) {
    rs.MoveFirst();
    Parada parada;
    parada.motivo = [this] { return MustStop() ? stopReason_ : std::string(); };
    parada.pedir = [this](const std::string& reason) { RequestStop(reason); };
    stopped = !RecorrerEnLotes(rs, tabla, clientes, batchSize_, simular_, observer_, parada,
                               [this](const std::string& caption) { SetLabel1(caption); });
    if (stopped) ReportNotTried(rs, tabla);
  } else if (!rs.Bof()) {
    rs.MoveFirst();
    while (!rs.Eof()) {
      const std::string codigo = util.ValorCampo(rs.Fields("CODIGO")).ToText();
      const TransferResult r = clientes ? AltaCliente(codigo, "") : AltaProveedor(codigo);
      if (observer_) observer_->OnRow(tabla, codigo, r);
      SetLabel1(util.ValorCampo(rs.Fields("CODIGO")).ToText() + util.ValorCampo(rs.Fields("razon_social")).ToText());
      rs.MoveNext();
      CurrentUi().DoEvents();
      if (MustStop()) {
        stopped = true;
        ReportNotTried(rs, tabla);
        break;
      }
    }
  }
  if (observer_) observer_->OnTableEnd(tabla);
  if (clientes) db.CierraRecordset(rs);
  return !stopped;
}

void Form1::Command1_Click() {
  if (running_) return;
  running_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{running_};
  stopReason_.clear();
  stopRequested_.clear();
  StartTransferRun();
  SetCommand1Enabled(false);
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

void Form1::SayRowsLeftWithoutAsking() {
  const long n = RowsLeftWithoutAsking();
  if (n == 0) return;
  MsgBox("Sin volver a preguntar, " + std::to_string(n) + (n == 1 ? " fila más quedó" : " filas más quedaron") +
             " sin grabar porque DIGITOS_CUENTA no da un código de destino: revise la configuración.",
         style::kExclamation, "");
}

}  // namespace vz
