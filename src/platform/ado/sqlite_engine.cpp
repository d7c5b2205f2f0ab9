#include "platform/ado/sqlite_engine.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <fmt/format.h>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "platform/ado/dialect.h"
#include "platform/ado/literals.h"
#include "platform/ado/sqlite_values.h"
#include "platform/ado/value_limits.h"
#include "platform/basic/error.h"
#include "platform/basic/text.h"

namespace vz::ado {
namespace {

using sqlite::Affinity;
using sqlite::IsTextType;
using sqlite::ReadValue;
using sqlite::TypeFromDecl;
using sqlite::UpperAscii;

constexpr const char* kSource = "SQLite";

Error MakeError(int code, const std::string& message) {
  ErrorInfo info;
  info.source = kSource;
  info.description = message;
  info.nativeError = code;
  const int primary = code & 0xff;
  const bool noTable = message.rfind("no such table", 0) == 0 || message.rfind("no such view", 0) == 0;
  const bool syntax = message.find("syntax error") != std::string::npos ||
                      message.rfind("near ", 0) == 0 || message.rfind("no such column", 0) == 0 ||
                      message.rfind("incomplete input", 0) == 0 ||
                      message.rfind("unrecognized token", 0) == 0 ||
                      message.rfind("no such function", 0) == 0 ||
                      message.find("ambiguous column") != std::string::npos ||
                      // SQL Server reports these as errors in the command text too
                      message.find("has no column named") != std::string::npos ||
                      message.find("already exists") != std::string::npos ||
                      message.rfind("duplicate column name", 0) == 0 ||
                      message.rfind("wrong number of arguments", 0) == 0 ||
                      message.rfind("misuse of aggregate", 0) == 0;
  switch (primary) {
    case SQLITE_CONSTRAINT:
      info.number = err::kIntegrity;
      info.sqlState = "23000";
      break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      info.number = err::kTimeout;
      info.sqlState = "HYT00";
      break;
    case SQLITE_INTERRUPT:  // only the statement deadline interrupts
      info.number = err::kTimeout;
      info.sqlState = "HYT00";
      info.description = "Query timeout expired";
      break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      info.number = err::kPermission;
      info.sqlState = "42000";
      break;
    case SQLITE_MISMATCH:
      info.number = err::kConversion;
      info.sqlState = "22018";
      break;
    case SQLITE_TOOBIG:
      info.number = err::kTruncation;
      info.sqlState = "22001";
      break;
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
      info.number = err::kUnspecified;
      info.sqlState = "08001";
      break;
    default:
      if (noTable) {
        info.number = err::kTableMissing;
        info.sqlState = "42S02";
      } else if (syntax) {
        info.number = err::kSyntax;
        info.sqlState = "42000";
      } else {
        info.number = err::kUnspecified;
        info.sqlState = "HY000";
      }
  }
  return Error(std::move(info));
}

[[noreturn]] void Raise(sqlite3* db, int code) {
  throw MakeError(sqlite3_extended_errcode(db) ? sqlite3_extended_errcode(db) : code, sqlite3_errmsg(db));
}

// `lasting`: the value outlives the statement's run, so SQLite need not copy its text.
void Bind(sqlite3* db, sqlite3_stmt* st, int i, const Variant& v, bool lasting = false) {
  int rc = SQLITE_OK;
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null:
      rc = sqlite3_bind_null(st, i);
      break;
    case VarType::Integer:
    case VarType::Long:
      rc = sqlite3_bind_int64(st, i, v.ToLong());
      break;
    case VarType::Boolean:
      rc = sqlite3_bind_int(st, i, v.ToBool() ? 1 : 0);
      break;
    case VarType::Double:
    case VarType::Currency:
      rc = sqlite3_bind_double(st, i, v.ToDouble());
      break;
    case VarType::Date: {
      const std::string t = IsoDateText(v.ToDate());
      rc = sqlite3_bind_text(st, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
      break;
    }
    case VarType::String: {
      const std::string& t = v.AsString();
      rc = sqlite3_bind_text(st, i, t.data(), static_cast<int>(t.size()), lasting ? SQLITE_STATIC : SQLITE_TRANSIENT);
      break;
    }
  }
  if (rc != SQLITE_OK) Raise(db, rc);
}

// The time a statement may run, checked by SQLite's progress handler; every step of a
// statement (the first one, and each row fetched) gets the whole command timeout. A wait
// for another connection's lock goes through Busy, which sleeps in short steps up to the
// command timeout. A cancel (another thread) ends both at their next check.
struct Deadline {
  int64_t timeoutMs = 0;  // 0: no limit
  std::chrono::steady_clock::time_point at;
  std::chrono::steady_clock::time_point waitStarted;
  std::atomic<bool> cancelled{false};
  void Arm() {
    if (timeoutMs > 0) at = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  }
  static int Passed(void* self) {
    const auto* d = static_cast<const Deadline*>(self);
    if (d->cancelled.load(std::memory_order_relaxed)) return 1;
    return d->timeoutMs > 0 && std::chrono::steady_clock::now() > d->at ? 1 : 0;
  }
  // SQLite's busy handler: `count` is 0 at the first call of each wait. Nonzero: try again.
  static int Busy(void* self, int count) {
    auto* d = static_cast<Deadline*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) d->waitStarted = now;
    if (d->cancelled.load()) return 0;
    if (d->timeoutMs > 0 && now - d->waitStarted >= std::chrono::milliseconds(d->timeoutMs)) return 0;
    // 1, 2, 4 ... up to 25 ms between tries: a lock let go is taken at once, a cancel seen
    // within a few hundredths of a second.
    const int64_t step = count < 5 ? int64_t{1} << count : 25;
    std::this_thread::sleep_for(std::chrono::milliseconds(step));
    return d->cancelled.load() ? 0 : 1;
  }
};

struct StmtInfo {
  std::vector<ColumnInfo> columns;
  std::vector<Affinity> affinities;  // of each column's declared type
  bool columnsKnown = false;
};

class SqliteEngine;

// A prepared statement borrowed from the engine's cache; returned on destruction.
class StmtLease {
 public:
  StmtLease() = default;
  StmtLease(SqliteEngine* e, sqlite3_stmt* st, std::string key, std::shared_ptr<StmtInfo> info, bool fresh)
      : engine_(e), st_(st), key_(std::move(key)), info_(std::move(info)), fresh_(fresh) {}
  StmtLease(StmtLease&& o) noexcept { *this = std::move(o); }
  StmtLease& operator=(StmtLease&& o) noexcept {
    Release();
    engine_ = o.engine_;
    st_ = o.st_;
    key_ = std::move(o.key_);
    info_ = std::move(o.info_);
    fresh_ = o.fresh_;
    o.st_ = nullptr;
    return *this;
  }
  ~StmtLease() { Release(); }
  sqlite3_stmt* get() const { return st_; }
  StmtInfo& info() { return *info_; }
  // True when the statement was prepared for this lease rather than taken from the cache.
  bool fresh() const { return fresh_; }

