/*
 * Runs SQL over an ODBC connection for the ADO layer. OpenOdbcEngine plans the connection string,
 * connects, and builds an OdbcEngine, which takes its dialect from the DBMS name and reads the
 * driver's limits on active statements and batches. Execute splits text into statements when
 * batches are off and runs each through RunOne. Collect then turns the first result with columns
 * into an OdbcCursor registered in cursors_. On drivers allowing one active statement, queries
 * issued while a cursor streams go to reader connections; otherwise open cursors spill first.
 * Cancel and Sever reach running work through atomics and mutex-guarded fields.
 */
#include "platform/ado/odbc_engine.h"

#include "platform/ado/odbc_api.h"
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/ado/odbc_connection_string.h"
#include "platform/ado/odbc_engine_impl.h"
#include "platform/ado/odbc_statement_split.h"
#include "platform/ado/odbc_text.h"
#include "platform/ado/literals.h"
#include "platform/basic/error.h"
#include "platform/basic/os.h"

namespace vz::ado {
namespace odbc {

// Declared ahead because the engine's methods open reader and cancel connections with it; it is
// defined near the end.
SQLHDBC Connect(const std::shared_ptr<EnvHandle>& env, const OdbcPlan& plan, std::vector<os::OpenSocket>* sockets);

namespace {

// Counts the cancel threads started by Cancel that have not yet finished; OdbcCancelsInFlight
// reads it.
std::atomic<int> g_cancelsInFlight{0};

// Runs `sql` on `connection` and returns the first column of its first row as a number
// (0 when it gives none); raises the statement's error.
int64_t FirstNumber(OdbcEngine& engine, SQLHDBC connection, const std::string& sql) {
  SQLHSTMT raw = SQL_NULL_HSTMT;
  engine.Check(SQLAllocHandle(SQL_HANDLE_STMT, connection, &raw), SQL_HANDLE_DBC, connection);
  // Owning the handle frees the statement on every exit, including the throw from Raise.
  StmtHandle st(raw);
  WString w = Widen(sql);
  const SQLRETURN rc = SQLExecDirectW(raw, w.data(), static_cast<SQLINTEGER>(w.size()));
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) engine.Raise(SQL_HANDLE_STMT, raw);
  SQLBIGINT n = 0;
  SQLLEN ind = 0;
  // No row, a failed fetch or read, or a NULL value all give 0.
  if (rc != SQL_NO_DATA && SQL_SUCCEEDED(SQLFetch(raw)) &&
      SQL_SUCCEEDED(SQLGetData(raw, 1, SQL_C_SBIGINT, &n, 0, &ind)) && ind != SQL_NULL_DATA)
    return n;
  return 0;
}

}  // namespace

OdbcEngine::OdbcEngine(std::shared_ptr<EnvHandle> env, SQLHDBC dbc, OdbcPlan plan, int maxActive,
                       int failAutocommitRestores, int failRollbacks, std::vector<os::OpenSocket> sockets)
    : env_(std::move(env)), dbc_(dbc), plan_(std::move(plan)), sockets_(std::move(sockets)), password_(plan_.password) {
  failAutocommitRestores_ = failAutocommitRestores;
  failRollbacks_ = failRollbacks;
  dbmsName_ = InfoText(SQL_DBMS_NAME);
  // The dialect comes from substrings of the DBMS name, tested in this order. A name matching none
  // of them is Other.
  const std::string lower = Lower(dbmsName_);
  if (lower.find("sqlite") != std::string::npos) {
    dialect_ = Dialect::SQLite;
  } else if (lower.find("postgres") != std::string::npos) {
    dialect_ = Dialect::PostgreSQL;
  } else if (lower.find("sql server") != std::string::npos) {
    dialect_ = Dialect::SqlServer;
  } else if (lower.find("oracle") != std::string::npos) {
    dialect_ = Dialect::Oracle;
  } else {
    dialect_ = Dialect::Other;
  }
  SQLUSMALLINT active = 0;
  SQLSMALLINT len = 0;
  // A non-negative option overrides what the driver reports. When the driver query also fails,
  // maxActive_ keeps its prior value.
  if (maxActive >= 0) {
    maxActive_ = maxActive;
  } else if (SQL_SUCCEEDED(SQLGetInfoW(dbc_, SQL_MAX_CONCURRENT_ACTIVITIES, &active, sizeof active, &len))) {
    maxActive_ = active;
  }
  SQLUINTEGER batch = 0;
  // Batches count as supported when the driver reports explicit row-count or select batches.
  if (SQL_SUCCEEDED(SQLGetInfoW(dbc_, SQL_BATCH_SUPPORT, &batch, sizeof batch, &len)))
    batches_ = (batch & (SQL_BS_ROW_COUNT_EXPLICIT | SQL_BS_SELECT_EXPLICIT)) != 0;
  // PostgreSQL runs a batch as one transaction: a failing statement would undo the ones
  // before it, which SQL Server keeps. SQLite and Oracle take one statement at a time.
  if (dialect_ != Dialect::SqlServer && dialect_ != Dialect::Other) batches_ = false;
  const std::string quote = InfoText(SQL_IDENTIFIER_QUOTE_CHAR);
  // ODBC reports a blank when identifiers cannot be quoted. In that case, and when nothing is
  // reported, a double quote is used.
  quote_ = quote.empty() || quote == " " ? std::string("\"") : quote.substr(0, 1);
}

OdbcEngine::~OdbcEngine() {
  // This is a copy, because Abandon reaches Forget, which erases from cursors_.
  const std::vector<OdbcCursor*> open = cursors_;
  for (OdbcCursor* c : open) c->Abandon();
  // An open transaction is rolled back explicitly, and autocommit is switched back on, before the
  // link is closed.
  if (inTransaction_) {
    SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
    SQLSetConnectAttrW(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  }
  {
    // The descriptors go back to the system with the connections: Sever must not reach them.
    std::lock_guard<std::mutex> lock(socketsMutex_);
    sockets_.clear();
  }
  // Reader connections are closed before the engine's own connection.
  for (const Reader& r : readers_) {
    SQLDisconnect(r.dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, r.dbc);
  }
  SQLDisconnect(dbc_);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  // The connection string holds the password, so it is overwritten before the memory is freed.
  std::fill(plan_.odbcString.begin(), plan_.odbcString.end(), '\0');
}

std::unique_ptr<Cursor> OdbcEngine::Execute(const std::string& sql, int64_t* affected) {
  if (affected) *affected = 0;
  warnings_.clear();
  RequireAutocommit();
  // A query is sent to a reader connection when the engine's own connection has a streaming
  // cursor. Such a query runs alone, without splitting or spilling.
  const SQLHDBC connection = ConnectionFor(sql);
  if (connection != dbc_) return RunOne(sql, affected, connection);
  // On a one-active-statement driver, cursors on the engine's connection spill their rows so this
  // statement can run.
  Quiesce();
  if (!batches_) {
    // Without batches the text is cut into statements that run one by one. Empty text gives no
    // cursor and 0 affected.
    std::vector<std::string> pieces = SplitStatements(sql, dialect_);
    if (pieces.empty()) return nullptr;
    // Oracle takes this path even for a single statement, running the split piece instead of the
    // raw text.
    if (pieces.size() > 1 || dialect_ == Dialect::Oracle) {
      std::unique_ptr<Cursor> last;
      int64_t total = 0;
      for (const std::string& piece : pieces) {
        // Only the last piece's cursor is returned; the previous cursor is dropped before the next
        // piece runs.
        last.reset();
        int64_t n = 0;
        try {
          last = RunOne(piece, &n);
        } catch (...) {
          // On failure, affected holds the rows of the pieces that ran. Example: pieces touching 2
          // and 5 rows followed by a failing third leave 7.
          if (affected) *affected = total;
          throw;
        }
        total += n;
      }
      if (affected) *affected = total;
      return last;
    }
  }
  std::unique_ptr<Cursor> cursor = RunOne(sql, affected);
  // On a one-active-statement driver, a session setting is recorded so ConnectionFor can replay it
  // on reader connections.
  if (maxActive_ == 1 && IsSessionSetting(sql)) settings_.push_back(sql);
  return cursor;
}

bool OdbcEngine::Streaming(SQLHDBC connection) const {
  for (const OdbcCursor* c : cursors_)
    if (c->Connection() == connection && c->Active()) return true;
  return false;
}

SQLHDBC OdbcEngine::ConnectionFor(const std::string& sql) {
  // Readers serve only queries, only outside a transaction, only on drivers with one active
  // statement, and only while the own connection has a streaming cursor. Inside a transaction
  // every statement stays on the connection that holds it.
  if (maxActive_ != 1 || inTransaction_ || !Streaming(dbc_) || !IsQuery(sql)) return dbc_;
  Reader* reader = nullptr;
  // An idle reader is reused before a new one is opened.
  for (Reader& r : readers_)
    if (!Streaming(r.dbc)) {
      reader = &r;
      break;
    }
  if (!reader) {
    if (readers_.size() >= kMaxReaders) return dbc_;  // the open cursors spill instead
    std::vector<os::OpenSocket> sockets;
    // The new reader starts with no settings replayed. Its sockets join sockets_ so that Sever
    // cuts them as well.
    readers_.push_back(Reader{Connect(env_, plan_, &sockets), 0});
    reader = &readers_.back();
    {
      std::lock_guard<std::mutex> lock(socketsMutex_);
      sockets_.insert(sockets_.end(), sockets.begin(), sockets.end());
    }
    // own is false, so the reader's PostgreSQL backend pid does not replace the engine's, which
    // Cancel and SessionKey use.
    PrepareSession(reader->dbc, false);
  }
  // settingsRun counts the recorded settings already run on this reader, so each setting runs once
  // per reader, in order.
  for (; reader->settingsRun < settings_.size(); ++reader->settingsRun)
    RunOne(settings_[reader->settingsRun], nullptr, reader->dbc);
  return reader->dbc;
}

void OdbcEngine::BeginTrans() {
  // Nested transactions are refused.
  if (inTransaction_) throw MakePlainError(err::kUnspecified, "25000", "Only one transaction can be active on this session.");
  RequireAutocommit();
  // Open cursors spill before autocommit goes off, so their statements no longer hold the
  // connection.
  Quiesce();
  Check(SQLSetConnectAttrW(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
        SQL_HANDLE_DBC, dbc_);
  inTransaction_ = true;
}

void OdbcEngine::Raise(SQLSMALLINT type, SQLHANDLE h) const {
  const std::vector<DiagRecord> recs = ReadDiag(type, h);
  std::size_t first = 0;
  while (first < recs.size() && recs[first].state.rfind("01", 0) == 0) ++first;
  ErrorInfo info;
  info.source = kSource;
  if (first >= recs.size()) {
    info.number = err::kUnspecified;
    info.sqlState = "HY000";
    info.description = "The ODBC driver reported an error without a description.";
  } else {
    info.sqlState = recs[first].state;
    info.nativeError = recs[first].native;
    info.number = OdbcErrorNumber(recs[first].state, recs[first].native, recs[first].message, dialect_);
    info.description = DescribeDiag(recs, first);
  }
  // Every description is scrubbed, including the fallback text.
  info.description = Scrub(info.description, password_);
  throw Error(std::move(info));
}

void OdbcEngine::PrepareSession(SQLHDBC connection, bool own) {
  if (dialect_ == Dialect::PostgreSQL) {
    // One query reads the backend pid and sets the session options. The false argument to
    // set_config makes them last for the session, not just the transaction.
    const int64_t pid = FirstNumber(*this, connection,
                                    "SELECT pg_backend_pid(), set_config('standard_conforming_strings', 'on', false), "
                                    "set_config('tcp_keepalives_idle', '30', false), "
                                    "set_config('tcp_keepalives_interval', '10', false), "
                                    "set_config('tcp_keepalives_count', '6', false)");
    // Only the engine's own connection stores its pid, since Cancel and SessionKey target that
    // backend.
    if (own) backendPid_.store(pid);
    return;
  }
  const std::string dbms = Lower(dbmsName_);
  // For MySQL and MariaDB, NO_BACKSLASH_ESCAPES is appended to the session's mode, so a backslash
  // in a literal is an ordinary character.
  if (dbms.find("mysql") != std::string::npos || dbms.find("mariadb") != std::string::npos)
    FirstNumber(*this, connection, "SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')");
}

void OdbcEngine::Cancel() {
  // The flag is set for every dialect, before any request reaches the server.
  cancelled_.store(true);
  if (dialect_ == Dialect::PostgreSQL) {
    const int64_t pid = backendPid_.load();
    // Without a known backend pid, there is nothing to cancel on the server.
    if (pid <= 0) return;
    // The cancel connects anew using a copy of the plan with a 5-second login timeout. It runs on
    // a detached thread, so Cancel returns at once.
    OdbcPlan plan = plan_;
    plan.loginTimeout = 5;
    ++g_cancelsInFlight;
    // The thread holds its own env reference and plan copy, not the engine, so it can outlive the
    // engine. Its copies of the string and password are wiped at the end.
    std::thread([env = env_, plan = std::move(plan), pid]() mutable {
      SQLHDBC dbc = SQL_NULL_HDBC;
      try {
        dbc = Connect(env, plan, nullptr);
        SQLHSTMT st = SQL_NULL_HSTMT;
        if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st))) {
          WString w = Widen("SELECT pg_cancel_backend(" + std::to_string(pid) + ")");
          SQLExecDirectW(st, w.data(), static_cast<SQLINTEGER>(w.size()));
          SQLFreeHandle(SQL_HANDLE_STMT, st);
        }
      } catch (const Error&) {
        // The server cannot be reached either: the watchdog severs the link.
      }
      if (dbc) {
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
      }
      std::fill(plan.odbcString.begin(), plan.odbcString.end(), '\0');
      std::fill(plan.password.begin(), plan.password.end(), '\0');
      --g_cancelsInFlight;
    }).detach();
    return;
  }
  std::lock_guard<std::mutex> lock(busyMutex_);
  // Other dialects cancel busy_, the statement marked busy, which is read under busyMutex_.
  if (busy_) SQLCancel(busy_);
}

