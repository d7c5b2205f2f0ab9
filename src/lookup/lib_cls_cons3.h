// Lib_ClsCons3, the reusable lookup request: the properties a caller sets before a lookup
// and reads after it. Creating one reads five configuration values of the shared source
// database: "Stk_Nivel1" to "Stk_Nivel4" (texts; one equal to "" becomes the number 0, a
// missing key stays " "), "MostrarStockenConsultas" and "UsaConsultaLIKE" (the private
// contains-search switch, true for "SI" in any case).
#pragma once

#include <memory>
#include <string>

#include "lookup/coleccion.h"
#include "platform/basic/variant.h"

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

 private:
  bool usaConsultaLike_ = false;
};

// The request shared by the start-up module, created on first use.
Lib_ClsCons3& SharedLookupRequest();
void ResetSharedLookupRequestForTests();

}  // namespace vz
