/*
 * Holds one batch's target records in memory in place of the database. Read fills `records_` and
 * indexes them by code (`byCode_`) and by key (`byKey_`). The recordsets' InsertRow and UpdateRow
 * change those records, and TakeWrites turns what changed into grouped batched writes that Flush
 * or FlushAtOnce send to the real engine. `byCode_`, `byKey_` and `standIns_` all hold positions
 * in `records_`, which only grows until the next Read clears it. Other Engine calls go to the real
 * engine.
 */
#include "platform/ado/batch_targets.h"

#include <algorithm>
#include <unordered_set>

#include "platform/ado/connection.h"
#include "platform/ado/value_limits.h"
#include "platform/basic/text.h"

namespace vz::ado {
namespace {

constexpr const char* kSource = "ADODB.Recordset";
// Codes a read binds at most: SQL Server takes about 2,000 parameters a statement,
// PostgreSQL 65,535 (there a batch of any common size is read in one query).
std::size_t CodesPerQuery(Dialect dialect) { return dialect == Dialect::PostgreSQL ? 30000 : 1000; }

// The query that reads `columns` ("t.*", or "t.a, t.b") of the records of `count` codes,
// each code a "?", the code first.
std::string ReadQuery(Dialect dialect, const std::string& table, const std::string& codeColumn,
                      const std::string& columns, std::size_t count) {
  std::string list;
  if (dialect == Dialect::Oracle) {
    // Oracle gets a UNION ALL of single-row selects from dual, and only the first names the
    // column. Three codes give "SELECT ? AS vz_codigo FROM dual UNION ALL SELECT ? FROM dual UNION
    // ALL SELECT ? FROM dual".
    for (std::size_t i = 0; i < count; ++i) list += i ? " UNION ALL SELECT ? FROM dual" : "SELECT ? AS vz_codigo FROM dual";
    return "SELECT vz_k.vz_codigo, " + columns + " FROM (" + list + ") vz_k JOIN " + table + " t ON t." + codeColumn +
           " = vz_k.vz_codigo";
  }
  // Other dialects use a VALUES list, so three codes give "(?), (?), (?)". SQLite names it in a
  // WITH; the rest alias the derived table and its column.
  for (std::size_t i = 0; i < count; ++i) list += i ? ", (?)" : "(?)";
  if (dialect == Dialect::SQLite) {
    return "WITH vz_k(vz_codigo) AS (VALUES " + list + ") SELECT vz_k.vz_codigo, " + columns + " FROM vz_k JOIN " +
           table + " t ON t." + codeColumn + " = vz_k.vz_codigo";
  }
  return "SELECT vz_k.vz_codigo, " + columns + " FROM (VALUES " + list + ") AS vz_k(vz_codigo) JOIN " + table +
         " t ON t." + codeColumn + " = vz_k.vz_codigo";
}

// The form of a code the database might take for another of the same form: letter case
// and trailing blanks aside.
std::string LooseCode(const std::string& code) {
  // Only trailing spaces are cut, then the rest is upper-cased: "ab  " and "AB" both give "AB",
  // and an all-blank code gives an empty string.
  const std::size_t end = code.find_last_not_of(' ');
  return text::UCase(end == std::string::npos ? std::string() : code.substr(0, end + 1));
}

bool IsWholeNumber(int type) {
  return type == type::kTinyInt || type == type::kSmallInt || type == type::kInteger || type == type::kBigInt;
}

bool IsText(int type) {
  return type == type::kChar || type == type::kVarChar || type == type::kWChar || type == type::kVarWChar ||
         type == type::kBSTR;
}

// Columns an update checks against what was read: those compared exactly by every engine.
bool Checkable(int type) {
  switch (type) {
    case type::kChar:
    case type::kVarChar:
    case type::kWChar:
    case type::kVarWChar:
    case type::kBSTR:
    case type::kTinyInt:
    case type::kSmallInt:
    case type::kInteger:
    case type::kBigInt:
    case type::kBoolean: return true;
    default: return false;
  }
}

}  // namespace

BatchTargets::BatchTargets(std::shared_ptr<Engine> real, std::string table, std::string codeColumn)
    : real_(std::move(real)), table_(std::move(table)), codeColumn_(std::move(codeColumn)) {}

// Returns -1 for every name until the first Read sets the layout.
int BatchTargets::ColumnIndex(const std::string& name) const { return layout_ ? layout_->IndexOf(name) : -1; }

namespace {

// Keys are whole numbers or texts: each part as its kind and bytes.
void AppendKeyPart(std::string& key, const Variant& v) {
  // Each part is tagged by kind and closed by 0x1F, so the text "1" and the number 1 give
  // different keys. Integer and Long share one tag and the same 32-bit bytes, so a key read as one
  // still matches a key given as the other.
  if (v.Type() == VarType::String) {
    key += 's';
    key += v.AsString();
  } else if (v.Type() == VarType::Integer || v.Type() == VarType::Long) {
    const int32_t n = v.ToLong();
    key += 'n';
    key.append(reinterpret_cast<const char*>(&n), sizeof n);
  } else {
    key += 'v';
    key += v.Describe();
  }
  key += '\x1f';
}

}  // namespace

std::string BatchTargets::KeyOf(std::span<const Variant> keyValues) const {
  std::string key;
  for (const Variant& v : keyValues) AppendKeyPart(key, v);
  return key;
}

// `keyIndex_` follows the order of `keyColumns_`, so a held record gives the same string that
// KeyOf gives for an update's where values.
std::string BatchTargets::KeyOfRecord(const Record& r) const {
  std::string key;
  for (int i : keyIndex_) AppendKeyPart(key, r.values[static_cast<std::size_t>(i)]);
  return key;
}

bool BatchTargets::Read(Connection& real, const std::vector<std::string>& codes, const std::vector<std::string>& wanted,
                        int64_t maxBytes) {
  // Every record, index and pending write of the previous batch is dropped here. `columns_` and
  // `layout_` are kept once a first Read has set them.
  records_.clear();
  inserts_.clear();
  updates_.clear();
  writesTaken_ = false;
  byCode_.clear();
  byKey_.clear();
  insertedCodes_.clear();
  standIns_.clear();
  insertedGivenKey_ = false;
  currentCode_.clear();
  lastNames_.clear();
  keyColumns_ = real.Guard([&] { return real_->PrimaryKey(table_); });
  // The columns asked for, the key among them.
  std::string columns = "t.*";
  if (!wanted.empty()) {
    std::vector<std::string> names = keyColumns_;
    // A wanted name already in the list, in any letter case, is not added again. Key ID with
    // wanted {id, Nombre} gives "t.ID, t.Nombre".
    for (const std::string& w : wanted)
      if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return text::EqualsNoCase(n, w); }))
        names.push_back(w);
    columns.clear();
    for (const std::string& n : names) columns += (columns.empty() ? "t." : ", t.") + n;
  }
  std::vector<std::string> unique;
  // Each distinct code is bound once, keeping first-seen order.
  std::unordered_set<std::string> seen;
  for (const std::string& c : codes)
    if (seen.insert(c).second) unique.push_back(c);
  const std::size_t perQuery = CodesPerQuery(real_->SqlDialect());
  int64_t bytes = 0;
  bool whole = true;
  for (std::size_t from = 0; whole && from < unique.size(); from += perQuery) {
    // With 2,500 distinct codes on SQL Server, three queries bind 1000, 1000 and 500 codes.
    const std::size_t count = std::min(perQuery, unique.size() - from);
    std::vector<Variant> params;
    for (std::size_t i = 0; i < count; ++i) params.emplace_back(unique[from + i]);
    const std::string sql = ReadQuery(real_->SqlDialect(), table_, codeColumn_, columns, count);
    real.Guard([&] {
      std::unique_ptr<Cursor> cursor = real_->ExecuteParams(sql, params, nullptr);
      if (!cursor) throw Error(err::kUnspecified, "The records of the batch could not be read.", kSource);
      // The first query that runs fixes the columns. Its column 0 is the code from the bound list,
      // so it is dropped from `columns_`.
      if (columns_.empty()) {
        const std::vector<ColumnInfo>& cols = cursor->Columns();
        // Every column but the code asked for comes from the table itself.
        columns_.assign(cols.begin() + 1, cols.end());
        for (ColumnInfo& c : columns_) {
          c.baseTable = table_;
          c.baseColumn = c.name;
        }
        layout_ = std::make_shared<ColumnLayout>(columns_);
        keyIndex_.clear();
        for (const std::string& k : keyColumns_) keyIndex_.push_back(ColumnIndex(k));
        // Keys of whole numbers or texts only: a new record's stand-in key is a fraction.
        for (int k : keyIndex_) {
          // A key column that was not read, or that is neither a whole number nor a text, makes
          // the table unkeyed. Then both `keyColumns_` and `keyIndex_` end empty and Keyed() is
          // false.
          if (k < 0 || !(IsWholeNumber(columns_[static_cast<std::size_t>(k)].type) ||
                         IsText(columns_[static_cast<std::size_t>(k)].type)))
            keyColumns_.clear();
        }
        if (keyColumns_.empty()) keyIndex_.clear();
      }
      std::vector<Variant> row;
      while (cursor->Next(row)) {
        for (const InexactValue& v : cursor->Inexact()) row[static_cast<std::size_t>(v.column)] = v.stored;
        if (maxBytes > 0) {
          for (const Variant& v : row) bytes += ValueBytes(v);
          // `bytes` adds up across every query of this Read, not per query.
          if (bytes > maxBytes) {
            whole = false;
            // This leaves only the lambda; `whole` being false then ends the outer loop and the
            // partial records are dropped.
            return;
          }
        }
        const std::string code = row.front().ToText();
        Record r;
        r.values.assign(std::make_move_iterator(row.begin() + 1), std::make_move_iterator(row.end()));
        // An unkeyed table gets one record per returned row, keyed by its position. So a row that
        // two codes return is held twice there.
        const std::string key = Keyed() ? KeyOfRecord(r) : std::to_string(records_.size());
        // When a keyed record is matched again by another code, `fresh` is false: the record is
        // held once and that code's group gets the existing position.
        auto [it, fresh] = byKey_.emplace(key, records_.size());
        if (fresh) records_.push_back(std::move(r));  // its column flags come with its first write
        std::vector<std::size_t>& group = byCode_[code];
        if (std::find(group.begin(), group.end(), it->second) == group.end()) group.push_back(it->second);
      }
    });
  }
  if (whole) return true;
  records_.clear();
  byCode_.clear();
  byKey_.clear();
  return false;
}

