// Values too large to hold, and values that do not fit their column.
//
// The value limit. Every engine reads a text or binary value of at most the connection's
// limit (Connection::MaxValueBytes, kDefaultMaxValueBytes = 16 MB by default): a larger
// value is never brought into memory. A cursor leaves it Null and names its column in
// Cursor::Refused(); reading it through a Field raises ValueTooLarge (-2147217833, the
// column and the limit in the text), so whatever needs that value fails (a transfer: its
// row, reported with that reason) while the other columns and the following rows are read
// as usual. A value over the limit to write is refused the same way.
//
// Fitting the column. A row write of an updatable recordset (Engine::InsertRow and
// UpdateRow) is refused before anything is written, on every engine, when a text is longer
// than its column holds or a whole number lies outside its column's range: RequireFits
// raises -2147217833 (SQLSTATE 22001 for text, 22003 for numbers) naming the table and the
// column. SQL Server refuses such a write itself; SQLite would store the text whole.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/basic/error.h"
#include "platform/basic/variant.h"

namespace vz::ado {

constexpr int64_t kDefaultMaxValueBytes = int64_t{16} * 1024 * 1024;

// "16 MB", "64 KB", "500 bytes".
std::string SizeText(int64_t bytes);

// The refusal of a value over `limit` bytes in `column`; `size` is the value's size when
// known (else -1). `reading`: the value was to be read (else written).
Error ValueTooLarge(const std::string& column, int64_t limit, int64_t size, bool reading, const std::string& source);

// The size in bytes a value has as a text or binary value (0 for other types).
int64_t ValueBytes(const Variant& v);

// Raises when `v` does not fit `column` of `table`: an ADO type and, for text, its size
// in characters (0: unbounded), or when a text or binary value is over `maxValueBytes`.
void RequireFits(const std::string& table, const std::string& column, int adoType, int64_t size, const Variant& v,
                 int64_t maxValueBytes, const std::string& source);

// The type and size of a column as RequireFits takes them.
using ColumnFit = std::pair<int, int64_t>;

// RequireFits for the first values of each row, one for each of `columns`, whose types
// and sizes `fits` gives in the same order (looked up once for all the rows).
void RequireRowsFit(const std::string& table, const std::vector<std::string>& columns, const std::vector<ColumnFit>& fits,
                    std::span<const std::vector<Variant>> rows, int64_t maxValueBytes, const std::string& source);

}  // namespace vz::ado
