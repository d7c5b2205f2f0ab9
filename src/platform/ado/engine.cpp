/*
 * Default behaviour that an engine may override: parameterised statements are refused with an ADO
 * error, and stored-value comparison defers to the column-type rules of stored_value.h. The
 * batched writes are unrolled into one RowWrite per row, sent through InsertRow or UpdateRow in
 * order. RowChangedError assembles the ADO error for an update whose row changed or vanished.
 */
#include "platform/ado/engine.h"

#include "platform/ado/stored_value.h"

namespace vz::ado {

Error RowChangedError() {
  ErrorInfo info;
  info.number = err::kRowChanged;
  info.description = "Row cannot be located for updating. Some values may have been changed since it was last read.";
  info.source = "ADODB.Recordset";
  info.sqlState = "HY000";
  return Error(std::move(info));
}

std::unique_ptr<Cursor> Engine::ExecuteParams(const std::string&, const std::vector<Variant>&, int64_t*) {
  throw Error(err::kUnspecified, "This provider cannot run statements with parameters.", "ADODB.Connection");
}

bool Engine::SameStoredValue(const Variant& value, const Variant& stored, const ColumnInfo& column) {
  return ado::SameStoredValue(value, stored, column.type);
}

void Engine::InsertRows(const BatchWrite& write) {
  RowWrite row;
  row.table = write.table;
  row.setColumns = write.setColumns;
  for (const std::vector<Variant>& values : write.rows) {
    // Insert rows hold only set values, so the first setColumns.size() of each row go into the one
    // reused RowWrite.
    row.setValues.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(write.setColumns.size()));
    InsertRow(row);
  }
}

std::vector<int64_t> Engine::UpdateRows(const BatchWrite& write) {
  std::vector<int64_t> changed;
  changed.reserve(write.rows.size());
  RowWrite row;
  row.table = write.table;
  row.setColumns = write.setColumns;
  row.whereColumns = write.keyColumns;
  // Keys come first, then checks, so the values after the set values line up with whereColumns.
  row.whereColumns.insert(row.whereColumns.end(), write.checkColumns.begin(), write.checkColumns.end());
  row.whereIsKey = !write.keyColumns.empty();
  const auto sets = static_cast<std::ptrdiff_t>(write.setColumns.size());
  for (const std::vector<Variant>& values : write.rows) {
    row.setValues.assign(values.begin(), values.begin() + sets);
    row.whereValues.assign(values.begin() + sets, values.end());
    changed.push_back(UpdateRow(row));
  }
  return changed;
}

}  // namespace vz::ado
