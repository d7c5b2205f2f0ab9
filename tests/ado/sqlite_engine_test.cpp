// What only the embedded SQLite engine does: the connection string forms that select it,
// its open errors, the write-lock timeout, the exact type codes of its declared types,
// the rowid key of a new row, and its statement cache meeting schema changes.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ado/contract.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "support/fixtures.h"

namespace vz::ado {
namespace {

// Fixture for the tests below; gtest builds a fresh instance per test, so each test gets its own
// dir_ and its database files start new.
class SqliteEngineTest : public ::testing::Test {
 protected:
  // Runs the SQL on a file named name inside dir_ and returns that file's path. The default SQL
  // makes table t, whose INTEGER PRIMARY KEY id is SQLite's rowid, so inserts that omit id get 1,
  // 2, and so on.
  std::string NewDb(const std::string& name, const std::string& sql = "CREATE TABLE t (id INTEGER PRIMARY KEY, nombre VARCHAR(20))") {
    const std::string path = dir_.File(name);
    test::RunSqlite(path, sql);
    return path;
  }
  // Holds every file a test makes; tests that change the current folder point it here.
  test::TempDir dir_;
};

// Each form must select SQLite even when another provider, other key case, spacing or quoting is
// used. The user and password passed to Open, and those in the second form, must not stop the
// open.
TEST_F(SqliteEngineTest, ConnectionStringFormsSelectTheEmbeddedEngine) {
  // The blank and the ';' in the name make the open fail unless the Database value is read whole
  // from inside its quotes.
  const std::string path = NewDb("a b;c.db");
  // The forms mix double and single quotes, with and without a trailing ';', and both the
  // Server/Database and the Provider/Data Source keys.
  const std::vector<std::string> forms = {
      "Server=(sqlite);Database=\"" + path + "\";",
      "Provider=SQLOLEDB;Server=(SQLITE);Database='" + path + "';User Id=sa;Password=secreto;",
      "server = (Sqlite) ; database = \"" + path + "\"",
      "Provider=SQLite;Data Source=\"" + path + "\"",
      "provider=sqlite;data source=\"" + path + "\";",
  };
  for (const std::string& cs : forms) {
    Connection c;
    c.Open(cs, "otro", "clave");
    EXPECT_EQ(c.State(), state::kOpen) << cs;
    EXPECT_EQ(c.SqlDialect(), Dialect::SQLite) << cs;
    EXPECT_EQ(c.GetEngine().DbmsName(), "SQLite");
    // Each form inserts one row, so the final count proves every connection reached the same file.
    c.Execute("INSERT INTO t (nombre) VALUES ('x')");
  }
  // Five forms give "5"; a form that opened some other file would leave the count short.
  EXPECT_EQ(test::QueryOne(path, "SELECT COUNT(*) FROM t"), std::to_string(forms.size()));
}

TEST_F(SqliteEngineTest, RelativePathIsFromTheCurrentFolder) {
  const std::string path = NewDb("rel.db");
  const std::string before = std::filesystem::current_path().string();
  // The current folder belongs to the whole process, so it is restored at once. EXPECT_NO_THROW
  // does not return early, so the restore runs even when Open throws.
  std::filesystem::current_path(dir_.Path());
  Connection c;
  EXPECT_NO_THROW(c.Open("Server=(sqlite);Database=rel.db;"));
  std::filesystem::current_path(before);
  // Checked after the restore, so the connection stays open once the folder it was opened from is
  // no longer current.
  EXPECT_EQ(c.State(), state::kOpen);
}

TEST_F(SqliteEngineTest, MissingFileIsAnErrorNamingItAndCreatesNothing) {
  const std::string path = dir_.File("no_existe.db");
  Connection c;
  // ErrorOf runs the call and yields the Error it raised, so the test can inspect the number,
  // SQLSTATE and text.
  const Error e = ErrorOf([&] { c.Open(test::SqliteConnString(path)); });
  EXPECT_EQ(e.Number(), err::kUnspecified);
  EXPECT_EQ(e.SqlState(), "08001");
  EXPECT_NE(e.Description().find(path), std::string::npos) << e.Description();
  EXPECT_EQ(c.State(), state::kClosed);
  // The Errors collection holds exactly one item, carrying the same number, text and SQLSTATE as
  // the raised error plus a nonzero native code.
  ASSERT_EQ(c.GetErrors().Count(), 1);
  const ErrorItem& item = c.GetErrors().Item(0);
  EXPECT_EQ(item.Number, err::kUnspecified);
  EXPECT_EQ(item.Description, e.Description());
  EXPECT_EQ(item.SQLState, "08001");
  EXPECT_NE(item.NativeError, 0);
  // An open with the default flags would create the file; here a failed open must leave no file
  // behind.
  EXPECT_FALSE(std::filesystem::exists(path));
  // Missing Database value, and a folder instead of a file.
  EXPECT_EQ(ErrorOf([&] { c.Open("Server=(sqlite);"); }).SqlState(), "08001");
  EXPECT_EQ(ErrorOf([&] { c.Open(test::SqliteConnString(dir_.Path())); }).SqlState(), "08001");
}

TEST_F(SqliteEngineTest, FileThatIsNoDatabaseIsAnOpenError) {
  const std::string path = dir_.File("notas.txt");
  // 4096 bytes of 'x' plus a line of text: long enough to fill a page, but without a database
  // header.
  test::WriteFile(path, std::string(4096, 'x') + "this is not a database\n");
  Connection c;
  const Error e = ErrorOf([&] { c.Open(test::SqliteConnString(path)); });
  EXPECT_EQ(e.SqlState(), "08001");
  EXPECT_NE(e.Description().find(path), std::string::npos) << e.Description();
  EXPECT_EQ(c.State(), state::kClosed);
  EXPECT_EQ(c.GetErrors().Count(), 1);
  // The file must read back byte for byte as written, so the failed open wrote nothing into it.
  EXPECT_EQ(test::ReadFile(path), std::string(4096, 'x') + "this is not a database\n");
}

// Opening, reading and writing leave the file's journal mode (the one a file keeps: a
// rollback journal or WAL) as its owner chose it.
TEST_F(SqliteEngineTest, OpenKeepsTheFilesJournalMode) {
  for (const char* mode : {"delete", "wal"}) {
    const std::string path = NewDb(std::string(mode) + ".db");
    // The journal mode is set on the file itself. WAL stays recorded in the file, so the check at
    // the end sees whether the connection changed it.
    test::RunSqlite(path, std::string("PRAGMA journal_mode=") + mode);
    {
      // Scoped so the connection is destroyed, and the file released, before the mode and row
      // count are read back.
      Connection c;
      c.Open(test::SqliteConnString(path));
      c.Execute("INSERT INTO t (nombre) VALUES ('x')");
      c.Execute("SELECT COUNT(*) FROM t");
    }
    EXPECT_EQ(test::QueryOne(path, "PRAGMA journal_mode"), mode);
    EXPECT_EQ(test::QueryOne(path, "SELECT COUNT(*) FROM t"), "1");
  }
}

// A read-only connection reads, refuses writes with the permission number, and leaves the
// file byte for byte: no journal beside it, and on a WAL file only the empty -wal and the
// -shm index that every reader of such a file uses.
TEST_F(SqliteEngineTest, ReadOnlyModeNeverWritesTheFile) {
  for (const char* journal : {"delete", "wal"}) {
    const std::string path = NewDb(std::string("ro-") + journal + ".db");
    test::RunSqlite(path, std::string("PRAGMA journal_mode=") + journal + "; INSERT INTO t (nombre) VALUES ('uno')");
    // A snapshot taken after setup; the closing check compares the whole file against it.
    const std::string before = test::ReadFile(path);
    {
      Connection c;
      // Mode is set before Open, which is when it applies.
      c.Mode = mode::kRead;
      c.Open(test::SqliteConnString(path));
      auto rs = c.Execute("SELECT nombre FROM t");
      EXPECT_EQ(rs->Fields(0).Value().ToText(), "uno");
      const Error e = ErrorOf([&] { c.Execute("INSERT INTO t (nombre) VALUES ('dos')"); });
      EXPECT_EQ(e.Number(), err::kPermission) << e.Description();
      Recordset w;
      // The edit is accepted locally; the refusal with the permission number must come at Update.
      w.Open("SELECT * FROM t", c, cursor::kDynamic, lock::kOptimistic);
      w.Fields("nombre").SetValue(Variant("otro"));
      EXPECT_EQ(ErrorOf([&] { w.Update(); }).Number(), err::kPermission);
      // Discards the pending edit so the recordset can be destroyed without trying to write it
      // again.
      w.CancelUpdate();
    }
    EXPECT_EQ(test::ReadFile(path) == before, true) << journal;
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    // Whether the -wal file exists depends on how the reader opened the WAL file; if it exists, it
    // must hold nothing.
    if (std::filesystem::exists(path + "-wal")) {
      EXPECT_EQ(std::filesystem::file_size(path + "-wal"), 0u);
    }
    EXPECT_EQ(test::QueryOne(path, "PRAGMA journal_mode"), journal);
  }
}

TEST_F(SqliteEngineTest, WriteLockedByAnotherConnectionTimesOut) {
  const std::string path = NewDb("lock.db");
  Connection c;
  c.Open(test::SqliteConnString(path));
  // A timeout of 1 bounds how long the blocked INSERT waits before failing.
  c.SetCommandTimeout(1);
  EXPECT_EQ(c.CommandTimeout(), 1);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once and holds it until the COMMIT below, so c's
  // INSERT cannot write.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO t (nombre) VALUES ('otro')", nullptr, nullptr, nullptr),
            SQLITE_OK);
  // TimeoutCount starts at 0 and must rise by exactly one for the single timed-out statement.
  EXPECT_EQ(c.TimeoutCount(), 0);
  const Error e = ErrorOf([&] { c.Execute("INSERT INTO t (nombre) VALUES ('mio')"); });
  EXPECT_EQ(e.Number(), err::kTimeout);
  EXPECT_EQ(c.GetErrors().Count(), 1);
  EXPECT_EQ(c.TimeoutCount(), 1);
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // The lock gone, the same statement runs.
  c.Execute("INSERT INTO t (nombre) VALUES ('mio')");
  // "2" means the other connection's committed 'otro' plus one 'mio'; the timed-out INSERT stored
  // nothing.
  EXPECT_EQ(test::QueryOne(path, "SELECT COUNT(*) FROM t"), "2");
}

TEST_F(SqliteEngineTest, LongStatementTimesOut) {
  const std::string path = NewDb("slow.db");
  Connection c;
  c.Open(test::SqliteConnString(path));
  c.SetCommandTimeout(1);
  // The recursive count up to 2000000000 rows cannot finish within the one-unit timeout, so the
  // interrupt path is what ends it.
  const std::string slow =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000000000) SELECT COUNT(*) FROM n";
  EXPECT_EQ(ErrorOf([&] { c.Execute(slow); }).Number(), err::kTimeout);
  // A timeout from a long statement carries SQLSTATE "HYT00", as the lock wait does through
  // err::kTimeout.
  EXPECT_EQ(c.GetErrors().Item(0).SQLState, "HYT00");
  c.Execute("INSERT INTO t (nombre) VALUES ('after')");  // the connection goes on working
  // "1" is only the 'after' row; the slow statement was a SELECT and wrote nothing.
  EXPECT_EQ(test::QueryOne(path, "SELECT COUNT(*) FROM t"), "1");
}