std::vector<std::vector<Variant>> BatchTargets::RowsFor(const std::string& code) {
  currentCode_ = code;
  std::vector<std::vector<Variant>> rows;
  auto it = byCode_.find(code);
  if (it != byCode_.end()) {
    for (std::size_t i : it->second) {
      const Record& r = records_[i];
      // Outside a dry run, the rows are the held values, with the batch's inserts and changes
      // included.
      if (!simulating_) {
        rows.push_back(r.values);
      } else if (!r.inserted) {
        // As read: a dry run keeps every value a change replaced.
        std::vector<Variant>& read = rows.emplace_back(r.values);
        // In a dry run KeepsRead is true for every column, so each changed column has its read
        // value in `original`.
        for (std::size_t c = 0; c < r.changedColumns.size(); ++c)
          if (r.changedColumns[c]) read[c] = r.original[c];
      }
    }
  }
  return rows;
}

bool BatchTargets::MightMeetPending(const std::string& code) const {
  // Inserted under "ab": asking for "AB " gives true, while asking for "ab" gives false, since the
  // same code finds the record as a code match.
  if (insertedCodes_.empty()) return false;
  auto it = insertedCodes_.find(LooseCode(code));
  if (it == insertedCodes_.end()) return false;
  for (const std::string& c : it->second)
    if (c != code) return true;
  return false;
}