void OdbcEngine::Sever() {
  cancelled_.store(true);
  std::lock_guard<std::mutex> lock(socketsMutex_);
  // The mutex keeps the destructor from clearing sockets_ while they are being shut down.
  for (const os::OpenSocket& s : sockets_) os::ShutDownSocket(s);
}

int OdbcEngine::CancelsInFlight() { return g_cancelsInFlight.load(); }

std::string OdbcEngine::SessionKey() const {
  const int64_t pid = backendPid_.load();
  // Empty for other dialects, or when no pid is known.
  return dialect_ == Dialect::PostgreSQL && pid > 0 ? std::to_string(pid) : std::string();
}

void OdbcEngine::EndSession(const std::string& key) {
  // The key is spliced into SQL, so anything but a non-empty string of digits is ignored.
  if (dialect_ != Dialect::PostgreSQL || key.empty() || key.find_first_not_of("0123456789") != std::string::npos) return;
  try {
    // PostgreSQL 14 and later wait for the process to end (up to 5 s).
    FirstNumber(*this, dbc_, "SELECT CASE WHEN pg_terminate_backend(" + key + ", 5000) THEN 1 ELSE 0 END");
  } catch (const Error&) {
    // When the two-argument form fails, the one-argument form is tried, and its error propagates.
    FirstNumber(*this, dbc_, "SELECT CASE WHEN pg_terminate_backend(" + key + ") THEN 1 ELSE 0 END");
  }
}

