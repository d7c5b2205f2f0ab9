// The batched path on ODBC: statements with parameters (the read of a batch's target
// records) and the batch's writes as parameter arrays (SQL_ATTR_PARAMSET_SIZE): one
// statement and, on drivers that send an array in one exchange, one round trip for the
// inserts or the updates of a whole batch. On PostgreSQL the writes go as one statement
// that takes each column's values as one array, which the server plans once. Values that
// cannot go as arrays, and drivers that refuse them, are written row by row as the
// updatable recordsets write them.
#include "platform/ado/odbc_api.h"

#include <algorithm>
#include <cstring>
#include <fmt/format.h>

#include "platform/ado/odbc_engine_impl.h"
#include "platform/ado/odbc_values.h"
#include "platform/basic/error.h"
#include "platform/basic/text.h"

namespace vz::ado::odbc {
namespace {

// How one parameter's values go to the driver, all rows alike.
enum class ArrayKind { Text, Integer, Double, Currency, Bit, Timestamp };

// A nulls-only parameter in a column of one of these types goes as a 64-bit integer array.
bool IsIntegerType(int t) {
  return t == type::kTinyInt || t == type::kSmallInt || t == type::kInteger || t == type::kBigInt;
}

// The kind of a parameter from its values; nothing when they mix kinds that would change
// meaning if made alike. A parameter of nulls only takes its column's type.
std::optional<ArrayKind> KindOf(const std::vector<std::vector<Variant>>& rows, std::size_t j, int columnType,
                                Dialect dialect) {
  // One flag per kind met in column j over all rows; Empty and Null set none, so they never mix
  // with anything.
  bool text = false, integer = false, dbl = false, currency = false, boolean = false, date = false;
  for (const std::vector<Variant>& r : rows) {
    switch (r[j].Type()) {
      case VarType::Empty:
      case VarType::Null: break;
      case VarType::Integer:
      case VarType::Long: integer = true; break;
      case VarType::Double: dbl = true; break;
      case VarType::Currency: currency = true; break;
      case VarType::Boolean: boolean = true; break;
      case VarType::Date: date = true; break;
      case VarType::String: text = true; break;
    }
  }
  const bool sqlite = dialect == Dialect::SQLite;
  // Truth values and whole numbers together (a record's Boolean beside another's number
  // as read): as the column takes them, Booleans as 1 and 0, numbers as truth values.
  if (boolean && integer && !dbl && !currency && !text && !date)
    return sqlite || columnType != type::kBoolean ? ArrayKind::Integer : ArrayKind::Bit;
  // Numbers count as one kind here. Rows holding 5, 2.5 and a Currency give 1 and go on to the
  // numeric checks below; 5 beside "x" gives 2 and returns nothing, so the caller goes row by row.
  const int kinds = text + (integer || dbl || currency) + boolean + date;
  if (kinds > 1) return std::nullopt;
  if (text) return ArrayKind::Text;
  // On SQLite, Booleans go as 0 and 1 integers and dates as text; elsewhere they go as bit and
  // timestamp.
  if (boolean) return sqlite ? ArrayKind::Integer : ArrayKind::Bit;
  if (date) return sqlite ? ArrayKind::Text : ArrayKind::Timestamp;
  // Double and Currency count as one kind above, but no array kind here takes both, so the
  // parameter is refused.
  if (dbl && currency) return std::nullopt;
  if (dbl) return ArrayKind::Double;
  if (currency) return sqlite ? ArrayKind::Double : ArrayKind::Currency;
  if (integer) return ArrayKind::Integer;
  // Nulls only.
  if (IsIntegerType(columnType)) return ArrayKind::Integer;
  if (columnType == type::kBoolean) return sqlite ? ArrayKind::Integer : ArrayKind::Bit;
  if (columnType == type::kCurrency) return sqlite ? ArrayKind::Double : ArrayKind::Currency;
  if (columnType == type::kDouble || columnType == type::kSingle || columnType == type::kNumeric ||
      columnType == type::kDecimal)
    return ArrayKind::Double;
  if (columnType == type::kDBTimeStamp || columnType == type::kDBDate || columnType == type::kDate)
    return sqlite ? ArrayKind::Text : ArrayKind::Timestamp;
  return ArrayKind::Text;
}

// Writes a Currency's scaled value as text with four decimals. The sign is added by hand only when
// the whole part is 0: -5000 gives whole 0, frac 5000 and "-0.5000", while -15000 gives "-1.5000"
// from whole's own sign.
std::string CurrencyText(Currency c) {
  const int64_t whole = c.scaled / 10000, frac = std::llabs(c.scaled % 10000);
  return fmt::format("{}{}.{:04}", c.scaled < 0 && whole == 0 ? "-" : "", whole, frac);
}

// One parameter's column of values and its indicators.
struct ArrayParam {
  ArrayKind kind = ArrayKind::Text;
  // All rows' elements back to back, elementBytes apart, as column-wise binding reads them.
  std::vector<unsigned char> data;
  SQLLEN elementBytes = 0;
  // Per row, the element's byte length, or SQL_NULL_DATA.
  std::vector<SQLLEN> indicators;
  // For text, the longest text in characters. For integers it is 19 once a value falls outside 32
  // bits, else 0, which BindArray binds as INTEGER.
  SQLULEN columnSize = 0;
};

// Builds parameter j's buffer over all rows, with SQL_NULL_DATA for Null and Empty. The returned
// vectors are what the driver reads at execution, so they must outlive it.
ArrayParam MakeParam(const std::vector<std::vector<Variant>>& rows, std::size_t j, ArrayKind kind) {
  ArrayParam p;
  p.kind = kind;
  const std::size_t n = rows.size();
  p.indicators.assign(n, 0);
  auto fixed = [&](std::size_t bytes) {
    p.elementBytes = static_cast<SQLLEN>(bytes);
    p.data.assign(n * bytes, 0);
  };
  switch (kind) {
    case ArrayKind::Text: {
      std::vector<WString> texts(n);
      // Starts at 1, so a column of nulls still gets a non-zero element size.
      std::size_t longest = 1;
      for (std::size_t i = 0; i < n; ++i) {
        const Variant& v = rows[i][j];
        if (v.IsNull() || v.IsEmpty()) continue;
        // Dates reach a text array only where KindOf chose Text for them (SQLite), and go in
        // IsoDateText's form.
        texts[i] = Widen(v.Type() == VarType::Date ? IsoDateText(v.ToDate()) : v.ToText());
        longest = std::max(longest, texts[i].size());
      }
      // Every element fits the longest text plus a terminator: texts of 3 and 7 units give 8 units
      // each, 16 bytes where SQLWCHAR is 2 bytes; each indicator gives that row's own byte length.
      fixed((longest + 1) * sizeof(SQLWCHAR));
      p.columnSize = longest;
      for (std::size_t i = 0; i < n; ++i) {
        const Variant& v = rows[i][j];
        if (v.IsNull() || v.IsEmpty()) {
          p.indicators[i] = SQL_NULL_DATA;
          continue;
        }
        std::memcpy(p.data.data() + i * static_cast<std::size_t>(p.elementBytes), texts[i].data(),
                    texts[i].size() * sizeof(SQLWCHAR));
        p.indicators[i] = static_cast<SQLLEN>(texts[i].size() * sizeof(SQLWCHAR));
      }
      return p;
    }
    case ArrayKind::Currency: {
      // 32 bytes holds CurrencyText's longest form: a sign, 15 whole digits, the point and 4
      // decimals.
      fixed(32);
      p.columnSize = 19;
      for (std::size_t i = 0; i < n; ++i) {
        const Variant& v = rows[i][j];
        if (v.IsNull() || v.IsEmpty()) {
          p.indicators[i] = SQL_NULL_DATA;
          continue;
        }
        const std::string t = CurrencyText(v.ToCurrency());
        std::memcpy(p.data.data() + i * 32, t.data(), t.size());
        p.indicators[i] = static_cast<SQLLEN>(t.size());
      }
      return p;
    }
    // Fixed-width kinds size every element alike and fill it in the loop below.
    case ArrayKind::Integer: fixed(sizeof(SQLBIGINT)); break;
    case ArrayKind::Double: fixed(sizeof(double)); break;
    case ArrayKind::Bit: fixed(1); break;
    case ArrayKind::Timestamp: fixed(sizeof(SQL_TIMESTAMP_STRUCT)); break;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Variant& v = rows[i][j];
    unsigned char* at = p.data.data() + i * static_cast<std::size_t>(p.elementBytes);
    if (v.IsNull() || v.IsEmpty()) {
      p.indicators[i] = SQL_NULL_DATA;
      continue;
    }
    switch (kind) {
      case ArrayKind::Integer: {
        const SQLBIGINT x = v.Type() == VarType::Boolean ? (v.ToBool() ? 1 : 0) : static_cast<SQLBIGINT>(v.ToDouble());
        std::memcpy(at, &x, sizeof x);
        // One value outside 32 bits is enough to bind the whole array as BIGINT.
        if (x < INT32_MIN || x > INT32_MAX) p.columnSize = 19;
        break;
      }
      case ArrayKind::Double: {
        const double x = v.ToDouble();
        std::memcpy(at, &x, sizeof x);
        break;
      }
      case ArrayKind::Bit: *at = v.ToBool() ? 1 : 0; break;
      case ArrayKind::Timestamp: {
        const SQL_TIMESTAMP_STRUCT ts = TimestampFromDate(v.ToDate());
        std::memcpy(at, &ts, sizeof ts);
        break;
      }
      default: break;
    }
  }
  return p;
}

// Binds 1-based parameter n to its array, with the SQL type taken from the kind. Text over 4000
// characters goes as a long type, and integers go as BIGINT when columnSize was raised to 19.
SQLRETURN BindArray(SQLHSTMT st, SQLUSMALLINT n, ArrayParam& p) {
  void* data = p.data.data();
  switch (p.kind) {
    case ArrayKind::Text:
      return SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_WCHAR, p.columnSize > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR,
                              p.columnSize, 0, data, p.elementBytes, p.indicators.data());
    case ArrayKind::Currency:
      return SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 19, 4, data, p.elementBytes,
                              p.indicators.data());
    case ArrayKind::Integer:
      return SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, p.columnSize > 10 ? SQL_BIGINT : SQL_INTEGER,
                              p.columnSize > 10 ? 19 : 10, 0, data, p.elementBytes, p.indicators.data());
    case ArrayKind::Double:
      return SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, data, p.elementBytes,
                              p.indicators.data());
    case ArrayKind::Bit:
      return SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 1, 0, data, p.elementBytes, p.indicators.data());
    case ArrayKind::Timestamp:
      return SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, data,
                              p.elementBytes, p.indicators.data());
  }
  return SQL_ERROR;
}

