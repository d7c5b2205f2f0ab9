#include "platform/ado/odbc_engine.h"

#include <locale.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fmt/format.h>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/ado/connection.h"
#include "platform/ado/dialect.h"
#include "platform/ado/literals.h"
#include "platform/basic/error.h"
#include "platform/basic/text.h"

namespace vz::ado {
namespace {

constexpr const char* kSource = "ODBC";

using WString = std::basic_string<SQLWCHAR>;

// ---------------------------------------------------------------------------------------
// Text: UTF-8 here, UTF-16 at the ODBC calls.

WString Widen(const std::string& s) {
  WString out;
  out.reserve(s.size());
  for (char32_t c : text::ToU32(s)) {
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<SQLWCHAR>(0xD800 + (c >> 10)));
      out.push_back(static_cast<SQLWCHAR>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<SQLWCHAR>(c));
    }
  }
  return out;
}

std::string Narrow(const SQLWCHAR* p, std::size_t n) {
  std::u32string u;
  u.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    char32_t c = p[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    u.push_back(c);
  }
  return text::FromU32(u);
}

std::string NarrowZ(const SQLWCHAR* p) {
  std::size_t n = 0;
  while (p[n]) ++n;
  return Narrow(p, n);
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && text::EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// ---------------------------------------------------------------------------------------
// The process's ODBC environment, shared by every engine.

struct EnvHandle {
  SQLHENV h = SQL_NULL_HENV;
  ~EnvHandle() {
    if (h) SQLFreeHandle(SQL_HANDLE_ENV, h);
  }
};

Error MakePlainError(int32_t number, const std::string& state, const std::string& description) {
  ErrorInfo info;
  info.number = number;
  info.description = description;
  info.source = kSource;
  info.sqlState = state;
  return Error(std::move(info));
}

std::shared_ptr<EnvHandle> SharedEnv() {
  static std::shared_ptr<EnvHandle> env = [] {
    auto e = std::make_shared<EnvHandle>();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e->h))) {
      e->h = SQL_NULL_HENV;
      return e;
    }
    SQLSetEnvAttr(e->h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return e;
  }();
  if (!env->h) throw MakePlainError(err::kUnspecified, "IM004", "No se pudo iniciar el administrador de controladores ODBC");
  return env;
}

// ---------------------------------------------------------------------------------------
// Diagnostics and error numbers.

struct DiagRecord {
  std::string state;
  int32_t native = 0;
  std::string message;
};

std::vector<DiagRecord> ReadDiag(SQLSMALLINT type, SQLHANDLE h) {
  std::vector<DiagRecord> out;
  for (SQLSMALLINT i = 1; i <= 20; ++i) {
    SQLWCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLWCHAR msg[2048];
    SQLSMALLINT len = 0;
    const SQLRETURN rc = SQLGetDiagRecW(type, h, i, state, &native, msg, static_cast<SQLSMALLINT>(std::size(msg)), &len);
    if (!SQL_SUCCEEDED(rc)) break;
    DiagRecord r;
    r.state = Narrow(state, 5);
    r.native = native;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(len, 0)), std::size(msg) - 1);
    r.message = Narrow(msg, n);
    while (!r.message.empty() && std::isspace(static_cast<unsigned char>(r.message.back()))) r.message.pop_back();
    out.push_back(std::move(r));
  }
  return out;
}

// Replaces the password, and any "PWD=" or "Password=" value, with "****".
std::string Scrub(std::string textIn, const std::string& secret) {
  if (!secret.empty()) {
    const std::string braced = "{" + text::ReplaceExact(secret, "}", "}}") + "}";
    textIn = text::ReplaceExact(textIn, braced, "****");
    if (secret.size() >= 3) textIn = text::ReplaceExact(textIn, secret, "****");
  }
  for (const char* key : {"PWD=", "PASSWORD="}) {
    std::size_t from = 0;
    for (;;) {
      const std::string upper = text::UCase(textIn);
      const std::size_t at = upper.find(key, from);
      if (at == std::string::npos) break;
      const std::size_t start = at + std::strlen(key);
      std::size_t end = start;
      if (end < textIn.size() && textIn[end] == '{') {
        ++end;
        while (end < textIn.size()) {
          if (textIn[end] == '}') {
            if (end + 1 < textIn.size() && textIn[end + 1] == '}') {
              end += 2;
              continue;
            }
            ++end;
            break;
          }
          ++end;
        }
      } else {
        while (end < textIn.size() && textIn[end] != ';' && textIn[end] != '\n') ++end;
      }
      textIn.replace(start, end - start, "****");
      from = start + 4;
    }
  }
  return textIn;
}

// The SQLite driver reports every statement failure as HY000 with the SQLite result code
// as native code and SQLite's message ("[SQLite]no such table: x (1)").
int32_t SqliteNumber(int32_t code, const std::string& messageIn) {
  std::string message = messageIn;
  const std::size_t close = message.find(']');
  if (message.rfind("[", 0) == 0 && close != std::string::npos) message = message.substr(close + 1);
  switch (code & 0xff) {
    case SQLITE_CONSTRAINT: return err::kIntegrity;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return err::kTimeout;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return err::kPermission;
    case SQLITE_MISMATCH: return err::kConversion;
    case SQLITE_TOOBIG: return err::kTruncation;
    default: break;
  }
  if (message.rfind("no such table", 0) == 0 || message.rfind("no such view", 0) == 0) return err::kTableMissing;
  if (message.find("syntax error") != std::string::npos || message.rfind("near ", 0) == 0 ||
      message.rfind("no such column", 0) == 0 || message.rfind("incomplete input", 0) == 0 ||
      message.rfind("unrecognized token", 0) == 0 || message.rfind("no such function", 0) == 0 ||
      message.find("ambiguous column") != std::string::npos)
    return err::kSyntax;
  return err::kUnspecified;
}

bool IsSqliteMessage(const std::string& message) { return message.rfind("[SQLite]", 0) == 0; }

