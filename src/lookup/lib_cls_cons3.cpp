/*
 * Runs one lookup request: ConsultaSearch builds a query from the caller's text, shows either a
 * tree window or the list window, and copies the chosen values back into the object's fields. The
 * stock levels, stock display and LIKE settings are read once in the constructor, while the row
 * limit and the definitions file are read on each call. The query is the caller's text when it
 * holds SELECT as a word, otherwise a matching entry of the definitions file, otherwise
 * SentenciaOpcional, otherwise a query built by probing the table's columns. SharedLookupRequest
 * keeps one instance, created on first use.
 */
#include "lookup/lib_cls_cons3.h"

#include <cmath>

#include "data/shared_source.h"
#include "lookup/lib_frm_cons3.h"
#include "lookup/mascara_consultas.h"
#include "platform/basic/process.h"
#include "platform/basic/text.h"
#include "platform/ui/ui.h"
#include "startup/lee_configuracion.h"

namespace vz {
namespace {

constexpr const char* kAviso = "Aviso al operador";

// Only vz::Error is swallowed and other exceptions propagate; later steps go on with whatever
// values were set before the failure.
template <typename F>
void Ignoring(F&& f) {
  try {
    f();
  } catch (const Error&) {
  }
}

// Empty until SetTreeWindowFactory is called; while it is empty, a TreeView call shows nothing and
// returns an empty ValorDevuelto.
TreeWindowFactory& TreeFactory() {
  static TreeWindowFactory factory;
  return factory;
}

// Bytes of 0x80 and up count as word characters, so a SELECT touching any non-ASCII byte counts as
// part of a longer word.
bool WordChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

// What the mask path decided.
enum class Mascara { kQuery, kGeneric, kStop };

// A missing setting gives the integer 0 rather than an empty text.
Variant NivelDeStock(const std::string& clave) {
  const std::string v = LeeConfiguracion(clave);
  if (v.empty()) return Variant(int16_t{0});
  return Variant(v);
}

std::unique_ptr<Lib_ClsCons3> g_shared;

}  // namespace

// UsaConsultaLIKE is on only for "SI", compared ignoring case.
Lib_ClsCons3::Lib_ClsCons3() {
  StkNivel1 = NivelDeStock("Stk_Nivel1");
  StkNivel2 = NivelDeStock("Stk_Nivel2");
  StkNivel3 = NivelDeStock("Stk_Nivel3");
  StkNivel4 = NivelDeStock("Stk_Nivel4");
  MuestraStock = LeeConfiguracion("MostrarStockenConsultas");
  usaConsultaLike_ = text::EqualsNoCase(LeeConfiguracion("UsaConsultaLIKE"), "SI");
}

// Example: "select * from x" and "(SELECT" count, while "SELECTED" and "V_SELECT" do not, because
// "_" is a word character.
bool EsSentencia(const std::string& sql) {
  const std::string up = text::UCase(sql);
  for (std::size_t p = up.find("SELECT"); p != std::string::npos; p = up.find("SELECT", p + 1)) {
    const bool before = p > 0 && WordChar(up[p - 1]);
    const bool after = p + 6 < up.size() && WordChar(up[p + 6]);
    if (!before && !after) return true;
  }
  return false;
}

void SetTreeWindowFactory(TreeWindowFactory factory) { TreeFactory() = std::move(factory); }

// Passes no collection and empty defaults, so TreeView is false and the list window is used.
void Lib_ClsCons3::ConsultaSearch(const std::string& SQL) {
  ColeccionRef cmps;
  ConsultaSearch(SQL, cmps);
}

void Lib_ClsCons3::ConsultaSearch(const std::string& SQL, ColeccionRef& CmpsDevueltos) {
  std::string clave, campoBusqueda, where, sentencia, valoresDefault;
  bool treeView = false;
  ConsultaSearch(SQL, CmpsDevueltos, clave, campoBusqueda, where, sentencia, treeView, valoresDefault);
}

void Lib_ClsCons3::ConsultaSearch(const std::string& SQL, ColeccionRef& CmpsDevueltos, std::string& Clave,
                                  std::string& CampoBusqueda, std::string& Where, std::string& SentenciaOpcional,
                                  bool& TreeView, std::string& ValoresDefault) {
  std::string top = "1000";
  std::string query;

  // 1. The filter in parentheses.
  Ignoring([&] {
    // A filter of two or more characters that does not start with "(" is wrapped as " (...) ", so
    // it can be joined safely after WHERE.
    if (text::Len(text::Trim(Where)) > 1 && text::Left(Where, 1) != "(") Where = " (" + Where + ") ";
  });
  // 2. The row limit.
  Ignoring([&] {
    // Example: "250abc" gives 250, 12.6 rounds to 13, and "0", an empty setting or a non-number
    // gives 1000.
    double n = NumericPrefix(LeeConfiguracion("TopConsArt"));
    if (n == 0 || !std::isfinite(n)) n = 1000;
    top = FormatDouble(std::nearbyint(n));
  });

  // 3. and 4. A statement, a definition of the definitions file, or the generic query.
  const bool sentencia = EsSentencia(SQL);
  Mascara mascara = Mascara::kGeneric;
  if (sentencia) {
    query = SQL;
    Ignoring([&] {
      if (text::Contains(SQL, "V_MA_ARTICULOS")) query = util_.ReemplazarTexto(SQL, "V_MA_ARTICULOS", "VT_MA_ARTICULOS");
    });
    mascara = Mascara::kQuery;
  } else if (gUsarMascarasConsultas && FileExists(gRutaMascaraConsultas)) {
    const LecturaMascara leida = LeeMascaraConsultas(gRutaMascaraConsultas);
    if (!leida.aviso.empty()) MsgBox(leida.aviso, style::kExclamation, kAviso);
    const std::string nombre = text::Trim(SQL);
    for (const DefinicionConsulta& d : leida.definiciones) {
      // The first definition whose Vista equals the trimmed name, ignoring case, wins.
      if (!text::EqualsNoCase(d.Vista, nombre)) continue;
      std::string table = d.Vista;
      // Example: "|CODIGO|NOMBRE|" becomes ",CODIGO,NOMBRE," and then "CODIGO,NOMBRE", and with no
      // search field given, CODIGO becomes the search field.
      std::string fields = text::Trim(util_.Reemplazar(d.Campos, "|", ","));
      if (text::Left(fields, 1) == ",") fields = text::Mid(fields, 2);
      if (text::Right(fields, 1) == ",") fields = text::Left(fields, text::Len(fields) - 1);
      if (fields.empty()) fields = "*";
      if (CampoBusqueda.empty()) {
        const int64_t comma = text::InStr(fields, ",");
        // A definition with a single column (or "*") and no search field stops the call. The
        // return at the kStop check then skips the end-of-call clearing of CampoDevuelto and
        // CmpsDevueltos.
        if (comma == 0) {
          MsgBox("Debe configurar la consulta para esta tabla", style::kInformation, kAviso);
          mascara = Mascara::kStop;
          break;
        }
        CampoBusqueda = text::Left(fields, comma - 1);
      }
      std::string condition = d.Condicion;
      // The definition's own condition wins; the caller's filter applies only when the definition
      // has none.
      if (condition.empty() && !text::Trim(Where).empty()) condition = Where;
      if ((text::EqualsNoCase(table, "VT_PROVEEDORES") || text::EqualsNoCase(table, "VT_CLIENTES")) &&
          condition.empty()) {
        condition = "Dada_De_Baja = 0";
      }
      if (text::EqualsNoCase(table, "V_MA_ARTICULOS")) {
        table = "VT_MA_ARTICULOS";
        if (condition.empty()) condition = "SUSPENDIDO = 0";
      }
      query = "SELECT TOP " + top + " " + fields + " FROM " + table;
      if (!condition.empty()) query += " WHERE " + condition;
      if (!CampoBusqueda.empty()) query += " ORDER BY " + CampoBusqueda;
      mascara = Mascara::kQuery;
      break;
    }
  }
  if (mascara == Mascara::kStop) return;

  // 5. The generic query.
  if (mascara == Mascara::kGeneric) {
    // SentenciaOpcional is used verbatim, with no TOP, filter or ORDER BY added.
    if (!SentenciaOpcional.empty()) {
      query = SentenciaOpcional;
    } else {
      DB_Dll& db = SharedSource();
      ado::Recordset probe;
      std::string list;
      Ignoring([&] {
        // Reads one row only to learn the column names. If the open fails, no columns are found
        // and the query selects "*".
        std::string sql = "select top 1 * from " + SQL;
        db.AbrirRecordset(sql, probe, nullptr, 0, 1, -1, true);
      });
      Ignoring([&] {
        const int count = probe.FieldCount();
        for (int i = 0; i < count; ++i) {
          const std::string name = probe.Fields(i).Name();
          if (text::EqualsNoCase(name, "ID") || text::EqualsNoCase(name, "FECHAHORA_MODIFICACION") ||
              text::EqualsNoCase(name, "FECHAHORA_GRABACION")) {
            continue;
          }
          const bool first = list.empty();
          // Names are prepended, so columns A, B, C give "C,B,A" after the last comma is cut.
          list = name + "," + list;
          // The first kept column always replaces any search field the caller passed; after that,
          // the last of DESCRIPCION, NOMBRE or DETALLE seen replaces it.
          if (text::EqualsNoCase(name, "DESCRIPCION") || text::EqualsNoCase(name, "NOMBRE") ||
              text::EqualsNoCase(name, "DETALLE") || first) {
            CampoBusqueda = name;
          }
        }
      });
      Ignoring([&] { db.CierraRecordset(probe); });
      list = list.empty() ? " * " : list.substr(0, list.size() - 1);
      query = "SELECT TOP " + top + " " + list + " FROM " + SQL;
      if (!text::Trim(Where).empty()) query += " WHERE " + Where;
      if (!CampoBusqueda.empty()) query += " ORDER BY " + CampoBusqueda;
    }
  }

  // 6. The window.
  if (TreeView) {
    std::unique_ptr<LookupWindow> tree;
    Ignoring([&] {
      // The factory may be empty or may throw, and both leave tree null.
      if (TreeFactory()) tree = TreeFactory()();
    });
    Valores = nullptr;
    if (tree) {
      tree->SQL = query;
      tree->CampoDevuelto = CampoDevuelto;
      tree->CheckBoxes = Checks;
      CurrentUi().ShowLookup(*tree);
      ValorDevuelto = tree->ValorDevuelto;
      Valores = tree->Valores;
      tree->Form_Unload();
    } else {
      ValorDevuelto = Variant(std::string());
    }
    // Checks is reset after every shown window, in both branches.
    Checks = false;
  } else {
    Lib_FrmCons3 window;
    window.StkNivel1 = StkNivel1;
    window.StkNivel2 = StkNivel2;
    window.StkNivel3 = StkNivel3;
    window.StkNivel4 = StkNivel4;
    window.MuestraStock = MuestraStock;
    window.CfgUsaConsultaLIKE = usaConsultaLike_;
    // The window does its own sorting only when the query carries no ORDER BY.
    window.OrdenarPorLwv = !text::Contains(query, "ORDER BY");
    window.FiltroInicial = Clave;
    window.CampoBusqueda = CampoBusqueda;
    window.SQL = query;
    window.gConnString = gConnString;
    window.CampoDevuelto = CampoDevuelto;
    window.CheckBoxes = Checks;
    window.UsaCantidades = UsaCantidades;
    window.ValoresDefault = ValoresDefault;
    // The previous selection is cleared before the window gets these references, so a cancelled
    // window leaves them null.
    Valores = nullptr;
    Cantidades = nullptr;
    window.CmpsDevueltos = CmpsDevueltos;
    window.Valores = Valores;
    window.Cantidades = Cantidades;
    CurrentUi().ShowLookup(window);
    Checks = false;
    Valores = window.Valores;
    Cantidades = window.Cantidades;
    ValorDevuelto = window.ValorDevuelto;
    window.CampoDevuelto.clear();
    // 7. (the list window's part) Released and unloaded; the next call starts afresh.
    window.Valores = nullptr;
    window.Cantidades = nullptr;
    window.Form_Unload();
  }

  // 7. End of call.
  CampoDevuelto.clear();
  // The caller's collection is emptied and its reference set to nullptr, so other holders of the
  // same collection see it empty.
  if (CmpsDevueltos) {
    while (!CmpsDevueltos->empty()) CmpsDevueltos->erase(CmpsDevueltos->begin());
    CmpsDevueltos = nullptr;
  }
}

Lib_ClsCons3& SharedLookupRequest() {
  if (!g_shared) g_shared = std::make_unique<Lib_ClsCons3>();
  return *g_shared;
}

// The next SharedLookupRequest builds a new instance and reads the settings again.
void ResetSharedLookupRequestForTests() { g_shared.reset(); }

}  // namespace vz
