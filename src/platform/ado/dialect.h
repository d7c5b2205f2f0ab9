// The rewrite of the system's SQL Server text for engines that speak another dialect.
//
// Only what the other engine lacks is rewritten, outside quoted literals, names and
// comments:
// - "TOP n" (or "TOP (n)") after SELECT [DISTINCT] is removed and " LIMIT n" goes to the
//   end of that query (also with ORDER BY and GROUP BY): the end of the statement, before
//   a trailing comment or ";", or the ")" that closes a subquery;
// - "#dd/mm/yyyy#" date literals become 'yyyy-mm-dd' (with " hh:mm:ss" when a time is given),
//   the form the SQLite engine stores dates in;
// - "LEN(" becomes "LENGTH("; "ISNULL(" becomes "IFNULL(" (SQLite) or "COALESCE(" (PostgreSQL);
// - the owner prefix "dbo." (also "[dbo].") is dropped;
// - PostgreSQL only: [name] becomes "name".
// SQL Server and Oracle text passes unchanged (Oracle has the system's own translation).
#pragma once

#include <string>

#include "platform/ado/engine.h"

namespace vz::ado {

std::string RewriteSql(const std::string& sql, Dialect dialect);

// The date text the SQLite engine stores: "yyyy-mm-dd", or "yyyy-mm-dd hh:mm:ss" when the
// time is not midnight.
std::string IsoDateText(Date d);

}  // namespace vz::ado