std::string DescribeDiag(const std::vector<DiagRecord>& recs, std::size_t first) {
  std::string out;
  // Warnings before the first error are left out; after it they often say why (FreeTDS:
  // "Unknown host machine name").
  for (std::size_t i = first; i < recs.size(); ++i) {
    if (recs[i].message.empty()) continue;
    if (out.find(recs[i].message) != std::string::npos) continue;
    if (!out.empty()) out += "\n";
    out += recs[i].message;
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Connection strings.

struct Item {
  std::string key;
  std::string value;
};

// Splits an ODBC connection string, honouring {...} values.
std::vector<Item> ParseOdbcItems(const std::string& s) {
  std::vector<Item> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t eq = s.find('=', i);
    const std::size_t semi = s.find(';', i);
    if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
      i = semi == std::string::npos ? s.size() : semi + 1;
      continue;
    }
    Item item;
    item.key = text::Trim(s.substr(i, eq - i));
    std::size_t j = eq + 1;
    while (j < s.size() && s[j] == ' ') ++j;
    if (j < s.size() && s[j] == '{') {
      ++j;
      while (j < s.size()) {
        if (s[j] == '}') {
          if (j + 1 < s.size() && s[j + 1] == '}') {
            item.value += '}';
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        item.value += s[j++];
      }
      const std::size_t next = s.find(';', j);
      i = next == std::string::npos ? s.size() : next + 1;
    } else {
      const std::size_t next = s.find(';', j);
      item.value = text::Trim(s.substr(j, (next == std::string::npos ? s.size() : next) - j));
      i = next == std::string::npos ? s.size() : next + 1;
    }
    if (!item.key.empty()) out.push_back(std::move(item));
  }
  return out;
}

std::string OdbcValue(const std::string& v, bool always) {
  const bool needs = always || v.find_first_of(";{}") != std::string::npos ||
                     (!v.empty() && (v.front() == ' ' || v.back() == ' '));
  if (!needs) return v;
  return "{" + text::ReplaceExact(v, "}", "}}") + "}";
}

class OdbcStringBuilder {
 public:
  void Add(const std::string& key, const std::string& value, bool alwaysQuote = false) {
    out_ += key + "=" + OdbcValue(value, alwaysQuote) + ";";
  }
  void AddIfSet(const std::string& key, const std::string& value) {
    if (!value.empty()) Add(key, value, text::EqualsNoCase(key, "PWD"));
  }
  const std::string& Text() const { return out_; }

 private:
  std::string out_;
};

std::string FirstValue(const std::vector<std::pair<std::string, std::string>>& items,
                       std::initializer_list<const char*> keys) {
  for (const char* k : keys)
    for (const auto& [key, value] : items)
      if (text::EqualsNoCase(key, k) && !value.empty()) return value;
  return "";
}

bool KeyIn(const std::string& key, std::initializer_list<const char*> keys) {
  for (const char* k : keys)
    if (text::EqualsNoCase(key, k)) return true;
  return false;
}

std::string FindNoCase(const std::vector<std::string>& names, const std::string& wanted) {
  if (wanted.empty()) return "";
  for (const std::string& n : names)
    if (text::EqualsNoCase(text::Trim(n), text::Trim(wanted))) return n;
  return "";
}

// The items of a system string that are not its own keys: translated, dropped or passed on.
void AddExtras(OdbcStringBuilder& b, const std::vector<std::pair<std::string, std::string>>& items,
               std::initializer_list<const char*> consumed, OdbcPlan& plan) {
  for (const auto& [key, value] : items) {
    if (KeyIn(key, consumed)) continue;
    if (KeyIn(key, {"Connect Timeout", "Connection Timeout"})) {
      double seconds = 0;
      if (ParseNumber(value, seconds) && seconds >= 0) plan.loginTimeout = static_cast<int>(seconds);
      continue;
    }
    if (KeyIn(key, {"Integrated Security"})) {
      if (text::EqualsNoCase(value, "SSPI") || text::EqualsNoCase(value, "true") || text::EqualsNoCase(value, "yes"))
        b.Add("Trusted_Connection", "yes");
      continue;
    }
    if (KeyIn(key, {"Persist Security Info", "OLE DB Services", "Use Procedure for Prepare", "Auto Translate",
                    "Packet Size", "PLSQLRSet", "DistribTX", "PwdChgDlg", "OSAuthent", "FetchSize",
                    "StmtCacheSize", "ChunkSize"}))
      continue;
    if (KeyIn(key, {"Application Name"})) {
      b.Add("APP", value);
      continue;
    }
    if (KeyIn(key, {"Workstation ID"})) {
      b.Add("WSID", value);
      continue;
    }
    b.Add(key, value, KeyIn(key, {"PWD", "Password", "DRIVER"}));
  }
}

std::string DataSourceDriver(const OdbcInstalled& installed, const std::string& dsn) {
  for (std::size_t i = 0; i < installed.dataSources.size() && i < installed.dataSourceDrivers.size(); ++i)
    if (text::EqualsNoCase(installed.dataSources[i], dsn)) return installed.dataSourceDrivers[i];
  return "";
}

// The SQLite driver waits for a lock itself, 100 seconds unless its "Timeout" item says
// otherwise, whatever the query timeout. It is told to give up at once; the engine waits
// up to the command timeout itself.
void AddLockWait(OdbcStringBuilder& b, const std::string& driver, bool timeoutGiven) {
  if (!timeoutGiven && text::Contains(driver, "sqlite")) b.Add("Timeout", "1");
}

[[noreturn]] void RaiseNoDriver(const std::string& description) {
  throw MakePlainError(err::kUnspecified, "IM002", description);
}

// ---------------------------------------------------------------------------------------
// Column types and values.

enum class Kind { Text, Binary, Integer, Double, Bit, BoolText, Currency, Decimal, Timestamp, Time, DateText };

struct ColumnPlan {
  Kind kind = Kind::Text;
  int adoType = type::kVarWChar;
};

int AdoTypeOf(SQLSMALLINT sqlType, const std::string& typeNameIn, SQLSMALLINT decimals) {
  const std::string typeName = Lower(typeNameIn);
  if (typeName == "money" || typeName == "smallmoney" || typeName == "currency") return type::kCurrency;
  if (typeName == "bool" || typeName == "boolean") return type::kBoolean;
  switch (sqlType) {
    case SQL_CHAR: return type::kChar;
    case SQL_VARCHAR: return type::kVarChar;
    case SQL_LONGVARCHAR: return type::kLongVarChar;
    case SQL_WCHAR: return type::kWChar;
    case SQL_WVARCHAR: return type::kVarWChar;
    case SQL_WLONGVARCHAR: return type::kLongVarWChar;
    case SQL_BIT: return type::kBoolean;
    case SQL_TINYINT: return type::kTinyInt;
    case SQL_SMALLINT: return type::kSmallInt;
    case SQL_INTEGER: return type::kInteger;
    case SQL_BIGINT: return type::kBigInt;
    case SQL_REAL: return type::kSingle;
    case SQL_FLOAT:
    case SQL_DOUBLE: return type::kDouble;
    case SQL_DECIMAL:
    case SQL_NUMERIC: return decimals == 4 ? type::kCurrency : type::kNumeric;
    case SQL_TYPE_DATE:
    case SQL_DATE: return type::kDBDate;
    case SQL_TYPE_TIME:
    case SQL_TIME:
    case -154: return type::kDBTime;  // SQL Server time(n)
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
    case -155: return type::kDBTimeStamp;  // SQL Server datetimeoffset
    case SQL_BINARY: return type::kBinary;
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return type::kVarBinary;
    default: return type::kVarWChar;
  }
}

ColumnPlan PlanColumn(SQLSMALLINT sqlType, const std::string& typeName, SQLSMALLINT decimals, Dialect dialect) {
  ColumnPlan p;
  p.adoType = AdoTypeOf(sqlType, typeName, decimals);
  switch (p.adoType) {
    case type::kBoolean: p.kind = sqlType == SQL_BIT ? Kind::Bit : Kind::BoolText; break;
    case type::kTinyInt:
    case type::kSmallInt:
    case type::kInteger:
    case type::kBigInt: p.kind = Kind::Integer; break;
    case type::kSingle:
    case type::kDouble: p.kind = Kind::Double; break;
    case type::kCurrency: p.kind = Kind::Currency; break;
    case type::kNumeric: p.kind = Kind::Decimal; break;
    case type::kDBDate:
    case type::kDBTimeStamp: p.kind = dialect == Dialect::SQLite ? Kind::DateText : Kind::Timestamp; break;
    case type::kDBTime: p.kind = dialect == Dialect::SQLite ? Kind::DateText : Kind::Time; break;
    case type::kBinary:
    case type::kVarBinary: p.kind = Kind::Binary; break;
    default: p.kind = Kind::Text; break;
  }
  return p;
}

// Exact reading of a decimal text ("-1234.5678", "$1,234.50", ".5") into currency.
bool ParseCurrencyText(const std::string& t, Currency& out) {
  bool negative = false, point = false, any = false;
  int64_t whole = 0;
  int64_t frac = 0;
  int fracDigits = 0;
  bool extra = false;
  for (char c : t) {
    if (c == '-' || c == '(') {
      negative = true;
    } else if (c == '.') {
      point = true;
    } else if (c >= '0' && c <= '9') {
      any = true;
      if (!point) {
        if (whole > (INT64_MAX - 9) / 10) return false;
        whole = whole * 10 + (c - '0');
      } else if (fracDigits < 4) {
        frac = frac * 10 + (c - '0');
        ++fracDigits;
      } else {
        extra = true;
      }
    } else if (c == 'e' || c == 'E') {
      return false;
    }
  }
  if (!any) return false;
  if (extra) {
    double d = 0;
    if (!ParseNumber(t, d)) return false;
    out = Currency::FromDouble(d);
    return true;
  }
  while (fracDigits < 4) {
    frac *= 10;
    ++fracDigits;
  }
  if (whole > (INT64_MAX - frac) / 10000) return false;
  out.scaled = (whole * 10000 + frac) * (negative ? -1 : 1);
  return true;
}

Variant BoolFromText(const std::string& raw) {
  const std::string t = text::Trim(raw);
  for (const char* yes : {"1", "t", "true", "y", "yes", "on", "-1"})
    if (text::EqualsNoCase(t, yes)) return Variant(true);
  for (const char* no : {"0", "f", "false", "n", "no", "off", ""})
    if (text::EqualsNoCase(t, no)) return Variant(false);
  double d = 0;
  if (ParseNumber(t, d)) return Variant(d != 0.0);
  return Variant(raw);
}

Variant DateFromParts(int y, int mo, int d, int h, int mi, int s) {
  try {
    return Variant(Date::FromParts(y, mo, d, h, mi, s));
  } catch (const Error&) {
    return Variant(fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", y, mo, d, h, mi, s));
  }
}

// ---------------------------------------------------------------------------------------
// Statement splitting for drivers that take one statement at a time.

std::vector<std::string> SplitStatements(const std::string& sql, Dialect dialect) {
  std::vector<std::string> pieces;
  std::string cur;
  std::size_t i = 0;
  auto flush = [&]() {
    if (!text::Trim(cur).empty()) {
      std::string t = cur;
      while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
      std::size_t b = 0;
      while (b < t.size() && std::isspace(static_cast<unsigned char>(t[b]))) ++b;
      pieces.push_back(t.substr(b));
    }
    cur.clear();
  };
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '[' || c == '`') {
      const char close = c == '[' ? ']' : c;
      std::size_t j = i + 1;
      while (j < sql.size()) {
        if (sql[j] == close) {
          if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      cur.append(sql, i, j - i);
      i = j;
      continue;
    }
    if (c == '$' && dialect == Dialect::PostgreSQL) {
      // A dollar-quoted text ($$...$$, $tag$...$tag$) holds ";" freely.
      std::size_t t = i + 1;
      while (t < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[t])) || sql[t] == '_')) ++t;
      if (t < sql.size() && sql[t] == '$') {
        const std::string tag = sql.substr(i, t - i + 1);
        std::size_t j = sql.find(tag, t + 1);
        j = j == std::string::npos ? sql.size() : j + tag.size();
        cur.append(sql, i, j - i);
        i = j;
        continue;
      }
    }
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      std::size_t j = sql.find('\n', i);
      j = j == std::string::npos ? sql.size() : j;
      cur.append(sql, i, j - i);
      i = j;
      continue;
    }
    if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      std::size_t j = sql.find("*/", i + 2);
      j = j == std::string::npos ? sql.size() : j + 2;
      cur.append(sql, i, j - i);
      i = j;
      continue;
    }
    if (c == ';') {
      // SQLite trigger bodies hold ";" inside BEGIN ... END: the statement goes on until
      // SQLite itself calls it complete.
      if (dialect == Dialect::SQLite && !sqlite3_complete((cur + ";").c_str())) {
        cur += c;
        ++i;
        continue;
      }
      flush();
      ++i;
      continue;
    }
    cur += c;
    ++i;
  }
  flush();
  return pieces;
}

