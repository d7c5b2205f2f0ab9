/*
 * Implements OdbcEngine's single-row inserts and updates, the per-table column limits that values
 * are checked against, and RunBound, through which every statement here runs. A write clears
 * warnings, requires autocommit, quiesces the engine and checks that the values fit. It then
 * builds SQL with '?' for non-null values and a literal NULL for null or empty ones, so the order
 * of params matches the placeholders. Column limits come from the catalog once per table and are
 * kept in limits_; on PostgreSQL the server's catalog also fills serverTypes_.
 */
#include "platform/ado/odbc_api.h"

#include <cmath>
#include <cstdint>
#include <fmt/format.h>

#include "platform/ado/odbc_engine_impl.h"
#include "platform/ado/odbc_values.h"
#include "platform/ado/value_limits.h"
#include "platform/basic/error.h"
#include "platform/basic/text.h"

namespace vz::ado::odbc {

std::vector<Variant> OdbcEngine::InsertRow(RowWrite row) {
  warnings_.clear();
  RequireAutocommit();
  Quiesce();
  CheckFits(row);
  const TableName t = Resolve(row.table);
  const std::vector<std::string> key = PrimaryKey(row.table);
  // A key column counts as given only with a non-null, non-empty value; every other key column has
  // to come from the database.
  std::vector<std::string> missing;
  for (const std::string& k : key) {
    bool given = false;
    for (std::size_t i = 0; i < row.setColumns.size(); ++i)
      if (text::EqualsNoCase(row.setColumns[i], k) && !row.setValues[i].IsNull() && !row.setValues[i].IsEmpty()) given = true;
    if (!given) missing.push_back(k);
  }
  std::string sql = "INSERT INTO " + QualifiedName(t, row.table);
  std::vector<Variant> params;
  // With no columns, the row takes every default.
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
  // PostgreSQL returns all missing key columns from the insert itself through RETURNING.
  if (!missing.empty() && dialect_ == Dialect::PostgreSQL) {
    sql += " RETURNING ";
    for (std::size_t i = 0; i < missing.size(); ++i) sql += (i ? ", " : "") + QuoteName(missing[i]);
    auto cursor = RunBound(sql, params, nullptr);
    std::vector<Variant> values;
    if (cursor && cursor->Next(values))
      for (std::size_t i = 0; i < missing.size() && i < values.size(); ++i) generated[i] = values[i];
  } else {
    RunBound(sql, params, nullptr);
    // Only one generated key can be fetched afterwards, and only SQLite and SQL Server have a
    // query for it; otherwise the missing keys stay Null.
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
    // Keys come back in PrimaryKey order, given values where set and generated ones otherwise: key
    // (id, code) with only code given yields {generated id, code}.
    if (!found) out.push_back(generated[g++]);
  }
  return out;
}

int64_t OdbcEngine::UpdateRow(RowWrite row) {
  warnings_.clear();
  // Nothing to set counts as one row updated, without touching the database.
  if (row.setColumns.empty()) return 1;
  RequireAutocommit();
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
    // A null value is matched with IS NULL, since '= NULL' matches no row.
    if (row.whereValues[i].IsNull() || row.whereValues[i].IsEmpty()) {
      where += " IS NULL";
    } else {
      where += " = ?";
      params.push_back(row.whereValues[i]);
    }
  }
  // With no where columns every row matches, and when whereIsKey is false only one of them is
  // updated.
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
  // n gets the driver's row count, 0 for SQL_NO_DATA, or -1 when SQLRowCount fails.
  RunBound(sql, params, &n);
  return n;
}

