#include "lookup/lib_cls_cons3.h"

#include "platform/basic/text.h"
#include "startup/lee_configuracion.h"

namespace vz {
namespace {

Variant NivelDeStock(const std::string& clave) {
  const std::string v = LeeConfiguracion(clave);
  if (v.empty()) return Variant(int16_t{0});
  return Variant(v);
}

std::unique_ptr<Lib_ClsCons3> g_shared;

}  // namespace

Lib_ClsCons3::Lib_ClsCons3() {
  StkNivel1 = NivelDeStock("Stk_Nivel1");
  StkNivel2 = NivelDeStock("Stk_Nivel2");
  StkNivel3 = NivelDeStock("Stk_Nivel3");
  StkNivel4 = NivelDeStock("Stk_Nivel4");
  MuestraStock = LeeConfiguracion("MostrarStockenConsultas");
  usaConsultaLike_ = text::EqualsNoCase(LeeConfiguracion("UsaConsultaLIKE"), "SI");
}

Lib_ClsCons3& SharedLookupRequest() {
  if (!g_shared) g_shared = std::make_unique<Lib_ClsCons3>();
  return *g_shared;
}

void ResetSharedLookupRequestForTests() { g_shared.reset(); }

}  // namespace vz
