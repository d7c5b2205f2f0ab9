// Lib_ClsCons3, the reusable lookup request: the properties a caller sets before a lookup
// and reads after it. Creating one reads five configuration values of the shared source
// database: "Stk_Nivel1" to "Stk_Nivel4" (texts; one equal to "" becomes the number 0, a
// missing key stays " "), "MostrarStockenConsultas" and "UsaConsultaLIKE" (the private
// contains-search switch, true for "SI" in any case).
//
// ConsultaSearch(SQL, ...) builds a row-limited query ("TopConsArt" rows, 1000 when that
// key gives 0) for a table or view (or takes SQL itself when "SELECT" stands in it as a
// word), shows it in a fresh list window (or tree window) through Ui::ShowLookup, and
// then exposes the chosen row's values in ValorDevuelto, Valores and Cantidades:
//   - with the mask switch on and a definitions file present, a definition whose Vista
//     equals SQL gives the fields, the condition and the order; a definition with one
//     field and no CampoBusqueda shows "Debe configurar la consulta para esta tabla" and
//     returns at once, without a window and touching nothing;
//   - otherwise (also with the switch on and no file, or no matching definition) the
//     query is SentenciaOpcional when given, else built from a one-row probe of the table
//     (its columns in reverse order, ID and the two time stamps left out), with
//     " WHERE " & Where when Where is not blank and " ORDER BY " & CampoBusqueda when
//     that is not empty.
// Where is normalised to " (" & Where & ") " and CampoBusqueda may be filled; both are
// written back. A definitions file that cannot be read, or is not a whole number of
// records, is reported (title "Aviso al operador") and searched as far as it is whole.
// After a call that showed a window Checks is false, CampoDevuelto is empty, and the
// caller's CmpsDevueltos has been emptied and released (nullptr). Cancelling leaves
// ValorDevuelto "" and Valores nullptr (no collection). Steps that fail are skipped; the
// data-access errors are reported by the data-access handler.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lookup/coleccion.h"
#include "lookup/lookup_window.h"
#include "platform/basic/variant.h"
#include "utility/velk_util.h"

namespace vz {

class Lib_ClsCons3 {
 public:
  Lib_ClsCons3();  // reads the configuration values

  Variant StkNivel1, StkNivel2, StkNivel3, StkNivel4;
  std::string MuestraStock;
  ColeccionRef CmpsDevueltos = NuevaColeccion();
  ColeccionRef Valores = NuevaColeccion();
  ColeccionRef Cantidades;  // none at creation
  bool Checks = false;
  Variant ValorDevuelto;
  std::string gConnString;
  std::string gRutaMascaraConsultas;
  bool gUsarMascarasConsultas = false;
  bool UsaCantidades = false;
  std::string CampoDevuelto;

  bool CfgUsaConsultaLIKE() const { return usaConsultaLike_; }

  void ConsultaSearch(const std::string& SQL, ColeccionRef& CmpsDevueltos, std::string& Clave,
                      std::string& CampoBusqueda, std::string& Where, std::string& SentenciaOpcional,
                      bool& TreeView, std::string& ValoresDefault);
  // The same with the optional arguments at their defaults (no collection, empty texts,
  // the list window).
  void ConsultaSearch(const std::string& SQL);
  void ConsultaSearch(const std::string& SQL, ColeccionRef& CmpsDevueltos);

 private:
  bool usaConsultaLike_ = false;
  VelkUtil util_;
};

// The tree window is made by its own module; until one is installed a tree lookup shows
// nothing and ends as a cancelled one.
using TreeWindowFactory = std::function<std::unique_ptr<LookupWindow>()>;
void SetTreeWindowFactory(TreeWindowFactory factory);

// True when "SELECT" stands in `sql` as a word (not inside a name such as V_SELECTOS).
bool EsSentencia(const std::string& sql);

// The request shared by the start-up module, created on first use.
Lib_ClsCons3& SharedLookupRequest();
void ResetSharedLookupRequestForTests();

}  // namespace vz
