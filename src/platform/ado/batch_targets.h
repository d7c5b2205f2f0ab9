// The target records of one batch, held while the batch's rows are transferred.
//
// BatchTargets is an Engine that stands in for the target database during a batch:
// recordsets opened on the records it holds (Recordset::OpenOnRows with a Connection on
// it) write into it, and Flush() sends what changed to the database in a few statements.
//
// Read(codes): one query per thousand codes (per 30,000 on PostgreSQL) reads the records
// of `table` whose code column matches each code, the codes bound as parameters and
// matched by the database itself (a join with the list of codes), so a code finds exactly what "code = 'X'" would find,
// letter case and trailing blanks included.
// RowsFor(code): the records that code matched, as they stand after the batch's writes so
// far; a record that two codes matched is one record, and a record inserted in the batch
// under a code belongs to that code. It also makes `code` the one a following InsertRow
// files its record under.
// InsertRow / UpdateRow (from the recordsets): change the held records only, each value
// as the real engine would store it (Engine::StoredForm). A new record gets a stand-in key
// (a negative number) until it is written; an update compares each value with what the
// record holds, by the real engine's own conversion (Engine::SameStoredValue), and
// remembers only real changes. A value the read could not give exactly
// (Cursor::Inexact) is held as stored, so any write to its column is a change.
// MightMeetPending(code): true when a record inserted in this batch has a code that the
// database might take for `code` (equal ignoring letter case and trailing blanks); the
// caller then writes the batch first and reads again, so the database decides.
// Flush(real): the inserts, then the updates of records where a value changed, as batched
// writes of the real engine (Engine::InsertRows / UpdateRows): the updates of a batch all
// write the columns that changed in any of its records (the others hold those values
// already). An update finds its record by its key and takes place only if the comparable
// columns it writes (texts, integers, Booleans) still hold what Read found; a record
// changed or removed by someone else since then raises -2147217864. Records every value
// of which was already held are not written at all. The caller owns the transaction
// around Flush; FlushAtOnce needs none (one statement, where the engine can). Either uses
// up the held records: Read again before the next rows.
//
// REQUIRES: `table` has a primary key of whole numbers or texts (Keyed() tells); every
// other Engine call is passed to the real engine.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/ado/engine.h"

namespace vz::ado {

class Connection;

class BatchTargets : public Engine {
 public:
  BatchTargets(std::shared_ptr<Engine> real, std::string table, std::string codeColumn);

  // Reads the records of `codes` (duplicates allowed) through `real`, the connection of the
  // real engine (its errors land there): the columns `wanted` and the key, or every column
  // when `wanted` is empty. With `maxBytes`, stops as soon as the values read pass that
  // many bytes and returns false, holding no record: fewer codes must be read at a time.
  bool Read(Connection& real, const std::vector<std::string>& codes, const std::vector<std::string>& wanted = {},
            int64_t maxBytes = 0);
  bool Keyed() const { return !keyColumns_.empty(); }
  // The columns read (every column of the table), to open the target recordsets on.
  const std::shared_ptr<const ColumnLayout>& Layout() const { return layout_; }
  std::vector<std::vector<Variant>> RowsFor(const std::string& code);
  // A dry run: nothing will be written, so RowsFor gives the records as read (the batch's
  // own inserts and changes unseen), as a compare-only connection's reads would.
  void SetSimulating(bool simulating) { simulating_ = simulating; }
  bool MightMeetPending(const std::string& code) const;
  // Records to insert and to update (changed ones) so far.
  std::size_t PendingInserts() const;
  std::size_t PendingUpdates() const;
  void Flush(Connection& real);
  // The same writes as one statement that is atomic on its own, when the real engine can
  // (Engine::WriteBatchAtOnce): no transaction around it, so no round trips to open and
  // end one. False, having written nothing, when it cannot: then Flush in a transaction.
  bool FlushAtOnce(Connection& real);
  // Why the last Flush wrote rows one by one after all (the real engine's warnings,
  // kRowByRowState); empty when it did not.
  const std::vector<std::string>& WrittenRowByRow() const { return rowByRow_; }