// One value as an element of a PostgreSQL array literal, written as the server reads a
// value of the array's type: quoted, with backslashes and double quotes escaped.
void AppendArrayElement(std::string& out, const Variant& v, ArrayKind kind) {
  // An unquoted NULL is an array null; a quoted "NULL" would be text.
  if (v.IsNull() || v.IsEmpty()) {
    out += "NULL";
    return;
  }
  std::string t;
  switch (kind) {
    case ArrayKind::Text: t = v.Type() == VarType::Date ? IsoDateText(v.ToDate()) : v.ToText(); break;
    case ArrayKind::Integer:
      t = v.Type() == VarType::Boolean ? (v.ToBool() ? "1" : "0") : std::to_string(v.ToLong());
      break;
    case ArrayKind::Double: t = fmt::format("{}", v.ToDouble()); break;
    case ArrayKind::Currency: t = CurrencyText(v.ToCurrency()); break;
    case ArrayKind::Bit: t = v.ToBool() ? "1" : "0"; break;
    case ArrayKind::Timestamp: t = IsoDateText(v.ToDate()); break;
  }
  out += '"';
  for (char c : t) {
    // Backslash and double quote are escaped inside a quoted PostgreSQL array element, so the text
    // a"b goes as "a\"b".
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

}  // namespace

std::unique_ptr<Cursor> OdbcEngine::ExecuteParams(const std::string& sql, const std::vector<Variant>& params,
                                                  int64_t* affected) {
  // The count and the earlier warnings are reset before anything runs, so a failure leaves neither
  // stale.
  if (affected) *affected = 0;
  warnings_.clear();
  RequireAutocommit();
  const SQLHDBC connection = ConnectionFor(sql);
  // When ConnectionFor gives a handle other than dbc_, the statement runs on that handle without
  // Quiesce.
  if (connection != dbc_) return RunBound(sql, params, affected, connection);
  Quiesce();
  return RunBound(sql, params, affected);
}

// Leaves a kRowByRowState warning for TakeWarnings. An empty name means the driver refused arrays;
// otherwise that column's values mixed kinds.
void OdbcEngine::NoteRowByRow(const std::string& mixedColumn) {
  ErrorInfo info;
  info.number = 0;
  info.source = kSource;
  info.sqlState = kRowByRowState;
  info.description = mixedColumn.empty()
                         ? "El controlador no acepta arreglos de parámetros: las filas se grabaron una por una."
                         : "Los valores de la columna \"" + mixedColumn +
                               "\" son de tipos distintos: las filas se grabaron una por una.";
  warnings_.push_back(std::move(info));
}

// Returns false, having sent nothing, when a parameter's values mix kinds (index in mixed) or the
// driver refuses the array attributes; callers then write row by row. Once the attributes are set,
// failures go to Check or Raise instead of returning false.
bool OdbcEngine::RunArray(const std::string& sql, const std::vector<std::vector<Variant>>& rows,
                          const std::vector<int>& types, int64_t* affected, int* mixed) {
  if (mixed) *mixed = -1;
  // An empty batch sends nothing and leaves affected untouched.
  if (rows.empty()) return true;
  // Every row must be as wide as the first, since parameter j is read from every row.
  const std::size_t width = rows.front().size();
  std::vector<ArrayParam> params;
  params.reserve(width);
  for (std::size_t j = 0; j < width; ++j) {
    const std::optional<ArrayKind> kind = KindOf(rows, j, j < types.size() ? types[j] : 0, dialect_);
    if (!kind) {
      if (mixed) *mixed = static_cast<int>(j);
      return false;
    }
    params.push_back(MakeParam(rows, j, *kind));
  }
  StmtHandle st = NewStatement();
  SQLHSTMT h = st.get();
  // Column-wise binding with one parameter set per row. A driver that refuses either attribute
  // gets the false return before anything is bound.
  if (!SQL_SUCCEEDED(SQLSetStmtAttrW(h, SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN), 0)) ||
      !SQL_SUCCEEDED(SQLSetStmtAttrW(h, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(rows.size()), 0)))
    return false;
  // Each status starts unused. After execution, any SQL_PARAM_ERROR among them raises even when
  // the call itself succeeded.
  std::vector<SQLUSMALLINT> status(rows.size(), SQL_PARAM_UNUSED);
  SQLULEN processed = 0;
  SQLSetStmtAttrW(h, SQL_ATTR_PARAM_STATUS_PTR, status.data(), 0);
  SQLSetStmtAttrW(h, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0);
  for (std::size_t j = 0; j < width; ++j) Check(BindArray(h, static_cast<SQLUSMALLINT>(j + 1), params[j]), SQL_HANDLE_STMT, h);
  WString w = Widen(sql);
  const SQLRETURN rc = WhileLocked(SQL_HANDLE_STMT, h, [&] { return SQLExecDirectW(h, w.data(), static_cast<SQLINTEGER>(w.size())); });
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) Raise(SQL_HANDLE_STMT, h);
  NoteWarnings(rc, SQL_HANDLE_STMT, h);
  for (SQLUSMALLINT s : status)
    if (s == SQL_PARAM_ERROR) Raise(SQL_HANDLE_STMT, h);
  // A searched update or delete that changed no row at all.
  if (rc == SQL_NO_DATA) {
    if (affected) *affected = 0;
    return true;
  }
  // The rows changed: one count for the whole array, or one result per set of values.
  int64_t total = 0;
  SQLLEN count = -1;
  // A negative count from the driver leaves total at 0.
  if (SQL_SUCCEEDED(SQLRowCount(h, &count)) && count >= 0) total = count;
  SQLUINTEGER perSet = 0;
  SQLSMALLINT len = 0;
  // When the driver gives one count per parameter set (SQL_PARC_BATCH), each further result's
  // count is added to the first. Three sets counting 1, 1 and 0 give a total of 2.
  if (SQL_SUCCEEDED(SQLGetInfoW(dbc_, SQL_PARAM_ARRAY_ROW_COUNTS, &perSet, sizeof perSet, &len)) && perSet == SQL_PARC_BATCH) {
    for (SQLRETURN more = SQLMoreResults(h); more != SQL_NO_DATA; more = SQLMoreResults(h)) {
      if (!SQL_SUCCEEDED(more)) Raise(SQL_HANDLE_STMT, h);
      if (SQL_SUCCEEDED(SQLRowCount(h, &count)) && count > 0) total += count;
    }
  }
  // -1 (unknown) only when the last count read was negative and nothing was counted. A driver
  // reporting 0 gives 0.
  if (affected) *affected = count < 0 && total == 0 ? -1 : total;
  return true;
}

