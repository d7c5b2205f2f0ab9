// The configuration table reader.
//
// LeeConfiguracion(Clave, ValorAux) reads one row of the configuration table
// (gTablaConfiguracion, "TA_CONFIGURACION" when blank) of the shared source database:
//   "SELECT VALOR, valoraux FROM " & table & " WHERE CLAVE = '" & trimmed key & "'"
// (upper-cased whole for the keys "[FECHA HASTA]" and "[FECHA DESDE]"). It returns the
// first row's Valor as text and puts its ValorAux in `ValorAux` (Null gives ""); a key
// with no row gives a single blank " " and an empty ValorAux. Errors go to the shared
// source's error handler under "Cfg": Ignore goes on with the next step, any other answer
// returns "" at once and leaves ValorAux as it was.
#pragma once

#include <string>

namespace vz {

std::string LeeConfiguracion(const std::string& Clave, std::string& ValorAux);
// The same without the auxiliary value.
std::string LeeConfiguracion(const std::string& Clave);

}  // namespace vz