const std::vector<int>& BatchTargets::ColumnIndexes(const std::vector<std::string>& names) {
  // The mapping is rebuilt only when the name list changes. An unknown name throws kItemNotFound
  // before `lastNames_` is updated, so the next call rebuilds again.
  if (names != lastNames_) {
    lastIndexes_.clear();
    for (const std::string& n : names) {
      const int idx = ColumnIndex(n);
      if (idx < 0) throw Error(err::kItemNotFound, "Unknown column \"" + n + "\".", kSource);
      lastIndexes_.push_back(idx);
    }
    lastNames_ = names;
  }
  return lastIndexes_;
}

std::size_t BatchTargets::PendingInserts() const {
  return static_cast<std::size_t>(std::count_if(records_.begin(), records_.end(), [](const Record& r) { return r.inserted; }));
}

std::size_t BatchTargets::PendingUpdates() const {
  return static_cast<std::size_t>(
      std::count_if(records_.begin(), records_.end(), [](const Record& r) { return !r.inserted && r.changed; }));
}

std::vector<Variant> BatchTargets::InsertRow(RowWrite row) {
  Record r;
  // A new record starts all Null with no column assigned. Only its assigned columns go into its
  // insert.
  r.values.assign(columns_.size(), Variant::Null());
  r.assigned.assign(columns_.size(), false);
  r.inserted = true;
  const std::vector<int>& indexes = ColumnIndexes(row.setColumns);
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    const auto c = static_cast<std::size_t>(indexes[i]);
    r.values[c] = real_->StoredForm(std::move(row.setValues[i]), columns_[c]);
    r.assigned[c] = true;
  }
  // A key the database will number stands in as a number no stored key can be (a
  // fraction), which tells the record: -1.5 the first new record, -2.5 the second...
  const std::size_t index = records_.size();
  bool givenKey = !keyIndex_.empty();
  std::vector<Variant> keys;
  for (int k : keyIndex_) {
    Variant& v = r.values[static_cast<std::size_t>(k)];
    if (!r.assigned[static_cast<std::size_t>(k)]) {
      v = Variant(-static_cast<double>(standIns_.size()) - 1.5);
      givenKey = false;
    }
    keys.push_back(v);
  }
  if (givenKey) {
    byKey_[KeyOfRecord(r)] = index;
    insertedGivenKey_ = true;
  } else {
    standIns_.push_back(index);
  }
  records_.push_back(std::move(r));
  // The record joins the group of the code last passed to RowsFor, so RowsFor of that code returns
  // it from now on.
  byCode_[currentCode_].push_back(index);
  insertedCodes_[LooseCode(currentCode_)].push_back(currentCode_);
  return keys;
}

