// VelkEquipo: the workstation's two names.
//
// NombreEquipo() is the computer's name as the system reports it (os::HostName), unchanged.
// NombreUsuarioRed() is the login name of the user running the program (os::LoginName: on
// Linux the session's login name, else USER or LOGNAME, else the effective user's account;
// on Windows the process's account name, else USERNAME); "" when none is known. Neither
// raises.
// Start-up joins them, upper-cased, into the workstation's INI section "HOST|USER".
#pragma once

#include <string>

namespace vz {

class VelkEquipo {
 public:
  std::string NombreEquipo() const;
  std::string NombreUsuarioRed() const;
};

// The object that module-level code shares, created on first use.
VelkEquipo& SharedVelkEquipo();

}  // namespace vz