const std::unordered_map<std::string, std::pair<int, int64_t>>* OdbcEngine::ColumnLimits(const std::string& table) {
  // Limits are cached by trimmed, upper-cased table name, so 'dbo.T ' and 'DBO.T' share an entry.
  const std::string id = text::UCase(text::Trim(table));
  auto it = limits_.find(id);
  // Only a miss reads the catalog; a table with no columns is not stored, so each later write asks
  // again.
  if (it == limits_.end()) {
    std::unordered_map<std::string, std::pair<int, int64_t>> limits;
    auto columns = Columns("", "", table, "");
    std::vector<Variant> r;
    while (columns->Next(r))
      limits[text::UCase(r[3].ToText())] = {r[8].ToLong(), r[9].IsNull() ? 0 : static_cast<int64_t>(r[9].ToDouble())};
    if (limits.empty()) return nullptr;  // no such table: the write itself will say so
    if (dialect_ == Dialect::PostgreSQL) {
      // The driver reports a varchar without a length with a size of its own: the
      // server's catalog tells which texts are bounded, and by how much.
      const TableName t = Resolve(table);
      // The same read gives each column's type by its server name, which the batched
      // updates cast their values to.
      auto sizes = RunBound(
          "SELECT column_name, character_maximum_length, udt_schema, udt_name FROM information_schema.columns "
          "WHERE table_schema = ? AND table_name = ?",
          {Variant(t.schema), Variant(t.name)}, nullptr);
      // serverTypes_ gets an entry for the table even when the query returns no rows.
      std::unordered_map<std::string, std::string>& types = serverTypes_[id];
      while (sizes && sizes->Next(r)) {
        const std::string column = text::UCase(r[0].ToText());
        if (!r[2].IsNull() && !r[3].IsNull()) types[column] = QuoteName(r[2].ToText()) + "." + QuoteName(r[3].ToText());
        auto known = limits.find(column);
        // Only columns the driver already listed are changed; a null maximum length sets 0.
        if (known != limits.end()) known->second.second = r[1].IsNull() ? 0 : static_cast<int64_t>(r[1].ToDouble());
      }
    }
    it = limits_.emplace(id, std::move(limits)).first;
  }
  return &it->second;
}

// The single row is passed as a span of one.
void OdbcEngine::CheckFits(const RowWrite& row) { CheckValuesFit(row.table, row.setColumns, {&row.setValues, 1}); }

void OdbcEngine::CheckRowsFit(const BatchWrite& write) {
  CheckValuesFit(write.table, write.setColumns, {write.rows.data(), write.rows.size()});
}

// The columns' types and sizes are looked up once for all the rows.
void OdbcEngine::CheckValuesFit(const std::string& table, const std::vector<std::string>& columns,
                                std::span<const std::vector<Variant>> rows) {
  const auto* limits = ColumnLimits(table);
  if (!limits) return;
  std::vector<ColumnFit> fits;
  fits.reserve(columns.size());
  for (const std::string& c : columns) {
    auto limit = limits->find(text::UCase(c));
    // A column not found among the limits gets {0, 0}.
    fits.push_back(limit == limits->end() ? ColumnFit{0, 0} : limit->second);
  }
  RequireRowsFit(table, columns, fits, rows, maxValueBytes_, kSource);
}

std::unique_ptr<Cursor> OdbcEngine::RunBound(const std::string& sql, const std::vector<Variant>& params, int64_t* affected,
                                             SQLHDBC connection, bool baseNames) {
  // A null connection means the engine's own dbc_.
  if (!connection) connection = dbc_;
  StmtHandle st = NewStatement(connection);
  // buffers outlives SQLExecDirectW, so every pointer bound below stays valid while the statement
  // runs.
  ParamBuffers buffers;
  for (std::size_t i = 0; i < params.size(); ++i)
    Check(BindParameter(st.get(), static_cast<SQLUSMALLINT>(i + 1), params[i], dialect_, buffers), SQL_HANDLE_STMT, st.get());
  WString w = Widen(sql);
  const SQLRETURN rc = WhileLocked(SQL_HANDLE_STMT, st.get(), [&] {
    return SQLExecDirectW(st.get(), w.data(), static_cast<SQLINTEGER>(w.size()));
  });
  // SQL_NO_DATA is not an error: a searched UPDATE or DELETE that touched no rows returns it, and
  // it yields 0 affected and no cursor.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) Raise(SQL_HANDLE_STMT, st.get());
  NoteWarnings(rc, SQL_HANDLE_STMT, st.get());
  if (rc == SQL_NO_DATA) {
    if (affected) *affected = 0;
    return nullptr;
  }
  SQLSMALLINT ncols = 0;
  Check(SQLNumResultCols(st.get(), &ncols), SQL_HANDLE_STMT, st.get());
  // A statement with result columns hands its handle to the cursor, which owns it from then on;
  // affected is 0.
  if (ncols > 0) {
    if (affected) *affected = 0;
    return MakeCursor(std::move(st), ncols, connection, baseNames);
  }
  SQLLEN count = 0;
  // A failed SQLRowCount reports -1.
  if (!SQL_SUCCEEDED(SQLRowCount(st.get(), &count))) count = -1;
  if (affected) *affected = count;
  return nullptr;
}

}  // namespace vz::ado::odbc
