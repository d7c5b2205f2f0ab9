#include "app/velk_trans.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "data/shared_source.h"
#include "platform/ado/batch_targets.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ado/stored_value.h"
#include "platform/basic/steps.h"
#include "platform/basic/text.h"
#include "platform/ui/ui.h"
#include "startup/lee_configuracion.h"
#include "utility/velk_util.h"

namespace vz {
namespace {

struct TransState {
  std::unique_ptr<DB_Dll> dbZot;
  bool zotConectado = false;
  std::unique_ptr<Lib_ClsCons3> request;
  // The DIGITOS_CUENTA value whose empty target code was answered (not Retry) in this run,
  // and the rows left since without asking.
  std::optional<std::string> digitosRespondido;
  long filasSinPreguntar = 0;
  // The causes of rows transferred one by one that the operator was told of in this run.
  std::set<std::string> causasAvisadas;
  bool registrarCambios = false;
};

TransState& State() {
  static TransState s;
  return s;
}

// A field found by its name once per column layout: the batched path opens every row's
// recordsets on one layout, so the transfers look each name up once per batch.
class Campo {
 public:
  Campo(const char* nombre) : nombre_(nombre) {}  // NOLINT: the mapping tables name fields
  const std::string& Nombre() const { return nombre_; }
  ado::Field En(ado::Recordset& rs) const {
    const int index = Indice(rs);
    return index < 0 ? rs.Fields(nombre_) : rs.Fields(index);
  }
  // The field's index in `rs`; -1 when closed or missing.
  int Indice(const ado::Recordset& rs) const {
    const uint64_t layout = rs.LayoutId();
    if (layout == 0) return -1;
    if (layout != layout_) {
      index_ = rs.FieldIndex(nombre_);
      layout_ = layout;
    }
    return index_;
  }

