#include "app/velk_trans.h"

#include <functional>
#include <memory>
#include <optional>

#include "data/shared_source.h"
#include "platform/ado/recordset.h"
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
};

TransState& State() {
  static TransState s;
  return s;
}

// One column of a target mapping: its name and how its value is made from the source row.
struct Columna {
  const char* destino;
  std::function<Variant(ado::Recordset& origen)> valor;
};

// What differs between the two transfers.
struct Transferencia {
  const char* rutina;
  const char* sqlOrigen;   // text before the quoted code
  const char* sqlDestino;  // text before the quoted target code
  bool conCodigoVelk;      // the client's two-unit "Codigo_Velk" assignment after the third column
  std::vector<Columna> antes;    // columns assigned before "Codigo_Velk" (or all of them)
  std::vector<Columna> despues;  // columns assigned after it
};

VelkUtil& Util() { return SharedVelkUtil(); }

Variant Plano(ado::Recordset& rs, const char* campo) { return Util().ValorCampo(rs.Fields(campo)); }
Variant Recortado(ado::Recordset& rs, const char* campo) { return Variant(text::Trim(Plano(rs, campo).ToText())); }
Variant Provincia(ado::Recordset& rs) { return Variant(Util().AjustarTexto(Plano(rs, "Provincia").ToText())); }

std::string Texto(ado::Recordset& rs, const char* campo) { return Plano(rs, campo).ToText(); }

// The state of one row's transfer. The steps below work on the row in hand, so that the
// step list is built once per transfer and not again for every row of a run.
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
};

Fila*& FilaActual() {
  static Fila* fila = nullptr;
  return fila;
}

Fila& F() { return *FilaActual(); }

