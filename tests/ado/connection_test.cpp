// Connection contract on every engine: Execute and the rows it reports, batches,
// transactions, the error numbers the system reacts to with the Errors collection, the
// schema rowsets, and the system's SQL Server text reaching engines of other dialects.
// Also the connection string reader (no database needed).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ado/contract.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/basic/text.h"

namespace vz::ado {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Each case pairs a connection string with the key/value pairs it must yield, in the order
// written.
struct ParseCase {
  std::string text;
  Pairs expected;
};

// The cases pin the reader's rules: blanks around keys and values are trimmed but inner ones are
// kept, single or double quotes let a value hold ";", a doubled quote inside quotes is one quote,
// an empty value is kept, empty segments and segments without "=" are dropped, only the first "="
// splits, and "" gives no pairs.
TEST(ParseConnectionString, KeysAndValues) {
  const std::vector<ParseCase> cases = {
      {"Server=(sqlite);Database=a.db;", {{"Server", "(sqlite)"}, {"Database", "a.db"}}},
      {" Provider = SQLite ; Data Source = x y.db ", {{"Provider", "SQLite"}, {"Data Source", "x y.db"}}},
      {"Database=\"a;b.db\";User Id=u", {{"Database", "a;b.db"}, {"User Id", "u"}}},
      {"Password='p;''q';X=1", {{"Password", "p;'q"}, {"X", "1"}}},
      {"Password=\"say \"\"hi\"\"\"", {{"Password", "say \"hi\""}}},
      {"Password=;Database=d", {{"Password", ""}, {"Database", "d"}}},
      {";;junk;A=1;", {{"A", "1"}}},
      {"A=x=y", {{"A", "x=y"}}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseConnectionString(c.text), c.expected) << c.text;
}

// Keys match ignoring case while values keep theirs; an absent key gives "" instead of failing.
TEST(ParseConnectionString, ValueLookupIgnoresCase) {
  const auto items = ParseConnectionString("SERVER=(SQLITE);database=d.db");
  EXPECT_EQ(ConnectionValue(items, "Server"), "(SQLITE)");
  EXPECT_EQ(ConnectionValue(items, "Database"), "d.db");
  EXPECT_EQ(ConnectionValue(items, "Missing"), "");
}

TEST(ParseConnectionString, QuotedValuesReadBack) {
  // A round trip through QuoteConnectionValue: the padded and empty values show that quoting keeps
  // the blanks that unquoted parsing would trim, and the Z check shows that the quoted value does
  // not swallow the pair after it.
  for (const std::string v : {"plain", "a;b", "it's", "say \"x\"", " padded ", ""}) {
    const auto items = ParseConnectionString("K=" + QuoteConnectionValue(v) + ";Z=1");
    EXPECT_EQ(ConnectionValue(items, "K"), v);
    EXPECT_EQ(ConnectionValue(items, "Z"), "1");
  }
}

class ConnectionContract : public AdoContract {};
VZ_ON_EVERY_ENGINE(ConnectionContract);

TEST_P(ConnectionContract, OpenCloseAndState) {
  Connection c;
  EXPECT_EQ(c.State(), state::kClosed);
  Open(c);
  EXPECT_EQ(c.State(), state::kOpen);
  EXPECT_EQ(c.ConnectionString(), ConnString());
  EXPECT_EQ(c.GetErrors().Count(), 0);
  c.Close();
  EXPECT_EQ(c.State(), state::kClosed);
  // A closed connection refuses Execute with kObjectClosed, yet the same object can be opened
  // again.
  EXPECT_EQ(ErrorOf([&] { c.Execute("SELECT 1"); }).Number(), err::kObjectClosed);
  Open(c);  // a closed connection opens again
  EXPECT_EQ(c.State(), state::kOpen);
}

// Mode read, where the engine has a read-only open: reads work, writes are refused and
// change nothing.
TEST_P(ConnectionContract, ReadModeRefusesWrites) {
  if (Engine().name == "SQLiteOdbc") GTEST_SKIP() << "the SQLite ODBC driver is opened for reading and writing";
  Setup("CREATE TABLE t (id INTEGER PRIMARY KEY, nombre VARCHAR(20)); INSERT INTO t VALUES (1, 'uno')");
  Connection c;
  c.Mode = mode::kRead;
  Open(c);
  auto rs = c.Execute("SELECT nombre FROM t");
  EXPECT_EQ(rs->Fields(0).Value(), Variant("uno"));
  rs.reset();
  // Any non-zero number passes; these failures are not tied to one error number.
  EXPECT_NE(ErrorOf([&] { c.Execute("INSERT INTO t VALUES (2, 'dos')"); }).Number(), 0);
  EXPECT_NE(ErrorOf([&] { c.Execute("UPDATE t SET nombre = 'otro'"); }).Number(), 0);
  // The count and the name are read through Query, outside the read-only connection, to show that
  // nothing was written.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM t"), "1");
  EXPECT_EQ(Query("SELECT nombre FROM t WHERE id = 1"), "uno");
}

TEST_P(ConnectionContract, ExecuteReportsRecordsAffected) {
  Setup("CREATE TABLE t (id INTEGER PRIMARY KEY, nombre VARCHAR(20))");
  Connection c;
  Open(c);
  // n starts at -99 so that a call leaving it untouched would fail every check below.
  int64_t n = -99;
  // A statement that returns no rows gives no recordset.
  EXPECT_EQ(c.Execute("INSERT INTO t (id, nombre) VALUES (1, 'uno')", &n), nullptr);
  EXPECT_EQ(n, 1);
  c.Execute("UPDATE t SET nombre = 'x' WHERE id = 42", &n);
  EXPECT_EQ(n, 0);
  c.Execute("INSERT INTO t (id, nombre) VALUES (2, 'dos'); INSERT INTO t (id, nombre) VALUES (3, 'tres');"
            "INSERT INTO t (id, nombre) VALUES (4, 'cuatro')",
            &n);
  // Three inserts go in one call, and the count is the total over the batch, not the last
  // statement's 1.
  EXPECT_EQ(n, 3);
  c.Execute("UPDATE t SET nombre = 'y' WHERE id >= 2", &n);
  EXPECT_EQ(n, 3);
  c.Execute("DELETE FROM t", &n);
  // Rows 1 to 4 remain at this point, so the delete reports 4.
  EXPECT_EQ(n, 4);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM t"), "0");
}

TEST_P(ConnectionContract, ExecuteOfAQueryGivesAnOpenRecordset) {
  Setup("CREATE TABLE t (id INTEGER, nombre VARCHAR(20)); INSERT INTO t VALUES (1, 'uno')");
  Connection c;
  Open(c);
  auto rs = c.Execute("SELECT id, nombre FROM t");
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(rs->State(), state::kOpen);
  // A recordset from Execute reports -1, not a row count.
  EXPECT_EQ(rs->RecordCount(), -1);
  EXPECT_EQ(rs->Fields("nombre").Value(), Variant("uno"));
  // A query that matches nothing still gives an open recordset, with Bof and Eof both true.
  auto empty = c.Execute("SELECT id FROM t WHERE id = 7");
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->Bof());
  EXPECT_TRUE(empty->Eof());
}

TEST_P(ConnectionContract, BatchFailingMidwayKeepsEarlierRows) {
  Setup("CREATE TABLE t (id INTEGER PRIMARY KEY, nombre VARCHAR(20)); INSERT INTO t VALUES (5, 'cinco')");
  Connection c;
  Open(c);
  const Error e = ErrorOf([&] {
    c.Execute("INSERT INTO t (id, nombre) VALUES (1, 'uno'); INSERT INTO t (id, nombre) VALUES (5, 'otra vez')");
  });
  // The second insert repeats key 5 and fails, yet the first insert's row stays, so the failure
  // does not undo earlier statements of the batch; row 5 keeps its old name.
  EXPECT_EQ(e.Number(), err::kIntegrity);
  EXPECT_EQ(Query("SELECT nombre FROM t WHERE id = 1"), "uno");
  EXPECT_EQ(Query("SELECT nombre FROM t WHERE id = 5"), "cinco");
}

TEST_P(ConnectionContract, RollbackLeavesNothingCommitKeeps) {
  Setup("CREATE TABLE t (id INTEGER PRIMARY KEY)");
  Connection c;
  Open(c);
  c.BeginTrans();
  c.Execute("INSERT INTO t (id) VALUES (1)");
  c.Execute("INSERT INTO t (id) VALUES (2)");
  // Both inserts are discarded together; the same connection then starts and commits a second
  // transaction.
  c.RollbackTrans();
  EXPECT_EQ(Query("SELECT COUNT(*) FROM t"), "0");
  c.BeginTrans();
  c.Execute("INSERT INTO t (id) VALUES (3)");
  c.CommitTrans();
  EXPECT_EQ(Query("SELECT COUNT(*) FROM t"), "1");
  EXPECT_EQ(Query("SELECT id FROM t"), "3");
}

// `what` names the case in failure messages; `number` is the system's error number the case must
// produce.
struct ErrorCase {
  std::string what;
  std::string sql;
  int32_t number;
};

TEST_P(ConnectionContract, EngineErrorsMapToTheNumbersTheSystemReactsTo) {
  Setup("CREATE TABLE t (id INTEGER PRIMARY KEY, codigo VARCHAR(10) NOT NULL UNIQUE);"
        "INSERT INTO t VALUES (1, 'A')");
  // An unknown column maps to the same number as a syntax error, and primary key, unique and
  // not-null violations all map to kIntegrity.
  const std::vector<ErrorCase> cases = {
      {"missing table", "SELECT * FROM no_existe", err::kTableMissing},
      {"missing table in a write", "DELETE FROM no_existe", err::kTableMissing},
      {"syntax", "SELEC * FROM t", err::kSyntax},
      {"unknown column", "SELECT columna_que_no_hay FROM t", err::kSyntax},
      {"primary key", "INSERT INTO t (id, codigo) VALUES (1, 'B')", err::kIntegrity},
      {"unique", "INSERT INTO t (id, codigo) VALUES (2, 'A')", err::kIntegrity},
      {"not null", "INSERT INTO t (id, codigo) VALUES (3, NULL)", err::kIntegrity},
  };
  Connection c;
  Open(c);
  for (const auto& k : cases) {
    const Error e = ErrorOf([&] { c.Execute(k.sql); });
    EXPECT_EQ(e.Number(), k.number) << k.what << ": " << e.Description();
    EXPECT_FALSE(e.SqlState().empty()) << k.what;
    // Each failure leaves exactly one item, whose fields must mirror the raised error; the ASSERT
    // stops the case before Item(0) is read from an empty collection.
    ASSERT_EQ(c.GetErrors().Count(), 1) << k.what;
    const ErrorItem& item = c.GetErrors().Item(0);
    EXPECT_EQ(item.Number, k.number) << k.what;
    EXPECT_EQ(item.Description, e.Description()) << k.what;
    EXPECT_EQ(item.SQLState, e.SqlState()) << k.what;
    EXPECT_EQ(item.NativeError, e.NativeError()) << k.what;
  }
  // A call that succeeds clears the collection; a missing item is 3265.
  c.Execute("SELECT id FROM t");
  EXPECT_EQ(c.GetErrors().Count(), 0);
  EXPECT_EQ(ErrorOf([&] { c.GetErrors().Item(0); }).Number(), err::kItemNotFound);
  // Opening a recordset reports through the same collection.
  Recordset rs;
  EXPECT_EQ(ErrorOf([&] { rs.Open("SELECT * FROM no_existe", c); }).Number(), err::kTableMissing);
  EXPECT_EQ(c.GetErrors().Count(), 1);
  // A recordset whose Open fails stays closed.
  EXPECT_EQ(rs.State(), state::kClosed);
}

// Names of the rows of a schema rowset column, upper-cased (engines differ in case).
std::vector<std::string> Column(Recordset& rs, const std::string& field) {
  std::vector<std::string> out;
  while (!rs.Eof()) {
    out.push_back(text::UCase(rs.Fields(field).Value().ToText()));
    rs.MoveNext();
  }
  return out;
}

TEST_P(ConnectionContract, SchemaOfTablesListsTablesAndViews) {
  Setup("CREATE TABLE clientes (codigo VARCHAR(10) PRIMARY KEY, nombre VARCHAR(40));"
        "CREATE VIEW vt_clientes AS SELECT codigo, nombre FROM clientes");
  Connection c;
  Open(c);
  auto rs = c.OpenSchema(schema::kTables);
  ASSERT_NE(rs, nullptr);
  std::vector<std::pair<std::string, std::string>> found;
  while (!rs->Eof()) {
    const std::string name = text::UCase(rs->Fields("TABLE_NAME").Value().ToText());
    // Only the two test objects are kept, so other entries the engine lists do not affect the
    // result; the two field names are written in different letter case.
    if (name == "CLIENTES" || name == "VT_CLIENTES") found.emplace_back(name, rs->Fields("table_type").Value().ToText());
    rs->MoveNext();
  }
  // Sorted because the comparison does not depend on the order of the rowset.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{{"CLIENTES", "TABLE"}, {"VT_CLIENTES", "VIEW"}}));
}

TEST_P(ConnectionContract, SchemaOfColumnsHonoursRestrictions) {
  Setup("CREATE TABLE clientes (codigo VARCHAR(10) PRIMARY KEY, nombre VARCHAR(40), saldo INTEGER);"
        "CREATE TABLE otra (x INTEGER)");
  Connection c;
  Open(c);
  const Variant any;  // Empty: no restriction
  {
    // Restrictions go in the order catalog, schema, table, column; the padded, mixed-case "
    // Clientes " still matches, and the columns come back in declaration order.
    auto rs = c.OpenSchema(schema::kColumns, {Variant(c.CatalogName()), any, Variant(" Clientes "), any});
    EXPECT_EQ(Column(*rs, "COLUMN_NAME"), (std::vector<std::string>{"CODIGO", "NOMBRE", "SALDO"}));
  }
  {
    auto rs = c.OpenSchema(schema::kColumns, {any, any, Variant("clientes"), Variant("saldo")});
    ASSERT_FALSE(rs->Eof());
    // An INTEGER column has no character length, so the field is Null.
    EXPECT_TRUE(rs->Fields("CHARACTER_MAXIMUM_LENGTH").Value().IsNull());
    EXPECT_EQ(rs->Fields("DATA_TYPE").Value().ToLong(), type::kInteger);
  }
  {
    // Null restrictions behave like Empty ones; " NOMBRE" is the second column, declared
    // VARCHAR(40), and the only row returned.
    auto rs = c.OpenSchema(schema::kColumns, {Variant::Null(), Variant::Null(), Variant("CLIENTES"), Variant(" NOMBRE")});
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(text::UCase(rs->Fields("TABLE_NAME").Value().ToText()), "CLIENTES");
    EXPECT_EQ(rs->Fields("ORDINAL_POSITION").Value().ToLong(), 2);
    EXPECT_EQ(rs->Fields("CHARACTER_MAXIMUM_LENGTH").Value().ToLong(), 40);
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
  }
  {
    auto rs = c.OpenSchema(schema::kColumns, {Variant("base_de_otro_sistema"), any, Variant("clientes"), any});
    EXPECT_TRUE(rs->Bof());
    EXPECT_TRUE(rs->Eof());
    // An unmatched catalog gives an empty rowset that still carries the COLUMN_NAME field.
    EXPECT_GE(rs->FieldIndex("COLUMN_NAME"), 0);
  }
  {
    auto rs = c.OpenSchema(schema::kColumns, {any, any, Variant("no_existe"), any});
    EXPECT_TRUE(rs->Eof());
  }
}

// The system writes SQL Server text; every engine runs it.
TEST_P(ConnectionContract, SystemSqlServerTextRuns) {
  // The date column's type comes from the engine's Types().dateTime.
  Setup("CREATE TABLE t (id INTEGER PRIMARY KEY, nombre VARCHAR(20), fecha " + Types().dateTime +
        ", nota VARCHAR(20));"
        "INSERT INTO t VALUES (1, 'uno', '2005-10-07', NULL);"
        "INSERT INTO t VALUES (2, 'dos', '2005-10-08', 'n');"
        "INSERT INTO t VALUES (3, 'tres', '2005-10-07', NULL)");
  Connection c;
  Open(c);
  struct Case {
    std::string sql;
    std::vector<std::string> rows;  // first column of every row, as text
  };
  // Worked expectations: descending id gives 3 then 2; the first row after id 1 is id 2;
  // 2005-10-07 holds two rows and is the largest group; #07/10/2005# reads month first and matches
  // ids 1 and 3; LEN('tres') is 4; ISNULL fills the two null notes; brackets and the dbo. prefix
  // are accepted.
  const std::vector<Case> cases = {
      {"SELECT TOP 2 nombre FROM t ORDER BY id DESC", {"tres", "dos"}},
      {"select top 1  * from t where id > 1 order by id", {"2"}},
      {"SELECT TOP 1 COUNT(*) FROM t GROUP BY fecha ORDER BY COUNT(*) DESC", {"2"}},
      {"SELECT id FROM t WHERE fecha = #07/10/2005# ORDER BY id", {"1", "3"}},
      {"SELECT LEN(nombre) FROM t WHERE id = 3", {"4"}},
      {"SELECT ISNULL(nota, 'sin nota') FROM t ORDER BY id", {"sin nota", "n", "sin nota"}},
      {"SELECT [nombre] FROM dbo.t WHERE LTRIM(RTRIM(nombre)) = 'dos'", {"dos"}},
  };
  for (const auto& k : cases) {
    auto rs = OpenRs(c, k.sql);
    std::vector<std::string> got;
    while (!rs->Eof()) {
      got.push_back(rs->Fields(0).Value().ToText());
      rs->MoveNext();
    }
    EXPECT_EQ(got, k.rows) << k.sql;
  }
}

// A backslash is an ordinary character inside a literal, as in the system's SQL Server
// text, also where the database's strings take backslash escapes (PostgreSQL with
// standard_conforming_strings off, set on the test's own database).
TEST_P(ConnectionContract, ABackslashIsAnOrdinaryCharacterInLiterals) {
  if (Engine().name == "PostgreSQL") {
    // ALTER DATABASE ... SET applies to sessions opened later, which is why this runs before
    // Open(c).
    Setup("DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET standard_conforming_strings = off', current_database()); "
          "END $$");
  }
  Connection c;
  Open(c);
  c.Execute("CREATE TABLE t (id INTEGER PRIMARY KEY, codigo VARCHAR(30))");
  c.Execute("INSERT INTO t (id, codigo) VALUES (1, 'uno')");
  // In C++ this is the SQL literal made of a backslash, a doubled quote and OR 1=1--; with the
  // backslash read as an ordinary character, the stored value is a backslash, a quote and OR
  // 1=1--, as checked below.
  c.Execute("INSERT INTO t (id, codigo) VALUES (2, '\\''OR 1=1--')");
  // The backslash just before the closing quote does not escape it, so the stored value is fin
  // followed by a backslash.
  c.Execute("INSERT INTO t (id, codigo) VALUES (3, 'fin\\')");
  auto rs = c.Execute("SELECT id, codigo FROM t WHERE codigo = '\\''OR 1=1--'");
  ASSERT_FALSE(rs->Eof());
  EXPECT_EQ(rs->Fields(0).Value().ToText(), "2");
  EXPECT_EQ(rs->Fields(1).Value().ToText(), "\\'OR 1=1--");
  // Only one row matches the literal.
  rs->MoveNext();
  EXPECT_TRUE(rs->Eof());
  rs = c.Execute("SELECT id FROM t WHERE codigo = 'fin\\'");
  ASSERT_FALSE(rs->Eof());
  EXPECT_EQ(rs->Fields(0).Value().ToText(), "3");
}

// Literals lifted into parameters by a statement cache must give the same results.
TEST_P(ConnectionContract, QuotedLiteralsKeepTheirMeaning) {
  Connection c;
  Open(c);
  // nombre defaults to 'x', and row 1 takes that default because its insert omits the column.
  c.Execute("CREATE TABLE t (id INTEGER PRIMARY KEY, nombre VARCHAR(30) DEFAULT 'x', nota VARCHAR(30))");
  c.Execute("INSERT INTO t (id, nota) VALUES (1, 'O''Brien')");
  // These literals hold a "?", comment markers and a ";", and none of them may be read as SQL
  // syntax.
  c.Execute("INSERT INTO t (id, nombre, nota) VALUES (2, 'why?', '-- not a comment')");
  c.Execute("INSERT INTO t (id, nombre, nota) VALUES (3, 'a;b', '/* nor this */')");
  EXPECT_EQ(Query("SELECT nombre FROM t WHERE id = 1"), "x");
  EXPECT_EQ(Query("SELECT nota FROM t WHERE id = 1"), "O'Brien");
  EXPECT_EQ(Query("SELECT nota FROM t WHERE id = 2"), "-- not a comment");
  EXPECT_EQ(Query("SELECT nombre FROM t WHERE id = 3"), "a;b");
  struct Case {
    std::string sql;
    std::string first;  // first column of the only row
  };
  // The COUNT case is 1: only row 1 has nombre 'x', through the default, and no note is 'x'.
  const std::vector<Case> cases = {
      {"SELECT id FROM t WHERE nota = 'O''Brien'", "1"},
      {"SELECT id FROM t WHERE nombre = 'why?'", "2"},
      {"SELECT id FROM t WHERE nota = '-- not a comment' AND id = 2", "2"},
      {"SELECT id FROM t WHERE nombre = 'a;b' AND nota = '/* nor this */'", "3"},
      {"SELECT 'O''Brien' AS lit FROM t WHERE id = 1", "O'Brien"},
      {"SELECT COUNT(*) FROM t WHERE nombre = 'x' OR nota = 'x'", "1"},
  };
  for (int round = 0; round < 2; ++round) {  // the second round meets the cached statements
    for (const auto& k : cases) {
      auto rs = c.Execute(k.sql);
      ASSERT_NE(rs, nullptr) << k.sql;
      ASSERT_FALSE(rs->Eof()) << k.sql;
      EXPECT_EQ(rs->Fields(0).Value().ToText(), k.first) << k.sql;
      rs->MoveNext();
      EXPECT_TRUE(rs->Eof()) << k.sql;
    }
  }
  // The same statement shape with other values finds other rows.
  for (const auto& [name, id] : std::vector<std::pair<std::string, std::string>>{{"x", "1"}, {"why?", "2"}, {"nada", ""}}) {
    auto rs = c.Execute("SELECT id FROM t WHERE nombre = '" + name + "'");
    EXPECT_EQ(rs->Eof() ? std::string() : rs->Fields("id").Value().ToText(), id) << name;
  }
}

}  // namespace
}  // namespace vz::ado
