// EjecutaConsultaSQL and the Oracle script runner: what reaches the engine (on a recording
// engine standing in for SQL Server and Oracle), the failure policy, the warnings cleared
// after a success; then real runs on SQLite files, and the runner on real engines through
// ODBC (the SQLite ODBC driver, and the PostgreSQL test server when it is configured).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/db_dll.h"
#include "data_fixture.h"
#include "support/odbc_config.h"
#include "support/recording_engine.h"

namespace vz::test {
namespace {

using Calls = std::vector<std::string>;

// The SQL Server string never mentions Oracle, so EjecutaConsultaSQL sends the whole text in one
// call. kOracle does, which selects the statement-by-statement runner.
constexpr const char* kSqlServer = "PROVIDER=SQLOLEDB;Server=SRV1;Database =Gestion;UId=ana;Pwd=x;";
constexpr const char* kOracle = "Provider=OraOLEDB.Oracle.1;Data Source=VENTAS;User Id=ana;Password=x;";
// Title that the failure boxes of EjecutaConsultaSQL are expected to carry.
constexpr const char* kTitle = "Aviso al operador!!!";

// Failures with these numbers show no box.
const int32_t kSilentNumbers[] = {err::kUnspecified, err::kIntegrity, err::kTableMissing, err::kSyntax};
// Failures with these numbers are shown with the driver's description, unless the text mentions
// TRANS.
const int32_t kShownNumbers[] = {err::kTimeout, err::kPermission, err::kConversion, err::kTruncation,
                                 err::kRowChanged, err::kObjectClosed};

// Builds an entry that the recording engine leaves in the connection's Errors after a successful
// call. The tests vary only the number and the native code.
ErrorInfo Warning(int32_t number, int32_t nativeError) {
  ErrorInfo w;
  w.number = number;
  w.nativeError = nativeError;
  w.description = "warning";
  w.source = "Recording";
  return w;
}

class ExecutionTest : public DataTest {
 protected:
  // Opens `db` on a recording engine with `cs` as both its connection string and gConnString.
  static std::shared_ptr<RecordingEngine> Record(DB_Dll& db, const std::string& cs) {
    // The instance is marked open and administrator without any real open. The string attached to
    // the engine is separate from gConnString, which can be changed afterwards and alone decides
    // the path.
    db.gConnString = cs;
    db.gOpenFlag = true;
    db.gEsAdmin = true;
    return RecordingEngine::Attach(db.gCnn, cs);
  }