bool BeyondUcs2(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0xF0) return true;  // the lead byte of a 4-byte UTF-8 sequence
  return false;
}

// ---------------------------------------------------------------------------------------
// Handles.

struct StmtDeleter {
  void operator()(void* h) const {
    if (h) SQLFreeHandle(SQL_HANDLE_STMT, h);
  }
};
using StmtHandle = std::unique_ptr<void, StmtDeleter>;

class OdbcEngine;

class OdbcCursor : public Cursor {
 public:
  OdbcCursor(OdbcEngine* engine, StmtHandle stmt, std::vector<ColumnInfo> columns, std::vector<ColumnPlan> plans);
  ~OdbcCursor() override;

  const std::vector<ColumnInfo>& Columns() const override { return columns_; }
  bool Next(std::vector<Variant>& row) override;

  // Reads the remaining rows into memory and frees the statement, so another statement
  // can run on a connection that allows one active statement.
  void Spill();
  // The engine is going away: the cursor ends here.
  void Abandon();

 private:
  bool FetchInto(std::vector<Variant>& row);
  void Finish();

  OdbcEngine* engine_;
  StmtHandle stmt_;
  std::vector<ColumnInfo> columns_;
  std::vector<ColumnPlan> plans_;
  std::deque<std::vector<Variant>> spilled_;
  bool done_ = false;
};

struct TableName {
  std::string catalog;
  std::string schema;
  std::string name;
  bool found = false;
};

