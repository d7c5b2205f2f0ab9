// Diagnostics of the ODBC engine (internal): the driver's diagnostic records, the texts
// made of them (scrubbed of the password) and the ADO error numbers they map to
// (OdbcErrorNumber, declared in odbc_engine.h).
#pragma once

#include "platform/ado/odbc_api.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/basic/error.h"

namespace vz::ado::odbc {

// The source of every error the engine raises.
constexpr const char* kSource = "ODBC";

// An error of the engine's own (no driver diagnostic behind it).
Error MakePlainError(int32_t number, const std::string& state, const std::string& description);

struct DiagRecord {
  std::string state;
  int32_t native = 0;
  std::string message;
};

// Up to 20 records of the handle, trailing blanks cut.
std::vector<DiagRecord> ReadDiag(SQLSMALLINT type, SQLHANDLE h);

// Replaces the password, and any "PWD=" or "Password=" value, with "****". A password of
// one or two characters is replaced where it stands alone (not inside a longer word).
std::string Scrub(std::string textIn, const std::string& secret);

// The SQLite driver reports every statement failure as HY000 with the SQLite result code
// as native code and SQLite's message ("[SQLite]no such table: x (1)").
int32_t SqliteNumber(int32_t code, const std::string& messageIn);
bool IsSqliteMessage(const std::string& message);

// The messages of the records from `first` on, one per line, repeats left out.
std::string DescribeDiag(const std::vector<DiagRecord>& recs, std::size_t first);

}  // namespace vz::ado::odbc