  // Keeps only the message boxes from the UI calls.
  std::vector<ScriptedUi::Call> Boxes() const { return ui.CallsOf(ScriptedUi::CallKind::kMsgBox); }
};

// ---- Step 1: markers and synonyms ----

TEST_F(ExecutionTest, MarkersAndSynonymsBeforeAnythingRuns) {
  // Every case runs on a fresh shared source, and the caller's text is rewritten in place to
  // exactly what was sent.
  struct Case {
    std::string sql;
    bool admin;
    std::string sent;
  };
  // Any @Admin_ marker, in any case, is removed and no SS_ rewrite follows. Only a
  // non-administrator's text is rewritten, and only in some cases: DROP VIEW … CREATE VIEW, and an
  // UPDATE whose DROPDOWN and CREATED columns contain those words, get FROM SS_MA_CUENTAS. DELETE
  // after DROP/CREATE TABLE, and CREATE VIEW alone, are left as they are.
  const Case cases[] = {
      {"UPDATE @Admin_MA_CUENTAS SET X = 1", false, "UPDATE MA_CUENTAS SET X = 1"},
      {"update @ADMIN_t set x = 1", false, "update t set x = 1"},
      {"UPDATE MA_CUENTAS SET X = 1", false, "UPDATE MA_CUENTAS SET X = 1"},
      {"DROP VIEW V CREATE VIEW V AS SELECT * FROM MA_CUENTAS WHERE 1 = 1", false,
       "DROP VIEW V CREATE VIEW V AS SELECT * FROM SS_MA_CUENTAS WHERE 1 = 1"},
      {"DROP VIEW V CREATE VIEW V AS SELECT * FROM MA_CUENTAS WHERE 1 = 1", true,
       "DROP VIEW V CREATE VIEW V AS SELECT * FROM MA_CUENTAS WHERE 1 = 1"},
      {"DROP VIEW V CREATE VIEW V AS SELECT * FROM @Admin_MA_CUENTAS WHERE 1 = 1 UNION SELECT * FROM MA_CUENTAS WHERE 1 = 1",
       false,
       "DROP VIEW V CREATE VIEW V AS SELECT * FROM MA_CUENTAS WHERE 1 = 1 UNION SELECT * FROM MA_CUENTAS WHERE 1 = 1"},
      {"DROP TABLE X CREATE TABLE X (A INT) DELETE FROM MA_CUENTAS WHERE 1 = 1", false,
       "DROP TABLE X CREATE TABLE X (A INT) DELETE FROM MA_CUENTAS WHERE 1 = 1"},
      {"DROP TABLE X CREATE TABLE X (A INT) DELETE FROM @Admin_MA_CUENTAS WHERE 1 = 1", false,
       "DROP TABLE X CREATE TABLE X (A INT) DELETE FROM MA_CUENTAS WHERE 1 = 1"},
      {"UPDATE T SET DROPDOWN = 1, CREATED = 2 FROM MA_CUENTAS WHERE 1 = 1", false,
       "UPDATE T SET DROPDOWN = 1, CREATED = 2 FROM SS_MA_CUENTAS WHERE 1 = 1"},
      {"CREATE VIEW V AS SELECT * FROM MA_CUENTAS WHERE 1 = 1", false,
       "CREATE VIEW V AS SELECT * FROM MA_CUENTAS WHERE 1 = 1"},
  };
  for (const Case& c : cases) {
    ResetSharedSourceForTests();
    DB_Dll& db = SharedSource();
    auto engine = Record(db, kSqlServer);
    db.gEsAdmin = c.admin;
    std::string sql = c.sql;
    EXPECT_TRUE(db.EjecutaConsultaSQL(sql)) << c.sql;
    EXPECT_EQ(sql, c.sent) << c.sql;
    EXPECT_EQ(engine->Executed(), Calls{c.sent}) << c.sql;
  }
  EXPECT_TRUE(Boxes().empty());
}

// ---- Which path ----

TEST_F(ExecutionTest, OracleAnywhereInTheConnectionsStringChoosesTheRunner) {
  // "Oracle" anywhere in gConnString, in any case, selects the runner, which executes each INSERT
  // as a separate call. The SQL Server path sends the two-statement script as one call.
  struct Case {
    std::string cs;
    Calls executed;
  };
  const std::string script = "INSERT INTO A VALUES (1) INSERT INTO B VALUES (2)";
  const Case cases[] = {
      {kSqlServer, {script}},
      {kOracle, {"INSERT INTO A VALUES (1)", "INSERT INTO B VALUES (2)"}},
      {"ORACLE=1;Server=x", {"INSERT INTO A VALUES (1)", "INSERT INTO B VALUES (2)"}},
  };
  for (const Case& c : cases) {
    DB_Dll db;
    auto engine = Record(db, c.cs);
    std::string sql = script;
    EXPECT_TRUE(db.EjecutaConsultaSQL(sql));
    EXPECT_EQ(engine->Executed(), c.executed) << c.cs;
  }
}

// The engine always receives the Oracle string, but the translation follows gConnString. With the
// Oracle text, brackets become double quotes and ISNULL becomes NVL. With the SQL Server text the
// statement goes unchanged.
TEST_F(ExecutionTest, TheRunnerTranslatesByTheInstancesConnectionString) {
  for (const bool oracleString : {true, false}) {
    DB_Dll db;
    auto engine = Record(db, kOracle);
    db.gConnString = oracleString ? kOracle : kSqlServer;
    std::string sql = "UPDATE [Mis Datos] SET A = ISNULL(B, 0)";
    EXPECT_TRUE(db.EjecutaConsultaSQL(sql));
    EXPECT_EQ(engine->Executed(),
              Calls{oracleString ? "UPDATE \"Mis Datos\" SET A = NVL(B, 0)" : "UPDATE [Mis Datos] SET A = ISNULL(B, 0)"});
  }
}

// ---- The Oracle script runner ----

TEST_F(ExecutionTest, TheExampleScriptBeginsInsertsAndCommits) {
  // BEGIN TRANSACTION becomes BeginTrans and COMMIT TRANSACTION becomes CommitTrans, and GO is not
  // executed. The one affected row is added to n, and the caller's text is emptied once every
  // statement has run.
  DB_Dll db;
  auto engine = Record(db, kOracle);
  engine->affected = {1};
  std::string sql = "BEGIN TRANSACTION\r\nINSERT INTO T VALUES (1)\r\nGO\r\nCOMMIT TRANSACTION";
  int32_t n = 0;
  EXPECT_TRUE(db.EjecutaConsultaSQL(sql, n));
  EXPECT_EQ(engine->calls, (Calls{"BeginTrans", "Execute: INSERT INTO T VALUES (1)", "CommitTrans"}));
  EXPECT_EQ(sql, "");
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(Boxes().empty());
}

// The runner's preparation, row by row. The first call fails (silently), so the caller's
// text is the whole prepared script.
TEST_F(ExecutionTest, PreparationRowByRow) {
  struct Case {
    std::string script, prepared;
  };
  const Case cases[] = {
      {"a SET NOCOUNT ON b", "a  b"},
      {"a set nocount off b", "a  b"},
      {"a GO b", "a b"},
      {"a\r\nGO b", "a b"},
      {"a\r\nGO\r\nb", "a b"},
      {"a\r\nb", "a b"},
      {"a\rb", "a b"},
      {"a\nb", "a\nb"},
      {"a\n\rb", "a\n b"},
      {"SET NOCOUNT ON\r\nGO\r\nb", " b"},
      {"x BEGIN TRANSACTION y", "x SET TRANSACTION y"},
      {"x begin trans y", "x SET TRANSACTION y"},
      {"x COMMIT TRANSACTION y", "x COMMIT y"},
      {"x COMMIT TRANS y", "x COMMIT y"},
      {"x ROLLBACK TRANSACTION y", "x ROLLBACK y"},
      {"x ROLLBACK TRANS y", "x ROLLBACK y"},
      {"x 'a\r\nGO b SET NOCOUNT ON' GO 'BEGIN TRANS' y", "x 'a\r\nGO b SET NOCOUNT ON' 'BEGIN TRANS' y"},
      {"a -- it's\r\nGO\r\nb /* don't */c", "a  b  c"},
      {"a '--x' '/*y*/' -- z\nb", "a '--x' '/*y*/' \nb"},
      {"a /* never closed", "a  "},
  };
  for (const Case& c : cases) {
    DB_Dll db;
    auto engine = Record(db, kOracle);
    // The first call fails with a silent number, so nothing is consumed and the caller's text is
    // left holding the whole prepared script.
    engine->FailCall(1, err::kSyntax);
    std::string sql = c.script;
    db.EjecutaConsultaSQL(sql);
    EXPECT_EQ(sql, c.prepared) << c.script;
  }
  EXPECT_TRUE(Boxes().empty());
}

// SELECTs are not executed and stay in the text. IF NOT EXISTS runs only its CREATE, while IF
// EXISTS runs the condition and the DROP as two calls. Words like LOG_DELETE or ALTER2 and
// keywords inside literals start no statement. A lone \n stays attached to the statement before
// it. A bare ROLLBACK becomes RollbackTrans.
TEST_F(ExecutionTest, OracleStatementsAndTheirEdges) {
  struct Case {
    std::string script;
    Calls calls;
    std::string textAfter;
  };
  const Case cases[] = {
      {"SELECT * FROM T\r\nSELECT * FROM U", {}, "SELECT * FROM T SELECT * FROM U"},
      {"IF NOT EXISTS (SELECT * FROM T) CREATE TABLE T (A INT)", {"Execute: CREATE TABLE T (A INT)"}, ""},
      {"IF EXISTS (SELECT * FROM T) DROP TABLE T",
       {"Execute: IF EXISTS (SELECT * FROM T)", "Execute: DROP TABLE T"},
       ""},
      {"CREATE TABLE T (ID INT, LOG_DELETE INT, ALTER2 INT)", {"Execute: CREATE TABLE T (ID INT, LOG_DELETE INT, ALTER2 INT)"}, ""},
      {"INSERT INTO T VALUES ('a\r\nb GO c', 'DELETE FROM X', 'ROLLBACK') xx",
       {"Execute: INSERT INTO T VALUES ('a\r\nb GO c', 'DELETE FROM X', 'ROLLBACK') xx"},
       ""},
      {"-- header\r\nINSERT INTO T VALUES (1)", {"Execute: INSERT INTO T VALUES (1)"}, ""},
      // Comments are not literals, and no keyword in them starts a statement.
      {"-- it's the header\r\nINSERT INTO T VALUES (1)\r\nINSERT INTO T VALUES (2)",
       {"Execute: INSERT INTO T VALUES (1)", "Execute: INSERT INTO T VALUES (2)"},
       ""},
      {"/* don't DELETE */ INSERT INTO T VALUES ('a--b', '/*c*/') -- it's\r\nINSERT INTO U VALUES (2)",
       {"Execute: INSERT INTO T VALUES ('a--b', '/*c*/')", "Execute: INSERT INTO U VALUES (2)"},
       ""},
      {"INSERT INTO T -- the target's table\r\nVALUES (1)", {"Execute: INSERT INTO T  VALUES (1)"}, ""},
      {"INSERT INTO T VALUES (1)\nINSERT INTO T VALUES (2)",
       {"Execute: INSERT INTO T VALUES (1)\n", "Execute: INSERT INTO T VALUES (2)"},
       ""},
      {"INSERT INTO T VALUES (1) SET NOCOUNT  ON", {}, ""},
      {"COMMIT WORK", {"Execute: COMMIT WORK"}, ""},
      {"  ROLLBACK  ", {"RollbackTrans"}, ""},
      {"SET TRANSACTION ISOLATION LEVEL READ COMMITTED",
       {"Execute: SET TRANSACTION ISOLATION LEVEL READ", "Execute: COMMITTED"},
       ""},
      {"GRANT SELECT ON T TO U", {"Execute: GRANT SELECT ON T TO U"}, ""},
  };
  for (const Case& c : cases) {
    DB_Dll db;
    auto engine = Record(db, kOracle);
    std::string sql = c.script;
    EXPECT_TRUE(db.EjecutaConsultaSQL(sql)) << c.script;
    EXPECT_EQ(engine->calls, c.calls) << c.script;
    EXPECT_EQ(sql, c.textAfter) << c.script;
  }
  EXPECT_TRUE(Boxes().empty());
}

// Quotes that do not pair leave no literal to trust: the script is split as plain text,
// after a warning, and runs up to the statement that the translation refuses.
TEST_F(ExecutionTest, AScriptWhoseQuotesDoNotPairRunsAsPlainTextAndSaysSo) {
  // The doubled quote in 'it''s' pairs, but the quote after x does not. A box with style 48,
  // mentioning comillas, comes first. Then the first UPDATE runs, the next statement is refused
  // with a style-16 box, and the unrun text is left to the caller.
  DB_Dll db;
  auto engine = Record(db, kOracle);
  std::string sql = "UPDATE A SET X = 'it''s'\r\nUPDATE B SET Y = 'x\r\nUPDATE C SET Z = 1";
  EXPECT_FALSE(db.EjecutaConsultaSQL(sql));
  EXPECT_EQ(engine->calls, Calls{"Execute: UPDATE A SET X = 'it''s'"});
  EXPECT_EQ(sql, "UPDATE B SET Y = 'x UPDATE C SET Z = 1");
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].style, 48);
  EXPECT_EQ(boxes[0].title, kTitle);
  EXPECT_NE(boxes[0].text.find("comillas"), std::string::npos);
  EXPECT_EQ(boxes[1].style, 16);
}

