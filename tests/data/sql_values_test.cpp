// SQL literals, field type classes and name utilities of DB_Dll.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

#include "data/db_dll.h"
#include "support/recording_engine.h"

namespace vz::test {
namespace {

// Returns the number of the Error that f throws, or 0 when f returns normally; exceptions of other
// types pass through.
int32_t ErrorNumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.Number();
  }
  return 0;
}

// A date and time in the form each engine reads without looking at its date order.
TEST(DateTimeLiteral, OneUnambiguousFormPerEngine) {
  struct Case {
    const char* cs;
    ado::Dialect dialect;
    const char* expected;
  };
  // Both the engine's dialect and the provider in the string can choose the Oracle form: an
  // OraOLEDB string with Dialect::Other and a DSN with Dialect::Oracle both give TO_DATE. SQL
  // Server gets the ISO form with T, while SQLite and PostgreSQL get a space between date and
  // time.
  const Case cases[] = {
      {"PROVIDER=SQLOLEDB;Server=SRV1;Database =Gestion;UId=ana;Pwd=x;", ado::Dialect::SqlServer,
       "'2005-10-07T14:03:22'"},
      {"Provider=OraOLEDB.Oracle.1;Data Source=VENTAS;User Id=ana;Password=x;", ado::Dialect::Other,
       "TO_DATE('2005-10-07 14:03:22','YYYY-MM-DD HH24:MI:SS')"},
      {"DSN=ventas", ado::Dialect::Oracle, "TO_DATE('2005-10-07 14:03:22','YYYY-MM-DD HH24:MI:SS')"},
      {"Server=(sqlite);Database=v.db", ado::Dialect::SQLite, "'2005-10-07 14:03:22'"},
      {"DSN=pg", ado::Dialect::PostgreSQL, "'2005-10-07 14:03:22'"},
  };
  for (const Case& c : cases) {
    DB_Dll db;
    db.gConnString = c.cs;
    RecordingEngine::Attach(db.gCnn, c.cs, c.dialect);
    EXPECT_EQ(db.DateTimeLiteral(Date::FromParts(2005, 10, 7, 14, 3, 22)), c.expected) << c.cs;
  }
}

// The result is always text. With tipo left out, strings are quoted with quotes doubled, Null
// gives NULL, a date is written day/month/year in quotes, and a boolean as 'True'. "@" writes the
// leading number, so " 1234.50 kg" gives 1234.5 and non-numbers, Empty and Null give 0;
// Currency{12345000} also gives 1234.5. "'" always quotes, turning "''" into six quotes and Empty
// into ''. An empty or any other tipo writes the value bare, yet Null stays NULL.
TEST(SqlValue, WritesEachKindOfLiteral) {
  struct Case {
    Variant valor;
    std::optional<std::string> tipo;  // nullopt: omitted
    std::string expected;
  };
  const Case cases[] = {
      {Variant("abc"), std::nullopt, "'abc'"},
      {Variant::Null(), std::nullopt, "NULL"},
      {Variant(int16_t{12}), "", "12"},
      {Variant("1234.5"), "@", "1234.5"},
      {Variant(" 1234.50 kg"), "@", "1234.5"},
      {Variant(1234.5), "@", "1234.5"},
      {Variant(Currency{12345000}), "@", "1234.5"},
      {Variant("-3.25"), "@", "-3.25"},
      {Variant("abc"), "@", "0"},
      {Variant(), "@", "0"},
      {Variant::Null(), "@", "0"},
      {Variant("O'Neil"), std::nullopt, "'O''Neil'"},
      {Variant("''"), "'", "''''''"},
      {Variant(""), "'", "''"},
      {Variant(), "'", "''"},
      {Variant("abc"), "", "abc"},
      {Variant("O'Neil"), "x", "O'Neil"},
      {Variant::Null(), "", "NULL"},
      {Variant::Null(), "x", "NULL"},
      {Variant(Date::FromParts(2005, 10, 7)), std::nullopt, "'07/10/2005'"},
      {Variant(true), std::nullopt, "'True'"},
  };
  DB_Dll db;
  for (const Case& c : cases) {
    const Variant v = c.tipo ? db.SQLValue(c.valor, *c.tipo) : db.SQLValue(c.valor);
    EXPECT_EQ(v.Type(), VarType::String) << c.valor.Describe();
    EXPECT_EQ(v.ToText(), c.expected) << c.valor.Describe() << " tipo " << c.tipo.value_or("<omitted>");
  }
}

