// The ADO-style Connection: opens an engine from the system's connection strings.
//
// Connection strings (keys ignore case and surrounding blanks, "Database =" included; a
// value may be wrapped in double or single quotes, doubled inside, to hold ";"):
// - "...;Server=(sqlite);Database=PATH;..." (any case): the embedded SQLite engine on
//   the file PATH, relative to the current directory. User and password are not used.
// - "Provider=SQLite;Data Source=PATH": the same.
// - Any other SQL Server or Oracle string: the ODBC engine.
// A database file that does not exist is an error naming the file (SQLite itself would
// create an empty one).
// Mode, set before Open, as in ADO: mode::kRead opens for reading only where the engine
// can (SQLite: a read-only open that never writes the file; PostgreSQL: every transaction
// of the session read-only); writes then fail with the permission number. Any other value
// opens for reading and writing.
//
// Every failed call raises vz::Error and leaves its provider errors in Errors(); a call
// that succeeds clears them (an engine may leave warnings there after a success). With
// SetRaiseFaults(true) (unattended runs), a call that failed because the connection was
// lost or the database is full, or that another thread gave up (GiveUpCall), raises
// ConnectionFault instead (faults.h).
//
// Threads: the connection is used by one thread. Another thread (a run's watchdog) may
// only ask CallNow() and GiveUpCall(): which call is in hand since when, and give it up.
// SQL is the system's SQL Server text; the connection rewrites it for engines that speak
// another dialect (see dialect.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/ado/engine.h"
#include "platform/ado/errors.h"
#include "platform/ado/faults.h"
#include "platform/ado/value_limits.h"
#include "platform/basic/variant.h"

namespace vz::ado {

class Recordset;

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // REQUIRES: closed. `user` and `password` override the string's when not empty.
  void Open(const std::string& connectionString, const std::string& user = "",
            const std::string& password = "", int options = -1);
  void Close();
  int State() const;
  // For tests: opens on an engine the caller made (a recording engine, say), as Open
  // would on the engine that `connectionString` selects. REQUIRES: closed.
  void OpenWithEngine(const std::string& connectionString, std::shared_ptr<Engine> engine,
                      const std::string& catalog = "");

  // The string as given to Open.
  const std::string& ConnectionString() const { return connectionString_; }
  void SetConnectionString(const std::string& s) { connectionString_ = s; }

  int CursorLocation = 2;       // 2 server-side, 3 client-side (no effect on our engines)
  int Mode = mode::kUnknown;    // mode::kRead: read only (takes effect at Open)
  int IsolationLevel = 4096;    // accepted; the SQLite engine always serialises
  // The largest text or binary value read or written (value_limits.h); takes effect at Open.
  int64_t MaxValueBytes = kDefaultMaxValueBytes;
  std::string DefaultDatabase;  // accepted; selects nothing on SQLite
  // Seconds an Open may take to reach a server; -1: the string's "Connect Timeout", else 15.
  int ConnectionTimeout = -1;

  // Closes the session (a lost one) and opens again with the string, user and password of
  // the last Open and the settings above; the command timeout, the row updates and the
  // fault mode stay. A session the server may still run (a cut-off PostgreSQL session) is
  // ended from the new one first (Engine::EndSession). Raises as Open does, leaving the
  // connection closed.
  void Reopen();

  // See the header comment. Off by default.
  void SetRaiseFaults(bool on) { raiseFaults_ = on; }
  bool RaisesFaults() const { return raiseFaults_; }

  // For another thread. The call in hand (an engine call through Guard, an Open or a
  // Reopen): its number, unique in this connection's life, since when, and the seconds
  // it may take (the command timeout; for an open, ConnectionTimeout or 15; 0: no limit).
  struct CallInHand {
    uint64_t id = 0;
    std::chrono::steady_clock::time_point since;
    int limitSeconds = 0;
  };
  std::optional<CallInHand> CallNow() const;
  // Gives call `id` up when it is still in hand: the engine is asked to cancel it, or
  // with `sever` its link to the server is cut (engine.h). When that call then fails,
  // it raises ConnectionFault of `kind` with `reason` (fault mode), else its own error.
  // False when that call is no longer in hand.
  bool GiveUpCall(uint64_t id, FaultKind kind, const std::string& reason, bool sever);

  int CommandTimeout() const { return commandTimeout_; }
  void SetCommandTimeout(int seconds);
  // Time-outs (a lock wait or a statement that ran out of time) this connection has
  // raised since it was made.
  int64_t TimeoutCount() const { return timeouts_; }

