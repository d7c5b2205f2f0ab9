// ADO data type codes and column descriptions shared by the engines and the recordsets.
#pragma once

#include <cstdint>
#include <string>

namespace vz::ado {

namespace type {
constexpr int kEmpty = 0, kSmallInt = 2, kInteger = 3, kSingle = 4, kDouble = 5, kCurrency = 6,
              kDate = 7, kBSTR = 8, kBoolean = 11, kDecimal = 14, kTinyInt = 16, kBigInt = 20,
              kBinary = 128, kChar = 129, kWChar = 130, kNumeric = 131, kDBDate = 133,
              kDBTime = 134, kDBTimeStamp = 135, kVarChar = 200, kLongVarChar = 201,
              kVarWChar = 202, kLongVarWChar = 203, kVarBinary = 204;
}

// Cursor types, lock types, states and schema numbers as ADO numbers them.
namespace cursor {
constexpr int kForwardOnly = 0, kKeyset = 1, kDynamic = 2, kStatic = 3;
}
namespace lock {
constexpr int kReadOnly = 1, kPessimistic = 2, kOptimistic = 3, kBatchOptimistic = 4;
}
// Connection modes (Connection::Mode); only reading is told apart.
namespace mode {
constexpr int kUnknown = 0, kRead = 1, kWrite = 2, kReadWrite = 3;
}
namespace edit {
constexpr int kNone = 0, kInProgress = 1, kAdd = 2;
}
namespace state {
constexpr int kClosed = 0, kOpen = 1;
}
namespace schema {
constexpr int kColumns = 4, kTables = 20;
}

// What an updatable recordset's Update does with its row (Connection::SetRowUpdate):
// kWrite sends it to the database; kCompareOnly only tells what it would be (a new row, a
// changed one, or one already holding every value: Recordset::LastUpdate) and sends
// nothing.
enum class RowUpdate { kWrite, kCompareOnly };

// One column of a result: its name, ADO type, declared size (0 when the engine does not
// report one) and, where the engine can tell, the base table and column it comes from.
struct ColumnInfo {
  std::string name;
  int type = type::kVarWChar;
  int64_t definedSize = 0;
  std::string baseTable;
  std::string baseColumn;
};

}  // namespace vz::ado