// Removes every occurrence of the cursor from the list; a cursor that is not registered changes
// nothing.
void OdbcEngine::Forget(OdbcCursor* c) { cursors_.erase(std::remove(cursors_.begin(), cursors_.end(), c), cursors_.end()); }

std::string OdbcEngine::InfoText(SQLUSMALLINT what) const {
  SQLWCHAR buf[256] = {0};
  SQLSMALLINT len = 0;
  // The buffer size is given in bytes. A failed query gives an empty string.
  if (!SQL_SUCCEEDED(SQLGetInfoW(dbc_, what, buf, sizeof buf, &len))) return "";
  return NarrowZ(buf);
}

void OdbcEngine::NoteWarnings(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h) {
  // Only SQL_SUCCESS_WITH_INFO carries warnings. Each record becomes an entry with number 0 and a
  // scrubbed message.
  if (rc != SQL_SUCCESS_WITH_INFO) return;
  for (const DiagRecord& r : ReadDiag(type, h)) {
    ErrorInfo info;
    info.number = 0;
    info.description = Scrub(r.message, password_);
    info.source = kSource;
    info.sqlState = r.state;
    info.nativeError = r.native;
    warnings_.push_back(std::move(info));
  }
}

bool OdbcEngine::IsLockWait(SQLSMALLINT type, SQLHANDLE h) {
  const std::vector<DiagRecord> recs = ReadDiag(type, h);
  // Only the SQLite primary code of the first record counts; no records means no lock wait.
  const int code = recs.empty() ? 0 : recs.front().native & 0xff;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

void OdbcEngine::Quiesce() {
  if (maxActive_ != 1) return;
  // This is a copy, because Spill ends in Finish, which removes the cursor from cursors_. Cursors
  // on reader connections keep streaming.
  std::vector<OdbcCursor*> open = cursors_;
  for (OdbcCursor* c : open)
    if (c->Connection() == dbc_) c->Spill();
}

StmtHandle OdbcEngine::NewStatement(SQLHDBC connection) {
  if (!connection) connection = dbc_;
  // PostgreSQL gets its timeout as the session's statement_timeout. Other dialects get the
  // statement's query-timeout attribute, which is left unset when commandTimeout_ is negative.
  if (dialect_ == Dialect::PostgreSQL) KeepSessionTimeout(connection);
  SQLHSTMT st = SQL_NULL_HSTMT;
  Check(SQLAllocHandle(SQL_HANDLE_STMT, connection, &st), SQL_HANDLE_DBC, connection);
  StmtHandle h(st);
  if (commandTimeout_ >= 0 && dialect_ != Dialect::PostgreSQL)
    SQLSetStmtAttrW(st, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(commandTimeout_)), 0);
  return h;
}

