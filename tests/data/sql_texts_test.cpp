// The texts DB_Dll builds: connection strings and lookup queries, character for character.
#include "data/sql_texts.h"

#include <gtest/gtest.h>

#include "platform/ado/connection.h"
#include "platform/basic/error.h"

namespace vz {
namespace {

using namespace sqltext;

// Builds PROVIDER=<provider>;Server=;Database =;UId=;Pwd= with each value followed by a semicolon,
// then appends extended as given, hence ";;" when it starts with one. A value is wrapped in double
// quotes when it holds a semicolon, a double quote (doubled inside), a single quote, or spaces at
// its edges; backslashes, @ and = are left bare. The loop parses each expected string back and
// requires all four values whole, and "Database " is still found under "Database", so keys are
// matched trimmed.
TEST(ConnectionStrings, SqlServerFormat) {
  struct Case {
    std::string servidor, db, user, pw, extended, expected;
  };
  const Case cases[] = {
      {"SRV1", "Gestion", "ana", "secreta", "", "PROVIDER=SQLOLEDB;Server=SRV1;Database =Gestion;UId=ana;Pwd=secreta;"},
      {"SRV1", "Gestion", "ana", "secreta", ";Connect Timeout=5",
       "PROVIDER=SQLOLEDB;Server=SRV1;Database =Gestion;UId=ana;Pwd=secreta;;Connect Timeout=5"},
      {"", "", "", "", "", "PROVIDER=SQLOLEDB;Server=;Database =;UId=;Pwd=;"},
      {"srv1\\inst", "Gestion", "ana", "p@ss=1", "", "PROVIDER=SQLOLEDB;Server=srv1\\inst;Database =Gestion;UId=ana;Pwd=p@ss=1;"},
      // Values that would break the string are quoted; the engine reads them back whole.
      {"SRV1", "Gestion", "ana", "a;b", "", "PROVIDER=SQLOLEDB;Server=SRV1;Database =Gestion;UId=ana;Pwd=\"a;b\";"},
      {"SRV1", "Gestion", "ana", "x\"y", "", "PROVIDER=SQLOLEDB;Server=SRV1;Database =Gestion;UId=ana;Pwd=\"x\"\"y\";"},
      {"SRV1", "Gestion", " ana ", "it's", "",
       "PROVIDER=SQLOLEDB;Server=SRV1;Database =Gestion;UId=\" ana \";Pwd=\"it's\";"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SqlServerConnectionString("SQLOLEDB", c.servidor, c.db, c.user, c.pw, c.extended), c.expected);
    const auto items = ado::ParseConnectionString(c.expected);
    EXPECT_EQ(ado::ConnectionValue(items, "Server"), c.servidor);
    EXPECT_EQ(ado::ConnectionValue(items, "Database"), c.db);
    EXPECT_EQ(ado::ConnectionValue(items, "UId"), c.user);
    EXPECT_EQ(ado::ConnectionValue(items, "Pwd"), c.pw);
  }
}

// Oracle strings use a fixed provider; a password holding a semicolon and a single quote is
// wrapped in double quotes and parses back whole.
TEST(ConnectionStrings, OracleFormat) {
  EXPECT_EQ(OracleConnectionString("VENTAS", "u", "pw"),
            "Provider=OraOLEDB.Oracle.1;Data Source=VENTAS;User Id=u;Password=pw;");
  const std::string quoted = OracleConnectionString("VENTAS", "u", "a;b'c");
  EXPECT_EQ(quoted, "Provider=OraOLEDB.Oracle.1;Data Source=VENTAS;User Id=u;Password=\"a;b'c\";");
  EXPECT_EQ(ado::ConnectionValue(ado::ParseConnectionString(quoted), "Password"), "a;b'c");
}

// Keeps the leading number after any spaces, with its sign and decimal point, and drops the rest;
// text with no leading number, and empty text, give "0".
TEST(LookupQueries, NumberText) {
  EXPECT_EQ(NumberText("12abc"), "12");
  EXPECT_EQ(NumberText("abc"), "0");
  EXPECT_EQ(NumberText(" -2.5x"), "-2.5");
  EXPECT_EQ(NumberText(""), "0");
}

// Shared by the three lookup tests: tipo is the type code, and usaTrim is read only by
// DatosTablaQuery.
struct QueryCase {
  Variant tipo;
  std::string valor;
  std::string condicion;
  bool usaTrim;
  std::string expected;
};

// By type code: 8, as a number or as the text "8", quotes the trimmed value with quotes doubled,
// wraps the column in LTRIM(RTRIM()) when usaTrim is set, and leaves a space after the literal. 7
// puts the trimmed value between # marks. 3, 4 and 5 use NumberText, so "12abc" gives 12 and "abc"
// gives 0. 2 and an Empty or Null code use the value untrimmed. A condition that is not blank is
// added after " AND " untrimmed; "   " adds nothing.
TEST(LookupQueries, DatosTabla) {
  const QueryCase cases[] = {
      {int16_t{8}, "DIGITOS_CUENTA", "", true,
       "SELECT TOP 1 * FROM ta_configuracion WHERE LTRIM(RTRIM(Clave)) ='DIGITOS_CUENTA' "},
      {int16_t{8}, " DIGITOS_CUENTA ", "Activo = 1", true,
       "SELECT TOP 1 * FROM ta_configuracion WHERE LTRIM(RTRIM(Clave)) ='DIGITOS_CUENTA'  AND Activo = 1"},
      {int16_t{8}, " X ", "", false, "SELECT TOP 1 * FROM ta_configuracion WHERE Clave ='X' "},
      {int16_t{8}, "X", " Activo = 1 ", false,
       "SELECT TOP 1 * FROM ta_configuracion WHERE Clave ='X'  AND  Activo = 1 "},
      {int16_t{8}, "X", "   ", true, "SELECT TOP 1 * FROM ta_configuracion WHERE LTRIM(RTRIM(Clave)) ='X' "},
      {int16_t{7}, " 07/10/2005 ", "", true, "SELECT TOP 1 * FROM ta_configuracion WHERE Clave = #07/10/2005# "},
      {int16_t{7}, "07/10/2005", "A = 1", true,
       "SELECT TOP 1 * FROM ta_configuracion WHERE Clave = #07/10/2005#  AND A = 1"},
      {int16_t{3}, "12abc", "", true, "SELECT TOP 1 * FROM ta_configuracion WHERE Clave = 12"},
      {int16_t{5}, "abc", "", true, "SELECT TOP 1 * FROM ta_configuracion WHERE Clave = 0"},
      {int16_t{4}, "2.5", "A = 1", true, "SELECT TOP 1 * FROM ta_configuracion WHERE Clave = 2.5 AND A = 1"},
      {int32_t{3}, "7", "", true, "SELECT TOP 1 * FROM ta_configuracion WHERE Clave = 7"},
      {std::string("8"), "X", "", true, "SELECT TOP 1 * FROM ta_configuracion WHERE LTRIM(RTRIM(Clave)) ='X' "},
      {int16_t{2}, " 5 ", "", true, "SELECT TOP 1 * FROM ta_configuracion WHERE Clave =  5 "},
      {Variant(), "Y", "A = 1", true, "SELECT TOP 1 * FROM ta_configuracion WHERE Clave = Y AND A = 1"},
      {Variant::Null(), "Y", "", true, "SELECT TOP 1 * FROM ta_configuracion WHERE Clave = Y"},
      // The safe form: a quote inside the quoted literal is doubled.
      {int16_t{8}, "O'Brien", "", true, "SELECT TOP 1 * FROM ta_configuracion WHERE LTRIM(RTRIM(Clave)) ='O''Brien' "},
      {int16_t{8}, "x' OR '1'='1", "", false,
       "SELECT TOP 1 * FROM ta_configuracion WHERE Clave ='x'' OR ''1''=''1' "},
  };
  for (const QueryCase& c : cases) {
    EXPECT_EQ(DatosTablaQuery("ta_configuracion", c.valor, "Clave", c.tipo, c.condicion, c.usaTrim), c.expected)
        << c.tipo.Describe() << " " << c.valor;
  }
}

// A type code must read as a number: text that does not raises a type mismatch instead of building
// a query.
TEST(LookupQueries, DatosTablaRejectsATypeCodeThatIsNoNumber) {
  try {
    DatosTablaQuery("T", "X", "C", Variant("texto"), "", true);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), err::kTypeMismatch);
  }
}