// Worked numbers with counts 3 and 2: Oracle adds to n, so 0 gives 5 and 10 gives 15. SQL Server
// sends one call, so n is replaced by its count, 3.
TEST_F(ExecutionTest, RecordsAffectedIsAddedToOnOracleAndReplacedOnSqlServer) {
  struct Case {
    const char* cs;
    int32_t onEntry, expected;
  };
  for (const Case& c : {Case{kOracle, 0, 5}, Case{kOracle, 10, 15}, Case{kSqlServer, 10, 3}}) {
    DB_Dll db;
    auto engine = Record(db, c.cs);
    engine->affected = {3, 2};
    std::string sql = "INSERT INTO A SELECT * FROM X\r\nCOMMIT\r\nINSERT INTO B SELECT * FROM Y";
    int32_t n = c.onEntry;
    EXPECT_TRUE(db.EjecutaConsultaSQL(sql, n));
    EXPECT_EQ(n, c.expected) << c.cs << " " << c.onEntry;
  }
}

// ---- Failures ----

TEST_F(ExecutionTest, FailuresAreShownUnlessSilentOrTheRestMentionsTrans) {
  // Each silent number shows no box, and each shown number shows one box with the driver's text,
  // style 16 and kTitle. Text mentioning TRANS (T_TRANSFER, or a "-- trans" comment on SQL Server)
  // hides the box even for a timeout. Either way exactly one entry stays in Errors, and no log
  // file is written.
  struct Case {
    const char* cs;
    std::string script;
    int failing;
    int32_t number;
    bool shown;
    Calls calls;
  };
  std::vector<Case> cases;
  for (const char* cs : {kSqlServer, kOracle}) {
    for (int32_t n : kSilentNumbers) cases.push_back({cs, "UPDATE T SET A = 1", 1, n, false, {}});
    for (int32_t n : kShownNumbers) cases.push_back({cs, "UPDATE T SET A = 1", 1, n, true, {}});
    cases.push_back({cs, "UPDATE T_TRANSFER SET A = 1", 1, err::kTimeout, false, {}});
  }
  cases.push_back({kSqlServer, "UPDATE A SET X = 1; UPDATE B SET X = 2 -- trans", 1, err::kTimeout, false, {}});
  // On Oracle only the part not yet consumed counts, the failing statement first.
  cases.push_back({kOracle, "UPDATE A SET X = 1 UPDATE TRANS_B SET X = 2", 1, err::kTimeout, false,
                   {"Execute: UPDATE A SET X = 1"}});
  cases.push_back({kOracle, "UPDATE A SET X = 1 UPDATE TRANS_B SET X = 2", 2, err::kTimeout, false,
                   {"Execute: UPDATE A SET X = 1", "Execute: UPDATE TRANS_B SET X = 2"}});
  cases.push_back({kOracle, "UPDATE TRANS_A SET X = 1 UPDATE B SET X = 2", 2, err::kTimeout, true,
                   {"Execute: UPDATE TRANS_A SET X = 1", "Execute: UPDATE B SET X = 2"}});
  // The prepared COMMIT no longer says TRANS.
  cases.push_back({kOracle, "UPDATE A SET X = 1\r\nCOMMIT TRANSACTION", 1, err::kTimeout, true,
                   {"Execute: UPDATE A SET X = 1"}});

  for (const Case& c : cases) {
    ui.ClearCalls();
    DB_Dll db;
    auto engine = Record(db, c.cs);
    engine->FailCall(c.failing, c.number, "El servidor dijo que no");
    std::string sql = c.script;
    EXPECT_FALSE(db.EjecutaConsultaSQL(sql)) << c.script << " " << c.number;
    const auto boxes = Boxes();
    if (c.shown) {
      ASSERT_EQ(boxes.size(), 1u) << c.script << " " << c.number;
      EXPECT_EQ(boxes[0].text, "El servidor dijo que no");
      EXPECT_EQ(boxes[0].style, 16);
      EXPECT_EQ(boxes[0].title, kTitle);
    } else {
      EXPECT_TRUE(boxes.empty()) << c.cs << " " << c.script << " " << c.number;
    }
    if (!c.calls.empty()) {
      EXPECT_EQ(engine->calls, c.calls) << c.script;
    }
    EXPECT_EQ(db.gCnn.GetErrors().Count(), 1);
  }
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

// A transaction that the script began is rolled back after the failure. After COMMIT TRANS nothing
// is open, so no rollback follows. A transaction the caller opened beforehand is left open. On SQL
// Server, BEGIN TRANSACTION in the text alone triggers the rollback.
TEST_F(ExecutionTest, AFailingCallRollsBackTheTransactionItLeftOpen) {
  struct Case {
    const char* cs;
    std::string script;
    int failing;
    bool openBefore;
    Calls calls;
  };
  const Case cases[] = {
      {kOracle, "BEGIN TRANSACTION\r\nINSERT INTO A VALUES (1)\r\nINSERT INTO B VALUES (2)\r\nCOMMIT TRANSACTION", 3, false,
       {"BeginTrans", "Execute: INSERT INTO A VALUES (1)", "Execute: INSERT INTO B VALUES (2)", "RollbackTrans"}},
      {kOracle, "BEGIN TRANS INSERT INTO A VALUES (1) COMMIT TRANS INSERT INTO B VALUES (2)", 4, false,
       {"BeginTrans", "Execute: INSERT INTO A VALUES (1)", "CommitTrans", "Execute: INSERT INTO B VALUES (2)"}},
      {kOracle, "INSERT INTO A VALUES (1)", 2, true, {"BeginTrans", "Execute: INSERT INTO A VALUES (1)"}},
      {kSqlServer, "BEGIN TRANSACTION; INSERT INTO A VALUES (1); COMMIT TRANSACTION", 1, false,
       {"Execute: BEGIN TRANSACTION; INSERT INTO A VALUES (1); COMMIT TRANSACTION", "RollbackTrans"}},
      {kSqlServer, "INSERT INTO A VALUES (1)", 2, true, {"BeginTrans", "Execute: INSERT INTO A VALUES (1)"}},
  };
  for (const Case& c : cases) {
    DB_Dll db;
    auto engine = Record(db, c.cs);
    engine->FailCall(c.failing, err::kIntegrity, "duplicada");
    if (c.openBefore) db.gCnn.BeginTrans();
    std::string sql = c.script;
    EXPECT_FALSE(db.EjecutaConsultaSQL(sql)) << c.script;
    EXPECT_EQ(engine->calls, c.calls) << c.script;
    EXPECT_EQ(engine->InTransaction(), c.openBefore) << c.script;
    // The rollback must not clear the failure out of Errors.
    ASSERT_EQ(db.gCnn.GetErrors().Count(), 1) << "the failure stays in Errors";
    EXPECT_EQ(db.gCnn.GetErrors().Item(0).Number, err::kIntegrity);
  }
}

// ---- Warnings left by a success ----

TEST_F(ExecutionTest, TruncationWarningsAreClearedFromTheSharedSourcesConnection) {
  // A truncation warning with native 8152 is cleared when alone, or when followed by one
  // native-3621 entry. Two 3621 entries after it, a 3621 before it, or native 2628 leave every
  // entry in place.
  struct Case {
    std::vector<ErrorInfo> warnings;
    int left;
  };
  const Case cases[] = {
      {{Warning(err::kTruncation, 8152)}, 0},
      {{Warning(err::kTruncation, 8152), Warning(0, 3621)}, 0},
      {{Warning(err::kTruncation, 8152), Warning(0, 3621), Warning(0, 3621)}, 3},
      {{Warning(0, 3621), Warning(err::kTruncation, 8152)}, 2},
      {{Warning(err::kTruncation, 2628)}, 1},
  };
  for (const Case& c : cases) {
    ResetSharedSourceForTests();
    DB_Dll& db = SharedSource();
    auto engine = Record(db, kSqlServer);
    engine->WarnAfterCall(1, c.warnings);
    std::string sql = "UPDATE T SET A = 'abcdef'";
    EXPECT_TRUE(db.EjecutaConsultaSQL(sql));
    EXPECT_EQ(db.gCnn.GetErrors().Count(), c.left) << c.warnings.size();
  }

  // Another instance's own warnings stay; the shared source's are cleared by its run.
  ResetSharedSourceForTests();
  // The shared source's pending warning comes from its own direct Execute. zot's successful run
  // clears that one, while zot keeps its own.
  auto shared = Record(SharedSource(), kSqlServer);
  shared->WarnAfterCall(1, {Warning(err::kTruncation, 8152)});
  SharedSource().gCnn.Execute("UPDATE S SET A = 1");
  DB_Dll zot;
  auto engine = Record(zot, kSqlServer);
  engine->WarnAfterCall(1, {Warning(err::kTruncation, 8152)});
  std::string sql = "UPDATE T SET A = 'abcdef'";
  EXPECT_TRUE(zot.EjecutaConsultaSQL(sql));
  EXPECT_EQ(zot.gCnn.GetErrors().Count(), 1);
  EXPECT_EQ(SharedSource().gCnn.GetErrors().Count(), 0);
}

// After an Oracle run a lone 265929 warning is cleared. Two of them, or a different number, stay.
TEST_F(ExecutionTest, AnOracleWarningAloneIsClearedFromTheScriptsConnection) {
  struct Case {
    std::vector<ErrorInfo> warnings;
    int left;
  };
  const Case cases[] = {
      {{Warning(265929, 0)}, 0},
      {{Warning(265929, 0), Warning(265929, 0)}, 2},
      {{Warning(265930, 0)}, 1},
  };
  for (const Case& c : cases) {
    DB_Dll db;
    auto engine = Record(db, kOracle);
    engine->WarnAfterCall(2, c.warnings);
    std::string sql = "INSERT INTO A VALUES (1)\r\nINSERT INTO B VALUES (2)";
    EXPECT_TRUE(db.EjecutaConsultaSQL(sql));
    EXPECT_EQ(db.gCnn.GetErrors().Count(), c.left) << c.warnings.size();
  }
}

// ---- Real SQLite files (the SQL Server path) ----

class SqliteExecutionTest : public ExecutionTest {
 protected:
  // A real file holding both MA_CUENTAS and SS_MA_CUENTAS plus the view V_CTAS, opened through the
  // SQL Server string, so that the rewrite shows in sqlite_master. path is declared before db, so
  // it is set before the constructor body opens db on it.
  SqliteExecutionTest()
      : path(MakeDb("zot.db",
                    "CREATE TABLE T (A INTEGER PRIMARY KEY);"
                    "CREATE TABLE MA_CUENTAS (C TEXT); CREATE TABLE SS_MA_CUENTAS (C TEXT);"
                    "CREATE VIEW V_CTAS AS SELECT C FROM MA_CUENTAS;")) {
    OpenOn(db, path);
  }
  std::string Rows() const { return QueryOne(path, "SELECT COUNT(*) FROM T"); }

  std::string path;
  DB_Dll db;
};

// n starts at -7 to show that the batch total of 3 replaces it rather than adding to it.
TEST_F(SqliteExecutionTest, ABatchReportsTheRowsItChanged) {
  std::string sql = "INSERT INTO T VALUES (1); INSERT INTO T VALUES (2); INSERT INTO T VALUES (3)";
  int32_t n = -7;
  EXPECT_TRUE(db.EjecutaConsultaSQL(sql, n));
  EXPECT_EQ(n, 3);
  EXPECT_EQ(Rows(), "3");
}

// Each case runs two good inserts and then a statement failing on syntax, a missing table or a
// duplicate key. The key duplicated is 1, inserted beforehand. With no BEGIN the two good rows
// stay, and key grows by 2 so they never collide. All three kinds are silent.
TEST_F(SqliteExecutionTest, AFailureMidwayKeepsWhatRanAndSilentKindsShowNothing) {
  const std::string failing[] = {"INSERT INTO T VALUESS (3)", "INSERT INTO NOPE VALUES (3)", "INSERT INTO T VALUES (1)"};
  int32_t key = 10;
  for (const std::string& last : failing) {
    std::string sql = "INSERT INTO T VALUES (" + std::to_string(key) + "); INSERT INTO T VALUES (" +
                      std::to_string(key + 1) + "); " + last;
    key += 2;
    if (last.find("VALUES (1)") != std::string::npos) db.gCnn.Execute("INSERT INTO T VALUES (1)");
    const int expected = std::stoi(Rows()) + 2;
    EXPECT_FALSE(db.EjecutaConsultaSQL(sql)) << last;
    EXPECT_EQ(Rows(), std::to_string(expected)) << last;
  }
  EXPECT_TRUE(Boxes().empty());
}

// The other connection holds an uncommitted insert. With a one-second command timeout the insert
// fails as a timeout, which is shown with the driver's own description. After the other connection
// rolls back, T is still empty.
TEST_F(SqliteExecutionTest, ADatabaseLockedPastTheTimeoutIsShown) {
  DB_Dll other;
  OpenOn(other, path);
  other.gCnn.BeginTrans();
  other.gCnn.Execute("INSERT INTO T VALUES (99)");
  db.gCnn.SetCommandTimeout(1);
  std::string sql = "INSERT INTO T VALUES (1)";
  EXPECT_FALSE(db.EjecutaConsultaSQL(sql));
  other.gCnn.RollbackTrans();
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].style, 16);
  EXPECT_EQ(boxes[0].title, kTitle);
  EXPECT_EQ(db.gCnn.GetErrors().Item(0).Number, err::kTimeout);
  EXPECT_EQ(boxes[0].text, db.gCnn.GetErrors().Item(0).Description);
  EXPECT_EQ(Rows(), "0");
}