// Each predicate must be true for exactly its listed codes over -2 to 300, given as int32. A code
// also counts as a double or as padded text; a non-integral double, Empty and Null are false;
// non-numeric text raises a type mismatch.
TEST(TypeClasses, TrueExactlyForTheListedCodes) {
  DB_Dll db;
  struct Class {
    const char* name;
    // A pointer to member lets one loop run all five predicates through db.*test.
    bool (DB_Dll::*test)(const Variant&);
    std::set<int> codes;
  };
  const Class classes[] = {
      {"adodate", &DB_Dll::adodate, {7, 133, 137, 134, 135, 64}},
      {"ADOText", &DB_Dll::ADOText, {8, 201, 203, 200, 202, 130}},
      {"ADONumeric", &DB_Dll::ADONumeric, {20, 14, 5, 3, 131, 4, 2, 16, 21, 19, 18, 17}},
      {"ADOCurrency", &DB_Dll::ADOCurrency, {6}},
      {"ADOBoolean", &DB_Dll::ADOBoolean, {11}},
  };
  for (const Class& c : classes) {
    for (int code = -2; code <= 300; ++code) {
      EXPECT_EQ((db.*c.test)(Variant(int32_t{code})), c.codes.count(code) == 1) << c.name << " " << code;
    }
    // The smallest listed code, since std::set keeps its items ordered.
    const int some = *c.codes.begin();
    EXPECT_TRUE((db.*c.test)(Variant(static_cast<double>(some)))) << c.name;
    EXPECT_TRUE((db.*c.test)(Variant(" " + std::to_string(some) + " "))) << c.name;
    EXPECT_FALSE((db.*c.test)(Variant(some + 0.5))) << c.name;
    EXPECT_FALSE((db.*c.test)(Variant())) << c.name;
    EXPECT_FALSE((db.*c.test)(Variant::Null())) << c.name;
    EXPECT_EQ(ErrorNumberOf([&] { (db.*c.test)(Variant("abc")); }), err::kTypeMismatch) << c.name;
  }
  // int16 values are checked too: 129 is no text code, 6 belongs only to ADOCurrency, and 139 is
  // not numeric.
  EXPECT_FALSE(db.ADOText(Variant(int16_t{129})));
  EXPECT_FALSE(db.ADONumeric(Variant(int16_t{6})));
  EXPECT_FALSE(db.ADONumeric(Variant(int16_t{139})));
  EXPECT_TRUE(db.adodate(Variant(int16_t{64})));
}

// With one dot, stSTF splits there: part 0 returns the left side, any other part the right side,
// and the name is kept. With two or more dots, it strips the leading segment, writes the rest back
// into name and returns that rest for any part, so "dbo.CLIENTES.CODIGO" returns "CLIENTES.CODIGO"
// and leaves name as that. With no dot, part 1 returns the whole name.
TEST(NameUtilities, StSTFSplitsAndWritesBackOnlyWithAnOwner) {
  struct Case {
    std::string name;
    int16_t part;
    std::string result, nameAfter;
  };
  const Case cases[] = {
      {"CLIENTES.CODIGO", 1, "CODIGO", "CLIENTES.CODIGO"},
      {"CLIENTES.CODIGO", 0, "CLIENTES", "CLIENTES.CODIGO"},
      {"CLIENTES.CODIGO", -3, "CODIGO", "CLIENTES.CODIGO"},
      {"CLIENTES", 1, "CLIENTES", "CLIENTES"},
      {"CLIENTES.", 1, "", "CLIENTES."},
      {".CODIGO", 0, "", ".CODIGO"},
      {"dbo.CLIENTES.CODIGO", 0, "CLIENTES.CODIGO", "CLIENTES.CODIGO"},
      {"dbo.CLIENTES.CODIGO", 1, "CLIENTES.CODIGO", "CLIENTES.CODIGO"},
      {"a.b.c.d", 2, "b.c.d", "b.c.d"},
  };
  DB_Dll db;
  for (const Case& c : cases) {
    // A copy per case, since stSTF may rewrite its argument.
    std::string name = c.name;
    EXPECT_EQ(db.stSTF(name, c.part), c.result) << c.name << " " << c.part;
    EXPECT_EQ(name, c.nameAfter) << c.name;
  }
  std::string bare = "CLIENTES";
  // No dot with part 0 raises an invalid call and leaves the name as it was.
  EXPECT_EQ(ErrorNumberOf([&] { db.stSTF(bare, 0); }), err::kInvalidCall);
  EXPECT_EQ(bare, "CLIENTES");
}

