// Statement splitting for drivers that take one statement at a time (internal to the ODBC
// engine).
#pragma once

#include <string>
#include <vector>

#include "platform/ado/dialect.h"

namespace vz::ado::odbc {

// The ";"-separated statements of `sql`, trimmed, empty ones left out. Quotes ('', "",
// [], ``), comments, PostgreSQL's dollar-quoted texts and SQLite trigger bodies keep their
// ";".
std::vector<std::string> SplitStatements(const std::string& sql, Dialect dialect);

// Whether the text holds a character beyond U+FFFF.
bool BeyondUcs2(const std::string& s);

}  // namespace vz::ado::odbc