TEST_F(SqliteEngineTest, ManyDistinctStatementsWhileACursorIsOpen) {
  const std::string path = NewDb("cache.db", "CREATE TABLE t (id INTEGER PRIMARY KEY, nombre VARCHAR(20));"
                                             "INSERT INTO t VALUES (1, 'uno'); INSERT INTO t VALUES (2, 'dos')");
  Connection c;
  c.Open(test::SqliteConnString(path));
  // This recordset keeps its statement in use while the loop below runs hundreds of other
  // statements.
  auto open = c.Execute("SELECT nombre FROM t WHERE nombre <> 'x' ORDER BY id");
  // Each text differs by its number, so no two share a cached statement, and older ones are pushed
  // out.
  for (int i = 0; i < 700; ++i) {  // distinct texts: the cache drops older statements
    auto rs = c.Execute("SELECT id + " + std::to_string(i) + " FROM t WHERE id = 1");
    // id is 1, so iteration i must read 1 + i; for example, i = 699 reads 700.
    ASSERT_EQ(rs->Fields(0).Value().ToLong(), 1 + i);
  }
  // The open cursor still yields its first row and then its second after the cache turnover.
  EXPECT_EQ(open->Fields(0).Value(), Variant("uno"));
  open->MoveNext();
  EXPECT_EQ(open->Fields(0).Value(), Variant("dos"));
  open->Close();
  // The literal 'y' gives a new text after the first cursor is closed, so a new statement is
  // prepared.
  auto again = c.Execute("SELECT nombre FROM t WHERE nombre <> 'y' ORDER BY id");
  EXPECT_EQ(again->Fields(0).Value(), Variant("uno"));
}

