// The ADO-style Recordset.
//
// Open(source, connection, cursorType, lockType, options) runs the SQL text (rewritten for
// the connection's engine); a statement that gives no rows leaves the recordset closed.
// Bof()/Eof() (ADO's BOF and EOF) follow ADO: on an empty result both are true; after
// MoveNext past the last row EOF is true. Field names ignore case.
//
// Forward-only read-only recordsets (cursor 0, lock 1) stream from the engine: memory is
// flat whatever the row count; RecordCount is -1; MoveFirst on a moved cursor runs the
// query again. Other cursor types read the rows into memory (RecordCount known) and, with a
// lock type other than read-only, are updatable: AddNew, assignment to a field's Value and
// Update write to the base table with bound parameters. Every column that comes from a
// table must come from the same one (computed columns are read-only). The row is found
// again by its primary key, or by all its original values where the table has none (one
// row changes even when several are alike); as with ADO's default criteria, the columns
// being changed must still hold what was read: an Update of a row whose changed columns
// were changed by someone else, or that vanished, since it was read fails with
// -2147217864 and changes nothing. Every assigned column is written, even with the value
// it had (a trigger sees the update, as with ADO), except on an engine where such an
// update has no effect (Engine::SkipsUnchangedUpdates); LastUpdate() says Unchanged when no
// assigned value would change what its column holds, by the engine's own conversion of the
// value (Engine::SameStoredValue; by default by value in the column's type, see
// stored_value.h: 5.00 equals 5, True equals 1 in a number column). A value the engine
// read but could not give exactly (Cursor::Inexact: SQLite's BIT holding -1) is compared,
// and the row found, by what the column holds.
// Moving, AddNew and GetRows save a pending edit first, as ADO does; Close and
// CancelUpdate drop it. Failures of writes are also recorded in the connection's Errors.
// On a connection whose RowUpdate is kCompareOnly (a dry run), Update decides the same
// LastUpdate() and raises the same errors that need no database (no base table), but
// sends nothing: nothing is written, nothing locked.
// With SetKeepChanges(true), Update also keeps LastChanges(): the columns whose value it
// changes (every assigned column of a new row), each with the value the row held (as
// compared above; Null for a new row) and the value as the engine stores it
// (Engine::StoredForm). A dry run keeps the same. Off by default: it costs a copy of
// each changed value.
//
// Errors: a closed recordset used is 3704; a field read at BOF/EOF is 3021; an unknown field
// name or index is 3265; writes on a read-only recordset are 3251. A value over the
// connection's value limit was never read: reading that field (or taking its row with
// GetRows) raises -2147217833 naming the column (value_limits.h); the row's other fields
// and the other rows read as usual.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ado/engine.h"
#include "platform/ado/field.h"
#include "platform/ado/types.h"
#include "platform/basic/variant.h"

namespace vz::ado {

class Connection;

// What the last Update did, for callers that report it.
enum class UpdateKind { None, Inserted, Updated, Unchanged };

// A column the last Update changed (see SetKeepChanges).
struct ColumnChange {
  int column = 0;
  Variant before;  // Null for a new row
  Variant after;   // as the engine stores it
};

class Recordset {
 public:
  Recordset();
  ~Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  void Open(const std::string& source, Connection& connection, int cursorType = cursor::kForwardOnly,
            int lockType = lock::kReadOnly, int options = -1);
  // Opens on rows read elsewhere (the batched path's source row and prefetched target
  // records) as Open would on a query that gave them: a static cursor over `rows`, updatable
  // unless `lockType` is read-only, writing to the base table that `columns` name through
  // `connection`'s engine.
  // `refused` names, for the first row, the values that were too large to read where the
  // rows were read (TakeCurrentRow): reading one raises as it would have there.
  void OpenOnRows(std::shared_ptr<const ColumnLayout> layout, std::vector<std::vector<Variant>> rows,
                  Connection& connection, int lockType, std::vector<RefusedValue> refused = {});
  void Close();
  int State() const { return open_ ? state::kOpen : state::kClosed; }

  bool Bof() const;
  bool Eof() const;
  void MoveFirst();
  void MoveNext();
  void MoveLast();
  int64_t RecordCount() const;

  int CursorType = cursor::kForwardOnly;
  int LockType = lock::kReadOnly;

