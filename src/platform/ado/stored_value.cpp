/*
 * Decides whether writing a value into a column of a given ADO type would leave the value the
 * column already holds, and renders that held value as text. SameStoredValue treats Null and Empty
 * as alike, compares values of the same type directly, then converts both sides into the column
 * kind's terms (number, truth value, seconds, text) and falls back to Variant::Equals when either
 * side does not convert. StoredText uses the same column kinds and converters to choose a number's
 * text, 1 or 0, or an ISO date, and otherwise the value's own text.
 */
#include "platform/ado/stored_value.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <string_view>

#include "platform/ado/types.h"
#include "platform/basic/error.h"
#include "platform/basic/text.h"

namespace vz::ado {
namespace {

bool IsNumberColumn(int t) {
  switch (t) {
    case type::kTinyInt:
    case type::kSmallInt:
    case type::kInteger:
    case type::kBigInt:
    case type::kSingle:
    case type::kDouble:
    case type::kCurrency:
    case type::kDecimal:
    case type::kNumeric: return true;
    default: return false;
  }
}

bool IsDateColumn(int t) { return t == type::kDate || t == type::kDBDate || t == type::kDBTime || t == type::kDBTimeStamp; }

bool IsTextColumn(int t) {
  return t == type::kChar || t == type::kVarChar || t == type::kLongVarChar || t == type::kWChar ||
         t == type::kVarWChar || t == type::kLongVarWChar || t == type::kBSTR;
}

// CHAR and WCHAR pad to their width, so texts in these columns are compared without trailing
// blanks.
bool IsFixedWidth(int t) { return t == type::kChar || t == type::kWChar; }

// A value as the number a number column would hold; nothing when it is none.
std::optional<Variant> AsNumber(const Variant& v) {
  switch (v.Type()) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double:
    case VarType::Currency: return v;
    // A Boolean counts as 1 or 0, so True equals a number column holding 1.
    case VarType::Boolean: return Variant(static_cast<int16_t>(v.ToBool() ? 1 : 0));
    case VarType::String: {
      double d = 0;
      // Text that does not parse, or parses to infinity or NaN, is no number, and the comparison
      // falls back to Variant::Equals.
      if (!ParseNumber(v.AsString(), d) || !std::isfinite(d)) return std::nullopt;
      return Variant(d);
    }
    default: return std::nullopt;
  }
}

std::optional<bool> AsBool(const Variant& v) {
  // Dates never compare as truth values, and a value whose ToBool raises Error gives nothing
  // instead of raising.
  if (v.IsNull() || v.IsEmpty() || v.Type() == VarType::Date) return std::nullopt;
  try {
    return v.ToBool();
  } catch (const Error&) {
    return std::nullopt;
  }
}

// Seconds since the date origin, rounded as the engines store a date.
std::optional<int64_t> AsSeconds(const Variant& v) {
  Date d;
  if (v.Type() == VarType::Date) {
    d = v.ToDate();
  } else if (v.Type() != VarType::String || !ParseDate(v.AsString(), d)) {
    return std::nullopt;
  }
  // The serial counts days, so serial 1.5 gives 129600 seconds; rounding to the nearest second
  // makes 12:00:00.4 and 12:00:00 equal.
  return std::llround(d.serial * 86400.0);
}

// A value as the text a text column would hold; `scratch` keeps a number's text.
std::optional<std::string_view> AsText(const Variant& v, std::string& scratch) {
  if (v.Type() == VarType::String) return std::string_view(v.AsString());
  if (!v.IsNumeric()) return std::nullopt;
  // The number's text lives in `scratch`, so the returned view stays valid only while the caller
  // keeps `scratch` alive.
  scratch = v.ToText();
  return std::string_view(scratch);
}

std::string_view TrimRight(std::string_view s) {
  const std::size_t end = s.find_last_not_of(' ');
  // An all-blank text trims to the empty view.
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

}  // namespace

bool SameStoredValue(const Variant& value, const Variant& stored, int columnType) {
  const bool valueNull = value.IsNull() || value.IsEmpty();
  const bool storedNull = stored.IsNull() || stored.IsEmpty();
  // Null and Empty equal each other and nothing else.
  if (valueNull || storedNull) return valueNull && storedNull;
  // Most values come in the type the column gives back: compared directly.
  if (value.Type() == stored.Type()) {
    switch (value.Type()) {
      case VarType::String:
        if (IsTextColumn(columnType))
          return IsFixedWidth(columnType) ? TrimRight(value.AsString()) == TrimRight(stored.AsString())
                                          : value.AsString() == stored.AsString();
        break;
      case VarType::Integer:
      case VarType::Long:
      case VarType::Currency:
      case VarType::Boolean: return value.Equals(stored);
      default: break;
    }
  }
  if (IsNumberColumn(columnType)) {
    const std::optional<Variant> a = AsNumber(value), b = AsNumber(stored);
    if (a && b) {
      // Both sides are narrowed to float, so a double written into a single column matches the
      // single it would be stored as.
      if (columnType == type::kSingle) return static_cast<float>(a->ToDouble()) == static_cast<float>(b->ToDouble());
      return a->Equals(*b);
    }
  } else if (columnType == type::kBoolean) {
    const std::optional<bool> a = AsBool(value), b = AsBool(stored);
    if (a && b) return *a == *b;
  } else if (IsDateColumn(columnType)) {
    const std::optional<int64_t> a = AsSeconds(value), b = AsSeconds(stored);
    if (a && b) return *a == *b;
  } else if (IsTextColumn(columnType)) {
    std::string scratchA, scratchB;
    const std::optional<std::string_view> a = AsText(value, scratchA), b = AsText(stored, scratchB);
    if (a && b) return IsFixedWidth(columnType) ? TrimRight(*a) == TrimRight(*b) : *a == *b;
  }
  // Other column types, and values the column's kind does not convert, must match in both type and
  // value.
  return value.Equals(stored);
}

namespace {

std::string IsoDate(Date d) {
  int y = 0, m = 0, day = 0, h = 0, mi = 0, sec = 0;
  d.ToParts(y, m, day, h, mi, sec);
  // A midnight time gives the date alone; any other time adds " hh:mm:ss".
  if (h == 0 && mi == 0 && sec == 0) return fmt::format("{:04}-{:02}-{:02}", y, m, day);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", y, m, day, h, mi, sec);
}

// By the value's own type.
std::string OwnText(const Variant& v) {
  switch (v.Type()) {
    case VarType::Date: return IsoDate(v.ToDate());
    case VarType::Boolean: return v.ToBool() ? "1" : "0";
    default: return v.ToText();
  }
}

}  // namespace

std::optional<std::string> StoredText(const Variant& value, int columnType) {
  if (value.IsNull() || value.IsEmpty()) return std::nullopt;
  try {
    if (IsNumberColumn(columnType)) {
      // A number text gives the text of its parsed number, and a Boolean gives 1 or 0.
      if (const std::optional<Variant> n = AsNumber(value)) return n->ToText();
    } else if (columnType == type::kBoolean) {
      // A numeric value keeps its own text here; otherwise a value that reads as a truth value
      // becomes 1 or 0.
      if (value.IsNumeric()) return value.ToText();
      if (const std::optional<bool> b = AsBool(value)) return *b ? "1" : "0";
    } else if (IsDateColumn(columnType)) {
      Date d;
      if (value.Type() == VarType::Date) return IsoDate(value.ToDate());
      if (value.Type() == VarType::String && ParseDate(value.AsString(), d)) return IsoDate(d);
    }
    // Reached for other column types and for values the column's kind did not take.
    return OwnText(value);
  } catch (const Error&) {
    return value.Describe();  // a date out of range: what it is rather than nothing
  }
}

}  // namespace vz::ado
