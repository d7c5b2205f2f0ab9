// Whether a write would change what a column holds: values compared by what they are in
// the column's type, never by their text forms.
//
// SameStoredValue(value, stored, columnType) is true when writing `value` into a column of
// ADO type `columnType` that now holds `stored` would leave the same value there:
// - Null and Empty are alike (both write NULL) and differ from every other value;
// - number columns (integers, decimals, money, floating point): both sides as numbers, a
//   Boolean as 1 or 0 and a number text as its number (5.00 equals 5, a money amount
//   equals the same decimal, True equals 1); a single-precision column compares at its
//   own precision;
// - Boolean columns: both sides as truth values (1, -1 and True alike);
// - date and time columns: both sides as dates to the second, a date text as its date;
// - text columns: the exact text, blanks after the text ignored for fixed-width columns
//   (CHAR pads); a number written into a text column as its plain decimal form;
// - other types, and values that do not convert: same type and value (Variant::Equals).
// A false answer only ever costs a write that changes nothing.
//
// StoredText(value, columnType) is the value a column of that type holds, as text for
// people and other programs (the change file): nothing for Null and Empty; in number
// columns the number (a Boolean as 1 or 0, a number text as its number) in plain decimal
// form, "." as the point, no thousands separators; in date columns the ISO form
// "yyyy-mm-dd", with " hh:mm:ss" when the time is not midnight; in Boolean columns 1 or
// 0; texts as they are. A value the column's kind does not take is given by its own type
// the same way.
#pragma once

#include <optional>
#include <string>

#include "platform/basic/variant.h"

namespace vz::ado {

bool SameStoredValue(const Variant& value, const Variant& stored, int columnType);

std::optional<std::string> StoredText(const Variant& value, int columnType);

}  // namespace vz::ado