class OdbcEngine : public Engine {
 public:
  OdbcEngine(std::shared_ptr<EnvHandle> env, SQLHDBC dbc, std::string password, int maxActive)
      : env_(std::move(env)), dbc_(dbc), password_(std::move(password)) {
    dbmsName_ = InfoText(SQL_DBMS_NAME);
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
    if (maxActive >= 0) {
      maxActive_ = maxActive;
    } else if (SQL_SUCCEEDED(SQLGetInfoW(dbc_, SQL_MAX_CONCURRENT_ACTIVITIES, &active, sizeof active, &len))) {
      maxActive_ = active;
    }
    SQLUINTEGER batch = 0;
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc_, SQL_BATCH_SUPPORT, &batch, sizeof batch, &len)))
      batches_ = (batch & (SQL_BS_ROW_COUNT_EXPLICIT | SQL_BS_SELECT_EXPLICIT)) != 0;
    // PostgreSQL runs a batch as one transaction: a failing statement would undo the ones
    // before it, which SQL Server keeps. SQLite and Oracle take one statement at a time.
    if (dialect_ != Dialect::SqlServer && dialect_ != Dialect::Other) batches_ = false;
    const std::string quote = InfoText(SQL_IDENTIFIER_QUOTE_CHAR);
    quote_ = quote.empty() || quote == " " ? std::string("\"") : quote.substr(0, 1);
  }

  ~OdbcEngine() override {
    const std::vector<OdbcCursor*> open = cursors_;
    for (OdbcCursor* c : open) c->Abandon();
    if (inTransaction_) {
      SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
      SQLSetConnectAttrW(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    }
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  }

  Dialect SqlDialect() const override { return dialect_; }
  std::string DbmsName() const override { return dbmsName_; }

  std::unique_ptr<Cursor> Execute(const std::string& sql, int64_t* affected) override {
    if (affected) *affected = 0;
    warnings_.clear();
    Quiesce();
    if (!batches_) {
      std::vector<std::string> pieces = SplitStatements(sql, dialect_);
      if (pieces.empty()) return nullptr;
      if (pieces.size() > 1 || dialect_ == Dialect::Oracle) {
        std::unique_ptr<Cursor> last;
        int64_t total = 0;
        for (const std::string& piece : pieces) {
          last.reset();
          int64_t n = 0;
          try {
            last = RunOne(piece, &n);
          } catch (...) {
            if (affected) *affected = total;
            throw;
          }
          total += n;
        }
        if (affected) *affected = total;
        return last;
      }
    }
    return RunOne(sql, affected);
  }

  void BeginTrans() override {
    if (inTransaction_) throw MakePlainError(err::kUnspecified, "25000", "Only one transaction can be active on this session.");
    Quiesce();
    Check(SQLSetConnectAttrW(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
          SQL_HANDLE_DBC, dbc_);
    inTransaction_ = true;
  }
  void CommitTrans() override { EndTransaction(SQL_COMMIT); }
  void RollbackTrans() override { EndTransaction(SQL_ROLLBACK); }
  bool InTransaction() const override { return inTransaction_; }

  void SetCommandTimeout(int seconds) override { commandTimeout_ = seconds < 0 ? 0 : seconds; }

  std::unique_ptr<Cursor> Tables() override {
    Quiesce();
    std::vector<ColumnInfo> cols = {{"TABLE_CATALOG", type::kVarWChar, 128, {}, {}},
                                    {"TABLE_SCHEMA", type::kVarWChar, 128, {}, {}},
                                    {"TABLE_NAME", type::kVarWChar, 128, {}, {}},
                                    {"TABLE_TYPE", type::kVarWChar, 32, {}, {}}};
    std::vector<std::vector<Variant>> rows;
    for (const auto& r : CatalogRows([&](SQLHSTMT st) { return SQLTablesW(st, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0); }, 4)) {
      rows.push_back({TextOrNull(r[0]), TextOrNull(r[1]), Variant(r[2].value_or("")), Variant(r[3].value_or(""))});
    }
    return std::make_unique<VectorCursor>(std::move(cols), std::move(rows));
  }

  std::unique_ptr<Cursor> Columns(const std::string&, const std::string& schema, const std::string& table,
                                  const std::string& column) override {
    Quiesce();
    std::vector<ColumnInfo> cols = {
        {"TABLE_CATALOG", type::kVarWChar, 128, {}, {}},  {"TABLE_SCHEMA", type::kVarWChar, 128, {}, {}},
        {"TABLE_NAME", type::kVarWChar, 128, {}, {}},     {"COLUMN_NAME", type::kVarWChar, 128, {}, {}},
        {"ORDINAL_POSITION", type::kInteger, 0, {}, {}},  {"COLUMN_HASDEFAULT", type::kBoolean, 0, {}, {}},
        {"COLUMN_DEFAULT", type::kVarWChar, 0, {}, {}},   {"IS_NULLABLE", type::kBoolean, 0, {}, {}},
        {"DATA_TYPE", type::kSmallInt, 0, {}, {}},        {"CHARACTER_MAXIMUM_LENGTH", type::kInteger, 0, {}, {}}};
    std::vector<std::vector<Variant>> rows;
    const std::string wantSchema = text::Trim(schema);
    const std::string wantTable = text::Trim(table);
    const std::string wantColumn = text::Trim(column);
    std::vector<TableName> targets;
    if (wantTable.empty()) {
      targets.push_back(TableName{});
    } else {
      for (const TableName& t : FindTables(wantTable))
        if (wantSchema.empty() || text::EqualsNoCase(t.schema, wantSchema)) targets.push_back(t);
    }
    for (const TableName& t : targets) {
      const WString cat = Widen(t.catalog), sch = Widen(t.schema), name = Widen(t.name);
      const bool exact = !t.name.empty();
      auto call = [&](SQLHSTMT st) {
        return SQLColumnsW(st, exact && !t.catalog.empty() ? const_cast<SQLWCHAR*>(cat.c_str()) : nullptr,
                           exact && !t.catalog.empty() ? SQL_NTS : 0,
                           exact && !t.schema.empty() ? const_cast<SQLWCHAR*>(sch.c_str()) : nullptr,
                           exact && !t.schema.empty() ? SQL_NTS : 0, exact ? const_cast<SQLWCHAR*>(name.c_str()) : nullptr,
                           exact ? SQL_NTS : 0, nullptr, 0);
      };
      for (const auto& r : CatalogRows(call, 18)) {
        const std::string tableName = r[2].value_or("");
        const std::string columnName = r[3].value_or("");
        if (exact && !text::EqualsNoCase(tableName, t.name)) continue;
        if (!wantSchema.empty() && !text::EqualsNoCase(r[1].value_or(""), wantSchema)) continue;
        if (!wantColumn.empty() && !text::EqualsNoCase(columnName, wantColumn)) continue;
        const auto sqlType = static_cast<SQLSMALLINT>(std::atoi(r[4].value_or("0").c_str()));
        const auto decimals = static_cast<SQLSMALLINT>(std::atoi(r[8].value_or("0").c_str()));
        const int ado = AdoTypeOf(sqlType, r[5].value_or(""), decimals);
        const bool character = ado == type::kChar || ado == type::kVarChar || ado == type::kLongVarChar ||
                               ado == type::kWChar || ado == type::kVarWChar || ado == type::kLongVarWChar ||
                               ado == type::kBinary || ado == type::kVarBinary;
        const bool hasDefault = r[12].has_value();
        const std::string nullableText = r[17].value_or("");
        const bool nullable = nullableText.empty() ? r[10].value_or("1") != "0" : !text::EqualsNoCase(nullableText, "NO");
        int ordinal = std::atoi(r[16].value_or("0").c_str());
        Variant size = Variant::Null();
        if (character && r[6]) size = Variant(static_cast<int64_t>(std::atoll(r[6]->c_str())));
        rows.push_back({TextOrNull(r[0]), TextOrNull(r[1]), Variant(tableName), Variant(columnName),
                        Variant(static_cast<int32_t>(ordinal)), Variant(hasDefault),
                        hasDefault ? Variant(*r[12]) : Variant::Null(), Variant(nullable),
                        Variant(static_cast<int16_t>(ado)), size});
      }
    }
    return std::make_unique<VectorCursor>(std::move(cols), std::move(rows));
  }

  std::vector<std::string> PrimaryKey(const std::string& table) override {
    const std::string cacheKey = text::UCase(text::Trim(table));
    auto it = pkCache_.find(cacheKey);
    if (it != pkCache_.end()) return it->second;
    Quiesce();
    std::vector<std::string> out;
    const TableName t = Resolve(table);
    if (t.found) {
      const WString cat = Widen(t.catalog), sch = Widen(t.schema), name = Widen(t.name);
      auto call = [&](SQLHSTMT st) {
        return SQLPrimaryKeysW(st, t.catalog.empty() ? nullptr : const_cast<SQLWCHAR*>(cat.c_str()),
                               t.catalog.empty() ? 0 : SQL_NTS,
                               t.schema.empty() ? nullptr : const_cast<SQLWCHAR*>(sch.c_str()),
                               t.schema.empty() ? 0 : SQL_NTS, const_cast<SQLWCHAR*>(name.c_str()), SQL_NTS);
      };
      std::vector<std::pair<int, std::string>> keyed;
      for (const auto& r : CatalogRows(call, 5)) keyed.emplace_back(std::atoi(r[4].value_or("0").c_str()), r[3].value_or(""));
      std::sort(keyed.begin(), keyed.end());
      for (auto& k : keyed) out.push_back(k.second);
    }
    if (t.found) pkCache_[cacheKey] = out;  // a table made later is looked up again
    return out;
  }

  std::vector<Variant> InsertRow(const RowWrite& row) override {
    warnings_.clear();
    Quiesce();
    CheckFits(row);
    const TableName t = Resolve(row.table);
    const std::vector<std::string> key = PrimaryKey(row.table);
    std::vector<std::string> missing;
    for (const std::string& k : key) {
      bool given = false;
      for (std::size_t i = 0; i < row.setColumns.size(); ++i)
        if (text::EqualsNoCase(row.setColumns[i], k) && !row.setValues[i].IsNull() && !row.setValues[i].IsEmpty()) given = true;
      if (!given) missing.push_back(k);
    }
    std::string sql = "INSERT INTO " + QualifiedName(t, row.table);
    std::vector<Variant> params;
    if (row.setColumns.empty()) {
      sql += " DEFAULT VALUES";
    } else {
      std::string names, values;
      for (std::size_t i = 0; i < row.setColumns.size(); ++i) {
        names += (i ? ", " : "") + QuoteName(row.setColumns[i]);
        values += i ? ", " : "";
        if (row.setValues[i].IsNull() || row.setValues[i].IsEmpty()) {
          values += "NULL";
        } else {
          values += "?";
          params.push_back(row.setValues[i]);
        }
      }
      sql += " (" + names + ") VALUES (" + values + ")";
    }
    std::vector<Variant> generated(missing.size(), Variant::Null());
    if (!missing.empty() && dialect_ == Dialect::PostgreSQL) {
      sql += " RETURNING ";
      for (std::size_t i = 0; i < missing.size(); ++i) sql += (i ? ", " : "") + QuoteName(missing[i]);
      auto cursor = RunBound(sql, params, nullptr);
      std::vector<Variant> values;
      if (cursor && cursor->Next(values))
        for (std::size_t i = 0; i < missing.size() && i < values.size(); ++i) generated[i] = values[i];
    } else {
      RunBound(sql, params, nullptr);
      if (missing.size() == 1) {
        const char* query = dialect_ == Dialect::SQLite      ? "SELECT last_insert_rowid()"
                            : dialect_ == Dialect::SqlServer ? "SELECT @@IDENTITY"
                                                             : nullptr;
        if (query) {
          auto cursor = RunOne(query, nullptr);
          std::vector<Variant> values;
          if (cursor && cursor->Next(values) && !values.empty()) generated[0] = values[0];
        }
      }
    }
    std::vector<Variant> out;
    std::size_t g = 0;
    for (const std::string& k : key) {
      bool found = false;
      for (std::size_t i = 0; i < row.setColumns.size() && !found; ++i) {
        if (text::EqualsNoCase(row.setColumns[i], k) && !row.setValues[i].IsNull() && !row.setValues[i].IsEmpty()) {
          out.push_back(row.setValues[i]);
          found = true;
        }
      }
      if (!found) out.push_back(generated[g++]);
    }
    return out;
  }

  int64_t UpdateRow(const RowWrite& row) override {
    warnings_.clear();
    if (row.setColumns.empty()) return 1;
    Quiesce();
    CheckFits(row);
    const TableName t = Resolve(row.table);
    const std::string table = QualifiedName(t, row.table);
    std::vector<Variant> params;
    std::string set;
    for (std::size_t i = 0; i < row.setColumns.size(); ++i) {
      set += (i ? ", " : "") + QuoteName(row.setColumns[i]);
      if (row.setValues[i].IsNull() || row.setValues[i].IsEmpty()) {
        set += " = NULL";
      } else {
        set += " = ?";
        params.push_back(row.setValues[i]);
      }
    }
    std::string where;
    for (std::size_t i = 0; i < row.whereColumns.size(); ++i) {
      where += (i ? " AND " : "") + QuoteName(row.whereColumns[i]);
      if (row.whereValues[i].IsNull() || row.whereValues[i].IsEmpty()) {
        where += " IS NULL";
      } else {
        where += " = ?";
        params.push_back(row.whereValues[i]);
      }
    }
    if (where.empty()) where = "1 = 1";
    std::string sql;
    if (row.whereIsKey) {
      sql = "UPDATE " + table + " SET " + set + " WHERE " + where;
    } else {
      switch (dialect_) {
        case Dialect::SQLite:
          sql = "UPDATE " + table + " SET " + set + " WHERE rowid IN (SELECT rowid FROM " + table + " WHERE " + where + " LIMIT 1)";
          break;
        case Dialect::PostgreSQL:
          sql = "UPDATE " + table + " SET " + set + " WHERE ctid = (SELECT ctid FROM " + table + " WHERE " + where + " LIMIT 1)";
          break;
        case Dialect::SqlServer:
          sql = "UPDATE TOP (1) " + table + " SET " + set + " WHERE " + where;
          break;
        case Dialect::Oracle:
          sql = "UPDATE " + table + " SET " + set + " WHERE " + where + " AND ROWNUM = 1";
          break;
        case Dialect::Other:
          sql = "UPDATE " + table + " SET " + set + " WHERE " + where;
          break;
      }
    }
    int64_t n = 0;
    RunBound(sql, params, &n);
    return n;
  }

  std::vector<ErrorInfo> TakeWarnings() override { return std::exchange(warnings_, {}); }

  // Used by the cursors.
  [[noreturn]] void Raise(SQLSMALLINT type, SQLHANDLE h) const {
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
    info.description = Scrub(info.description, password_);
    throw Error(std::move(info));
  }

  void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h) const {
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) Raise(type, h);
  }

  void Forget(OdbcCursor* c) { cursors_.erase(std::remove(cursors_.begin(), cursors_.end(), c), cursors_.end()); }
  Dialect CursorDialect() const { return dialect_; }

 private:
  using CatalogRow = std::vector<std::optional<std::string>>;

  std::string InfoText(SQLUSMALLINT what) const {
    SQLWCHAR buf[256] = {0};
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(dbc_, what, buf, sizeof buf, &len))) return "";
    return NarrowZ(buf);
  }

  static Variant TextOrNull(const std::optional<std::string>& v) { return v ? Variant(*v) : Variant::Null(); }

  // A call that succeeded with information: its messages are the provider's warnings
  // (SQL Server's informational messages keep their message number as native code).
  void NoteWarnings(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h) {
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

  // SQL Server refuses a text longer than its column and a number out of its column's
  // range; SQLite would store either. Writes of updatable recordsets get the refusal there
  // too, as with the embedded engine; the other databases refuse on their own.
  void CheckFits(const RowWrite& row) {
    if (dialect_ != Dialect::SQLite) return;
    const std::string id = text::UCase(text::Trim(row.table));
    auto it = limits_.find(id);
    if (it == limits_.end()) {
      std::unordered_map<std::string, std::pair<int, int64_t>> limits;
      auto columns = Columns("", "", row.table, "");
      std::vector<Variant> r;
      while (columns->Next(r))
        limits[text::UCase(r[3].ToText())] = {r[8].ToLong(), r[9].IsNull() ? 0 : static_cast<int64_t>(r[9].ToDouble())};
      if (limits.empty()) return;  // no such table: the write itself will say so
      it = limits_.emplace(id, std::move(limits)).first;
    }
    for (std::size_t i = 0; i < row.setColumns.size() && i < row.setValues.size(); ++i) {
      auto limit = it->second.find(text::UCase(row.setColumns[i]));
      if (limit == it->second.end()) continue;
      const auto [adoType, size] = limit->second;
      const Variant& v = row.setValues[i];
      const bool boundedText = adoType == type::kChar || adoType == type::kVarChar || adoType == type::kWChar ||
                               adoType == type::kVarWChar;
      if (v.Type() == VarType::String && boundedText && size > 0 && text::Len(v.AsString()) > size)
        RaiseOverflow("22001", "String or binary data would be truncated. Column \"" + row.setColumns[i] + "\".");
      if (!v.IsNumeric()) continue;
      double lo = 0, hi = -1;
      const char* name = "";
      switch (adoType) {
        case type::kTinyInt: lo = 0, hi = 255, name = "tinyint"; break;
        case type::kSmallInt: lo = INT16_MIN, hi = INT16_MAX, name = "smallint"; break;
        case type::kInteger: lo = INT32_MIN, hi = INT32_MAX, name = "int"; break;
        default: break;
      }
      const double d = std::nearbyint(v.ToDouble());
      if (hi >= lo && (d < lo || d > hi))
        RaiseOverflow("22003", fmt::format("Arithmetic overflow error for data type {}. Column \"{}\".", name, row.setColumns[i]));
    }
  }

  [[noreturn]] static void RaiseOverflow(const char* sqlState, std::string description) {
    throw MakePlainError(err::kTruncation, sqlState, std::move(description));
  }

  // The SQLite driver is told to give up on a lock at once (its own wait is fixed at
  // connection time); the engine waits for the lock here, up to the command timeout,
  // calling again while SQLite says busy or locked.
  template <typename Call>
  SQLRETURN WhileLocked(SQLSMALLINT type, SQLHANDLE h, Call&& call) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      const SQLRETURN rc = call();
      if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA || dialect_ != Dialect::SQLite) return rc;
      const std::vector<DiagRecord> recs = ReadDiag(type, h);
      const int code = recs.empty() ? 0 : recs.front().native & 0xff;
      if (code != SQLITE_BUSY && code != SQLITE_LOCKED) return rc;
      if (commandTimeout_ > 0 && std::chrono::steady_clock::now() - start >= std::chrono::seconds(commandTimeout_)) return rc;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Frees the connection for another statement: cursors still reading spill their rows
  // when the driver allows only one active statement.
  void Quiesce() {
    if (maxActive_ != 1) return;
    std::vector<OdbcCursor*> open = cursors_;
    for (OdbcCursor* c : open) c->Spill();
  }

  StmtHandle NewStatement() {
    SQLHSTMT st = SQL_NULL_HSTMT;
    Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st), SQL_HANDLE_DBC, dbc_);
    StmtHandle h(st);
    if (commandTimeout_ >= 0)
      SQLSetStmtAttrW(st, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(commandTimeout_)), 0);
    return h;
  }

  void EndTransaction(SQLSMALLINT how) {
    if (!inTransaction_) throw MakePlainError(err::kUnspecified, "25000", "No transaction is active.");
    Quiesce();
    Check(WhileLocked(SQL_HANDLE_DBC, dbc_, [&] { return SQLEndTran(SQL_HANDLE_DBC, dbc_, how); }), SQL_HANDLE_DBC, dbc_);
    inTransaction_ = false;
    Check(SQLSetConnectAttrW(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0),
          SQL_HANDLE_DBC, dbc_);
  }

  // After a statement ran: sums the row counts of its results up to the first that has
  // rows, which becomes the cursor.
  std::unique_ptr<Cursor> Collect(StmtHandle st, SQLRETURN rc, int64_t* affected) {
    int64_t total = 0;
    for (;;) {
      if (rc == SQL_NO_DATA) {
        // A searched UPDATE or DELETE that touched no row.
      } else {
        SQLSMALLINT ncols = 0;
        Check(SQLNumResultCols(st.get(), &ncols), SQL_HANDLE_STMT, st.get());
        if (ncols > 0) {
          if (affected) *affected = total;
          return MakeCursor(std::move(st), ncols);
        }
        SQLLEN count = -1;
        if (SQL_SUCCEEDED(SQLRowCount(st.get(), &count)) && count > 0) total += count;
      }
      if (!batches_) break;
      rc = SQLMoreResults(st.get());
      if (rc == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(rc)) {
        if (affected) *affected = total;
        Raise(SQL_HANDLE_STMT, st.get());
      }
      NoteWarnings(rc, SQL_HANDLE_STMT, st.get());
    }
    if (affected) *affected = total;
    return nullptr;
  }

  std::unique_ptr<Cursor> RunOne(const std::string& sql, int64_t* affected) {
    if (affected) *affected = 0;
    if (dialect_ == Dialect::SQLite && BeyondUcs2(sql)) {
      // The driver manager hands an ANSI driver the text through a UCS-2 conversion, which
      // garbles the whole statement at a character beyond U+FFFF; as parameters, such
      // literals reach the driver intact.
      std::string shape;
      std::vector<Variant> params;
      if (LiftLiterals(sql, shape, params)) return RunBound(shape, params, affected);
    }
    StmtHandle st = NewStatement();
    WString w = Widen(sql);
    const SQLRETURN rc = WhileLocked(SQL_HANDLE_STMT, st.get(), [&] {
      return SQLExecDirectW(st.get(), w.data(), static_cast<SQLINTEGER>(w.size()));
    });
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) Raise(SQL_HANDLE_STMT, st.get());
    NoteWarnings(rc, SQL_HANDLE_STMT, st.get());
    return Collect(std::move(st), rc, affected);
  }

  // Parameter buffers live until the statement has run.
  struct ParamBuffers {
    std::deque<WString> texts;
    std::deque<std::string> narrow;
    std::deque<SQLBIGINT> ints;
    std::deque<double> doubles;
    std::deque<unsigned char> bits;
    std::deque<SQL_TIMESTAMP_STRUCT> stamps;
    std::deque<SQLLEN> lengths;
  };

  void Bind(SQLHSTMT st, SQLUSMALLINT n, const Variant& v, ParamBuffers& b) {
    SQLRETURN rc = SQL_SUCCESS;
    auto bindText = [&](const std::string& t) {
      b.texts.push_back(Widen(t));
      WString& w = b.texts.back();
      b.lengths.push_back(static_cast<SQLLEN>(w.size() * sizeof(SQLWCHAR)));
      rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_WCHAR, w.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR,
                            std::max<SQLULEN>(w.size(), 1), 0, w.data(), static_cast<SQLLEN>(w.size() * sizeof(SQLWCHAR)),
                            &b.lengths.back());
    };
    switch (v.Type()) {
      case VarType::Empty:
      case VarType::Null:
        b.lengths.push_back(SQL_NULL_DATA);
        rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &b.lengths.back());
        break;
      case VarType::Integer:
      case VarType::Long:
        b.ints.push_back(v.ToLong());
        b.lengths.push_back(0);
        rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_INTEGER, 10, 0, &b.ints.back(), 0, &b.lengths.back());
        break;
      case VarType::Double:
        b.doubles.push_back(v.ToDouble());
        b.lengths.push_back(0);
        rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &b.doubles.back(), 0, &b.lengths.back());
        break;
      case VarType::Currency:
        if (dialect_ == Dialect::SQLite) {
          b.doubles.push_back(v.ToDouble());
          b.lengths.push_back(0);
          rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &b.doubles.back(), 0, &b.lengths.back());
        } else {
          const Currency c = v.ToCurrency();
          const int64_t whole = c.scaled / 10000, frac = std::llabs(c.scaled % 10000);
          b.narrow.push_back(fmt::format("{}{}.{:04}", c.scaled < 0 && whole == 0 ? "-" : "", whole, frac));
          std::string& t = b.narrow.back();
          b.lengths.push_back(static_cast<SQLLEN>(t.size()));
          rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 19, 4, t.data(),
                                static_cast<SQLLEN>(t.size()), &b.lengths.back());
        }
        break;
      case VarType::Boolean:
        if (dialect_ == Dialect::SQLite) {
          b.ints.push_back(v.ToBool() ? 1 : 0);
          b.lengths.push_back(0);
          rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_INTEGER, 10, 0, &b.ints.back(), 0, &b.lengths.back());
        } else {
          b.bits.push_back(v.ToBool() ? 1 : 0);
          b.lengths.push_back(0);
          rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 1, 0, &b.bits.back(), 0, &b.lengths.back());
        }
        break;
      case VarType::Date:
        if (dialect_ == Dialect::SQLite) {
          bindText(IsoDateText(v.ToDate()));
        } else {
          int y, mo, d, h, mi, s;
          v.ToDate().ToParts(y, mo, d, h, mi, s);
          SQL_TIMESTAMP_STRUCT ts{};
          ts.year = static_cast<SQLSMALLINT>(y);
          ts.month = static_cast<SQLUSMALLINT>(mo);
          ts.day = static_cast<SQLUSMALLINT>(d);
          ts.hour = static_cast<SQLUSMALLINT>(h);
          ts.minute = static_cast<SQLUSMALLINT>(mi);
          ts.second = static_cast<SQLUSMALLINT>(s);
          b.stamps.push_back(ts);
          b.lengths.push_back(0);
          rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, &b.stamps.back(),
                                0, &b.lengths.back());
        }
        break;
      case VarType::String:
        bindText(v.AsString());
        break;
    }
    Check(rc, SQL_HANDLE_STMT, st);
  }

  std::unique_ptr<Cursor> RunBound(const std::string& sql, const std::vector<Variant>& params, int64_t* affected) {
    StmtHandle st = NewStatement();
    ParamBuffers buffers;
    for (std::size_t i = 0; i < params.size(); ++i) Bind(st.get(), static_cast<SQLUSMALLINT>(i + 1), params[i], buffers);
    WString w = Widen(sql);
    const SQLRETURN rc = WhileLocked(SQL_HANDLE_STMT, st.get(), [&] {
      return SQLExecDirectW(st.get(), w.data(), static_cast<SQLINTEGER>(w.size()));
    });
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) Raise(SQL_HANDLE_STMT, st.get());
    NoteWarnings(rc, SQL_HANDLE_STMT, st.get());
    if (rc == SQL_NO_DATA) {
      if (affected) *affected = 0;
      return nullptr;
    }
    SQLSMALLINT ncols = 0;
    Check(SQLNumResultCols(st.get(), &ncols), SQL_HANDLE_STMT, st.get());
    if (ncols > 0) {
      if (affected) *affected = 0;
      return MakeCursor(std::move(st), ncols);
    }
    SQLLEN count = 0;
    if (!SQL_SUCCEEDED(SQLRowCount(st.get(), &count))) count = -1;
    if (affected) *affected = count;
    return nullptr;
  }

  std::string ColumnText(SQLHSTMT st, SQLUSMALLINT col, SQLUSMALLINT field) {
    SQLWCHAR buf[512] = {0};
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLColAttributeW(st, col, field, buf, sizeof buf, &len, nullptr))) return "";
    return NarrowZ(buf);
  }

  std::unique_ptr<Cursor> MakeCursor(StmtHandle st, SQLSMALLINT ncols) {
    std::vector<ColumnInfo> columns(static_cast<std::size_t>(ncols));
    std::vector<ColumnPlan> plans(static_cast<std::size_t>(ncols));
    for (SQLSMALLINT i = 0; i < ncols; ++i) {
      const auto col = static_cast<SQLUSMALLINT>(i + 1);
      SQLWCHAR name[512] = {0};
      SQLSMALLINT nameLen = 0, sqlType = 0, decimals = 0, nullable = 0;
      SQLULEN size = 0;
      Check(SQLDescribeColW(st.get(), col, name, static_cast<SQLSMALLINT>(std::size(name)), &nameLen, &sqlType, &size,
                            &decimals, &nullable),
            SQL_HANDLE_STMT, st.get());
      ColumnInfo& c = columns[static_cast<std::size_t>(i)];
      c.name = NarrowZ(name);
      const std::string typeName = ColumnText(st.get(), col, SQL_DESC_TYPE_NAME);
      plans[static_cast<std::size_t>(i)] = PlanColumn(sqlType, typeName, decimals, dialect_);
      c.type = plans[static_cast<std::size_t>(i)].adoType;
      c.definedSize = static_cast<int64_t>(size);
      c.baseTable = ColumnText(st.get(), col, SQL_DESC_BASE_TABLE_NAME);
      if (!c.baseTable.empty()) {
        c.baseColumn = ColumnText(st.get(), col, SQL_DESC_BASE_COLUMN_NAME);
        if (c.baseColumn.empty()) c.baseColumn = c.name;
      }
    }
    auto cursor = std::make_unique<OdbcCursor>(this, std::move(st), std::move(columns), std::move(plans));
    cursors_.push_back(cursor.get());
    return cursor;
  }

  // Rows of a catalog function, every column as text (absent when NULL).
  template <typename Call>
  std::vector<CatalogRow> CatalogRows(Call&& call, int wanted) {
    StmtHandle st = NewStatement();
    Check(call(st.get()), SQL_HANDLE_STMT, st.get());
    SQLSMALLINT ncols = 0;
    Check(SQLNumResultCols(st.get(), &ncols), SQL_HANDLE_STMT, st.get());
    const int n = std::min<int>(ncols, wanted);
    std::vector<CatalogRow> rows;
    for (;;) {
      const SQLRETURN rc = SQLFetch(st.get());
      if (rc == SQL_NO_DATA) break;
      Check(rc, SQL_HANDLE_STMT, st.get());
      CatalogRow row(static_cast<std::size_t>(wanted));
      for (int i = 0; i < n; ++i) {
        SQLWCHAR buf[1024];
        SQLLEN ind = 0;
        const SQLRETURN g = SQLGetData(st.get(), static_cast<SQLUSMALLINT>(i + 1), SQL_C_WCHAR, buf, sizeof buf, &ind);
        if (!SQL_SUCCEEDED(g) || ind == SQL_NULL_DATA) continue;
        const std::size_t len = ind == SQL_NO_TOTAL || ind < 0
                                    ? std::size(buf) - 1
                                    : std::min<std::size_t>(static_cast<std::size_t>(ind) / sizeof(SQLWCHAR), std::size(buf) - 1);
        row[static_cast<std::size_t>(i)] = Narrow(buf, len);
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  // The tables whose name equals `name` ignoring case. Catalog functions compare names as
  // stored (PostgreSQL folds to lower case, Oracle to upper case), so those forms are tried.
  std::vector<TableName> FindTables(const std::string& nameIn) {
    const std::string name = text::Trim(nameIn);
    std::vector<TableName> out;
    std::vector<std::string> tries = {name, text::LCase(name), text::UCase(name)};
    tries.erase(std::unique(tries.begin(), tries.end()), tries.end());
    for (const std::string& pattern : tries) {
      const WString w = Widen(pattern);
      auto call = [&](SQLHSTMT st) {
        return SQLTablesW(st, nullptr, 0, nullptr, 0, const_cast<SQLWCHAR*>(w.c_str()), SQL_NTS, nullptr, 0);
      };
      for (const auto& r : CatalogRows(call, 4)) {
        if (!text::EqualsNoCase(r[2].value_or(""), name)) continue;
        bool seen = false;
        for (const TableName& t : out)
          if (t.name == r[2].value_or("") && t.schema == r[1].value_or("") && t.catalog == r[0].value_or("")) seen = true;
        if (!seen) out.push_back(TableName{r[0].value_or(""), r[1].value_or(""), r[2].value_or(""), true});
      }
      if (!out.empty()) break;
    }
    return out;
  }

  TableName Resolve(const std::string& table) {
    const std::string key = text::UCase(text::Trim(table));
    auto it = tableCache_.find(key);
    if (it != tableCache_.end()) return it->second;
    std::vector<TableName> found = FindTables(table);
    TableName t;
    if (!found.empty()) {
      t = found.front();
      for (const TableName& f : found) {
        if (text::EqualsNoCase(f.schema, "public") || text::EqualsNoCase(f.schema, "dbo")) {
          t = f;
          break;
        }
      }
    }
    if (t.found) tableCache_[key] = t;
    return t;
  }

  std::string QuoteName(const std::string& name) const {
    return quote_ + text::ReplaceExact(name, quote_, quote_ + quote_) + quote_;
  }

  std::string QualifiedName(const TableName& t, const std::string& given) const {
    if (!t.found) return QuoteName(text::Trim(given));
    if (t.schema.empty()) return QuoteName(t.name);
    return QuoteName(t.schema) + "." + QuoteName(t.name);
  }

  std::shared_ptr<EnvHandle> env_;
  SQLHDBC dbc_;
  std::string password_;
  std::string dbmsName_;
  Dialect dialect_ = Dialect::Other;
  int maxActive_ = 0;
  bool batches_ = false;
  std::string quote_ = "\"";
  int commandTimeout_ = 30;
  bool inTransaction_ = false;
  std::vector<OdbcCursor*> cursors_;
  std::vector<ErrorInfo> warnings_;
  std::unordered_map<std::string, std::vector<std::string>> pkCache_;
  std::unordered_map<std::string, TableName> tableCache_;
  std::unordered_map<std::string, std::unordered_map<std::string, std::pair<int, int64_t>>> limits_;
};

OdbcCursor::OdbcCursor(OdbcEngine* engine, StmtHandle stmt, std::vector<ColumnInfo> columns, std::vector<ColumnPlan> plans)
    : engine_(engine), stmt_(std::move(stmt)), columns_(std::move(columns)), plans_(std::move(plans)) {}

OdbcCursor::~OdbcCursor() {
  if (engine_) engine_->Forget(this);
}

void OdbcCursor::Finish() {
  if (stmt_) {
    SQLCloseCursor(stmt_.get());
    stmt_.reset();
  }
  if (engine_) engine_->Forget(this);
  done_ = true;
}

void OdbcCursor::Abandon() {
  Finish();
  spilled_.clear();
  engine_ = nullptr;
}

void OdbcCursor::Spill() {
  if (!stmt_) return;
  std::vector<Variant> row;
  while (!done_ && FetchInto(row)) spilled_.push_back(row);
  Finish();
}

bool OdbcCursor::Next(std::vector<Variant>& row) {
  if (!spilled_.empty()) {
    row = std::move(spilled_.front());
    spilled_.pop_front();
    return true;
  }
  if (done_ || !stmt_) return false;
  return FetchInto(row);
}

bool OdbcCursor::FetchInto(std::vector<Variant>& row) {
  SQLHSTMT st = stmt_.get();
  const SQLRETURN rc = SQLFetch(st);
  if (rc == SQL_NO_DATA) {
    Finish();
    return false;
  }
  if (!SQL_SUCCEEDED(rc)) engine_->Raise(SQL_HANDLE_STMT, st);
  row.resize(columns_.size());
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const auto col = static_cast<SQLUSMALLINT>(i + 1);
    SQLLEN ind = 0;
    auto check = [&](SQLRETURN r) {
      if (!SQL_SUCCEEDED(r)) engine_->Raise(SQL_HANDLE_STMT, st);
    };
    auto readChars = [&](SQLSMALLINT ctype, std::string& out) -> bool {
      // Returns false for NULL. Long values come in pieces.
      out.clear();
      WString wide;
      std::string bytes;
      for (;;) {
        SQLWCHAR buf[2048];
        SQLLEN got = 0;
        const SQLRETURN r = SQLGetData(st, col, ctype, buf, sizeof buf, &got);
        if (r == SQL_NO_DATA) break;
        check(r);
        if (got == SQL_NULL_DATA) return false;
        const std::size_t unit = ctype == SQL_C_WCHAR ? sizeof(SQLWCHAR) : 1;
        const std::size_t room = ctype == SQL_C_WCHAR ? std::size(buf) - 1 : sizeof buf;
        const bool whole = r == SQL_SUCCESS || (got != SQL_NO_TOTAL && static_cast<std::size_t>(got) / unit <= room);
        const std::size_t n = whole ? static_cast<std::size_t>(got) / unit : room;
        if (ctype == SQL_C_WCHAR) {
          wide.append(buf, n);
        } else {
          bytes.append(reinterpret_cast<const char*>(buf), n);
        }
        if (whole) break;
      }
      out = ctype == SQL_C_WCHAR ? Narrow(wide.data(), wide.size()) : bytes;
      return true;
    };
    Variant& v = row[i];
    switch (plans_[i].kind) {
      case Kind::Text:
      case Kind::Binary: {
        std::string t;
        v = readChars(plans_[i].kind == Kind::Text ? SQL_C_WCHAR : SQL_C_BINARY, t) ? Variant(std::move(t)) : Variant::Null();
        break;
      }
      case Kind::Integer: {
        SQLBIGINT n = 0;
        check(SQLGetData(st, col, SQL_C_SBIGINT, &n, 0, &ind));
        if (ind == SQL_NULL_DATA) {
          v = Variant::Null();
        } else if (columns_[i].type == type::kSmallInt || columns_[i].type == type::kTinyInt) {
          v = n >= INT16_MIN && n <= INT16_MAX ? Variant(static_cast<int16_t>(n)) : Variant(static_cast<int64_t>(n));
        } else {
          v = Variant(static_cast<int64_t>(n));
        }
        break;
      }
      case Kind::Double: {
        double d = 0;
        check(SQLGetData(st, col, SQL_C_DOUBLE, &d, 0, &ind));
        v = ind == SQL_NULL_DATA ? Variant::Null() : Variant(d);
        break;
      }
      case Kind::Bit: {
        unsigned char b = 0;
        check(SQLGetData(st, col, SQL_C_BIT, &b, 0, &ind));
        v = ind == SQL_NULL_DATA ? Variant::Null() : Variant(b != 0);
        break;
      }
      case Kind::BoolText: {
        std::string t;
        v = readChars(SQL_C_WCHAR, t) ? BoolFromText(t) : Variant::Null();
        break;
      }
      case Kind::Currency:
      case Kind::Decimal: {
        std::string t;
        if (!readChars(SQL_C_WCHAR, t)) {
          v = Variant::Null();
          break;
        }
        if (plans_[i].kind == Kind::Currency) {
          Currency c;
          v = ParseCurrencyText(t, c) ? Variant(c) : Variant(std::move(t));
        } else {
          double d = 0;
          v = ParseNumber(t, d) ? Variant(d) : Variant(std::move(t));
        }
        break;
      }
      case Kind::Timestamp: {
        SQL_TIMESTAMP_STRUCT ts{};
        check(SQLGetData(st, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind));
        v = ind == SQL_NULL_DATA ? Variant::Null() : DateFromParts(ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second);
        break;
      }
      case Kind::Time: {
        SQL_TIME_STRUCT tm{};
        check(SQLGetData(st, col, SQL_C_TYPE_TIME, &tm, sizeof tm, &ind));
        v = ind == SQL_NULL_DATA ? Variant::Null() : DateFromParts(1899, 12, 30, tm.hour, tm.minute, tm.second);
        break;
      }
      case Kind::DateText: {
        std::string t;
        if (!readChars(SQL_C_WCHAR, t)) {
          v = Variant::Null();
          break;
        }
        Date d;
        v = ParseDate(t, d) ? Variant(d) : Variant(std::move(t));
        break;
      }
    }
  }
  return true;
}

// Connects with the plan; the driver manager converts for ANSI drivers in the encoding of
// the locale current when the connection handle is made, so that is UTF-8 for a moment.
SQLHDBC Connect(const std::shared_ptr<EnvHandle>& env, const OdbcPlan& plan) {
  SQLHDBC dbc = SQL_NULL_HDBC;
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  const locale_t previous = utf8 ? uselocale(utf8) : static_cast<locale_t>(nullptr);
  const SQLRETURN arc = SQLAllocHandle(SQL_HANDLE_DBC, env->h, &dbc);
  if (utf8) uselocale(previous);
  if (!SQL_SUCCEEDED(arc)) throw MakePlainError(err::kUnspecified, "HY001", "No se pudo crear la conexión ODBC");
  if (plan.loginTimeout >= 0)
    SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(plan.loginTimeout)), 0);
  WString w = Widen(plan.odbcString);
  const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, w.data(), static_cast<SQLSMALLINT>(w.size()), nullptr, 0, nullptr,
                                         SQL_DRIVER_NOPROMPT);
  std::fill(w.begin(), w.end(), SQLWCHAR(0));
  if (!SQL_SUCCEEDED(rc)) {
    const std::vector<DiagRecord> recs = ReadDiag(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    std::size_t first = 0;
    while (first < recs.size() && recs[first].state.rfind("01", 0) == 0) ++first;
    ErrorInfo info;
    info.source = kSource;
    if (first < recs.size()) {
      info.sqlState = recs[first].state;
      info.nativeError = recs[first].native;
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
  return dbc;
}

}  // namespace

int32_t OdbcErrorNumber(const std::string& sqlState, int32_t nativeError, const std::string& message, Dialect dialect) {
  const std::string s = text::UCase(sqlState);
  auto is = [&](std::initializer_list<const char*> states) {
    for (const char* x : states)
      if (s == x) return true;
    return false;
  };
  auto cls = [&](const char* prefix) { return s.rfind(prefix, 0) == 0; };
  if (s == "HY000" && (dialect == Dialect::SQLite || IsSqliteMessage(message))) return SqliteNumber(nativeError, message);
  if (dialect == Dialect::SqlServer) {
    switch (nativeError) {
      case 208: return err::kTableMissing;
      case 229: case 230: case 262: case 297: case 300: case 916: case 3704: return err::kPermission;
      case 1205: case 1222: return err::kTimeout;
      case 2601: case 2627: case 547: case 515: return err::kIntegrity;
      case 8152: case 2628: return err::kTruncation;
      case 245: case 241: case 242: case 8114: return err::kConversion;
      default: break;
    }
  }
  if (dialect == Dialect::Oracle) {
    switch (nativeError) {
      case 942: return err::kTableMissing;
      case 1031: case 1017: return err::kPermission;
      case 1: case 1400: case 2291: case 2292: case 2290: return err::kIntegrity;
      case 12899: case 1438: return err::kTruncation;
      case 1722: case 1858: case 1861: return err::kConversion;
      case 1013: case 54: case 60: return err::kTimeout;
      default: break;
    }
  }
  if (is({"42S02", "42P01", "S0002"})) return err::kTableMissing;
  if (cls("23")) return err::kIntegrity;
  if (is({"HYT00", "HYT01", "S1T00", "57014", "55P03", "40001", "40P01"})) return err::kTimeout;
  if (is({"42501", "25006"}) || cls("28")) return err::kPermission;
  if (is({"22018", "22005", "22P02", "22007", "22008", "07006", "22P03"})) return err::kConversion;
  if (is({"22001", "22003"})) return err::kTruncation;
  if (cls("42") || is({"37000", "S0022", "21S01", "21S02"})) return err::kSyntax;
  return err::kUnspecified;
}

OdbcInstalled ListOdbcInstalled() {
  OdbcInstalled out;
  auto env = SharedEnv();
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLWCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLWCHAR desc[512];
    SQLSMALLINT nameLen = 0, descLen = 0;
    const SQLRETURN rc = SQLDataSourcesW(env->h, direction, name, static_cast<SQLSMALLINT>(std::size(name)), &nameLen, desc,
                                         static_cast<SQLSMALLINT>(std::size(desc)), &descLen);
    if (!SQL_SUCCEEDED(rc)) break;
    out.dataSources.push_back(NarrowZ(name));
    out.dataSourceDrivers.push_back(NarrowZ(desc));
    direction = SQL_FETCH_NEXT;
  }
  direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLWCHAR name[512];
    SQLWCHAR attrs[2048];
    SQLSMALLINT nameLen = 0, attrLen = 0;
    const SQLRETURN rc = SQLDriversW(env->h, direction, name, static_cast<SQLSMALLINT>(std::size(name)), &nameLen, attrs,
                                     static_cast<SQLSMALLINT>(std::size(attrs)), &attrLen);
    if (!SQL_SUCCEEDED(rc)) break;
    out.drivers.push_back(NarrowZ(name));
    direction = SQL_FETCH_NEXT;
  }
  return out;
}

