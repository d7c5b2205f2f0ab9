/*
 * Opens a Connection on an embedded SQLite engine or an ODBC engine, chosen from parsed
 * connection-string keys, and runs statements, transactions and schema queries on it. Each engine
 * call goes through Guard, whose CallScope records the call in hand (id, start time, limit) under
 * callMutex_, so a watchdog thread can read it with CallNow and cancel or sever it with
 * GiveUpCall. engine_ is replaced only under that mutex, and the old engine is released outside
 * it. SQL Server text passes through Rewrite, which caches the texts that the dialect rewrite
 * changed, before it reaches the engine.
 */
#include "platform/ado/connection.h"

#include "platform/ado/dialect.h"
#include "platform/ado/odbc_engine.h"
#include "platform/ado/recordset.h"
#include "platform/ado/sqlite_engine.h"
#include "platform/basic/text.h"

namespace vz::ado {
namespace {

constexpr const char* kSource = "ADODB.Connection";

// Shared by Close and GetEngine so that every use of a closed connection raises the same error
// number and text.
[[noreturn]] void RaiseClosed() {
  throw Error(err::kObjectClosed, "Operation is not allowed when the object is closed.", kSource);
}

// Strips the directory and the last extension, so "C:\data\shop.db" gives "shop"; "dot > 0" keeps
// a name such as ".db" whole rather than emptying it.
std::string Stem(const std::string& path) {
  std::string name = path;
  auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  return name;
}

}  // namespace

// Segments without "=" (or whose ";" comes before any "=") are skipped, so "junk;a=1" yields only
// a=1; pairs with an empty key are dropped, and a duplicate key is kept twice, with
// ConnectionValue returning the first.
std::vector<std::pair<std::string, std::string>> ParseConnectionString(const std::string& s) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t eq = s.find('=', i);
    std::size_t semi = s.find(';', i);
    if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
      i = semi == std::string::npos ? s.size() : semi + 1;
      continue;
    }
    std::string key = text::Trim(s.substr(i, eq - i));
    std::size_t j = eq + 1;
    while (j < s.size() && s[j] == ' ') ++j;
    std::string value;
    // Quoted value: a doubled quote is one literal quote, so 'it''s' gives it's; an unclosed quote
    // takes the rest of the string, and any text between the closing quote and the next ";" is
    // discarded.
    if (j < s.size() && (s[j] == '"' || s[j] == '\'')) {
      const char q = s[j++];
      while (j < s.size()) {
        if (s[j] == q) {
          if (j + 1 < s.size() && s[j + 1] == q) {
            value += q;
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        value += s[j++];
      }
      std::size_t next = s.find(';', j);
      i = next == std::string::npos ? s.size() : next + 1;
    } else {
      std::size_t next = s.find(';', j);
      value = text::Trim(s.substr(j, (next == std::string::npos ? s.size() : next) - j));
      i = next == std::string::npos ? s.size() : next + 1;
    }
    // Keys keep their case here; lookups ignore it.
    if (!key.empty()) out.emplace_back(std::move(key), std::move(value));
  }
  return out;
}

std::string ConnectionValue(const std::vector<std::pair<std::string, std::string>>& items,
                            const std::string& key) {
  for (const auto& [k, v] : items)
    if (text::EqualsNoCase(k, key)) return v;
  return "";
}

// Produces text that ParseConnectionString reads back unchanged: a;b becomes "a;b" and say "hi"
// becomes "say ""hi""". Leading or trailing blanks need quotes because the parser trims unquoted
// values.
std::string QuoteConnectionValue(const std::string& value) {
  const bool needs = value.find(';') != std::string::npos || value.find('"') != std::string::npos ||
                     value.find('\'') != std::string::npos ||
                     (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!needs) return value;
  return "\"" + text::ReplaceExact(value, "\"", "\"\"") + "\"";
}

Connection::Connection() = default;
Connection::~Connection() = default;

