/*
 * Maps SQLite declared column types to ADO type numbers, reads statement columns into Variants,
 * and predicts what a column holds and reads back when a Variant is written into it. TypeFromDecl
 * and AffinityOf classify a declared type, and ReadValue converts a live column. StoredForm and
 * SameStored chain Bound (the value as bound), WithAffinity (the column's conversion on storing)
 * and Typed (ReadValue's rules applied to the held value). The text-to-number and number-to-text
 * conversions are asked of SQLite through small CAST statements on the given connection, and a
 * failed statement gives nullopt. InexactAt returns the raw held value when reading a Boolean,
 * money or date column would hide it.
 */
#include "platform/ado/sqlite_values.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/ado/dialect.h"
#include "platform/ado/types.h"
#include "platform/basic/text.h"

namespace vz::ado::sqlite {

std::string UpperAscii(std::string s) {
  // The cast to unsigned char keeps bytes above 127 valid arguments to toupper.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

namespace {

// Reads the number after the first "(": "VARCHAR(50)" gives 50 and "DECIMAL(10,2)" gives 10,
// because atoll stops at the comma. No parenthesis, or no digits after it, gives 0.
int64_t SizeFromDecl(const std::string& decl) {
  auto p = decl.find('(');
  if (p == std::string::npos) return 0;
  return std::atoll(decl.c_str() + p + 1);
}

// A plain substring test on text already in upper case, so "INT" also matches "INTEGER" and
// "POINT".
bool Has(const std::string& upper, const char* word) { return upper.find(word) != std::string::npos; }

}  // namespace

// The first test that matches wins, so the order matters: BIGINT is tested before INT, and
// DATETIME before DATE before TIME. *size starts at 0, so TEXT and CLOB report 0. Example:
// "nvarchar(40)" becomes "NVARCHAR(40)", which starts with N and so is wide, matches VARCHAR, and
// gives kVarWChar with size 40.
int TypeFromDecl(const std::string& declIn, int64_t* size) {
  const std::string decl = UpperAscii(declIn);
  *size = 0;
  auto fixed = [&](int type, int64_t bytes) {
    *size = bytes;
    return type;
  };
  if (decl.empty()) return type::kEmpty;  // decided from the value
  if (Has(decl, "BIGINT")) return fixed(type::kBigInt, 8);
  if (Has(decl, "SMALLINT")) return fixed(type::kSmallInt, 2);
  if (Has(decl, "TINYINT")) return fixed(type::kTinyInt, 1);
  // POINT and INTERVAL contain "INT" but are not integers, so they fall through to the later
  // tests.
  if (Has(decl, "INT") && !Has(decl, "POINT") && !Has(decl, "INTERVAL")) return fixed(type::kInteger, 4);
  if (Has(decl, "BIT") || Has(decl, "BOOL")) return fixed(type::kBoolean, 2);
  if (Has(decl, "MONEY") || Has(decl, "CURRENCY")) return fixed(type::kCurrency, 8);
  if (Has(decl, "DATETIME") || Has(decl, "TIMESTAMP")) return fixed(type::kDBTimeStamp, 16);
  if (Has(decl, "DATE")) return fixed(type::kDBDate, 16);
  // Only reached when DATE did not match, so a plain TIME type lands here and DATETIME never does.
  if (Has(decl, "TIME")) return fixed(type::kDBTime, 16);
  // A type is wide when it starts with N (NCHAR, NVARCHAR, NTEXT) or mentions NATIONAL. NUMERIC
  // also starts with N, but it matches none of the text tests, so the flag does not affect it.
  const bool wide = decl.rfind("N", 0) == 0 || Has(decl, "NATIONAL");
  if (Has(decl, "VARCHAR") || Has(decl, "VARYING")) {
    *size = SizeFromDecl(decl);
    return wide ? type::kVarWChar : type::kVarChar;
  }
  if (Has(decl, "CHAR")) {
    *size = SizeFromDecl(decl);
    return wide ? type::kWChar : type::kChar;
  }
  if (Has(decl, "TEXT") || Has(decl, "CLOB")) return wide ? type::kLongVarWChar : type::kLongVarChar;
  // "FLOA" and "DOUB" match FLOAT, DOUBLE and DOUBLE PRECISION.
  if (Has(decl, "REAL") || Has(decl, "FLOA") || Has(decl, "DOUB")) return fixed(type::kDouble, 8);
  // "DEC" matches DECIMAL, and the size is the precision, e.g. 10 for DECIMAL(10,2).
  if (Has(decl, "DEC") || Has(decl, "NUMERIC")) {
    *size = SizeFromDecl(decl);
    return type::kNumeric;
  }
  if (Has(decl, "BLOB") || Has(decl, "BINARY")) {
    *size = SizeFromDecl(decl);
    return type::kVarBinary;
  }
  *size = SizeFromDecl(decl);
  return type::kVarWChar;
}

bool IsTextType(int t) {
  return t == type::kChar || t == type::kVarChar || t == type::kLongVarChar || t == type::kWChar ||
         t == type::kVarWChar || t == type::kLongVarWChar;
}

// Text types are handled before the storage class is read, since sqlite3_column_text converts
// whatever is held. Other types are converted when the held class fits them. When it does not,
// such as text in an INTEGER column, the value comes back as held by the final switch.
Variant ReadValue(sqlite3_stmt* st, int i, int adoType) {
  switch (adoType) {
    case type::kChar:
    case type::kVarChar:
    case type::kLongVarChar:
    case type::kWChar:
    case type::kVarWChar:
    case type::kLongVarWChar: {
      // A text column gives its value as text whatever it holds; no text at all is a
      // null (or, for a value that holds one, no memory to convert it: an empty text).
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      if (p) return Variant(std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, i))));
      return sqlite3_column_type(st, i) == SQLITE_NULL ? Variant::Null() : Variant(std::string());
    }
    default: break;
  }
  // Read before any value call, so it gives the class the column holds.
  const int storage = sqlite3_column_type(st, i);
  if (storage == SQLITE_NULL) return Variant::Null();
  // A null pointer from sqlite3_column_text becomes an empty text.
  auto textOf = [&]() {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
  };
  switch (adoType) {
    case type::kBoolean:
      if (storage == SQLITE_TEXT) {
        const std::string t = textOf();
        // "true" in any case is true, and "0", empty text and "false" in any case are false. Any
        // other text is true, so "yes" reads as true.
        return Variant(text::EqualsNoCase(t, "true") || (t != "0" && !t.empty() && !text::EqualsNoCase(t, "false")));
      }
      return Variant(sqlite3_column_double(st, i) != 0.0);
    case type::kSmallInt:
    case type::kTinyInt:
      if (storage == SQLITE_INTEGER) {
        const int64_t v = sqlite3_column_int64(st, i);
        // Because ranges are not enforced, 40000 in a SMALLINT column comes back as a 64-bit
        // integer, while 300 comes back as int16.
        if (v >= INT16_MIN && v <= INT16_MAX) return Variant(static_cast<int16_t>(v));
        return Variant(v);
      }
      break;
    case type::kInteger:
    case type::kBigInt:
      if (storage == SQLITE_INTEGER) return Variant(static_cast<int64_t>(sqlite3_column_int64(st, i)));
      break;
    case type::kCurrency:
      if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
        return Variant(Currency::FromDouble(sqlite3_column_double(st, i)));
      break;
    case type::kDouble:
    case type::kNumeric:
      if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) return Variant(sqlite3_column_double(st, i));
      break;
    case type::kDBTimeStamp:
    case type::kDBDate:
    case type::kDBTime:
      if (storage == SQLITE_TEXT) {
        Date d;
        std::string t = textOf();
        // Text that does not parse as a date comes back as the text itself. A number held in a
        // date column falls through to the final switch.
        if (ParseDate(t, d)) return Variant(d);
        return Variant(std::move(t));
      }
      break;
    default:
      break;
  }
  // The fallback for a held class that does not fit the type. A BLOB comes back as a text of its
  // bytes through textOf.
  switch (storage) {
    case SQLITE_INTEGER:
      return Variant(static_cast<int64_t>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
      return Variant(sqlite3_column_double(st, i));
    default:
      return Variant(textOf());
  }
}


