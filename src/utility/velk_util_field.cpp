// ValorCampo for a recordset field, kept apart so that only its callers pull in the
// recordset layer.
#include "platform/ado/field.h"
#include "utility/velk_util.h"

namespace vz {

Variant VelkUtil::ValorCampo(const ado::Field& field) const {
  Variant v = field.Value();  // the field's copy is the one handed back
  if (v.IsNull() || v.IsEmpty()) return Variant(std::string());
  return v;
}

}  // namespace vz