// Builds the FROM source unnest(CAST(? AS type[]), ...) AS vz_v(c0, ...) and appends one
// array-literal parameter per column. It gives nothing when the table has no entry in
// serverTypes_, a column's kinds mix, or a text or bit column has no known server type.
std::optional<std::string> OdbcEngine::UnnestOf(const std::string& table, const std::vector<std::string>& columns,
                                                const BatchWrite& write, std::vector<Variant>& params) {
  auto known = serverTypes_.find(text::UCase(text::Trim(table)));
  if (known == serverTypes_.end() || columns.empty()) return std::nullopt;
  std::string sql = "unnest(";
  std::vector<Variant> arrays;
  arrays.reserve(columns.size());
  for (std::size_t j = 0; j < columns.size(); ++j) {
    const std::optional<ArrayKind> kind = KindOf(write.rows, j, j < write.types.size() ? write.types[j] : 0, dialect_);
    if (!kind) return std::nullopt;
    // Texts and Booleans are read as the column's own type, as the row writes' values are;
    // numbers (floating point as numeric) and dates go as what they are and take the
    // column's type on assignment.
    bool nulls = true;
    for (const std::vector<Variant>& r : write.rows) nulls = nulls && (r[j].IsNull() || r[j].IsEmpty());
    std::string type;
    // A nulls-only column takes the column's own server type from serverTypes_, not the kind
    // KindOf chose from its ADO type.
    switch (nulls ? ArrayKind::Text : *kind) {
      case ArrayKind::Text:
      case ArrayKind::Bit: {
        auto c = known->second.find(text::UCase(columns[j]));
        if (c == known->second.end()) return std::nullopt;
        type = c->second;
        break;
      }
      case ArrayKind::Integer: type = "pg_catalog.int8"; break;
      // Through numeric, as the row writes' values go: a money column takes no float8.
      case ArrayKind::Double: type = "pg_catalog.numeric"; break;
      case ArrayKind::Currency: type = "pg_catalog.numeric"; break;
      case ArrayKind::Timestamp: type = "pg_catalog.timestamp"; break;
    }
    std::string literal = "{";
    for (std::size_t i = 0; i < write.rows.size(); ++i) {
      if (i) literal += ',';
      // Elements are written by the chosen kind even when the cast uses the column's type; a
      // nulls-only column gives {NULL,NULL}.
      AppendArrayElement(literal, write.rows[i][j], *kind);
    }
    literal += '}';
    arrays.emplace_back(std::move(literal));
    // Each array goes as one text parameter, and the cast gives its element type. Two columns give
    // unnest(CAST(? AS t0[]), CAST(? AS t1[])).
    sql += (j ? ", CAST(? AS " : "CAST(? AS ") + type + "[])";
  }
  sql += ") AS vz_v(";
  // Columns are named by position, c0 for the first array; UnnestedUpdate joins on these names.
  for (std::size_t j = 0; j < columns.size(); ++j) sql += (j ? ", c" : "c") + std::to_string(j);
  // Parameters are appended only after every column succeeded, so an empty result leaves params as
  // it was.
  params.insert(params.end(), std::make_move_iterator(arrays.begin()), std::make_move_iterator(arrays.end()));
  return sql + ")";
}