 private:
  std::string nombre_;
  mutable uint64_t layout_ = 0;
  mutable int index_ = -1;
};

using Valor = std::function<Variant(ado::Recordset& origen)>;

// One column of a target mapping: its name and how its value is made from the source row.
struct Columna {
  Campo destino;
  Valor valor;
};

// What differs between the two transfers.
struct Transferencia {
  const char* rutina;
  const char* sqlOrigen;   // text before the quoted code
  const char* sqlDestino;  // text before the quoted target code
  const char* tablaDestino;
  const char* vistaOrigen;  // the view the source text reads
  bool conCodigoVelk;      // the client's two-unit "Codigo_Velk" assignment after the third column
  std::vector<Columna> antes;    // columns assigned before "Codigo_Velk" (or all of them)
  std::vector<Columna> despues;  // columns assigned after it
};

// Every target column a transfer assigns, in the mapping's order (the order of the change
// lines, whatever order the columns come in).
std::vector<Campo> CamposDestino(const Transferencia& t, bool conClave) {
  std::vector<Campo> campos = {Campo("CODIGO")};
  for (const Columna& c : t.antes) campos.push_back(c.destino);
  if (t.conCodigoVelk) campos.emplace_back("Codigo_Velk");
  for (const Columna& c : t.despues) campos.push_back(c.destino);
  if (conClave) campos.emplace_back("Clave");
  return campos;
}

// The changes of the save just made, in the mapping's order.
std::vector<CambioValor> Cambios(const std::vector<Campo>& campos, const ado::Recordset& rs) {
  std::vector<CambioValor> cambios;
  const std::vector<ado::ColumnChange>& hechos = rs.LastChanges();
  if (hechos.empty()) return cambios;
  cambios.reserve(hechos.size());
  for (const Campo& campo : campos) {
    const int index = campo.Indice(rs);
    if (index < 0) continue;
    for (const ado::ColumnChange& h : hechos) {
      if (h.column != index) continue;
      const int type = rs.Column(index).type;
      cambios.push_back({campo.Nombre(), ado::StoredText(h.before, type), ado::StoredText(h.after, type)});
      break;
    }
  }
  return cambios;
}

VelkUtil& Util() { return SharedVelkUtil(); }

Variant Plano(ado::Recordset& rs, const Campo& campo) { return Util().ValorCampo(campo.En(rs)); }
std::string Texto(ado::Recordset& rs, const Campo& campo) { return Plano(rs, campo).ToText(); }

// The values of the mappings: the plain value, the plain value trimmed, the field's own
// value, the province's adjusted text, the joined address, a fixed value.
Valor PlanoDe(const char* nombre) {
  return [c = Campo(nombre)](ado::Recordset& rs) { return Plano(rs, c); };
}
Valor RecortadoDe(const char* nombre) {
  return [c = Campo(nombre)](ado::Recordset& rs) { return Variant(text::Trim(Texto(rs, c))); };
}
Valor PropioDe(const char* nombre) {
  return [c = Campo(nombre)](ado::Recordset& rs) { return c.En(rs).Value(); };
}
Valor ProvinciaDe() {
  return [c = Campo("Provincia")](ado::Recordset& rs) { return Variant(Util().AjustarTexto(Texto(rs, c))); };
}
Valor DomicilioDe(bool calleRecortada) {
  return [calleRecortada, calle = Campo("Calle"), numero = Campo("Numero"), piso = Campo("Piso"),
          depto = Campo("Departamento")](ado::Recordset& rs) {
    const std::string c = calleRecortada ? text::Trim(Texto(rs, calle)) : Texto(rs, calle);
    return Variant(c + " " + Texto(rs, numero) + " " + Texto(rs, piso) + " " + Texto(rs, depto));
  };
}
Valor Fijo(Variant v) {
  return [v = std::move(v)](ado::Recordset&) { return v; };
}

// What the rows of one batch share (the batched path): the target code's width, read once,
// the source columns of the view's walk, and the batch's target records.
struct Lote {
  int16_t digitos = 0;
  std::string digitosTexto;
  std::shared_ptr<const ado::ColumnLayout> columnasOrigen;
  std::shared_ptr<ado::BatchTargets> destinos;
  ado::Connection conexion;  // on `destinos`: the target recordsets write into the batch
};

// The row in hand: the state of one row's transfer. The step list is built once per
// transfer and handed the row it works on.
struct Fila {
  const Transferencia* t = nullptr;
  std::string codigo;
  std::string clave;
  TransferResult result;
  int16_t digitos = 0;
  std::string digitosTexto;  // DIGITOS_CUENTA as read
  std::string codigoDestino;
  ado::Recordset rsOrigen;
  ado::Recordset rsDestino;
  bool usarCodigoDestino = true;
  bool guardado = false;
  bool releido = false;  // the record was read again after an insert met its code
  // A row the batched path sends the row path: the batch's DIGITOS_CUENTA, as read.
  const std::string* digitosDelLote = nullptr;
  // Batched path: the batch, the row as the walk read it, and whether the row must go
  // the row path instead (an error came up, or the code came out empty).
  Lote* lote = nullptr;
  FilaLote* origen = nullptr;
  bool aLaFilaSola = false;
};

using Paso = StepOn<Fila>;

// The target code's width that DIGITOS_CUENTA's text gives; 0 (no target code, which step 2
// reports) when it is too large for a count of characters.
int16_t Digitos(const std::string& texto) {
  try {
    return Variant(Util().ValorNumerico(texto)).ToInteger();
  } catch (const Error&) {
    return 0;
  }
}

// Steps 1, 2, 3 and 5 read the databases per row on the row path and take what the batch
// read on the batched path; every other step is the same on both.
enum class Camino { PorFila, PorLote };

std::vector<Paso> ArmarPasos(const Transferencia& t, bool conClave, Camino camino) {
  std::vector<Paso> steps;
  const bool porLote = camino == Camino::PorLote;
  // 1. DIGITOS_CUENTA, read again on every call (once per batch on the batched path).
  if (porLote) {
    steps.push_back(DoOn<Fila>([](Fila& f) {
      f.digitos = f.lote->digitos;
      f.digitosTexto = f.lote->digitosTexto;
    }));
  } else {
    steps.push_back(DoOn<Fila>([](Fila& f) {
      f.digitos = 0;
      f.digitosTexto.clear();
      if (f.digitosDelLote) {
        f.digitosTexto = *f.digitosDelLote;
      } else {
        const Variant v = SharedSource().DatosTabla("ta_configuracion", "DIGITOS_CUENTA", "Valor", "Clave",
                                                    Variant(int16_t{8}), "", true);
        f.digitosTexto = v.ToText();
      }
      f.digitos = Digitos(f.digitosTexto);
    }));
  }
  // 2. The target code: the last `digitos` characters. An empty one is never written.
  // When DIGITOS_CUENTA is the cause, the report is made once per run and value: after an
  // answer other than Retry, the rows with the same value are left without asking.
  steps.push_back([porLote](Fila& f) {
    f.codigoDestino = f.digitos > 0 ? text::Right(f.codigo, f.digitos) : std::string();
    f.result.codigoDestino = f.codigoDestino;
    if (!f.codigoDestino.empty()) return StepResult::Next();
    if (porLote) {
      f.aLaFilaSola = true;  // the row path reports it
      return StepResult::Return();
    }
    const std::string mensaje = "El código de destino de \"" + f.codigo +
                                "\" queda vacío: revise DIGITOS_CUENTA en la configuración. El registro no se graba.";
    TransState& s = State();
    const bool porDigitos = f.digitos <= 0;
    f.result.outcome = TransferOutcome::Failed;
    if (porDigitos && s.digitosRespondido == f.digitosTexto) {
      ++s.filasSinPreguntar;
      f.result.mensaje = mensaje + " (sin volver a preguntar)";
      return StepResult::Return();
    }
    const Error e(err::kInvalidCall, mensaje, "velk2zot");
    f.result.mensaje = e.Description();
    const int answer = Util().TratarError(e, std::nullopt, f.t->rutina);
    if (answer == answer::kRetry) return StepResult::Goto(0);
    if (porDigitos) s.digitosRespondido = f.digitosTexto;
    return StepResult::Return();
  });
  // 3. The source row.
  if (porLote) {
    steps.push_back(DoOn<Fila>([](Fila& f) {
      std::vector<std::vector<Variant>> rows(1);
      rows.front() = std::move(f.origen->valores);
      f.rsOrigen.OpenOnRows(f.lote->columnasOrigen, std::move(rows), SharedSource().gCnn, ado::lock::kReadOnly,
                            std::move(f.origen->rechazados));
    }));
  } else {
    steps.push_back(DoOn<Fila>([](Fila& f) {
      std::string sql = std::string(f.t->sqlOrigen) + text::QuoteSql(f.codigo) + "'";
      SharedSource().AbrirRecordset(sql, f.rsOrigen, nullptr, 0, 1, -1, true);
    }));
  }
  // 4. Gone from the view: nothing to write.
  steps.push_back([](Fila& f) {
    if (!f.rsOrigen.Bof()) return StepResult::Next();
    f.result.outcome = TransferOutcome::NotFound;
    return StepResult::Return();
  });
  // 5. The target record.
  const std::size_t openTargetIndex = steps.size();
  if (porLote) {
    steps.push_back(DoOn<Fila>([](Fila& f) {
      Lote& lote = *f.lote;
      f.rsDestino.OpenOnRows(lote.destinos->Layout(), lote.destinos->RowsFor(f.codigoDestino), lote.conexion,
                             ado::lock::kOptimistic);
    }));
  } else {
    steps.push_back(DoOn<Fila>([](Fila& f) {
      DB_Dll& zot = DBZot();
      std::string sql = std::string(f.t->sqlDestino) + text::QuoteSql(f.codigoDestino) + "'";
      zot.AbrirRecordset(sql, f.rsDestino, &zot.gCnn, 2, 3, -1, true);
    }));
  }
  // 6-7. Missing: a new row.
  const std::size_t addNewIndex = steps.size() + 1;
  steps.push_back([addNewIndex](Fila& f) {
    return f.rsDestino.Bof() ? StepResult::Next() : StepResult::Goto(addNewIndex + 1);
  });
  steps.push_back(DoOn<Fila>([](Fila& f) { f.rsDestino.AddNew(); }));
  auto asignar = [&steps](const Columna& c) {
    const Columna* col = &c;
    steps.push_back(DoOn<Fila>([col](Fila& f) { col->destino.En(f.rsDestino).SetValue(col->valor(f.rsOrigen)); }));
  };
  steps.push_back(DoOn<Fila>([c = Campo("CODIGO")](Fila& f) { c.En(f.rsDestino).SetValue(Variant(f.codigoDestino)); }));
  for (const Columna& c : t.antes) asignar(c);
  if (t.conCodigoVelk) {
    steps.push_back(DoOn<Fila>([c = Campo("CodigoOpcional")](Fila& f) {
      f.usarCodigoDestino = true;
      const ado::Field campo = c.En(f.rsOrigen);
      f.usarCodigoDestino = campo.Value().IsNull() || text::Trim(Util().ValorCampo(campo).ToText()).empty();
    }));
    steps.push_back(DoOn<Fila>([opcional = Campo("CodigoOpcional"), velk = Campo("Codigo_Velk")](Fila& f) {
      if (f.usarCodigoDestino) {
        velk.En(f.rsDestino).SetValue(Variant(text::Trim(f.codigoDestino)));
      } else {
        velk.En(f.rsDestino).SetValue(Plano(f.rsOrigen, opcional));
      }
    }));
  }
  for (const Columna& c : t.despues) asignar(c);
  if (conClave) {
    steps.push_back(DoOn<Fila>([c = Campo("Clave")](Fila& f) { c.En(f.rsDestino).SetValue(Variant(f.clave)); }));
  }
  // 10. Save: committed at once (on the batched path: kept for the batch's write). A new
  // record that meets the same code, written by someone else since step 5 read none, is
  // read again and rewritten instead.
  steps.push_back([openTargetIndex, campos = CamposDestino(t, conClave)](Fila& f) {
    const bool nuevo = f.rsDestino.State() == ado::state::kOpen && f.rsDestino.EditMode() == ado::edit::kAdd;
    const bool cambios = State().registrarCambios;
    try {
      f.rsDestino.SetKeepChanges(cambios);
      f.rsDestino.Update();
    } catch (const Error& e) {
      if (!nuevo || e.Number() != err::kIntegrity || f.releido) throw;
      f.releido = true;
      return StepResult::Goto(openTargetIndex);
    }
    f.guardado = true;
    switch (f.rsDestino.LastUpdate()) {
      case ado::UpdateKind::Inserted: f.result.outcome = TransferOutcome::Inserted; break;
      case ado::UpdateKind::Updated: f.result.outcome = TransferOutcome::Updated; break;
      default: f.result.outcome = TransferOutcome::Unchanged; break;
    }
    if (cambios) f.result.cambios = Cambios(campos, f.rsDestino);
    return StepResult::Next();
  });
  // 11. Close the target.
  steps.push_back(DoOn<Fila>([](Fila& f) { DBZot().CierraRecordset(f.rsDestino); }));
  return steps;
}

TransferResult Transferir(const Transferencia& t, const std::vector<Paso>& steps, const std::string& codigo,
                          const std::string& clave, const std::string* digitosDelLote = nullptr) {
  Fila fila;
  fila.t = &t;
  fila.codigo = codigo;
  fila.clave = clave;
  fila.digitosDelLote = digitosDelLote;
  int reportados = 0;
  RunSteps(steps, fila, [&](const Error& e) {
    ++reportados;
    fila.result.mensaje = "Error " + std::to_string(e.Number()) + ": " + e.Description();
    return Util().TratarError(e, std::nullopt, t.rutina);
  });
  TransferResult& result = fila.result;
  if (!fila.guardado && result.outcome != TransferOutcome::NotFound) result.outcome = TransferOutcome::Failed;
  if (fila.guardado && reportados > 0) result.outcome = TransferOutcome::Failed;
  return result;
}

// The target columns a transfer writes: the batch reads only those (and the key).
std::vector<std::string> ColumnasDestino(const Transferencia& t, bool conClave) {
  std::vector<std::string> cols = {"CODIGO"};
  for (const Columna& c : t.antes) cols.push_back(c.destino.Nombre());
  if (t.conCodigoVelk) cols.push_back("Codigo_Velk");
  for (const Columna& c : t.despues) cols.push_back(c.destino.Nombre());
  if (conClave) cols.push_back("Clave");
  return cols;
}

// Once per run and cause, the operator is told that rows of a batch were transferred one by
// one (results alike, speed not): a write the database refused, or a source it could not
// ask by codes.
void AvisarFilaPorFila(const std::string& que, const std::string& motivo) {
  if (!State().causasAvisadas.insert(motivo).second) return;
  MsgBox(que + " fila por fila: " + motivo, style::kExclamation, "");
}

std::string Motivo(const Error& e) { return "Error " + std::to_string(e.Number()) + ": " + e.Description(); }

using PorFila = std::function<TransferResult(const std::string& codigo, const std::string* digitos)>;

// The rows of one batch. A row marked `aparte` (its code is one a lookup by code might not
// find as that one row) goes the row path, which reads the view by code as it always
// does; for every other row the walk's row is the row the view gives for its code. Each
// segment of rows is read with one
// query and written in one transaction; a row that must go the row path ends its segment,
// is transferred alone once the rows before it are written, and a new segment starts after
// it. A segment whose write fails is rolled back and its rows go the row path one by one.
// Every row's result is handed to `hecha` in row order as soon as it is final. The stop is
// asked after every row; when it says stop, the rows not tried are handed over as NotTried
// and the call returns false.
bool TransferirLote(const Transferencia& t, const std::vector<Paso>& pasos, const std::vector<std::string>& columnas,
                    const PorFila& porFila, const std::shared_ptr<const ado::ColumnLayout>& origen,
                    std::vector<FilaLote>& filas, bool simular, const FilaHecha& hecha, const Parada& parada) {
  std::string motivo;
  auto parar = [&] {
    if (motivo.empty() && parada.motivo) motivo = parada.motivo();
    return !motivo.empty();
  };
  auto noIntentadasDesde = [&](std::size_t from) {
    TransferResult r;
    r.outcome = TransferOutcome::NotTried;
    r.mensaje = motivo;
    for (std::size_t i = from; i < filas.size(); ++i) hecha(i, r);
  };
  // The batch's DIGITOS_CUENTA, for the rows it sends the row path too (none when it
  // could not be read: each row then reads it and reports what the row path reports).
  std::optional<std::string> digitosTexto;
  // One row by the row path, unless the run must stop first.
  auto sola = [&](std::size_t i) {
    if (parar()) {
      noIntentadasDesde(i);
      return false;
    }
    hecha(i, porFila(filas[i].codigo, digitosTexto ? &*digitosTexto : nullptr));
    return true;
  };
  auto porFilaDesde = [&](std::size_t from) {
    for (std::size_t i = from; i < filas.size(); ++i)
      if (!sola(i)) return false;
    return true;
  };
  DB_Dll& zot = DBZot();
  const std::shared_ptr<ado::Engine> real = zot.gCnn.State() == ado::state::kOpen ? zot.gCnn.SharedEngine() : nullptr;
  // The target code's width, read once for the batch; what the row path would report
  // (no value, no number, nothing left of the code) it reports itself, row by row.
  Lote lote;
  try {
    const Variant v =
        SharedSource().DatosTabla("ta_configuracion", "DIGITOS_CUENTA", "Valor", "Clave", Variant(int16_t{8}), "", true);
    lote.digitosTexto = v.ToText();
    digitosTexto = lote.digitosTexto;
    lote.digitos = Digitos(lote.digitosTexto);
  } catch (const Error&) {
    lote.digitos = 0;
  }
  if (lote.digitos <= 0 || !real || real->InTransaction()) return porFilaDesde(0);

  lote.columnasOrigen = origen;
  lote.destinos = std::make_shared<ado::BatchTargets>(real, t.tablaDestino, "codigo");
  lote.destinos->SetSimulating(simular);
  lote.conexion.OpenWithEngine(zot.gCnn.ConnectionString(), lote.destinos, zot.gCnn.CatalogName());

  std::size_t desde = 0;
  while (desde < filas.size()) {
    if (filas[desde].aparte) {
      if (!sola(desde)) return false;
      ++desde;
      continue;
    }
    // The segment's target records, read with one query; fewer rows at a time when the
    // records hold more than a batch may (big values the source no longer has).
    std::vector<std::string> codigos;
    std::size_t fin = filas.size();
    for (;;) {
      codigos.clear();
      for (std::size_t i = desde; i < fin; ++i) codigos.push_back(text::Right(filas[i].codigo, lote.digitos));
      try {
        if (lote.destinos->Read(zot.gCnn, codigos, columnas, fin - desde > 1 ? kBytesPorLote : 0)) break;
      } catch (const Error&) {
        return porFilaDesde(desde);  // the row path meets the same failure and reports it per row
      }
      fin = desde + (fin - desde) / 2;
    }
    if (!lote.destinos->Keyed()) return porFilaDesde(desde);
    // Only each row's result is kept until the segment is written: the row's own state
    // (its source values among it) is freed as soon as its steps end.
    std::vector<TransferResult> resultados;
    std::size_t hasta = desde;
    bool solaDespues = false;
    for (std::size_t i = desde; i < fin; ++i) {
      if (filas[i].aparte || lote.destinos->MightMeetPending(codigos[i - desde])) break;  // the database decides, after the write
      Fila f;
      f.t = &t;
      f.codigo = filas[i].codigo;
      f.lote = &lote;
      f.origen = &filas[i];
      // An error sends the row the row path, which reports it as it always does.
      RunSteps(pasos, f, [&f](const Error&) {
        f.aLaFilaSola = true;
        return answer::kAbort;
      });
      if (f.aLaFilaSola || !f.guardado) {
        solaDespues = true;
        break;
      }
      resultados.push_back(std::move(f.result));
      hasta = i + 1;
      if (parar()) break;
    }
    bool escrito = true;
    if (!simular && hasta > desde && (lote.destinos->PendingInserts() > 0 || lote.destinos->PendingUpdates() > 0)) {
      // One statement that is atomic on its own where the engine can; else a transaction.
      bool enTransaccion = false;
      try {
        if (!lote.destinos->FlushAtOnce(zot.gCnn)) {
          zot.gCnn.BeginTrans();
          enTransaccion = true;
          lote.destinos->Flush(zot.gCnn);
          zot.gCnn.CommitTrans();
        }
      } catch (const Error& e) {
        escrito = false;
        if (enTransaccion) {
          try {
            zot.gCnn.RollbackTrans();
          } catch (const Error& r) {
            // Still in the batch's transaction: a row written now would go into it, and be
            // lost with it. Nothing more is written in this run.
            if (real->InTransaction() && parada.pedir) {
              parada.pedir("no se pudo deshacer la escritura de un lote en la base del ZOT (Error " +
                           std::to_string(r.Number()) + ": " + r.Description() + ")");
            }
          }
        }
        AvisarFilaPorFila("Un lote de " + std::to_string(hasta - desde) + " filas de " + t.tablaDestino +
                              " no se pudo grabar junto y se graba",
                          Motivo(e));
      }
      if (escrito) {
        for (const std::string& porque : lote.destinos->WrittenRowByRow())
          AvisarFilaPorFila("Un lote de " + std::to_string(hasta - desde) + " filas de " + t.tablaDestino + " se grabó",
                            porque);
      }
    }
    for (std::size_t i = desde; i < hasta; ++i) {
      if (escrito) {
        hecha(i, resultados[i - desde]);
      } else if (!sola(i)) {
        return false;
      }
    }
    desde = hasta;
    if (parar()) {
      noIntentadasDesde(desde);
      return false;
    }
    if (solaDespues) {
      if (!sola(desde)) return false;
      ++desde;
    }
  }
  return true;
}

const Transferencia& Clientes() {
  static const Transferencia t = {
      "AltaCliente",
      "Select * from Vt_Clientes where codigo = '",
      "Select * from MA_Clientes where codigo = '",
      "MA_Clientes",
      "Vt_Clientes",
      true,
      {
          {"razon_social", PlanoDe("razon_social")},
          {"inactivo", PropioDe("Dada_De_Baja")},
      },
      {
          {"Domicilio", DomicilioDe(false)},
          {"Localidad", PlanoDe("Localidad")},
          {"Cod_Pos", RecortadoDe("CPostal")},
          {"Provincia", ProvinciaDe()},
          {"Telefono", RecortadoDe("Telefono")},
          {"Cuit", PlanoDe("NUMERO_DOCUMENTO")},
          {"IvaCond", PlanoDe("IVA")},
          {"TIPO_DOCUMENTO", PlanoDe("Documento_Tipo")},
          {"Limite_Credito", PlanoDe("Limite_Credito")},
          {"Contacto", RecortadoDe("Contacto")},
          {"Cond_Venta", PlanoDe("IDCond_Cpra_Vta")},
          {"Bonificacion", PlanoDe("Descuento")},
          {"Observaciones", PlanoDe("Observaciones")},
          {"Ruteo", PlanoDe("Zona")},
          {"Gran_contrib", Fijo(Variant(int16_t{0}))},
          {"Codigo_Sucursal", Fijo(Variant(std::string()))},
      },
  };
  return t;
}

const Transferencia& Proveedores() {
  static const Transferencia t = {
      "AltaProveedor",
      "Select * from Vt_proveedores where codigo = '",
      "Select * from MA_proveedores where codigo = '",
      "MA_proveedores",
      "Vt_proveedores",
      false,
      {
          {"razon_social", PlanoDe("razon_social")},
          {"Domicilio", DomicilioDe(true)},
          {"Localidad", RecortadoDe("Localidad")},
          {"Cp", RecortadoDe("CPostal")},
          {"Provincia", ProvinciaDe()},
          {"Telefono", RecortadoDe("Telefono")},
          {"Cuit", PlanoDe("NUMERO_DOCUMENTO")},
          {"inactivo", PropioDe("Dada_De_Baja")},
          {"IvaCond", PlanoDe("IVA")},
          {"Responsable", RecortadoDe("Contacto")},
      },
      {},
  };
  return t;
}

}  // namespace

DB_Dll& DBZot() {
  TransState& s = State();
  if (!s.dbZot) s.dbZot = std::make_unique<DB_Dll>();
  return *s.dbZot;
}

bool& ZotConectado() { return State().zotConectado; }

Lib_ClsCons3& TransLookupRequest() {
  TransState& s = State();
  if (!s.request) s.request = std::make_unique<Lib_ClsCons3>();
  return *s.request;
}

void ResetVelkTransForTests() {
  TransState& s = State();
  s.dbZot.reset();
  s.zotConectado = false;
  s.request.reset();
  s.registrarCambios = false;
  StartTransferRun();
}

void StartTransferRun() {
  TransState& s = State();
  s.digitosRespondido.reset();
  s.filasSinPreguntar = 0;
  s.causasAvisadas.clear();
}

long RowsLeftWithoutAsking() { return State().filasSinPreguntar; }

void RecordChanges(bool record) { State().registrarCambios = record; }

void ConectarZot() {
  ZotConectado() = false;
  if (text::Trim(LeeConfiguracion("ZOT_Servidor")).empty()) return;
  DB_Dll& zot = DBZot();
  zot.gProveedor = SharedSource().gProveedor;
  zot.gServidor = text::Trim(LeeConfiguracion("ZOT_Servidor"));
  zot.gDBName = text::Trim(LeeConfiguracion("ZOT_BaseDeDatos"));
  zot.gUsuario = text::Trim(LeeConfiguracion("ZOT_Usuario"));
  zot.gUserPassWord = text::Trim(LeeConfiguracion("ZOT_Password"));
  zot.OpenServerADODB(false, 3, "", true);
  if (zot.gOpenFlag) {
    zot.gCnn.SetCommandTimeout(360);
    ZotConectado() = true;
  } else {
    MsgBox("No se pudo conectar a la Base de Datos Z.O.T., por favor, verifique la configuración del Sistema...",
           style::kCritical, "Aviso al Operador");
  }
  Lib_ClsCons3& req = TransLookupRequest();
  req.gConnString = zot.gConnString;
  req.gUsarMascarasConsultas = false;
}

namespace {

const std::vector<Paso>& PasosClientePorFila() {
  static const std::vector<Paso> pasos = ArmarPasos(Clientes(), true, Camino::PorFila);
  return pasos;
}

const std::vector<Paso>& PasosProveedorPorFila() {
  static const std::vector<Paso> pasos = ArmarPasos(Proveedores(), false, Camino::PorFila);
  return pasos;
}

}  // namespace

TransferResult AltaCliente(const std::string& codigo, const std::string& clave) {
  return Transferir(Clientes(), PasosClientePorFila(), codigo, clave);
}

TransferResult AltaProveedor(const std::string& codigo) {
  return Transferir(Proveedores(), PasosProveedorPorFila(), codigo, "");
}

std::optional<std::unordered_set<std::string>> CodigosAparte(bool clientes) {
  const Transferencia& t = clientes ? Clientes() : Proveedores();
  try {
    return ado::CodesNotFoundOnce(SharedSource().gCnn, t.vistaOrigen, "codigo");
  } catch (const Error& e) {
    AvisarFilaPorFila(std::string("Las filas de ") + t.vistaOrigen + " no se pudieron buscar por lote y se transfieren",
                      Motivo(e));
    return std::nullopt;
  }
}

bool AltaClientesLote(const std::shared_ptr<const ado::ColumnLayout>& columnas, std::vector<FilaLote>& filas,
                      bool simular, const FilaHecha& hecha, const Parada& parada) {
  static const std::vector<Paso> pasos = ArmarPasos(Clientes(), true, Camino::PorLote);
  static const std::vector<std::string> destino = ColumnasDestino(Clientes(), true);
  return TransferirLote(
      Clientes(), pasos, destino,
      [](const std::string& codigo, const std::string* digitos) {
        return Transferir(Clientes(), PasosClientePorFila(), codigo, "", digitos);
      },
      columnas, filas, simular, hecha, parada);
}

bool AltaProveedoresLote(const std::shared_ptr<const ado::ColumnLayout>& columnas, std::vector<FilaLote>& filas,
                         bool simular, const FilaHecha& hecha, const Parada& parada) {
  static const std::vector<Paso> pasos = ArmarPasos(Proveedores(), false, Camino::PorLote);
  static const std::vector<std::string> destino = ColumnasDestino(Proveedores(), false);
  return TransferirLote(
      Proveedores(), pasos, destino,
      [](const std::string& codigo, const std::string* digitos) {
        return Transferir(Proveedores(), PasosProveedorPorFila(), codigo, "", digitos);
      },
      columnas, filas, simular, hecha, parada);
}

}  // namespace vz