TEST_F(SqliteEngineTest, CommandTextErrorsAreSyntaxErrors) {
  const std::string path = NewDb("errs.db");
  Connection c;
  c.Open(test::SqliteConnString(path));
  // An unknown column, an existing table, a duplicate column, a wrong argument count and an
  // aggregate in WHERE all map to kSyntax with "42000".
  for (const std::string sql : {"INSERT INTO t (nada) VALUES (1)", "CREATE TABLE t (x INTEGER)",
                                "ALTER TABLE t ADD COLUMN nombre VARCHAR(5)", "SELECT LENGTH() FROM t",
                                "SELECT id FROM t WHERE COUNT(*) > 1"}) {
    const Error e = ErrorOf([&] { c.Execute(sql); });
    EXPECT_EQ(e.Number(), err::kSyntax) << sql << ": " << e.Description();
    EXPECT_EQ(e.SqlState(), "42000") << sql;
  }
}

TEST_F(SqliteEngineTest, DeclaredTypesGiveTheseCodesAndValues) {
  const std::string path =
      NewDb("types.db",
            "CREATE TABLE x (a VARCHAR(12), b NVARCHAR(7), c CHAR(3), d TEXT, e INT, f BIGINT, g SMALLINT, h TINYINT,"
            " i BIT, j BOOLEAN, k MONEY, l DATETIME, m DATE, n REAL, o DECIMAL(10,2), p BLOB);"
            "INSERT INTO x VALUES ('abc', 'def', 'ghi', 'long', 5, 5000000000, 7, 8, 1, 0, 12.5, '2005-10-07 13:45:00',"
            " '2005-10-07', 1.5, 3.25, NULL)");
  Connection c;
  c.Open(test::SqliteConnString(path));
  auto rs = c.Execute("SELECT * FROM x");
  struct Want {
    const char* name;
    int type;
    int64_t size;
    VarType var;
  };
  // A size of -1 means the defined size is not checked. BIGINT 5000000000 reads as Double, and the
  // NULL blob reads as VarType::Null.
  const std::vector<Want> wants = {
      {"a", type::kVarChar, 12, VarType::String},      {"b", type::kVarWChar, 7, VarType::String},
      {"c", type::kChar, 3, VarType::String},          {"d", type::kLongVarChar, 0, VarType::String},
      {"e", type::kInteger, 4, VarType::Long},         {"f", type::kBigInt, 8, VarType::Double},
      {"g", type::kSmallInt, 2, VarType::Integer},     {"h", type::kTinyInt, 1, VarType::Integer},
      {"i", type::kBoolean, 2, VarType::Boolean},      {"j", type::kBoolean, 2, VarType::Boolean},
      {"k", type::kCurrency, 8, VarType::Currency},    {"l", type::kDBTimeStamp, 16, VarType::Date},
      {"m", type::kDBDate, 16, VarType::Date},    {"n", type::kDouble, 8, VarType::Double},
      {"o", type::kNumeric, -1, VarType::Double},      {"p", type::kVarBinary, -1, VarType::Null},
  };
  for (const Want& w : wants) {
    EXPECT_EQ(rs->Fields(w.name).Type(), w.type) << w.name;
    if (w.size >= 0) {
      EXPECT_EQ(rs->Fields(w.name).DefinedSize(), w.size) << w.name;
    }
    EXPECT_EQ(rs->Fields(w.name).Value().Type(), w.var) << w.name << " " << rs->Fields(w.name).Value().Describe();
  }
  EXPECT_EQ(rs->Fields("l").Value(), Variant(Date::FromParts(2005, 10, 7, 13, 45, 0)));
  // Currency counts ten-thousandths: 12.5 is 125000.
  EXPECT_EQ(rs->Fields("k").Value(), Variant(Currency{125000}));
  // Expressions take their type from the value.
  auto ex = c.Execute("SELECT COUNT(*) AS n, 'a' || 'b' AS s, 1.5 * 2 AS d FROM x");
  EXPECT_EQ(ex->Fields("n").Value().Type(), VarType::Long);
  EXPECT_EQ(ex->Fields("s").Value(), Variant("ab"));
  EXPECT_EQ(ex->Fields("d").Value(), Variant(3.0));
}