 private:
  void Release();
  SqliteEngine* engine_ = nullptr;
  sqlite3_stmt* st_ = nullptr;
  std::string key_;
  std::shared_ptr<StmtInfo> info_;
  bool fresh_ = false;
};

struct StmtDeleter {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using OwnedStmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// The statement a cursor runs: its text (as prepared) and bound values, so that it can be
// run again around a row it cannot read whole.
struct CursorSource {
  std::string sql;
  std::vector<Variant> params;
};

class SqliteCursor : public Cursor {
 public:
  // `firstStep`: what the statement's first step gave (SQLITE_ROW, SQLITE_DONE, or
  // SQLITE_TOOBIG when its first row holds a value over the limit).
  SqliteCursor(sqlite3* db, Deadline* deadline, StmtLease lease, int firstStep, CursorSource source,
               const int64_t* maxValueBytes)
      : db_(db),
        deadline_(deadline),
        maxValueBytes_(maxValueBytes),
        lease_(std::move(lease)),
        source_(std::move(source)),
        pending_(firstStep == SQLITE_ROW),
        tooBig_(firstStep == SQLITE_TOOBIG),
        done_(firstStep == SQLITE_DONE) {
    const bool hasRow = pending_;
    StmtInfo& info = lease_.info();
    sqlite3_stmt* st = lease_.get();
    // The columns a statement gives change with the schema ("select *" after a column was
    // added): a statement prepared now, or prepared again by SQLite on the way, describes
    // them anew.
    const bool reprepared = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 1) > 0;
    if (!info.columnsKnown || lease_.fresh() || reprepared) {
      const int n = sqlite3_column_count(st);
      info.columns.resize(static_cast<std::size_t>(n));
      info.affinities.resize(static_cast<std::size_t>(n));
      bool allKnown = true;
      for (int i = 0; i < n; ++i) {
        ColumnInfo& c = info.columns[static_cast<std::size_t>(i)];
        c.name = sqlite3_column_name(st, i) ? sqlite3_column_name(st, i) : "";
        const char* decl = sqlite3_column_decltype(st, i);
        c.type = TypeFromDecl(decl ? decl : "", &c.definedSize);
        info.affinities[static_cast<std::size_t>(i)] = sqlite::AffinityOf(decl ? decl : "");
        if (c.type == type::kEmpty) {
          // An expression: the first row's value decides.
          allKnown = false;
          c.type = type::kVarWChar;
          if (hasRow) {
            switch (sqlite3_column_type(st, i)) {
              case SQLITE_INTEGER: c.type = type::kInteger; break;
              case SQLITE_FLOAT: c.type = type::kDouble; break;
              default: break;
            }
            allKnown = true;
          }
        }
        if (const char* t = sqlite3_column_table_name(st, i)) c.baseTable = t;
        if (const char* o = sqlite3_column_origin_name(st, i)) c.baseColumn = o;
      }
      info.columnsKnown = allKnown;
    }
    columns_ = info.columns;
    affinities_ = info.affinities;
    for (std::size_t i = 0; i < columns_.size(); ++i)
      if (sqlite::MayReadInexact(columns_[i].type)) mayBeInexact_.push_back(static_cast<int>(i));
  }

  const std::vector<ColumnInfo>& Columns() const override { return columns_; }
  const std::vector<RefusedValue>& Refused() const override { return refused_; }
  // Looked at only when asked (the row writes' recordsets and the batch's records ask;
  // a walk does not), while the statement is still on the row.
  const std::vector<InexactValue>& Inexact() const override {
    if (inexactKnown_) return inexact_;
    inexactKnown_ = true;
    sqlite3_stmt* st = Current();
    for (int i : mayBeInexact_) {
      const auto c = static_cast<std::size_t>(i);
      if (sqlite3_column_type(st, i) == SQLITE_NULL) continue;
      const Variant read = ReadValue(st, i, columns_[c].type);
      if (std::optional<Variant> held = sqlite::InexactAt(db_, st, i, columns_[c].type, affinities_[c], read))
        inexact_.push_back(InexactValue{i, std::move(*held)});
    }
    return inexact_;
  }

  bool Next(std::vector<Variant>& row) override {
    refused_.clear();
    inexact_.clear();
    inexactKnown_ = false;
    if (done_) return false;
    sqlite3_stmt* st = Current();
    if (tooBig_) {
      tooBig_ = false;
      return ReadAround(row);
    }
    if (!pending_) {
      deadline_->Arm();
      const int rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) {
        done_ = true;
        return false;
      }
      if (rc == SQLITE_TOOBIG) return ReadAround(row);
      if (rc != SQLITE_ROW) Raise(db_, rc);
    }
    pending_ = false;
    const int n = static_cast<int>(columns_.size());
    // Built in place: the values are made where they stay, not moved over the old ones.
    row.clear();
    row.reserve(columns_.size());
    for (int i = 0; i < n; ++i) row.push_back(ReadOrRefuse(st, i, i));
    ++delivered_;
    return true;
  }

 private:
  sqlite3_stmt* Current() const { return rest_ ? rest_.get() : lease_.get(); }