std::optional<std::string> OdbcEngine::UnnestedInsert(const BatchWrite& write, const TableName& t,
                                                      std::vector<Variant>& params) {
  std::string names;
  for (std::size_t i = 0; i < write.setColumns.size(); ++i) names += (i ? ", " : "") + QuoteName(write.setColumns[i]);
  const std::optional<std::string> from = UnnestOf(write.table, write.setColumns, write, params);
  if (!from) return std::nullopt;
  // The select's columns follow setColumns in the same order as the names list.
  return "INSERT INTO " + QualifiedName(t, write.table) + " (" + names + ") SELECT * FROM " + *from;
}

// UPDATE ... FROM the rows' arrays, joined by key; the checks as in the row writes.
std::optional<std::string> OdbcEngine::UnnestedUpdate(const BatchWrite& write, const TableName& t,
                                                      std::vector<Variant>& params) {
  // Without a key, the arrays cannot be joined to the records they name.
  if (write.keyColumns.empty()) return std::nullopt;
  std::string set, where;
  std::vector<std::string> columns;
  for (const std::string& c : write.setColumns) {
    // vz_v numbers follow the order of each row's values: set columns, keys, then checks. With one
    // set and one key column, the key is vz_v.c1.
    set += (columns.empty() ? "" : ", ") + QuoteName(c) + " = vz_v.c" + std::to_string(columns.size());
    columns.push_back(c);
  }
  for (const std::string& k : write.keyColumns) {
    where += (where.empty() ? "vz_t." : " AND vz_t.") + QuoteName(k) + " = vz_v.c" + std::to_string(columns.size());
    columns.push_back(k);
  }
  for (const std::string& c : write.checkColumns) {
    where += " AND vz_t." + QuoteName(c) + " IS NOT DISTINCT FROM vz_v.c" + std::to_string(columns.size());
    columns.push_back(c);
  }
  const std::optional<std::string> from = UnnestOf(write.table, columns, write, params);
  if (!from) return std::nullopt;
  // vz_t tells the target's columns apart from the unnested ones in SET and WHERE.
  return "UPDATE " + QualifiedName(t, write.table) + " AS vz_t SET " + set + " FROM " + *from + " WHERE " + where;
}

