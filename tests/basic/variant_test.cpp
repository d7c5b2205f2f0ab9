// Variant conversions: texts of every type, rounding halves to even, range errors (6),
// Null (94), mismatches (13), Val prefixes, currency and date reading and formatting.
#include "platform/basic/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "platform/basic/error.h"

namespace vz {
namespace {

// Runs f and returns the number of the Error it throws, or 0 if it returns normally; other
// exception types are not caught.
int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.Number();
  }
  return 0;
}

// I16 casts so that the Integer constructor is picked. Cur takes the scaled value, ten thousand
// per unit: Cur(25000) is 2.5.
Variant I16(int v) { return Variant(static_cast<int16_t>(v)); }
Variant I32(int32_t v) { return Variant(v); }
Variant Cur(int64_t scaled) { return Variant(Currency{scaled}); }

// Each Raise helper throws an Error whose number and description are the standard ones; what()
// gives the description and the source defaults to "velk2zot" unless the call names one.
TEST(Errors, StandardDescriptions) {
  struct Case {
    std::function<void()> raise;
    int number;
    const char* description;
  };
  const Case cases[] = {
      {[] { RaiseInvalidCall(); }, 5, "Invalid procedure call or argument"},
      {[] { RaiseOverflow(); }, 6, "Overflow"},
      {[] { RaiseTypeMismatch(); }, 13, "Type mismatch"},
      {[] { RaiseInvalidUseOfNull(); }, 94, "Invalid use of Null"},
  };
  for (const Case& c : cases) {
    try {
      c.raise();
      ADD_FAILURE() << "nothing raised";
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), c.number);
      EXPECT_EQ(e.Description(), c.description);
      EXPECT_STREQ(e.what(), c.description);
      EXPECT_EQ(e.Source(), "velk2zot");
    }
  }
  try {
    RaiseInvalidCall("Mid");
  } catch (const Error& e) {
    EXPECT_EQ(e.Source(), "Mid");
  }
}

// ErrorInfo carries the engine's SQL state, native code and source into the Error; err::kIntegrity
// has the number -2147217873.
TEST(Errors, EngineDetailsAreKept) {
  const Error e(ErrorInfo{err::kIntegrity, "UNIQUE constraint failed", "SQLite", "23000", 2067});
  EXPECT_EQ(e.Number(), -2147217873);
  EXPECT_EQ(e.SqlState(), "23000");
  EXPECT_EQ(e.NativeError(), 2067);
  EXPECT_EQ(e.Source(), "SQLite");
}

// An int64_t is stored as Long while it fits in 32 bits and as Double beyond, so 2147483648 keeps
// its exact value. Booleans, numeric text, dates and Null are not numeric.
TEST(Variant, TypesAndConstruction) {
  EXPECT_EQ(Variant().Type(), VarType::Empty);
  EXPECT_EQ(Variant::Null().Type(), VarType::Null);
  EXPECT_EQ(I16(1).Type(), VarType::Integer);
  EXPECT_EQ(Variant(int64_t{2147483647}).Type(), VarType::Long);
  EXPECT_EQ(Variant(int64_t{2147483648}).Type(), VarType::Double);
  EXPECT_EQ(Variant(int64_t{2147483648}).ToDouble(), 2147483648.0);
  EXPECT_EQ(Variant("x").Type(), VarType::String);
  EXPECT_EQ(Variant(true).Type(), VarType::Boolean);

  EXPECT_TRUE(I16(1).IsNumeric());
  EXPECT_TRUE(I32(1).IsNumeric());
  EXPECT_TRUE(Variant(1.5).IsNumeric());
  EXPECT_TRUE(Cur(1).IsNumeric());
  EXPECT_FALSE(Variant(true).IsNumeric());
  EXPECT_FALSE(Variant("1").IsNumeric());
  EXPECT_FALSE(Variant(Date{1}).IsNumeric());
  EXPECT_FALSE(Variant::Null().IsNumeric());
}

