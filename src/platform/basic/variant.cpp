/*
 * Converts runtime values between their kinds (Empty, Null, Integer, Long, Double, Currency, Date,
 * Boolean, String), formats them as text and parses numbers and dates back from text. Number text
 * goes first into a Decimal (sign, significant digits, power of ten), and from there to a double,
 * or straight to Currency so decimal fractions round exactly. Dates are serial day numbers counted
 * from 30 December 1899, with the time of day as the fraction, built on a days-from-1970 civil
 * calendar. Rounding to whole numbers and to Currency's four decimals is half to even throughout,
 * and out-of-range results raise overflow.
 */
#include "platform/basic/variant.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>
#include <string_view>

#include <fmt/format.h>

#include "platform/basic/error.h"
#include "platform/basic/text.h"

namespace vz {

namespace {

// ---- numbers ----------------------------------------------------------------------------

double RoundHalfEven(double x) {
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 (floor -3, fraction 0.5)
  // gives -2.
  const double f = std::floor(x);
  const double frac = x - f;
  if (frac > 0.5) return f + 1.0;
  // fmod of an odd floor is nonzero (1 or -1), so the odd case steps up to the even value above
  // it.
  if (frac == 0.5) return std::fmod(f, 2.0) != 0.0 ? f + 1.0 : f;
  return f;
}

// A number text taken apart: the value is (neg ? -1 : 1) * digits * 10^exp10, with
// `digits` free of leading and trailing zeros (empty for zero). Currency reads it exactly
// instead of going through a double, so "0.00005" rounds like the decimal it is.
struct Decimal {
  // Set for a leading "-" even when the value is zero, which lets DecimalToDouble return -0.0.
  bool neg = false;
  std::string digits;
  int64_t exp10 = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the whole of `t` as: optional sign, digits with at most one ".", optional exponent
// ("E" or "D", optional sign, digits). At least one mantissa digit is required.
bool ReadDecimal(std::string_view t, Decimal& out) {
  out = Decimal{};
  std::size_t i = 0;
  // The sign is consumed only when present; a text with no digits after it still fails the
  // anyDigit check below.
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) out.neg = t[i++] == '-';
  bool anyDigit = false;
  bool point = false;
  int64_t fracDigits = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (IsDigit(c)) {
      anyDigit = true;
      // Leading zeros are never stored, so "007.50" keeps "750" here and the trailing zero is
      // removed after the loop.
      if (!(out.digits.empty() && c == '0')) out.digits += c;
      if (point) ++fracDigits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return false;
  int64_t exp = 0;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
    ++i;
    bool expNeg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) expNeg = t[i++] == '-';
    if (i >= t.size() || !IsDigit(t[i])) return false;
    for (; i < t.size() && IsDigit(t[i]); ++i) {
      // Digits past the cap are consumed but no longer added, so a huge exponent cannot overflow
      // int64 and still ends in an out-of-range result later.
      if (exp < 1000000) exp = exp * 10 + (t[i] - '0');
    }
    if (expNeg) exp = -exp;
  }
  if (i != t.size()) return false;
  // Each fractional digit lowers the power by one. Example "12.50E1": digits "1250", two fraction
  // digits, exponent 1, so exp10 is -1; stripping the zero gives "125" with exp10 0, that is 125.
  out.exp10 = exp - fracDigits;
  while (!out.digits.empty() && out.digits.back() == '0') {
    out.digits.pop_back();
    ++out.exp10;
  }
  // An all-zero mantissa such as "0.000" keeps exp10 at 0, so every zero has the same form.
  if (out.digits.empty()) out.exp10 = 0;
  return true;
}

double DecimalToDouble(const Decimal& d) {
  if (d.digits.empty()) return d.neg ? -0.0 : 0.0;
  const std::string s = d.digits + "e" + std::to_string(d.exp10);
  double v = 0.0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // On an out-of-range result the digit count plus exp10 tells the magnitude: above zero it is too
  // large (infinity), otherwise too small (zero).
  if (r.ec == std::errc::result_out_of_range) {
    v = (int64_t(d.digits.size()) + d.exp10 > 0) ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return d.neg ? -v : v;
}

Currency DecimalToCurrency(const Decimal& d) {
  if (d.digits.empty()) return Currency{0};
  const int64_t shift = d.exp10 + 4;  // the value times 10,000 is digits * 10^shift
  const int64_t n = int64_t(d.digits.size());
  const int64_t keep = n + shift;     // digits before the point of the scaled value
  // More than 19 whole digits of the scaled value cannot fit in the 63-bit range, so they are
  // rejected before the accumulation can wrap.
  if (keep > 19) RaiseOverflow();
  uint64_t mag = 0;
  for (int64_t k = 0; k < keep; ++k) mag = mag * 10 + uint64_t(k < n ? d.digits[k] - '0' : 0);
  // Digits after `keep` are the dropped part; keep < 0 means the value is below half a unit and
  // mag stays 0. Example "0.00015": digits "15", shift -1, keep 1, mag 1, dropped "5" with nothing
  // after and mag odd, so mag becomes 2.
  if (keep < n && keep >= 0) {
    const char first = d.digits[keep];
    const bool restNonZero = keep + 1 < n;  // trailing zeros were stripped
    if (first > '5' || (first == '5' && (restNonZero || (mag & 1u)))) ++mag;
  }
  // A negative value may reach 2^63, the magnitude of the most negative int64.
  const uint64_t limit = d.neg ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
  if (mag > limit) RaiseOverflow();
  // Negation is done in unsigned arithmetic so a magnitude of 2^63 lands on the int64 minimum.
  return Currency{d.neg ? int64_t(0 - mag) : int64_t(mag)};
}

std::string_view TrimBlanks(std::string_view t) {
  // Only spaces and tabs are blanks here; an all-blank text becomes empty, which ReadDecimal then
  // rejects.
  const std::size_t b = t.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  const std::size_t e = t.find_last_not_of(" \t");
  return t.substr(b, e - b + 1);
}

double RequireFinite(double d) {
  if (!std::isfinite(d)) RaiseOverflow();
  return d;
}

int64_t RoundedInRange(double d, double lo, double hi) {
  // The negated comparison also sends NaN to overflow, since NaN fails both bounds.
  const double r = RoundHalfEven(d);
  if (!(r >= lo && r <= hi)) RaiseOverflow();
  return static_cast<int64_t>(r);
}

// Currency to a whole number, halves to even.
int64_t CurrencyRounded(Currency c) {
  // Integer division truncates toward zero, so the remainder has the sign of `scaled`. Example 2.5
  // (25000): q 2, r 5000, q even, stays 2; 3.5 gives 4; -2.5 gives -2.
  int64_t q = c.scaled / 10000;
  const int64_t r = c.scaled % 10000;
  const int64_t ar = r < 0 ? -r : r;
  if (ar > 5000 || (ar == 5000 && (q & 1))) q += r < 0 ? -1 : 1;
  return q;
}

// ---- dates ------------------------------------------------------------------------------

// Days from 1970-01-01 for a proleptic Gregorian date; `day` may run past the month.
constexpr int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so February and its leap day fall at the end of the counted
  // year.
  y -= m <= 2;
  // Eras are 400-year blocks of 146097 days; the `- 399` makes the division floor for negative
  // years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the year from 1 March, using month lengths that repeat in a 153-day five-month pattern;
  // `d - 1` may exceed the month, which moves the date forward.
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  // Inverse of DaysFromCivil: shifts to a count from 1 March of year 0, then splits it into era,
  // year of era, day of year and month.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Serial 0 is this day, so serial dates are days counted from 30 December 1899.
constexpr int64_t kEpoch = DaysFromCivil(1899, 12, 30);

// The first and last instants the runtime's dates can hold: 1 January 100 and
// 31 December 9999, 23:59:59.
constexpr double kMinSerial = double(DaysFromCivil(100, 1, 1) - kEpoch);
// The upper bound includes the last second of 31 December 9999.
constexpr double kMaxSerial = double(DaysFromCivil(9999, 12, 31) - kEpoch) + 86399.0 / 86400.0;

// Before the epoch the day counts down while the time of day still counts up, so the
// fraction is subtracted: -1.25 is 29/12/1899 06:00.
double Serial(int64_t days, double seconds) {
  const double t = seconds / 86400.0;
  // Example: days -2 and six hours give -2.25, while days 2 give 2.25.
  return days >= 0 ? double(days) + t : double(days) - t;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `m` must be 1..12; it indexes the table directly.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Reads 1..maxDigits digits at `p`; returns how many were read.
int ReadInt(std::string_view t, std::size_t& p, int maxDigits, int& value) {
  int n = 0;
  value = 0;
  // One digit beyond maxDigits is read, so callers can reject an over-long run by its count (a
  // five-digit year reads as 5).
  while (p < t.size() && IsDigit(t[p]) && n < maxDigits + 1) {
    value = value * 10 + (t[p] - '0');
    ++p;
    ++n;
  }
  return n;
}

}  // namespace

// ---- Currency and Date ------------------------------------------------------------------

Currency Currency::FromDouble(double d) {
  // Rounds the exact product: fma gives what the multiplication lost, which decides the
  // cases where the product lands on a half (0.00005 is stored a little above it).
  const double p = d * 10000.0;
  // fma computes d*10000 - p with a single rounding, which is the exact amount the product p lost.
  const double lost = std::fma(d, 10000.0, -p);
  const double f = std::floor(p);
  double r = RoundHalfEven(p);
  // A product that shows as a half only because of that rounding goes up or down by the sign of
  // what was lost, not to even.
  if (p - f == 0.5 && lost != 0.0) r = lost > 0.0 ? f + 1.0 : f;
  // 2^63 is exact as a double; every double below it converts without overflow.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) RaiseOverflow();
  return Currency{static_cast<int64_t>(r)};
}

Date Date::FromParts(int year, int month, int day, int hour, int minute, int second) {
  const int64_t m0 = int64_t(month) - 1;
  // The month is carried into the year with a floor division: month 13 is January of the next
  // year, month 0 is December of the previous one.
  const int64_t yearCarry = m0 >= 0 ? m0 / 12 : (m0 - 11) / 12;
  const int64_t seconds = int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
  // Seconds carry into whole days the same way: hour -1 is -3600 s, dayCarry -1, leaving 82800 s,
  // 23:00 on the day before.
  const int64_t dayCarry = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  // DaysFromCivil accepts a day past the month's end, so day 32 of January becomes 1 February.
  const int64_t days = DaysFromCivil(year + yearCarry, m0 - yearCarry * 12 + 1, day) - kEpoch + dayCarry;
  return Date{Serial(days, double(seconds - dayCarry * 86400))};
}

void Date::ToParts(int& year, int& month, int& day, int& hour, int& minute, int& second) const {
  // Accepts a day of slack beyond the runtime's date range before raising overflow.
  if (!(serial >= kMinSerial - 1.0 && serial <= kMaxSerial + 1.0)) RaiseOverflow();
  const double whole = std::trunc(serial);
  int64_t days = static_cast<int64_t>(whole);
  // The time is taken from the fraction's absolute value, undoing Serial: -1.25 gives days -1 and
  // 21600 s, 29/12/1899 06:00.
  int64_t secs = std::llround(std::fabs(serial - whole) * 86400.0);
  // Rounding to the second can reach a full day; the time then wraps to 00:00 on the next day.
  if (secs >= 86400) {
    secs -= 86400;
    ++days;
  }
  CivilFromDays(days + kEpoch, year, month, day);
  hour = static_cast<int>(secs / 3600);
  minute = static_cast<int>(secs / 60 % 60);
  second = static_cast<int>(secs % 60);
}

// ---- Variant ------------------------------------------------------------------------------

Variant Variant::Null() {
  Variant v;
  v.v_ = NullTag{};
  return v;
}

Variant::Variant(int64_t v) {
  // Values that fit 32 bits are stored as Long; any larger value becomes a Double and may lose
  // precision beyond 2^53.
  if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
    v_ = static_cast<int32_t>(v);
  } else {
    v_ = static_cast<double>(v);
  }
}

std::string Variant::ToText() const {
  switch (Type()) {
    case VarType::Empty: return {};
    case VarType::Null: RaiseInvalidUseOfNull();
    case VarType::Integer: return std::to_string(std::get<int16_t>(v_));
    case VarType::Long: return std::to_string(std::get<int32_t>(v_));
    case VarType::Double: return FormatDouble(std::get<double>(v_));
    case VarType::Currency: return FormatCurrency(std::get<Currency>(v_));
    case VarType::Date: return FormatDate(std::get<Date>(v_));
    case VarType::Boolean: return std::get<bool>(v_) ? "True" : "False";
    case VarType::String: return std::get<std::string>(v_);
  }
  return {};
}

double Variant::ToDouble() const {
  switch (Type()) {
    case VarType::Empty: return 0.0;
    case VarType::Null: RaiseInvalidUseOfNull();
    case VarType::Integer: return std::get<int16_t>(v_);
    case VarType::Long: return std::get<int32_t>(v_);
    case VarType::Double: return std::get<double>(v_);
    case VarType::Currency: return std::get<Currency>(v_).ToDouble();
    case VarType::Date: return std::get<Date>(v_).serial;
    case VarType::Boolean: return std::get<bool>(v_) ? -1.0 : 0.0;
    case VarType::String: {
      double d = 0.0;
      if (!ParseNumber(std::get<std::string>(v_), d)) RaiseTypeMismatch();
      return RequireFinite(d);
    }
  }
  return 0.0;
}

int16_t Variant::ToInteger() const {
  switch (Type()) {
    case VarType::Integer: return std::get<int16_t>(v_);
    case VarType::Currency: {
      // Currency rounds from its scaled integer rather than through a double, so halves go to even
      // exactly.
      const int64_t q = CurrencyRounded(std::get<Currency>(v_));
      if (q < -32768 || q > 32767) RaiseOverflow();
      return static_cast<int16_t>(q);
    }
    default: return static_cast<int16_t>(RoundedInRange(ToDouble(), -32768.0, 32767.0));
  }
}

int32_t Variant::ToLong() const {
  switch (Type()) {
    case VarType::Integer: return std::get<int16_t>(v_);
    case VarType::Long: return std::get<int32_t>(v_);
    case VarType::Currency: {
      const int64_t q = CurrencyRounded(std::get<Currency>(v_));
      if (q < std::numeric_limits<int32_t>::min() || q > std::numeric_limits<int32_t>::max()) RaiseOverflow();
      return static_cast<int32_t>(q);
    }
    default: return static_cast<int32_t>(RoundedInRange(ToDouble(), -2147483648.0, 2147483647.0));
  }
}

Currency Variant::ToCurrency() const {
  switch (Type()) {
    // Whole numbers scale to four decimals exactly; True is -1, hence -10000.
    case VarType::Integer: return Currency{int64_t(std::get<int16_t>(v_)) * 10000};
    case VarType::Long: return Currency{int64_t(std::get<int32_t>(v_)) * 10000};
    case VarType::Currency: return std::get<Currency>(v_);
    case VarType::Boolean: return Currency{std::get<bool>(v_) ? -10000 : 0};
    case VarType::String: {
      Decimal d;
      // Strings are read as exact decimals, never through a double; text that is not a plain
      // number is a type mismatch.
      if (!ReadDecimal(TrimBlanks(std::get<std::string>(v_)), d)) RaiseTypeMismatch();
      return DecimalToCurrency(d);
    }
    default: return Currency::FromDouble(ToDouble());
  }
}

Date Variant::ToDate() const {
  switch (Type()) {
    case VarType::Date: return std::get<Date>(v_);
    case VarType::String: {
      Date d;
      if (!ParseDate(std::get<std::string>(v_), d)) RaiseTypeMismatch();
      return d;
    }
    default: {
      const double s = ToDouble();
      // Numbers become dates only within the runtime's date range; NaN also fails this check.
      if (!(s >= kMinSerial && s <= kMaxSerial)) RaiseOverflow();
      return Date{s};
    }
  }
}

bool Variant::ToBool() const {
  switch (Type()) {
    case VarType::Empty: return false;
    case VarType::Null: RaiseInvalidUseOfNull();
    case VarType::Boolean: return std::get<bool>(v_);
    case VarType::Currency: return std::get<Currency>(v_).scaled != 0;
    case VarType::String: {
      const std::string_view t = TrimBlanks(std::get<std::string>(v_));
      // "True" and "False" are recognised ignoring case after blanks are trimmed; any other text
      // must be a number, and nonzero means true.
      if (text::EqualsNoCase(t, "True")) return true;
      if (text::EqualsNoCase(t, "False")) return false;
      double d = 0.0;
      if (!ParseNumber(std::string(t), d)) RaiseTypeMismatch();
      return d != 0.0;
    }
    default: return ToDouble() != 0.0;
  }
}

void Variant::NotAString() { RaiseTypeMismatch(); }

bool Variant::Equals(const Variant& other) const {
  if (IsNumeric() && other.IsNumeric()) {
    // When either side is a Double both compare as doubles; otherwise both become Currency, so
    // Integer 2 equals Long 2 and True equals -1.
    if (Type() == VarType::Double || other.Type() == VarType::Double) return ToDouble() == other.ToDouble();
    return ToCurrency() == other.ToCurrency();
  }
  // Otherwise the stored alternatives must match in kind and value, so the text "1" never equals
  // the number 1.
  return v_ == other.v_;
}

std::string Variant::Describe() const {
  switch (Type()) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::Integer: return "Integer " + ToText();
    case VarType::Long: return "Long " + ToText();
    case VarType::Double: return "Double " + ToText();
    case VarType::Currency: return "Currency " + ToText();
    case VarType::Date: return "Date " + ToText();
    case VarType::Boolean: return "Boolean " + ToText();
    case VarType::String: return "String \"" + std::get<std::string>(v_) + "\"";
  }
  return {};
}