void OdbcEngine::KeepSessionTimeout(SQLHDBC connection) {
  // The last timeout set on each connection is cached, starting at -1, so the SET runs only when
  // commandTimeout_ changes. A commandTimeout_ of -1 matches a fresh entry and sends nothing.
  // Example: 30 seconds sends "SET statement_timeout = 30000".
  auto [it, fresh] = sessionTimeouts_.try_emplace(connection, -1);
  if (it->second == commandTimeout_) return;
  SQLHSTMT st = SQL_NULL_HSTMT;
  Check(SQLAllocHandle(SQL_HANDLE_STMT, connection, &st), SQL_HANDLE_DBC, connection);
  StmtHandle h(st);
  WString w = Widen("SET statement_timeout = " + std::to_string(static_cast<int64_t>(commandTimeout_) * 1000));
  BusyScope busy(*this, st);
  const SQLRETURN rc = SQLExecDirectW(st, w.data(), static_cast<SQLINTEGER>(w.size()));
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) Raise(SQL_HANDLE_STMT, st);
  // The cache is updated only after the SET succeeds, so a failed SET is tried again on the next
  // statement.
  it->second = commandTimeout_;
}

void OdbcEngine::EndTransaction(SQLSMALLINT how) {
  if (!inTransaction_) throw MakePlainError(err::kUnspecified, "25000", "No transaction is active.");
  // Open cursors on the own connection spill first, so no statement is active there when the
  // transaction ends.
  Quiesce();
  // A rollback also undoes a statement_timeout set inside the transaction: set it again.
  if (how == SQL_ROLLBACK) sessionTimeouts_.erase(dbc_);
  SQLRETURN rc = SQL_ERROR;
  // While failRollbacks_ is positive, no rollback is sent: the count drops and rc stays SQL_ERROR,
  // which takes the failure path.
  if (how == SQL_ROLLBACK && failRollbacks_ > 0) {
    --failRollbacks_;
  } else {
    rc = WhileLocked(SQL_HANDLE_DBC, dbc_, [&] { return SQLEndTran(SQL_HANDLE_DBC, dbc_, how); });
  }
  if (!SQL_SUCCEEDED(rc)) {
    // A failed rollback leaves no active transaction but one owed, which RestoreAutocommit retries
    // before anything else, and autocommitLost_ is set. A failed commit leaves inTransaction_
    // true.
    if (how == SQL_ROLLBACK) {
      inTransaction_ = false;
      rollbackOwed_ = true;
      autocommitLost_ = true;
    }
    Raise(SQL_HANDLE_DBC, dbc_);
  }
  inTransaction_ = false;
  RestoreAutocommit();
}

