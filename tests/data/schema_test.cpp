// Schema checks and column addition: the ALTER TABLE texts and the error handling on a
// recording engine, the checks and VerCampoDB on real SQLite files.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/db_dll.h"
#include "data_fixture.h"
#include "support/recording_engine.h"

namespace vz::test {
namespace {

using Calls = std::vector<std::string>;

// Record puts this string into gConnString and hands it to the engine; its shape, including the
// space in "Database =", matches what SqlServerConnectionString builds in the connection string
// tests.
constexpr const char* kSqlServer = "PROVIDER=SQLOLEDB;Server=SRV1;Database =Gestion;UId=ana;Pwd=x;";
// The handler's title for a failed schema check is compared whole, so the trailing space after the
// warning text is part of the expectation.
constexpr const char* kHandlerTitle = "Recording - VerificaCampos Aviso al operador!!! ";

class SchemaTest : public DataTest {
 protected:
  // Makes the DB_Dll an administrator on the SQL Server database Gestion and attaches a recording
  // engine to its gCnn. The engine answers table and column lookups from the two lists below and
  // records every call it gets, so each test can read back exactly what was sent.
  std::shared_ptr<RecordingEngine> Record(DB_Dll& db) {
    db.gConnString = kSqlServer;
    db.gDBName = "Gestion";
    db.gEsAdmin = true;
    auto engine = RecordingEngine::Attach(db.gCnn, kSqlServer, ado::Dialect::SqlServer, "Gestion");
    engine->tables = {"CLIENTES", "V_CLIENTES"};
    // PROVEEDORES has a column entry but no table entry, so a table check on it can only be
    // answered from the table list.
    engine->columns = {{"CLIENTES", "CODIGO"}, {"CLIENTES", "NOMBRE"}, {"PROVEEDORES", "EMAIL"}};
    return engine;
  }
  // Only message boxes count; other calls the scripted UI recorded are left out.
  std::vector<ScriptedUi::Call> Boxes() const { return ui.CallsOf(ScriptedUi::CallKind::kMsgBox); }
};

// Each expected text reads ADD, name, type, then "Null " or "Not Null ", and with a default "
// CONSTRAINT DF_<table>_<field> DEFAULT (<value>)". Names enter the statement untrimmed but the
// constraint name trimmed: " CLIENTES " and " SALDO " give "dbo. CLIENTES  ADD  SALDO " yet
// DF_CLIENTES_SALDO. The default text is used as given ("''" stays two quotes), a Null default
// leaves the parentheses empty, and an empty type leaves two spaces.
TEST_F(SchemaTest, AddFieldSendsItsAlterTableToTheLetter) {
  struct Case {
    std::string tabla, campo, tipo;
    bool nulos;
    std::optional<Variant> dflt;
    std::string sent;
  };
  const Case cases[] = {
      {"CLIENTES", "EMAIL", "VARCHAR(50)", true, Variant("''"),
       "ALTER TABLE dbo.CLIENTES ADD EMAIL VARCHAR(50) Null  CONSTRAINT DF_CLIENTES_EMAIL DEFAULT ('')"},
      {"CLIENTES", "EMAIL", "VARCHAR(50)", false, std::nullopt, "ALTER TABLE dbo.CLIENTES ADD EMAIL VARCHAR(50) Not Null "},
      {" CLIENTES ", " SALDO ", "MONEY", false, Variant(int16_t{0}),
       "ALTER TABLE dbo. CLIENTES  ADD  SALDO  MONEY Not Null  CONSTRAINT DF_CLIENTES_SALDO DEFAULT (0)"},
      {"CLIENTES", "TASA", "FLOAT", true, Variant(2.5),
       "ALTER TABLE dbo.CLIENTES ADD TASA FLOAT Null  CONSTRAINT DF_CLIENTES_TASA DEFAULT (2.5)"},
      {"CLIENTES", "NOTA", "TEXT", true, Variant::Null(),
       "ALTER TABLE dbo.CLIENTES ADD NOTA TEXT Null  CONSTRAINT DF_CLIENTES_NOTA DEFAULT ()"},
      {"CLIENTES", "X", "", false, std::nullopt, "ALTER TABLE dbo.CLIENTES ADD X  Not Null "},
  };
  // A fresh DB_Dll and engine per case keep Executed to that case's single statement.
  for (const Case& c : cases) {
    DB_Dll db;
    auto engine = Record(db);
    db.AddField(c.tabla, c.campo, c.tipo, c.nulos, c.dflt);
    EXPECT_EQ(engine->Executed(), Calls{c.sent});
  }
  // None of the cases shows a message box.
  EXPECT_TRUE(Boxes().empty());
}

// The engine's first call fails with each error number in turn. The statement runner handles both
// without AddField's handler: a timeout shows one box titled "Aviso al operador!!!" with style 16,
// while a syntax error shows nothing.
TEST_F(SchemaTest, AFailingAlterStaysInTheStatementRunner) {
  for (const int32_t number : {err::kTimeout, err::kSyntax}) {
    // Clears the boxes of the previous number so Boxes reads only this one's.
    ui.ClearCalls();
    DB_Dll db;
    auto engine = Record(db);
    // Only the first call the engine gets fails, with the given number and message.
    engine->FailCall(1, number, "no se pudo");
    db.AddField("CLIENTES", "EMAIL", "VARCHAR(50)", true);
    const auto boxes = Boxes();
    if (number == err::kSyntax) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].title, "Aviso al operador!!!");
      EXPECT_EQ(boxes[0].style, 16);
    }
  }
  // Neither failure reaches the logging handler, unlike AddField's own failure in the next test.
  EXPECT_TRUE(Log().empty());
}