std::ostream& operator<<(std::ostream& os, const Variant& v) { return os << v.Describe(); }

// ---- formatting and reading -----------------------------------------------------------------

std::string FormatDouble(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  if (d == 0.0) return "0";
  char buf[64];
  // Scientific format with 14 decimals yields 15 significant digits, the precision kept in printed
  // numbers.
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 14);
  const std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  // s is "[-]d.dddddddddddddde[+-]xx"; rounding to 15 digits may already have moved the
  // exponent (999999999999999.9 -> 1e+15), which is why it is read back from the text.
  const bool neg = s[0] == '-';
  const std::size_t e = s.find('e');
  std::string digits;
  for (std::size_t i = neg ? 1 : 0; i < e; ++i) {
    if (s[i] != '.') digits += s[i];
  }
  int exp = 0;
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = neg ? "-" : "";
  // Exponents outside -5..14 use E notation with at least two exponent digits: 1e15 prints as
  // "1E+15", 0.000001 as "1E-06".
  if (exp < -5 || exp > 14) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += fmt::format("E{}{:02}", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
  } else if (exp < 0) {
    // A negative exponent puts (-exp - 1) zeros after the point: 0.00001 (exp -5) gives "0.00001".
    out += "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
  } else if (digits.size() <= static_cast<std::size_t>(exp) + 1) {
    // All digits lie before the point, so the rest is padded with zeros: 1200 is digits "12", exp
    // 3, giving "1200".
    out += digits + std::string(static_cast<std::size_t>(exp) + 1 - digits.size(), '0');
  } else {
    out += digits.substr(0, exp + 1) + "." + digits.substr(exp + 1);
  }
  return out;
}