// The stored view definition proves the real target: a non-administrator lands on SS_MA_CUENTAS
// unless the marker says otherwise. The caller's text carries the same rewrite.
TEST_F(SqliteExecutionTest, ViewsOfANonAdministratorLandOnTheRestrictedTable) {
  struct Case {
    bool admin;
    std::string from, expected;
  };
  const Case cases[] = {{false, "MA_CUENTAS", "SS_MA_CUENTAS"},
                        {false, "@Admin_MA_CUENTAS", "MA_CUENTAS"},
                        {true, "MA_CUENTAS", "MA_CUENTAS"}};
  for (const Case& c : cases) {
    db.gEsAdmin = c.admin;
    std::string sql = "DROP VIEW V_CTAS; CREATE VIEW V_CTAS AS SELECT C FROM " + c.from + " WHERE 1 = 1";
    EXPECT_TRUE(db.EjecutaConsultaSQL(sql)) << c.from;
    const std::string expected = "CREATE VIEW V_CTAS AS SELECT C FROM " + c.expected + " WHERE 1 = 1";
    EXPECT_EQ(QueryOne(path, "SELECT sql FROM sqlite_master WHERE name = 'V_CTAS'"), expected) << c.from;
    EXPECT_EQ(sql, "DROP VIEW V_CTAS; " + expected);
  }
  EXPECT_TRUE(Boxes().empty());
}