// AddField fails while writing the default, before any statement runs, and its own handler asks
// the operator. Ignore carries on without the DEFAULT clause, so the statement ends at "DATETIME
// Null "; Abort runs nothing.
TEST_F(SchemaTest, AddFieldsOwnFailureGoesToTheHandler) {
  // Writing this date as the DEFAULT value fails, which is what sends AddField into its own
  // handler.
  const Variant badDate(Date{1e9});
  struct Case {
    int answer;
    Calls executed;
  };
  const Case cases[] = {{answer::kIgnore, {"ALTER TABLE dbo.T ADD F DATETIME Null "}}, {answer::kAbort, {}}};
  for (const Case& c : cases) {
    ui.ClearCalls();
    DB_Dll db;
    auto engine = Record(db);
    // Queued before the call: the handler's box takes the next queued answer.
    ui.QueueMsgBox(c.answer);
    db.AddField("T", "F", "DATETIME", true, badDate);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The title carries the routine name, so it is searched rather than compared whole.
    EXPECT_NE(boxes[0].title.find(" - errAddField Aviso al operador!!! "), std::string::npos) << boxes[0].title;
    EXPECT_EQ(boxes[0].style, 18);
    EXPECT_EQ(engine->Executed(), c.executed);
  }
  // The handler also writes the routine name to the log.
  EXPECT_NE(Log().find("Rutina: - errAddField"), std::string::npos);
}

// ExisteTablaDB trims and ignores case but asks the engine for its tables on each call: three
// "Tables" entries for three checks. ExisteCampoDB makes no table check of its own and passes the
// table trimmed but in its given case as the column restriction, so " clientes " becomes "Columns:
// Gestion||clientes|", and NOMBRE is still found.
TEST_F(SchemaTest, ChecksMatchTrimmedIgnoringCase) {
  DB_Dll db;
  auto engine = Record(db);
  EXPECT_TRUE(db.ExisteTablaDB(" clientes "));
  EXPECT_TRUE(db.ExisteTablaDB("V_Clientes"));
  EXPECT_FALSE(db.ExisteTablaDB("PROVEEDORES"));
  EXPECT_TRUE(db.ExisteCampoDB(" clientes ", " nombre "));
  EXPECT_FALSE(db.ExisteCampoDB("CLIENTES", "EMAIL"));
  EXPECT_FALSE(db.ExisteCampoDB("NOPE", "CODIGO"));
  EXPECT_EQ(engine->calls, (Calls{"Tables", "Tables", "Tables", "Columns: Gestion||clientes|",
                                   "Columns: Gestion||CLIENTES|", "Columns: Gestion||NOPE|"}));
  EXPECT_TRUE(Boxes().empty());
}

