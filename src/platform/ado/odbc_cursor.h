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
  OdbcCursor(OdbcEngine* engine, StmtHandle stmt, std::vector<ColumnInfo> columns, std::vector<ColumnPlan> plans);
  ~OdbcCursor() override;

  const std::vector<ColumnInfo>& Columns() const override { return columns_; }
  bool Next(std::vector<Variant>& row) override;

  // Reads the remaining rows into memory and frees the statement, so another statement
  // can run on a connection that allows one active statement.
  void Spill();
  // The engine is going away: the cursor ends here.
  void Abandon();

 private:
  bool FetchInto(std::vector<Variant>& row);
  void Finish();

  OdbcEngine* engine_;
  StmtHandle stmt_;
  std::vector<ColumnInfo> columns_;
  std::vector<ColumnPlan> plans_;
  std::deque<std::vector<Variant>> spilled_;
  bool done_ = false;
};

}  // namespace vz::ado::odbc
