#include "app/velk_trans.h"

#include <functional>
#include <memory>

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

TransferResult Transferir(const Transferencia& t, const std::string& codigo, const std::vector<Columna>& extra) {
  DB_Dll& origen = SharedSource();
  DB_Dll& zot = DBZot();
  TransferResult result;
  int16_t digitos = 0;
  std::string codigoDestino;
  ado::Recordset rsOrigen;
  ado::Recordset rsDestino;
  bool origenVacio = false;
  bool destinoVacio = false;
  bool usarCodigoDestino = true;
  bool guardado = false;

  std::vector<Step> steps;
  // 1. DIGITOS_CUENTA, read again on every call.
  steps.push_back(Do([&] {
    digitos = 0;
    const Variant v = origen.DatosTabla("ta_configuracion", "DIGITOS_CUENTA", "Valor", "Clave", Variant(int16_t{8}), "", true);
    digitos = Variant(Util().ValorNumerico(v.ToText())).ToInteger();
  }));
  // 2. The target code: the last `digitos` characters. An empty one is never written.
  steps.push_back([&] {
    codigoDestino = digitos > 0 ? text::Right(codigo, digitos) : std::string();
    result.codigoDestino = codigoDestino;
    if (!codigoDestino.empty()) return StepResult::Next();
    const Error e(err::kInvalidCall,
                  "El código de destino de \"" + codigo + "\" queda vacío: revise DIGITOS_CUENTA en la configuración. El registro no se graba.",
                  "velk2zot");
    result.mensaje = e.Description();
    const int answer = Util().TratarError(e, std::nullopt, t.rutina);
    if (answer == answer::kRetry) return StepResult::Goto(0);
    result.outcome = TransferOutcome::Failed;
    return StepResult::Return();
  });
  // 3. The source row.
  steps.push_back(Do([&] {
    std::string sql = std::string(t.sqlOrigen) + text::QuoteSql(codigo) + "'";
    origen.AbrirRecordset(sql, rsOrigen, nullptr, 0, 1, -1, true);
  }));
  // 4. Gone from the view: nothing to write.
  steps.push_back([&] {
    origenVacio = rsOrigen.Bof();
    if (!origenVacio) return StepResult::Next();
    result.outcome = TransferOutcome::NotFound;
    return StepResult::Return();
  });
  // 5. The target record.
  steps.push_back(Do([&] {
    std::string sql = std::string(t.sqlDestino) + text::QuoteSql(codigoDestino) + "'";
    zot.AbrirRecordset(sql, rsDestino, &zot.gCnn, 2, 3, -1, true);
  }));
  // 6-7. Missing: a new row.
  const std::size_t addNewIndex = steps.size() + 1;
  steps.push_back([&, addNewIndex] {
    destinoVacio = rsDestino.Bof();
    return destinoVacio ? StepResult::Next() : StepResult::Goto(addNewIndex + 1);
  });
  steps.push_back(Do([&] { rsDestino.AddNew(); }));
  auto asignar = [&](const Columna& c) {
    steps.push_back(Do([&, c] { rsDestino.Fields(c.destino).SetValue(c.valor(rsOrigen)); }));
  };
  steps.push_back(Do([&] { rsDestino.Fields("CODIGO").SetValue(Variant(codigoDestino)); }));
  for (const Columna& c : t.antes) asignar(c);
  if (t.conCodigoVelk) {
    steps.push_back(Do([&] {
      usarCodigoDestino = true;
      const ado::Field f = rsOrigen.Fields("CodigoOpcional");
      usarCodigoDestino = f.Value().IsNull() || text::Trim(Util().ValorCampo(f).ToText()).empty();
    }));
    steps.push_back(Do([&] {
      if (usarCodigoDestino) {
        rsDestino.Fields("Codigo_Velk").SetValue(Variant(text::Trim(codigoDestino)));
      } else {
        rsDestino.Fields("Codigo_Velk").SetValue(Plano(rsOrigen, "CodigoOpcional"));
      }
    }));
  }
  for (const Columna& c : t.despues) asignar(c);
  for (const Columna& c : extra) asignar(c);
  // 10. Save: committed at once.
  steps.push_back(Do([&] {
    rsDestino.Update();
    guardado = true;
    switch (rsDestino.LastUpdate()) {
      case ado::UpdateKind::Inserted: result.outcome = TransferOutcome::Inserted; break;
      case ado::UpdateKind::Updated: result.outcome = TransferOutcome::Updated; break;
      default: result.outcome = TransferOutcome::Unchanged; break;
    }
  }));
  // 11. Close the target.
  steps.push_back(Do([&] { zot.CierraRecordset(rsDestino); }));

  int reportados = 0;
  RunSteps(steps, [&](const Error& e) {
    ++reportados;
    result.mensaje = "Error " + std::to_string(e.Number()) + ": " + e.Description();
    return Util().TratarError(e, std::nullopt, t.rutina);
  });
  if (!guardado && result.outcome != TransferOutcome::NotFound) result.outcome = TransferOutcome::Failed;
  if (guardado && reportados > 0) result.outcome = TransferOutcome::Failed;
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
}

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
  const std::vector<Columna> extra = {
      {"Clave", [clave](ado::Recordset&) { return Variant(clave); }},
  };
  return Transferir(Clientes(), codigo, extra);
}

TransferResult AltaProveedor(const std::string& codigo) { return Transferir(Proveedores(), codigo, {}); }

}  // namespace vz
