// A recording engine: an ado::Engine for tests of the code above the ADO layer, where no
// real server can play the part (Oracle, SQL Server warnings, failures on cue).
//
// Attach() opens a Connection on a new engine with any connection string. The engine
// runs nothing: it records every call in `calls`, in order, as
//   "Execute: <sql as it reached the engine>", "BeginTrans", "CommitTrans",
//   "RollbackTrans", "Tables", "Columns: <catalog>|<schema>|<table>|<column>",
// and answers from what the test put in it:
//   - FailCall(n, number): the n-th recorded call (1-based) raises that error instead;
//   - WarnAfterCall(n, warnings): the n-th call succeeds and leaves those diagnostics,
//     which the Connection puts in its Errors collection;
//   - `affected`: the rows each Execute reports, in order (0 once used up);
//   - `tables` and `columns`: the schema rowsets; restrictions match trimmed, ignoring case.
// InTransaction() follows BeginTrans/CommitTrans/RollbackTrans, and also Execute texts
// that start with BEGIN (open, even when the call then fails: the BEGIN ran first),
// COMMIT or ROLLBACK, as an engine that can tell would.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/ado/engine.h"

namespace vz::test {

class RecordingEngine : public ado::Engine {
 public:
  explicit RecordingEngine(ado::Dialect dialect = ado::Dialect::SqlServer) : dialect_(dialect) {}

  // Opens `connection` (closed) on a new recording engine as if `connectionString` had
  // been opened; `catalog` is the database a columns restriction must name.
  static std::shared_ptr<RecordingEngine> Attach(ado::Connection& connection, const std::string& connectionString,
                                                 ado::Dialect dialect = ado::Dialect::SqlServer,
                                                 const std::string& catalog = "");

  void FailCall(int n, int32_t number, std::string description = "Recorded failure", int32_t nativeError = 0);
  void WarnAfterCall(int n, std::vector<ErrorInfo> warnings);
  // The texts of the Execute calls only.
  std::vector<std::string> Executed() const;

  std::vector<std::string> calls;
  std::deque<int64_t> affected;
  std::vector<std::string> tables;
  std::vector<std::pair<std::string, std::string>> columns;  // table, column

  ado::Dialect SqlDialect() const override { return dialect_; }
  std::string DbmsName() const override { return "Recording"; }
  std::unique_ptr<ado::Cursor> Execute(const std::string& sql, int64_t* rows) override;
  void BeginTrans() override;
  void CommitTrans() override;
  void RollbackTrans() override;
  bool InTransaction() const override { return inTransaction_; }
  void SetCommandTimeout(int) override {}
  std::unique_ptr<ado::Cursor> Tables() override;
  std::unique_ptr<ado::Cursor> Columns(const std::string& catalog, const std::string& schema,
                                       const std::string& table, const std::string& column) override;
  std::vector<std::string> PrimaryKey(const std::string& table) override;
  std::vector<Variant> InsertRow(ado::RowWrite row) override;
  int64_t UpdateRow(ado::RowWrite row) override;
  std::vector<ErrorInfo> TakeWarnings() override;

 private:
  // Records the call; raises its planned failure or arms its planned warnings.
  void Record(std::string call);

  ado::Dialect dialect_;
  bool inTransaction_ = false;
  std::map<int, ErrorInfo> failures_;
  std::map<int, std::vector<ErrorInfo>> warningsAfter_;
  std::vector<ErrorInfo> pending_;
};

}  // namespace vz::test