// "Unchanged" is what SQLite would store: a value written into a column of these declared
// types reads back as the engine foresees (Engine::StoredForm, SameStoredValue), and a
// value the column holds in another form than the write would give is written and the
// row reported updated (a BIT holding -1 or 2, money with a fifth decimal, a CHAR with
// trailing blanks, the text '5' where the floating-point 5 stores '5.0', a date in
// another text form).
TEST_F(SqliteEngineTest, UnchangedMeansWhatAWriteWouldStore) {
  // The column libre has no declared type, so SQLite keeps each value in the form it is written.
  const std::string path =
      NewDb("formas.db",
            "CREATE TABLE f (id INTEGER PRIMARY KEY, bit BIT, money MONEY, fixed CHAR(10), txt VARCHAR(20), "
            "dec DECIMAL(5,2), num SMALLINT, dbl DOUBLE, fecha DATETIME, libre)");
  Connection c;
  c.Open(test::SqliteConnString(path));
  Engine& engine = c.GetEngine();
  // The comparison matches both nulls, or the same Variant type with an equal value; 5 as Long and
  // 5.0 as Double do not match.
  auto same = [](const Variant& a, const Variant& b) {
    return (a.IsNull() && b.IsNull()) || (a.Type() == b.Type() && a == b);
  };
  // Edits the only row, or adds one when the table is empty, and returns what Update reported.
  auto write = [&](const char* column, const Variant& value) {
    auto rs = std::make_unique<Recordset>();
    rs->Open(std::string("SELECT id, ") + column + " FROM f", c, cursor::kDynamic, lock::kOptimistic);
    if (rs->Bof()) rs->AddNew();
    rs->Fields(column) = value;
    rs->Update();
    return rs->LastUpdate();
  };
  struct Case {
    const char* column;
    Variant value;
  };
  const Case foreseen[] = {
      {"bit", Variant(true)},          {"bit", Variant(int16_t{2})},  {"money", Variant(Currency::FromDouble(80500))},
      {"money", Variant(12.34567)},    {"money", Variant("7")},       {"fixed", Variant("E3100978")},
      {"fixed", Variant(5.0)},         {"txt", Variant(5.0)},         {"txt", Variant(0.1)},
      {"txt", Variant(int32_t{5})},    {"txt", Variant(true)},        {"txt", Variant(Currency::FromDouble(2.5))},
      {"dec", Variant(5.0)},           {"dec", Variant("12.50")},     {"dec", Variant("abc")},
      {"num", Variant(3.0)},           {"num", Variant("42")},        {"dbl", Variant(int32_t{5})},
      {"dbl", Variant("1e3")},         {"fecha", Variant(Date::FromParts(2024, 1, 5, 0, 0, 0))},
      {"fecha", Variant("2024-01-05")}, {"libre", Variant(5.0)},      {"libre", Variant("5")},
  };
  // For each case, the first write inserts. StoredForm must predict the read-back value exactly,
  // SameStoredValue must accept it, and a second identical write must report Unchanged.
  for (const Case& k : foreseen) {
    SCOPED_TRACE(std::string(k.column) + " " + k.value.Describe());
    c.Execute("DELETE FROM f");
    EXPECT_EQ(write(k.column, k.value), UpdateKind::Inserted);
    auto rs = c.Execute(std::string("SELECT ") + k.column + " FROM f");
    const Variant stored = rs->Fields(0).Value();
    const ColumnInfo column = rs->Columns()[0];
    EXPECT_TRUE(same(engine.StoredForm(k.value, column), stored)) << engine.StoredForm(k.value, column).Describe()
                                                                    << " read " << stored.Describe();
    EXPECT_TRUE(engine.SameStoredValue(k.value, stored, column)) << stored.Describe();
    EXPECT_EQ(write(k.column, k.value), UpdateKind::Unchanged);
  }
  struct Held {
    const char* column;
    const char* held;  // SQL
    Variant value;
    const char* after;  // quote() of what the write stores
  };
  // Each row holds a value in a form the write would not produce. For example, a BIT holding -1
  // that is written true is rewritten to 1 and reported Updated; repeating the write is then
  // Unchanged.
  const Held held[] = {
      {"bit", "-1", Variant(true), "1"},
      {"bit", "2", Variant(true), "1"},
      {"money", "80500.00004", Variant(Currency::FromDouble(80500)), "80500"},
      {"fixed", "'E3100978  '", Variant("E3100978"), "'E3100978'"},
      {"txt", "'5'", Variant(5.0), "'5.0'"},
      {"fecha", "'2024-01-05 00:00:00'", Variant(Date::FromParts(2024, 1, 5, 0, 0, 0)), "'2024-01-05'"},
  };
  for (const Held& k : held) {
    SCOPED_TRACE(std::string(k.column) + " holding " + k.held);
    c.Execute("DELETE FROM f");
    c.Execute(std::string("INSERT INTO f (id, ") + k.column + ") VALUES (1, " + k.held + ")");
    EXPECT_EQ(write(k.column, k.value), UpdateKind::Updated);
    EXPECT_EQ(test::QueryOne(path, std::string("SELECT quote(") + k.column + ") FROM f"), k.after);
    EXPECT_EQ(write(k.column, k.value), UpdateKind::Unchanged);
  }
}

