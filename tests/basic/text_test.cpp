// Text rules: character positions, case-insensitive search and replace with Latin-1
// folding, blank-only trims, argument errors and the Windows-1252 conversions.
#include "platform/basic/text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/basic/error.h"

namespace vz::text {
namespace {

// Runs f and returns the number of the Error it throws, or 0 if it returns normally; an exception
// of another type passes through to the test.
int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.Number();
  }
  return 0;
}

// Counts UTF-8 characters, not bytes: "ñandú" is 7 bytes but 5 characters and "€ 5" is 5 bytes but
// 3. A lead byte with nothing after it, such as the trailing "\xc3", also counts once.
TEST(Text, LenCountsCharacters) {
  EXPECT_EQ(Len(""), 0);
  EXPECT_EQ(Len("abc"), 3);
  EXPECT_EQ(Len("ñandú"), 5);
  EXPECT_EQ(Len("€ 5"), 3);
  EXPECT_EQ(Len("a\xff\xfe"), 3);  // each broken byte is one character
  EXPECT_EQ(Len("a\xc3"), 2);
}

// Positions and lengths are 1-based and in characters; a length past the end is cut at the end,
// and a start past the end gives "". Mid("ñandú", 2, 3) takes characters 2 to 4, "and".
TEST(Text, LeftRightMid) {
  struct Case {
    std::string got, want;
  };
  const Case cases[] = {
      {Left("ñandú", 2), "ña"},      {Left("abc", 10), "abc"},   {Left("abc", 0), ""},
      {Right("ñandú", 2), "dú"},     {Right("abc", 10), "abc"},  {Right("abc", 0), ""},
      {Mid("ñandú", 2, 3), "and"},   {Mid("ñandú", 4), "dú"},    {Mid("abc", 4), ""},
      {Mid("abc", 9, 2), ""},        {Mid("abc", 2, 0), ""},     {Mid("abc", 2, 99), "bc"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// A negative length, or a start of 0 in Mid or InStr, raises error 5 (invalid procedure call).
TEST(Text, ArgumentErrorsAreInvalidCall) {
  const std::function<void()> calls[] = {
      [] { Left("abc", -1); },   [] { Right("abc", -1); },  [] { Mid("abc", 0); },
      [] { Mid("abc", 0, 1); },  [] { Mid("abc", 1, -1); }, [] { InStr("abc", "a", 0); },
  };
  for (const auto& call : calls) EXPECT_EQ(ErrorOf(call), 5);
}

// Only spaces are removed; tabs and newlines at the ends stay, even when they sit under spaces.
TEST(Text, TrimsRemoveBlanksOnly) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(Trim(" \ta\t "), "\ta\t");
  EXPECT_EQ(Trim("\n x \n"), "\n x \n");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(LTrim("  a  "), "a  ");
  EXPECT_EQ(RTrim("  a  "), "  a");
  EXPECT_EQ(LTrim(""), "");
}

// UCase maps ÿ to Ÿ, outside Latin-1, while ß, ÷ and µ stay. LCase leaves × and Ā as they are.
TEST(Text, CaseConversionCoversLatin1) {
  EXPECT_EQ(UCase("abc ñandú éÉ àÿ"), "ABC ÑANDÚ ÉÉ ÀŸ");
  EXPECT_EQ(LCase("ABC ÑANDÚ Éé ÀŸ"), "abc ñandú éé àÿ");
  EXPECT_EQ(UCase("straße ÷ µ"), "STRAßE ÷ µ");  // no single capital, not letters, outside the pairs
  EXPECT_EQ(LCase("× Ā"), "× Ā");
  EXPECT_EQ(UCase("a\xff"), "A\xff");  // broken bytes are kept as they are
  EXPECT_EQ(UCase("x1-y"), "X1-Y");
}

// FoldCase folds only within Latin-1: ÿ stays ÿ here, although UCase gives Ÿ, so folded comparison
// treats ÿ and Ÿ as different.
TEST(Text, FoldCase) {
  struct Case {
    char32_t in, out;
  };
  const Case cases[] = {{U'a', U'A'}, {U'A', U'A'},   {U'z', U'Z'},         {U'ñ', U'Ñ'},
                        {U'é', U'É'}, {U'þ', U'Þ'},   {U'÷', U'÷'},         {U'ÿ', U'ÿ'},
                        {U'ß', U'ß'}, {U'Ā', U'Ā'},   {U'1', U'1'},         {U'€', U'€'}};
  for (const Case& c : cases) EXPECT_EQ(FoldCase(c.in), c.out) << uint32_t(c.in);
}

// Results are 1-based character positions, 0 when not found. An empty find returns start while
// start is at most Len + 1: for "abc", start 4 gives 4, start 5 gives 0. Accents are not folded
// away, so "CAMION" matches only the unaccented word at 8.
TEST(Text, InStrFindsFromAPosition) {
  struct Case {
    const char* s;
    const char* find;
    int64_t start, want;
  };
  const Case cases[] = {
      {"abcabc", "BC", 1, 2},        {"abcabc", "bc", 3, 5},      {"abcabc", "bc", 6, 0},
      {"abc", "abcd", 1, 0},         {"abc", "c", 10, 0},         {"abc", "x", 1, 0},
      {"abc", "", 2, 2},             {"abc", "", 4, 4},           {"abc", "", 5, 0},
      {"", "", 1, 1},                {"", "a", 1, 0},
      {"ñandú", "DÚ", 1, 4},         {"ÑANDÚ", "andú", 1, 2},     {"xñaña", "ÑA", 3, 4},
      {"ñandú", "ND", 1, 3},         {"camión camion", "CAMION", 1, 8},
      {"ñandú ñandú", "A", 3, 8},    {"ÉCOLE", "é", 1, 1},        {"a\xff" "b", "B", 1, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InStr(c.s, c.find, c.start), c.want) << c.s << " / " << c.find << " @" << c.start;
  }
}

// The last match's position; an empty find gives the length, 3 for "abc".
TEST(Text, InStrRevFindsTheLastOccurrence) {
  struct Case {
    const char* s;
    const char* find;
    int64_t want;
  };
  const Case cases[] = {{"abcabc", "BC", 5}, {"ñaña", "ÑA", 3}, {"ñaña", "A", 4},
                        {"abc", "x", 0},     {"abc", "", 3},    {"ab", "abc", 0}};
  for (const Case& c : cases) EXPECT_EQ(InStrRev(c.s, c.find), c.want) << c.s << " / " << c.find;
}

// Both fold case as FoldCase does: é and e stay different, and broken bytes must match byte for
// byte.
TEST(Text, ContainsAndEqualsIgnoreCase) {
  EXPECT_TRUE(Contains("Mañana", "ÑAN"));
  EXPECT_TRUE(Contains("Mañana", "MA"));
  EXPECT_TRUE(Contains("abc", ""));
  EXPECT_FALSE(Contains("Mañana", "nan "));

  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {{"Ñandú", "ñANDÚ", true}, {"abc", "ABC", true}, {"", "", true},
                        {"abc", "abd", false},    {"abc", "ab", false}, {"ab", "abc", false},
                        {"é", "e", false},        {"ÿ", "Ÿ", false},    {"a\xff", "A\xff", true}};
  for (const Case& c : cases) EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

// Matching resumes after each inserted replacement, so "aaa" becomes six a's, and matches never
// overlap: "ABA" in "abab" is replaced once, leaving "b". An empty find leaves the text unchanged.
TEST(Text, ReplaceAllIgnoringCase) {
  struct Case {
    const char* s;
    const char* find;
    const char* repl;
    const char* want;
  };
  const Case cases[] = {
      {"aXbxc", "x", "-", "a-b-c"},
      {"aaa", "a", "aa", "aaaaaa"},  // inserted text is not searched again
      {"abab", "ABA", "x", "xb"},
      {"Canción CANCIÓN", "canción", "x", "x x"},
      {"ÑañA", "ña", "n", "nn"},
      {"ñandú X ñandú", "x", "y", "ñandú y ñandú"},
      {"abc", "", "z", "abc"},
      {"abc", "d", "z", "abc"},
      {"", "a", "b", ""},
      {"a,b,c", ",", "", "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(Replace(c.s, c.find, c.repl), c.want) << c.s;
}

// ReplaceExact matches case exactly; QuoteSql doubles each single quote.
TEST(Text, ReplaceExactAndQuoteSql) {
  EXPECT_EQ(ReplaceExact("aAa", "a", "b"), "bAb");
  EXPECT_EQ(ReplaceExact("ñÑ", "ñ", "n"), "nÑ");
  EXPECT_EQ(ReplaceExact("abc", "", "x"), "abc");
  EXPECT_EQ(QuoteSql("O'Neil"), "O''Neil");
  EXPECT_EQ(QuoteSql("''"), "''''");
  EXPECT_EQ(QuoteSql("plain"), "plain");
}

// Each byte of a malformed sequence becomes its own U+FFFD: three for the encoded surrogate, two
// for the overlong form.
TEST(Text, Utf32RoundTrip) {
  EXPECT_EQ(ToU32("añ€😀"), U"añ€😀");
  EXPECT_EQ(FromU32(U"añ€😀"), "añ€😀");
  EXPECT_EQ(ToU32("a\xff" "b"), U"a\uFFFDb");
  EXPECT_EQ(ToU32("\xed\xa0\x80"), U"\uFFFD\uFFFD\uFFFD");  // an encoded surrogate is no character
  EXPECT_EQ(ToU32("\xc0\xaf"), U"\uFFFD\uFFFD");            // overlong form
}

// Each case checks both directions. 0x81, 0x8D and 0x9D, which cp1252 leaves undefined, map to the
// C1 controls of the same number, so they also come back as the same byte.
TEST(Text, Cp1252Conversions) {
  struct Case {
    std::string bytes, utf8;
  };
  const Case cases[] = {{"\x80", "€"},     {"\xf1", "ñ"},       {"\xd1", "Ñ"},     {"\x9f", "Ÿ"},
                        {"\x85", "…"},     {"\x81", "\u0081"},  {"\x8d", "\u008d"}, {"\x9d", "\u009d"},
                        {"\xa0", "\u00a0"}, {"\xff", "ÿ"},      {"abc", "abc"},    {"\x93x\x94", "“x”"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FromCp1252(c.bytes), c.utf8);
    EXPECT_EQ(ToCp1252(c.utf8), c.bytes);
  }
}

// Builds all 256 byte values in order and checks that the pair of conversions gives every byte
// back.
TEST(Text, Cp1252RoundTripsEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(ToCp1252(FromCp1252(all)), all);
}

// Each unmappable character becomes one '?', whatever its length in bytes; a malformed UTF-8 byte
// does too.
TEST(Text, Cp1252UnmappableBecomesQuestionMark) {
  EXPECT_EQ(ToCp1252("日本"), "??");
  EXPECT_EQ(ToCp1252("a\u0080b"), "a?b");  // a C1 control that cp1252 uses for another character
  EXPECT_EQ(ToCp1252("Āx😀"), "?x?");
  EXPECT_EQ(ToCp1252("\xff"), "?");
}

}  // namespace
}  // namespace vz::text