  // Column `i` of `st`'s row as column `column` of the cursor: a text or binary value over
  // the value limit (which SQLite let through within its row limit) is refused, not read.
  Variant ReadOrRefuse(sqlite3_stmt* st, int i, int column) {
    const int type = columns_[static_cast<std::size_t>(column)].type;
    const int64_t max = *maxValueBytes_;
    if (max > 0 && IsTextType(type)) {
      // A text column: its text is read once, and its size known before it is copied.
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      const int64_t bytes = sqlite3_column_bytes(st, i);
      if (!p) return sqlite3_column_type(st, i) == SQLITE_NULL ? Variant::Null() : Variant(std::string());
      if (bytes > max) {
        refused_.push_back(RefusedValue{column, bytes});
        return Variant::Null();
      }
      return Variant(std::string(p, static_cast<std::size_t>(bytes)));
    }
    if (max > 0) {
      const int storage = sqlite3_column_type(st, i);
      if ((storage == SQLITE_TEXT || storage == SQLITE_BLOB) && sqlite3_column_bytes(st, i) > max) {
        refused_.push_back(RefusedValue{column, sqlite3_column_bytes(st, i)});
        return Variant::Null();
      }
    }
    return ReadValue(st, i, type);
  }

  // The statement's rows as a named table: "WITH vz_rows(vz1, ..., vzN) AS (<sql>) ".
  std::string Rows() const {
    std::string sql = source_.sql;
    while (!sql.empty() && (std::isspace(static_cast<unsigned char>(sql.back())) || sql.back() == ';')) sql.pop_back();
    std::string names;
    for (std::size_t i = 1; i <= columns_.size(); ++i) names += (i > 1 ? ", vz" : "vz") + std::to_string(i);
    return "WITH vz_rows(" + names + ") AS (\n" + sql + "\n) ";
  }

  // Prepares and binds `sql` over the statement's rows; null when SQLite cannot run it so.
  OwnedStmt Prepare(const std::string& sql) const {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK) {
      sqlite3_finalize(st);
      return nullptr;
    }
    OwnedStmt owned(st);
    for (std::size_t i = 0; i < source_.params.size(); ++i) Bind(db_, st, static_cast<int>(i + 1), source_.params[i]);
    return owned;
  }

  // Row `delivered_` holds a value over the limit: SQLite stops the statement there without
  // reading it. The row is read again one column at a time (a column over the limit is
  // refused, the others are read), then the statement goes on after that row. Rows others
  // add or remove meanwhile can shift it: the statement runs again from the start.
  // A statement that sorts its rows keeps the rows before the current one in its sorter:
  // there a column that held a value over the limit in an earlier row is refused on the
  // rows sorted after it as well (their row fails, none is read cut).
  bool ReadAround(std::vector<Variant>& row) {
    inexactKnown_ = true;  // the row is on no statement now: its values tell what they can
    const Error tooBig = MakeError(SQLITE_TOOBIG, sqlite3_errstr(SQLITE_TOOBIG));
    const std::string rows = Rows();
    const std::string offset = std::to_string(delivered_);
    const std::size_t n = columns_.size();
    row.assign(n, Variant::Null());
    for (std::size_t i = 0; i < n; ++i) {
      OwnedStmt probe = Prepare(rows + "SELECT vz" + std::to_string(i + 1) + " FROM vz_rows LIMIT 1 OFFSET " + offset);
      if (!probe) throw tooBig;
      deadline_->Arm();
      const int rc = sqlite3_step(probe.get());
      if (rc == SQLITE_ROW) {
        row[i] = ReadOrRefuse(probe.get(), 0, static_cast<int>(i));
      } else if (rc == SQLITE_TOOBIG) {
        refused_.push_back(RefusedValue{static_cast<int>(i), -1});
      } else if (rc == SQLITE_DONE) {  // the row is gone meanwhile
        refused_.clear();
        done_ = true;
        return false;
      } else {
        Raise(db_, rc);
      }
    }
    // Every column refused: the statement computes its whole row at once (a sort, a
    // grouping), so nothing can be read around the value.
    if (refused_.size() == n) throw tooBig;
    rest_ = Prepare(rows + "SELECT * FROM vz_rows LIMIT -1 OFFSET " + std::to_string(delivered_ + 1));
    if (!rest_) throw tooBig;
    lease_ = StmtLease();
    ++delivered_;
    return true;
  }

  sqlite3* db_;
  Deadline* deadline_;
  const int64_t* maxValueBytes_;  // the engine's value limit (0: none)
  StmtLease lease_;
  CursorSource source_;
  OwnedStmt rest_;  // the statement again, after a row read around
  std::vector<ColumnInfo> columns_;
  std::vector<Affinity> affinities_;
  std::vector<int> mayBeInexact_;  // columns whose reading loses something
  std::vector<RefusedValue> refused_;
  mutable std::vector<InexactValue> inexact_;
  mutable bool inexactKnown_ = true;
  int64_t delivered_ = 0;  // rows given so far
  bool pending_;
  bool tooBig_;
  bool done_;
};

class SqliteEngine : public Engine {
 public:
  explicit SqliteEngine(sqlite3* db) : db_(db) {}
  ~SqliteEngine() override {
    for (auto& [key, entry] : cache_)
      for (sqlite3_stmt* st : entry.idle) sqlite3_finalize(st);
    cache_.clear();
    sqlite3_close_v2(db_);
  }

  Dialect SqlDialect() const override { return Dialect::SQLite; }
  std::string DbmsName() const override { return "SQLite"; }

