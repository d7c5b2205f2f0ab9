// ADO data type codes and column descriptions shared by the engines and the recordsets.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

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

// The columns of a result with an index of their names (letter case ignored, as field
// names are), shared by the recordsets opened on rows of one layout (the batched path
// opens one per row). It also keeps, for updatable recordsets, the base table its columns
// come from and that table's key once found.
class ColumnLayout {
 public:
  explicit ColumnLayout(std::vector<ColumnInfo> columns);
  const std::vector<ColumnInfo>& Columns() const { return columns_; }
  // Tells layouts apart for the life of the process (never reused, unlike an address).
  uint64_t Id() const { return id_; }
  int IndexOf(const std::string& name) const;  // -1 when missing

  struct BaseTable {
    bool known = false;
    std::string table;
    std::vector<std::string> key;
  };
  BaseTable& Base() const { return base_; }

 private:
  struct FoldedHash {
    std::size_t operator()(const std::string& s) const;
  };
  struct FoldedEqual {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  std::vector<ColumnInfo> columns_;
  uint64_t id_;
  std::unordered_map<std::string, int, FoldedHash, FoldedEqual> byName_;
  mutable BaseTable base_;
};

}  // namespace vz::ado
