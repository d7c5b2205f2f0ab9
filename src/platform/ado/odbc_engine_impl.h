// The ODBC engine's connection object (internal). Its members live in three files:
// odbc_engine.cpp (connecting, running statements, transactions, diagnostics),
// odbc_catalog.cpp (tables, columns, primary keys, name resolution) and odbc_writes.cpp
// (the row writes of updatable recordsets and their bound parameters).
#pragma once

#include "platform/ado/odbc_api.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ado/engine.h"
#include "platform/ado/odbc_connection_string.h"
#include "platform/ado/odbc_cursor.h"
#include "platform/ado/odbc_diagnostics.h"
#include "platform/ado/odbc_handles.h"
#include "platform/basic/os.h"

namespace vz::ado::odbc {

struct TableName {
  std::string catalog;
  std::string schema;
  std::string name;
  bool found = false;
};

class OdbcEngine : public Engine {
 public:
  // `plan` opened `dbc` over `sockets` (for Sever); reading connections are opened with it too.
  OdbcEngine(std::shared_ptr<EnvHandle> env, SQLHDBC dbc, OdbcPlan plan, int maxActive, int failAutocommitRestores = 0,
             int failRollbacks = 0, std::vector<os::OpenSocket> sockets = {});
  ~OdbcEngine() override;

  // What the session sets for itself once connected (PrepareSession): on PostgreSQL a
  // backslash in a literal is an ordinary character (standard_conforming_strings), the
  // server probes a silent client with TCP keep-alives (a client that vanished is dropped,
  // with its session's locks, within about two minutes) and the session's server process
  // is noted for Cancel; on MySQL and MariaDB a backslash is ordinary too
  // (NO_BACKSLASH_ESCAPES). Nothing of the database's own settings changes.
  void PrepareSession() { PrepareSession(dbc_, true); }

  Dialect SqlDialect() const override { return dialect_; }
  std::string DbmsName() const override { return dbmsName_; }

  std::unique_ptr<Cursor> Execute(const std::string& sql, int64_t* affected) override;

  void BeginTrans() override;
  void CommitTrans() override { EndTransaction(SQL_COMMIT); }
  void RollbackTrans() override { EndTransaction(SQL_ROLLBACK); }
  bool InTransaction() const override { return inTransaction_; }

  void SetCommandTimeout(int seconds) override { commandTimeout_ = seconds < 0 ? 0 : seconds; }

  // Cancel: on PostgreSQL the server is asked, over a connection of its own made on
  // another thread, to cancel what the session's process runs (the driver's own cancel
  // waits on the network, where a stalled link would hold it); elsewhere SQLCancel on the
  // statement in hand. A SQLite lock wait (the engine's own) stops waiting. Sever shuts
  // the connections' sockets down (where the system lists them: Linux).
  void Cancel() override;
  void Sever() override;
  void ClearCancel() override { cancelled_.store(false); }
  // PostgreSQL: the session's server process (pg_terminate_backend).
  std::string SessionKey() const override;
  void EndSession(const std::string& key) override;
  // Cancels on their own thread that have not ended yet (they end with the process).
  static int CancelsInFlight();

  // Marks the statement in hand while a call runs on it (for Cancel).
  class BusyScope {
   public:
    BusyScope(OdbcEngine& engine, SQLHSTMT st) : engine_(engine) {
      std::lock_guard<std::mutex> lock(engine_.busyMutex_);
      engine_.busy_ = st;
    }
    ~BusyScope() {
      std::lock_guard<std::mutex> lock(engine_.busyMutex_);
      engine_.busy_ = SQL_NULL_HSTMT;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

   private:
    OdbcEngine& engine_;
  };
  void SetMaxValueBytes(int64_t bytes) override { maxValueBytes_ = bytes; }
  int64_t MaxValueBytes() const { return maxValueBytes_; }

  std::unique_ptr<Cursor> Tables() override;
  std::unique_ptr<Cursor> Columns(const std::string& catalog, const std::string& schema, const std::string& table,
                                  const std::string& column) override;
  std::vector<std::string> PrimaryKey(const std::string& table) override;

  std::vector<Variant> InsertRow(RowWrite row) override;
  int64_t UpdateRow(RowWrite row) override;

  // The batched path (odbc_batch_writes.cpp): statements with parameters, and batched
  // writes as parameter arrays.
  std::unique_ptr<Cursor> ExecuteParams(const std::string& sql, const std::vector<Variant>& params,
                                        int64_t* affected) override;
  void InsertRows(const BatchWrite& write) override;
  std::vector<int64_t> UpdateRows(const BatchWrite& write) override;
  // PostgreSQL: one statement whose parts (WITH) are the inserts and the updates.
  bool WriteBatchAtOnce(const std::vector<BatchWrite>& inserts, const std::vector<BatchWrite>& updates) override;

