/*
 * Builds the refusals for values that are too large or that do not fit their column. SizeText
 * formats the byte counts in the messages, ValueTooLarge and RequireFits raise Error with
 * err::kTruncation, and RequireRowsFit runs RequireFits over every row using column types and
 * sizes looked up once. RequireFits checks the byte limit first, then the character length of
 * bounded texts, then the range of tinyint, smallint and int columns.
 */
#include "platform/ado/value_limits.h"

#include <cmath>
#include <fmt/format.h>

#include "platform/ado/types.h"
#include "platform/basic/text.h"

namespace vz::ado {

std::string SizeText(int64_t bytes) {
  constexpr int64_t kKb = 1024, kMb = 1024 * 1024;
  // Whole multiples print without a fraction and others with one decimal: 1536 gives "1.5 KB",
  // 2097152 gives "2 MB".
  if (bytes >= kMb) return bytes % kMb == 0 ? fmt::format("{} MB", bytes / kMb) : fmt::format("{:.1f} MB", double(bytes) / kMb);
  if (bytes >= kKb) return bytes % kKb == 0 ? fmt::format("{} KB", bytes / kKb) : fmt::format("{:.1f} KB", double(bytes) / kKb);
  return fmt::format("{} bytes", bytes);
}

Error ValueTooLarge(const std::string& column, int64_t limit, int64_t size, bool reading, const std::string& source) {
  ErrorInfo info;
  info.number = err::kTruncation;
  info.sqlState = "22001";
  info.source = source;
  // A negative `size` means unknown and leaves the size out of the message.
  info.description = "El valor de la columna \"" + column + "\"" + (size >= 0 ? " (" + SizeText(size) + ")" : "") +
                     " supera el l\xC3\xADmite de " + SizeText(limit) + " por valor: no se " +
                     (reading ? "lee." : "escribe.");
  return Error(std::move(info));
}

int64_t ValueBytes(const Variant& v) {
  // Only String values have a size here; every other type counts 0, so the byte limit never
  // refuses one.
  return v.Type() == VarType::String ? static_cast<int64_t>(v.AsString().size()) : 0;
}

void RequireFits(const std::string& table, const std::string& column, int adoType, int64_t size, const Variant& v,
                 int64_t maxValueBytes, const std::string& source) {
  // A limit of 0 or less turns the byte check off.
  if (maxValueBytes > 0 && ValueBytes(v) > maxValueBytes)
    throw ValueTooLarge(column, maxValueBytes, ValueBytes(v), false, source);
  const bool boundedText = adoType == type::kChar || adoType == type::kVarChar || adoType == type::kWChar ||
                           adoType == type::kVarWChar;
  // A column size of 0 means unbounded; the value's length comes from text::Len, compared with the
  // column's size in characters.
  if (v.Type() == VarType::String && boundedText && size > 0) {
    const int64_t length = text::Len(v.AsString());
    if (length > size) {
      ErrorInfo info;
      info.number = err::kTruncation;
      info.sqlState = "22001";
      info.source = source;
      info.description = fmt::format(
          "String or binary data would be truncated in table \"{}\", column \"{}\": it holds {} characters, the "
          "value has {}.",
          table, column, size, length);
      throw Error(std::move(info));
    }
  }
  if (!v.IsNumeric()) return;
  // `hi` below `lo` marks a type without a checked range, so every other type passes.
  double lo = 0, hi = -1;
  const char* name = "";
  switch (adoType) {
    case type::kTinyInt: lo = 0, hi = 255, name = "tinyint"; break;
    case type::kSmallInt: lo = INT16_MIN, hi = INT16_MAX, name = "smallint"; break;
    case type::kInteger: lo = INT32_MIN, hi = INT32_MAX, name = "int"; break;
    default: break;
  }
  // The value is rounded first (to nearest, ties to even, under the default mode): 255.4 fits
  // tinyint, while 255.6 becomes 256 and is refused.
  const double d = std::nearbyint(v.ToDouble());
  if (hi >= lo && (d < lo || d > hi)) {
    ErrorInfo info;
    info.number = err::kTruncation;
    info.sqlState = "22003";
    info.source = source;
    info.description =
        fmt::format("Arithmetic overflow error for data type {} in table \"{}\", column \"{}\".", name, table, column);
    throw Error(std::move(info));
  }
}

void RequireRowsFit(const std::string& table, const std::vector<std::string>& columns, const std::vector<ColumnFit>& fits,
                    std::span<const std::vector<Variant>> rows, int64_t maxValueBytes, const std::string& source) {
  // Only indexes present in both `columns` and the row are checked, so `fits` needs at least as
  // many entries as `columns`.
  for (const std::vector<Variant>& values : rows)
    for (std::size_t i = 0; i < columns.size() && i < values.size(); ++i)
      RequireFits(table, columns[i], fits[i].first, fits[i].second, values[i], maxValueBytes, source);
}

}  // namespace vz::ado