// Follows the order SQLite uses to give a column its affinity, which differs from TypeFromDecl.
// For example, "POINT" gives Integer because it contains INT, "DATETIME" gives Numeric, and no
// declared type gives Blob.
Affinity AffinityOf(const std::string& declIn) {
  const std::string decl = UpperAscii(declIn);
  if (Has(decl, "INT")) return Affinity::Integer;
  if (Has(decl, "CHAR") || Has(decl, "CLOB") || Has(decl, "TEXT")) return Affinity::Text;
  if (decl.empty() || Has(decl, "BLOB")) return Affinity::Blob;
  if (Has(decl, "REAL") || Has(decl, "FLOA") || Has(decl, "DOUB")) return Affinity::Real;
  return Affinity::Numeric;
}

namespace {

// A value as SQLite holds it: its storage class and its value.
struct Held {
  int storage = SQLITE_NULL;
  int64_t i = 0;
  double d = 0;
  std::string t;  // TEXT, and the bytes of a BLOB
  // The storage class must match, so integer 1 and floating-point 1.0 are not equal.
  bool operator==(const Held& o) const {
    if (storage != o.storage) return false;
    switch (storage) {
      case SQLITE_INTEGER: return i == o.i;
      case SQLITE_FLOAT: return d == o.d;
      case SQLITE_NULL: return true;
      default: return t == o.t;
    }
  }
};

// Copies the column exactly as held. A BLOB is read through sqlite3_column_blob, so its bytes are
// taken as they are, without text conversion.
Held HeldAt(sqlite3_stmt* st, int i) {
  Held h;
  h.storage = sqlite3_column_type(st, i);
  switch (h.storage) {
    case SQLITE_INTEGER: h.i = sqlite3_column_int64(st, i); break;
    case SQLITE_FLOAT: h.d = sqlite3_column_double(st, i); break;
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      h.t.assign(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
      break;
    }
    case SQLITE_BLOB: {
      const auto* p = static_cast<const char*>(sqlite3_column_blob(st, i));
      h.t.assign(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
      break;
    }
    default: break;
  }
  return h;
}

Variant VariantOf(const Held& h) {
  switch (h.storage) {
    case SQLITE_NULL: return Variant::Null();
    case SQLITE_INTEGER: return Variant(h.i);
    case SQLITE_FLOAT: return Variant(h.d);
    default: return Variant(h.t);
  }
}

// A value as the engine binds it (the engine's Bind).
Held Bound(const Variant& v) {
  Held h;
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null: break;
    case VarType::Integer:
    case VarType::Long:
      h.storage = SQLITE_INTEGER;
      h.i = v.ToLong();
      break;
    case VarType::Boolean:
      h.storage = SQLITE_INTEGER;
      h.i = v.ToBool() ? 1 : 0;
      break;
    case VarType::Double:
    case VarType::Currency:
      h.storage = SQLITE_FLOAT;
      h.d = v.ToDouble();
      break;
    case VarType::Date:
      h.storage = SQLITE_TEXT;
      // A date becomes the same text that dates are bound as, so it compares as text with what a
      // date column holds.
      h.t = IsoDateText(v.ToDate());
      break;
    case VarType::String:
      h.storage = SQLITE_TEXT;
      h.t = v.AsString();
      break;
  }
  return h;
}

// Deleter for unique_ptr, so each early return below finalizes the statement.
struct StmtFree {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};

// The text SQLite makes of a floating-point value, asked of SQLite itself.
std::optional<std::string> RealText(sqlite3* db, double d) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT CAST(?1 AS TEXT)", -1, &raw, nullptr) != SQLITE_OK) {
    // A failed prepare may still leave raw set, and finalizing a null statement does nothing.
    sqlite3_finalize(raw);
    return std::nullopt;
  }
  std::unique_ptr<sqlite3_stmt, StmtFree> st(raw);
  // Asking SQLite for the text makes it match what a TEXT-affinity column would store for the
  // double.
  if (sqlite3_bind_double(raw, 1, d) != SQLITE_OK || sqlite3_step(raw) != SQLITE_ROW) return std::nullopt;
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
  if (!p) return std::nullopt;
  return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(raw, 0)));
}