int64_t BatchTargets::UpdateRow(RowWrite row) {
  // Only an update that finds its record by the full key is applied; any other reports 0 rows
  // changed.
  if (!row.whereIsKey || row.whereValues.size() < keyColumns_.size()) return 0;
  std::size_t at = records_.size();
  const Variant& first = row.whereValues.front();
  if (first.Type() == VarType::Double && first.ToDouble() < 0 && first.ToDouble() != static_cast<int64_t>(first.ToDouble())) {
    const auto n = static_cast<std::size_t>(-first.ToDouble() - 1.5);
    if (n < standIns_.size()) at = standIns_[n];
  } else {
    // The first `keyColumns_.size()` where values are read as the key, in key column order.
    auto it = byKey_.find(KeyOf({row.whereValues.data(), keyColumns_.size()}));
    if (it != byKey_.end()) at = it->second;
  }
  // A key that no held record has reports 0 rows changed.
  if (at >= records_.size()) return 0;
  Record& r = records_[at];
  // A record read from the database gets its flag vectors at its first write. An inserted record
  // already has `assigned`, and its `changedColumns` is never read, because each access checks
  // `inserted` first.
  if (r.assigned.empty()) {
    r.assigned.assign(columns_.size(), false);
    r.changedColumns.assign(columns_.size(), false);
  }
  const std::vector<int>& indexes = ColumnIndexes(row.setColumns);
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    const auto c = static_cast<std::size_t>(indexes[i]);
    // For an inserted record, this puts the column into its insert even when the value written
    // equals the one held.
    r.assigned[c] = true;
    if (real_->SameStoredValue(row.setValues[i], r.values[c], columns_[c])) continue;
    // What was read, where the write needs it (the key that finds the record, the values
    // it checks) or a dry run shows it; any other value read is let go.
    if (!r.inserted && !r.changedColumns[c] && KeepsRead(c)) {
      if (r.original.empty()) r.original.resize(columns_.size());
      r.original[c] = std::move(r.values[c]);
    }
    r.values[c] = real_->StoredForm(std::move(row.setValues[i]), columns_[c]);
    r.changed = true;
    if (!r.inserted) r.changedColumns[c] = true;
  }
  return 1;
}

