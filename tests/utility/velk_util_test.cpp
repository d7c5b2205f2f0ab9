// VelkUtil's pure operations, case by case.
#include "utility/velk_util.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/basic/os.h"
#include "utility/velk_entorno.h"
#include "utility/velk_equipo.h"
#include "utility/velk_ini.h"

namespace vz {
namespace {

// Runs f and returns the number of any Error it throws, or 0 if it returns normally; exceptions of
// other types are not caught and reach the test runner.
int32_t ErrorNumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.Number();
  }
  return 0;
}

TEST(VelkUtilTest, ValorCampoNeverGivesNull) {
  const VelkUtil u;
  struct Case {
    Variant in;
    Variant expected;
    VarType type;
  };
  // Null and Empty both become "" of type String; every other input comes back unchanged and keeps
  // its own type, so a blank-padded string is not trimmed.
  const Case cases[] = {
      {Variant::Null(), Variant(""), VarType::String},
      {Variant(), Variant(""), VarType::String},
      {Variant(int32_t{5}), Variant(int32_t{5}), VarType::Long},
      {Variant(int16_t{0}), Variant(int16_t{0}), VarType::Integer},
      {Variant(2.5), Variant(2.5), VarType::Double},
      {Variant(Currency{12345}), Variant(Currency{12345}), VarType::Currency},
      {Variant(Date::FromParts(2005, 10, 7)), Variant(Date::FromParts(2005, 10, 7)), VarType::Date},
      {Variant(true), Variant(true), VarType::Boolean},
      {Variant("  abc "), Variant("  abc "), VarType::String},
  };
  for (const Case& c : cases) {
    const Variant out = u.ValorCampo(c.in);
    EXPECT_EQ(out, c.expected) << c.in.Describe();
    EXPECT_EQ(out.Type(), c.type) << c.in.Describe();
  }
}

TEST(VelkUtilTest, ValorNumericoReadsTheNumberAtTheStart) {
  const VelkUtil u;
  struct Case {
    const char* text;
    int64_t scaled;
  };
  // scaled is the value times 10000, rounded to four decimals: "1.23456" gives 12346 and "0.00004"
  // gives 0. Reading stops at the first character that cannot continue the number, so "1,5" gives
  // 1. Blanks between digits are skipped, so "1 000" reads as 1000. Exponents are accepted: "1e3"
  // becomes 10000000.
  const Case cases[] = {
      {"4", 40000},         {"12.5", 125000},    {" 2.5", 25000},   {"12abc", 120000},
      {"abc", 0},           {"", 0},             {" ", 0},          {"1,5", 10000},
      {"-3.5x", -35000},    {"1.23456", 12346},  {"1e3", 10000000}, {"0.00004", 0},
      {"1 000", 10000000},  {"-1234567.89", -12345678900},
  };
  for (const Case& c : cases) EXPECT_EQ(u.ValorNumerico(c.text).scaled, c.scaled) << c.text;
  // 1e20 times 10000 is 1e24, which is past the int64 range of the scaled value, so it raises
  // kOverflow instead of wrapping.
  EXPECT_EQ(ErrorNumberOf([&] { u.ValorNumerico("1e20"); }), err::kOverflow);
  EXPECT_EQ(ErrorNumberOf([&] { u.ValorNumerico("-1e300"); }), err::kOverflow);
}

TEST(VelkUtilTest, ValorEnteroRoundsHalvesToEven) {
  const VelkUtil u;
  struct Case {
    const char* text;
    int32_t expected;
  };
  // An exact half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while 2.51 gives 3.
  // Text that does not start with a number gives 0, and the whole int32 range is accepted at both
  // ends.
  const Case cases[] = {
      {"7", 7},     {"2.5", 2},   {"3.5", 4},     {"-2.5", -2},           {"2.51", 3},
      {"12abc", 12}, {"", 0},     {"x1", 0},      {"2147483647", 2147483647},
      {"-2147483648", -2147483648},
  };
  for (const Case& c : cases) EXPECT_EQ(u.ValorEntero(c.text), c.expected) << c.text;
  // One past INT32_MAX, or a large negative exponent, raises kOverflow instead of being clamped.
  EXPECT_EQ(ErrorNumberOf([&] { u.ValorEntero("2147483648"); }), err::kOverflow);
  EXPECT_EQ(ErrorNumberOf([&] { u.ValorEntero("-1e10"); }), err::kOverflow);
}

TEST(VelkUtilTest, CuentaPalabrasCountsRunsOfNonBlanks) {
  const VelkUtil u;
  struct Case {
    const char* text;
    int32_t expected;
  };
  // Tabs, CR and LF separate words just as spaces do, but punctuation does not, so "a,b c" counts
  // as two words; multibyte letters stay inside their word.
  const Case cases[] = {{"", 0},          {"   ", 0},          {"uno", 1},
                        {"uno dos", 2},   {"  uno   dos  ", 2}, {"uno\tdos\r\ntres", 3},
                        {"año niño", 2},  {"a,b c", 2},         {"\n\n", 0}};
  for (const Case& c : cases) EXPECT_EQ(u.CuentaPalabras(c.text), c.expected) << c.text;
}