  // What updatable recordsets on this connection do on Update (see types.h).
  RowUpdate GetRowUpdate() const { return rowUpdate_; }
  void SetRowUpdate(RowUpdate r) { rowUpdate_ = r; }

  // Runs a statement or a ";"-separated batch; `recordsAffected` receives the rows changed.
  // Returns an open forward-only recordset when the statement gives rows, else nullptr.
  std::unique_ptr<Recordset> Execute(const std::string& sql, int64_t* recordsAffected = nullptr,
                                     int options = -1);

  // Runs one statement in the engine's own dialect (not rewritten) whose "?" marks take
  // `params` in order; as Execute otherwise.
  std::unique_ptr<Recordset> ExecuteParams(const std::string& sql, const std::vector<Variant>& params,
                                           int64_t* recordsAffected = nullptr);

  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();

  // Schema 20 (tables) or 4 (columns, restrictions {catalog, schema, table, column}).
  // A catalog restriction that names another database than the open one gives no rows.
  std::unique_ptr<Recordset> OpenSchema(int schema, const std::vector<Variant>& restrictions = {});

  Errors& GetErrors() { return errors_; }
  const Errors& GetErrors() const { return errors_; }

  // REQUIRES: open. The engine, for recordsets and tests.
  Engine& GetEngine();
  std::shared_ptr<Engine> SharedEngine() const { return engine_; }
  Dialect SqlDialect() const;
  // The text that reaches the engine for the system's SQL text `sql`.
  std::string Rewrite(const std::string& sql) const;  // remembers recent texts
  // The database name a catalog restriction must match (file stem, or the database).
  const std::string& CatalogName() const { return catalog_; }

  // Runs `fn` as one call in hand, recording any vz::Error in Errors() before it travels
  // on (as ConnectionFault in fault mode when it is one); after a success, Errors() holds
  // the warnings the engine left.
  template <typename F>
  auto Guard(F&& fn) -> decltype(fn());

 private:
  // Marks a call in hand for CallNow() and GiveUpCall() (nested calls count as one).
  class CallScope {
   public:
    CallScope(Connection& c, int limitSeconds);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
    // How the call was given up (kNone: it was not), and why.
    FaultKind GivenUp(std::string& reason) const;

   private:
    Connection& c_;
  };

  void TakeEngineWarnings();
  // Raises ConnectionFault when `e` is a fault or the call was given up; else returns.
  void RaiseIfFault(const Error& e, FaultKind givenUp, const std::string& reason);
  void SetEngine(std::shared_ptr<Engine> engine);

  std::shared_ptr<Engine> engine_;
  mutable std::unordered_map<std::string, std::string> rewritten_;  // texts the rewrite changed
  std::string connectionString_;
  std::string catalog_;
  int commandTimeout_ = 30;
  int64_t timeouts_ = 0;
  RowUpdate rowUpdate_ = RowUpdate::kWrite;
  Errors errors_;
  std::string openUser_;
  std::string openPassword_;
  bool raiseFaults_ = false;
  // The call in hand, shared with the watchdog's thread (engine_ is set under it too).
  mutable std::mutex callMutex_;
  int callDepth_ = 0;
  uint64_t callId_ = 0;
  std::chrono::steady_clock::time_point callSince_;
  int callLimit_ = 0;
  FaultKind givenUp_ = FaultKind::kNone;
  std::string givenUpReason_;
};

template <typename F>
auto Connection::Guard(F&& fn) -> decltype(fn()) {
  errors_.Clear();
  CallScope call(*this, commandTimeout_);
  try {
    if constexpr (std::is_void_v<decltype(fn())>) {
      fn();
      TakeEngineWarnings();
    } else {
      auto result = fn();
      TakeEngineWarnings();
      return result;
    }
  } catch (const Error& e) {
    std::string reason;
    const FaultKind givenUp = call.GivenUp(reason);
    if (e.Number() == err::kTimeout && givenUp == FaultKind::kNone) ++timeouts_;
    errors_.Add(e);
    if (raiseFaults_) RaiseIfFault(e, givenUp, reason);
    throw;
  }
}

// Parses "key=value;..." into pairs: keys trimmed, values trimmed and unquoted.
std::vector<std::pair<std::string, std::string>> ParseConnectionString(const std::string& s);
// Value of `key` (ignoring case) or "" when missing.
std::string ConnectionValue(const std::vector<std::pair<std::string, std::string>>& items,
                            const std::string& key);
// Quotes a connection string value when it holds ";", a quote or surrounding blanks.
std::string QuoteConnectionValue(const std::string& value);

}  // namespace vz::ado