bool BatchTargets::KeepsRead(std::size_t column) const {
  return simulating_ || Checkable(columns_[column].type) ||
         std::find(keyIndex_.begin(), keyIndex_.end(), static_cast<int>(column)) != keyIndex_.end();
}

void BatchTargets::TakeWrites() {
  // A second call, such as Flush after FlushAtOnce returned false, reuses `inserts_` and
  // `updates_` as already built.
  if (writesTaken_) return;
  writesTaken_ = true;
  // The values move into the writes: the records are spent (the next segment reads anew).
  // Inserts of one shape go together: records that had the same columns assigned.
  auto shapes = [&](bool inserts) {
    std::vector<std::pair<std::vector<bool>, std::vector<std::size_t>>> out;
    std::vector<bool> changedAnywhere(columns_.size(), false);
    for (std::size_t i = 0; i < records_.size(); ++i) {
      const Record& r = records_[i];
      if (inserts ? !r.inserted : (r.inserted || !r.changed)) continue;
      if (!inserts) {
        for (std::size_t c = 0; c < columns_.size(); ++c)
          if (r.changedColumns[c]) changedAnywhere[c] = true;
        // All updates form one group, whose mask (set at the end) is the union of the columns
        // changed in any of its records.
        if (out.empty()) out.push_back({{}, {}});
        out.front().second.push_back(i);
        continue;
      }
      // Inserts group by their exact assigned mask: records assigning {a,b} and {a,c} give two
      // writes.
      auto same = std::find_if(out.begin(), out.end(), [&](const auto& s) { return s.first == r.assigned; });
      if (same == out.end()) {
        out.push_back({r.assigned, {i}});
      } else {
        same->second.push_back(i);
      }
    }
    if (!inserts && !out.empty()) out.front().first = changedAnywhere;
    return out;
  };
  for (const auto& [assigned, indices] : shapes(true)) {
    BatchWrite& w = inserts_.emplace_back();
    w.table = table_;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      if (!assigned[c]) continue;
      w.setColumns.push_back(columns_[c].baseColumn);
      w.types.push_back(columns_[c].type);
    }
    w.rows.reserve(indices.size());
    for (std::size_t i : indices) {
      std::vector<Variant>& values = w.rows.emplace_back();
      values.reserve(w.setColumns.size());
      for (std::size_t c = 0; c < columns_.size(); ++c)
        if (assigned[c]) values.push_back(std::move(records_[i].values[c]));
    }
  }
  for (const auto& [assigned, indices] : shapes(false)) {
    BatchWrite& w = updates_.emplace_back();
    w.table = table_;
    w.keyColumns = keyColumns_;
    std::vector<std::size_t> sets, checks;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      if (!assigned[c]) continue;
      sets.push_back(c);
      w.setColumns.push_back(columns_[c].baseColumn);
      // A key column is never a check column, because its read value is already bound as the key.
      const bool isKey = std::find(keyIndex_.begin(), keyIndex_.end(), static_cast<int>(c)) != keyIndex_.end();
      if (!isKey && Checkable(columns_[c].type)) {
        checks.push_back(c);
        w.checkColumns.push_back(columns_[c].baseColumn);
      }
    }
    // Each update row is laid out as the set values, then the key values as read, then the check
    // values as read, and `types` follows that order. Set {a,b}, key {id} and text checks {a,b}
    // give a', b', id, a, b.
    for (std::size_t c : sets) w.types.push_back(columns_[c].type);
    for (int k : keyIndex_) w.types.push_back(columns_[static_cast<std::size_t>(k)].type);
    for (std::size_t c : checks) w.types.push_back(columns_[c].type);
    w.rows.reserve(indices.size());
    for (std::size_t i : indices) {
      Record& r = records_[i];
      std::vector<Variant>& values = w.rows.emplace_back();
      values.reserve(w.types.size());
      // A column the record did not change holds what was read: the value it sets is the
      // value it is found by or checked against.
      auto unchanged = [&](std::size_t c) { return !r.changedColumns[c]; };
      // A column in the union mask that this record left unchanged is written back with its own
      // value. It is copied when the key or check section below still needs it, and moved
      // otherwise.
      for (std::size_t c : sets) values.push_back(unchanged(c) && KeepsRead(c) ? r.values[c] : std::move(r.values[c]));
      // For a changed column the read value comes from `original`, which KeepsRead kept for every
      // key and check column.
      auto read = [&](std::size_t c) -> Variant&& { return std::move(unchanged(c) ? r.values[c] : r.original[c]); };
      for (int k : keyIndex_) values.push_back(read(static_cast<std::size_t>(k)));
      for (std::size_t c : checks) values.push_back(read(c));
    }
  }
}

