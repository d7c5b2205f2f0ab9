// The embedded engine: one SQLite database file.
//
// Opening: the file must exist (SQLite would create an empty one). The engine turns on
// WAL journaling with synchronous=NORMAL when the file is not in WAL mode yet: a program
// crash loses nothing that was committed, a power cut may lose the last commits (the next
// run rewrites them), and readers never block the one writer.
//
// Statements: the text is prepared once and kept. Single-quoted literals of SELECT,
// INSERT, UPDATE and DELETE statements are lifted into bound parameters first, so the
// per-row statements of a run ("... where codigo = '0001'") share one prepared statement
// whatever the code. A ";"-separated batch runs statement by statement.
//
// Values: INTEGER columns give 32-bit integers (doubles beyond), SMALLINT 16-bit, BIT and
// BOOLEAN Booleans, MONEY and CURRENCY currency, DATE/DATETIME/TIME dates (stored as
// "yyyy-mm-dd[ hh:mm:ss]" text), REAL/FLOAT/DOUBLE/DECIMAL/NUMERIC doubles, the rest text.
// Dates are bound as that text, Booleans as 1/0, currency as a double.
#pragma once

#include <memory>
#include <string>

#include "platform/ado/engine.h"

namespace vz::ado {

// REQUIRES: `path` names an existing SQLite file. Raises vz::Error (SQLSTATE 08001) when
// it does not exist or cannot be opened.
std::shared_ptr<Engine> OpenSqliteEngine(const std::string& path);

}  // namespace vz::ado