void Connection::Open(const std::string& connectionString, const std::string& user,
                      const std::string& password, int) {
  errors_.Clear();
  // An open is a call in hand too, limited to ConnectionTimeout, or 15 seconds when that is
  // negative; engine_ is still null here, so the scope has no engine to clear a cancel on.
  CallScope call(*this, ConnectionTimeout >= 0 ? ConnectionTimeout : 15);
  try {
    if (engine_) throw Error(3705, "Operation is not allowed when the object is open.", kSource);
    const auto items = ParseConnectionString(connectionString);
    const std::string server = ConnectionValue(items, "Server");
    const std::string provider = ConnectionValue(items, "Provider");
    std::shared_ptr<Engine> engine;
    std::string catalog;
    // Read-only reaches SQLite as an open mode and PostgreSQL as a session setting; other ODBC
    // dialects get no read-only handling here.
    const bool readOnly = Mode == mode::kRead;
    const SqliteOpenMode sqliteMode = readOnly ? SqliteOpenMode::kReadOnly : SqliteOpenMode::kReadWrite;
    if (text::EqualsNoCase(server, "(sqlite)")) {
      catalog = ConnectionValue(items, "Database");
      engine = OpenSqliteEngine(catalog, sqliteMode);
    } else if (text::EqualsNoCase(provider, "SQLite")) {
      catalog = ConnectionValue(items, "Data Source");
      engine = OpenSqliteEngine(catalog, sqliteMode);
    } else {
      OdbcEngineOptions options;
      options.loginTimeout = ConnectionTimeout;
      engine = OpenOdbcEngine(connectionString, user, password, catalog, options);
      if (readOnly && engine->SqlDialect() == Dialect::PostgreSQL) {
        int64_t affected = 0;
        engine->Execute("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY", &affected);
      }
    }
    // The engine is configured before SetEngine publishes it, so the watchdog never sees an engine
    // with default limits.
    engine->SetCommandTimeout(commandTimeout_);
    engine->SetMaxValueBytes(MaxValueBytes);
    SetEngine(std::move(engine));
    // The cache holds texts rewritten for the previous engine's dialect, which may differ from the
    // new one's.
    rewritten_.clear();
    // These are assigned only after the engine opened; on failure the connection stays closed, and
    // the previous string and credentials remain for a later Reopen.
    catalog_ = catalog;
    connectionString_ = connectionString;
    openUser_ = user;
    openPassword_ = password;
  } catch (const Error& e) {
    errors_.Add(e);
    throw;
  }
}

void Connection::Reopen() {
  // Copies, because Open assigns connectionString_, openUser_ and openPassword_ while reading its
  // arguments.
  const std::string connectionString = connectionString_;
  const std::string user = openUser_;
  const std::string password = openPassword_;
  std::shared_ptr<Engine> old;
  {
    std::lock_guard<std::mutex> lock(callMutex_);
    // Taking the engine out leaves engine_ null, which Open requires; a failing Open therefore
    // leaves the connection closed.
    old = std::move(engine_);
  }
  // The key must be read before the old engine is destroyed; it is used to end that session from
  // the new one.
  const std::string session = old ? old->SessionKey() : std::string();
  old.reset();  // outside the lock: a driver may take a moment to let a dead session go
  Open(connectionString, user, password);
  // The old session may still run on the server (its client was cut off): it is ended, so
  // that no write of it lands after the new session read the row again.
  if (!session.empty()) {
    try {
      engine_->EndSession(session);
    } catch (const Error&) {
      // Gone already, or not ours to end: the server ends it when it notices.
    }
  }
}

// Every write of engine_ goes through callMutex_, because GiveUpCall reads engine_ from another
// thread.
void Connection::SetEngine(std::shared_ptr<Engine> engine) {
  std::lock_guard<std::mutex> lock(callMutex_);
  engine_ = std::move(engine);
}

