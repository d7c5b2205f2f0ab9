/*
 * Maps driver column types to ADO types and read kinds, reads one column of the current row into a
 * Variant, and binds Variants as parameters. PlanColumn goes through AdoTypeOf once per column;
 * ReadValue then switches on the plan's kind, reading text in pieces under a size cap and keeping
 * the driver's text when a parse fails. BindParameter stores each value and its length in deques
 * inside ParamBuffers, whose elements keep their addresses as more are pushed, so the pointers
 * handed to the driver stay valid.
 */
#include "platform/ado/odbc_values.h"

#include "platform/ado/odbc_api.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fmt/format.h>

#include "platform/ado/types.h"
#include "platform/basic/error.h"
#include "platform/basic/text.h"

namespace vz::ado::odbc {

int AdoTypeOf(SQLSMALLINT sqlType, const std::string& typeNameIn, SQLSMALLINT decimals) {
  const std::string typeName = Lower(typeNameIn);
  // The type name is checked before the SQL type, so money and bool columns map by name whatever
  // SQL type the driver reports.
  if (typeName == "money" || typeName == "smallmoney" || typeName == "currency") return type::kCurrency;
  if (typeName == "bool" || typeName == "boolean") return type::kBoolean;
  switch (sqlType) {
    case SQL_CHAR: return type::kChar;
    case SQL_VARCHAR: return type::kVarChar;
    case SQL_LONGVARCHAR: return type::kLongVarChar;
    case SQL_WCHAR: return type::kWChar;
    case SQL_WVARCHAR: return type::kVarWChar;
    case SQL_WLONGVARCHAR: return type::kLongVarWChar;
    case SQL_BIT: return type::kBoolean;
    case SQL_TINYINT: return type::kTinyInt;
    case SQL_SMALLINT: return type::kSmallInt;
    case SQL_INTEGER: return type::kInteger;
    case SQL_BIGINT: return type::kBigInt;
    case SQL_REAL: return type::kSingle;
    case SQL_FLOAT:
    case SQL_DOUBLE: return type::kDouble;
    case SQL_DECIMAL:
    // Scale 4 is read as currency: DECIMAL(19,4) becomes kCurrency, DECIMAL(10,2) kNumeric.
    case SQL_NUMERIC: return decimals == 4 ? type::kCurrency : type::kNumeric;
    case SQL_TYPE_DATE:
    case SQL_DATE: return type::kDBDate;
    case SQL_TYPE_TIME:
    case SQL_TIME:
    case -154: return type::kDBTime;  // SQL Server time(n)
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
    case -155: return type::kDBTimeStamp;  // SQL Server datetimeoffset
    case SQL_BINARY: return type::kBinary;
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return type::kVarBinary;
    // Any type code not listed here is read as wide text.
    default: return type::kVarWChar;
  }
}

ColumnPlan PlanColumn(SQLSMALLINT sqlType, const std::string& typeName, SQLSMALLINT decimals, Dialect dialect) {
  ColumnPlan p;
  p.adoType = AdoTypeOf(sqlType, typeName, decimals);
  switch (p.adoType) {
    // A Boolean from SQL_BIT is fetched as a bit; one matched only by its type name is read as
    // text and parsed by BoolFromText.
    case type::kBoolean: p.kind = sqlType == SQL_BIT ? Kind::Bit : Kind::BoolText; break;
    case type::kTinyInt:
    case type::kSmallInt:
    case type::kInteger:
    case type::kBigInt: p.kind = Kind::Integer; break;
    case type::kSingle:
    case type::kDouble: p.kind = Kind::Double; break;
    case type::kCurrency: p.kind = Kind::Currency; break;
    case type::kNumeric: p.kind = Kind::Decimal; break;
    case type::kDBDate:
    // On SQLite, date and time columns are read as text and parsed with ParseDate.
    case type::kDBTimeStamp: p.kind = dialect == Dialect::SQLite ? Kind::DateText : Kind::Timestamp; break;
    case type::kDBTime: p.kind = dialect == Dialect::SQLite ? Kind::DateText : Kind::Time; break;
    case type::kBinary:
    case type::kVarBinary: p.kind = Kind::Binary; break;
    default: p.kind = Kind::Text; break;
  }
  return p;
}

// Exact reading of a decimal text ("-1234.5678", "$1,234.50", ".5") into currency.
bool ParseCurrencyText(const std::string& t, Currency& out) {
  bool negative = false, point = false, any = false;
  int64_t whole = 0;
  int64_t frac = 0;
  int fracDigits = 0;
  bool extra = false;
  for (char c : t) {
    // '(' also marks a negative, as in '(12.50)'; '$', ',', ')' and other characters are skipped,
    // so '$1,234.50' reads as 1234.50.
    if (c == '-' || c == '(') {
      negative = true;
    } else if (c == '.') {
      point = true;
    } else if (c >= '0' && c <= '9') {
      any = true;
      if (!point) {
        // Refuses a whole part that would overflow before the next digit is added.
        if (whole > (INT64_MAX - 9) / 10) return false;
        whole = whole * 10 + (c - '0');
      } else if (fracDigits < 4) {
        frac = frac * 10 + (c - '0');
        ++fracDigits;
      } else {
        // More than four fractional digits cannot be held exactly, so such a text goes through
        // ParseNumber and Currency::FromDouble instead.
        extra = true;
      }
    } else if (c == 'e' || c == 'E') {
      return false;
    }
  }
  if (!any) return false;
  if (extra) {
    double d = 0;
    if (!ParseNumber(t, d)) return false;
    out = Currency::FromDouble(d);
    return true;
  }
  // Pads the fraction to four digits: '.5' gives frac 5000, so scaled is 5000; '-1234.5678' gives
  // 12345678, then negated.
  while (fracDigits < 4) {
    frac *= 10;
    ++fracDigits;
  }
  // Refuses a total that would pass INT64_MAX once scaled by 10000.
  if (whole > (INT64_MAX - frac) / 10000) return false;
  out.scaled = (whole * 10000 + frac) * (negative ? -1 : 1);
  return true;
}

Variant BoolFromText(const std::string& raw) {
  const std::string t = text::Trim(raw);
  // '-1' counts as true and an empty or blank text as false; another number is true when non-zero,
  // and anything else stays the original, untrimmed text.
  for (const char* yes : {"1", "t", "true", "y", "yes", "on", "-1"})
    if (text::EqualsNoCase(t, yes)) return Variant(true);
  for (const char* no : {"0", "f", "false", "n", "no", "off", ""})
    if (text::EqualsNoCase(t, no)) return Variant(false);
  double d = 0;
  if (ParseNumber(t, d)) return Variant(d != 0.0);
  return Variant(raw);
}

SQL_TIMESTAMP_STRUCT TimestampFromDate(const Date& date) {
  int y, mo, d, h, mi, s;
  date.ToParts(y, mo, d, h, mi, s);
  // Value-initialising leaves the fraction field at zero, so only whole seconds travel.
  SQL_TIMESTAMP_STRUCT ts{};
  ts.year = static_cast<SQLSMALLINT>(y);
  ts.month = static_cast<SQLUSMALLINT>(mo);
  ts.day = static_cast<SQLUSMALLINT>(d);
  ts.hour = static_cast<SQLUSMALLINT>(h);
  ts.minute = static_cast<SQLUSMALLINT>(mi);
  ts.second = static_cast<SQLUSMALLINT>(s);
  return ts;
}

Variant DateFromParts(int y, int mo, int d, int h, int mi, int s) {
  try {
    // When Date::FromParts raises vz::Error, for example for month 13, the parts come back as
    // 'YYYY-MM-DD hh:mm:ss' text instead.
    return Variant(Date::FromParts(y, mo, d, h, mi, s));
  } catch (const Error&) {
    return Variant(fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", y, mo, d, h, mi, s));
  }
}

namespace {

// Appends UTF-16 code units as UTF-8. A high surrogate that ends a piece waits in
// `pending` for the piece after it; a lone surrogate becomes U+FFFD.
void AppendUtf8(const SQLWCHAR* p, std::size_t n, char32_t& pending, std::string& out) {
  auto put = [&out](char32_t c) { text::AppendUtf8(out, c); };
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t u = p[i];
    // A pending high surrogate not followed by a low one becomes U+FFFD, and the current unit is
    // then handled on its own.
    if (pending) {
      if (u >= 0xDC00 && u < 0xE000) {
        put(0x10000 + ((pending - 0xD800) << 10) + (u - 0xDC00));
        pending = 0;
        continue;
      }
      put(0xFFFD);
      pending = 0;
    }
    if (u >= 0xD800 && u < 0xDC00) {
      pending = u;
    } else if (u >= 0xDC00 && u < 0xE000) {
      put(0xFFFD);
    } else {
      put(u);
    }
  }
}

}  // namespace

bool ReadValue(SQLHSTMT st, SQLUSMALLINT col, const ColumnPlan& plan, int adoType, Variant& v,
               const std::function<void(SQLRETURN)>& check, int64_t maxBytes, int64_t& refusedBytes) {
  SQLLEN ind = 0;
  bool refused = false;
  // True for a value; false for NULL, or with `refused` set when over the limit.
  auto readChars = [&](SQLSMALLINT ctype, std::string& out) -> bool {
    out.clear();
    char32_t pending = 0;
    const bool wide = ctype == SQL_C_WCHAR;
    // A long value arrives over several SQLGetData calls; each call fills buf and sets `got` to
    // the bytes still available before that call, or SQL_NO_TOTAL.
    for (bool first = true;; first = false) {
      SQLWCHAR buf[2048];
      SQLLEN got = 0;
      const SQLRETURN r = SQLGetData(st, col, ctype, buf, sizeof buf, &got);
      // SQL_NO_DATA ends the loop once every piece has been read.
      if (r == SQL_NO_DATA) break;
      check(r);
      if (got == SQL_NULL_DATA) return false;
      const std::size_t unit = wide ? sizeof(SQLWCHAR) : 1;
      // Each UTF-16 unit makes at least one UTF-8 byte: a size told up front can refuse at once.
      if (first && maxBytes > 0 && got != SQL_NO_TOTAL && static_cast<int64_t>(got) / static_cast<int64_t>(unit) > maxBytes) {
        refused = true;
        // For wide text `got` counts UTF-16 bytes, not the UTF-8 size, so -1 is reported; for
        // binary it is the true byte count.
        refusedBytes = wide ? -1 : static_cast<int64_t>(got);
        out.clear();
        return false;
      }
      // For wide text one unit is left for the driver's zero terminator, so a full piece carries
      // 2047 units; binary uses all of buf.
      const std::size_t room = wide ? std::size(buf) - 1 : sizeof buf;
      // A piece is whole when the driver returns SQL_SUCCESS or a known length that fits;
      // otherwise only a buffer's worth is taken and the loop calls again.
      const bool whole = r == SQL_SUCCESS || (got != SQL_NO_TOTAL && static_cast<std::size_t>(got) / unit <= room);
      const std::size_t n = whole ? static_cast<std::size_t>(got) / unit : room;
      if (wide) {
        AppendUtf8(buf, n, pending, out);
      } else {
        out.append(reinterpret_cast<const char*>(buf), n);
      }
      // When the size is not told up front, the value is given up as soon as the text gathered so
      // far passes the limit.
      if (maxBytes > 0 && static_cast<int64_t>(out.size()) > maxBytes) {
        refused = true;
        refusedBytes = -1;
        out = std::string();
        return false;
      }
      if (whole) break;
    }
    if (pending) out += "\xEF\xBF\xBD";  // a lone high surrogate at the end
    return true;
  };
  switch (plan.kind) {
    case Kind::Text:
    case Kind::Binary: {
      std::string t;
      // Binary bytes go into the same std::string as text, unconverted.
      v = readChars(plan.kind == Kind::Text ? SQL_C_WCHAR : SQL_C_BINARY, t) ? Variant(std::move(t)) : Variant::Null();
      break;
    }
    case Kind::Integer: {
      SQLBIGINT n = 0;
      check(SQLGetData(st, col, SQL_C_SBIGINT, &n, 0, &ind));
      if (ind == SQL_NULL_DATA) {
        v = Variant::Null();
      } else if (adoType == type::kSmallInt || adoType == type::kTinyInt) {
        v = n >= INT16_MIN && n <= INT16_MAX ? Variant(static_cast<int16_t>(n)) : Variant(static_cast<int64_t>(n));
      } else {
        v = Variant(static_cast<int64_t>(n));
      }
      break;
    }
    case Kind::Double: {
      double d = 0;
      check(SQLGetData(st, col, SQL_C_DOUBLE, &d, 0, &ind));
      v = ind == SQL_NULL_DATA ? Variant::Null() : Variant(d);
      break;
    }
    case Kind::Bit: {
      unsigned char b = 0;
      check(SQLGetData(st, col, SQL_C_BIT, &b, 0, &ind));
      v = ind == SQL_NULL_DATA ? Variant::Null() : Variant(b != 0);
      break;
    }
    case Kind::BoolText: {
      std::string t;
      v = readChars(SQL_C_WCHAR, t) ? BoolFromText(t) : Variant::Null();
      break;
    }
    case Kind::Currency:
    case Kind::Decimal: {
      std::string t;
      if (!readChars(SQL_C_WCHAR, t)) {
        v = Variant::Null();
        break;
      }
      if (plan.kind == Kind::Currency) {
        Currency c;
        // A text that ParseCurrencyText refuses, such as one with an exponent, stays text.
        v = ParseCurrencyText(t, c) ? Variant(c) : Variant(std::move(t));
      } else {
        double d = 0;
        v = ParseNumber(t, d) ? Variant(d) : Variant(std::move(t));
      }
      break;
    }
    case Kind::Timestamp: {
      SQL_TIMESTAMP_STRUCT ts{};
      check(SQLGetData(st, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind));
      v = ind == SQL_NULL_DATA ? Variant::Null() : DateFromParts(ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second);
      break;
    }
    case Kind::Time: {
      SQL_TIME_STRUCT tm{};
      check(SQLGetData(st, col, SQL_C_TYPE_TIME, &tm, sizeof tm, &ind));
      v = ind == SQL_NULL_DATA ? Variant::Null() : DateFromParts(1899, 12, 30, tm.hour, tm.minute, tm.second);
      break;
    }
    case Kind::DateText: {
      std::string t;
      if (!readChars(SQL_C_WCHAR, t)) {
        v = Variant::Null();
        break;
      }
      Date d;
      v = ParseDate(t, d) ? Variant(d) : Variant(std::move(t));
      break;
    }
  }
  // A refusal in readChars overrides what the switch set, so the caller sees Null and false.
  if (refused) v = Variant::Null();
  return !refused;
}

SQLRETURN BindParameter(SQLHSTMT st, SQLUSMALLINT n, const Variant& v, Dialect dialect, ParamBuffers& b) {
  SQLRETURN rc = SQL_SUCCESS;
  // Text is widened and kept in b.texts; over 4000 UTF-16 units it is bound as SQL_WLONGVARCHAR,
  // and the column size never drops below 1, even for an empty string.
  auto bindText = [&](const std::string& t) {
    b.texts.push_back(Widen(t));
    WString& w = b.texts.back();
    b.lengths.push_back(static_cast<SQLLEN>(w.size() * sizeof(SQLWCHAR)));
    rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_WCHAR, w.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR,
                          std::max<SQLULEN>(w.size(), 1), 0, w.data(), static_cast<SQLLEN>(w.size() * sizeof(SQLWCHAR)),
                          &b.lengths.back());
  };
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null:
      // NULL is bound as a one-character varchar with no buffer and the SQL_NULL_DATA indicator.
      b.lengths.push_back(SQL_NULL_DATA);
      rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &b.lengths.back());
      break;
    case VarType::Integer:
    case VarType::Long:
      b.ints.push_back(v.ToLong());
      b.lengths.push_back(0);
      // Integer and Long both go through ToLong into a SQLBIGINT buffer.
      rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_INTEGER, 10, 0, &b.ints.back(), 0, &b.lengths.back());
      break;
    case VarType::Double:
      b.doubles.push_back(v.ToDouble());
      b.lengths.push_back(0);
      rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &b.doubles.back(), 0, &b.lengths.back());
      break;
    case VarType::Currency:
      // On SQLite currency is bound as a double; elsewhere it is bound as exact decimal text.
      if (dialect == Dialect::SQLite) {
        b.doubles.push_back(v.ToDouble());
        b.lengths.push_back(0);
        rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &b.doubles.back(), 0, &b.lengths.back());
      } else {
        const Currency c = v.ToCurrency();
        // Scaled -5000 gives whole 0 and frac 5000, so the sign is added by hand to make
        // '-0.5000'; scaled -12345678 gives whole -1234 and '-1234.5678'.
        const int64_t whole = c.scaled / 10000, frac = std::llabs(c.scaled % 10000);
        b.narrow.push_back(fmt::format("{}{}.{:04}", c.scaled < 0 && whole == 0 ? "-" : "", whole, frac));
        std::string& t = b.narrow.back();
        b.lengths.push_back(static_cast<SQLLEN>(t.size()));
        rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 19, 4, t.data(),
                              static_cast<SQLLEN>(t.size()), &b.lengths.back());
      }
      break;
    case VarType::Boolean:
      // SQLite gets 0 or 1 as an integer; other dialects get an SQL_BIT.
      if (dialect == Dialect::SQLite) {
        b.ints.push_back(v.ToBool() ? 1 : 0);
        b.lengths.push_back(0);
        rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_INTEGER, 10, 0, &b.ints.back(), 0, &b.lengths.back());
      } else {
        b.bits.push_back(v.ToBool() ? 1 : 0);
        b.lengths.push_back(0);
        rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 1, 0, &b.bits.back(), 0, &b.lengths.back());
      }
      break;
    case VarType::Date:
      if (dialect == Dialect::SQLite) {
        // SQLite gets dates as ISO text from IsoDateText, matching how its dates are read back as
        // text.
        bindText(IsoDateText(v.ToDate()));
      } else {
        b.stamps.push_back(TimestampFromDate(v.ToDate()));
        b.lengths.push_back(0);
        rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, &b.stamps.back(),
                              0, &b.lengths.back());
      }
      break;
    case VarType::String:
      bindText(v.AsString());
      break;
  }
  return rc;
}

}  // namespace vz::ado::odbc
