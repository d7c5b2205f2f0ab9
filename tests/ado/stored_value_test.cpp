// SameStoredValue: a write changes nothing when the value is, in the column's type, what
// the column holds. StoredText: that value as the change file shows it.
#include "platform/ado/stored_value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ado/types.h"

namespace vz::ado {
namespace {

Variant At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return Variant(Date::FromParts(y, mo, d, h, mi, s)); }

TEST(SameStoredValue, ComparesByValueInTheColumnsType) {
  struct Case {
    Variant value;
    Variant stored;
    int column;
    bool same;
  };
  const std::vector<Case> cases = {
      // Null and Empty write NULL.
      {Variant::Null(), Variant::Null(), type::kVarChar, true},
      {Variant(), Variant::Null(), type::kInteger, true},
      {Variant(""), Variant::Null(), type::kVarChar, false},
      {Variant::Null(), Variant(int16_t{0}), type::kSmallInt, false},
      // Numbers: 5.00 is 5, money is its decimal, True is 1, a number text its number.
      {Variant(int16_t{5}), Variant(5.0), type::kNumeric, true},
      {Variant(Currency{12345000}), Variant(1234.5), type::kNumeric, true},
      {Variant(1234.5), Variant(Currency{12345000}), type::kCurrency, true},
      {Variant(1234.25), Variant(Currency{12345000}), type::kCurrency, false},
      {Variant(true), Variant(int16_t{1}), type::kSmallInt, true},
      {Variant(false), Variant(int16_t{0}), type::kSmallInt, true},
      {Variant(true), Variant(int16_t{0}), type::kSmallInt, false},
      {Variant("5.00"), Variant(int32_t{5}), type::kInteger, true},
      {Variant("5,00"), Variant(int32_t{5}), type::kInteger, false},
      {Variant(0.1), Variant(static_cast<double>(0.1f)), type::kSingle, true},
      {Variant(0.1), Variant(static_cast<double>(0.1f)), type::kDouble, false},
      // Booleans: any true is true.
      {Variant(int16_t{-1}), Variant(true), type::kBoolean, true},
      {Variant(int16_t{1}), Variant(true), type::kBoolean, true},
      {Variant(int16_t{0}), Variant(true), type::kBoolean, false},
      {Variant("True"), Variant(int16_t{1}), type::kBoolean, true},
      {Variant("quizás"), Variant(true), type::kBoolean, false},
      // Dates to the second; a date text as its date.
      {At(2024, 3, 1, 10, 20, 30), At(2024, 3, 1, 10, 20, 30), type::kDBTimeStamp, true},
      {Variant("2024-03-01 10:20:30"), At(2024, 3, 1, 10, 20, 30), type::kDBTimeStamp, true},
      {Variant("01/03/2024"), At(2024, 3, 1), type::kDBDate, true},
      {At(2024, 3, 1, 10, 20, 31), At(2024, 3, 1, 10, 20, 30), type::kDBTimeStamp, false},
      // Texts exactly; fixed-width columns pad with blanks.
      {Variant("Ana"), Variant("Ana"), type::kVarWChar, true},
      {Variant("Ana"), Variant("ana"), type::kVarWChar, false},
      {Variant("Ana "), Variant("Ana"), type::kVarWChar, false},
      {Variant("Ana"), Variant("Ana  "), type::kChar, true},
      {Variant(" Ana"), Variant("Ana"), type::kChar, false},
      {Variant(int32_t{42}), Variant("42"), type::kVarChar, true},
      {Variant(true), Variant("True"), type::kVarChar, false},
      // Other types: same type and value.
      {Variant("ab"), Variant("ab"), type::kVarBinary, true},
      {Variant(int32_t{1}), Variant("1"), type::kVarBinary, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameStoredValue(c.value, c.stored, c.column), c.same)
        << c.value.Describe() << " into type " << c.column << " holding " << c.stored.Describe();
  }
}

TEST(StoredText, IsTheValueInTheColumnsKindInANeutralForm) {
  struct Case {
    Variant value;
    int column;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {Variant::Null(), type::kVarChar, std::nullopt},
      {Variant(), type::kInteger, std::nullopt},
      {Variant(""), type::kVarChar, ""},
      // Dates in ISO form, the time only when there is one; a date text as its date.
      {At(2024, 3, 1), type::kDBTimeStamp, "2024-03-01"},
      {At(2024, 3, 1, 10, 20, 30), type::kDBTimeStamp, "2024-03-01 10:20:30"},
      {Variant("01/03/2024"), type::kDBDate, "2024-03-01"},
      {At(1999, 12, 31, 23, 59, 59), type::kVarChar, "1999-12-31 23:59:59"},
      // Numbers in plain decimal form, "." as the point, no thousands separators.
      {Variant(1234567.5), type::kNumeric, "1234567.5"},
      {Variant(Currency{12345678900}), type::kCurrency, "1234567.89"},
      {Variant("5.00"), type::kInteger, "5"},
      {Variant(true), type::kSmallInt, "1"},
      {Variant(int32_t{-12}), type::kVarChar, "-12"},
      // Truth values as 1 or 0; a number kept as the number it is.
      {Variant(true), type::kBoolean, "1"},
      {Variant("False"), type::kBoolean, "0"},
      {Variant(int16_t{-1}), type::kBoolean, "-1"},
      {Variant("Ñandú"), type::kVarWChar, "Ñandú"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StoredText(c.value, c.column), c.text) << c.value.Describe() << " in type " << c.column;
  }
}

}  // namespace
}  // namespace vz::ado
