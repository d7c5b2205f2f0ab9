#include "utility/velk_equipo.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace vz {

std::string VelkEquipo::NombreEquipo() const {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string VelkEquipo::NombreUsuarioRed() const {
  char login[LOGIN_NAME_MAX + 1] = {};
  if (getlogin_r(login, sizeof login) == 0 && login[0] != '\0') return login;
  for (const char* variable : {"USER", "LOGNAME"}) {
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
      return value;
    }
  }
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr) {
    return found->pw_name;
  }
  return "";
}

VelkEquipo& SharedVelkEquipo() {
  static VelkEquipo shared;
  return shared;
}

}  // namespace vz
