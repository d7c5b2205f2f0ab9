// The engine boundary: what a database engine gives the ADO-style layer.
//
// An Engine is one open database session (SQLite file, ODBC connection). SQL reaching an
// engine is already in its dialect (the Connection rewrites the system's SQL Server text
// for engines that speak another). Every failure is a vz::Error carrying an ADO number
// (decision 3 of the architecture), the engine's message, SQLSTATE and native code.
//
// A Cursor streams the rows of one statement forward; Next() fills `row` with one Variant
// per column and returns false past the last row. Dropping a cursor finishes its
// statement. Cursors must not outlive their engine. A value over the engine's value limit
// (SetMaxValueBytes, value_limits.h) is not read: Next() leaves it Null and Refused()
// names its column until the next call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ado/types.h"
#include "platform/basic/error.h"
#include "platform/basic/variant.h"

namespace vz::ado {

// A value of the current row that was not read (value_limits.h).
struct RefusedValue {
  int column = 0;
  int64_t bytes = -1;  // its size, -1 when the engine stopped short of it
};

// A value of the current row that was read in its column's type but does not tell what
// the column holds (SQLite: a BIT column holding -1, money with a fifth decimal, a date
// in another text form): `stored` is the value as held. Writing the value read back would
// change the column.
struct InexactValue {
  int column = 0;
  Variant stored;
};

class Cursor {
 public:
  virtual ~Cursor() = default;
  virtual const std::vector<ColumnInfo>& Columns() const = 0;
  virtual bool Next(std::vector<Variant>& row) = 0;
  // The values of the row last given by Next() that were too large to read.
  virtual const std::vector<RefusedValue>& Refused() const {
    static const std::vector<RefusedValue> kNone;
    return kNone;
  }
  // The values of the row last given by Next() that do not tell what their column holds.
  virtual const std::vector<InexactValue>& Inexact() const {
    static const std::vector<InexactValue> kNone;
    return kNone;
  }
};

// A cursor over rows held in memory (schema rowsets, tests).
class VectorCursor : public Cursor {
 public:
  VectorCursor(std::vector<ColumnInfo> columns, std::vector<std::vector<Variant>> rows)
      : columns_(std::move(columns)), rows_(std::move(rows)) {}
  const std::vector<ColumnInfo>& Columns() const override { return columns_; }
  bool Next(std::vector<Variant>& row) override {
    if (pos_ >= rows_.size()) return false;
    row = rows_[pos_++];
    return true;
  }

 private:
  std::vector<ColumnInfo> columns_;
  std::vector<std::vector<Variant>> rows_;
  std::size_t pos_ = 0;
};

// The SQL dialect an engine speaks; decides the rewrite of the system's SQL Server text.
enum class Dialect { SqlServer, SQLite, PostgreSQL, Oracle, Other };

// A row to write back through an updatable recordset. Column names are base-table names.
struct RowWrite {
  std::string table;
  std::vector<std::string> setColumns;
  std::vector<Variant> setValues;
  // How to find the row (updates only): key columns and their values; when the table has no
  // key, every original column and value (compared null-safe) and the engine limits the
  // write to one row.
  std::vector<std::string> whereColumns;
  std::vector<Variant> whereValues;
  bool whereIsKey = false;
};

// Writes of one shape for the batched path: one table, the same columns for every row.
// Each row holds the values of `setColumns`, then (updates) the values of `keyColumns`
// that find the row, then the values read of `checkColumns`, which the row must still hold
// (compared null-safe) for the update to take place. `types` gives the ADO type of the
// column of each of those values, in the same order (0 where unknown).
struct BatchWrite {
  std::string table;
  std::vector<std::string> setColumns;
  std::vector<std::string> keyColumns;
  std::vector<std::string> checkColumns;
  std::vector<int> types;
  std::vector<std::vector<Variant>> rows;
};

// The SQLSTATE of the warning an engine leaves (TakeWarnings) when a batched write went
// row by row after all; its description says why.
constexpr const char* kRowByRowState = "01V01";

// The error of an update whose row changed, or vanished, since it was read
// (-2147217864), as the recordsets and the batched writes raise it.
Error RowChangedError();

class Engine {
 public:
  virtual ~Engine() = default;

  virtual Dialect SqlDialect() const = 0;
  // The DBMS name as the engine reports it ("SQLite", "PostgreSQL", ...).
  virtual std::string DbmsName() const = 0;

  // Runs one statement, or a ";"-separated batch. Returns a cursor when the (last)
  // statement gives rows, else nullptr; `affected` gets the rows changed by the
  // statements (-1 when the engine can't tell).
  virtual std::unique_ptr<Cursor> Execute(const std::string& sql, int64_t* affected) = 0;

  virtual void BeginTrans() = 0;
  virtual void CommitTrans() = 0;
  virtual void RollbackTrans() = 0;
  virtual bool InTransaction() const = 0;