void OdbcEngine::RestoreAutocommit() {
  // An owed rollback must succeed before autocommit is restored. On failure it stays owed, and the
  // error says nothing runs until it is done.
  if (rollbackOwed_) {
    SQLRETURN rc = SQL_ERROR;
    if (failRollbacks_ > 0) {
      --failRollbacks_;
    } else {
      rc = WhileLocked(SQL_HANDLE_DBC, dbc_, [&] { return SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK); });
    }
    if (!SQL_SUCCEEDED(rc)) {
      std::string why;
      for (const DiagRecord& r : ReadDiag(SQL_HANDLE_DBC, dbc_)) why += " " + r.message;
      throw MakePlainError(err::kUnspecified, "HY000",
                           "A transaction on the connection could not be undone; nothing more runs on it until it "
                           "is." + Scrub(why, password_));
    }
    rollbackOwed_ = false;
  }
  SQLRETURN rc = SQL_ERROR;
  // failAutocommitRestores_ counts down like failRollbacks_, forcing the failure path while it is
  // positive.
  if (failAutocommitRestores_ > 0) {
    --failAutocommitRestores_;
  } else {
    rc = SQLSetConnectAttrW(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  }
  // autocommitLost_ is cleared on success and set on failure, so a later call can recover.
  autocommitLost_ = !SQL_SUCCEEDED(rc);
  if (!autocommitLost_) return;
  // Statements would now run in a transaction that nobody commits: refuse them instead.
  std::string why;
  for (const DiagRecord& r : ReadDiag(SQL_HANDLE_DBC, dbc_)) why += " " + r.message;
  throw MakePlainError(err::kUnspecified, "HY000",
                       "The connection could not return to autocommit mode after a transaction; nothing more runs "
                       "on it until it does." + Scrub(why, password_));
}