// The failure after BEGIN rolls back, so the insert of 1 is undone and no transaction stays open.
// The later insert of 5 is then committed on its own and is the only row.
TEST_F(SqliteExecutionTest, AFailureAfterABeginInTheTextRollsBackSoLaterWorkIsKept) {
  std::string sql =
      "BEGIN TRANSACTION; INSERT INTO T VALUES (1); INSERT INTO NOPE VALUES (2); COMMIT TRANSACTION";
  EXPECT_FALSE(db.EjecutaConsultaSQL(sql));
  EXPECT_FALSE(db.gCnn.GetEngine().InTransaction());
  std::string later = "INSERT INTO T VALUES (5)";
  EXPECT_TRUE(db.EjecutaConsultaSQL(later));
  EXPECT_EQ(QueryOne(path, "SELECT group_concat(A) FROM T"), "5");
  EXPECT_TRUE(Boxes().empty());
}

// ---- The Oracle runner on real engines through ODBC ----

// A database reached with an Oracle connection string whose data source is an ODBC data
// source of another engine; statements without Oracle-only syntax run there as they are.
struct OracleStandIn {
  // The make, queryOne and drop callbacks act on one engine. queryOne reads one value through a
  // connection apart from the runner's, and drop removes the table afterwards.
  std::string name;
  // Makes table `table` (one INTEGER column A) and returns the Oracle connection string;
  // "" with the reason in `why` when the engine is not available.
  std::function<std::string(TempDir& dir, const std::string& table, std::string* why)> make;
  std::function<std::string(const std::string& sql)> queryOne;
  std::function<void(const std::string& table)> drop;
};