// Doubles print with 15 significant digits (0.1 + 0.2 gives "0.3"), in exponent form from 1E+15 up
// and below 0.00001, with a signed two-digit exponent. Currency drops trailing zeros. Dates print
// as dd/mm/yyyy, with the time only when there is one. Serial 0 is 30/12/1899, and -1.25 is the
// day before at 06:00. Null raises 94.
TEST(Variant, ToText) {
  struct Case {
    Variant v;
    const char* want;
  };
  const Case cases[] = {
      {Variant(), ""},
      {I16(5), "5"},
      {I16(-32768), "-32768"},
      {I32(123456), "123456"},
      {Variant(2.5), "2.5"},
      {Variant(1234.5), "1234.5"},
      {Variant(0.1), "0.1"},
      {Variant(0.1 + 0.2), "0.3"},
      {Variant(100.0), "100"},
      {Variant(-1234.5678), "-1234.5678"},
      {Variant(-0.0), "0"},
      {Variant(1.0 / 3.0), "0.333333333333333"},
      {Variant(2.0 / 3.0), "0.666666666666667"},
      {Variant(123456789012345.0), "123456789012345"},
      {Variant(999999999999999.0), "999999999999999"},
      {Variant(1e15), "1E+15"},
      {Variant(2.5e20), "2.5E+20"},
      {Variant(0.00001), "0.00001"},
      {Variant(0.000123), "0.000123"},
      {Variant(0.000001), "1E-06"},
      {Variant(-1.5e-7), "-1.5E-07"},
      {Cur(12345000), "1234.5"},
      {Cur(120000), "12"},
      {Cur(1), "0.0001"},
      {Cur(-5), "-0.0005"},
      {Cur(-12345678), "-1234.5678"},
      {Cur(std::numeric_limits<int64_t>::min()), "-922337203685477.5808"},
      {Cur(std::numeric_limits<int64_t>::max()), "922337203685477.5807"},
      {Variant(Date::FromParts(2020, 2, 1)), "01/02/2020"},
      {Variant(Date::FromParts(2020, 2, 1, 13, 5, 9)), "01/02/2020 13:05:09"},
      {Variant(Date{0}), "30/12/1899"},
      {Variant(Date{2.5}), "01/01/1900 12:00:00"},
      {Variant(Date{-1.25}), "29/12/1899 06:00:00"},
      {Variant(Date{43831.0 + 0.99999999}), "02/01/2020"},  // rounds to the next midnight
      {Variant(true), "True"},
      {Variant(false), "False"},
      {Variant("abc"), "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.v.ToText(), c.want) << c.v;
  EXPECT_EQ(ErrorOf([] { Variant::Null().ToText(); }), 94);
}

// One row per conversion: the value or the error number expected.
struct IntCase {
  Variant v;
  int64_t want;
  int error;
};

// Rounding to even happens before the range check, so 32767.5 becomes 32768 and overflows (6),
// while -32768.5 becomes -32768 and fits. Currency rounds the same way on its scaled value: 25000
// is 2.5 and gives 2, while 25001 goes up to 3. Text must be a whole number in ordinary form;
// "1,5" and the word "True" are mismatches (13), though the Boolean True gives -1.
TEST(Variant, ToIntegerRoundsHalvesToEven) {
  const IntCase cases[] = {
      {Variant(2.5), 2, 0},         {Variant(3.5), 4, 0},        {Variant(-2.5), -2, 0},
      {Variant(-3.5), -4, 0},       {Variant(0.5), 0, 0},        {Variant(1.5), 2, 0},
      {Variant(2.4), 2, 0},         {Variant(2.6), 3, 0},        {Variant(-2.6), -3, 0},
      {Variant(32767.0), 32767, 0}, {Variant(-32768.5), -32768, 0},
      {Variant(32767.5), 0, 6},     {Variant(-32769.0), 0, 6},   {I32(32768), 0, 6},
      {I32(-32768), -32768, 0},     {Variant(1e300), 0, 6},
      {Variant(), 0, 0},            {Variant::Null(), 0, 94},
      {Variant(true), -1, 0},       {Variant(false), 0, 0},
      {Cur(25000), 2, 0},           {Cur(35000), 4, 0},          {Cur(-25000), -2, 0},
      {Cur(25001), 3, 0},           {Cur(327675000), 0, 6},
      {Variant("12"), 12, 0},       {Variant(" 2.5 "), 2, 0},    {Variant("-7.5"), -8, 0},
      {Variant("1e3"), 1000, 0},    {Variant("40000"), 0, 6},    {Variant("1e400"), 0, 6},
      {Variant("12abc"), 0, 13},    {Variant(""), 0, 13},        {Variant("abc"), 0, 13},
      {Variant("True"), 0, 13},     {Variant("1,5"), 0, 13},     {Variant("."), 0, 13},
      {Variant(Date{2.5}), 2, 0},
  };
  for (const IntCase& c : cases) {
    int16_t got = 0;
    EXPECT_EQ(ErrorOf([&] { got = c.v.ToInteger(); }), c.error) << c.v;
    if (c.error == 0) { EXPECT_EQ(got, c.want) << c.v; }
  }
}

TEST(Variant, ToLong) {
  const IntCase cases[] = {
      {Variant(2147483647.0), 2147483647, 0},   {Variant(2147483646.5), 2147483646, 0},
      {Variant(2147483647.5), 0, 6},            {Variant(-2147483648.0), -2147483648LL, 0},
      {Variant(-2147483648.5), -2147483648LL, 0}, {Variant(1e10), 0, 6},
      {Variant("-2147483649"), 0, 6},           {Variant("  123456 "), 123456, 0},
      {Cur(9000000000000), 900000000, 0},       {Cur(-5000), 0, 0},
      {Cur(-15000), -2, 0},                     {I16(-5), -5, 0},
      {Variant::Null(), 0, 94},                 {Variant("x1"), 0, 13},
  };
  for (const IntCase& c : cases) {
    int32_t got = 0;
    EXPECT_EQ(ErrorOf([&] { got = c.v.ToLong(); }), c.error) << c.v;
    if (c.error == 0) { EXPECT_EQ(got, c.want) << c.v; }
  }
}

// Text may use D as well as E for the exponent, a leading or trailing point, a sign and
// surrounding tabs. An underflowing exponent gives 0 but an overflowing one raises 6. A space
// inside, a second point or an exponent without digits is a mismatch.
TEST(Variant, ToDouble) {
  struct Case {
    Variant v;
    double want;
    int error;
  };
  const Case cases[] = {
      {Variant("1.5"), 1.5, 0},     {Variant(" -2E3 "), -2000, 0},  {Variant("1D2"), 100, 0},
      {Variant(".5"), 0.5, 0},      {Variant("5."), 5, 0},          {Variant("+0.25"), 0.25, 0},
      {Variant("\t7\t"), 7, 0},     {Variant("1e-400"), 0, 0},      {Variant("1e400"), 0, 6},
      {Cur(12345), 1.2345, 0},      {Variant(true), -1, 0},         {Variant(), 0, 0},
      {I16(-3), -3, 0},             {Variant(Date{1.5}), 1.5, 0},
      {Variant::Null(), 0, 94},     {Variant("x"), 0, 13},          {Variant("1,5"), 0, 13},
      {Variant(""), 0, 13},         {Variant("1e"), 0, 13},         {Variant("1.2.3"), 0, 13},
      {Variant("- 1"), 0, 13},      {Variant("1 2"), 0, 13},
  };
  for (const Case& c : cases) {
    double got = 0;
    EXPECT_EQ(ErrorOf([&] { got = c.v.ToDouble(); }), c.error) << c.v;
    if (c.error == 0) { EXPECT_DOUBLE_EQ(got, c.want) << c.v; }
  }
}

// From text, the decimal digits themselves are rounded to four places, half to even: 1.00005 gives
// 10000, 1.00015 gives 10002, and anything past the half, like 1.000050001, rounds up. The whole
// int64_t range can be read, but one unit past it overflows. Exact binary halves also round to
// even: 1/32 is 0.03125 and gives 312, 3/32 gives 938.
TEST(Variant, ToCurrency) {
  const IntCase cases[] = {
      {Variant("1.00005"), 10000, 0},        {Variant("1.00015"), 10002, 0},
      {Variant("0.00005"), 0, 0},            {Variant("-0.00015"), -2, 0},
      {Variant("1.23456"), 12346, 0},        {Variant("1.000050001"), 10001, 0},
      {Variant("12e-1"), 12000, 0},          {Variant("  7  "), 70000, 0},
      {Variant("1234.5"), 12345000, 0},      {Variant("0.000000001"), 0, 0},
      {Variant("922337203685477.5807"), std::numeric_limits<int64_t>::max(), 0},
      {Variant("-922337203685477.5808"), std::numeric_limits<int64_t>::min(), 0},
      {Variant("922337203685477.5808"), 0, 6},
      {Variant("1e20"), 0, 6},               {Variant("abc"), 0, 13},
      {Variant(2.5), 25000, 0},              {Variant(1e20), 0, 6},
      // The doubles nearest to 0.00005 and 0.00015 lie just above and just below the half.
      {Variant(0.00005), 1, 0},              {Variant(0.00015), 1, 0},
      {Variant(1.0 / 32), 312, 0},           {Variant(3.0 / 32), 938, 0},  // exact halves
      {Variant(-1.0 / 32), -312, 0},
      {I32(-7), -70000, 0},                  {Variant(true), -10000, 0},
      {Variant(), 0, 0},                     {Variant::Null(), 0, 94},
  };
  for (const IntCase& c : cases) {
    Currency got;
    EXPECT_EQ(ErrorOf([&] { got = c.v.ToCurrency(); }), c.error) << c.v;
    if (c.error == 0) { EXPECT_EQ(got.scaled, c.want) << c.v; }
  }
  // Divides the scaled value by ten thousand.
  EXPECT_EQ(Currency{12345}.ToDouble(), 1.2345);
}

// True and False are read in any case, with surrounding spaces; other text goes through its
// number, where non-zero is true, and anything else, even "yes" or "", is a mismatch.
TEST(Variant, ToBool) {
  struct Case {
    Variant v;
    bool want;
    int error;
  };
  const Case cases[] = {
      {Variant("True"), true, 0},  {Variant("false"), false, 0}, {Variant(" TRUE "), true, 0},
      {Variant("0"), false, 0},    {Variant("2.5"), true, 0},    {Variant("-1"), true, 0},
      {Variant(0.0), false, 0},    {Variant(0.1), true, 0},      {I16(0), false, 0},
      {Cur(1), true, 0},           {Variant(), false, 0},        {Variant(true), true, 0},
      {Variant("yes"), false, 13}, {Variant(""), false, 13},     {Variant::Null(), false, 94},
  };
  for (const Case& c : cases) {
    bool got = false;
    EXPECT_EQ(ErrorOf([&] { got = c.v.ToBool(); }), c.error) << c.v;
    if (c.error == 0) { EXPECT_EQ(got, c.want) << c.v; }
  }
}

// Text is read as a date, with an impossible day giving 13. A number is taken as a serial, and one
// past the last representable day, such as 1e7, overflows (6).
TEST(Variant, ToDate) {
  EXPECT_EQ(Variant("01/02/2020").ToDate(), Date::FromParts(2020, 2, 1));
  EXPECT_EQ(Variant(Date{5}).ToDate(), Date{5});
  EXPECT_EQ(Variant(43831.5).ToDate(), Date{43831.5});
  EXPECT_EQ(ErrorOf([] { Variant::Null().ToDate(); }), 94);
  EXPECT_EQ(ErrorOf([] { Variant("31/02/2020").ToDate(); }), 13);
  EXPECT_EQ(ErrorOf([] { Variant(1e7).ToDate(); }), 6);
}

// Only a String gives its text here; every other type, Null included, is a mismatch (13), not
// converted.
TEST(Variant, AsString) {
  EXPECT_EQ(Variant("x").AsString(), "x");
  EXPECT_EQ(ErrorOf([] { I16(5).AsString(); }), 13);
  EXPECT_EQ(ErrorOf([] { Variant::Null().AsString(); }), 13);
}

// Numeric types compare by value across types, so Currency 50000 equals Long 5. A String never
// equals a number, a Boolean never equals an Integer, and a Date never equals a Double. Null
// equals Null but not Empty, and strings compare with case.
TEST(Variant, Equality) {
  EXPECT_EQ(I16(5), I32(5));
  EXPECT_EQ(I32(5), Variant(5.0));
  EXPECT_EQ(Cur(50000), I32(5));
  EXPECT_EQ(Cur(25000), Variant(2.5));
  EXPECT_EQ(Variant::Null(), Variant::Null());
  EXPECT_EQ(Variant(), Variant());
  EXPECT_EQ(Variant("a"), Variant("a"));
  EXPECT_EQ(Variant(Date{3}), Variant(Date{3}));
  EXPECT_EQ(Variant(true), Variant(true));
  EXPECT_NE(Variant::Null(), Variant());
  EXPECT_NE(Variant("a"), Variant("A"));
  EXPECT_NE(Variant("5"), I32(5));
  EXPECT_NE(Variant(true), I16(-1));
  EXPECT_NE(Variant(Date{3}), Variant(3.0));
  EXPECT_NE(Cur(50001), I32(5));
}

// The type name comes first, then the value, with strings in quotes.
TEST(Variant, Describe) {
  EXPECT_EQ(Variant::Null().Describe(), "Null");
  EXPECT_EQ(I16(3).Describe(), "Integer 3");
  EXPECT_EQ(Variant("a").Describe(), "String \"a\"");
}

// Day 0 is 1899-12-30, and 1900 has no 29 February (60 is 28 February, 61 is 1 March); earlier
// days count down below 0. Each case also checks that ToParts turns the serial back into the same
// day at midnight.
TEST(Dates, SerialsOfKnownDays) {
  struct Case {
    int y, m, d;
    double serial;
  };
  const Case cases[] = {{1899, 12, 30, 0},   {1900, 1, 1, 2},        {1900, 2, 28, 60},
                        {1900, 3, 1, 61},    {2020, 1, 1, 43831},    {2020, 2, 29, 43890},
                        {9999, 12, 31, 2958465}, {100, 1, 1, -657434}, {1899, 12, 29, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(Date::FromParts(c.y, c.m, c.d).serial, c.serial) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d, h, mi, s;
    Date{c.serial}.ToParts(y, m, d, h, mi, s);
    // Packs year, month and day into one number, so a single failure message shows the whole date.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    EXPECT_EQ(h + mi + s, 0);
  }
}

// Parts out of range carry over: month 13 is January of the next year, day 0 is the last day of
// the month before, and hour 24 is the next midnight.
TEST(Dates, TimeOfDayAndOverflowingParts) {
  EXPECT_EQ(Date::FromParts(2020, 1, 1, 12).serial, 43831.5);
  EXPECT_EQ(Date::FromParts(1899, 12, 29, 6).serial, -1.25);  // fraction counts up before 1899-12-30
  EXPECT_EQ(Date::FromParts(2019, 13, 1), Date::FromParts(2020, 1, 1));
  EXPECT_EQ(Date::FromParts(2020, 3, 0), Date::FromParts(2020, 2, 29));
  EXPECT_EQ(Date::FromParts(2020, 1, 1, 24), Date::FromParts(2020, 1, 2));

  int y, m, d, h, mi, s;
  Date::FromParts(2023, 7, 15, 23, 59, 59).ToParts(y, m, d, h, mi, s);
  EXPECT_EQ((std::vector<int>{y, m, d, h, mi, s}), (std::vector<int>{2023, 7, 15, 23, 59, 59}));
  // A serial beyond the date range, or NaN, raises 6 when it is split into parts or formatted.
  EXPECT_EQ(ErrorOf([&] { Date{1e12}.ToParts(y, m, d, h, mi, s); }), 6);
  EXPECT_EQ(ErrorOf([] { FormatDate(Date{std::nan("")}); }), 6);
}

// Day-first dates take /, - or . as long as both separators are the same. Two-digit years from 00
// to 29 are 20xx and from 30 to 99 are 19xx; a four-digit year below 100 is rejected. A time, H:M
// or H:M:S after any number of spaces, is optional. The year-first form needs '-', and only it
// takes a 'T' or fractional seconds. Out-of-range parts, a lone hour or a lone time are rejected.
TEST(Dates, ParseDate) {
  struct Case {
    const char* text;
    Date want;
  };
  const Date feb1 = Date::FromParts(2020, 2, 1);
  const Case valid[] = {
      {"01/02/2020", feb1},
      {"1/2/2020", feb1},
      {"1-2-2020", feb1},
      {"01.02.2020", feb1},
      {"  01/02/2020\t", feb1},
      {"01/02/20", feb1},
      {"01/02/99", Date::FromParts(1999, 2, 1)},
      {"31/12/29", Date::FromParts(2029, 12, 31)},
      {"01/01/30", Date::FromParts(1930, 1, 1)},
      {"29/02/2020", Date::FromParts(2020, 2, 29)},
      {"29/02/2000", Date::FromParts(2000, 2, 29)},
      {"01/02/2020 13:05", Date::FromParts(2020, 2, 1, 13, 5)},
      {"01/02/2020 13:05:09", Date::FromParts(2020, 2, 1, 13, 5, 9)},
      {"01/02/2020   7:5:9", Date::FromParts(2020, 2, 1, 7, 5, 9)},
      {"2020-02-01", feb1},
      {"2020-2-1", feb1},
      {"2020-02-01 13:05:09", Date::FromParts(2020, 2, 1, 13, 5, 9)},
      {"2020-02-01T13:05:09", Date::FromParts(2020, 2, 1, 13, 5, 9)},
      {"2020-02-01 00:00:00", feb1},
      {"2020-02-01 13:05:09.5", Date{feb1.serial + (13 * 3600 + 5 * 60 + 9.5) / 86400.0}},
      {"15/06/1850", Date::FromParts(1850, 6, 15)},
  };
  for (const Case& c : valid) {
    // Starts at a value no case expects, so a success that leaves got unset still fails the
    // comparison.
    Date got{-999};
    EXPECT_TRUE(ParseDate(c.text, got)) << c.text;
    EXPECT_DOUBLE_EQ(got.serial, c.want.serial) << c.text;
  }
  const char* invalid[] = {"",           "abc",           "31/02/2020",      "29/02/2019",
                           "29/02/1900", "00/01/2020",    "01/13/2020",      "01/00/2020",
                           "01/02/202",  "01/02/20201",   "01/02-2020",      "123/01/2020",
                           "01/02/2020 24:00", "01/02/2020 12:60", "01/02/2020 12:00:60",
                           "01/02/2020x", "01/02/2020 12", "01/02/2020T10:00", "2020/02/01",
                           "2020-02-30", "2020-02-01 10:00:00.", "01/02/0050", "12:30"};
  for (const char* text : invalid) {
    Date got;
    EXPECT_FALSE(ParseDate(text, got)) << text;
  }
}

// FormatDate's text must parse back to the same text and to within 1e-9 of a day of the serial.
TEST(Dates, FormatThenParseRoundTrips) {
  for (const Date d : {Date::FromParts(2024, 12, 31, 23, 59, 59), Date::FromParts(1900, 1, 1),
                       Date::FromParts(2001, 9, 9, 1, 46, 40)}) {
    Date back;
    ASSERT_TRUE(ParseDate(FormatDate(d), back)) << FormatDate(d);
    EXPECT_EQ(FormatDate(back), FormatDate(d));
    EXPECT_NEAR(back.serial, d.serial, 1e-9);
  }
}

// Reads the longest leading number and ignores the rest. Spaces, tabs and line feeds are skipped
// anywhere, so "1 e 2" is 100, but a carriage return ends the reading. A second point, a comma or
// a second sign stops it ("--5" is 0), an exponent without digits is dropped, and an exponent that
// overflows raises 6.
TEST(Numbers, NumericPrefixReadsLikeVal) {
  struct Case {
    const char* text;
    double want;
  };
  const Case cases[] = {
      {"12abc", 12},   {"abc", 0},      {" 2.5", 2.5},   {"1 2", 12},      {"-3.5x", -3.5},
      {"", 0},         {"1e3", 1000},   {"1.5D2", 150},  {"1e", 1},        {"1e+x", 1},
      {"\t-\n4", -4},  {".5", 0.5},     {"1.2.3", 1.2},  {"- 5", -5},      {"+7", 7},
      {"--5", 0},      {"12,5", 12},    {"0012", 12},    {"1 e 2", 100},   {"-", 0},
      {"2.5E-1", 0.25}, {"\r5", 0},     {"5\r6", 5},     {"$5", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(NumericPrefix(c.text), c.want) << c.text;
  EXPECT_EQ(ErrorOf([] { NumericPrefix("1E400"); }), 6);
}

// Succeeds only when the whole text, apart from surrounding spaces, is one number; a lone sign, an
// exponent without digits, a doubled point or a comma fails.
TEST(Numbers, ParseNumberNeedsTheWholeText) {
  struct Case {
    const char* text;
    bool ok;
    double want;
  };
  const Case cases[] = {{"12", true, 12},    {" -1.5 ", true, -1.5}, {"1e2", true, 100},
                        {"1E+2", true, 100}, {"+.5", true, 0.5},     {"7.", true, 7},
                        {"0", true, 0},      {"12a", false, 0},      {"", false, 0},
                        {" ", false, 0},     {"+", false, 0},        {"1e+", false, 0},
                        {"1..2", false, 0},  {"1,2", false, 0},      {"--1", false, 0}};
  for (const Case& c : cases) {
    double got = -99;
    EXPECT_EQ(ParseNumber(c.text, got), c.ok) << c.text;
    if (c.ok) { EXPECT_DOUBLE_EQ(got, c.want) << c.text; }
  }
}

// FromDouble scales by ten thousand; NaN and 9.3e14, past Currency's largest value of about
// 9.22e14, raise 6.
TEST(Numbers, FormatCurrencyAndFromDouble) {
  EXPECT_EQ(FormatCurrency(Currency{0}), "0");
  EXPECT_EQ(FormatCurrency(Currency{-10000}), "-1");
  EXPECT_EQ(FormatCurrency(Currency{10500}), "1.05");
  EXPECT_EQ(Currency::FromDouble(1234.5).scaled, 12345000);
  EXPECT_EQ(Currency::FromDouble(-0.5).scaled, -5000);
  EXPECT_EQ(ErrorOf([] { Currency::FromDouble(std::nan("")); }), 6);
  EXPECT_EQ(ErrorOf([] { Currency::FromDouble(9.3e14); }), 6);
}

}  // namespace
}  // namespace vz