// When SharedSource's gProveedor is the Oracle provider, ExisteCampoDB returns true for any column
// and makes no engine call. The instance's own gProveedor plays no part, so the reversed case
// queries the columns and finds NO_EXISTE missing.
TEST_F(SchemaTest, AnOracleSharedSourceMakesEveryColumnExist) {
  struct Case {
    std::string sharedProveedor, ownProveedor;
    bool found;
    Calls calls;
  };
  const Case cases[] = {
      {"OraOLEDB.Oracle.1", "SQLOLEDB", true, {}},
      {"SQLOLEDB", "OraOLEDB.Oracle.1", false, {"Columns: Gestion||CLIENTES|"}},
  };
  for (const Case& c : cases) {
    // Resets the shared source so one case's provider does not carry into the next case or test.
    ResetSharedSourceForTests();
    SharedSource().gProveedor = c.sharedProveedor;
    DB_Dll db;
    db.gProveedor = c.ownProveedor;
    auto engine = Record(db);
    EXPECT_EQ(db.ExisteCampoDB("CLIENTES", "NO_EXISTE"), c.found) << c.sharedProveedor;
    EXPECT_EQ(engine->calls, c.calls);
  }
}

// The first engine call fails, and the handler's box, style 18, shows the error number and
// message. Retry repeats the call and the table is found; Abort returns false. The tail repeats
// the retry for ExisteCampoDB, which goes through the same handler, logged as VerificaCampos.
TEST_F(SchemaTest, AFailingSchemaCallAsksTheHandlerAndRetries) {
  struct Case {
    std::vector<int> answers;
    bool result;
    std::size_t boxes;
  };
  const Case cases[] = {
      {{answer::kRetry}, true, 1},
      {{answer::kAbort}, false, 1},
      // Ignored: the emptiness test then fails on the missing rowset and, ignored too,
      // counts as holding: an empty rowset.
      {{answer::kIgnore, answer::kIgnore}, false, 2},
  };
  for (const Case& c : cases) {
    ui.ClearCalls();
    DB_Dll db;
    auto engine = Record(db);
    engine->FailCall(1, err::kUnspecified, "Se perdió la conexión");
    // One queued answer per expected box, all queued before the call.
    for (int a : c.answers) ui.QueueMsgBox(a);
    EXPECT_EQ(db.ExisteTablaDB("CLIENTES"), c.result);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), c.boxes);
    // Only the first box is checked; in the Ignore case the second comes from the emptiness test.
    EXPECT_EQ(boxes[0].title, kHandlerTitle);
    EXPECT_EQ(boxes[0].text, "Ha ocurrido el Siguiente Error (-2147467259) Se perdió la conexión");
    EXPECT_EQ(boxes[0].style, 18);
  }

  ui.ClearCalls();
  DB_Dll db;
  auto engine = Record(db);
  engine->FailCall(1, err::kUnspecified, "Se perdió la conexión");
  ui.QueueMsgBox(answer::kRetry);
  EXPECT_TRUE(db.ExisteCampoDB("CLIENTES", "CODIGO"));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].title, kHandlerTitle);
  EXPECT_NE(Log().find("Rutina: - VerificaCampos"), std::string::npos);
}

// In all four cases VerCampoDB makes the table check and then the column check, even when the
// table is missing, and returns true. Only with agregar, an existing table and a missing column
// does it execute the ALTER TABLE. With the type left out and nulls refused by default, the
// statement reads "EMAIL  Not Null ".
TEST_F(SchemaTest, VerCampoDBRunsBothChecksThenReadsAgregar) {
  struct Case {
    std::string tabla, campo;
    bool agregar;
    Calls calls;
  };
  const Case cases[] = {
      {"NOPE", "X", true, {"Tables", "Columns: Gestion||NOPE|"}},
      {"CLIENTES", "CODIGO", true, {"Tables", "Columns: Gestion||CLIENTES|"}},
      {"CLIENTES", "EMAIL", false, {"Tables", "Columns: Gestion||CLIENTES|"}},
      {"CLIENTES", "EMAIL", true,
       {"Tables", "Columns: Gestion||CLIENTES|", "Execute: ALTER TABLE dbo.CLIENTES ADD EMAIL  Not Null "}},
  };
  for (const Case& c : cases) {
    DB_Dll db;
    auto engine = Record(db);
    EXPECT_TRUE(db.VerCampoDB(c.tabla, c.campo, c.agregar));
    EXPECT_EQ(engine->calls, c.calls) << c.tabla << "." << c.campo;
  }
}