  std::unique_ptr<Cursor> Execute(const std::string& sql, int64_t* affected) override {
    if (affected) *affected = 0;
    ForgetKeysOnSchemaChange(sql);
    std::string shape;
    std::vector<Variant> params;
    const bool lifted = LiftLiterals(sql, shape, params);
    const std::string& key = lifted ? shape : sql;
    const char* tail = nullptr;
    StmtLease lease = Borrow(key, &tail);
    if (tail && HasMoreStatements(tail)) {
      // A batch: run every statement in turn, without the cache.
      lease = StmtLease();
      return ExecuteBatch(sql, affected);
    }
    if (!lease.get()) return nullptr;  // only blanks or comments
    sqlite3_stmt* st = lease.get();
    for (std::size_t i = 0; lifted && i < params.size(); ++i) Bind(db_, st, static_cast<int>(i + 1), params[i]);
    const int before = sqlite3_total_changes(db_);
    deadline_.Arm();
    const int rc = sqlite3_step(st);
    const bool rows = sqlite3_column_count(st) > 0;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && !(rows && rc == SQLITE_TOOBIG)) Raise(db_, rc);
    if (rows) {
      return std::make_unique<SqliteCursor>(db_, &deadline_, std::move(lease), rc,
                                            CursorSource{key, lifted ? std::move(params) : std::vector<Variant>()},
                                            &maxValueBytes_);
    }
    if (affected) *affected = sqlite3_stmt_readonly(st) ? 0 : sqlite3_total_changes(db_) - before;
    return nullptr;
  }

  std::unique_ptr<Cursor> ExecuteParams(const std::string& sql, const std::vector<Variant>& params,
                                        int64_t* affected) override {
    if (affected) *affected = 0;
    StmtLease lease = Borrow(sql, nullptr);
    if (!lease.get()) throw Error(err::kSyntax, "Empty statement", kSource);
    sqlite3_stmt* st = lease.get();
    for (std::size_t i = 0; i < params.size(); ++i) Bind(db_, st, static_cast<int>(i + 1), params[i]);
    const int before = sqlite3_total_changes(db_);
    deadline_.Arm();
    const int rc = sqlite3_step(st);
    const bool rows = sqlite3_column_count(st) > 0;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && !(rows && rc == SQLITE_TOOBIG)) Raise(db_, rc);
    if (rows) {
      return std::make_unique<SqliteCursor>(db_, &deadline_, std::move(lease), rc, CursorSource{sql, params},
                                            &maxValueBytes_);
    }
    if (affected) *affected = sqlite3_stmt_readonly(st) ? 0 : sqlite3_total_changes(db_) - before;
    return nullptr;
  }

  void BeginTrans() override { Exec("BEGIN"); }
  void CommitTrans() override { Exec("COMMIT"); }
  void RollbackTrans() override { Exec("ROLLBACK"); }
  bool InTransaction() const override { return sqlite3_get_autocommit(db_) == 0; }

  void SetCommandTimeout(int seconds) override {
    deadline_.timeoutMs = seconds <= 0 ? 0 : int64_t{seconds} * 1000;
    deadline_.Arm();
    sqlite3_busy_handler(db_, &Deadline::Busy, &deadline_);
    // The handler runs every few thousand virtual machine steps: a cheap clock read (and
    // the check for a cancel, also without a time limit).
    sqlite3_progress_handler(db_, 4000, &Deadline::Passed, &deadline_);
  }

  void Cancel() override { deadline_.cancelled.store(true); }
  void ClearCancel() override { deadline_.cancelled.store(false); }

  std::unique_ptr<Cursor> Tables() override {
    std::vector<ColumnInfo> cols = {{"TABLE_CATALOG", type::kVarWChar, 128, {}, {}},
                                    {"TABLE_SCHEMA", type::kVarWChar, 128, {}, {}},
                                    {"TABLE_NAME", type::kVarWChar, 128, {}, {}},
                                    {"TABLE_TYPE", type::kVarWChar, 32, {}, {}}};
    std::vector<std::vector<Variant>> rows;
    for (const auto& [name, kind] : ListTables()) {
      std::string t = name.rfind("sqlite_", 0) == 0 ? "SYSTEM TABLE" : (kind == "view" ? "VIEW" : "TABLE");
      rows.push_back({Variant::Null(), Variant::Null(), Variant(name), Variant(t)});
    }
    rows.push_back({Variant::Null(), Variant::Null(), Variant("sqlite_master"), Variant("SYSTEM TABLE")});
    return std::make_unique<VectorCursor>(std::move(cols), std::move(rows));
  }

  std::unique_ptr<Cursor> Columns(const std::string&, const std::string&, const std::string& table,
                                  const std::string& column) override {
    std::vector<ColumnInfo> cols = {
        {"TABLE_CATALOG", type::kVarWChar, 128, {}, {}},  {"TABLE_SCHEMA", type::kVarWChar, 128, {}, {}},
        {"TABLE_NAME", type::kVarWChar, 128, {}, {}},     {"COLUMN_NAME", type::kVarWChar, 128, {}, {}},
        {"ORDINAL_POSITION", type::kInteger, 0, {}, {}},  {"COLUMN_HASDEFAULT", type::kBoolean, 0, {}, {}},
        {"COLUMN_DEFAULT", type::kVarWChar, 0, {}, {}},   {"IS_NULLABLE", type::kBoolean, 0, {}, {}},
        {"DATA_TYPE", type::kSmallInt, 0, {}, {}},        {"CHARACTER_MAXIMUM_LENGTH", type::kInteger, 0, {}, {}}};
    std::vector<std::vector<Variant>> rows;
    const std::string wantTable = text::Trim(table);
    const std::string wantColumn = text::Trim(column);
    for (const auto& [name, kind] : ListTables()) {
      if (!wantTable.empty() && !text::EqualsNoCase(name, wantTable)) continue;
      for (const auto& ci : TableInfo(name)) {
        if (!wantColumn.empty() && !text::EqualsNoCase(ci.name, wantColumn)) continue;
        int64_t size = 0;
        int t = TypeFromDecl(ci.decl, &size);
        if (t == type::kEmpty) t = type::kVarWChar;
        rows.push_back({Variant::Null(), Variant::Null(), Variant(name), Variant(ci.name),
                        Variant(static_cast<int32_t>(ci.cid + 1)), Variant(ci.hasDefault),
                        ci.hasDefault ? Variant(ci.defaultText) : Variant::Null(), Variant(!ci.notNull),
                        Variant(static_cast<int16_t>(t)),
                        IsTextType(t) && size > 0 ? Variant(static_cast<int64_t>(size)) : Variant::Null()});
      }
    }
    return std::make_unique<VectorCursor>(std::move(cols), std::move(rows));
  }

  std::vector<std::string> PrimaryKey(const std::string& table) override { return Facts(table).key; }

  // SQLite's own limit bounds a whole row as it is stored (its record), a little over the
  // value limit so that a value of the limit fits beside the row's other columns: a
  // statement stops at a row past it (see SqliteCursor), and the cursor refuses a value
  // over the value limit itself. Writes check every value first (RequireFits).
  void SetMaxValueBytes(int64_t bytes) override {
    maxValueBytes_ = bytes;
    if (bytes > 0) {
      const int64_t row = bytes + kRowMargin;
      sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, row > INT_MAX ? INT_MAX : static_cast<int>(row));
    }
  }
  static constexpr int64_t kRowMargin = int64_t{1} << 20;

  std::vector<Variant> InsertRow(RowWrite row) override {
    RequireRowFits(row);
    std::string sql = "INSERT INTO " + QuoteName(row.table);
    if (row.setColumns.empty()) {
      sql += " DEFAULT VALUES";
    } else {
      sql += " (";
      for (std::size_t i = 0; i < row.setColumns.size(); ++i) sql += (i ? ", " : "") + QuoteName(row.setColumns[i]);
      sql += ") VALUES (";
      for (std::size_t i = 0; i < row.setColumns.size(); ++i) sql += i ? ", ?" : "?";
      sql += ")";
    }
    const TableFacts& info = Facts(row.table);
    RunBound(sql, row.setValues);
    std::vector<Variant> out;
    for (const std::string& k : info.key) {
      bool found = false;
      for (std::size_t i = 0; i < row.setColumns.size(); ++i) {
        if (text::EqualsNoCase(row.setColumns[i], k)) {
          out.push_back(row.setValues[i]);
          found = true;
          break;
        }
      }
      if (!found) {
        out.push_back(info.rowidAlias ? Variant(static_cast<int64_t>(sqlite3_last_insert_rowid(db_))) : Variant::Null());
      }
    }
    return out;
  }

  int64_t UpdateRow(RowWrite row) override {
    if (row.setColumns.empty()) return 1;
    RequireRowFits(row);
    std::string sql = "UPDATE " + QuoteName(row.table) + " SET ";
    for (std::size_t i = 0; i < row.setColumns.size(); ++i) sql += (i ? ", " : "") + QuoteName(row.setColumns[i]) + " = ?";
    std::string where;
    for (std::size_t i = 0; i < row.whereColumns.size(); ++i)
      where += (i ? " AND " : "") + QuoteName(row.whereColumns[i]) + " IS ?";
    if (where.empty()) where = "1";
    if (row.whereIsKey) {
      sql += " WHERE " + where;
    } else {
      sql += " WHERE rowid IN (SELECT rowid FROM " + QuoteName(row.table) + " WHERE " + where + " LIMIT 1)";
    }
    std::vector<Variant> params = row.setValues;
    params.insert(params.end(), row.whereValues.begin(), row.whereValues.end());
    return RunBound(sql, params);
  }

  // What a write stores, by the column's affinity (sqlite_values.h): compared exactly with
  // what the column holds as read.
  bool SameStoredValue(const Variant& value, const Variant& stored, const ColumnInfo& column) override {
    const Affinity* a = ColumnAffinity(column);
    if (!a) return Engine::SameStoredValue(value, stored, column);
    if (KeptAsGiven(value, column, *a))
      return stored.Type() == VarType::String && stored.AsString() == value.AsString();
    return sqlite::SameStored(db_, value, stored, column.type, *a);
  }

  Variant StoredForm(Variant value, const ColumnInfo& column) override {
    const Affinity* a = ColumnAffinity(column);
    if (!a || KeptAsGiven(value, column, *a)) return value;
    std::optional<Variant> after = sqlite::StoredForm(db_, value, column.type, *a);
    return after ? std::move(*after) : value;
  }

  // The batched path. Inserts go many rows to a statement (each statement has its own
  // fixed costs: the table's row numbering, the statement's end); updates one prepared
  // statement for every row.
  void InsertRows(const BatchWrite& write) override {
    if (write.rows.empty()) return;
    RequireRowsFit(write);
    const std::size_t width = std::max<std::size_t>(write.setColumns.size(), 1);
    const std::size_t perStatement = std::clamp<std::size_t>(kRowsPerInsert, 1, 32766 / width);
    std::string head = "INSERT INTO " + QuoteName(write.table) + " (";
    for (std::size_t i = 0; i < write.setColumns.size(); ++i) head += (i ? ", " : "") + QuoteName(write.setColumns[i]);
    head += ") VALUES ";
    std::string one = "(";
    for (std::size_t i = 0; i < write.setColumns.size(); ++i) one += i ? ", ?" : "?";
    one += ")";
    for (std::size_t from = 0; from < write.rows.size(); from += perStatement) {
      const std::size_t count = std::min(perStatement, write.rows.size() - from);
      RunManyRows(head, one, "", write.rows, from, count);
    }
  }

  // Updates go many rows to a statement too where SQLite has UPDATE ... FROM (3.33): the
  // rows' values as a list joined by key. A statement that changes fewer rows than it
  // names counts all of them as not changed (the caller then goes row by row).
  std::vector<int64_t> UpdateRows(const BatchWrite& write) override {
    if (write.rows.empty()) return {};
    RequireRowsFit(write);
    const std::string table = QuoteName(write.table);
    if (sqlite3_libversion_number() < 3033000 || write.keyColumns.empty()) {
      std::string sql = "UPDATE " + table + " SET ";
      for (std::size_t i = 0; i < write.setColumns.size(); ++i)
        sql += (i ? ", " : "") + QuoteName(write.setColumns[i]) + " = ?";
      std::string where;
      for (const std::string& c : write.keyColumns) where += (where.empty() ? "" : " AND ") + QuoteName(c) + " IS ?";
      for (const std::string& c : write.checkColumns) where += (where.empty() ? "" : " AND ") + QuoteName(c) + " IS ?";
      sql += " WHERE " + (where.empty() ? std::string("1") : where);
      return RunEach(sql, write.rows);
    }
    const std::size_t width = write.setColumns.size() + write.keyColumns.size() + write.checkColumns.size();
    const std::size_t perStatement = std::clamp<std::size_t>(kRowsPerInsert, 1, 32766 / std::max<std::size_t>(width, 1));
    std::string names, one = "(";
    for (std::size_t i = 0; i < width; ++i) {
      names += (i ? ", c" : "c") + std::to_string(i);
      one += i ? ", ?" : "?";
    }
    one += ")";
    std::string tail = " UPDATE " + table + " SET ";
    std::size_t v = 0;
    for (std::size_t i = 0; i < write.setColumns.size(); ++i, ++v)
      tail += (i ? ", " : "") + QuoteName(write.setColumns[i]) + " = vz_v.c" + std::to_string(v);
    tail += " FROM vz_v WHERE ";
    std::string where;
    for (const std::string& c : write.keyColumns)
      where += (where.empty() ? "" : " AND ") + table + "." + QuoteName(c) + " = vz_v.c" + std::to_string(v++);
    for (const std::string& c : write.checkColumns)
      where += (where.empty() ? "" : " AND ") + table + "." + QuoteName(c) + " IS vz_v.c" + std::to_string(v++);
    tail += where;
    std::vector<int64_t> changed;
    changed.reserve(write.rows.size());
    for (std::size_t from = 0; from < write.rows.size(); from += perStatement) {
      const std::size_t count = std::min(perStatement, write.rows.size() - from);
      const int64_t total =
          RunManyRows("WITH vz_v(" + names + ") AS (VALUES ", one, ")" + tail, write.rows, from, count);
      changed.insert(changed.end(), count, total == static_cast<int64_t>(count) ? 1 : 0);
    }
    return changed;
  }

  // Runs `head`, then `one` (a row's "(?, ...)") once for each of `count` rows from `from`,
  // then `tail`, as one statement with those rows' values bound; returns the rows it changed.
  int64_t RunManyRows(const std::string& head, const std::string& one, const std::string& tail,
                      const std::vector<std::vector<Variant>>& rows, std::size_t from, std::size_t count) {
    std::string sql = head;
    for (std::size_t r = 0; r < count; ++r) sql += (r ? ", " : "") + one;
    sql += tail;
    StmtLease lease = Borrow(sql, nullptr);
    if (!lease.get()) throw Error(err::kSyntax, "Empty statement", kSource);
    sqlite3_stmt* st = lease.get();
    int n = 0;
    for (std::size_t r = from; r < from + count; ++r)
      for (const Variant& v : rows[r]) Bind(db_, st, ++n, v, true);
    deadline_.Arm();
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) Raise(db_, rc);
    const int64_t changes = sqlite3_changes(db_);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);  // the texts were not copied
    return changes;
  }

  // Cache plumbing used by StmtLease.
  void Return(const std::string& key, sqlite3_stmt* st) {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    auto it = cache_.find(key);
    if (it == cache_.end() || it->second.idle.size() >= 4) {
      sqlite3_finalize(st);
      return;
    }
    it->second.idle.push_back(st);
  }

 private:
  struct CacheEntry {
    std::vector<sqlite3_stmt*> idle;
    uint64_t lastUse = 0;
    std::shared_ptr<StmtInfo> info = std::make_shared<StmtInfo>();
  };
  struct ColumnDecl {
    int cid = 0;
    std::string name;
    std::string decl;
    bool notNull = false;
    bool hasDefault = false;
    std::string defaultText;
    int pk = 0;
  };
  // A text written into a text column is stored and read back as it is.
  static bool KeptAsGiven(const Variant& value, const ColumnInfo& column, Affinity a) {
    return value.Type() == VarType::String && IsTextType(column.type) && (a == Affinity::Text || a == Affinity::Blob);
  }

  // The affinity of a base table's column; null when the engine does not know the column.
  // Asked for every value compared or written, mostly of the same few columns: each
  // column description met is remembered by its address (its names checked, so one that
  // took the place of another is looked up again).
  const Affinity* ColumnAffinity(const ColumnInfo& column) {
    if (column.baseTable.empty()) return nullptr;
    const std::string& name = column.baseColumn.empty() ? column.name : column.baseColumn;
    KnownColumn& known = affinities_[&column];
    if (known.table != column.baseTable || known.column != name) {
      known.table = column.baseTable;
      known.column = name;
      const TableFacts& facts = Facts(column.baseTable);
      auto it = facts.affinities.find(text::UCase(name));
      known.affinity = it == facts.affinities.end() ? std::nullopt : std::optional<Affinity>(it->second);
    }
    return known.affinity ? &*known.affinity : nullptr;
  }

  // What updatable recordsets need to know of a base table.
  struct TableFacts {
    std::vector<std::string> key;  // primary key columns in key order
    bool rowidAlias = false;       // a single INTEGER key: SQLite numbers new rows
    // Declared type and text size of each column, by upper-case name: SQLite itself would
    // store a text longer than its declared size.
    std::unordered_map<std::string, std::pair<int, int64_t>> columns;
    std::unordered_map<std::string, Affinity> affinities;  // likewise
  };

  // A batch with a row that does not fit is refused whole before anything is written (the
  // caller then goes row by row, and that row is refused alone).
  void RequireRowsFit(const BatchWrite& write) {
    ado::RequireRowsFit(write.table, write.setColumns, ColumnFits(write.table, write.setColumns),
                        {write.rows.data(), write.rows.size()}, maxValueBytes_, kSource);
  }

  void RequireRowFits(const RowWrite& row) {
    ado::RequireRowsFit(row.table, row.setColumns, ColumnFits(row.table, row.setColumns), {&row.setValues, 1},
                        maxValueBytes_, kSource);
  }

  // The type and declared size of each of `columns` (kEmpty and 0 for a name the table
  // does not have), looked up once for all the rows of a write.
  std::vector<ColumnFit> ColumnFits(const std::string& table, const std::vector<std::string>& columns) {
    const TableFacts& facts = Facts(table);
    std::vector<ColumnFit> fits;
    fits.reserve(columns.size());
    for (const std::string& c : columns) {
      auto it = facts.columns.find(text::UCase(c));
      fits.push_back(it == facts.columns.end() ? ColumnFit{type::kEmpty, 0} : it->second);
    }
    return fits;
  }

  const TableFacts& Facts(const std::string& table) {
    const std::string id = text::UCase(table);
    auto it = tables_.find(id);
    if (it != tables_.end()) return it->second;
    TableFacts facts;
    std::vector<std::pair<int, std::string>> pk;
    std::string declOfSingle;
    for (const auto& ci : TableInfo(table)) {
      if (ci.pk > 0) {
        pk.emplace_back(ci.pk, ci.name);
        declOfSingle = ci.decl;
      }
      int64_t size = 0;
      const int adoType = TypeFromDecl(ci.decl, &size);
      facts.columns[text::UCase(ci.name)] = {adoType, IsTextType(adoType) ? size : 0};
      facts.affinities[text::UCase(ci.name)] = sqlite::AffinityOf(ci.decl);
    }
    std::sort(pk.begin(), pk.end());
    for (auto& p : pk) facts.key.push_back(p.second);
    facts.rowidAlias = pk.size() == 1 && UpperAscii(declOfSingle) == "INTEGER";
    return tables_.emplace(id, std::move(facts)).first->second;
  }

  static std::string QuoteName(const std::string& name) {
    return "\"" + text::ReplaceExact(name, "\"", "\"\"") + "\"";
  }

  // Keys read before a CREATE, DROP or ALTER may be gone: read them again when needed.
  void ForgetKeysOnSchemaChange(std::string_view sql) {
    static const char* const kWords[] = {"CREATE", "DROP", "ALTER", nullptr};
    if ((!tables_.empty() || !affinities_.empty()) && StartsWithKeyword(sql, kWords)) {
      tables_.clear();
      affinities_.clear();
    }
  }

  static bool HasMoreStatements(const char* tail) {
    for (const char* p = tail; *p; ++p) {
      if (std::isspace(static_cast<unsigned char>(*p)) || *p == ';') continue;
      if (p[0] == '-' && p[1] == '-') {
        while (*p && *p != '\n') ++p;
        if (!*p) break;
        continue;
      }
      return true;
    }
    return false;
  }

  StmtLease Borrow(const std::string& key, const char** tailOut) {
    auto it = cache_.find(key);
    if (it != cache_.end()) it->second.lastUse = ++useClock_;
    if (it != cache_.end() && !it->second.idle.empty()) {
      sqlite3_stmt* st = it->second.idle.back();
      it->second.idle.pop_back();
      if (tailOut) *tailOut = nullptr;
      return StmtLease(this, st, key, it->second.info, false);
    }
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, key.c_str(), static_cast<int>(key.size()), &st, &tail);
    if (rc != SQLITE_OK) Raise(db_, rc);
    if (tailOut) *tailOut = tail;
    if (!st) return StmtLease();
    if (tail && HasMoreStatements(tail)) {
      sqlite3_finalize(st);
      return StmtLease();
    }
    if (it == cache_.end()) {
      if (cache_.size() >= kCacheSize) Trim();
      it = cache_.emplace(key, CacheEntry{}).first;
      it->second.lastUse = ++useClock_;
    }
    return StmtLease(this, st, key, it->second.info, true);
  }

  // Drops the less recently used half of the cache; statements out on loan are finalized
  // when they come back.
  void Trim() {
    std::vector<uint64_t> uses;
    uses.reserve(cache_.size());
    for (const auto& [key, entry] : cache_) uses.push_back(entry.lastUse);
    auto mid = uses.begin() + static_cast<std::ptrdiff_t>(uses.size() / 2);
    std::nth_element(uses.begin(), mid, uses.end());
    const uint64_t keepFrom = *mid;
    for (auto it = cache_.begin(); it != cache_.end();) {
      if (it->second.lastUse >= keepFrom) {
        ++it;
        continue;
      }
      for (sqlite3_stmt* st : it->second.idle) sqlite3_finalize(st);
      it = cache_.erase(it);
    }
  }

  std::unique_ptr<Cursor> ExecuteBatch(const std::string& sql, int64_t* affected) {
    const char* p = sql.c_str();
    const char* end = p + sql.size();
    std::unique_ptr<Cursor> last;
    int64_t total = 0;
    while (p < end) {
      sqlite3_stmt* st = nullptr;
      const char* tail = nullptr;
      const int rc = sqlite3_prepare_v2(db_, p, static_cast<int>(end - p), &st, &tail);
      if (rc != SQLITE_OK) {
        if (affected) *affected = total;
        Raise(db_, rc);
      }
      ForgetKeysOnSchemaChange(std::string_view(p, static_cast<std::size_t>(end - p)));
      p = tail;
      if (!st) continue;
      auto info = std::make_shared<StmtInfo>();
      StmtLease lease(this, st, std::string(), info, true);
      const int before = sqlite3_total_changes(db_);
      deadline_.Arm();
      const int src = sqlite3_step(st);
      const bool rows = sqlite3_column_count(st) > 0;
      if (src != SQLITE_ROW && src != SQLITE_DONE && !(rows && src == SQLITE_TOOBIG)) {
        if (affected) *affected = total;
        Raise(db_, src);
      }
      if (rows) {
        last = std::make_unique<SqliteCursor>(db_, &deadline_, std::move(lease), src,
                                              CursorSource{sqlite3_sql(st), {}}, &maxValueBytes_);
      } else {
        if (!sqlite3_stmt_readonly(st)) total += sqlite3_total_changes(db_) - before;
        last.reset();
      }
    }
    if (affected) *affected = total;
    return last;
  }

  int64_t RunBound(const std::string& sql, const std::vector<Variant>& params) {
    StmtLease lease = Borrow(sql, nullptr);
    if (!lease.get()) throw Error(err::kSyntax, "Empty statement", kSource);
    sqlite3_stmt* st = lease.get();
    for (std::size_t i = 0; i < params.size(); ++i) Bind(db_, st, static_cast<int>(i + 1), params[i]);
    deadline_.Arm();
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) Raise(db_, rc);
    return sqlite3_changes(db_);
  }

  // Runs `sql` once per row of `rows`, one value per "?"; the rows each changed.
  std::vector<int64_t> RunEach(const std::string& sql, const std::vector<std::vector<Variant>>& rows) {
    StmtLease lease = Borrow(sql, nullptr);
    if (!lease.get()) throw Error(err::kSyntax, "Empty statement", kSource);
    sqlite3_stmt* st = lease.get();
    std::vector<int64_t> changed;
    changed.reserve(rows.size());
    for (const std::vector<Variant>& values : rows) {
      sqlite3_reset(st);
      for (std::size_t i = 0; i < values.size(); ++i) Bind(db_, st, static_cast<int>(i + 1), values[i], true);
      deadline_.Arm();
      const int rc = sqlite3_step(st);
      if (rc != SQLITE_DONE && rc != SQLITE_ROW) Raise(db_, rc);
      changed.push_back(sqlite3_changes(db_));
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);  // the texts were not copied
    return changed;
  }

  void Exec(const char* sql) {
    char* msg = nullptr;
    deadline_.Arm();
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
      std::string m = msg ? msg : sqlite3_errstr(rc);
      sqlite3_free(msg);
      throw MakeError(rc, m);
    }
  }

  std::vector<std::pair<std::string, std::string>> ListTables() {
    std::vector<std::pair<std::string, std::string>> out;
    sqlite3_stmt* st = nullptr;
    const char* q = "SELECT name, type FROM sqlite_master WHERE type IN ('table','view') ORDER BY name";
    if (sqlite3_prepare_v2(db_, q, -1, &st, nullptr) != SQLITE_OK) Raise(db_, SQLITE_ERROR);
    deadline_.Arm();
    while (sqlite3_step(st) == SQLITE_ROW) {
      out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                       reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    }
    sqlite3_finalize(st);
    return out;
  }

  std::vector<ColumnDecl> TableInfo(const std::string& table) {
    std::vector<ColumnDecl> out;
    sqlite3_stmt* st = nullptr;
    const std::string q = "PRAGMA table_info(" + QuoteName(table) + ")";
    if (sqlite3_prepare_v2(db_, q.c_str(), -1, &st, nullptr) != SQLITE_OK) Raise(db_, SQLITE_ERROR);
    deadline_.Arm();
    while (sqlite3_step(st) == SQLITE_ROW) {
      ColumnDecl c;
      c.cid = sqlite3_column_int(st, 0);
      c.name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      const unsigned char* d = sqlite3_column_text(st, 2);
      c.decl = d ? reinterpret_cast<const char*>(d) : "";
      c.notNull = sqlite3_column_int(st, 3) != 0;
      c.hasDefault = sqlite3_column_type(st, 4) != SQLITE_NULL;
      if (c.hasDefault) c.defaultText = reinterpret_cast<const char*>(sqlite3_column_text(st, 4));
      c.pk = sqlite3_column_int(st, 5);
      out.push_back(std::move(c));
    }
    sqlite3_finalize(st);
    return out;
  }

  static constexpr std::size_t kCacheSize = 256;
  static constexpr std::size_t kRowsPerInsert = 64;
  sqlite3* db_;
  Deadline deadline_;
  uint64_t useClock_ = 0;
  std::unordered_map<std::string, CacheEntry> cache_;
  std::unordered_map<std::string, TableFacts> tables_;
  // Column affinities by the column descriptions callers gave (ColumnAffinity).
  struct KnownColumn {
    std::string table;
    std::string column;
    std::optional<Affinity> affinity;
  };
  std::unordered_map<const ColumnInfo*, KnownColumn> affinities_;
  int64_t maxValueBytes_ = 0;
};

