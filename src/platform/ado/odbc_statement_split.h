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

// A statement that only reads: it starts with SELECT or WITH (after blanks, comments and
// parentheses) and holds no INTO outside quotes (SELECT ... INTO makes a table).
bool IsQuery(const std::string& sql);

// A session setting: a statement that starts with SET (SET DATEFORMAT, SET SESSION ...).
bool IsSessionSetting(const std::string& sql);

}  // namespace vz::ado::odbc