// ---- Real SQLite files ----

class SqliteSchemaTest : public SchemaTest {
 protected:
  // Runs for each test, since gtest builds a new fixture per test: it makes a SQLite file with a
  // two-row CLIENTES table and a V_CLIENTES view, then opens db on it. path is declared before db,
  // so it is set before OpenOn runs.
  SqliteSchemaTest()
      : path(MakeDb("zot.db",
                    "CREATE TABLE CLIENTES (CODIGO TEXT PRIMARY KEY, NOMBRE TEXT);"
                    "INSERT INTO CLIENTES VALUES ('0001', 'Ana'), ('0002', 'Luis');"
                    "CREATE VIEW V_CLIENTES AS SELECT CODIGO FROM CLIENTES;")) {
    OpenOn(db, path);
  }
  // Joins every CREATE statement in the file into one text, so a comparison catches any schema
  // change.
  std::string Schema() const { return QueryOne(path, "SELECT group_concat(sql, ';') FROM sqlite_master"); }

  std::string path;
  DB_Dll db;
};

// On a real file, views count as tables, and so does sqlite_master itself.
TEST_F(SqliteSchemaTest, ChecksFindTablesViewsAndColumns) {
  EXPECT_TRUE(db.ExisteTablaDB(" clientes "));
  EXPECT_TRUE(db.ExisteTablaDB("V_CLIENTES"));
  EXPECT_TRUE(db.ExisteTablaDB("sqlite_master"));
  EXPECT_FALSE(db.ExisteTablaDB("PROVEEDORES"));
  EXPECT_TRUE(db.ExisteCampoDB(" Clientes", "nombre "));
  EXPECT_FALSE(db.ExisteCampoDB("CLIENTES", "EMAIL"));
  EXPECT_FALSE(db.ExisteCampoDB("PROVEEDORES", "CODIGO"));
  EXPECT_TRUE(Boxes().empty());
}

// Each added column takes its default in both existing rows, so the expected value appears twice:
// "'sin correo'" reads back as sin correo, and 7 as 7. Columns accumulate on CLIENTES across the
// cases.
TEST_F(SqliteSchemaTest, VerCampoDBAddsAMissingColumnWithItsDefault) {
  struct Case {
    std::string campo, tipo;
    bool nulos;
    Variant dflt;
    std::string value;
  };
  const Case cases[] = {
      {"EMAIL", "VARCHAR(50)", true, Variant("'sin correo'"), "sin correo"},
      {"SALDO", "INTEGER", false, Variant(int16_t{7}), "7"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(db.VerCampoDB("CLIENTES", c.campo, true, c.tipo, c.nulos, c.dflt));
    EXPECT_TRUE(db.ExisteCampoDB("CLIENTES", c.campo));
    EXPECT_EQ(QueryOne(path, "SELECT group_concat(" + c.campo + ", ',') FROM CLIENTES"), c.value + "," + c.value);
  }
  // A nullable column with no default leaves both rows NULL, so COUNT(NOTA) is 0.
  EXPECT_TRUE(db.VerCampoDB("CLIENTES", "NOTA", true, "TEXT", true));
  EXPECT_EQ(QueryOne(path, "SELECT COUNT(NOTA) FROM CLIENTES"), "0");
  EXPECT_TRUE(Boxes().empty());
}

// Three ways VerCampoDB returns true without adding anything: the column exists (" nombre " is
// trimmed), the table is missing, or agregar is false.
TEST_F(SqliteSchemaTest, VerCampoDBChangesNothingOtherwise) {
  const std::string before = Schema();
  EXPECT_TRUE(db.VerCampoDB("CLIENTES", " nombre ", true, "TEXT", true, Variant("'x'")));
  EXPECT_TRUE(db.VerCampoDB("PROVEEDORES", "EMAIL", true, "TEXT", true, Variant("'x'")));
  EXPECT_TRUE(db.VerCampoDB("CLIENTES", "EMAIL", false, "TEXT", true, Variant("'x'")));
  EXPECT_EQ(Schema(), before);
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace vz::test
