// The rewrite of the system's SQL Server text for SQLite and PostgreSQL, case by case.
#include "platform/ado/dialect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vz::ado {
namespace {

// One statement in SQL Server form and the text each rewrite target must produce from it; the
// SQLite text doubles as the PostgreSQL expectation whenever the postgresql field holds the "="
// marker.
struct RewriteCase {
  std::string in;
  std::string sqlite;      // what SQLite gets
  std::string postgresql;  // what PostgreSQL gets; "=" means the same as SQLite
};

// Cases by kind: TOP n becomes a LIMIT n placed at the end of its own SELECT (before a trailing
// semicolon, space or comment, inside a subquery, per statement), day-first #dd/mm/yyyy# literals
// become ISO text, and LEN and ISNULL are renamed. Words that only start with TOP, text inside
// quotes or comments, #tmp and #31/02/2005#, which is no real date, must stay exactly as written.
const std::vector<RewriteCase> kCases = {
    // Row limit.
    {"SELECT TOP 5 * FROM t ORDER BY a", "SELECT * FROM t ORDER BY a LIMIT 5", "="},
    {"select top 3 a, count(*) from t group by a", "select a, count(*) from t group by a LIMIT 3", "="},
    {"SELECT TOP 1  * FROM t WHERE LTRIM(RTRIM(Clave)) ='X'", "SELECT * FROM t WHERE LTRIM(RTRIM(Clave)) ='X' LIMIT 1",
     "="},
    {"SELECT TOP 1 * FROM t WHERE c ='X' ", "SELECT * FROM t WHERE c ='X' LIMIT 1 ", "="},
    {"SELECT DISTINCT TOP 2 a FROM t", "SELECT DISTINCT a FROM t LIMIT 2", "="},
    {"SELECT TOP 10 * FROM t;", "SELECT * FROM t LIMIT 10;", "="},
    {"SELECT TOP (7) a FROM t", "SELECT a FROM t LIMIT 7", "="},
    {"SELECT\tTOP\n4 a FROM t", "SELECT\ta FROM t LIMIT 4", "="},
    {"SELECT TOP 1 a FROM t -- it's the first\n", "SELECT a FROM t LIMIT 1 -- it's the first\n", "="},
    {"SELECT TOP 1 a FROM t /* first */", "SELECT a FROM t LIMIT 1 /* first */", "="},
    {"SELECT a FROM t WHERE b IN (SELECT TOP 1 b FROM u ORDER BY b) ORDER BY a",
     "SELECT a FROM t WHERE b IN (SELECT b FROM u ORDER BY b LIMIT 1) ORDER BY a", "="},
    {"SELECT TOP 2 a FROM t WHERE b IN (SELECT TOP 1 b FROM u)",
     "SELECT a FROM t WHERE b IN (SELECT b FROM u LIMIT 1) LIMIT 2", "="},
    {"SELECT TOP 1 a FROM t; SELECT TOP 2 b FROM u", "SELECT a FROM t LIMIT 1; SELECT b FROM u LIMIT 2", "="},
    {"SELECT 'TOP 5' FROM t", "SELECT 'TOP 5' FROM t", "="},
    {"SELECT * FROM t WHERE n = 'SELECT TOP 5 x'", "SELECT * FROM t WHERE n = 'SELECT TOP 5 x'", "="},
    {"SELECT top FROM t", "SELECT top FROM t", "="},
    {"SELECT topaz, top5 FROM t", "SELECT topaz, top5 FROM t", "="},
    // Date literals, day first.
    {"SELECT * FROM t WHERE f = #07/10/2005# ", "SELECT * FROM t WHERE f = '2005-10-07' ", "="},
    {"SELECT * FROM t WHERE f = #7/10/2005 13:45:00#", "SELECT * FROM t WHERE f = '2005-10-07 13:45:00'", "="},
    {"SELECT * FROM t WHERE f = '#07/10/2005#'", "SELECT * FROM t WHERE f = '#07/10/2005#'", "="},
    {"SELECT * FROM #tmp WHERE a = 1", "SELECT * FROM #tmp WHERE a = 1", "="},
    {"SELECT * FROM t WHERE f = #31/02/2005#", "SELECT * FROM t WHERE f = #31/02/2005#", "="},
    // Functions.
    {"SELECT LEN(a), LEN (b), len  (c) FROM t", "SELECT LENGTH(a), LENGTH(b), LENGTH(c) FROM t", "="},
    {"SELECT LENGTH(a), XLEN(b), len FROM t", "SELECT LENGTH(a), XLEN(b), len FROM t", "="},
    {"SELECT ISNULL(a, 0), isnull (b,'') FROM t WHERE c IS NULL", "SELECT IFNULL(a, 0), IFNULL(b,'') FROM t WHERE c IS NULL",
     "SELECT COALESCE(a, 0), COALESCE(b,'') FROM t WHERE c IS NULL"},
    {"SELECT 'LEN(x)', \"ISNULL(\" FROM t", "SELECT 'LEN(x)', \"ISNULL(\" FROM t", "="},
    // Names.
    {"SELECT [Mis Datos] FROM [Tabla Uno]", "SELECT [Mis Datos] FROM [Tabla Uno]",
     "SELECT \"Mis Datos\" FROM \"Tabla Uno\""},
    {"SELECT a FROM dbo.T, DBO.U", "SELECT a FROM T, U", "="},
    {"SELECT a FROM [dbo].[T]", "SELECT a FROM [T]", "SELECT a FROM \"T\""},
    {"SELECT xdbo.a FROM t WHERE n = 'dbo.T'", "SELECT xdbo.a FROM t WHERE n = 'dbo.T'", "="},
    // Quotes inside literals.
    {"SELECT TOP 1 a FROM t WHERE n = 'O''Brien' AND d = #01/02/2003#",
     "SELECT a FROM t WHERE n = 'O''Brien' AND d = '2003-02-01' LIMIT 1", "="},
    {"UPDATE t SET a = ISNULL(b, 'it''s') WHERE LEN(c) > 2", "UPDATE t SET a = IFNULL(b, 'it''s') WHERE LENGTH(c) > 2",
     "UPDATE t SET a = COALESCE(b, 'it''s') WHERE LENGTH(c) > 2"},
};

// The "=" marker is resolved here to the SQLite text, so PostgreSQL only has its own expectation
// where it differs: COALESCE for ISNULL and double quotes for bracketed names. The input is
// streamed into each failure message so a failing case names itself.
TEST(RewriteSql, SqliteAndPostgreSql) {
  for (const auto& c : kCases) {
    EXPECT_EQ(RewriteSql(c.in, Dialect::SQLite), c.sqlite) << c.in;
    EXPECT_EQ(RewriteSql(c.in, Dialect::PostgreSQL), c.postgresql == "=" ? c.sqlite : c.postgresql) << c.in;
  }
}

// Every case, including those the rewrite changes, must come back byte for byte on SqlServer,
// Oracle and Other, so the rewrite applies only to SQLite and PostgreSQL.
TEST(RewriteSql, SqlServerAndOracleTextPassesUnchanged) {
  for (const auto& c : kCases) {
    for (Dialect d : {Dialect::SqlServer, Dialect::Oracle, Dialect::Other}) EXPECT_EQ(RewriteSql(c.in, d), c.in);
  }
}

// A date built without a time part prints as yyyy-mm-dd alone; with one, the time follows a space
// as zero-padded HH:MM:SS, as 13, 5, 9 gives 13:05:09.
TEST(IsoDateText, DateOrDateAndTime) {
  EXPECT_EQ(IsoDateText(Date::FromParts(2005, 10, 7)), "2005-10-07");
  EXPECT_EQ(IsoDateText(Date::FromParts(2005, 10, 7, 13, 5, 9)), "2005-10-07 13:05:09");
  EXPECT_EQ(IsoDateText(Date::FromParts(1899, 12, 30)), "1899-12-30");
}

}  // namespace
}  // namespace vz::ado
