// ValorCampo for a recordset field, kept apart so that only its callers pull in the
// recordset layer.
#include "platform/ado/field.h"
#include "utility/velk_util.h"

namespace vz {

Variant VelkUtil::ValorCampo(const ado::Field& field) const { return ValorCampo(field.Value()); }

}  // namespace vz
