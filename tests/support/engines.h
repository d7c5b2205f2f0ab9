// The database engines the ADO contract suite runs against.
//
// Each EngineFixture makes a fresh, empty database and hands back the system's connection
// string for it; `runSql` and `queryOne` reach that database WITHOUT the code under test
// (the engine's own client library or driver), so tests can set up rows, play "another
// connection" and check what really reached the database.
//
// The suite's SQL is plain: CREATE TABLE with INTEGER, SMALLINT, VARCHAR(n) and the types
// of `types` below, PRIMARY KEY, NOT NULL, UNIQUE, INSERT/UPDATE/DELETE/SELECT. An engine
// whose names for Boolean, date-time or money columns differ sets them in `types`.
//
// To add an engine, append it in AllEngines() (engines.cpp). An engine that cannot run on
// this machine (driver or server missing) stays registered and says why in `unavailable`;
// its tests are skipped with that reason.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace vz::test {

struct SqlTypes {
  std::string boolean = "BIT";
  std::string dateTime = "DATETIME";
  std::string money = "MONEY";
};

struct EngineFixture {
  // Test-name safe: letters and digits only ("SQLite", "SQLiteOdbc", "PostgreSQL").
  std::string name;
  // Creates a fresh empty database and returns the connection string the system would use
  // for it. `workDir` is a throw-away folder owned by the test (file engines put their
  // file there); it outlives every connection of the test.
  std::function<std::string(const std::string& workDir)> createDatabase;
  // Runs setup SQL (any number of ";"-separated statements) on the database of
  // `connectionString`; fails the test when it fails.
  std::function<void(const std::string& connectionString, const std::string& sql)> runSql;
  // The single value of a one-row, one-column query as text: "NULL" for a null,
  // "<no row>" when there is no row; integers in plain decimal.
  std::function<std::string(const std::string& connectionString, const std::string& sql)> queryOne;
  // Drops what createDatabase made outside `workDir` (server databases); may be empty.
  std::function<void(const std::string& connectionString)> dropDatabase;
  // Empty when the engine can run here, else the reason it cannot.
  std::function<std::string()> unavailable;
  SqlTypes types;
};

// Every registered engine, the embedded SQLite engine first.
const std::vector<EngineFixture>& AllEngines();

// gtest names and printing.
std::string EngineName(const EngineFixture& e);
void PrintTo(const EngineFixture& e, std::ostream* os);

// The path in "Server=(sqlite);Database=PATH;" as made by SqliteConnString.
std::string SqlitePathOf(const std::string& connectionString);

}  // namespace vz::test
