// The ODBC engine's cursor (internal): streams the rows of an executed statement forward
// with SQLFetch. When the driver allows one active statement per connection, the engine
// asks an open cursor to spill its remaining rows into memory before another statement
// runs.
#pragma once

#include <deque>
#include <vector>

#include "platform/ado/engine.h"
#include "platform/ado/odbc_handles.h"
#include "platform/ado/odbc_values.h"

namespace vz::ado::odbc {

class OdbcEngine;

class OdbcCursor : public Cursor {
 public:
  // `connection`: the connection the statement runs on (the engine's own or one of its
  // reading connections).
  OdbcCursor(OdbcEngine* engine, SQLHDBC connection, StmtHandle stmt, std::vector<ColumnInfo> columns,
             std::vector<ColumnPlan> plans);
  ~OdbcCursor() override;

  const std::vector<ColumnInfo>& Columns() const override { return columns_; }
  bool Next(std::vector<Variant>& row) override;
  const std::vector<RefusedValue>& Refused() const override { return refused_; }

  // Reads the remaining rows into memory and frees the statement, so another statement
  // can run on a connection that allows one active statement.
  void Spill();
  // The engine is going away: the cursor ends here.
  void Abandon();
  SQLHDBC Connection() const { return connection_; }
  // True while the statement still holds rows on its connection.
  bool Active() const { return stmt_ != nullptr; }

 private:
  bool FetchInto(std::vector<Variant>& row);
  void Finish();

  OdbcEngine* engine_;
  SQLHDBC connection_;
  StmtHandle stmt_;
  std::vector<ColumnInfo> columns_;
  std::vector<ColumnPlan> plans_;
  std::deque<std::vector<Variant>> spilled_;
  std::deque<std::vector<RefusedValue>> spilledRefused_;
  std::vector<RefusedValue> refused_;
  bool done_ = false;
};

}  // namespace vz::ado::odbc
