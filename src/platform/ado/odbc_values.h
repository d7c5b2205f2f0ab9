// Values at the ODBC engine's edge (internal): how a result column is read (its plan, from
// the driver's SQL type and type name), the conversion of what the driver hands over into
// Variants, and the binding of Variants as statement parameters.
//
// Reading: integers, doubles, Booleans (bit, bool), currency (money and decimals of scale
// 4), other decimals as doubles, dates (date, time, timestamp) as vz::Date (text on SQLite,
// whose driver hands dates over as text), text as UTF-8, binary as raw bytes in a text. A
// value that does not convert stays the driver's text.
#pragma once

#include "platform/ado/odbc_api.h"

#include <deque>
#include <functional>
#include <string>

#include "platform/ado/dialect.h"
#include "platform/ado/odbc_text.h"
#include "platform/ado/types.h"
#include "platform/basic/variant.h"

namespace vz::ado::odbc {

enum class Kind { Text, Binary, Integer, Double, Bit, BoolText, Currency, Decimal, Timestamp, Time, DateText };

struct ColumnPlan {
  Kind kind = Kind::Text;
  int adoType = type::kVarWChar;
};

// The ADO type of a driver's column type.
int AdoTypeOf(SQLSMALLINT sqlType, const std::string& typeNameIn, SQLSMALLINT decimals);
ColumnPlan PlanColumn(SQLSMALLINT sqlType, const std::string& typeName, SQLSMALLINT decimals, Dialect dialect);

// Exact reading of a decimal text ("-1234.5678", "$1,234.50", ".5") into currency.
bool ParseCurrencyText(const std::string& t, Currency& out);
Variant BoolFromText(const std::string& raw);
// A date in the driver's timestamp form.
SQL_TIMESTAMP_STRUCT TimestampFromDate(const Date& date);
// A date, or its text when the parts make no date.
Variant DateFromParts(int y, int mo, int d, int h, int mi, int s);

// Reads column `col` of the current row of `st` into `v`. `check` raises for a failed
// driver call. Text comes in pieces, each turned into UTF-8 as it arrives. A text or
// binary value over `maxBytes` (when > 0) is not read past the limit: `v` becomes Null,
// `refusedBytes` its size when the driver told it (else -1), and the result is false.
bool ReadValue(SQLHSTMT st, SQLUSMALLINT col, const ColumnPlan& plan, int adoType, Variant& v,
               const std::function<void(SQLRETURN)>& check, int64_t maxBytes, int64_t& refusedBytes);

// Parameter buffers live until the statement has run.
struct ParamBuffers {
  std::deque<WString> texts;
  std::deque<std::string> narrow;
  std::deque<SQLBIGINT> ints;
  std::deque<double> doubles;
  std::deque<unsigned char> bits;
  std::deque<SQL_TIMESTAMP_STRUCT> stamps;
  std::deque<SQLLEN> lengths;
};

// Binds `v` as parameter `n` of `st`, keeping its buffer in `b`. Returns the driver's code.
SQLRETURN BindParameter(SQLHSTMT st, SQLUSMALLINT n, const Variant& v, Dialect dialect, ParamBuffers& b);

}  // namespace vz::ado::odbc