bool BatchTargets::FlushAtOnce(Connection& real) {
  TakeWrites();
  // When the engine cannot write at once, nothing is cleared, so a following Flush sends the same
  // writes.
  if (!real.Guard([&] { return real_->WriteBatchAtOnce(inserts_, updates_); })) return false;
  inserts_.clear();
  updates_.clear();
  return true;
}

void BatchTargets::Flush(Connection& real) {
  TakeWrites();
  rowByRow_.clear();
  // After each write, the connection's errors with kRowByRowState are collected as reasons.
  auto noteRowByRow = [&] {
    const Errors& errors = real.GetErrors();
    for (int i = 0; i < errors.Count(); ++i)
      if (errors.Item(i).SQLState == kRowByRowState) rowByRow_.push_back(errors.Item(i).Description);
  };
  for (const BatchWrite& w : inserts_) {
    // All inserts are sent before any update.
    real.Guard([&] { real_->InsertRows(w); });
    noteRowByRow();
  }
  for (const BatchWrite& w : updates_) {
    real.Guard([&] {
      const std::vector<int64_t> changed = real_->UpdateRows(w);
      // A row count of 0 means the key no longer found the record, or a check column no longer
      // held what Read found; this raises RowChangedError.
      if (std::find(changed.begin(), changed.end(), int64_t{0}) != changed.end()) throw RowChangedError();
    });
    noteRowByRow();
  }
  inserts_.clear();
  updates_.clear();
}

std::unordered_set<std::string> CodesNotFoundOnce(Connection& connection, const std::string& table,
                                                  const std::string& codeColumn) {
  // The rows of codes the table gives more than once, as the database compares them (the
  // IN compares as the lookup does, so each row of such a group comes, with its own code);
  // on SQLite also the codes it keeps as something else than a text, which a text does not
  // find.
  const std::string t = "vz_t." + codeColumn;
  // The subquery finds the codes that group more than once, and the outer IN returns every row
  // whose code compares equal to one of them, each with its own stored spelling. Where the
  // database ignores case and trailing blanks, rows "ab" and "AB " both come back.
  std::string sql = "SELECT " + t + " FROM " + table + " vz_t WHERE " + t + " IN (SELECT " + codeColumn + " FROM " +
                    table + " GROUP BY " + codeColumn + " HAVING COUNT(*) > 1)";
  if (connection.SqlDialect() == Dialect::SQLite) sql += " OR typeof(" + t + ") <> 'text'";
  std::unordered_set<std::string> codes;
  connection.Guard([&] {
    std::unique_ptr<Cursor> cursor = connection.GetEngine().ExecuteParams(sql, {}, nullptr);
    if (!cursor) throw Error(err::kUnspecified, "The codes of the view could not be read.", kSource);
    std::vector<Variant> row;
    while (cursor->Next(row))
      if (!row.empty()) codes.insert(row[0].IsNull() ? std::string() : row[0].ToText());
  });
  return codes;
}

}  // namespace vz::ado