  // Seconds to wait for a statement (or a lock) before a timeout error; 0 waits forever.
  virtual void SetCommandTimeout(int seconds) = 0;

  // Another thread (a run's watchdog) gives up the call in hand: Cancel asks it to end
  // as soon as it can (a lock wait stops waiting, the server is asked to cancel the
  // statement); the call then fails. Sever cuts the engine's link to its server, for a
  // call that Cancel could not end (the server stopped answering): the call fails at once
  // and the session is lost. Both return at once and may be called from any thread while
  // the engine lives; the Connection calls them only while a call is in hand, and
  // ClearCancel (on the calling thread) before each call. The defaults do nothing.
  virtual void Cancel() {}
  virtual void Sever() {}
  virtual void ClearCancel() {}

  // A session cut off from its client (Sever) may go on on the server: a write in it could
  // still land, and its locks stay. SessionKey() names the session ("" when the engine
  // cannot tell); a new engine on the same database ends that session with EndSession(key)
  // (its work is rolled back and its locks let go, waiting a few seconds for it to end).
  // Raises as a statement would.
  virtual std::string SessionKey() const { return ""; }
  virtual void EndSession(const std::string& key) { (void)key; }

  // The largest text or binary value, in bytes, the engine reads or writes
  // (value_limits.h). Engines that cannot bound what they read ignore it.
  virtual void SetMaxValueBytes(int64_t bytes) { (void)bytes; }

  // Schema rowsets. Tables: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE.
  // Columns: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION,
  // COLUMN_HASDEFAULT, COLUMN_DEFAULT, IS_NULLABLE, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH.
  // Restrictions are compared trimmed and ignoring case; an empty one matches all.
  virtual std::unique_ptr<Cursor> Tables() = 0;
  virtual std::unique_ptr<Cursor> Columns(const std::string& catalog, const std::string& schema,
                                          const std::string& table, const std::string& column) = 0;

  // The primary key columns of a base table (empty when it has none).
  virtual std::vector<std::string> PrimaryKey(const std::string& table) = 0;

  // Writes for updatable recordsets, with bound parameters. InsertRow returns the new
  // row's key values in the order of PrimaryKey(table) (empty when there is no key).
  virtual std::vector<Variant> InsertRow(RowWrite row) = 0;
  // Returns the number of rows changed (0 when the row changed or vanished).
  virtual int64_t UpdateRow(RowWrite row) = 0;
  // True when an update that would write every value its row already holds has no effect
  // here at all, so a recordset need not send it. False (the default) for a database: the
  // update is sent even then, as a trigger on the table may see it.
  virtual bool SkipsUnchangedUpdates() const { return false; }

  // Whether writing `value` into `column` (of a base table), which holds `stored` as this
  // engine read it, would leave the column as it is, by the engine's own conversion of
  // the value. The default compares by value in the column's type (stored_value.h).
  virtual bool SameStoredValue(const Variant& value, const Variant& stored, const ColumnInfo& column);
  // `value` as this engine reads it back after writing it into `column` (the default: as
  // given).
  virtual Variant StoredForm(Variant value, const ColumnInfo& column) {
    (void)column;
    return value;
  }

  // Runs one statement whose "?" marks take `params` in order, as the engine's own SQL (no
  // rewrite). Returns a cursor when it gives rows, else nullptr and `affected` the rows
  // changed. The default raises: the engine cannot.
  virtual std::unique_ptr<Cursor> ExecuteParams(const std::string& sql, const std::vector<Variant>& params,
                                                int64_t* affected);

  // The batched path's writes (see BatchWrite). InsertRows raises on the first row that
  // fails; UpdateRows returns the rows each update changed (0: the row changed since it
  // was read, or vanished). The defaults write row by row through InsertRow / UpdateRow;
  // an engine with parameter arrays sends each call in a few round trips.
  virtual void InsertRows(const BatchWrite& write);
  virtual std::vector<int64_t> UpdateRows(const BatchWrite& write);
  // A batch's inserts, then its updates, as one statement, atomic on its own: run with no
  // transaction open, it writes all or nothing, and an update whose record changed since
  // it was read makes it write nothing and raise. False, having run nothing, when the
  // engine cannot (the default): the caller then writes them with InsertRows and
  // UpdateRows in a transaction.
  virtual bool WriteBatchAtOnce(const std::vector<BatchWrite>& inserts, const std::vector<BatchWrite>& updates) {
    (void)inserts;
    (void)updates;
    return false;
  }

  // Diagnostics the last successful call left behind (provider warnings), handed over
  // once; the Connection puts them in its Errors collection. None by default.
  virtual std::vector<ErrorInfo> TakeWarnings() { return {}; }
};

}  // namespace vz::ado