Connection::CallScope::CallScope(Connection& c, int limitSeconds) : c_(c) {
  std::shared_ptr<Engine> engine;
  {
    std::lock_guard<std::mutex> lock(c_.callMutex_);
    // Only the outermost scope starts a call: nested Guard calls keep the outer id, start time and
    // limit, and so cannot hide a cancel the watchdog already made.
    if (c_.callDepth_++ > 0) return;
    ++c_.callId_;
    c_.callSince_ = std::chrono::steady_clock::now();
    c_.callLimit_ = limitSeconds;
    c_.givenUp_ = FaultKind::kNone;
    c_.givenUpReason_.clear();
    // A copy of the pointer keeps the engine alive while ClearCancel runs outside the lock.
    engine = c_.engine_;
  }
  if (engine) engine->ClearCancel();
}

Connection::CallScope::~CallScope() {
  std::lock_guard<std::mutex> lock(c_.callMutex_);
  --c_.callDepth_;
}

FaultKind Connection::CallScope::GivenUp(std::string& reason) const {
  std::lock_guard<std::mutex> lock(c_.callMutex_);
  reason = c_.givenUpReason_;
  return c_.givenUp_;
}

std::optional<Connection::CallInHand> Connection::CallNow() const {
  std::lock_guard<std::mutex> lock(callMutex_);
  if (callDepth_ == 0) return std::nullopt;
  return CallInHand{callId_, callSince_, callLimit_};
}

// The id check means a late watchdog cannot give up a newer call that started after it read
// CallNow; only the first kind and reason are kept, yet every accepted request asks the engine
// again.
bool Connection::GiveUpCall(uint64_t id, FaultKind kind, const std::string& reason, bool sever) {
  std::lock_guard<std::mutex> lock(callMutex_);
  if (callDepth_ == 0 || callId_ != id) return false;
  if (givenUp_ == FaultKind::kNone) {
    givenUp_ = kind;
    givenUpReason_ = reason;
  }
  // Under the lock: the engine stays alive and the call stays this one while it is asked.
  if (engine_) {
    if (sever) {
      engine_->Sever();
    } else {
      engine_->Cancel();
    }
  }
  return true;
}

void Connection::RaiseIfFault(const Error& e, FaultKind givenUp, const std::string& reason) {
  // A given-up call is reported by the kind the watchdog chose, whatever error it failed with;
  // otherwise FaultOf classifies the error for the current dialect, and kNone lets the caller
  // rethrow the original error.
  const FaultKind kind = givenUp != FaultKind::kNone ? givenUp : FaultOf(e, SqlDialect());
  if (kind == FaultKind::kNone) return;
  throw ConnectionFault(kind, e, reason, this);
}

// Unlike Open, this sets no call scope and stores no user or password.
void Connection::OpenWithEngine(const std::string& connectionString, std::shared_ptr<Engine> engine,
                                const std::string& catalog) {
  errors_.Clear();
  if (engine_) throw Error(3705, "Operation is not allowed when the object is open.", kSource);
  engine->SetCommandTimeout(commandTimeout_);
  engine->SetMaxValueBytes(MaxValueBytes);
  SetEngine(std::move(engine));
  rewritten_.clear();
  catalog_ = catalog;
  connectionString_ = connectionString;
}

void Connection::TakeEngineWarnings() {
  if (!engine_) return;
  // Warnings move from the engine into errors_ after a successful call, so Errors() can be
  // non-empty after a success.
  for (ErrorInfo& warning : engine_->TakeWarnings()) errors_.Add(Error(std::move(warning)));
}

void Connection::Close() {
  if (!engine_) RaiseClosed();
  std::shared_ptr<Engine> old;
  {
    std::lock_guard<std::mutex> lock(callMutex_);
    // old is destroyed at the end of the function, after the lock is released.
    old = std::move(engine_);
  }
}

int Connection::State() const { return engine_ ? state::kOpen : state::kClosed; }

void Connection::SetCommandTimeout(int seconds) {
  commandTimeout_ = seconds;
  if (engine_) engine_->SetCommandTimeout(seconds);
}

Engine& Connection::GetEngine() {
  if (!engine_) RaiseClosed();
  return *engine_;
}

// While closed, the dialect reads as SqlServer, so Rewrite passes text through unchanged.
Dialect Connection::SqlDialect() const { return engine_ ? engine_->SqlDialect() : Dialect::SqlServer; }