TEST_F(SqliteEngineTest, AddNewReadsBackTheRowidKey) {
  const std::string path = NewDb("rowid.db");
  Connection c;
  c.Open(test::SqliteConnString(path));
  Recordset rs;
  // A keyset cursor needs each new row's key to find that row again after Update.
  rs.Open("SELECT * FROM t", c, cursor::kKeyset, lock::kOptimistic);
  for (const char* name : {"uno", "dos"}) {
    rs.AddNew();
    rs.Fields("nombre") = Variant(name);
    rs.Update();
  }
  // Two inserts into an empty table get rowids 1 and 2; the current row shows the second one's key
  // as read back.
  EXPECT_EQ(rs.Fields("id").Value(), Variant(2));
  // This edit finds its row by the key read back at AddNew; row 1 must stay "uno".
  rs.Fields("nombre") = Variant("DOS");
  rs.Update();
  EXPECT_EQ(test::QueryOne(path, "SELECT nombre FROM t WHERE id = 2"), "DOS");
  EXPECT_EQ(test::QueryOne(path, "SELECT nombre FROM t WHERE id = 1"), "uno");
}

TEST_F(SqliteEngineTest, CachedStatementsFollowSchemaChanges) {
  const std::string path = NewDb("ddl.db", "CREATE TABLE t (id INTEGER PRIMARY KEY, nombre VARCHAR(20));"
                                           "INSERT INTO t VALUES (1, 'uno')");
  Connection c;
  c.Open(test::SqliteConnString(path));
  // The same text runs twice, so the second run can come from the statement cache.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(c.Execute("SELECT * FROM t WHERE nombre = 'uno'")->FieldCount(), 2);
  c.Execute("ALTER TABLE t ADD COLUMN saldo MONEY");
  c.Execute("UPDATE t SET saldo = 4.5");
  auto rs = c.Execute("SELECT * FROM t WHERE nombre = 'uno'");
  // After ALTER TABLE, the same text must show the new column; a cached statement prepared before
  // the change would report 2.
  ASSERT_EQ(rs->FieldCount(), 3);
  EXPECT_EQ(rs->Fields("saldo").Type(), type::kCurrency);
  // MONEY 4.5 reads as Currency 45000, in ten-thousandths.
  EXPECT_EQ(rs->Fields("saldo").Value(), Variant(Currency{45000}));
  rs->Close();  // SQLite drops no table that a statement still reads
  // A table made again with another key: updates follow the new key.
  c.Execute("DROP TABLE t");
  c.Execute("CREATE TABLE t (codigo VARCHAR(5) PRIMARY KEY, nombre VARCHAR(20))");
  c.Execute("INSERT INTO t VALUES ('A', 'uno'); INSERT INTO t VALUES ('B', 'uno')");
  Recordset up;
  // Both rows share the name 'uno', so the update must be keyed on codigo; "Auno,Bdos" shows that
  // only row B changed.
  up.Open("SELECT * FROM t WHERE codigo = 'B'", c, cursor::kDynamic, lock::kOptimistic);
  up.Fields("nombre") = Variant("dos");
  up.Update();
  EXPECT_EQ(test::QueryOne(path, "SELECT group_concat(codigo || nombre, ',') FROM t"), "Auno,Bdos");
}

