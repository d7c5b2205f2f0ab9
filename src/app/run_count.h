// The number of rows a run will walk, for a progress total (the batch command's line, the
// window's bar).
//
// The count reads the same view the run reads, through the shared source's data-access
// class as the run does: a user who is not an administrator counts the restricted
// counterpart, and an Oracle connection gets the translated text. A count that fails is
// no total (nullopt) and asks nobody: the run reports its own failures.
#pragma once

#include <optional>
#include <string>

namespace vz {

// The rows of the query "select * from <from>" (`from`: a view, and its condition when
// it has one), counted with "select count(*) from <from>", so that the substitution and
// translation see the names in the same places as in the query.
std::optional<long> CountRows(const std::string& from);

// The rows the run walks for `tabla` as RunObserver names it ("clientes", "proveedores"):
// those of "select * from vt_<tabla>".
std::optional<long> CountRunRows(const std::string& tabla);

}  // namespace vz
