// The ODBC test configuration in the Windows build (see odbc_config.h). The ODBC tests need
// unixODBC's private configuration and the Linux drivers (SQLite ODBC, PostgreSQL ODBC),
// which the Windows build does not have: they run in the Linux build, and here every ODBC
// engine says so as the reason its tests are skipped.
#include <gtest/gtest.h>

#include "support/odbc_config.h"

namespace vz::test {

namespace {

constexpr const char* kWhy =
    "the ODBC tests need unixODBC and the Linux ODBC drivers; they run in the Linux build";

std::string Unavailable(std::string* why) {
  if (why) *why = kWhy;
  return "";
}

EngineFixture UnavailableEngine(const char* name) {
  EngineFixture e;
  e.name = name;
  e.createDatabase = [](const std::string&) { return std::string(); };
  e.runSql = [](const std::string&, const std::string&) { ADD_FAILURE() << kWhy; };
  e.queryOne = [](const std::string&, const std::string&) { return std::string("<error>"); };
  e.unavailable = [] { return std::string(kWhy); };
  return e;
}

}  // namespace

const std::string& UseOdbcConfig() {
  static const std::string none;
  return none;
}

std::string OdbcDriverPath(const std::string&) { return ""; }

std::string SqliteOdbcConnString(const std::string&, std::string* why) { return Unavailable(why); }

std::string PgOdbcConnString(std::string* why) { return Unavailable(why); }

std::string PgPassword() { return ""; }

std::string PgDataSourceThrough(int) { return ""; }

EngineFixture SqliteOdbcEngineFixture() { return UnavailableEngine("SQLiteOdbc"); }

EngineFixture PostgresEngineFixture() { return UnavailableEngine("PostgreSQL"); }

}  // namespace vz::test
