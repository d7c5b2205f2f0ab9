// Shared test fixtures: throw-away folders and real SQLite files.
#pragma once

#include <string>

namespace vz::test {

// A fresh folder under the system's temp folder, removed with its content on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  // `name` in the folder, joined with the platform's separator (PathSeparator()).
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

// Creates (or extends) the SQLite file at `path` by running `sql` (any number of
// statements). Fails the test with SQLite's message when the script fails.
void RunSqlite(const std::string& path, const std::string& sql);

// The single value of a one-row, one-column query, as text ("NULL" for a null), read
// directly with SQLite (not through the code under test).
std::string QueryOne(const std::string& path, const std::string& sql);

// "Server=(sqlite);Database=PATH;" in the system's SQL Server connection string form.
std::string SqliteConnString(const std::string& path);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

}  // namespace vz::test
