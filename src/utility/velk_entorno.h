// VelkEntorno: the program's environment as the utility library keeps it.
//
// RutaAplicacion is written once by start-up with the application folder (with its
// trailing separator) and read by nothing in this system; the object only stores it.
// Ruta() returns what was stored ("" before), for tests.
#pragma once

#include <string>

namespace vz {

class VelkEntorno {
 public:
  void RutaAplicacion(std::string folder) { ruta_ = std::move(folder); }
  const std::string& Ruta() const { return ruta_; }

 private:
  std::string ruta_;
};

// The object that module-level code shares, created on first use.
VelkEntorno& SharedVelkEntorno();

}  // namespace vz