std::string Connection::Rewrite(const std::string& sql) const {
  const Dialect dialect = SqlDialect();
  if (dialect != Dialect::SQLite && dialect != Dialect::PostgreSQL) return sql;
  // The same texts come back row after row (the settings lookup of every transfer).
  if (auto it = rewritten_.find(sql); it != rewritten_.end()) return it->second;
  std::string out = RewriteSql(sql, dialect);
  if (out != sql) {
    // Only changed texts are stored; at 256 entries the whole map is dropped rather than evicting
    // one entry.
    if (rewritten_.size() >= 256) rewritten_.clear();
    rewritten_.emplace(sql, out);
  }
  return out;
}

std::unique_ptr<Recordset> Connection::Execute(const std::string& sql, int64_t* recordsAffected, int) {
  return Guard([&]() -> std::unique_ptr<Recordset> {
    Engine& engine = GetEngine();
    // The rewritten text, not the caller's, is handed to the recordset along with the cursor.
    const std::string sent = Rewrite(sql);
    int64_t affected = 0;
    std::unique_ptr<Cursor> cursor = engine.Execute(sent, &affected);
    if (recordsAffected) *recordsAffected = affected;
    if (!cursor) return nullptr;
    auto rs = std::make_unique<Recordset>();
    rs->AttachStream(std::move(cursor), this, sent);
    return rs;
  });
}

std::unique_ptr<Recordset> Connection::ExecuteParams(const std::string& sql, const std::vector<Variant>& params,
                                                     int64_t* recordsAffected) {
  return Guard([&]() -> std::unique_ptr<Recordset> {
    int64_t affected = 0;
    std::unique_ptr<Cursor> cursor = GetEngine().ExecuteParams(sql, params, &affected);
    if (recordsAffected) *recordsAffected = affected;
    if (!cursor) return nullptr;
    auto rs = std::make_unique<Recordset>();
    rs->AttachStream(std::move(cursor), this, "");  // its parameters are not kept: no re-run
    return rs;
  });
}

void Connection::BeginTrans() {
  Guard([&] { GetEngine().BeginTrans(); });
}
void Connection::CommitTrans() {
  Guard([&] { GetEngine().CommitTrans(); });
}
void Connection::RollbackTrans() {
  Guard([&] { GetEngine().RollbackTrans(); });
}

std::unique_ptr<Recordset> Connection::OpenSchema(int schemaId, const std::vector<Variant>& restrictions) {
  return Guard([&]() -> std::unique_ptr<Recordset> {
    Engine& engine = GetEngine();
    // A missing, null or Empty restriction reads as "", which the engine's Columns call receives
    // as "no filter".
    auto restriction = [&](std::size_t i) -> std::string {
      if (i >= restrictions.size() || restrictions[i].IsNull() || restrictions[i].IsEmpty()) return "";
      return text::Trim(restrictions[i].ToText());
    };
    std::unique_ptr<Cursor> cursor;
    if (schemaId == schema::kTables) {
      cursor = engine.Tables();
    } else if (schemaId == schema::kColumns) {
      const std::string catalog = restriction(0);
      // The catalog matches when it is empty, the stored catalog, that catalog's file stem, or
      // "main": with catalog_ "data/shop.db", "shop" and "SHOP" both match.
      const bool ours = catalog.empty() || text::EqualsNoCase(catalog, catalog_) ||
                        text::EqualsNoCase(catalog, Stem(catalog_)) || text::EqualsNoCase(catalog, "main");
      if (ours) {
        cursor = engine.Columns(catalog, restriction(1), restriction(2), restriction(3));
      } else {
        auto empty = engine.Columns("", "", "\x01", "");  // the columns' shape, no rows
        // The columns' names and types come from the engine, so the empty result still has the
        // same layout as a real one.
        cursor = std::make_unique<VectorCursor>(empty->Columns(), std::vector<std::vector<Variant>>{});
      }
    } else {
      throw Error(3251, "Object or provider is not capable of performing requested operation.", kSource);
    }
    auto rs = std::make_unique<Recordset>();
    rs->AttachStream(std::move(cursor), this, "");
    return rs;
  });
}

}  // namespace vz::ado
