// Reading the lookup definitions file ("consultas.qmb") for the lookup request.
//
// The file is a sequence of 1202-byte records (see startup/definiciones_consulta.h). Of
// each record the request uses Vista, Campos and Condicion: Vista and Condicion lose every
// byte 0 and 255 and are trimmed; Campos is decoded as it stands (padding kept).
//
// A file that cannot be read, or whose length is not a whole number of records, yields
// the whole records it has (none when unreadable) and a message for the operator naming
// the file; the caller shows it.
#pragma once

#include <string>
#include <vector>

namespace vz {

struct DefinicionConsulta {
  std::string Vista;
  std::string Campos;
  std::string Condicion;
};

struct LecturaMascara {
  std::vector<DefinicionConsulta> definiciones;  // in file order
  std::string aviso;                             // empty when the file was whole
};

LecturaMascara LeeMascaraConsultas(const std::string& path);

}  // namespace vz
