// The ODBC engine: SQL Server, Oracle and any data source through unixODBC.
//
// Connection strings: OpenOdbcEngine takes the system's connection strings as
// PlanOdbcConnection reads them (odbc_connection_string.h).
// The password never appears in an error description: driver texts are scrubbed of it.
//
// Failed opens raise vz::Error with the driver's SQLSTATE, native code and diagnostic text
// (SQLSTATE IM002 when no data source or driver fits).
//
// The engine: statements run through the wide (UTF-16) ODBC calls, so text is UTF-8 on our
// side whatever the driver; the driver manager converts for ANSI-only drivers (set up for
// UTF-8 when the connection is made). Cursors stream forward with SQLFetch. A ";"-separated
// batch goes whole to SQL Server and to other DBMSs whose driver runs batches
// (SQLMoreResults walks the results); PostgreSQL, SQLite and Oracle get it statement by
// statement (PostgreSQL would undo the statements before a failing one, which SQL Server
// keeps; the others take one statement at a time). When the driver allows one active
// statement per connection (SQL Server without MARS), a cursor still open when another
// statement runs reads its remaining rows into memory first.
// Values: integers, doubles, Booleans (bit, bool), currency (money and decimals of scale
// 4), other decimals as doubles, dates (date, time, timestamp) as vz::Date, text as UTF-8,
// binary as raw bytes in a text.
// Transactions switch autocommit off and back on. When switching it back on fails, the
// end of the transaction raises, and every later statement raises too until switching it
// on succeeds (tried again first): no statement runs in a transaction nobody commits.
// Warnings: the messages of a statement that succeeded with information (SQL Server's
// informational messages, PostgreSQL's warnings) are handed to the Connection as warnings
// (number 0, the driver's SQLSTATE and native code).
// Errors: the ADO number comes from the SQLSTATE, or from the native code and message where
// the driver only says HY000 (the SQLite driver: its SQLite result codes); the SQLSTATE and
// native code stay as the driver gave them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ado/engine.h"
#include "platform/ado/odbc_connection_string.h"

namespace vz::ado {

// Tuning for tests: -1 asks the driver how many statements may be active at once;
// `failAutocommitRestores` makes that many returns to autocommit after a transaction fail
// as a driver's would, `failRollbacks` that many rollbacks.
// `loginTimeout`, when not negative, replaces the seconds a connect may take (the
// string's "Connect Timeout", else 15).
struct OdbcEngineOptions {
  int maxActiveStatements = -1;
  int failAutocommitRestores = 0;
  int failRollbacks = 0;
  int loginTimeout = -1;
};

std::shared_ptr<Engine> OpenOdbcEngine(const std::string& connectionString, const std::string& user,
                                       const std::string& password, std::string& catalog);
std::shared_ptr<Engine> OpenOdbcEngine(const std::string& connectionString, const std::string& user,
                                       const std::string& password, std::string& catalog,
                                       const OdbcEngineOptions& options);

// Cancels still under way on threads of their own (Engine::Cancel on PostgreSQL asks the
// server over a connection of its own): a program that ends meanwhile ends at once
// (std::_Exit) rather than unloading the driver under them.
int OdbcCancelsInFlight();

// The ADO error number for a driver diagnostic (exposed for tests).
int32_t OdbcErrorNumber(const std::string& sqlState, int32_t nativeError, const std::string& message,
                        Dialect dialect);

}  // namespace vz::ado
