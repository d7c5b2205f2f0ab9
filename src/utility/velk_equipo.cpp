/*
 * Answers the workstation's host and login names by passing straight through to the os layer, and
 * hands out one shared instance built on first use.
 */
#include "utility/velk_equipo.h"

#include "platform/basic/os.h"

namespace vz {

std::string VelkEquipo::NombreEquipo() const { return os::HostName(); }

std::string VelkEquipo::NombreUsuarioRed() const { return os::LoginName(); }

VelkEquipo& SharedVelkEquipo() {
  static VelkEquipo shared;
  return shared;
}

}  // namespace vz