std::string FormatCurrency(Currency c) {
  // The magnitude is taken in unsigned arithmetic so the most negative value is formatted without
  // overflow.
  const uint64_t mag = c.scaled < 0 ? 0 - uint64_t(c.scaled) : uint64_t(c.scaled);
  std::string out = (c.scaled < 0 ? "-" : "") + std::to_string(mag / 10000);
  uint64_t frac = mag % 10000;
  if (frac != 0) {
    int width = 4;
    // Trailing zeros are dropped with the width shrinking to match: 2500 gives ".25", 50 gives
    // ".005".
    while (frac % 10 == 0) {
      frac /= 10;
      --width;
    }
    out += fmt::format(".{:0{}}", frac, width);
  }
  return out;
}

std::string FormatDate(Date d) {
  int y, mo, da, h, mi, s;
  d.ToParts(y, mo, da, h, mi, s);
  std::string out = fmt::format("{:02}/{:02}/{:04}", da, mo, y);
  // The time is written only when it is not midnight.
  if (h != 0 || mi != 0 || s != 0) out += fmt::format(" {:02}:{:02}:{:02}", h, mi, s);
  return out;
}

double NumericPrefix(const std::string& text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  // Spaces, tabs and line feeds are skipped before and between every character, so " 1 2.5abc"
  // reads as 12.5.
  auto skip = [&] {
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  };
  std::string buf;
  skip();
  if (i < n && (text[i] == '+' || text[i] == '-')) buf += text[i++];
  bool anyDigit = false;
  bool point = false;
  for (skip(); i < n; ++i, skip()) {
    if (IsDigit(text[i])) {
      anyDigit = true;
    } else if (text[i] != '.' || point) {
      break;
    } else {
      point = true;
    }
    buf += text[i];
  }
  // A text with no leading number gives 0 rather than an error.
  if (!anyDigit) return 0.0;
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::string exp = "E";
    ++i;
    skip();
    if (i < n && (text[i] == '+' || text[i] == '-')) exp += text[i++];
    bool expDigit = false;
    for (skip(); i < n && IsDigit(text[i]); ++i, skip()) {
      exp += text[i];
      expDigit = true;
    }
    // An exponent marker with no digits after it is dropped, so "3E" reads as 3.
    if (expDigit) buf += exp;
  }
  Decimal d;
  // buf is built from a sign, digits with at most one point and an optional complete exponent, the
  // shape ReadDecimal accepts; a result too large for a double raises overflow.
  ReadDecimal(buf, d);
  return RequireFinite(DecimalToDouble(d));
}