std::vector<Step> ArmarPasos(const Transferencia& t, const std::vector<Columna>& extra) {
  std::vector<Step> steps;
  // 1. DIGITOS_CUENTA, read again on every call.
  steps.push_back(Do([] {
    Fila& f = F();
    f.digitos = 0;
    f.digitosTexto.clear();
    const Variant v =
        SharedSource().DatosTabla("ta_configuracion", "DIGITOS_CUENTA", "Valor", "Clave", Variant(int16_t{8}), "", true);
    f.digitosTexto = v.ToText();
    try {
      f.digitos = Variant(Util().ValorNumerico(f.digitosTexto)).ToInteger();
    } catch (const Error&) {
      // Too large for a count of characters: no target code, which the next step reports.
      f.digitos = 0;
    }
  }));
  // 2. The target code: the last `digitos` characters. An empty one is never written.
  // When DIGITOS_CUENTA is the cause, the report is made once per run and value: after an
  // answer other than Retry, the rows with the same value are left without asking.
  steps.push_back([] {
    Fila& f = F();
    f.codigoDestino = f.digitos > 0 ? text::Right(f.codigo, f.digitos) : std::string();
    f.result.codigoDestino = f.codigoDestino;
    if (!f.codigoDestino.empty()) return StepResult::Next();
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
  steps.push_back(Do([] {
    Fila& f = F();
    std::string sql = std::string(f.t->sqlOrigen) + text::QuoteSql(f.codigo) + "'";
    SharedSource().AbrirRecordset(sql, f.rsOrigen, nullptr, 0, 1, -1, true);
  }));
  // 4. Gone from the view: nothing to write.
  steps.push_back([] {
    Fila& f = F();
    if (!f.rsOrigen.Bof()) return StepResult::Next();
    f.result.outcome = TransferOutcome::NotFound;
    return StepResult::Return();
  });
  // 5. The target record.
  const std::size_t openTargetIndex = steps.size();
  steps.push_back(Do([] {
    Fila& f = F();
    DB_Dll& zot = DBZot();
    std::string sql = std::string(f.t->sqlDestino) + text::QuoteSql(f.codigoDestino) + "'";
    zot.AbrirRecordset(sql, f.rsDestino, &zot.gCnn, 2, 3, -1, true);
  }));
  // 6-7. Missing: a new row.
  const std::size_t addNewIndex = steps.size() + 1;
  steps.push_back([addNewIndex] { return F().rsDestino.Bof() ? StepResult::Next() : StepResult::Goto(addNewIndex + 1); });
  steps.push_back(Do([] { F().rsDestino.AddNew(); }));
  auto asignar = [&steps](const Columna& c) {
    const Columna* col = &c;
    steps.push_back(Do([col] {
      Fila& f = F();
      f.rsDestino.Fields(col->destino).SetValue(col->valor(f.rsOrigen));
    }));
  };
  steps.push_back(Do([] { F().rsDestino.Fields("CODIGO").SetValue(Variant(F().codigoDestino)); }));
  for (const Columna& c : t.antes) asignar(c);
  if (t.conCodigoVelk) {
    steps.push_back(Do([] {
      Fila& f = F();
      f.usarCodigoDestino = true;
      const ado::Field campo = f.rsOrigen.Fields("CodigoOpcional");
      f.usarCodigoDestino = campo.Value().IsNull() || text::Trim(Util().ValorCampo(campo).ToText()).empty();
    }));
    steps.push_back(Do([] {
      Fila& f = F();
      if (f.usarCodigoDestino) {
        f.rsDestino.Fields("Codigo_Velk").SetValue(Variant(text::Trim(f.codigoDestino)));
      } else {
        f.rsDestino.Fields("Codigo_Velk").SetValue(Plano(f.rsOrigen, "CodigoOpcional"));
      }
    }));
  }
  for (const Columna& c : t.despues) asignar(c);
  for (const Columna& c : extra) asignar(c);
  // 10. Save: committed at once. A new record that meets the same code, written by
  // someone else since step 5 read none, is read again and rewritten instead.
  steps.push_back([openTargetIndex] {
    Fila& f = F();
    const bool nuevo = f.rsDestino.State() == ado::state::kOpen && f.rsDestino.EditMode() == ado::edit::kAdd;
    try {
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
    return StepResult::Next();
  });
  // 11. Close the target.
  steps.push_back(Do([] { DBZot().CierraRecordset(F().rsDestino); }));
  return steps;
}

TransferResult Transferir(const Transferencia& t, const std::vector<Step>& steps, const std::string& codigo,
                          const std::string& clave) {
  Fila fila;
  fila.t = &t;
  fila.codigo = codigo;
  fila.clave = clave;
  // An error report is a modal dialog: keep the row of an outer call, should one be in hand.
  Fila* const outer = FilaActual();
  FilaActual() = &fila;
  struct Restore {
    Fila* outer;
    ~Restore() { FilaActual() = outer; }
  } restore{outer};

  int reportados = 0;
  RunSteps(steps, [&](const Error& e) {
    ++reportados;
    fila.result.mensaje = "Error " + std::to_string(e.Number()) + ": " + e.Description();
    return Util().TratarError(e, std::nullopt, t.rutina);
  });
  TransferResult& result = fila.result;
  if (!fila.guardado && result.outcome != TransferOutcome::NotFound) result.outcome = TransferOutcome::Failed;
  if (fila.guardado && reportados > 0) result.outcome = TransferOutcome::Failed;
  return result;
}

Variant Domicilio(ado::Recordset& rs, bool calleRecortada) {
  const std::string calle = calleRecortada ? text::Trim(Texto(rs, "Calle")) : Texto(rs, "Calle");
  return Variant(calle + " " + Texto(rs, "Numero") + " " + Texto(rs, "Piso") + " " + Texto(rs, "Departamento"));
}

const Transferencia& Clientes() {
  static const Transferencia t = {
      "AltaCliente",
      "Select * from Vt_Clientes where codigo = '",
      "Select * from MA_Clientes where codigo = '",
      true,
      {
          {"razon_social", [](ado::Recordset& rs) { return Plano(rs, "razon_social"); }},
          {"inactivo", [](ado::Recordset& rs) { return rs.Fields("Dada_De_Baja").Value(); }},
      },
      {
          {"Domicilio", [](ado::Recordset& rs) { return Domicilio(rs, false); }},
          {"Localidad", [](ado::Recordset& rs) { return Plano(rs, "Localidad"); }},
          {"Cod_Pos", [](ado::Recordset& rs) { return Recortado(rs, "CPostal"); }},
          {"Provincia", [](ado::Recordset& rs) { return Provincia(rs); }},
          {"Telefono", [](ado::Recordset& rs) { return Recortado(rs, "Telefono"); }},
          {"Cuit", [](ado::Recordset& rs) { return Plano(rs, "NUMERO_DOCUMENTO"); }},
          {"IvaCond", [](ado::Recordset& rs) { return Plano(rs, "IVA"); }},
          {"TIPO_DOCUMENTO", [](ado::Recordset& rs) { return Plano(rs, "Documento_Tipo"); }},
          {"Limite_Credito", [](ado::Recordset& rs) { return Plano(rs, "Limite_Credito"); }},
          {"Contacto", [](ado::Recordset& rs) { return Recortado(rs, "Contacto"); }},
          {"Cond_Venta", [](ado::Recordset& rs) { return Plano(rs, "IDCond_Cpra_Vta"); }},
          {"Bonificacion", [](ado::Recordset& rs) { return Plano(rs, "Descuento"); }},
          {"Observaciones", [](ado::Recordset& rs) { return Plano(rs, "Observaciones"); }},
          {"Ruteo", [](ado::Recordset& rs) { return Plano(rs, "Zona"); }},
          {"Gran_contrib", [](ado::Recordset&) { return Variant(int16_t{0}); }},
          {"Codigo_Sucursal", [](ado::Recordset&) { return Variant(std::string()); }},
      },
  };
  return t;
}

const Transferencia& Proveedores() {
  static const Transferencia t = {
      "AltaProveedor",
      "Select * from Vt_proveedores where codigo = '",
      "Select * from MA_proveedores where codigo = '",
      false,
      {
          {"razon_social", [](ado::Recordset& rs) { return Plano(rs, "razon_social"); }},
          {"Domicilio", [](ado::Recordset& rs) { return Domicilio(rs, true); }},
          {"Localidad", [](ado::Recordset& rs) { return Recortado(rs, "Localidad"); }},
          {"Cp", [](ado::Recordset& rs) { return Recortado(rs, "CPostal"); }},
          {"Provincia", [](ado::Recordset& rs) { return Provincia(rs); }},
          {"Telefono", [](ado::Recordset& rs) { return Recortado(rs, "Telefono"); }},
          {"Cuit", [](ado::Recordset& rs) { return Plano(rs, "NUMERO_DOCUMENTO"); }},
          {"inactivo", [](ado::Recordset& rs) { return rs.Fields("Dada_De_Baja").Value(); }},
          {"IvaCond", [](ado::Recordset& rs) { return Plano(rs, "IVA"); }},
          {"Responsable", [](ado::Recordset& rs) { return Recortado(rs, "Contacto"); }},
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
  StartTransferRun();
}

void StartTransferRun() {
  TransState& s = State();
  s.digitosRespondido.reset();
  s.filasSinPreguntar = 0;
}

long RowsLeftWithoutAsking() { return State().filasSinPreguntar; }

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

TransferResult AltaCliente(const std::string& codigo, const std::string& clave) {
  static const std::vector<Columna> extra = {
      {"Clave", [](ado::Recordset&) { return Variant(F().clave); }},
  };
  static const std::vector<Step> pasos = ArmarPasos(Clientes(), extra);
  return Transferir(Clientes(), pasos, codigo, clave);
}

TransferResult AltaProveedor(const std::string& codigo) {
  static const std::vector<Columna> sinExtra;
  static const std::vector<Step> pasos = ArmarPasos(Proveedores(), sinExtra);
  return Transferir(Proveedores(), pasos, codigo, "");
}

}  // namespace vz