// AddBrackets wraps only a name that has a space and is not already bracketed, doubling any ], so
// "Cuenta] X" gives "[Cuenta]] X]". StripConnect keeps the trimmed text before "->". StripBrackets
// drops a leading [ and a trailing ] when present and halves ]]. StripFileName keeps what precedes
// the last slash or backslash, of either kind, and gives empty text when there is none.
TEST(NameUtilities, BracketsStripsAndFolders) {
  DB_Dll db;
  struct Case {
    std::string (*op)(DB_Dll&, const std::string&);
    const char* opName;
    std::string in, out;
  };
  // Captureless lambdas convert to the plain function pointer that the case table holds.
  auto add = [](DB_Dll& d, const std::string& s) { return d.AddBrackets(s); };
  auto connect = [](DB_Dll& d, const std::string& s) { return d.StripConnect(s); };
  auto strip = [](DB_Dll& d, const std::string& s) { return d.StripBrackets(s); };
  auto file = [](DB_Dll& d, const std::string& s) { return d.StripFileName(s); };
  const Case cases[] = {
      {add, "AddBrackets", "Mis Datos", "[Mis Datos]"},
      {add, "AddBrackets", "[Mis Datos]", "[Mis Datos]"},
      {add, "AddBrackets", "CLIENTES", "CLIENTES"},
      {add, "AddBrackets", "", ""},
      {add, "AddBrackets", "Cuenta] X", "[Cuenta]] X]"},
      {add, "AddBrackets", "Cuenta]", "Cuenta]"},
      {connect, "StripConnect", "CLIENTES -> Local", "CLIENTES"},
      {connect, "StripConnect", "A->B", "A"},
      {connect, "StripConnect", " ->B", ""},
      {connect, "StripConnect", "CLIENTES", "CLIENTES"},
      {connect, "StripConnect", "", ""},
      {strip, "StripBrackets", "[Mis Datos]", "Mis Datos"},
      {strip, "StripBrackets", "CLIENTES", "CLIENTES"},
      {strip, "StripBrackets", "[]", ""},
      {strip, "StripBrackets", "[Mis Datos", "Mis Datos"},
      {strip, "StripBrackets", "[Cuenta]] X]", "Cuenta] X"},
      {strip, "StripBrackets", "", ""},
      {file, "StripFileName", "C:\\Datos\\base.mdb", "C:\\Datos"},
      {file, "StripFileName", "base.mdb", ""},
      {file, "StripFileName", "\\base.mdb", ""},
      {file, "StripFileName", "/srv/velk/base.db", "/srv/velk"},
      {file, "StripFileName", "C:\\a/b\\c.db", "C:\\a/b"},
      {file, "StripFileName", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.op(db, c.in), c.out) << c.opName << "(" << c.in << ")";
  // AddBrackets doubles each ] to give "[a]]]]b c]", and StripBrackets halves them back to the
  // input.
  EXPECT_EQ(db.StripBrackets(db.AddBrackets("a]]b c")), "a]]b c");

  // An arrow at the very start, and a lone [, raise an invalid call instead of returning empty
  // text.
  EXPECT_EQ(ErrorNumberOf([&] { db.StripConnect("->B"); }), err::kInvalidCall);
  EXPECT_EQ(ErrorNumberOf([&] { db.StripBrackets("["); }), err::kInvalidCall);
}

// StripOwner drops everything up to the first dot and writes the result back: "a.b.c" becomes
// "b.c", and ".x" becomes "x".
TEST(NameUtilities, StripOwnerWritesBack) {
  DB_Dll db;
  struct Case {
    std::string in, out;
  };
  for (const Case& c : {Case{"dbo.CLIENTES", "CLIENTES"}, Case{"CLIENTES", "CLIENTES"}, Case{"a.b.c", "b.c"},
                        Case{".x", "x"}, Case{"", ""}}) {
    std::string name = c.in;
    EXPECT_EQ(db.StripOwner(name), c.out) << c.in;
    EXPECT_EQ(name, c.out) << c.in;
  }
}

}  // namespace
}  // namespace vz::test