bool ParseNumber(const std::string& text, double& out) {
  Decimal d;
  if (!ReadDecimal(TrimBlanks(text), d)) return false;
  out = DecimalToDouble(d);
  return true;
}

bool ParseDate(const std::string& text, Date& out) {
  const std::string_view t = TrimBlanks(text);
  std::size_t p = 0;
  int year = 0, month = 0, day = 0;
  bool iso = false;
  int first = 0;
  const int firstLen = ReadInt(t, p, 4, first);
  // Four digits followed by "-" select the year-first form year-month-day, which also allows "T"
  // before the time.
  if (firstLen == 4 && p < t.size() && t[p] == '-') {
    iso = true;
    year = first;
    ++p;
    const int ml = ReadInt(t, p, 2, month);
    if (ml < 1 || ml > 2 || p >= t.size() || t[p] != '-') return false;
    ++p;
    const int dl = ReadInt(t, p, 2, day);
    if (dl < 1 || dl > 2) return false;
  } else {
    // Otherwise it is day, month, year with the same separator twice ("/", "-" or "."); a
    // four-digit first number without "-" fails here.
    if (firstLen < 1 || firstLen > 2 || p >= t.size()) return false;
    day = first;
    const char sep = t[p];
    if (sep != '/' && sep != '-' && sep != '.') return false;
    ++p;
    const int ml = ReadInt(t, p, 2, month);
    if (ml < 1 || ml > 2 || p >= t.size() || t[p] != sep) return false;
    ++p;
    const int yl = ReadInt(t, p, 4, year);
    // Two-digit years below 30 fall in the 2000s, the rest in the 1900s: 29 gives 2029, 30 gives
    // 1930.
    if (yl == 2) {
      year += year < 30 ? 2000 : 1900;
    } else if (yl != 4) {
      return false;
    }
  }
  // Years below 100 fall outside the runtime's dates; the day is checked against the real month
  // length, leap years included.
  if (year < 100 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;

  int hour = 0, minute = 0, second = 0;
  double fraction = 0.0;
  if (p < t.size()) {
    // Any run of spaces separates date and time; in the year-first form a single "T" may be used
    // instead.
    if (t[p] == ' ') {
      while (p < t.size() && t[p] == ' ') ++p;
    } else if (iso && t[p] == 'T') {
      ++p;
    } else {
      return false;
    }
    const int hl = ReadInt(t, p, 2, hour);
    if (hl < 1 || hl > 2 || p >= t.size() || t[p] != ':') return false;
    ++p;
    const int nl = ReadInt(t, p, 2, minute);
    if (nl < 1 || nl > 2) return false;
    if (p < t.size() && t[p] == ':') {
      ++p;
      const int sl = ReadInt(t, p, 2, second);
      if (sl < 1 || sl > 2) return false;
      if (p < t.size() && t[p] == '.') {
        ++p;
        double scale = 0.1;
        const std::size_t start = p;
        // Fraction digits are added as tenths, hundredths and so on, and join the seconds of the
        // serial value.
        for (; p < t.size() && IsDigit(t[p]); ++p, scale /= 10) fraction += (t[p] - '0') * scale;
        if (p == start) return false;
      }
    }
    // The whole trimmed text must be used up, with each time field in its range.
    if (p != t.size() || hour > 23 || minute > 59 || second > 59) return false;
  }
  const int64_t days = DaysFromCivil(year, month, day) - kEpoch;
  // Serial subtracts the time before the epoch, matching how ToParts reads it back.
  out = Date{Serial(days, hour * 3600.0 + minute * 60.0 + second + fraction)};
  return true;
}

}  // namespace vz