  // Engine.
  Dialect SqlDialect() const override { return real_->SqlDialect(); }
  std::string DbmsName() const override { return real_->DbmsName(); }
  std::unique_ptr<Cursor> Execute(const std::string& sql, int64_t* affected) override {
    return real_->Execute(sql, affected);
  }
  void BeginTrans() override { real_->BeginTrans(); }
  void CommitTrans() override { real_->CommitTrans(); }
  void RollbackTrans() override { real_->RollbackTrans(); }
  bool InTransaction() const override { return real_->InTransaction(); }
  // The target's own connection keeps its command timeout (the run's, and a run budget's
  // shorter wait): a connection opened on the batch, which sets its default, sets nothing.
  void SetCommandTimeout(int seconds) override { (void)seconds; }
  std::unique_ptr<Cursor> Tables() override { return real_->Tables(); }
  std::unique_ptr<Cursor> Columns(const std::string& catalog, const std::string& schema, const std::string& table,
                                  const std::string& column) override {
    return real_->Columns(catalog, schema, table, column);
  }
  std::vector<std::string> PrimaryKey(const std::string& table) override { return real_->PrimaryKey(table); }
  std::vector<Variant> InsertRow(RowWrite row) override;
  int64_t UpdateRow(RowWrite row) override;
  // An unchanged update of a record read from the database changes nothing here; one of a
  // record inserted in the batch marks the columns it assigns as written by the insert,
  // so while the batch holds new records every update comes.
  bool SkipsUnchangedUpdates() const override { return standIns_.empty() && !insertedGivenKey_; }
  bool SameStoredValue(const Variant& value, const Variant& stored, const ColumnInfo& column) override {
    return real_->SameStoredValue(value, stored, column);
  }
  Variant StoredForm(Variant value, const ColumnInfo& column) override {
    return real_->StoredForm(std::move(value), column);
  }

 private:
  struct Record {
    std::vector<Variant> values;    // as it stands in the batch
    std::vector<Variant> original;  // as read, where a change replaced a value KeepsRead()
    std::vector<bool> assigned;     // columns written in the batch (empty until the first write)
    std::vector<bool> changedColumns;  // (read records) columns whose value changed (likewise)
    bool inserted = false;
    bool changed = false;
  };

  // Moves what changed out of the records into inserts_ and updates_ (once a batch).
  void TakeWrites();
  // Whether the value read of `column` is kept when a change replaces it: the writes find
  // their record by the key and check the comparable columns, a dry run shows what was read.
  bool KeepsRead(std::size_t column) const;
  int ColumnIndex(const std::string& name) const;
  const std::vector<int>& ColumnIndexes(const std::vector<std::string>& names);
  std::string KeyOf(std::span<const Variant> keyValues) const;
  std::string KeyOfRecord(const Record& r) const;

  std::shared_ptr<Engine> real_;
  std::string table_;
  std::string codeColumn_;
  std::vector<ColumnInfo> columns_;
  std::shared_ptr<const ColumnLayout> layout_;
  std::vector<std::string> keyColumns_;
  std::vector<int> keyIndex_;
  std::vector<Record> records_;
  std::unordered_map<std::string, std::vector<std::size_t>> byCode_;
  std::unordered_map<std::string, std::size_t> byKey_;
  // Codes of the records inserted in the batch, by their form without case and trailing
  // blanks.
  std::unordered_map<std::string, std::vector<std::string>> insertedCodes_;
  // The column indexes of the last write's column list (every write of a batch has the same).
  std::vector<std::string> lastNames_;
  std::vector<int> lastIndexes_;
  std::vector<std::size_t> standIns_;  // records inserted in the batch, by stand-in key
  bool insertedGivenKey_ = false;      // a record inserted in the batch with its own key
  std::string currentCode_;
  bool simulating_ = false;
  std::vector<BatchWrite> inserts_;
  std::vector<BatchWrite> updates_;
  bool writesTaken_ = false;
  std::vector<std::string> rowByRow_;
};

// The codes (as text) of the rows of `table` (a table or view) that a lookup by code,
// "codeColumn = 'code'", might not find as the one row of that code: codes the table
// gives more than once as the database compares them (letter case, trailing blanks),
// and on SQLite codes kept as something else than a text (a BLOB, a number). One query.
std::unordered_set<std::string> CodesNotFoundOnce(Connection& connection, const std::string& table,
                                                  const std::string& codeColumn);

}  // namespace vz::ado
