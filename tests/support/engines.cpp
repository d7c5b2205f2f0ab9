#include "support/engines.h"

#include <gtest/gtest.h>

#include <ostream>

#include "support/fixtures.h"
#include "support/odbc_config.h"

namespace vz::test {

std::string SqlitePathOf(const std::string& connectionString) {
  const std::string key = "Database=";
  const auto start = connectionString.find(key);
  if (start == std::string::npos) return "";
  const auto from = start + key.size();
  const auto end = connectionString.find(';', from);
  return connectionString.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

namespace {

EngineFixture SqliteEngine() {
  EngineFixture e;
  e.name = "SQLite";
  e.createDatabase = [](const std::string& workDir) {
    const std::string path = workDir + "/contract.db";
    RunSqlite(path, "");  // an empty file is an empty database
    return SqliteConnString(path);
  };
  e.runSql = [](const std::string& cs, const std::string& sql) { RunSqlite(SqlitePathOf(cs), sql); };
  e.queryOne = [](const std::string& cs, const std::string& sql) { return QueryOne(SqlitePathOf(cs), sql); };
  e.unavailable = [] { return std::string(); };
  return e;
}

}  // namespace

const std::vector<EngineFixture>& AllEngines() {
  static const std::vector<EngineFixture> engines = {SqliteEngine(), SqliteOdbcEngineFixture(), PostgresEngineFixture()};
  return engines;
}

std::string EngineName(const EngineFixture& e) { return e.name; }

void PrintTo(const EngineFixture& e, std::ostream* os) { *os << e.name; }

}  // namespace vz::test