std::unique_ptr<Cursor> OdbcEngine::Collect(StmtHandle st, SQLRETURN rc, int64_t* affected, SQLHDBC connection) {
  int64_t total = 0;
  // Walks the statement's results in order. Example: a batch that inserts 2 rows, updates none,
  // then selects returns the select's cursor with affected 2.
  for (;;) {
    if (rc == SQL_NO_DATA) {
      // A searched UPDATE or DELETE that touched no row.
    } else {
      SQLSMALLINT ncols = 0;
      Check(SQLNumResultCols(st.get(), &ncols), SQL_HANDLE_STMT, st.get());
      if (ncols > 0) {
        // The first result with columns becomes the cursor. Any results after it stay on the
        // statement the cursor holds.
        if (affected) *affected = total;
        return MakeCursor(std::move(st), ncols, connection);
      }
      SQLLEN count = -1;
      // Counts of zero or below, and drivers that report none, add nothing.
      if (SQL_SUCCEEDED(SQLRowCount(st.get(), &count)) && count > 0) total += count;
    }
    // Without batches the text is one statement, so its first result is the only one read.
    if (!batches_) break;
    {
      BusyScope busy(*this, st.get());
      rc = SQLMoreResults(st.get());
    }
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) {
      // affected holds the rows counted before the failing result.
      if (affected) *affected = total;
      Raise(SQL_HANDLE_STMT, st.get());
    }
    NoteWarnings(rc, SQL_HANDLE_STMT, st.get());
  }
  if (affected) *affected = total;
  return nullptr;
}

