#include "app/run_count.h"

#include "data/shared_source.h"
#include "platform/ado/recordset.h"
#include "platform/basic/error.h"

namespace vz {

std::optional<long> CountRows(const std::string& from) {
  try {
    ado::Recordset rs;
    SharedSource().OpenWithoutHandler("select count(*) from " + from, rs);
    if (!rs.Eof()) return static_cast<long>(rs.Fields(0).Value().ToDouble());
  } catch (const Error&) {
    // No total: the progress shows the rows done only.
  }
  return std::nullopt;
}

std::optional<long> CountRunRows(const std::string& tabla) { return CountRows("vt_" + tabla); }

}  // namespace vz