// Code 8 gives "TOP 1  *" with two spaces, LTRIM(RTRIM()) and the trimmed value; 7 uses the
// trimmed value with no # marks; 11 puts the value untrimmed after "= ". A condition replaces
// column, value and type, and the code is then not checked, so even a non-numeric one passes. The
// condition follows "WHERE " unless it contains a space followed by where, in any case; then it
// follows the table as is. "WHERE x = 1" without the leading space gets WHERE twice.
TEST(LookupQueries, ExisteEnTabla) {
  const QueryCase cases[] = {
      {int16_t{8}, " A1 ", "", true, "SELECT TOP 1  * FROM MA_Clientes WHERE LTRIM(RTRIM(Codigo)) ='A1'"},
      {int16_t{7}, " 07/10/2005 ", "", true, "SELECT TOP 1 * FROM MA_Clientes WHERE Codigo = 07/10/2005 "},
      {int16_t{3}, "12abc", "", true, "SELECT TOP 1 * FROM MA_Clientes WHERE Codigo = 12"},
      {int16_t{11}, " 'A1' ", "", true, "SELECT TOP 1 * FROM MA_Clientes WHERE Codigo =  'A1' "},
      // A condition replaces key, column and type.
      {int16_t{8}, "ignored", "x = 1", true, "SELECT TOP 1 * FROM MA_Clientes WHERE x = 1"},
      {int16_t{8}, "ignored", "WHERE x = 1", true, "SELECT TOP 1 * FROM MA_Clientes WHERE WHERE x = 1"},
      {int16_t{8}, "ignored", " WHERE x = 1", true, "SELECT TOP 1 * FROM MA_Clientes  WHERE x = 1"},
      {int16_t{8}, "ignored", "a=1 where b=2", true, "SELECT TOP 1 * FROM MA_Clientes a=1 where b=2"},
      {Variant("no number"), "v", "x = 1", true, "SELECT TOP 1 * FROM MA_Clientes WHERE x = 1"},
      {int16_t{8}, "O'Brien", "", true, "SELECT TOP 1  * FROM MA_Clientes WHERE LTRIM(RTRIM(Codigo)) ='O''Brien'"},
  };
  for (const QueryCase& c : cases) {
    EXPECT_EQ(ExisteEnTablaQuery("MA_Clientes", c.valor, "Codigo", c.tipo, c.condicion), c.expected) << c.valor;
  }
}