TEST_F(SqliteEngineTest, SqlServerFormsTheEngineAccepts) {
  const std::string path = NewDb("forms.db", "CREATE TABLE t (id INTEGER PRIMARY KEY, nombre VARCHAR(20));"
                                             "INSERT INTO t VALUES (1, 'uno')");
  Connection c;
  c.Open(test::SqliteConnString(path));
  struct Case {
    std::string sql;
    std::string first;
  };
  const std::vector<Case> cases = {
      {"SELECT nombre AS 'alias' FROM t WHERE id = 1", "uno"},
      {"SELECT nombre 'alias' FROM t WHERE nombre = 'uno'", "uno"},
      {"SELECT [nombre] FROM [t] WHERE [id] = 1", "uno"},
      {"SELECT nombre FROM [dbo].[t]", "uno"},
      {"SELECT nombre FROM t -- a comment with 'quote\n WHERE id = 1", "uno"},
      {"SELECT nombre FROM t WHERE id IN (SELECT TOP 1 id FROM t ORDER BY id)", "uno"},
  };
  // The second round runs every text again, covering statements that come from the cache.
  for (int round = 0; round < 2; ++round) {
    for (const Case& k : cases) {
      auto rs = c.Execute(k.sql);
      ASSERT_NE(rs, nullptr) << k.sql;
      ASSERT_FALSE(rs->Eof()) << k.sql;
      EXPECT_EQ(rs->Fields(0).Value().ToText(), k.first) << k.sql;
      // Executed again so the shape is checked on a second run: the alias forms must still give
      // one column.
      auto named = c.Execute(k.sql);
      EXPECT_EQ(named->Columns().size(), 1u) << k.sql;
    }
  }
}

}  // namespace
}  // namespace vz::ado
