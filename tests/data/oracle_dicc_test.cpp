// ORACLE_Dicc: the SQL Server to Oracle rewrite.
#include <gtest/gtest.h>

#include "data/db_dll.h"
#include "platform/basic/error.h"

namespace vz {
namespace {

// The fixture starts every test with an Oracle provider string, so ORACLE_Dicc rewrites by
// default; tests that need the plain path replace gConnString.
class OracleDiccTest : public ::testing::Test {
 protected:
  OracleDiccTest() { db.gConnString = "Provider=OraOLEDB.Oracle.1;Data Source=VENTAS;User Id=u;Password=p;"; }
  DB_Dll db;
};

TEST_F(OracleDiccTest, TextsAreLeftAloneWhenTheConnectionIsNotOracle) {
  // With no "oracle" anywhere in the string, every text comes back unchanged. That includes the
  // unterminated quote, which raises an error under Oracle (see InvalidArguments).
  db.gConnString = "PROVIDER=SQLOLEDB;Server=SRV1;Database =Gestion;UId=ana;Pwd=x;";
  for (const char* sql : {"SELECT TOP 1 * FROM T", "len", "SELECT [A] FROM T WHERE F = '07/10/2005'",
                          "SELECT * FROM T WHERE A = 'x"}) {
    EXPECT_EQ(db.ORACLE_Dicc(sql), sql);
  }
}

TEST_F(OracleDiccTest, OracleAnywhereInTheConnectionStringInAnyCase) {
  // Rewriting needs only the word, in any case and anywhere in the string, with no provider
  // prefix.
  db.gConnString = "something;oracle";
  EXPECT_EQ(db.ORACLE_Dicc("SELECT ISNULL(X,0) FROM T"), "SELECT NVL(X,0) FROM T");
}

// Outputs are compared byte for byte, including the blanks left where TOP n was cut and around the
// added ROWNUM clause. Any change to that spacing breaks these cases. With a WHERE, the limit
// joins it as AND ROWNUM <= n ahead of ORDER BY. Without one, a WHERE ROWNUM <= n is put before
// GROUP BY, or at the end. Short d/m/yyyy dates are padded to two digits. Impossible or ISO dates,
// and dates already in TO_DATE, stay as they are. An empty literal becomes IS NULL only after
// WHERE, and 103 changes only inside CONVERT.
TEST_F(OracleDiccTest, Rewrites) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      // Single words.
      {"len", "LENGTH"},
      {"LEN", "LENGTH"},
      {"LEN(NAME)", "LEN(NAME)"},
      {"", ""},
      {"  T  ", "  T  "},
      // Row limit.
      {"SELECT TOP 10 * FROM T WHERE A = 1 ORDER BY B", "SELECT  * FROM T WHERE A = 1    AND ROWNUM <= 10  ORDER BY B"},
      {"SELECT TOP 1 * FROM T", "SELECT  * FROM T  WHERE ROWNUM <= 1  "},
      {"select top 5 A, COUNT(*) FROM T GROUP BY A ORDER BY A",
       "select  A, COUNT(*) FROM T    WHERE ROWNUM <= 5  GROUP BY A ORDER BY A "},
      // TOP only as a whole word.
      {"SELECT laptop FROM T", "SELECT laptop FROM T"},
      {"INSERT INTO T (STOPPED) SELECT TOP 5 A FROM U", "INSERT INTO T (STOPPED) SELECT  A FROM U  WHERE ROWNUM <= 5  "},
      {"SELECT X_TOP FROM T", "SELECT X_TOP FROM T"},
      {"SELECT(TOP 2 A) FROM T", "SELECT( A) FROM T  WHERE ROWNUM <= 2  "},
      // Length, names, functions.
      {"SELECT LEN (X), LEN(Y) FROM T WHERE LEN    (Z) > 1",
       "SELECT LENGTH(X), LENGTH(Y) FROM T WHERE LENGTH(Z) > 1"},
      {"SELECT [Fecha Alta] FROM T", "SELECT \"Fecha Alta\" FROM T"},
      {"SELECT CHARINDEX('a',X) FROM T", "SELECT InStr('a',X) FROM T"},
      {"SELECT CONVERT(NVARCHAR,FECHA,103) FROM T", "SELECT TO_CHAR(FECHA,'DD/MM/YYYY') FROM T"},
      {"SELECT convert(int,X) FROM T", "SELECT TO_NUMBER(X) FROM T"},
      {"SELECT ISNULL(X,0) FROM T", "SELECT NVL(X,0) FROM T"},
      {"SELECT SUBSTRING(X,1,2) FROM T", "SELECT SUBSTR(X,1,2) FROM T"},
      // Dates.
      {"SELECT * FROM T WHERE F = '07/10/2005'", "SELECT * FROM T WHERE F = TO_DATE('07/10/2005','DD/MM/YYYY')"},
      {"SELECT * FROM T WHERE F = '7/1/2005'", "SELECT * FROM T WHERE F = TO_DATE('07/01/2005','DD/MM/YYYY')"},
      {"SELECT * FROM T WHERE F = 'ABC'", "SELECT * FROM T WHERE F = 'ABC'"},
      {"SELECT * FROM T WHERE F = '31/02/2005'", "SELECT * FROM T WHERE F = '31/02/2005'"},
      {"SELECT * FROM T WHERE F = '2005-10-07'", "SELECT * FROM T WHERE F = '2005-10-07'"},
      {"SELECT * FROM T WHERE F = '07/10/2005' OR G = '07/10/2005'",
       "SELECT * FROM T WHERE F = TO_DATE('07/10/2005','DD/MM/YYYY') OR G = TO_DATE('07/10/2005','DD/MM/YYYY')"},
      {"SELECT * FROM T WHERE F = TO_DATE('07/10/2005','DD/MM/YYYY')",
       "SELECT * FROM T WHERE F = TO_DATE('07/10/2005','DD/MM/YYYY')"},
      // Empty texts after WHERE.
      {"SELECT * FROM T WHERE A = ''", "SELECT * FROM T WHERE A  IS NULL "},
      {"SELECT * FROM T WHERE A=''", "SELECT * FROM T WHERE A IS NULL "},
      {"UPDATE T SET A = '' WHERE B = ''", "UPDATE T SET A = '' WHERE B  IS NULL "},
      // Style 103 only inside TO_CHAR.
      {"SELECT * FROM T WHERE A = 103", "SELECT * FROM T WHERE A = 103"},
      {"SELECT CONVERT(NVARCHAR,X,103), F(103) FROM T", "SELECT TO_CHAR(X,'DD/MM/YYYY'), F(103) FROM T"},
      {"A (103) B", "A (103) B"},
  };
  // Streaming c.in names the input that failed, since all cases share one loop.
  for (const Case& c : cases) EXPECT_EQ(db.ORACLE_Dicc(c.in), c.out) << c.in;
}

TEST_F(OracleDiccTest, InvalidArguments) {
  // An unterminated quote, a TOP after FROM and a TOP with nothing after it must throw rather than
  // return text.
  for (const char* sql : {"SELECT * FROM T WHERE A = 'x", "SELECT 'a', 'b FROM T", "SELECT * FROM T TOP 10",
                          "SELECT TOP 10   "}) {
    try {
      db.ORACLE_Dicc(sql);
      // Reached only when ORACLE_Dicc returned normally, which counts as a failure.
      ADD_FAILURE() << "no error for " << sql;
    } catch (const Error& e) {
      // Only the error number is checked, not its message.
      EXPECT_EQ(e.Number(), err::kInvalidCall) << sql;
    }
  }
}

}  // namespace
}  // namespace vz