  std::vector<ErrorInfo> TakeWarnings() override { return std::exchange(warnings_, {}); }

  // Used by the cursors.
  // Raises the handle's diagnostics as a vz::Error (number from the SQLSTATE, password
  // scrubbed).
  [[noreturn]] void Raise(SQLSMALLINT type, SQLHANDLE h) const;

  void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h) const {
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) Raise(type, h);
  }

  void Forget(OdbcCursor* c);
  Dialect CursorDialect() const { return dialect_; }

 private:
  using CatalogRow = std::vector<std::optional<std::string>>;

  std::string InfoText(SQLUSMALLINT what) const;

  static Variant TextOrNull(const std::optional<std::string>& v) { return v ? Variant(*v) : Variant::Null(); }

  // A call that succeeded with information: its messages are the provider's warnings
  // (SQL Server's informational messages keep their message number as native code).
  void NoteWarnings(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h);

  // A text longer than its column, a number out of its column's range or a value over the
  // value limit is refused before the write, on every database (value_limits.h): SQL
  // Server would refuse it too, SQLite would store it.
  void CheckFits(const RowWrite& row);
  void CheckRowsFit(const BatchWrite& write);
  void CheckValuesFit(const std::string& table, const std::vector<std::string>& columns,
                      std::span<const std::vector<Variant>> rows);
  // The ODBC type and size of each column of `table` by its name in capitals, read once;
  // null when the table has no columns (the write itself reports it).
  const std::unordered_map<std::string, std::pair<int, int64_t>>* ColumnLimits(const std::string& table);

  // The SQLite driver is told to give up on a lock at once (its own wait is fixed at
  // connection time); the engine waits for the lock here, up to the command timeout,
  // calling again while SQLite says busy or locked.
  template <typename Call>
  SQLRETURN WhileLocked(SQLSMALLINT type, SQLHANDLE h, Call&& call) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<BusyScope> busy;
    if (type == SQL_HANDLE_STMT) busy.emplace(*this, h);
    for (;;) {
      const SQLRETURN rc = call();
      if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA || dialect_ != Dialect::SQLite) return rc;
      if (cancelled_.load() || !IsLockWait(type, h)) return rc;
      if (commandTimeout_ > 0 && std::chrono::steady_clock::now() - start >= std::chrono::seconds(commandTimeout_)) return rc;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Whether the handle's first diagnostic is SQLite's busy or locked.
  static bool IsLockWait(SQLSMALLINT type, SQLHANDLE h);

  // Frees the engine's own connection for another statement: cursors still reading there
  // spill their rows when the driver allows only one active statement.
  void Quiesce();

  // Reading connections. A driver that allows one active statement per connection (SQL
  // Server without MARS) cannot run a statement while a cursor still streams on the same
  // connection. A query (IsQuery) that comes then, outside a transaction, runs on a
  // reading connection of the engine (opened with the same plan when none is free, at
  // most kMaxReaders), so the streaming cursor keeps streaming: memory stays flat. Other
  // statements, and every statement of a transaction, run on the engine's own connection,
  // whose open cursors spill first. The session settings run on the engine's connection
  // (SET statements) are run on a reading connection before it reads.
  static constexpr std::size_t kMaxReaders = 4;
  struct Reader {
    SQLHDBC dbc = SQL_NULL_HDBC;
    std::size_t settingsRun = 0;
  };
  // The connection `sql` runs on: dbc_, or a reading connection brought up to date.
  SQLHDBC ConnectionFor(const std::string& sql);
  bool Streaming(SQLHDBC connection) const;

  StmtHandle NewStatement(SQLHDBC connection = SQL_NULL_HDBC);
  // See PrepareSession(); `own`: the engine's own connection (its server process is
  // noted), else a reading connection.
  void PrepareSession(SQLHDBC connection, bool own);
  // PostgreSQL: the command timeout is the session's statement_timeout, set when it
  // differs from what the connection has. The driver would set it around each statement
  // whose timeout differs from the last one's, its own catalog queries (no timeout)
  // included: two more round trips for every catalog call.
  void KeepSessionTimeout(SQLHDBC connection);

  // A rollback that fails leaves the transaction's writes in place, where the return to
  // autocommit would commit them: the rollback is then owed, tried again before any other
  // statement runs (RequireAutocommit), and until it is done nothing runs.
  void EndTransaction(SQLSMALLINT how);
  // Does an owed rollback, then switches autocommit back on; raises, and keeps the engine
  // refusing statements (RequireAutocommit), while either fails.
  void RestoreAutocommit();
  void RequireAutocommit() {
    if (autocommitLost_) RestoreAutocommit();
  }

  // After a statement ran: sums the row counts of its results up to the first that has
  // rows, which becomes the cursor.
  std::unique_ptr<Cursor> Collect(StmtHandle st, SQLRETURN rc, int64_t* affected, SQLHDBC connection);

