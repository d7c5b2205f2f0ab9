/*
 * Fills the global settings record from the configuration table, one key at a time, through small
 * readers that each apply one reading rule to the text LeeConfiguracion returns. They all rely on
 * the table name set at the top and on the shared source already being open. The background and
 * letter colours are also copied into the start-up globals. The business unit comes from a
 * user-table lookup rather than from the configuration table.
 */
#include "startup/configuracion_general.h"

#include <cmath>

#include "data/shared_source.h"
#include "platform/basic/text.h"
#include "startup/globals.h"
#include "startup/lee_configuracion.h"
#include "utility/velk_util.h"

namespace vz {
namespace {

std::string Leer(const std::string& clave) {
  std::string aux;
  return LeeConfiguracion(clave, aux);
}

// A missing key reads as " ", so it gives false.
bool ReglaSI(const std::string& clave) { return text::EqualsNoCase(Leer(clave), "SI"); }
bool ReglaSITrim(const std::string& clave) { return text::EqualsNoCase(text::Trim(Leer(clave)), "SI"); }
// Blank is judged on the trimmed value but "NO" on the untrimmed one, so " NO " reads true; a
// missing key, returned by the reader as " ", reads false.
bool ReglaNOBlanco(const std::string& clave) {
  const std::string v = Leer(clave);
  if (text::Trim(v).empty()) return false;
  return !text::EqualsNoCase(v, "NO");
}
// A missing key (" ") reads true, which matches the field's default.
bool ReglaNoNO(const std::string& clave) { return !text::EqualsNoCase(text::Trim(Leer(clave)), "NO"); }
std::string Recortado(const std::string& clave) { return text::Trim(Leer(clave)); }

// The setting's text is read as a number through ValorNumerico, then converted via Variant to a
// 32-bit colour.
int32_t ColorDe(const std::string& clave) {
  const Currency c = SharedVelkUtil().ValorNumerico(Leer(clave));
  return Variant(c).ToLong();
}

}  // namespace

void CargaConfiguracionGeneral(const std::string& RutaAplicacion) {
  StartupGlobals& g = Globals();
  ConfiguracionGeneral& c = Configuracion();
  VelkUtil& util = SharedVelkUtil();

  // Must come first: every Leer below goes through LeeConfiguracion, which reads the table named
  // here and only falls back to TA_CONFIGURACION when this is blank.
  g.gTablaConfiguracion = "ta_configuracion";
  // Unlike ReglaSI, the value passes through ValorCampo before the comparison.
  c.MostrarStockenConsultas = text::EqualsNoCase(util.ValorCampo(Variant(Leer("MostrarStockenConsultas"))).ToText(), "SI");
  c.TituloClientes = Recortado("TituloClientes");
  c.TituloProveedores = Recortado("TituloProveedores");
  c.RutaDocumentoTareas = RutaAplicacion + "QMDOCTareas.qmb";
  c.EXIGECLAVECONSULTALIKEARTICULOS = ReglaSI("EXIGECLAVECONSULTALIKEARTICULOS");
  c.UsaConsultaLike = ReglaSI("UsaConsultaLike");
  // Kept untrimmed, so a missing key stores the reader's single blank.
  c.CantidadDecimales = Leer("CantidadDecimales");
  c.UsaMultilesMonedas = ReglaSI("UsaMultilesMonedas");
  c.UsaFacturaProforma = ReglaSI("UsaFacturaProforma");
  c.USACCOSTO = ReglaSI("USACCOSTO");
  c.USA_STK_STOCK_UDKG = ReglaSI("USA_STK_STOCK_UDKG");

  {
    // Depends on gUsuarioLogeado, which IniciaSistema sets from the opened source's user before
    // calling this.
    const Variant unidad = SharedSource().DatosTabla("ta_usuarios", g.gUsuarioLogeado, "UNegocio", "nombre", Variant(int16_t{8}), "", true);
    std::string u = util.AjustarTexto(util.ValorCampo(unidad).ToText(), 4);
    c.UNegocio = u.empty() ? "   1" : u;
  }

  c.UNIDADDEMEDIDA_M3 = Recortado("UNIDADDEMEDIDA_M3");
  c.UNIDADDEMEDIDA_BL = Recortado("UNIDADDEMEDIDA_BL");
  c.UNIDADDEMEDIDA_KG = Recortado("UNIDADDEMEDIDA_KG");
  c.PERIODO = Variant(NumericPrefix(Leer("PERIODO"))).ToInteger();
  c.VALIDACODIGOBARRA = ReglaSITrim("VALIDACODIGOBARRA");
  c.CFondo = ColorDe("CFondo");
  c.CLetra = ColorDe("CLetra");
  // Applied before the copy into the globals, so gColorFondo also gets the replacement; a letter
  // colour of 0 stays 0.
  if (c.CFondo == 0) c.CFondo = 0xFFFF00;
  g.gColorFondo = c.CFondo;
  g.gColorLetra = c.CLetra;
  c.ModuloOrdenDeTrabajo = ReglaNoNO("ModuloOrdenDeTrabajo");
  c.V_ModificaCPrecio = ReglaNOBlanco("V_ModificaCPrecio");
  c.C_ModificaCPrecio = ReglaNOBlanco("C_ModificaCPrecio");
  c.MADERERA = ReglaNOBlanco("MADERERA");
  c.MAD_TIRAS = Recortado("MAD_TIRAS");
  c.MAD_P2 = Recortado("MAD_P2");
  c.MAD_ML = Recortado("MAD_ML");
  c.MAD_M2 = Recortado("MAD_M2");
  c.MAD_HOJAS = Recortado("MAD_HOJAS");
  c.MAD_ML_P2 = Recortado("MAD_ML_P2");
  c.MAD_M2_P2 = Recortado("MAD_M2_P2");
  c.MAD_ML_M2 = Recortado("MAD_ML_M2");
  c.CuentaCtroDist = Recortado("CuentaCtroDist");
  // Trimmed before conversion, so a missing key passes "" rather than " " to ValorNumerico.
  c.MaxDto = util.ValorNumerico(Recortado("MaxDto"));
  c.PideClave_StockNeg = ReglaNOBlanco("PideClave_StockNeg");
  c.PideClave_MarkUpBase = ReglaNOBlanco("PideClave_MarkUpBase");
  c.PideClave_LimiteCredito = ReglaNOBlanco("PideClave_LimiteCredito");
  c.SS_BloqueoActivo = ReglaSI("SS_BloqueoActivo");
  {
    const std::string top = Leer("Top_Default");
    // A missing key returns " ", which trims to empty, so Top_Default becomes "1000"; a non-blank
    // value is kept untrimmed.
    c.Top_Default = text::Trim(top).empty() ? "1000" : top;
  }
}

}  // namespace vz