// The SQLite file that the vzsqlite ODBC data source opens through the Database entry.
std::string SqliteOdbcFile(TempDir& dir) { return dir.File("oracle-stand-in.db"); }

OracleStandIn SqliteOdbcStandIn(TempDir& dir) {
  OracleStandIn s;
  s.name = "SQLite through ODBC";
  // Returns "" when no SQLite ODBC connection string is available, which makes RunScriptsOn skip
  // with the reason.
  s.make = [](TempDir& d, const std::string& table, std::string* why) -> std::string {
    if (SqliteOdbcConnString(SqliteOdbcFile(d), why).empty()) return "";
    RunSqlite(SqliteOdbcFile(d), "CREATE TABLE " + table + " (A INTEGER)");
    return "Provider=OraOLEDB.Oracle.1;Data Source=vzsqlite;User Id=;Password=;Database=" + SqliteOdbcFile(d) + ";";
  };
  // Captures dir by reference, so the TempDir passed in must outlive the returned struct; here it
  // is the fixture's own dir.
  s.queryOne = [&dir](const std::string& sql) { return QueryOne(SqliteOdbcFile(dir), sql); };
  // Drops nothing; the table lives in the test's own file.
  s.drop = [](const std::string&) {};
  return s;
}

// Runs `sql` on the PostgreSQL test database through a connection of its own.
std::string PgRun(const std::string& sql, bool query) {
  // Uses a connection of its own, so its reads and DDL stay outside the runner's connection and
  // transaction.
  ado::Connection c;
  c.Open(PgOdbcConnString());
  if (!query) {
    c.Execute(sql);
    return "";
  }
  auto rs = c.Execute(sql);
  // "<no row>" marks a query that returned no row.
  return rs && !rs->Eof() ? rs->Fields(0).Value().ToText() : "<no row>";
}

