#include "app/lotes.h"

#include <exception>
#include <optional>
#include <unordered_set>
#include <vector>

#include "app/form1.h"
#include "app/velk_trans.h"
#include "platform/ado/value_limits.h"
#include "platform/ui/ui.h"
#include "utility/velk_util.h"

namespace vz {

namespace {

int64_t BytesOf(const std::vector<Variant>& valores) {
  int64_t n = 0;
  for (const Variant& v : valores) n += ado::ValueBytes(v);
  return n;
}

}  // namespace

bool RecorrerEnLotes(ado::Recordset& rs, const char* tabla, bool clientes, std::size_t tamano, bool simular,
                     RunObserver* observer, const Parada& parada,
                     const std::function<void(const std::string&)>& etiqueta) {
  VelkUtil& util = SharedVelkUtil();
  if (tamano == 0) tamano = 1;
  std::vector<FilaLote> lote;
  int64_t bytes = 0;
  // The view's columns are the same on every row: its code and name are found once (-1,
  // a missing one, raises at its first read as a lookup by name does).
  const int codigo = rs.FieldIndex("CODIGO");
  const int razonSocial = rs.FieldIndex("razon_social");
  std::string razon, ultima;
  // The rows a lookup by code might not find as themselves go the row path (one query).
  const std::optional<std::unordered_set<std::string>> aparte = CodigosAparte(clientes);
  auto hecha = [&](std::size_t i, const TransferResult& r) {
    if (observer) observer->OnRow(tabla, lote[i].codigo, r);
  };
  auto transferir = [&] {
    const bool seguir = clientes ? AltaClientesLote(rs.Layout(), lote, simular, hecha, parada)
                                 : AltaProveedoresLote(rs.Layout(), lote, simular, hecha, parada);
    lote.clear();
    bytes = 0;
    return seguir;
  };
  // An error of the walk itself (reading a row's code or name, moving on) ends the run as
  // on the row path, once the rows before it are done: the row whose name could not be
  // read, or after which the walk could not move on, is transferred first.
  std::exception_ptr falla;
  for (;;) {
    // The stop is asked before every row is taken: the rows taken and not tried yet are
    // left, and the recordset stays on the first row not taken.
    const std::string motivo = parada.motivo ? parada.motivo() : std::string();
    if (!motivo.empty()) {
      TransferResult r;
      r.outcome = TransferOutcome::NotTried;
      r.mensaje = motivo;
      for (std::size_t i = 0; i < lote.size(); ++i) hecha(i, r);
      return false;
    }
    if (rs.Eof()) break;
    std::string cod;
    try {
      cod = util.ValorCampo(rs.Fields(codigo)).ToText();
    } catch (...) {
      falla = std::current_exception();
      break;
    }
    FilaLote& f = lote.emplace_back();
    f.codigo = std::move(cod);
    f.aparte = !aparte || aparte->count(f.codigo) > 0;
    try {
      razon = util.ValorCampo(rs.Fields(razonSocial)).ToText();
    } catch (...) {
      falla = std::current_exception();
    }
    rs.TakeCurrentRow(f.valores, f.rechazados);
    if (falla) break;
    ultima = f.codigo + razon;
    bytes += BytesOf(f.valores);
    try {
      rs.MoveNext();
    } catch (...) {
      falla = std::current_exception();
      break;
    }
    // A batch ends at its row count, or earlier when the values it holds pass the bytes
    // bound: its memory stays bounded whatever the data.
    if (lote.size() < tamano && bytes < kBytesPorLote && !rs.Eof()) continue;
    if (!transferir()) return false;
    // The label shows the batch's last row.
    if (etiqueta) etiqueta(ultima);
    CurrentUi().DoEvents();
  }
  const bool seguir = lote.empty() || transferir();
  if (falla) std::rethrow_exception(falla);
  return seguir;
}

bool SincronizarPorLotes(const LoteOpciones& o, RunObserver* observer) {
  Form1 form;
  form.SetObserver(observer);
  form.SetBatchSize(o.tamano > 0 ? o.tamano : 1, o.simular);
  form.Command1_Click();
  return form.StopReason().empty();
}

}  // namespace vz
