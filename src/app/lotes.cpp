#include "app/lotes.h"

#include <vector>

#include "app/form1.h"
#include "app/velk_trans.h"
#include "platform/ui/ui.h"
#include "utility/velk_util.h"

namespace vz {

bool RecorrerEnLotes(ado::Recordset& rs, const char* tabla, bool clientes, std::size_t tamano, bool simular,
                     RunObserver* observer, const std::function<bool()>& detener,
                     const std::function<void(const std::string&)>& etiqueta) {
  VelkUtil& util = SharedVelkUtil();
  if (tamano == 0) tamano = 1;
  std::vector<FilaLote> lote;
  lote.reserve(tamano);
  // The view's columns are the same on every row: its code and name are found once (-1,
  // a missing one, raises at its first read as a lookup by name does).
  const int codigo = rs.FieldIndex("CODIGO");
  const int razonSocial = rs.FieldIndex("razon_social");
  std::string razon;
  while (!rs.Eof()) {
    FilaLote& f = lote.emplace_back();
    f.codigo = util.ValorCampo(rs.Fields(codigo)).ToText();
    razon = util.ValorCampo(rs.Fields(razonSocial)).ToText();
    rs.TakeCurrentRow(f.valores);
    rs.MoveNext();
    if (lote.size() < tamano && !rs.Eof()) continue;
    // The label shows the batch's last row.
    const std::string ultima = f.codigo + razon;
    auto hecha = [&](std::size_t i, const TransferResult& r) {
      if (observer) observer->OnRow(tabla, lote[i].codigo, r);
    };
    if (clientes) {
      AltaClientesLote(rs.Layout(), lote, simular, hecha);
    } else {
      AltaProveedoresLote(rs.Layout(), lote, simular, hecha);
    }
    lote.clear();
    if (etiqueta) etiqueta(ultima);
    CurrentUi().DoEvents();
    if (detener && detener()) return false;
  }
  return true;
}

bool SincronizarPorLotes(const LoteOpciones& o, RunObserver* observer) {
  Form1 form;
  form.SetObserver(observer);
  form.SetBatchSize(o.tamano > 0 ? o.tamano : 1, o.simular);
  form.Command1_Click();
  return form.StopReason().empty();
}

}  // namespace vz