std::unique_ptr<Cursor> OdbcEngine::RunOne(const std::string& sql, int64_t* affected, SQLHDBC connection) {
  if (affected) *affected = 0;
  if (!connection) connection = dbc_;
  // If the literals cannot be lifted, the text runs as it is below.
  if (dialect_ == Dialect::SQLite && BeyondUcs2(sql)) {
    // The driver manager hands an ANSI driver the text through a UCS-2 conversion, which
    // garbles the whole statement at a character beyond U+FFFF; as parameters, such
    // literals reach the driver intact.
    std::string shape;
    std::vector<Variant> params;
    if (LiftLiterals(sql, shape, params)) return RunBound(shape, params, affected, connection, true);
  }
  StmtHandle st = NewStatement(connection);
  WString w = Widen(sql);
  const SQLRETURN rc = WhileLocked(SQL_HANDLE_STMT, st.get(), [&] {
    return SQLExecDirectW(st.get(), w.data(), static_cast<SQLINTEGER>(w.size()));
  });
  // SQL_NO_DATA is not an error; Collect treats it as a statement that touched no row.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) Raise(SQL_HANDLE_STMT, st.get());
  NoteWarnings(rc, SQL_HANDLE_STMT, st.get());
  return Collect(std::move(st), rc, affected, connection);
}

std::string OdbcEngine::ColumnText(SQLHSTMT st, SQLUSMALLINT col, SQLUSMALLINT field) {
  SQLWCHAR buf[512] = {0};
  SQLSMALLINT len = 0;
  // Any failure gives an empty text.
  if (!SQL_SUCCEEDED(SQLColAttributeW(st, col, field, buf, sizeof buf, &len, nullptr))) return "";
  return NarrowZ(buf);
}

// Describes each column, chooses how its values are read with PlanColumn, and registers the cursor
// in cursors_ so Quiesce, Streaming and the destructor can reach it.
std::unique_ptr<Cursor> OdbcEngine::MakeCursor(StmtHandle st, SQLSMALLINT ncols, SQLHDBC connection, bool baseNames) {
  std::vector<ColumnInfo> columns(static_cast<std::size_t>(ncols));
  std::vector<ColumnPlan> plans(static_cast<std::size_t>(ncols));
  for (SQLSMALLINT i = 0; i < ncols; ++i) {
    const auto col = static_cast<SQLUSMALLINT>(i + 1);
    SQLWCHAR name[512] = {0};
    SQLSMALLINT nameLen = 0, sqlType = 0, decimals = 0;
    SQLULEN size = 0;
    // Nullability is not asked for: a driver may look it up in its catalog.
    Check(SQLDescribeColW(st.get(), col, name, static_cast<SQLSMALLINT>(std::size(name)), &nameLen, &sqlType, &size,
                          &decimals, nullptr),
          SQL_HANDLE_STMT, st.get());
    ColumnInfo& c = columns[static_cast<std::size_t>(i)];
    c.name = NarrowZ(name);
    const std::string typeName = ColumnText(st.get(), col, SQL_DESC_TYPE_NAME);
    plans[static_cast<std::size_t>(i)] = PlanColumn(sqlType, typeName, decimals, dialect_);
    c.type = plans[static_cast<std::size_t>(i)].adoType;
    c.definedSize = static_cast<int64_t>(size);
    // Base table and column are asked for only when baseNames is set. A base column the driver
    // leaves empty falls back to the column's name.
    if (baseNames) c.baseTable = ColumnText(st.get(), col, SQL_DESC_BASE_TABLE_NAME);
    if (!c.baseTable.empty()) {
      c.baseColumn = ColumnText(st.get(), col, SQL_DESC_BASE_COLUMN_NAME);
      if (c.baseColumn.empty()) c.baseColumn = c.name;
    }
  }
  auto cursor = std::make_unique<OdbcCursor>(this, connection, std::move(st), std::move(columns), std::move(plans));
  cursors_.push_back(cursor.get());
  return cursor;
}