// Whether a text has the shape of a number as SQLite reads one (blanks around, a sign,
// digits with a point, an exponent): the others are surely kept as text.
bool MayBeNumber(std::string_view t) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // Traces: " -12.5e3 " passes; "1e", "." (no digits), "12abc" (trailing text) and "0x10" fail.
  std::size_t i = 0, n = t.size();
  while (i < n && blank(t[i])) ++i;
  while (n > i && blank(t[n - 1])) --n;
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  bool digits = false;
  while (i < n && digit(t[i])) ++i, digits = true;
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && digit(t[i])) ++i, digits = true;
  }
  if (!digits) return false;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    if (i >= n || !digit(t[i])) return false;
    while (i < n && digit(t[i])) ++i;
  }
  return i == n;
}

// A text as a numeric column takes it: the number it reads as, as SQLite itself reads it,
// else the text unchanged. The text has a number's shape whole (MayBeNumber), so SQLite's
// cast to NUMERIC reads all of it, as the column's affinity would. The result is read
// from the statement's own column: a value copied out of it cannot be converted safely
// on every SQLite version.
std::optional<Held> NumberOfText(sqlite3* db, const Held& text) {
  // Text without a number's shape is returned unchanged, so no statement is prepared for it.
  if (!MayBeNumber(text.t)) return text;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT CAST(?1 AS NUMERIC)", -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return std::nullopt;
  }
  std::unique_ptr<sqlite3_stmt, StmtFree> st(raw);
  // SQLITE_TRANSIENT makes SQLite copy the text before the call returns.
  if (sqlite3_bind_text(raw, 1, text.t.data(), static_cast<int>(text.t.size()), SQLITE_TRANSIENT) != SQLITE_OK ||
      sqlite3_step(raw) != SQLITE_ROW)
    return std::nullopt;
  Held h;
  h.storage = sqlite3_column_type(raw, 0);
  switch (h.storage) {
    case SQLITE_INTEGER: h.i = sqlite3_column_int64(raw, 0); return h;
    case SQLITE_FLOAT: h.d = sqlite3_column_double(raw, 0); return h;
    // If the cast gives back something other than a number, the text is kept as it was.
    default: return text;
  }
}