bool OdbcEngine::WriteBatchAtOnce(const std::vector<BatchWrite>& inserts, const std::vector<BatchWrite>& updates) {
  // Only PostgreSQL, and only with no transaction open, since the single statement is what makes
  // the batch atomic on its own.
  if (dialect_ != Dialect::PostgreSQL || inTransaction_) return false;
  warnings_.clear();
  RequireAutocommit();
  Quiesce();
  // Each write is a part of one WITH; the statement ends by dividing by zero when an
  // update changed fewer records than it names, which undoes the whole statement.
  std::vector<Variant> params;
  std::string parts, counts;
  int n = 0;
  // Names the parts vz_w0, vz_w1 and so on in order and joins them into one WITH list. The
  // returned name lets an update's part be counted.
  auto add = [&](const std::string& sql) {
    const std::string name = "vz_w" + std::to_string(n++);
    parts += (parts.empty() ? "WITH " : ", ") + name + " AS (" + sql + ")";
    return name;
  };
  for (const BatchWrite& w : inserts) {
    if (w.rows.empty()) continue;
    CheckRowsFit(w);
    const std::optional<std::string> sql = UnnestedInsert(w, Resolve(w.table), params);
    // A write that cannot go as arrays returns false before anything has run, because the
    // statement runs only at the end.
    if (!sql) return false;
    add(*sql);
  }
  for (const BatchWrite& w : updates) {
    if (w.rows.empty()) continue;
    CheckRowsFit(w);
    const std::optional<std::string> sql = UnnestedUpdate(w, Resolve(w.table), params);
    if (!sql) return false;
    const std::string name = add(*sql + " RETURNING 1");
    // Each update part returns one row per record it changed. A write of 3 rows must count 3; 2
    // means a record changed since it was read.
    counts += (counts.empty() ? "" : " AND ") + ("(SELECT count(*) FROM " + name + ") = ") + std::to_string(w.rows.size());
  }
  // If every write was empty, nothing runs and the batch counts as written.
  if (parts.empty()) return true;
  // With one insert and updates of 3 and 5 rows, the check is 1 / (SELECT CASE WHEN count(vz_w1) =
  // 3 AND count(vz_w2) = 5 THEN 1 ELSE 0 END), which divides by zero when either count falls
  // short.
  const std::string check = counts.empty() ? "1" : "1 / (SELECT CASE WHEN " + counts + " THEN 1 ELSE 0 END)";
  try {
    RunBound(parts + " SELECT " + check, params, nullptr);
  } catch (const Error& e) {
    // SQLSTATE 22012 is division by zero. With updates present, it is reported as RowChangedError,
    // and the failed statement has written nothing.
    if (!counts.empty() && e.SqlState() == "22012") throw RowChangedError();
    throw;
  }
  return true;
}