// Connects with the plan; the driver manager converts for ANSI drivers in the encoding of
// the locale current when the connection handle is made, so that is UTF-8 for a moment.
// `sockets`, when given, gets the sockets the connection opened (for Sever): such
// connections are made one at a time, so the sockets new after the connect are this
// connection's (a cancel's connection of its own, made meanwhile on another thread, may
// be counted in: cutting it too does no harm).
SQLHDBC Connect(const std::shared_ptr<EnvHandle>& env, const OdbcPlan& plan, std::vector<os::OpenSocket>* sockets) {
  static std::mutex connecting;
  // Only connections whose sockets are wanted are serialised, so each before/after socket list
  // covers a single connect.
  std::unique_lock<std::mutex> oneAtATime(connecting, std::defer_lock);
  if (sockets) oneAtATime.lock();
  const std::vector<os::OpenSocket> before = sockets ? os::OpenSockets() : std::vector<os::OpenSocket>();
  SQLHDBC dbc = SQL_NULL_HDBC;
  const std::function<void()> restoreLocale = os::UseUtf8CharacterLocale();
  const SQLRETURN arc = SQLAllocHandle(SQL_HANDLE_DBC, env->h, &dbc);
  if (restoreLocale) restoreLocale();
  if (!SQL_SUCCEEDED(arc)) throw MakePlainError(err::kUnspecified, "HY001", "No se pudo crear la conexión ODBC");
  // A negative login timeout leaves the driver's default in place.
  if (plan.loginTimeout >= 0)
    SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(plan.loginTimeout)), 0);
  WString w = Widen(plan.odbcString);
  const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, w.data(), static_cast<SQLSMALLINT>(w.size()), nullptr, 0, nullptr,
                                         SQL_DRIVER_NOPROMPT);
  // The wide copy of the string holds the password, so it is zeroed once the connect returns.
  std::fill(w.begin(), w.end(), SQLWCHAR(0));
  if (!SQL_SUCCEEDED(rc)) {
    // Diagnostics are read before the handle is freed, because they live on it.
    const std::vector<DiagRecord> recs = ReadDiag(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    std::size_t first = 0;
    while (first < recs.size() && recs[first].state.rfind("01", 0) == 0) ++first;
    ErrorInfo info;
    info.source = kSource;
    if (first < recs.size()) {
      info.sqlState = recs[first].state;
      info.nativeError = recs[first].native;
      // The dialect is not known before connecting, so only SQLSTATE mapping and SQLite messages
      // apply.
      info.number = OdbcErrorNumber(recs[first].state, recs[first].native, recs[first].message, Dialect::Other);
      info.description = DescribeDiag(recs, first);
    } else {
      info.sqlState = "08001";
      info.number = err::kUnspecified;
      info.description = "No se pudo conectar con el origen de datos ODBC";
    }
    info.description = Scrub(info.description, plan.password);
    throw Error(std::move(info));
  }
  if (sockets) {
    for (const os::OpenSocket& s : os::OpenSockets())
      if (std::find(before.begin(), before.end(), s) == before.end()) sockets->push_back(s);
  }
  return dbc;
}

}  // namespace odbc

using namespace odbc;

int OdbcCancelsInFlight() { return OdbcEngine::CancelsInFlight(); }

std::shared_ptr<Engine> OpenOdbcEngine(const std::string& connectionString, const std::string& user,
                                       const std::string& password, std::string& catalog) {
  return OpenOdbcEngine(connectionString, user, password, catalog, OdbcEngineOptions{});
}

std::shared_ptr<Engine> OpenOdbcEngine(const std::string& connectionString, const std::string& user,
                                       const std::string& password, std::string& catalog,
                                       const OdbcEngineOptions& options) {
  auto env = SharedEnv();
  // The environment is read through std::getenv; a missing variable gives an empty string.
  OdbcPlan plan = PlanOdbcConnection(connectionString, user, password, ListOdbcInstalled(), [](const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return std::string(v ? v : "");
  });
  // A non-negative option overrides the plan's login timeout.
  if (options.loginTimeout >= 0) plan.loginTimeout = options.loginTimeout;
  std::vector<os::OpenSocket> sockets;
  SQLHDBC dbc = Connect(env, plan, &sockets);
  auto engine = std::make_shared<OdbcEngine>(env, dbc, plan, options.maxActiveStatements, options.failAutocommitRestores,
                                             options.failRollbacks, std::move(sockets));
  // The engine's own session is prepared after construction, which has already set the dialect
  // PrepareSession checks.
  engine->PrepareSession();
  catalog = plan.catalog;
  // When the plan names no database, the connection's current one is asked for.
  if (catalog.empty()) {
    SQLWCHAR buf[512] = {0};
    SQLSMALLINT len = 0;
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_DATABASE_NAME, buf, sizeof buf, &len))) catalog = NarrowZ(buf);
  }
  return engine;
}

}  // namespace vz::ado