// A floating-point value without a fraction, within range, becomes an integer.
void IntegerAffinity(Held& h) {
  if (h.storage != SQLITE_FLOAT) return;
  // The range test also rejects NaN, since every comparison with it is false, and it keeps the
  // cast below within the int64 range. Example: 3.0 becomes integer 3, while 3.5 stays floating
  // point.
  if (!(h.d > -9223372036854775808.0 && h.d < 9223372036854775808.0)) return;
  const auto ix = static_cast<int64_t>(h.d);
  if (static_cast<double>(ix) == h.d && ix > INT64_MIN && ix < INT64_MAX) {
    h.storage = SQLITE_INTEGER;
    h.i = ix;
  }
}

// What a column of affinity `a` stores when `h` is written into it.
std::optional<Held> WithAffinity(sqlite3* db, Held h, Affinity a) {
  switch (a) {
    case Affinity::Blob: return h;
    case Affinity::Text:
      if (h.storage == SQLITE_INTEGER) {
        h.t = std::to_string(h.i);
        h.storage = SQLITE_TEXT;
      } else if (h.storage == SQLITE_FLOAT) {
        std::optional<std::string> t = RealText(db, h.d);
        if (!t) return std::nullopt;
        h.t = std::move(*t);
        h.storage = SQLITE_TEXT;
      }
      return h;
    case Affinity::Numeric:
    case Affinity::Integer:
    case Affinity::Real: {
      if (h.storage == SQLITE_TEXT) {
        std::optional<Held> n = NumberOfText(db, h);
        if (!n) return std::nullopt;
        h = std::move(*n);
      }
      if (a == Affinity::Real) {
        // Kept as an integer when it has no fraction, but always read back as floating point.
        if (h.storage == SQLITE_INTEGER) {
          h.d = static_cast<double>(h.i);
          h.storage = SQLITE_FLOAT;
        }
      } else {
        IntegerAffinity(h);
      }
      return h;
    }
  }
  return h;
}

// The same rule ReadValue applies to a Boolean held as text.
bool TextAsBoolean(const std::string& t) {
  return text::EqualsNoCase(t, "true") || (t != "0" && !t.empty() && !text::EqualsNoCase(t, "false"));
}

bool IsDateType(int t) { return t == type::kDBTimeStamp || t == type::kDBDate || t == type::kDBTime; }