void OdbcEngine::InsertRows(const BatchWrite& write) {
  if (write.rows.empty()) return;
  warnings_.clear();
  RequireAutocommit();
  Quiesce();
  CheckRowsFit(write);
  const TableName t = Resolve(write.table);
  std::string names, marks;
  for (std::size_t i = 0; i < write.setColumns.size(); ++i) {
    names += (i ? ", " : "") + QuoteName(write.setColumns[i]);
    marks += i ? ", ?" : "?";
  }
  // PostgreSQL first tries the one-statement unnest insert. When UnnestedInsert gives nothing, the
  // parameter array below is tried as on other drivers.
  if (dialect_ == Dialect::PostgreSQL) {
    std::vector<Variant> params;
    if (const std::optional<std::string> sql = UnnestedInsert(write, t, params)) {
      RunBound(*sql, params, nullptr);
      return;
    }
  }
  const std::string sql = "INSERT INTO " + QualifiedName(t, write.table) + " (" + names + ") VALUES (" + marks + ")";
  int mixed = -1;
  // A refused array falls back to the base class's row-by-row inserts, then leaves a warning
  // naming the mixed column, or none when the driver refused.
  if (!RunArray(sql, write.rows, write.types, nullptr, &mixed)) {
    Engine::InsertRows(write);
    NoteRowByRow(mixed >= 0 ? write.setColumns[static_cast<std::size_t>(mixed)] : std::string());
  }
}

