/*
 * Implements the recording engine. Every engine call passes through Record, which appends the
 * call's text to `calls` and uses the new entry's 1-based position to throw the failure planned by
 * FailCall or to arm the warnings planned by WarnAfterCall for the next TakeWarnings. Execute
 * returns no cursor and reports the next queued `affected` count. Tables and Columns build
 * in-memory VectorCursor rowsets from `tables` and `columns`. Row writes always throw error 3251.
 */
#include "support/recording_engine.h"

#include "platform/basic/text.h"

namespace vz::test {

std::shared_ptr<RecordingEngine> RecordingEngine::Attach(ado::Connection& connection,
                                                         const std::string& connectionString, ado::Dialect dialect,
                                                         const std::string& catalog) {
  // The connection and the test share the engine, so the test can keep planning calls and reading
  // `calls` after opening.
  auto engine = std::make_shared<RecordingEngine>(dialect);
  connection.OpenWithEngine(connectionString, engine, catalog);
  return engine;
}

// n counts every recorded call, not only Execute calls. A second plan for the same n replaces the
// first.
void RecordingEngine::FailCall(int n, int32_t number, std::string description, int32_t nativeError) {
  ErrorInfo info;
  info.number = number;
  info.description = std::move(description);
  info.source = "Recording";
  info.nativeError = nativeError;
  failures_[n] = std::move(info);
}

// If the same n also has a planned failure, Record throws first and these warnings are never
// armed.
void RecordingEngine::WarnAfterCall(int n, std::vector<ErrorInfo> warnings) { warningsAfter_[n] = std::move(warnings); }

std::vector<std::string> RecordingEngine::Executed() const {
  std::vector<std::string> out;
  const std::string prefix = "Execute: ";
  for (const std::string& c : calls)
    if (c.rfind(prefix, 0) == 0) out.push_back(c.substr(prefix.size()));
  return out;
}

void RecordingEngine::Record(std::string call) {
  calls.push_back(std::move(call));
  // The first call ever recorded gets n = 1.
  const int n = static_cast<int>(calls.size());
  if (auto f = failures_.find(n); f != failures_.end()) throw Error(f->second);
  // Replaces any warnings not yet taken.
  if (auto w = warningsAfter_.find(n); w != warningsAfter_.end()) pending_ = w->second;
}

std::unique_ptr<ado::Cursor> RecordingEngine::Execute(const std::string& sql, int64_t* rows) {
  // Zeroed first so a planned failure leaves the caller with 0 rows.
  if (rows) *rows = 0;
  // Eight characters are enough for "ROLLBACK"; for example, "  begin tran" becomes "BEGIN TR".
  const std::string start = text::UCase(text::Left(text::Trim(sql), 8));
  // Set before Record, so a BEGIN whose call is planned to fail still leaves the transaction open.
  if (start.rfind("BEGIN", 0) == 0) inTransaction_ = true;
  Record("Execute: " + sql);
  // Cleared only after Record, so a COMMIT or ROLLBACK that fails leaves the transaction open.
  if (start.rfind("COMMIT", 0) == 0 || start.rfind("ROLLBACK", 0) == 0) inTransaction_ = false;
  int64_t n = 0;
  // A failed Execute throws before reaching this point, so it consumes no queued count.
  if (!affected.empty()) {
    n = affected.front();
    affected.pop_front();
  }
  if (rows) *rows = n;
  return nullptr;
}

void RecordingEngine::BeginTrans() {
  // Record comes first, so a planned failure leaves the transaction state unchanged; the same
  // holds for commit and rollback.
  Record("BeginTrans");
  inTransaction_ = true;
}

void RecordingEngine::CommitTrans() {
  Record("CommitTrans");
  inTransaction_ = false;
}

void RecordingEngine::RollbackTrans() {
  Record("RollbackTrans");
  inTransaction_ = false;
}

std::unique_ptr<ado::Cursor> RecordingEngine::Tables() {
  Record("Tables");
  std::vector<ado::ColumnInfo> cols = {{"TABLE_CATALOG", ado::type::kVarWChar, 128, {}, {}},
                                       {"TABLE_SCHEMA", ado::type::kVarWChar, 128, {}, {}},
                                       {"TABLE_NAME", ado::type::kVarWChar, 128, {}, {}},
                                       {"TABLE_TYPE", ado::type::kVarWChar, 32, {}, {}}};
  std::vector<std::vector<Variant>> rows;
  // Catalog and schema are null, and every row's type is "TABLE".
  for (const std::string& t : tables) rows.push_back({Variant::Null(), Variant::Null(), Variant(t), Variant("TABLE")});
  return std::make_unique<ado::VectorCursor>(std::move(cols), std::move(rows));
}

std::unique_ptr<ado::Cursor> RecordingEngine::Columns(const std::string& catalog, const std::string& schema,
                                                      const std::string& table, const std::string& column) {
  // The catalog and schema restrictions are recorded but play no part in matching.
  Record("Columns: " + catalog + "|" + schema + "|" + table + "|" + column);
  std::vector<ado::ColumnInfo> cols = {{"TABLE_CATALOG", ado::type::kVarWChar, 128, {}, {}},
                                       {"TABLE_SCHEMA", ado::type::kVarWChar, 128, {}, {}},
                                       {"TABLE_NAME", ado::type::kVarWChar, 128, {}, {}},
                                       {"COLUMN_NAME", ado::type::kVarWChar, 128, {}, {}}};
  // A blank restriction matches every row; the restriction " orders " matches the table "ORDERS".
  auto matches = [](const std::string& restriction, const std::string& value) {
    return text::Trim(restriction).empty() || text::EqualsNoCase(text::Trim(restriction), text::Trim(value));
  };
  std::vector<std::vector<Variant>> rows;
  for (const auto& [t, c] : columns)
    if (matches(table, t) && matches(column, c))
      rows.push_back({Variant::Null(), Variant::Null(), Variant(t), Variant(c)});
  return std::make_unique<ado::VectorCursor>(std::move(cols), std::move(rows));
}

std::vector<std::string> RecordingEngine::PrimaryKey(const std::string&) { return {}; }

std::vector<Variant> RecordingEngine::InsertRow(ado::RowWrite) {
  // Row writes are not recorded, so they do not advance the call count used by FailCall.
  throw Error(3251, "Object or provider is not capable of performing requested operation.", "Recording");
}

int64_t RecordingEngine::UpdateRow(ado::RowWrite) {
  throw Error(3251, "Object or provider is not capable of performing requested operation.", "Recording");
}

std::vector<ErrorInfo> RecordingEngine::TakeWarnings() {
  std::vector<ErrorInfo> out;
  // Swapping empties pending_, so each set of warnings is handed out once.
  out.swap(pending_);
  return out;
}

}  // namespace vz::test
