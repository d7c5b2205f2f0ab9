// Run-wide values of the start-up module: the start-up globals set while the program
// starts, and the record of global settings read from the configuration table.
#pragma once

#include <cstdint>
#include <string>

#include "platform/basic/variant.h"

namespace vz {

struct StartupGlobals {
  int32_t gColorFondo = 0xFFFFFF;  // Windows colour, red in the low byte
  int32_t gColorLetra = 0;
  std::string gPcUsuario;          // "COMPUTER|USER", at most 50 characters
  double gFlatToolbars = 0;
  std::string gParametroAdicional;
  std::string gMenu;
  std::string gCaja;
  std::string gUsuarioLogeado;
  std::string gCadenaDSN;
  std::string gTablaConfiguracion;  // configuration table read by LeeConfiguracion
  std::string RutaAplicacion;       // the program folder with its trailing separator
};

// The framework's general settings, one field per configuration key.
struct ConfiguracionGeneral {
  bool MostrarStockenConsultas = false;
  std::string TituloClientes;
  std::string TituloProveedores;
  std::string RutaDocumentoTareas;  // RutaAplicacion & "QMDOCTareas.qmb"
  bool EXIGECLAVECONSULTALIKEARTICULOS = false;
  bool UsaConsultaLike = false;
  std::string CantidadDecimales;
  bool UsaMultilesMonedas = false;
  bool UsaFacturaProforma = false;
  bool USACCOSTO = false;
  bool USA_STK_STOCK_UDKG = false;
  std::string UNegocio;
  std::string UNIDADDEMEDIDA_M3;
  std::string UNIDADDEMEDIDA_BL;
  std::string UNIDADDEMEDIDA_KG;
  int16_t PERIODO = 0;
  bool VALIDACODIGOBARRA = false;
  int32_t CFondo = 0;
  int32_t CLetra = 0;
  bool ModuloOrdenDeTrabajo = true;
  bool V_ModificaCPrecio = false;
  bool C_ModificaCPrecio = false;
  bool MADERERA = false;
  std::string MAD_TIRAS, MAD_P2, MAD_ML, MAD_M2, MAD_HOJAS, MAD_ML_P2, MAD_M2_P2, MAD_ML_M2;
  std::string CuentaCtroDist;
  Currency MaxDto;
  bool PideClave_StockNeg = false;
  bool PideClave_MarkUpBase = false;
  bool PideClave_LimiteCredito = false;
  bool SS_BloqueoActivo = false;
  std::string Top_Default;
};

StartupGlobals& Globals();
ConfiguracionGeneral& Configuracion();

// Restores every start-up global and setting to its initial value (tests).
void ResetStartupForTests();

}  // namespace vz
