#include <sql.h>
#include <sqlext.h>

#include <cmath>
#include <cstdint>
#include <fmt/format.h>

#include "platform/ado/odbc_engine_impl.h"
#include "platform/ado/odbc_values.h"
#include "platform/basic/error.h"
#include "platform/basic/text.h"

namespace vz::ado::odbc {

std::vector<Variant> OdbcEngine::InsertRow(RowWrite row) {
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

int64_t OdbcEngine::UpdateRow(RowWrite row) {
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

void OdbcEngine::CheckFits(const RowWrite& row) {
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

void OdbcEngine::RaiseOverflow(const char* sqlState, std::string description) {
  throw MakePlainError(err::kTruncation, sqlState, std::move(description));
}

std::unique_ptr<Cursor> OdbcEngine::RunBound(const std::string& sql, const std::vector<Variant>& params, int64_t* affected) {
  StmtHandle st = NewStatement();
  ParamBuffers buffers;
  for (std::size_t i = 0; i < params.size(); ++i)
    Check(BindParameter(st.get(), static_cast<SQLUSMALLINT>(i + 1), params[i], dialect_, buffers), SQL_HANDLE_STMT, st.get());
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

}  // namespace vz::ado::odbc