void StmtLease::Release() {
  if (!st_) return;
  if (key_.empty()) {
    sqlite3_finalize(st_);
  } else {
    engine_->Return(key_, st_);
  }
  st_ = nullptr;
}

}  // namespace

namespace {

[[noreturn]] void RaiseOpen(const std::string& path, const std::string& why, int code) {
  ErrorInfo info;
  info.number = err::kUnspecified;
  info.description = "No se pudo abrir la base de datos \"" + path + "\": " + why;
  info.source = kSource;
  info.sqlState = "08001";
  info.nativeError = code;
  throw Error(std::move(info));
}

// "file:" URI of a path, for the immutable read-only open.
std::string FileUri(const std::string& path) {
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20) {
      uri += fmt::format("%{:02X}", c);
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri + "?immutable=1";
}

// Opens the file and reads its journal mode (which also proves it is a database).
// Returns the open handle; `mode` gets the journal mode, or stays empty with `code` set
// to SQLite's error when the first read failed (the handle is still returned, to be
// closed by the caller).
sqlite3* OpenAndReadMode(const std::string& name, int flags, std::string& mode, int& code, std::string& why) {
  sqlite3* db = nullptr;
  code = sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code != SQLITE_OK) {
    why = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return db;
  }
  sqlite3_extended_result_codes(db, 1);
  // Another connection may be committing: wait for it as a statement would (the engine's
  // command timeout replaces this once the open is done).
  sqlite3_busy_timeout(db, 30000);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
    mode = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  }
  code = sqlite3_extended_errcode(db);
  why = sqlite3_errmsg(db);
  sqlite3_finalize(st);
  return db;
}

}  // namespace