  // Fields of the current row.
  int FieldCount() const;
  Field Fields(int index);
  Field Fields(const std::string& name);  // ignoring case
  Field operator[](const std::string& name) { return Fields(name); }
  const std::vector<ColumnInfo>& Columns() const;
  // The columns with their name index, to open other recordsets on rows of this layout.
  std::shared_ptr<const ColumnLayout> Layout() const { return layout_; }
  // The layout's Id(); 0 when closed.
  uint64_t LayoutId() const { return open_ && layout_ ? layout_->Id() : 0; }
  // REQUIRES: open (3704) and 0 <= index < FieldCount() (3265).
  const ColumnInfo& Column(int index) const;
  int FieldIndex(const std::string& name) const;  // -1 when missing

  // Forward-only reading: moves the current row's values into `row` (the fields read
  // empty until MoveNext). REQUIRES: a current row.
  void TakeCurrentRow(std::vector<Variant>& row);
  // The same, with the values of the row that were too large to read (left Null in `row`).
  void TakeCurrentRow(std::vector<Variant>& row, std::vector<RefusedValue>& refused);

  // Remaining rows from the current one, row-major; the recordset ends at EOF.
  std::vector<std::vector<Variant>> GetRows();

  void AddNew();
  void Update();
  void CancelUpdate();  // drops the pending edit or new row
  // edit::kNone, edit::kInProgress (an edited row) or edit::kAdd (a new row not saved yet).
  int EditMode() const;
  UpdateKind LastUpdate() const { return lastUpdate_; }
  void SetKeepChanges(bool keep) { keepChanges_ = keep; }
  // The changes of the last Update that succeeded with SetKeepChanges(true), in column order.
  const std::vector<ColumnChange>& LastChanges() const { return lastChanges_; }

  // Used by Field and the Connection.
  const Variant& ValueAt(int index) const;
  const Variant& OriginalAt(int index) const;
  void SetValueAt(int index, Variant v);
  void AttachStream(std::unique_ptr<Cursor> cursor, Connection* connection, const std::string& sql);

 private:
  void RequireOpen() const;
  void RequireCurrent() const;
  void RequireIndex(int index) const;
  // Raises when the value at `index` of the current row was too large to read.
  void RequireRead(int index) const;
  void RequireRowRead(const std::vector<RefusedValue>* refused) const;
  const std::vector<RefusedValue>* RefusedOfCurrent() const;
  bool Updatable() const { return LockType != lock::kReadOnly && !streaming_; }
  void Fetch();
  void FindBaseTable(Connection& connection);
  // The state of a recordset whose rows are all in memory, at its first row.
  void OpenedOnRows(Connection& connection);
  void SavePendingEdit();
  // Update in three parts: what the pending edit means for the base table (raises when
  // the row cannot be written back; false when no column was assigned), sending it, and
  // taking the result into the recordset. The connection's RowUpdate decides whether
  // anything is sent.
  void WritePendingEdit();
  // `changed` flags the assigned columns whose value differs (left empty when none does).
  bool BuildRowWrite(RowWrite& w, std::vector<bool>& changed) const;
  // The value row `pos_` holds at `index` as compared (an inexact value as stored).
  const Variant& HeldAt(std::size_t index) const;
  void SendRowWrite(RowWrite w);

  bool open_ = false;
  bool streaming_ = false;
  Connection* connection_ = nullptr;
  std::shared_ptr<Engine> engine_;
  std::string sql_;  // as sent to the engine
  std::unique_ptr<Cursor> cursor_;
  std::shared_ptr<const ColumnLayout> layout_;
  static const std::vector<ColumnInfo> kNoColumns;
  const std::vector<ColumnInfo>& Cols() const { return layout_ ? layout_->Columns() : kNoColumns; }
  int64_t maxValueBytes_ = 0;

  // Streaming state.
  std::vector<Variant> current_;
  int64_t streamPos_ = 0;  // 0 = first row
  bool atEnd_ = false;

  std::vector<RefusedValue> currentRefused_;

  // Buffered state.
  std::vector<std::vector<Variant>> rows_;
  std::unordered_map<int64_t, std::vector<RefusedValue>> rowsRefused_;  // by row, only rows that have some
  std::unordered_map<int64_t, std::vector<InexactValue>> rowsInexact_;  // likewise
  int64_t pos_ = 0;
  bool beforeFirst_ = false;

  // Editing state.
  bool adding_ = false;
  int64_t addedFrom_ = 0;  // the position AddNew left
  std::vector<Variant> edit_;
  std::vector<bool> dirty_;
  std::string baseTable_;
  std::vector<std::string> keyColumns_;
  UpdateKind lastUpdate_ = UpdateKind::None;
  bool keepChanges_ = false;
  std::vector<ColumnChange> lastChanges_;
};

}  // namespace vz::ado
