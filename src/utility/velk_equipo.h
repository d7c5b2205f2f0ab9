// VelkEquipo: the workstation's two names.
//
// NombreEquipo() is the computer's host name as the system reports it (gethostname),
// unchanged. NombreUsuarioRed() is the login name of the user running the program: the
// session's login name (getlogin_r), else the environment's USER or LOGNAME, else the
// account name of the effective user id; "" when none of them is known. Neither raises.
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
