// The connection manager: connection strings, the login dialog round trip, the
// connection-error retry and the administrator check, on real SQLite files.
#include <gtest/gtest.h>

#include "data/db_dll.h"
#include "data_fixture.h"

namespace vz::test {
namespace {

// Every test gets a fresh velk.db whose ta_usuarios table is empty; its path serves as the
// database that opens successfully.
class ConnectionTest : public DataTest {
 protected:
  ConnectionTest() : path(MakeDb("velk.db", "CREATE TABLE ta_usuarios (nombre TEXT, Administrador INTEGER);")) {}

  // Builds what the scripted login dialog hands back: the user is always luis with password
  // clave2, and aceptar false stands for the operator cancelling the dialog.
  static LoginData Login(const std::string& servidor, const std::string& dbName, int plataforma = 0,
                         bool aceptar = true) {
    LoginData d;
    d.usuario = "luis";
    d.password = "clave2";
    d.servidor = servidor;
    d.dbName = dbName;
    d.plataforma = plataforma;
    d.aceptar = aceptar;
    return d;
  }

  std::string path;
};

// A new DB_Dll starts closed and not administrator. OpenLocalADODB, QConsulta and QGridConsulta
// are expected to leave the connection closed and to show nothing, even when given a usable SQLite
// string.
TEST_F(ConnectionTest, FixedProviderNamesAndInertMembers) {
  DB_Dll db;
  EXPECT_EQ(db.pSQLOLEDB(), "SQLOLEDB");
  EXPECT_EQ(db.pJETOLEDB40(), "Microsoft.Jet.OLEDB.4.0");
  EXPECT_EQ(db.pJETOLEDB35(), "Microsoft.Jet.OLEDB.3.51");
  EXPECT_FALSE(db.gOpenFlag);
  EXPECT_FALSE(db.gEsAdmin);
  EXPECT_TRUE(db.gIgnoraPassWord.IsEmpty());
  EXPECT_EQ(db.glrcs, nullptr);
  EXPECT_EQ(db.gCnn.State(), 0);
  db.OpenLocalADODB("Server=(sqlite);Database=" + path + ";");
  db.QConsulta("T", nullptr, "a", "b");
  db.QGridConsulta("SELECT 1", "a", "x");
  EXPECT_EQ(db.gCnn.State(), 0);
  EXPECT_TRUE(ui.Calls().empty());
}

TEST_F(ConnectionTest, OpensWithTheBuiltSqlServerString) {
  struct Case {
    std::string extended;
    std::string proveedor, expectedProveedor;
  };
  // An empty gProveedor comes back as SQLOLEDB and a set one is kept, but in every case the built
  // string still begins PROVIDER=SQLOLEDB. gExtended goes verbatim after the Pwd entry.
  const Case cases[] = {{"", "", "SQLOLEDB"}, {";Connect Timeout=5", "", "SQLOLEDB"}, {"", "Mio", "Mio"}};
  for (const Case& c : cases) {
    DB_Dll db;
    db.gServidor = "(sqlite)";
    db.gDBName = path;
    db.gUsuario = "ana";
    db.gUserPassWord = "pw";
    db.gExtended = c.extended;
    db.gProveedor = c.proveedor;
    db.OpenServerADODB(false, 3, "", false);
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_EQ(db.gCnn.State(), 1);
    EXPECT_EQ(db.gCnn.CursorLocation, 3);
    EXPECT_EQ(db.gProveedor, c.expectedProveedor);
    // Worked example: user ana and password pw give "PROVIDER=SQLOLEDB;Server=(sqlite);Database
    // =<path>;UId=ana;Pwd=pw;" plus gExtended. The Database key keeps a space before '='. With
    // validaAdmin false, gEsAdmin is expected true even though ta_usuarios has no rows.
    EXPECT_EQ(db.gConnString, "PROVIDER=SQLOLEDB;Server=(sqlite);Database =" + path + ";UId=ana;Pwd=pw;" + c.extended);
    EXPECT_TRUE(db.gEsAdmin);
  }
  EXPECT_TRUE(ui.Calls().empty());
}

TEST_F(ConnectionTest, AValueWithASemicolonIsQuotedAndOpens) {
  const std::string odd = MakeDb("a;b.db", "CREATE TABLE t (x INTEGER);");
  DB_Dll db;
  db.gServidor = "(sqlite)";
  db.gDBName = odd;
  db.gUserPassWord = "p;w";
  db.OpenServerADODB(false, 2, "", false);
  // Only a value containing ';' is wrapped in double quotes. The empty user stays bare as "UId=;",
  // and the cursor location 2 passed in reaches the connection.
  EXPECT_EQ(db.gConnString, "PROVIDER=SQLOLEDB;Server=(sqlite);Database =\"" + odd + "\";UId=;Pwd=\"p;w\";");
  EXPECT_EQ(db.gCnn.State(), 1);
  EXPECT_EQ(db.gCnn.CursorLocation, 2);
  EXPECT_TRUE(ui.Calls().empty());
}

// A non-blank ready-made string is stored and opened as given, and gServidor "otro" is ignored.
TEST_F(ConnectionTest, AReadyMadeStringIsUsedUnchanged) {
  DB_Dll db;
  db.gServidor = "otro";
  const std::string cs = "Server=(sqlite);Database=" + path + ";";
  db.OpenServerADODB(false, 3, cs, false);
  EXPECT_EQ(db.gConnString, cs);
  EXPECT_EQ(db.gCnn.State(), 1);

  DB_Dll blank;  // a blank string counts as none
  blank.gServidor = "(sqlite)";
  blank.gDBName = path;
  blank.OpenServerADODB(false, 3, "   ", false);
  EXPECT_EQ(blank.gConnString, "PROVIDER=SQLOLEDB;Server=(sqlite);Database =" + path + ";UId=;Pwd=;");
}

// With the default arguments the open checks ta_usuarios for gUsuario. Only a row whose nombre
// matches after trimming and whose Administrador is 1 makes gEsAdmin true. A value of 0, '', NULL
// or another user's row gives false.
TEST_F(ConnectionTest, AdministratorCheck) {
  struct Case {
    std::string rows;
    bool expected;
  };
  const Case cases[] = {
      {"('ana', 1)", true},
      {"(' ana ', 1)", true},
      {"('ana', 0)", false},
      {"('ana', '')", false},
      {"('ana', NULL)", false},
      {"('otro', 1)", false},
  };
  // n numbers the files so that each case has a database of its own.
  int n = 0;
  for (const Case& c : cases) {
    const std::string file = MakeDb("admin" + std::to_string(n++) + ".db",
                                    "CREATE TABLE ta_usuarios (nombre TEXT, Administrador INTEGER);"
                                    "INSERT INTO ta_usuarios VALUES " + c.rows + ";");
    DB_Dll db;
    db.gServidor = "(sqlite)";
    db.gDBName = file;
    db.gUsuario = "ana";
    db.OpenServerADODB();
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_EQ(db.gEsAdmin, c.expected) << c.rows;
  }
  EXPECT_TRUE(ui.Calls().empty());
}

// When the dialog is requested it is prefilled from the instance's current fields, not from the
// ready-made string. Its answer then replaces those fields, and the connection string is rebuilt
// from them, so the given string (which names a missing file) is never used.
TEST_F(ConnectionTest, TheDialogsValuesWinOverAReadyMadeString) {
  DB_Dll db;
  db.gServidor = "pre";
  db.gDBName = "preDb";
  db.gUsuario = "ana";
  db.gUserPassWord = "pw";
  ui.QueueLogin(Login("(sqlite)", path));
  db.OpenServerADODB(true, 3, "Server=(sqlite);Database=/no/such.db;", false);
  ASSERT_EQ(ui.Calls().size(), 1u);
  const LoginData& shown = ui.Calls()[0].login;
  EXPECT_EQ(shown.servidor, "pre");
  EXPECT_EQ(shown.dbName, "preDb");
  EXPECT_EQ(shown.usuario, "ana");
  EXPECT_EQ(shown.password, "pw");
  EXPECT_EQ(shown.plataforma, 0);
  EXPECT_TRUE(db.gOpenFlag);
  EXPECT_EQ(db.gCnn.State(), 1);
  EXPECT_EQ(db.gUsuario, "luis");
  EXPECT_EQ(db.gProveedor, "SQLOLEDB");
  EXPECT_EQ(db.gConnString, "PROVIDER=SQLOLEDB;Server=(sqlite);Database =" + path + ";UId=luis;Pwd=clave2;");
}

// The dialog is shown once. After a cancel nothing is opened and gEsAdmin stays false.
TEST_F(ConnectionTest, CancellingTheDialogOpensNothing) {
  DB_Dll db;
  db.gServidor = "(sqlite)";
  db.gDBName = path;
  ui.QueueLogin(Login("(sqlite)", path, 0, false));
  db.OpenServerADODB(true);
  EXPECT_FALSE(db.gOpenFlag);
  EXPECT_EQ(db.gCnn.State(), 0);
  EXPECT_FALSE(db.gEsAdmin);
  EXPECT_EQ(ui.Calls().size(), 1u);
}

// Plataforma 1 puts '#' before the server unless one is already there, and sets the Oracle
// provider. A server that already starts with '#' yields the Oracle string even with plataforma 0,
// while gProveedor stays SQLOLEDB. In both cases the Oracle string uses dbName as Data Source.
TEST_F(ConnectionTest, ThePlatformChoiceAndTheMarker) {
  struct Case {
    int plataforma;
    std::string servidor, expectedServidor, expectedProveedor;
  };
  const Case cases[] = {
      {1, "ORCL1", "#ORCL1", "OraOLEDB.Oracle.1"},
      {1, "#ORCL1", "#ORCL1", "OraOLEDB.Oracle.1"},
      {0, "#ORCL1", "#ORCL1", "SQLOLEDB"},  // the "#" decides the string
  };
  for (const Case& c : cases) {
    DB_Dll db;
    db.gExtended = ";Connect Timeout=5";  // not part of the Oracle string
    ui.QueueLogin(Login(c.servidor, "VENTAS", c.plataforma));
    ui.QueueMsgBox(7);  // the Oracle open fails here; no retry
    db.OpenServerADODB(true, 3, "", false);
    EXPECT_EQ(db.gServidor, c.expectedServidor);
    EXPECT_EQ(db.gProveedor, c.expectedProveedor);
    EXPECT_EQ(db.gConnString, "Provider=OraOLEDB.Oracle.1;Data Source=VENTAS;User Id=luis;Password=clave2;");
    EXPECT_FALSE(db.gOpenFlag);
  }
}

// The failed open of a missing file asks whether to retry. The box text joins SQL state, error
// number, description and native code with \r, and the password stays out of it.
TEST_F(ConnectionTest, AMissingDatabaseAsksToRetry) {
  const std::string missing = dir.File("falta.db");
  const std::string expectedText = " Estado de Sql: 08001\rNumero de Error: -2147467259\rDescripcion: No existe el archivo de "
                                   "base de datos \"" + missing + "\"\rCodigo Nativo: 14\r - Desea Intentarlo Nuevamente??? ";
  auto prepare = [&](DB_Dll& db) {
    db.gServidor = "(sqlite)";
    db.gDBName = missing;
    db.gUsuario = "ana";
    db.gUserPassWord = "S3cr3t0!";
  };

  {  // No: nothing opens and no dialog is shown.
    DB_Dll db;
    prepare(db);
    ui.QueueMsgBox(7);
    db.OpenServerADODB(false, 3, "", false);
    EXPECT_FALSE(db.gOpenFlag);
    EXPECT_EQ(db.gCnn.State(), 0);
    ASSERT_EQ(ui.Calls().size(), 1u);
    EXPECT_EQ(ui.Calls()[0].text, expectedText);
    EXPECT_EQ(ui.Calls()[0].title, " Error de Conexion a Base de Datos");
    EXPECT_EQ(ui.Calls()[0].style, 20);
  }
  {  // Yes: the dialog shows the values last used; a corrected path opens.
    // Answering Yes (6) reopens the login dialog prefilled with the values that just failed,
    // password included, and the dialog's answer is the next thing tried.
    ui.ClearCalls();
    DB_Dll db;
    prepare(db);
    ui.QueueMsgBox(6);
    ui.QueueLogin(Login("(sqlite)", path));
    db.OpenServerADODB(false, 3, "", false);
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_EQ(db.gCnn.State(), 1);
    EXPECT_EQ(db.gCnn.GetErrors().Count(), 0);
    EXPECT_EQ(db.gConnString, "PROVIDER=SQLOLEDB;Server=(sqlite);Database =" + path + ";UId=luis;Pwd=clave2;");
    ASSERT_EQ(ui.Calls().size(), 2u);
    EXPECT_EQ(ui.Calls()[1].kind, ScriptedUi::CallKind::kLogin);
    EXPECT_EQ(ui.Calls()[1].login.dbName, missing);
    EXPECT_EQ(ui.Calls()[1].login.servidor, "(sqlite)");
    EXPECT_EQ(ui.Calls()[1].login.password, "S3cr3t0!");
    EXPECT_EQ(ui.Calls()[1].login.plataforma, 0);
  }
  {  // Yes, still wrong, Yes, then cancel: gOpenFlag false.
    // Sequence of UI calls: box, then login (same missing file), then a second box, then a login
    // that is cancelled. That makes four calls and leaves the connection closed.
    ui.ClearCalls();
    DB_Dll db;
    prepare(db);
    ui.QueueMsgBoxes({6, 6});
    ui.QueueLogin(Login("(sqlite)", missing));
    ui.QueueLogin(Login("(sqlite)", path, 0, false));
    db.OpenServerADODB(false, 3, "", false);
    EXPECT_FALSE(db.gOpenFlag);
    EXPECT_EQ(db.gCnn.State(), 0);
    EXPECT_EQ(ui.Calls().size(), 4u);
  }
  // The password appears in no message and no log.
  for (const auto& call : ui.Calls()) {
    // No text or title from any of the three scenarios may carry the password.
    EXPECT_EQ(call.text.find("S3cr3t0!"), std::string::npos);
    EXPECT_EQ(call.title.find("S3cr3t0!"), std::string::npos);
  }
  // Connection failures handled by the retry box write nothing to QMERR.LOG.
  EXPECT_FALSE(FileExists(LogPath()));
}

// An Error thrown from the login dialog itself, rather than by the provider, is shown as its bare
// description, with style 0 and the application's title, as the call after the login.
TEST_F(ConnectionTest, AnErrorWithoutProviderErrorsShowsItsDescription) {
  ui.SetLoginHandler([](LoginData&) { throw Error(5, "Llamada no v\xC3\xA1lida", "velk2zot"); });
  DB_Dll db;
  db.OpenServerADODB(true, 3, "", false);
  EXPECT_TRUE(db.gOpenFlag);
  EXPECT_EQ(db.gCnn.State(), 0);
  ASSERT_EQ(ui.Calls().size(), 2u);
  EXPECT_EQ(ui.Calls()[1].text, "Llamada no v\xC3\xA1lida");
  EXPECT_EQ(ui.Calls()[1].style, 0);
  EXPECT_EQ(ui.Calls()[1].resolvedTitle, ui.AppTitle());
}

}  // namespace
}  // namespace vz::test
