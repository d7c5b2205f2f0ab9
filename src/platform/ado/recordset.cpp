/*
 * Gives an ADO-style recordset over a Connection's engine, in two modes chosen at Open. A
 * forward-only, read-only open keeps the engine cursor and reads one row at a time through Fetch
 * into current_. Any other open reads every row into rows_ at once and finds the single base table
 * and its primary key so that edits can be written back. An edit is kept in edit_ and dirty_ by
 * SetValueAt or AddNew until Update. Update calls BuildRowWrite, then SendRowWrite (unless the
 * connection only compares), then copies the edit into the row. Moving, AddNew and GetRows save a
 * pending edit first.
 */
#include "platform/ado/recordset.h"

#include "platform/ado/connection.h"
#include "platform/ado/stored_value.h"
#include "platform/basic/text.h"

namespace vz::ado {
namespace {

constexpr const char* kSource = "ADODB.Recordset";

// Every error raised here carries the recordset's source name alongside its number and text.
[[noreturn]] void Raise(int32_t number, const char* description) { throw Error(number, description, kSource); }

// Types whose stored form may differ from the value read (a date stored with another text
// form, an amount with more decimals than currency keeps): not used to find a row again.
bool ComparableForCriteria(const Variant& v) {
  return v.Type() != VarType::Date && v.Type() != VarType::Currency && v.Type() != VarType::Double;
}

[[noreturn]] void RaiseReadOnly() {
  Raise(3251, "Current Recordset does not support updating. This may be a limitation of the provider, or of the selected locktype.");
}

}  // namespace

Recordset::Recordset() = default;
Recordset::~Recordset() = default;

// Most public calls start here, so a closed recordset raises 3704 before any other check.
void Recordset::RequireOpen() const {
  if (!open_) Raise(err::kObjectClosed, "Operation is not allowed when the object is closed.");
}

// A row being added counts as current even though the buffered position may sit where EOF would
// otherwise hold.
void Recordset::RequireCurrent() const {
  RequireOpen();
  if (adding_) return;
  if (Bof() || Eof())
    Raise(err::kNoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record.");
}

// A new row has no refused values. A streamed row keeps its own list, and a buffered row is looked
// up by pos_. Null means nothing was refused.
const std::vector<RefusedValue>* Recordset::RefusedOfCurrent() const {
  if (adding_) return nullptr;
  if (streaming_) return currentRefused_.empty() ? nullptr : &currentRefused_;
  auto it = rowsRefused_.find(pos_);
  return it == rowsRefused_.end() ? nullptr : &it->second;
}

// Only the first refused value of the row is named; GetRows uses this to refuse the whole row.
void Recordset::RequireRowRead(const std::vector<RefusedValue>* refused) const {
  if (!refused || refused->empty()) return;
  const RefusedValue& r = refused->front();
  throw ValueTooLarge(Cols()[static_cast<std::size_t>(r.column)].name, maxValueBytes_, r.bytes, true, kSource);
}

// Raises only when the refused value is in column `index`, so the row's other fields still read.
void Recordset::RequireRead(int index) const {
  const std::vector<RefusedValue>* refused = RefusedOfCurrent();
  if (!refused) return;
  for (const RefusedValue& r : *refused)
    if (r.column == index)
      throw ValueTooLarge(Cols()[static_cast<std::size_t>(index)].name, maxValueBytes_, r.bytes, true, kSource);
}

void Recordset::RequireIndex(int index) const {
  RequireOpen();
  if (index < 0 || index >= static_cast<int>(Cols().size()))
    Raise(err::kItemNotFound, "Item cannot be found in the collection corresponding to the requested name or ordinal.");
}

// The trailing options argument is accepted and ignored.
void Recordset::Open(const std::string& source, Connection& connection, int cursorType, int lockType, int) {
  if (open_) Raise(3705, "Operation is not allowed when the object is open.");
  if (connection.State() != state::kOpen)
    Raise(3709, "The connection cannot be used to perform this operation. It is either closed or invalid in this context.");
  CursorType = cursorType;
  LockType = lockType;
  lastUpdate_ = UpdateKind::None;
  maxValueBytes_ = connection.MaxValueBytes;
  // The same rewritten text is kept in sql_, so MoveFirst on a stream reruns exactly what was
  // sent.
  const std::string sent = connection.Rewrite(source);
  std::unique_ptr<Cursor> cursor = connection.Guard([&] {
    int64_t affected = 0;
    return connection.GetEngine().Execute(sent, &affected);
  });
  if (!cursor) return;  // a statement without rows leaves the recordset closed
  // Only cursor kForwardOnly with lock kReadOnly streams. For example, a static or keyset cursor,
  // or any lock other than read-only, is buffered.
  const bool stream = cursorType == cursor::kForwardOnly && lockType == lock::kReadOnly;
  if (stream) {
    AttachStream(std::move(cursor), &connection, sent);
    CursorType = cursorType;
    LockType = lockType;
    return;
  }
  // Buffered: read every row now.
  connection_ = &connection;
  engine_ = connection.SharedEngine();
  sql_ = sent;
  layout_ = std::make_shared<ColumnLayout>(cursor->Columns());
  rows_.clear();
  rowsRefused_.clear();
  rowsInexact_.clear();
  connection.Guard([&] {
    std::vector<Variant> row;
    while (cursor->Next(row)) {
      // rows_.size() is the index this row is about to take, so refused values are keyed by the
      // row's final position.
      if (!cursor->Refused().empty()) rowsRefused_[static_cast<int64_t>(rows_.size())] = cursor->Refused();
      // Inexact values matter only when Update compares or finds rows, so read-only recordsets do
      // not keep them.
      if (Updatable() && !cursor->Inexact().empty()) rowsInexact_[static_cast<int64_t>(rows_.size())] = cursor->Inexact();
      rows_.push_back(std::move(row));
      // The moved-from vector is replaced so that Next fills a fresh row rather than relying on
      // its moved-from state.
      row = std::vector<Variant>();
    }
  });
  OpenedOnRows(connection);
}

void Recordset::OpenOnRows(std::shared_ptr<const ColumnLayout> layout, std::vector<std::vector<Variant>> rows,
                           Connection& connection, int lockType, std::vector<RefusedValue> refused) {
  if (open_) Raise(3705, "Operation is not allowed when the object is open.");
  CursorType = cursor::kStatic;
  LockType = lockType;
  lastUpdate_ = UpdateKind::None;
  connection_ = &connection;
  engine_ = connection.SharedEngine();
  maxValueBytes_ = connection.MaxValueBytes;
  sql_.clear();
  layout_ = std::move(layout);
  rows_ = std::move(rows);
  rowsRefused_.clear();
  rowsInexact_.clear();
  // The refused values describe the single source row, so they attach to row 0 and are dropped
  // when there are no rows.
  if (!refused.empty() && !rows_.empty()) rowsRefused_[0] = std::move(refused);
  OpenedOnRows(connection);
}

// The buffered state starts at the first row with no pending edit. The base table is looked up
// last because it needs layout_ and LockType set.
void Recordset::OpenedOnRows(Connection& connection) {
  streaming_ = false;
  pos_ = 0;
  open_ = true;
  adding_ = false;
  edit_.clear();
  dirty_.clear();
  FindBaseTable(connection);
}

// The result is cached in the layout's Base, so recordsets opened on the same layout look up the
// primary key once. Columns from Orders and orders give table Orders, because case is ignored.
// Columns from Orders and Customers clear it, and a later Update then raises.
void Recordset::FindBaseTable(Connection& connection) {
  baseTable_.clear();
  keyColumns_.clear();
  if (LockType == lock::kReadOnly || !layout_) return;
  ColumnLayout::BaseTable& base = layout_->Base();
  if (!base.known) {
    // One base table for every column that comes from a table; computed columns are
    // read-only and do not count.
    std::string table;
    for (const ColumnInfo& c : Cols()) {
      if (c.baseTable.empty()) continue;
      if (table.empty()) {
        table = c.baseTable;
      } else if (!text::EqualsNoCase(c.baseTable, table)) {
        table.clear();
        break;
      }
    }
    // The primary key is asked for only when a single base table was found; otherwise base.key is
    // left as it was.
    if (!table.empty()) base.key = connection.Guard([&] { return engine_->PrimaryKey(table); });
    base.table = table;
    base.known = true;
  }
  baseTable_ = base.table;
  keyColumns_ = base.key;
}

// Reads the first row at once, so a non-empty stream starts with a current row and an empty one
// starts at EOF.
void Recordset::AttachStream(std::unique_ptr<Cursor> cursor, Connection* connection, const std::string& sql) {
  connection_ = connection;
  engine_ = connection ? connection->SharedEngine() : nullptr;
  if (connection) maxValueBytes_ = connection->MaxValueBytes;
  sql_ = sql;
  cursor_ = std::move(cursor);
  layout_ = std::make_shared<ColumnLayout>(cursor_->Columns());
  streaming_ = true;
  open_ = true;
  streamPos_ = 0;
  atEnd_ = false;
  rows_.clear();
  adding_ = false;
  edit_.clear();
  Fetch();
  // BOF is true only for an empty stream; once a first row exists, moving never sets it again.
  beforeFirst_ = atEnd_;  // empty: BOF and EOF both true
}

// At the end the refused list is emptied, so a stale list from the last row cannot raise. Without
// a connection the step runs unguarded.
void Recordset::Fetch() {
  auto step = [&] {
    atEnd_ = !cursor_->Next(current_);
    currentRefused_ = atEnd_ ? std::vector<RefusedValue>() : cursor_->Refused();
  };
  if (connection_) {
    connection_->Guard(step);
  } else {
    step();
  }
}

void Recordset::Close() {
  RequireOpen();
  // A pending edit is dropped, not saved, unlike a move. For a new row this also takes the
  // appended row back off.
  if (!edit_.empty()) CancelUpdate();
  cursor_.reset();
  rows_.clear();
  rowsRefused_.clear();
  rowsInexact_.clear();
  current_.clear();
  layout_.reset();
  currentRefused_.clear();
  edit_.clear();
  dirty_.clear();
  adding_ = false;
  open_ = false;
  streaming_ = false;
}

bool Recordset::Bof() const {
  RequireOpen();
  if (streaming_) return beforeFirst_;
  // Buffered BOF is true only for an empty result, because pos_ never goes below 0.
  return rows_.empty();
}

bool Recordset::Eof() const {
  RequireOpen();
  if (streaming_) return atEnd_;
  // After MoveNext past the last row, pos_ equals rows_.size(), so EOF holds.
  return pos_ >= static_cast<int64_t>(rows_.size());
}

void Recordset::SavePendingEdit() {
  // If Update throws, the caller's move is not made and the edit stays pending.
  if (!edit_.empty()) Update();
}

void Recordset::MoveFirst() {
  RequireOpen();
  SavePendingEdit();
  if (!streaming_) {
    pos_ = 0;
    return;
  }
  // streamPos_ 0 means the cursor is still on its first row, so there is no need to run the query
  // again.
  if (streamPos_ == 0) return;
  // A forward-only cursor starts again by running its query again.
  if (sql_.empty()) Raise(err::kUnspecified, "The rowset cannot scroll backwards.");
  // The old cursor is released before the query runs again, so only one cursor is open on the
  // engine.
  cursor_.reset();
  std::unique_ptr<Cursor> cursor = connection_->Guard([&] {
    int64_t affected = 0;
    return engine_->Execute(sql_, &affected);
  });
  if (!cursor) Raise(err::kUnspecified, "The query gave no rows when run again.");
  cursor_ = std::move(cursor);
  streamPos_ = 0;
  Fetch();
  beforeFirst_ = atEnd_;
}

void Recordset::MoveNext() {
  RequireOpen();
  SavePendingEdit();
  // MoveNext at EOF raises 3021 rather than staying at EOF.
  if (Eof()) Raise(err::kNoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record.");
  if (streaming_) {
    ++streamPos_;
    Fetch();
  } else {
    ++pos_;
  }
}

void Recordset::MoveLast() {
  RequireOpen();
  SavePendingEdit();
  if (!streaming_) {
    // On an empty result this leaves pos_ at 0, which is EOF.
    pos_ = rows_.empty() ? 0 : static_cast<int64_t>(rows_.size()) - 1;
    return;
  }
  if (atEnd_) return;
  // Reading past the last row leaves nothing in the cursor, so the last row read is kept aside.
  // For example, at A of A, B, C the loop reads B and then C, the next call fails, current_
  // becomes C and streamPos_ becomes 2, and EOF stays false.
  std::vector<Variant> last = current_;
  std::vector<RefusedValue> lastRefused = currentRefused_;
  while (true) {
    std::vector<Variant> next;
    bool more = false;
    connection_->Guard([&] { more = cursor_->Next(next); });
    if (!more) break;
    last = std::move(next);
    lastRefused = cursor_->Refused();
    ++streamPos_;
  }
  current_ = std::move(last);
  currentRefused_ = std::move(lastRefused);
}

int64_t Recordset::RecordCount() const {
  RequireOpen();
  // A stream cannot know its count without reading to the end, so it reports -1 as ADO does.
  return streaming_ ? -1 : static_cast<int64_t>(rows_.size());
}

int Recordset::FieldCount() const {
  RequireOpen();
  return static_cast<int>(Cols().size());
}

// Cols() returns this when there is no layout, so column lookups on a closed recordset see no
// columns instead of dereferencing null.
const std::vector<ColumnInfo> Recordset::kNoColumns;

const std::vector<ColumnInfo>& Recordset::Columns() const { return Cols(); }

const ColumnInfo& Recordset::Column(int index) const {
  RequireIndex(index);
  return Cols()[static_cast<std::size_t>(index)];
}

// Does not require an open recordset: with no layout it gives -1.
int Recordset::FieldIndex(const std::string& name) const {
  return layout_ ? layout_->IndexOf(name) : -1;
}

Field Recordset::Fields(int index) {
  RequireIndex(index);
  return Field(this, index);
}

Field Recordset::Fields(const std::string& name) {
  RequireOpen();
  const int i = FieldIndex(name);
  if (i < 0) Raise(err::kItemNotFound, "Item cannot be found in the collection corresponding to the requested name or ordinal.");
  return Field(this, i);
}

// A value assigned in the pending edit wins, even over a refused original. Unassigned columns read
// from the row, and during AddNew that row is all Null.
const Variant& Recordset::ValueAt(int index) const {
  RequireIndex(index);
  RequireCurrent();
  if (!edit_.empty() && dirty_[static_cast<std::size_t>(index)]) return edit_[static_cast<std::size_t>(index)];
  RequireRead(index);
  if (streaming_) return current_[static_cast<std::size_t>(index)];
  return rows_[static_cast<std::size_t>(pos_)][static_cast<std::size_t>(index)];
}

// A new row has no original, so its originals are a shared Null.
const Variant& Recordset::OriginalAt(int index) const {
  RequireIndex(index);
  RequireCurrent();
  if (adding_) {
    static const Variant kNull = Variant::Null();
    return kNull;
  }
  RequireRead(index);
  if (streaming_) return current_[static_cast<std::size_t>(index)];
  return rows_[static_cast<std::size_t>(pos_)][static_cast<std::size_t>(index)];
}

void Recordset::SetValueAt(int index, Variant v) {
  RequireIndex(index);
  // A read-only recordset raises 3251 before the current-row check can raise 3021.
  if (!Updatable()) RaiseReadOnly();
  RequireCurrent();
  if (edit_.empty()) {
    // Only the columns assigned are held: the others read from the row.
    edit_.assign(Cols().size(), Variant());
    dirty_.assign(Cols().size(), false);
  }
  edit_[static_cast<std::size_t>(index)] = std::move(v);
  dirty_[static_cast<std::size_t>(index)] = true;
}

// The refused list is copied before the values are taken, because taking a streamed row moves
// current_ away.
void Recordset::TakeCurrentRow(std::vector<Variant>& row, std::vector<RefusedValue>& refused) {
  const std::vector<RefusedValue>* r = RefusedOfCurrent();
  refused = r ? *r : std::vector<RefusedValue>();
  TakeCurrentRow(row);
}

void Recordset::TakeCurrentRow(std::vector<Variant>& row) {
  RequireCurrent();
  if (streaming_) {
    row = std::move(current_);
    // The emptied row keeps its width, so field reads index safely and give empty values until
    // MoveNext.
    current_.assign(Cols().size(), Variant());
  } else {
    // Buffered rows stay in rows_, so they are copied rather than moved.
    row = rows_[static_cast<std::size_t>(pos_)];
  }
}

// If a row holds a refused value this throws, the rows gathered so far are lost, and the position
// stays at that row.
std::vector<std::vector<Variant>> Recordset::GetRows() {
  RequireOpen();
  SavePendingEdit();
  std::vector<std::vector<Variant>> out;
  if (streaming_) {
    while (!atEnd_) {
      RequireRowRead(&currentRefused_);
      out.push_back(current_);
      ++streamPos_;
      Fetch();
    }
  } else {
    // The buffered loop advances pos_ itself, so afterwards the recordset is at EOF.
    for (; pos_ < static_cast<int64_t>(rows_.size()); ++pos_) {
      RequireRowRead(RefusedOfCurrent());
      out.push_back(rows_[static_cast<std::size_t>(pos_)]);
    }
  }
  return out;
}

void Recordset::AddNew() {
  RequireOpen();
  if (!Updatable()) RaiseReadOnly();
  SavePendingEdit();
  // Remembered so that CancelUpdate can return to the row the caller was on.
  addedFrom_ = pos_;
  rows_.push_back(std::vector<Variant>(Cols().size(), Variant::Null()));
  pos_ = static_cast<int64_t>(rows_.size()) - 1;
  // The edit is made non-empty at once, so EditMode reports kAdd before any field is assigned.
  edit_.assign(Cols().size(), Variant());
  dirty_.assign(Cols().size(), false);
  adding_ = true;
}

void Recordset::CancelUpdate() {
  RequireOpen();
  if (adding_) {
    // The Null row AddNew appended is always the last one, so popping it undoes the add.
    rows_.pop_back();
    pos_ = addedFrom_;
  }
  adding_ = false;
  edit_.clear();
  dirty_.clear();
}

int Recordset::EditMode() const {
  // A pending edit is recognised by a non-empty edit_, which both SetValueAt and AddNew create.
  if (!open_ || edit_.empty()) return edit::kNone;
  return adding_ ? edit::kAdd : edit::kInProgress;
}

void Recordset::Update() {
  RequireOpen();
  if (!Updatable()) RaiseReadOnly();
  // Cleared first, so an Update that throws leaves no changes from an earlier call.
  lastChanges_.clear();
  if (edit_.empty()) {
    lastUpdate_ = UpdateKind::Unchanged;
    return;
  }
  // Provider failures land in the connection's Errors like those of any other call.
  connection_->Guard([&] { WritePendingEdit(); });
  adding_ = false;
  edit_.clear();
  dirty_.clear();
}

void Recordset::WritePendingEdit() {
  RowWrite w;
  std::vector<bool> changed;
  // anything is false when no column was assigned or when an unchanged update is skipped; changed
  // stays empty when no value differs.
  const bool anything = BuildRowWrite(w, changed);
  const bool anyChanged = adding_ || !changed.empty();
  std::vector<ColumnChange> changes;
  // The before and after values are taken before the row is overwritten, because before must be
  // the value the row held.
  if (keepChanges_) {
    for (std::size_t i = 0; i < Cols().size(); ++i) {
      if (!dirty_[i] || (!adding_ && (changed.empty() || !changed[i]))) continue;
      ColumnChange c;
      c.column = static_cast<int>(i);
      c.before = adding_ ? Variant::Null() : HeldAt(i);
      c.after = engine_ ? engine_->StoredForm(edit_[i], Cols()[i]) : edit_[i];
      changes.push_back(std::move(c));
    }
  }
  if (anything) {
    switch (connection_->GetRowUpdate()) {
      case RowUpdate::kWrite: SendRowWrite(std::move(w)); break;
      case RowUpdate::kCompareOnly: break;  // decided below; nothing reaches the database
    }
  }
  // The row takes the new values even in a dry run, so reads after Update see them.
  std::vector<Variant>& row = rows_[static_cast<std::size_t>(pos_)];
  for (std::size_t i = 0; i < Cols().size(); ++i)
    if (dirty_[i]) row[i] = std::move(edit_[i]);
  // The columns written hold what was written now.
  if (auto it = rowsInexact_.find(pos_);
      it != rowsInexact_.end() && anything && connection_->GetRowUpdate() == RowUpdate::kWrite) {
    std::erase_if(it->second, [&](const InexactValue& v) { return dirty_[static_cast<std::size_t>(v.column)]; });
    if (it->second.empty()) rowsInexact_.erase(it);
  }
  lastUpdate_ = adding_ ? UpdateKind::Inserted : anyChanged ? UpdateKind::Updated : UpdateKind::Unchanged;
  lastChanges_ = std::move(changes);
}

// Uses the stored value of an inexact read when one exists for this column, else the value read.
const Variant& Recordset::HeldAt(std::size_t index) const {
  if (auto it = rowsInexact_.find(pos_); it != rowsInexact_.end())
    for (const InexactValue& v : it->second)
      if (v.column == static_cast<int>(index)) return v.stored;
  return rows_[static_cast<std::size_t>(pos_)][index];
}

bool Recordset::BuildRowWrite(RowWrite& w, std::vector<bool>& changed) const {
  if (baseTable_.empty())
    Raise(err::kUnspecified, "Insufficient base table information for updating or refreshing.");
  const std::vector<ColumnInfo>& cols = Cols();
  auto baseName = [&](std::size_t i) -> const std::string& {
    if (cols[i].baseTable.empty())
      Raise(err::kUnspecified, "Insufficient base table information for updating or refreshing.");
    // A column with no base column name is written under its own name.
    return cols[i].baseColumn.empty() ? cols[i].name : cols[i].baseColumn;
  };
  // The assigned columns and their new values.
  auto setAssigned = [&] {
    w.setColumns.reserve(Cols().size());
    w.setValues.reserve(Cols().size());
    for (std::size_t i = 0; i < Cols().size(); ++i) {
      if (!dirty_[i]) continue;
      w.setColumns.push_back(baseName(i));
      w.setValues.push_back(edit_[i]);
    }
  };
  w.table = baseTable_;
  const std::vector<Variant>& row = rows_[static_cast<std::size_t>(pos_)];
  // A new row writes every assigned column and needs no criteria to find it.
  if (adding_) {
    setAssigned();
    return true;
  }
  // Every assigned column is written, as ADO does, even when its value is the same (a
  // trigger on the table sees the update); LastUpdate() tells whether anything differed.
  // Only an engine where such an update has no effect is spared it.
  changed.clear();  // sized at the first column whose value differs
  bool anyAssigned = false;
  // Values read that do not tell what their column holds: compared, and checked, by what
  // the column holds.
  const std::vector<InexactValue>* inexact = nullptr;
  if (auto it = rowsInexact_.find(pos_); it != rowsInexact_.end()) inexact = &it->second;
  auto heldAt = [&](std::size_t i) -> const Variant* {
    if (inexact)
      for (const InexactValue& v : *inexact)
        if (v.column == static_cast<int>(i)) return &v.stored;
    return nullptr;
  };
  for (std::size_t i = 0; i < Cols().size(); ++i) {
    if (!dirty_[i]) continue;
    baseName(i);  // a column that no table holds cannot be written
    anyAssigned = true;
    const Variant& stored = heldAt(i) ? *heldAt(i) : row[i];
    // Each comparison is by what the column would hold. For example, assigning 5.00 where 5 was
    // read is not a change.
    if (engine_ ? engine_->SameStoredValue(edit_[i], stored, Cols()[i]) : SameStoredValue(edit_[i], stored, Cols()[i].type))
      continue;
    if (changed.empty()) changed.assign(Cols().size(), false);
    changed[i] = true;
  }
  const bool anyChanged = !changed.empty();
  // With no assigned column there is nothing to write.
  if (!anyAssigned) return false;
  // The row is found by its key when every key column was read, else by its values.
  bool keyed = !keyColumns_.empty();
  // The key is used only if every key column is among the columns read; otherwise the row is found
  // by its values.
  for (const std::string& k : keyColumns_) keyed = keyed && FieldIndex(k) >= 0;
  if (!anyChanged && keyed && engine_ && engine_->SkipsUnchangedUpdates()) return false;
  w.whereIsKey = keyed;
  if (keyed) {
    for (const std::string& k : keyColumns_) {
      w.whereColumns.push_back(k);
      // Key values come from the row as read, so a row whose key is being changed is still found
      // by its old key.
      w.whereValues.push_back(row[static_cast<std::size_t>(FieldIndex(k))]);
    }
  }
  setAssigned();
  // Optimistic check, as ADO's default criteria: the changed columns (every column where
  // there is no key) must still hold what was read.
  auto addCriteria = [&](bool allTypes) {
    for (std::size_t i = 0; i < Cols().size(); ++i) {
      if (Cols()[i].baseTable.empty()) continue;
      if (w.whereIsKey && (changed.empty() || !changed[i])) continue;
      // A refused value cannot serve as a criterion, so this raises rather than matching on a
      // Null.
      RequireRead(static_cast<int>(i));  // a value never read cannot tell the row
      const Variant& held = heldAt(i) ? *heldAt(i) : row[i];
      if (!allTypes && !ComparableForCriteria(held)) continue;
      w.whereColumns.push_back(baseName(i));
      w.whereValues.push_back(held);
    }
  };
  const std::size_t before = w.whereColumns.size();
  addCriteria(false);
  // For example, a keyless table whose base columns are all Double adds nothing on the first pass,
  // so the second pass adds them all.
  if (!w.whereIsKey && w.whereColumns.size() == before) addCriteria(true);  // nothing else tells rows apart
  return true;
}

void Recordset::SendRowWrite(RowWrite w) {
  if (adding_) {
    std::vector<Variant> keys = engine_->InsertRow(std::move(w));
    // Keys the database gave go straight into the row (the edit holds only what was set).
    std::vector<Variant>& row = rows_[static_cast<std::size_t>(pos_)];
    // Returned keys are matched to keyColumns_ in order. A key the caller assigned is not
    // overwritten.
    for (std::size_t k = 0; k < keys.size() && k < keyColumns_.size(); ++k) {
      const int idx = FieldIndex(keyColumns_[k]);
      if (idx >= 0 && !dirty_[static_cast<std::size_t>(idx)]) row[static_cast<std::size_t>(idx)] = std::move(keys[k]);
    }
    return;
  }
  // Zero rows affected means the criteria matched nothing, because the row was changed or deleted
  // since it was read.
  if (engine_->UpdateRow(std::move(w)) == 0) throw RowChangedError();
}

}  // namespace vz::ado