  std::unique_ptr<Cursor> RunOne(const std::string& sql, int64_t* affected, SQLHDBC connection = SQL_NULL_HDBC);

  // Runs `sql` with `params` bound; the cursor names base columns only when asked
  // (`baseNames`, see MakeCursor).
  std::unique_ptr<Cursor> RunBound(const std::string& sql, const std::vector<Variant>& params, int64_t* affected,
                                   SQLHDBC connection = SQL_NULL_HDBC, bool baseNames = false);

  std::string ColumnText(SQLHSTMT st, SQLUSMALLINT col, SQLUSMALLINT field);

  // `baseNames`: the columns name their base table and column, which a driver may look up
  // in its catalog (PostgreSQL's does, in a few round trips for each new statement).
  // Cursors of statements with parameters go without: their readers never update through
  // them.
  std::unique_ptr<Cursor> MakeCursor(StmtHandle st, SQLSMALLINT ncols, SQLHDBC connection, bool baseNames = true);

  // Rows of a catalog function, every column as text (absent when NULL).
  template <typename Call>
  std::vector<CatalogRow> CatalogRows(Call&& call, int wanted);

  // The tables whose name equals `name` ignoring case. Catalog functions compare names as
  // stored (PostgreSQL folds to lower case, Oracle to upper case), so those forms are tried.
  std::vector<TableName> FindTables(const std::string& nameIn);

  TableName Resolve(const std::string& table);

  std::string QuoteName(const std::string& name) const;

  std::string QualifiedName(const TableName& t, const std::string& given) const;

  // Runs `sql` once for every row of `rows` (one value per "?") as one parameter array.
  // False, having run nothing, when the values cannot go as arrays (a column mixes kinds
  // of value: `mixed` gets its index; or the driver refuses arrays: -1); else the rows
  // changed in all, or -1.
  bool RunArray(const std::string& sql, const std::vector<std::vector<Variant>>& rows, const std::vector<int>& types,
                int64_t* affected, int* mixed = nullptr);
  // After a batched write went row by row: a warning (kRowByRowState) that says why.
  void NoteRowByRow(const std::string& mixedColumn);

  // PostgreSQL: a batch's inserts, or its updates, as one statement that reads the rows
  // from one array a column (unnest), so the server parses and plans it once for the whole
  // batch rather than once a row. UnnestOf gives "unnest(CAST(? AS type[]), ...) AS
  // vz_v(c0, ...)" for the values of `write` (`columns` names the column of each value of
  // a row) and adds the arrays to `params`; nothing when a column's values cannot go as
  // one array (the caller then sends parameter arrays).
  std::optional<std::string> UnnestOf(const std::string& table, const std::vector<std::string>& columns,
                                      const BatchWrite& write, std::vector<Variant>& params);
  // The INSERT and the UPDATE of one write, around UnnestOf.
  std::optional<std::string> UnnestedInsert(const BatchWrite& write, const TableName& t, std::vector<Variant>& params);
  std::optional<std::string> UnnestedUpdate(const BatchWrite& write, const TableName& t, std::vector<Variant>& params);

  std::shared_ptr<EnvHandle> env_;
  SQLHDBC dbc_;
  OdbcPlan plan_;
  std::mutex busyMutex_;
  SQLHSTMT busy_ = SQL_NULL_HSTMT;
  std::atomic<bool> cancelled_{false};
  std::atomic<int64_t> backendPid_{0};  // PostgreSQL: the session's server process
  std::mutex socketsMutex_;
  std::vector<os::OpenSocket> sockets_;
  std::string password_;
  std::vector<Reader> readers_;
  std::vector<std::string> settings_;
  std::string dbmsName_;
  Dialect dialect_ = Dialect::Other;
  int maxActive_ = 0;
  bool batches_ = false;
  std::string quote_ = "\"";
  int commandTimeout_ = 30;
  int64_t maxValueBytes_ = 0;
  bool inTransaction_ = false;
  bool autocommitLost_ = false;
  int failAutocommitRestores_ = 0;
  int failRollbacks_ = 0;
  bool rollbackOwed_ = false;
  std::vector<OdbcCursor*> cursors_;
  std::vector<ErrorInfo> warnings_;
  std::unordered_map<std::string, std::vector<std::string>> pkCache_;
  std::unordered_map<SQLHDBC, int> sessionTimeouts_;
  // Tables found by name, so each name is looked up once.
  std::unordered_map<std::string, std::vector<TableName>> foundTables_;
  std::unordered_map<std::string, TableName> tableCache_;
  std::unordered_map<std::string, std::unordered_map<std::string, std::pair<int, int64_t>>> limits_;
  // PostgreSQL: the type of each column ("schema"."type"), by upper-case table and column
  // name, read with the limits.
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> serverTypes_;
};

}  // namespace vz::ado::odbc
