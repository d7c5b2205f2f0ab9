/*
 * Provides the single shared environment object, a function-local static built on first call.
 */
#include "utility/velk_entorno.h"

namespace vz {

VelkEntorno& SharedVelkEntorno() {
  static VelkEntorno shared;
  return shared;
}

}  // namespace vz
