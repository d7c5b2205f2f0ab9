// A collection of the runtime: an ordered list of values that may also be
// absent altogether ("no collection" is not the same as an empty one).
#pragma once

#include <memory>
#include <vector>

#include "platform/basic/variant.h"

namespace vz {

using Coleccion = std::vector<Variant>;
using ColeccionRef = std::shared_ptr<Coleccion>;  // nullptr: no collection

inline ColeccionRef NuevaColeccion() { return std::make_shared<Coleccion>(); }

}  // namespace vz
