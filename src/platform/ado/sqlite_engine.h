// The embedded engine: one SQLite database file.
//
// Opening: the file must exist (SQLite would create an empty one). Opening never changes
// the file's persistent settings: its journal mode stays what its owner chose. What the
// connection sets is its own: an 8 MiB page cache, temporary tables in memory, and, on a
// file in WAL mode, synchronous=NORMAL (a program crash loses nothing committed).
// Read-only opens never write the file (nor create a journal beside it); a WAL file in a
// folder this process cannot write, with no -wal or -shm file there, is read as it stands
// (SQLite's "immutable" open: a writer that starts meanwhile is not seen).
//
// Statements: the text is prepared once and kept. Single-quoted literals of SELECT,
// INSERT, UPDATE and DELETE statements that stand for values are lifted into bound
// parameters first, so the per-row statements of a run ("... where codigo = '0001'")
// share one prepared statement whatever the code; literals used as column aliases or
// collation names stay as written, and text with comments or "?" is not lifted. A kept
// statement describes its columns again after a schema change. A ";"-separated batch runs
// statement by statement. Primary keys read for updates are read again after a CREATE,
// DROP or ALTER run through the engine.
//
// Values and ADO types, from the declared column type as SQL Server names it:
// INT/INTEGER 3 (32-bit integers, doubles beyond), BIGINT 20, SMALLINT 2 and TINYINT 16
// (16-bit integers), BIT and BOOLEAN 11 (Booleans), MONEY and CURRENCY 6 (currency),
// DATETIME/TIMESTAMP 135, DATE 133, TIME 134 (dates, stored as "yyyy-mm-dd[ hh:mm:ss]"
// text), REAL/FLOAT/DOUBLE 5 and DECIMAL/NUMERIC 131 (doubles), VARCHAR 200, NVARCHAR 202,
// CHAR 129, NCHAR 130, TEXT 201, NTEXT 203 (text; DefinedSize is the declared length),
// BLOB/BINARY 204; fixed-size types report their byte size as DefinedSize. A column
// without a declared type (an expression) takes its type from its first value.
// Dates are bound as that text, Booleans as 1/0, currency as a double.
//
// Declared lengths and ranges are not enforced: SQLite stores a text longer than its
// VARCHAR(n) and a number beyond its SMALLINT, where SQL Server would refuse them.
//
// Locks: a statement waits up to the command timeout for another connection's write lock,
// then fails with the timeout number. Cancel (another thread) ends a lock wait or a
// running statement within a few hundredths of a second; the call then fails.
#pragma once

#include <memory>
#include <string>

#include "platform/ado/engine.h"

namespace vz::ado {

enum class SqliteOpenMode { kReadWrite, kReadOnly };

// REQUIRES: `path` names an existing SQLite file. Raises vz::Error (SQLSTATE 08001) when
// it does not exist or cannot be opened.
std::shared_ptr<Engine> OpenSqliteEngine(const std::string& path, SqliteOpenMode mode = SqliteOpenMode::kReadWrite);

}  // namespace vz::ado