std::shared_ptr<Engine> OpenSqliteEngine(const std::string& path, SqliteOpenMode openMode) {
  struct stat sb {};
  if (path.empty() || ::stat(path.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) {
    ErrorInfo info;
    info.number = err::kUnspecified;
    info.description = "No existe el archivo de base de datos \"" + path + "\"";
    info.source = kSource;
    info.sqlState = "08001";
    info.nativeError = SQLITE_CANTOPEN;
    throw Error(std::move(info));
  }
  const bool readOnly = openMode == SqliteOpenMode::kReadOnly;
  std::string mode, why;
  int code = SQLITE_OK;
  sqlite3* db = OpenAndReadMode(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, mode, code, why);
  if (mode.empty() && readOnly && (code == SQLITE_READONLY_DIRECTORY || code == SQLITE_READONLY_CANTINIT)) {
    // A WAL file in a folder this process cannot write, with no -wal or -shm file beside
    // it (no connection is open on it): read as it stands.
    sqlite3_close_v2(db);
    db = OpenAndReadMode(FileUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, mode, code, why);
  }
  if (mode.empty()) {
    sqlite3_close_v2(db);
    RaiseOpen(path, why, code);
  }
  auto engine = std::make_shared<SqliteEngine>(db);
  engine->SetCommandTimeout(30);
  // Settings of this connection only; the file's own (journal mode, page size) are left
  // as they are. Under WAL, NORMAL loses no committed row on a program crash (a power cut
  // may lose the last ones, which the next run writes again); in the rollback-journal
  // modes it could damage the file on a power cut, so the file's default stays.
  if (text::UCase(mode) == "WAL") sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA cache_size=-2048", nullptr, nullptr, nullptr);  // 2 MiB
  sqlite3_exec(db, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
  return engine;
}

}  // namespace vz::ado
