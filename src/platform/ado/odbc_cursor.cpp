/*
 * Serves an executed statement's rows to the caller. Next hands out rows spilled into memory
 * first, each with the refused values recorded for it, and then fetches from the driver until
 * SQL_NO_DATA. Finish closes and frees the statement and removes the cursor from its engine's
 * list. Abandon also drops the engine pointer.
 */
#include "platform/ado/odbc_cursor.h"

#include "platform/ado/odbc_api.h"

#include "platform/ado/odbc_engine_impl.h"

namespace vz::ado::odbc {

OdbcCursor::OdbcCursor(OdbcEngine* engine, SQLHDBC connection, StmtHandle stmt, std::vector<ColumnInfo> columns,
                       std::vector<ColumnPlan> plans)
    : engine_(engine),
      connection_(connection),
      stmt_(std::move(stmt)),
      columns_(std::move(columns)),
      plans_(std::move(plans)) {}

OdbcCursor::~OdbcCursor() {
  // Abandon clears engine_ first, so a cursor that outlives its engine never reaches it here.
  if (engine_) engine_->Forget(this);
}

void OdbcCursor::Finish() {
  if (stmt_) {
    SQLCloseCursor(stmt_.get());
    stmt_.reset();
  }
  if (engine_) engine_->Forget(this);
  done_ = true;
}

void OdbcCursor::Abandon() {
  Finish();
  spilled_.clear();
  spilledRefused_.clear();
  engine_ = nullptr;
}

void OdbcCursor::Spill() {
  if (!stmt_) return;
  std::vector<Variant> row;
  while (!done_ && FetchInto(row)) {
    spilled_.push_back(row);
    // The refused values are stored in step with each row, so Next can restore them when it serves
    // that row.
    spilledRefused_.push_back(refused_);
  }
  Finish();
}

bool OdbcCursor::Next(std::vector<Variant>& row) {
  if (!spilled_.empty()) {
    row = std::move(spilled_.front());
    spilled_.pop_front();
    refused_ = std::move(spilledRefused_.front());
    spilledRefused_.pop_front();
    return true;
  }
  refused_.clear();
  if (done_ || !stmt_) return false;
  return FetchInto(row);
}

bool OdbcCursor::FetchInto(std::vector<Variant>& row) {
  SQLHSTMT st = stmt_.get();
  SQLRETURN rc;
  {
    // The statement is marked busy only around the fetch, so the engine's Cancel can reach a fetch
    // that is waiting.
    OdbcEngine::BusyScope busy(*engine_, st);
    rc = SQLFetch(st);
  }
  if (rc == SQL_NO_DATA) {
    Finish();
    return false;
  }
  if (!SQL_SUCCEEDED(rc)) engine_->Raise(SQL_HANDLE_STMT, st);
  row.resize(columns_.size());
  const std::function<void(SQLRETURN)> check = [&](SQLRETURN r) {
    if (!SQL_SUCCEEDED(r)) engine_->Raise(SQL_HANDLE_STMT, st);
  };
  refused_.clear();
  const int64_t limit = engine_->MaxValueBytes();
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    int64_t bytes = -1;
    // A false return means the value was refused, with MaxValueBytes as the limit. The column's
    // zero-based index and its byte count are then recorded.
    if (!ReadValue(st, static_cast<SQLUSMALLINT>(i + 1), plans_[i], columns_[i].type, row[i], check, limit, bytes))
      refused_.push_back(RefusedValue{static_cast<int>(i), bytes});
  }
  return true;
}

}  // namespace vz::ado::odbc