OdbcPlan PlanOdbcConnection(const std::string& connectionString, const std::string& user, const std::string& password,
                            const OdbcInstalled& installed, const std::function<std::string(const std::string&)>& getenv) {
  OdbcPlan plan;
  const auto items = ParseConnectionString(connectionString);
  const std::string provider = FirstValue(items, {"Provider"});
  const bool oracle = StartsWithNoCase(provider, "OraOLEDB") || text::EqualsNoCase(provider, "MSDAORA");
  const bool raw = !oracle && (provider.empty() || StartsWithNoCase(provider, "MSDASQL")) &&
                   !FirstValue(items, {"DSN", "DRIVER", "FILEDSN"}).empty();
  OdbcStringBuilder b;

  if (raw) {
    // An ODBC string already: passed on, with the caller's user and password.
    bool userSet = false, passwordSet = false;
    for (const Item& item : ParseOdbcItems(connectionString)) {
      if (KeyIn(item.key, {"Provider"})) continue;
      if (KeyIn(item.key, {"UID"})) {
        b.AddIfSet("UID", user.empty() ? item.value : user);
        userSet = true;
      } else if (KeyIn(item.key, {"PWD"})) {
        plan.password = password.empty() ? item.value : password;
        b.AddIfSet("PWD", plan.password);
        passwordSet = true;
      } else if (KeyIn(item.key, {"Connect Timeout", "Connection Timeout"})) {
        double seconds = 0;
        if (ParseNumber(item.value, seconds) && seconds >= 0) plan.loginTimeout = static_cast<int>(seconds);
      } else {
        b.Add(item.key, item.value, KeyIn(item.key, {"DRIVER"}));
        if (KeyIn(item.key, {"DATABASE"})) plan.catalog = item.value;
      }
    }
    if (!userSet) b.AddIfSet("UID", user);
    if (!passwordSet) {
      plan.password = password;
      b.AddIfSet("PWD", password);
    }
    std::string driver = FirstValue(items, {"DRIVER"});
    if (driver.empty()) driver = DataSourceDriver(installed, FirstValue(items, {"DSN"}));
    AddLockWait(b, driver, !FirstValue(items, {"Timeout"}).empty());
    plan.odbcString = b.Text();
    return plan;
  }

  if (oracle) {
    const std::string source = FirstValue(items, {"Data Source"});
    const std::string uid = user.empty() ? FirstValue(items, {"User Id", "User ID", "UID", "User"}) : user;
    plan.password = password.empty() ? FirstValue(items, {"Password", "PWD"}) : password;
    plan.catalog = source;
    const std::string dsn = FindNoCase(installed.dataSources, source);
    std::string driver;
    if (!dsn.empty()) {
      b.Add("DSN", dsn);
      driver = DataSourceDriver(installed, dsn);
    } else {
      driver = getenv("VELK2ZOT_ORACLE_DRIVER");
      if (driver.empty())
        for (const std::string& d : installed.drivers)
          if (text::Contains(d, "Oracle")) {
            driver = d;
            break;
          }
      if (driver.empty())
        RaiseNoDriver("No hay un origen de datos ODBC llamado \"" + source +
                      "\" ni un controlador ODBC de Oracle (indíquelo en VELK2ZOT_ORACLE_DRIVER)");
      b.Add("DRIVER", driver, true);
      b.Add("DBQ", source);
    }
    b.AddIfSet("UID", uid);
    b.AddIfSet("PWD", plan.password);
    AddExtras(b, items, {"Provider", "Data Source", "User Id", "User ID", "UID", "User", "Password", "PWD"}, plan);
    AddLockWait(b, driver, !FirstValue(items, {"Timeout"}).empty());
    plan.odbcString = b.Text();
    return plan;
  }

  const std::string server = FirstValue(items, {"Server", "Data Source", "Address", "Addr", "Network Address"});
  const std::string database = FirstValue(items, {"Database", "Initial Catalog"});
  const std::string uid = user.empty() ? FirstValue(items, {"UId", "User ID", "User"}) : user;
  plan.password = password.empty() ? FirstValue(items, {"Pwd", "Password"}) : password;
  plan.catalog = database;
  const std::string dsn = FindNoCase(installed.dataSources, server);
  std::string driver;
  if (!dsn.empty()) {
    b.Add("DSN", dsn);
    driver = DataSourceDriver(installed, dsn);
  } else {
    driver = getenv("VELK2ZOT_SQLSERVER_DRIVER");
    if (driver.empty())
      for (const char* candidate : {"ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server", "FreeTDS"}) {
        driver = FindNoCase(installed.drivers, candidate);
        if (!driver.empty()) break;
      }
    if (driver.empty())
      RaiseNoDriver("No hay un origen de datos ODBC llamado \"" + server +
                    "\" ni un controlador ODBC de SQL Server (indíquelo en VELK2ZOT_SQLSERVER_DRIVER)");
    b.Add("DRIVER", driver, true);
    b.Add("SERVER", server);
  }
  b.AddIfSet("DATABASE", database);
  b.AddIfSet("UID", uid);
  b.AddIfSet("PWD", plan.password);
  AddExtras(b, items,
            {"Provider", "Server", "Data Source", "Address", "Addr", "Network Address", "Database", "Initial Catalog",
             "UId", "User ID", "User", "Pwd", "Password"},
            plan);
  AddLockWait(b, driver, !FirstValue(items, {"Timeout"}).empty());
  plan.odbcString = b.Text();
  return plan;
}

std::shared_ptr<Engine> OpenOdbcEngine(const std::string& connectionString, const std::string& user,
                                       const std::string& password, std::string& catalog) {
  return OpenOdbcEngine(connectionString, user, password, catalog, OdbcEngineOptions{});
}

std::shared_ptr<Engine> OpenOdbcEngine(const std::string& connectionString, const std::string& user,
                                       const std::string& password, std::string& catalog,
                                       const OdbcEngineOptions& options) {
  auto env = SharedEnv();
  const OdbcPlan plan = PlanOdbcConnection(connectionString, user, password, ListOdbcInstalled(), [](const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return std::string(v ? v : "");
  });
  SQLHDBC dbc = Connect(env, plan);
  auto engine = std::make_shared<OdbcEngine>(env, dbc, plan.password, options.maxActiveStatements);
  catalog = plan.catalog;
  if (catalog.empty()) {
    SQLWCHAR buf[512] = {0};
    SQLSMALLINT len = 0;
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_DATABASE_NAME, buf, sizeof buf, &len))) catalog = NarrowZ(buf);
  }
  return engine;
}

}  // namespace vz::ado
