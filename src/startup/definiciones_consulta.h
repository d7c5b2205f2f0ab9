// The built-in lookup definitions and the definitions file "consultas.qmb".
//
// The file holds fixed records of 1202 bytes in Windows-1252, no header:
//   Nombre 100, Vista 100, Campos 500, Condicion 500 (each left-aligned, padded with
//   blanks, cut when longer), then CR LF.
// CargaDefinicionesConsulta writes the eight built-in records to the shared lookup
// request's gRutaMascaraConsultas, appending each after the last whole record. The file
// is written to a temporary file of unique name beside it ("consultas.qmb.tmp.XXXXXX",
// made exclusively, never through a symbolic link), synced to disk and renamed into place
// (ReplaceFile), so a failure never leaves a partial file; the error (75, naming the
// file) reaches the caller.
#pragma once

#include <string>
#include <vector>

namespace vz {

struct RegistroMascara {
  std::string Nombre;
  std::string Vista;
  std::string Campos;
  std::string Condicion;
};

constexpr std::size_t kLargoRegistroMascara = 1202;

// The eight built-in definitions in file order.
const std::vector<RegistroMascara>& DefinicionesIncorporadas();

// The 1202 bytes of a record (texts converted to Windows-1252).
std::string CodificaRegistro(const RegistroMascara& r);
// A record read back from its 1202 bytes (texts decoded, padding kept).
RegistroMascara DecodificaRegistro(const std::string& bytes);

void CargaDefinicionesConsulta();

}  // namespace vz