std::vector<int64_t> OdbcEngine::UpdateRows(const BatchWrite& write) {
  if (write.rows.empty()) return {};
  warnings_.clear();
  RequireAutocommit();
  Quiesce();
  CheckRowsFit(write);
  const TableName t = Resolve(write.table);
  if (dialect_ == Dialect::PostgreSQL) {
    std::vector<Variant> params;
    if (const std::optional<std::string> sql = UnnestedUpdate(write, t, params)) {
      int64_t total = 0;
      // total gets the records changed. With 4 rows and a total of 3, every row reports 0.
      RunBound(*sql, params, &total);
      // A statement that changed fewer records than it names counts all of them as not
      // changed: the caller then goes row by row, and each row says for itself.
      return std::vector<int64_t>(write.rows.size(), total == static_cast<int64_t>(write.rows.size()) ? 1 : 0);
    }
  }
  std::string sql = "UPDATE " + QualifiedName(t, write.table) + " SET ";
  for (std::size_t i = 0; i < write.setColumns.size(); ++i) sql += (i ? ", " : "") + QuoteName(write.setColumns[i]) + " = ?";
  std::string where;
  for (const std::string& k : write.keyColumns) where += (where.empty() ? "" : " AND ") + QuoteName(k) + " = ?";
  // Null-safe: PostgreSQL says so itself; elsewhere the value goes twice.
  const bool twice = dialect_ != Dialect::PostgreSQL && dialect_ != Dialect::SQLite;
  // Checks per dialect: IS NOT DISTINCT FROM on PostgreSQL, IS on SQLite, and elsewhere an
  // equality-or-both-null test that binds the value twice.
  for (const std::string& c : write.checkColumns) {
    const std::string q = QuoteName(c);
    where += where.empty() ? "" : " AND ";
    if (dialect_ == Dialect::PostgreSQL) {
      where += q + " IS NOT DISTINCT FROM ?";
    } else if (dialect_ == Dialect::SQLite) {
      where += q + " IS ?";
    } else {
      where += "(" + q + " = ? OR (" + q + " IS NULL AND ? IS NULL))";
    }
  }
  sql += " WHERE " + (where.empty() ? std::string("1 = 1") : where);
  // Set and key values go once; only the check values after them are doubled.
  const std::size_t fixedParams = write.setColumns.size() + write.keyColumns.size();
  std::vector<std::vector<Variant>> rows;
  std::vector<int> types = write.types;
  // The column of each parameter, to say which one could not go as an array.
  std::vector<std::string> names = write.setColumns;
  names.insert(names.end(), write.keyColumns.begin(), write.keyColumns.end());
  // names mirrors the bound parameter order, with check columns twice where doubled, so RunArray's
  // mixed index maps back to a column.
  for (const std::string& c : write.checkColumns) {
    names.push_back(c);
    if (twice) names.push_back(c);
  }
  if (twice) {
    // types are rebuilt to the doubled layout: set, key and check types [s, k, a, b] become [s, k,
    // a, a, b, b].
    types.assign(write.types.begin(), write.types.begin() + static_cast<std::ptrdiff_t>(std::min(fixedParams, write.types.size())));
    for (std::size_t c = fixedParams; c < write.types.size(); ++c) {
      types.push_back(write.types[c]);
      types.push_back(write.types[c]);
    }
    rows.reserve(write.rows.size());
    for (const std::vector<Variant>& values : write.rows) {
      // Each row copies its set and key values, then each check value twice, matching the two ?
      // marks per check.
      std::vector<Variant>& r = rows.emplace_back(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(fixedParams));
      for (std::size_t c = fixedParams; c < values.size(); ++c) {
        r.push_back(values[c]);
        r.push_back(values[c]);
      }
    }
  }
  int64_t total = 0;
  int mixed = -1;
  // The doubled rows go only when the dialect needs them; otherwise the batch's own rows and types
  // are bound as they are.
  if (!RunArray(sql, twice ? rows : write.rows, types, &total, &mixed)) {
    // The row-by-row fallback gives each row its own count, unlike the array's all-or-none result.
    std::vector<int64_t> changed = Engine::UpdateRows(write);
    NoteRowByRow(mixed >= 0 && static_cast<std::size_t>(mixed) < names.size() ? names[static_cast<std::size_t>(mixed)]
                                                                               : std::string());
    return changed;
  }
  // Each row names one record by its key: all of them changed, or some did not.
  const bool all = total < 0 || total == static_cast<int64_t>(write.rows.size());
  return std::vector<int64_t>(write.rows.size(), all ? 1 : 0);
}

}  // namespace vz::ado::odbc