TEST(VelkUtilTest, QuitarCaracteresRemovesEveryGivenCharacter) {
  const VelkUtil u;
  struct Case {
    const char* text;
    const char* c1;
    const char* c2;
    const char* c3;
    const char* expected;
  };
  // Each non-empty argument removes every occurrence of that one character; an empty argument
  // removes nothing. Matching is case-sensitive and works on whole characters, so "ñ" is removed
  // as one character.
  const Case cases[] = {
      {"A=B", "=", "", "", "AB"},
      {" =Gestion= ", "=", "", "", " Gestion "},
      {"a-b.c-d", "-", ".", "", "abcd"},
      {"x,y;z", ",", ";", "z", "xy"},
      {"Aa", "a", "", "", "A"},  // letter case is respected
      {"niño", "ñ", "", "", "nio"},
      {"abc", "", "", "", "abc"},
      {"", "=", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(u.QuitarCaracteres(c.text, c.c1, c.c2, c.c3), c.expected) << c.text;
  }
  // The second and third characters can be left out when only one needs removing.
  EXPECT_EQ(u.QuitarCaracteres("a=b", "="), "ab");
}

TEST(VelkUtilTest, ReemplazarIgnoresCase) {
  const VelkUtil u;
  struct Case {
    const char* text;
    const char* find;
    const char* repl;
    const char* expected;
  };
  // Matching ignores case even for accented capitals. An empty search text leaves the input
  // unchanged instead of looping. Scanning resumes after each inserted replacement, so "aa" with
  // "a" replaced by "aa" becomes "aaaa" rather than growing without end.
  const Case cases[] = {
      {"Hola Mundo", "mundo", "Gente", "Hola Gente"},
      {"aAa", "a", "b", "bbb"},
      {"abc", "", "x", "abc"},
      {"ÑANDÚ y ñandú", "ñandú", "ave", "ave y ave"},
      {"aa", "a", "aa", "aaaa"},  // inserted text is not scanned again
      {"sin cambio", "zz", "y", "sin cambio"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(u.Reemplazar(c.text, c.find, c.repl), c.expected) << c.text;
    // Both entry points must give identical results for every case.
    EXPECT_EQ(u.ReemplazarTexto(c.text, c.find, c.repl), c.expected) << c.text;
  }
}

TEST(VelkUtilTest, AjustarTextoTrimsAndRightAligns) {
  const VelkUtil u;
  struct Case {
    const char* text;
    std::optional<int> width;
    const char* expected;
  };
  // Without a width, only spaces are trimmed from both ends. With a width, the trimmed text is
  // padded on the left up to that many characters, or cut to its first characters when longer.
  // Blank or empty input stays empty.
  const Case cases[] = {
      {"  a b  ", std::nullopt, "a b"},
      {"\ta ", std::nullopt, "\ta"},  // only blanks are trimmed
      {"", std::nullopt, ""},
      {"1", 4, "   1"},
      {"  1 ", 4, "   1"},
      {"12", 4, "  12"},
      {"abcd", 4, "abcd"},
      {"abcdef", 4, "abcd"},
      {"ñu", 4, "  ñu"},  // widths count characters
      {"", 4, ""},        // empty stays empty: callers put their own default
      {"   ", 4, ""},
      {"a", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(u.AjustarTexto(c.text, c.width), c.expected)
        << "'" << c.text << "' width " << c.width.value_or(-99);
  }
  // A negative width is rejected with kInvalidCall rather than treated as zero.
  EXPECT_EQ(ErrorNumberOf([&] { u.AjustarTexto("a", -1); }), err::kInvalidCall);
}

TEST(VelkUtilTest, AgregarBarraEndsInOneSeparator) {
  const VelkUtil u;
  struct Case {
    const char* folder;
    const char* expected;
  };
  // Linux: "/" is the separator and "\\" an ordinary character.
  const Case posix[] = {{"/opt/app", "/opt/app/"}, {"/opt/app/", "/opt/app/"},
                        {"/opt/app//", "/opt/app/"}, {"", "/"},
                        {"/", "/"},                 {"rel", "rel/"},
                        {"C:\\dir\\", "C:\\dir\\/"}};
  // Windows: "\\" is written, and a trailing "/" or "\\" is dropped first.
  const Case windows[] = {{"C:\\dir", "C:\\dir\\"}, {"C:\\dir\\", "C:\\dir\\"},
                          {"C:\\dir/\\/", "C:\\dir\\"}, {"", "\\"},
                          {"C:\\", "C:\\"},            {"rel", "rel\\"},
                          {"\\\\srv\\velk", "\\\\srv\\velk\\"}, {"/opt/app/", "/opt/app\\"}};
  // The separator is checked at run time, so only the table for the current platform is exercised.
  if (os::PathSeparator() == '/') {
    for (const Case& c : posix) EXPECT_EQ(u.AgregarBarra(c.folder), c.expected) << c.folder;
  } else {
    for (const Case& c : windows) EXPECT_EQ(u.AgregarBarra(c.folder), c.expected) << c.folder;
  }
}

TEST(VelkUtilTest, SharedObjectsLiveForTheRun) {
  // Each accessor must hand back the same object on every call for the whole run.
  EXPECT_EQ(&SharedVelkUtil(), &SharedVelkUtil());
  EXPECT_EQ(&SharedVelkEquipo(), &SharedVelkEquipo());
  EXPECT_EQ(&SharedVelkIni(), &SharedVelkIni());
  EXPECT_EQ(&SharedVelkEntorno(), &SharedVelkEntorno());
  // A null window must be accepted without throwing.
  SharedVelkUtil().PrepararVentana(nullptr, true);
}

TEST(VelkEntornoTest, RutaAplicacionStoresTheFolder) {
  VelkEntorno e;
  // A new VelkEntorno starts with an empty path, and RutaAplicacion stores the folder exactly as
  // given, trailing slash included.
  EXPECT_EQ(e.Ruta(), "");
  e.RutaAplicacion("/opt/velk2zot/");
  EXPECT_EQ(e.Ruta(), "/opt/velk2zot/");
}

}  // namespace
}  // namespace vz