OracleStandIn PgStandIn() {
  OracleStandIn s;
  s.name = "PostgreSQL through ODBC";
  // Any table left from an earlier run is dropped first so that CREATE TABLE succeeds.
  s.make = [](TempDir&, const std::string& table, std::string* why) -> std::string {
    if (PgOdbcConnString(why).empty()) return "";
    PgRun("DROP TABLE IF EXISTS " + table, false);
    PgRun("CREATE TABLE " + table + " (A INTEGER)", false);
    // The user comes from VZ_PG_USER. The password goes through QuoteConnectionValue so that
    // characters such as ';' cannot break the string.
    return "Provider=OraOLEDB.Oracle.1;Data Source=vzpg;User Id=" + std::string(std::getenv("VZ_PG_USER")) +
           ";Password=" + ado::QuoteConnectionValue(PgPassword()) + ";";
  };
  s.queryOne = [](const std::string& sql) { return PgRun(sql, true); };
  s.drop = [](const std::string& table) { PgRun("DROP TABLE IF EXISTS " + table, false); };
  return s;
}

// The example script commits, its ROLLBACK variant leaves no row, and so does a failure
// after BEGIN; the caller's text ends empty when everything ran.
void RunScriptsOn(const OracleStandIn& standIn, TempDir& dir, ScriptedUi& ui) {
  // The process id in the table name keeps concurrent runs on one PostgreSQL server apart.
  const std::string table = "vz_runner_" + std::to_string(::getpid());
  struct Case {
    std::string script;
    bool ok;
    std::string rows, textAfter;
  };
  // Row counts accumulate: the commit leaves 1, and the ROLLBACK variant still leaves 1. The
  // failure after BEGIN rolls back row 3, leaving 1 and the unrun text ending in the prepared
  // COMMIT. The last script adds 5 and 6, the brackets around the table name becoming quotes, so 3
  // rows.
  const Case cases[] = {
      {"BEGIN TRANSACTION\r\nINSERT INTO " + table + " VALUES (1)\r\nGO\r\nCOMMIT TRANSACTION", true, "1", ""},
      {"BEGIN TRANSACTION\r\nINSERT INTO " + table + " VALUES (2)\r\nGO\r\nROLLBACK TRANSACTION", true, "1", ""},
      {"BEGIN TRANSACTION\r\nINSERT INTO " + table +
           " VALUES (3)\r\nINSERT INTO vz_missing VALUES (4)\r\nCOMMIT TRANSACTION",
       false, "1", "INSERT INTO vz_missing VALUES (4) COMMIT"},
      {"INSERT INTO " + table + " VALUES (5)\r\nINSERT INTO [" + table + "] VALUES (6)", true, "3", ""},
  };
  std::string why;
  const std::string cs = standIn.make(dir, table, &why);
  // GTEST_SKIP leaves this helper and marks the calling test skipped.
  if (cs.empty()) GTEST_SKIP() << why;
  {
    DB_Dll db;
    db.gConnString = cs;
    db.gCnn.Open(cs);
    for (const Case& c : cases) {
      std::string sql = c.script;
      int32_t n = 0;
      EXPECT_EQ(db.EjecutaConsultaSQL(sql, n), c.ok) << c.script;
      EXPECT_EQ(sql, c.textAfter) << c.script;
      // Every case, passing or failing, must leave no transaction open on the runner's connection.
      EXPECT_FALSE(db.gCnn.GetEngine().InTransaction()) << c.script;
      EXPECT_EQ(standIn.queryOne("SELECT COUNT(*) FROM " + table), c.rows) << c.script;
    }
  }
  EXPECT_TRUE(ui.CallsOf(ScriptedUi::CallKind::kMsgBox).empty());
  standIn.drop(table);
}

// Runs only where the SQLite ODBC driver is installed, otherwise it is skipped.
TEST_F(ExecutionTest, TheRunnerOnSqliteThroughOdbc) { RunScriptsOn(SqliteOdbcStandIn(dir), dir, ui); }

// Skipped unless the PostgreSQL ODBC connection is configured.
TEST_F(ExecutionTest, TheRunnerOnPostgreSqlThroughOdbc) { RunScriptsOn(PgStandIn(), dir, ui); }

}  // namespace
}  // namespace vz::test
