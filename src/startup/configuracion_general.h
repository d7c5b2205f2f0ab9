// The global settings: read once at start-up from the configuration table into
// Configuracion(), after setting the table name the reader uses ("ta_configuracion").
//
// Reading rules: SI (true when the value equals "SI", case ignored, untrimmed), SI trimmed,
// NO-blank (false when blank; else false when the untrimmed value is "NO"; else true),
// not NO (true unless the trimmed value is "NO"), trimmed or raw text, numbers through
// ValorNumerico. A background colour of 0 becomes &HFFFF00. The business unit comes from
// ta_usuarios.UNegocio of the logged-in user, right-aligned in 4 ("   1" when empty).
//
// No handler of its own: an error that the reader does not handle (a PERIODO beyond the
// 16-bit range: error 6) abandons the remaining settings and reaches the caller.
#pragma once

#include <string>

namespace vz {

void CargaConfiguracionGeneral(const std::string& RutaAplicacion);

}  // namespace vz
