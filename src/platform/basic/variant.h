// The runtime's variant value and its conversions.
//
// A Variant is Empty, Null, a 16- or 32-bit integer, a double, a currency amount
// (64-bit fixed point with 4 decimals), a date, a Boolean or a text (UTF-8).
//
// Conversions (the rules the system's code relies on):
// - ToText: Empty -> ""; Null -> error 94; integers in plain decimal; doubles with up to
//   15 significant digits, "." as decimal point, no exponent for ordinary magnitudes
//   ("2.5", "1234.5", "0.1"); currency with up to 4 decimals and no trailing zeros
//   ("1234.5", "12"); dates day first "dd/mm/yyyy", with " hh:mm:ss" added when the
//   time is not midnight (a pure time "00:00:00" form is not used); Booleans "True" /
//   "False" (the runtime's English words).
// - ToInteger (16-bit): numbers round halves to even; outside -32768..32767 is error 6;
//   Null is error 94; Empty is 0; a text must be a whole number text (blanks around it
//   allowed, "." decimals allowed) else error 13; Booleans True -1, False 0.
// - ToLong (32-bit), ToDouble, ToCurrency: the same rules with their own ranges.
// - ToBool: numbers non-zero -> true; texts "True"/"False" (any case) or a number text;
//   else error 13.
// - Equality for tests and comparisons: see Equals.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <variant>

namespace vz {

// Currency: the value times 10,000 held in a 64-bit integer.
struct Currency {
  int64_t scaled = 0;
  // Rounds the exact value of `d` to the 4th decimal, halves to even; error 6 out of range.
  static Currency FromDouble(double d);
  double ToDouble() const { return static_cast<double>(scaled) / 10000.0; }
  friend bool operator==(Currency a, Currency b) { return a.scaled == b.scaled; }
};

// Date: days since 30 December 1899 (the OLE automation date), time as the fraction.
struct Date {
  double serial = 0.0;
  static Date FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  // Time rounded to the second; error 6 for serials outside the years 100..9999.
  void ToParts(int& year, int& month, int& day, int& hour, int& minute, int& second) const;
  friend bool operator==(Date a, Date b) { return a.serial == b.serial; }
};

enum class VarType { Empty, Null, Integer, Long, Double, Currency, Date, Boolean, String };

class Variant {
 public:
  Variant() = default;  // Empty
  static Variant Null();
  Variant(int16_t v) : v_(v) {}
  Variant(int32_t v) : v_(v) {}
  Variant(int64_t v);  // 32-bit when it fits, else double
  Variant(double v) : v_(v) {}
  Variant(Currency v) : v_(v) {}
  Variant(Date v) : v_(v) {}
  Variant(bool v) : v_(v) {}
  Variant(std::string v) : v_(std::move(v)) {}
  Variant(const char* v) : v_(std::string(v)) {}

  VarType Type() const { return static_cast<VarType>(v_.index()); }
  bool IsEmpty() const { return Type() == VarType::Empty; }
  bool IsNull() const { return Type() == VarType::Null; }
  // Integer, long, double, currency types (not Boolean, not text).
  bool IsNumeric() const {
    const VarType t = Type();
    return t == VarType::Integer || t == VarType::Long || t == VarType::Double || t == VarType::Currency;
  }

  std::string ToText() const;
  int16_t ToInteger() const;
  int32_t ToLong() const;
  double ToDouble() const;
  Currency ToCurrency() const;
  Date ToDate() const;  // dates as they are; texts as ParseDate reads them; numbers as serials
  bool ToBool() const;

  // Direct access; each raises error 13 when the variant holds another type.
  const std::string& AsString() const {
    if (const auto* s = std::get_if<std::string>(&v_)) return *s;
    NotAString();
  }

  // Same type and value, or both numeric and equal as numbers; texts compare exactly.
  bool Equals(const Variant& other) const;
  friend bool operator==(const Variant& a, const Variant& b) { return a.Equals(b); }

  // Debug form for test output: type and value.
  std::string Describe() const;
  friend std::ostream& operator<<(std::ostream& os, const Variant& v);

 private:
  struct NullTag {
    friend bool operator==(NullTag, NullTag) { return true; }
  };
  [[noreturn]] static void NotAString();
  std::variant<std::monostate, NullTag, int16_t, int32_t, double, Currency, Date, bool, std::string> v_;
};

// Number formatting and reading shared by the conversions.
// Plain decimal, "." point, up to 15 significant digits, no trailing zeros, "-0" as "0".
// Magnitudes below 1e-5 or from 1e15 on take the runtime's exponent form ("1E+15", "1.5E-06").
std::string FormatDouble(double d);
std::string FormatCurrency(Currency c);   // up to 4 decimals, no trailing zeros
std::string FormatDate(Date d);           // dd/mm/yyyy[ hh:mm:ss]

// The numeric prefix of a text (the runtime's Val): blanks, tabs and line feeds are
// skipped wherever they stand; then an optional sign, digits with "." as the decimal
// point and an optional exponent ("E" or "D", sign, digits); reading stops at the first
// other character. 0 when there is no number. "12abc" -> 12, "abc" -> 0, " 2.5" -> 2.5,
// "1 2" -> 12, "-3.5x" -> -3.5.
double NumericPrefix(const std::string& text);

// True when the whole text (blanks around allowed) is a number: sign, digits, one ".",
// optional exponent ("E" or "D"). Used by the conversions from text. A number beyond the
// double range reads as an infinity, which the conversions raise as error 6.
bool ParseNumber(const std::string& text, double& out);

// Reads a day-first date text "dd/mm/yyyy" (also "-" or "." separators, the same one
// twice, 1- or 2-digit day and month, 2- or 4-digit year) with an optional time
// "hh:mm[:ss]" after one or more blanks. Two-digit years 00..29 are 2000..2029, 30..99
// are 1930..1999. Also reads the ISO form "yyyy-mm-dd[ hh:mm[:ss[.fff]]]" ("T" allowed
// before the time), which is how the SQLite engine stores dates. Blanks and tabs around
// the text are allowed. False when the text is no valid date (31/02/2020, 24:00, year
// before 100).
bool ParseDate(const std::string& text, Date& out);

}  // namespace vz
