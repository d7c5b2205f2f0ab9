/*
 * Runs ODBC catalog functions for the engine and reshapes their results. CatalogRows runs one
 * catalog call on a new statement and returns every row as optional text. Tables and Columns turn
 * those rows into fixed column layouts served by a VectorCursor. FindTables, Resolve and
 * PrimaryKey find tables by name and cache successful lookups in foundTables_, tableCache_ and
 * pkCache_; a lookup that finds nothing is not cached. QuoteName and QualifiedName build
 * identifiers quoted with quote_.
 */
#include "platform/ado/odbc_api.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ado/odbc_engine_impl.h"
#include "platform/ado/odbc_text.h"
#include "platform/ado/odbc_values.h"
#include "platform/basic/text.h"

namespace vz::ado::odbc {

// Rows of a catalog function, every column as text (absent when NULL).
template <typename Call>
std::vector<OdbcEngine::CatalogRow> OdbcEngine::CatalogRows(Call&& call, int wanted) {
  // A new statement per call; the busy scope covers execution and the whole fetch loop.
  StmtHandle st = NewStatement();
  BusyScope busy(*this, st.get());
  Check(call(st.get()), SQL_HANDLE_STMT, st.get());
  SQLSMALLINT ncols = 0;
  Check(SQLNumResultCols(st.get(), &ncols), SQL_HANDLE_STMT, st.get());
  // Only the first min(ncols, wanted) columns are read. Each row still has `wanted` slots, so
  // callers can index up to wanted-1. If a driver returns 12 columns for wanted 18, slots 12..17
  // stay empty.
  const int n = std::min<int>(ncols, wanted);
  std::vector<CatalogRow> rows;
  for (;;) {
    const SQLRETURN rc = SQLFetch(st.get());
    if (rc == SQL_NO_DATA) break;
    Check(rc, SQL_HANDLE_STMT, st.get());
    CatalogRow row(static_cast<std::size_t>(wanted));
    for (int i = 0; i < n; ++i) {
      // The buffer holds 1024 wide characters; `sizeof buf` passes its length in bytes, as
      // SQLGetData expects.
      SQLWCHAR buf[1024];
      SQLLEN ind = 0;
      const SQLRETURN g = SQLGetData(st.get(), static_cast<SQLUSMALLINT>(i + 1), SQL_C_WCHAR, buf, sizeof buf, &ind);
      // A failed read or a NULL leaves the slot empty; a read failure is not raised.
      if (!SQL_SUCCEEDED(g) || ind == SQL_NULL_DATA) continue;
      // `ind` counts bytes, so it is divided by the character size. With 2-byte SQLWCHAR, ind 20
      // gives 10 characters. The length is capped at 1023 so the terminator slot is never read,
      // and longer values are cut short. An unknown total takes the full buffer.
      const std::size_t len = ind == SQL_NO_TOTAL || ind < 0
                                  ? std::size(buf) - 1
                                  : std::min<std::size_t>(static_cast<std::size_t>(ind) / sizeof(SQLWCHAR), std::size(buf) - 1);
      row[static_cast<std::size_t>(i)] = Narrow(buf, len);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::unique_ptr<Cursor> OdbcEngine::Tables() {
  Quiesce();
  std::vector<ColumnInfo> cols = {{"TABLE_CATALOG", type::kVarWChar, 128, {}, {}},
                                  {"TABLE_SCHEMA", type::kVarWChar, 128, {}, {}},
                                  {"TABLE_NAME", type::kVarWChar, 128, {}, {}},
                                  {"TABLE_TYPE", type::kVarWChar, 32, {}, {}}};
  std::vector<std::vector<Variant>> rows;
  // Null search arguments ask for every table of every type.
  for (const auto& r : CatalogRows([&](SQLHSTMT st) { return SQLTablesW(st, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0); }, 4)) {
    // Catalog and schema keep NULL; name and type become empty strings.
    rows.push_back({TextOrNull(r[0]), TextOrNull(r[1]), Variant(r[2].value_or("")), Variant(r[3].value_or(""))});
  }
  return std::make_unique<VectorCursor>(std::move(cols), std::move(rows));
}

// The catalog argument is ignored.
std::unique_ptr<Cursor> OdbcEngine::Columns(const std::string&, const std::string& schema, const std::string& table,
                                const std::string& column) {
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
  // No table given: one default target, not exact, so SQLColumns is called with all-null arguments
  // and filtering happens below.
  if (wantTable.empty()) {
    targets.push_back(TableName{});
  } else {
    // Candidates come from FindTables, kept only if the schema matches case-insensitively. If none
    // match, the cursor has no rows.
    for (const TableName& t : FindTables(wantTable))
      if (wantSchema.empty() || text::EqualsNoCase(t.schema, wantSchema)) targets.push_back(t);
  }
  for (const TableName& t : targets) {
    const WString cat = Widen(t.catalog), sch = Widen(t.schema), name = Widen(t.name);
    const bool exact = !t.name.empty();
    auto call = [&](SQLHSTMT st) {
      // Catalog and schema are passed only when known. The column argument is always null; column
      // filtering is done on the returned rows.
      return SQLColumnsW(st, exact && !t.catalog.empty() ? const_cast<SQLWCHAR*>(cat.c_str()) : nullptr,
                         exact && !t.catalog.empty() ? SQL_NTS : 0,
                         exact && !t.schema.empty() ? const_cast<SQLWCHAR*>(sch.c_str()) : nullptr,
                         exact && !t.schema.empty() ? SQL_NTS : 0, exact ? const_cast<SQLWCHAR*>(name.c_str()) : nullptr,
                         exact ? SQL_NTS : 0, nullptr, 0);
    };
    // Slots follow the SQLColumns result layout: 4 DATA_TYPE, 5 TYPE_NAME, 6 COLUMN_SIZE, 8
    // DECIMAL_DIGITS, 10 NULLABLE, 12 COLUMN_DEF, 16 ORDINAL_POSITION, 17 IS_NULLABLE.
    for (const auto& r : CatalogRows(call, 18)) {
      const std::string tableName = r[2].value_or("");
      const std::string columnName = r[3].value_or("");
      // The table argument is a search pattern, so a name containing `_` can match other tables;
      // only case-insensitive equal names are kept.
      if (exact && !text::EqualsNoCase(tableName, t.name)) continue;
      if (!wantSchema.empty() && !text::EqualsNoCase(r[1].value_or(""), wantSchema)) continue;
      if (!wantColumn.empty() && !text::EqualsNoCase(columnName, wantColumn)) continue;
      // A missing value parses as 0.
      const auto sqlType = static_cast<SQLSMALLINT>(std::atoi(r[4].value_or("0").c_str()));
      const auto decimals = static_cast<SQLSMALLINT>(std::atoi(r[8].value_or("0").c_str()));
      const int ado = AdoTypeOf(sqlType, r[5].value_or(""), decimals);
      // A size is reported only for character and binary types; other types get NULL.
      const bool character = ado == type::kChar || ado == type::kVarChar || ado == type::kLongVarChar ||
                             ado == type::kWChar || ado == type::kVarWChar || ado == type::kLongVarWChar ||
                             ado == type::kBinary || ado == type::kVarBinary;
      // Any non-NULL COLUMN_DEF counts as a default, even empty text.
      const bool hasDefault = r[12].has_value();
      const std::string nullableText = r[17].value_or("");
      // IS_NULLABLE text wins, and anything but "NO" means nullable. When it is empty, the
      // NULLABLE code decides, and only "0" means not nullable. With both absent the column counts
      // as nullable.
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

// Cache hits return before Quiesce; the key is trimmed and upper-cased, so "orders " and "ORDERS"
// share an entry.
std::vector<std::string> OdbcEngine::PrimaryKey(const std::string& table) {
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
    // Pairs of KEY_SEQ (slot 4) and COLUMN_NAME (slot 3). Sorting orders them by key position, so
    // (2,"b"),(1,"a") yields a, b.
    for (const auto& r : CatalogRows(call, 5)) keyed.emplace_back(std::atoi(r[4].value_or("0").c_str()), r[3].value_or(""));
    std::sort(keyed.begin(), keyed.end());
    for (auto& k : keyed) out.push_back(k.second);
  }
  // An unresolved table returns an empty list and is not cached.
  if (t.found) pkCache_[cacheKey] = out;  // a table made later is looked up again
  return out;
}

// Unlike the other caches, this one is keyed by the trimmed name as given, not upper-cased.
std::vector<TableName> OdbcEngine::FindTables(const std::string& nameIn) {
  const std::string name = text::Trim(nameIn);
  if (auto known = foundTables_.find(name); known != foundTables_.end()) return known->second;
  std::vector<TableName> out;
  // The name is tried as given, then lower-case, then upper-case. std::unique drops only adjacent
  // repeats, so "abc" tries "abc" then "ABC".
  std::vector<std::string> tries = {name, text::LCase(name), text::UCase(name)};
  tries.erase(std::unique(tries.begin(), tries.end()), tries.end());
  for (const std::string& pattern : tries) {
    const WString w = Widen(pattern);
    auto call = [&](SQLHSTMT st) {
      return SQLTablesW(st, nullptr, 0, nullptr, 0, const_cast<SQLWCHAR*>(w.c_str()), SQL_NTS, nullptr, 0);
    };
    for (const auto& r : CatalogRows(call, 4)) {
      // The pattern can match other names; only case-insensitive equal names are kept, without
      // duplicates.
      if (!text::EqualsNoCase(r[2].value_or(""), name)) continue;
      bool seen = false;
      for (const TableName& t : out)
        if (t.name == r[2].value_or("") && t.schema == r[1].value_or("") && t.catalog == r[0].value_or("")) seen = true;
      if (!seen) out.push_back(TableName{r[0].value_or(""), r[1].value_or(""), r[2].value_or(""), true});
    }
    // The first variant that yields any match ends the search.
    if (!out.empty()) break;
  }
  if (!out.empty()) foundTables_[name] = out;  // a table made later is looked up again
  return out;
}

// Picks the first candidate whose schema is "public" or "dbo", else the first found. A miss
// returns a default TableName and is not cached.
TableName OdbcEngine::Resolve(const std::string& table) {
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

std::string OdbcEngine::QuoteName(const std::string& name) const {
  // Embedded quote characters are doubled. With quote_ `"`, a"b becomes "a""b".
  return quote_ + text::ReplaceExact(name, quote_, quote_ + quote_) + quote_;
}

std::string OdbcEngine::QualifiedName(const TableName& t, const std::string& given) const {
  // An unresolved name is quoted whole; a resolved one is quoted as schema.name, or name alone
  // when there is no schema. The catalog is never included.
  if (!t.found) return QuoteName(text::Trim(given));
  if (t.schema.empty()) return QuoteName(t.name);
  return QuoteName(t.schema) + "." + QuoteName(t.name);
}

}  // namespace vz::ado::odbc