// Works without TOP and without trimming: code 8 quotes the value with its spaces and doubled
// quotes, 7 and 4 write it bare, and code 0 uses it as is. Conditions follow the same rule as in
// ExisteEnTablaQuery.
TEST(LookupQueries, ExisteEnTablaST) {
  const QueryCase cases[] = {
      {int16_t{8}, " A1 ", "", true, "SELECT * FROM MA_Clientes WHERE Codigo =' A1 '"},
      {int16_t{7}, " 07/10/2005 ", "", true, "SELECT * FROM MA_Clientes WHERE Codigo = 07/10/2005 "},
      {int16_t{4}, "3.25", "", true, "SELECT * FROM MA_Clientes WHERE Codigo = 3.25"},
      {int16_t{0}, "A1", "", true, "SELECT * FROM MA_Clientes WHERE Codigo = A1"},
      {int16_t{8}, "v", "x = 1", true, "SELECT * FROM MA_Clientes WHERE x = 1"},
      {int16_t{8}, "v", " WHERE x = 1", true, "SELECT * FROM MA_Clientes  WHERE x = 1"},
      {int16_t{8}, "d'Ar", "", true, "SELECT * FROM MA_Clientes WHERE Codigo ='d''Ar'"},
  };
  for (const QueryCase& c : cases) {
    EXPECT_EQ(ExisteEnTablaSTQuery("MA_Clientes", c.valor, "Codigo", c.tipo, c.condicion), c.expected) << c.valor;
  }
}

// BuscaMaximoQuery and BuscaMinimoQuery add " WHERE " and the trimmed condition whenever one is
// given, so an empty or Null condition leaves a bare "WHERE "; only nullopt leaves it out.
// BuscaUltimoCodigoQuery takes text, skips a blank condition and writes a non-blank one untrimmed,
// hence two spaces in "WHERE  A = 1 ".
TEST(LookupQueries, Aggregates) {
  EXPECT_EQ(BuscaMaximoQuery("T", "N", std::nullopt), "SELECT MAX(N) AS MAYOR FROM T");
  EXPECT_EQ(BuscaMaximoQuery("T", "N", Variant("  A = 1 ")), "SELECT MAX(N) AS MAYOR FROM T WHERE A = 1");
  EXPECT_EQ(BuscaMaximoQuery("T", "N", Variant("")), "SELECT MAX(N) AS MAYOR FROM T WHERE ");
  EXPECT_EQ(BuscaMaximoQuery("T", "N", Variant::Null()), "SELECT MAX(N) AS MAYOR FROM T WHERE ");
  EXPECT_EQ(BuscaMinimoQuery("T", "N", std::nullopt), "SELECT MIN(N) AS MENOR FROM T");
  EXPECT_EQ(BuscaMinimoQuery("T", "N", Variant(" A = 1")), "SELECT MIN(N) AS MENOR FROM T WHERE A = 1");
  EXPECT_EQ(BuscaUltimoCodigoQuery("T", "N", ""), "SELECT MAX(N) AS MAYOR FROM T");
  EXPECT_EQ(BuscaUltimoCodigoQuery("T", "N", "   "), "SELECT MAX(N) AS MAYOR FROM T");
  EXPECT_EQ(BuscaUltimoCodigoQuery("T", "N", " A = 1 "), "SELECT MAX(N) AS MAYOR FROM T WHERE  A = 1 ");
}

}  // namespace
}  // namespace vz