// ReadValue's value for what a column holds (the same rules, from the held value).
std::optional<Variant> Typed(sqlite3* db, const Held& h, int adoType) {
  // Integers become text through to_string and floats through RealText, giving the text
  // sqlite3_column_text would give for them.
  if (IsTextType(adoType)) {
    switch (h.storage) {
      case SQLITE_NULL: return Variant::Null();
      case SQLITE_INTEGER: return Variant(std::to_string(h.i));
      case SQLITE_FLOAT: {
        std::optional<std::string> t = RealText(db, h.d);
        if (!t) return std::nullopt;
        return Variant(std::move(*t));
      }
      default: return Variant(h.t);
    }
  }
  if (h.storage == SQLITE_NULL) return Variant::Null();
  switch (adoType) {
    case type::kBoolean:
      switch (h.storage) {
        case SQLITE_TEXT: return Variant(TextAsBoolean(h.t));
        // Compared as a double, as ReadValue does through sqlite3_column_double.
        case SQLITE_INTEGER: return Variant(static_cast<double>(h.i) != 0.0);
        case SQLITE_FLOAT: return Variant(h.d != 0.0);
        default: return std::nullopt;
      }
    case type::kSmallInt:
    case type::kTinyInt:
      if (h.storage == SQLITE_INTEGER) {
        if (h.i >= INT16_MIN && h.i <= INT16_MAX) return Variant(static_cast<int16_t>(h.i));
        return Variant(h.i);
      }
      break;
    case type::kInteger:
    case type::kBigInt:
      if (h.storage == SQLITE_INTEGER) return Variant(h.i);
      break;
    case type::kCurrency:
      if (h.storage == SQLITE_INTEGER) return Variant(Currency::FromDouble(static_cast<double>(h.i)));
      if (h.storage == SQLITE_FLOAT) return Variant(Currency::FromDouble(h.d));
      break;
    case type::kDouble:
    case type::kNumeric:
      if (h.storage == SQLITE_INTEGER) return Variant(static_cast<double>(h.i));
      if (h.storage == SQLITE_FLOAT) return Variant(h.d);
      break;
    default:
      if (IsDateType(adoType) && h.storage == SQLITE_TEXT) {
        Date d;
        if (ParseDate(h.t, d)) return Variant(d);
        return Variant(h.t);
      }
      break;
  }
  return VariantOf(h);
}

}  // namespace

std::optional<Variant> StoredForm(sqlite3* db, const Variant& value, int adoType, Affinity a) {
  // A null or empty value is NULL in every column, so the connection is not used. Example: the
  // string "007" into an INTEGER column has Integer affinity, is cast to integer 7, and reads back
  // as int64 7.
  if (value.IsNull() || value.IsEmpty()) return Variant::Null();
  std::optional<Held> held = WithAffinity(db, Bound(value), a);
  if (!held) return std::nullopt;
  return Typed(db, *held, adoType);
}

bool SameStored(sqlite3* db, const Variant& value, const Variant& stored, int adoType, Affinity a) {
  // A null or empty value matches only a stored null or empty.
  if (value.IsNull() || value.IsEmpty()) return stored.IsNull() || stored.IsEmpty();
  const std::optional<Held> held = WithAffinity(db, Bound(value), a);
  if (!held) return false;
  const std::optional<Variant> typed = Typed(db, *held, adoType);
  if (typed && Identical(*typed, stored)) return true;
  // What a column whose reading loses something holds comes as itself: never of the type
  // such a column is read as (a number or a text for a Boolean, money or a date).
  return MayReadInexact(adoType) && Identical(VariantOf(*held), stored);
}

// The types whose reading can lose what is held. For example, 2 in a BIT column reads as true, and
// text that is not a date in a DATETIME column reads as that text.
bool MayReadInexact(int adoType) {
  return adoType == type::kBoolean || adoType == type::kCurrency || IsDateType(adoType);
}

// Binds the value as read, stores it through the column's affinity, and compares that with what
// the column holds. Example: a BIT column holding 2 reads as true, which binds as 1, and 1 differs
// from 2, so integer 2 is returned. A held 1 gives nullopt. A failed conversion also returns the
// held value.
std::optional<Variant> InexactAt(sqlite3* db, sqlite3_stmt* st, int i, int adoType, Affinity a, const Variant& read) {
  if (!MayReadInexact(adoType) || read.IsNull()) return std::nullopt;
  Held held = HeldAt(st, i);
  const std::optional<Held> canonical = WithAffinity(db, Bound(read), a);
  if (canonical && *canonical == held) return std::nullopt;
  return VariantOf(held);
}

// Null and empty count as the same. Otherwise the Variant types must match, so int16 5 and int64 5
// differ.
bool Identical(const Variant& a, const Variant& b) {
  const bool aNull = a.IsNull() || a.IsEmpty();
  const bool bNull = b.IsNull() || b.IsEmpty();
  if (aNull || bNull) return aNull && bNull;
  return a.Type() == b.Type() && a.Equals(b);
}

}  // namespace vz::ado::sqlite
