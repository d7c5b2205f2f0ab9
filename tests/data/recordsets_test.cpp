// Recordsets and row lookups on real SQLite files.
#include <gtest/gtest.h>

#include "data/db_dll.h"
#include "data_fixture.h"

namespace vz::test {
namespace {

// The blank-padded key tests trimming. The quoted key O'Brien and the NULL-filled row B2 test
// quoting and empty results. MA_CUENTAS and SS_MA_CUENTAS hold different rows, so a result shows
// which table was read.
const char* kSchema = R"(
CREATE TABLE ta_configuracion (Clave TEXT, Valor TEXT, ValorAux TEXT);
INSERT INTO ta_configuracion VALUES ('DIGITOS_CUENTA', '8', NULL), (' ESPACIOS ', 'si', NULL);
CREATE TABLE MA_Clientes (Codigo TEXT PRIMARY KEY, Nombre TEXT, Numero INTEGER, Alta DATE, Saldo REAL);
INSERT INTO MA_Clientes VALUES ('A1', 'Ana', 12, '2005-10-07', 10.5), ('O''Brien', 'Irlanda', 7, '2004-01-02', -3),
                               ('B2', NULL, 30, NULL, NULL);
CREATE TABLE MA_CUENTAS (Codigo TEXT);
INSERT INTO MA_CUENTAS VALUES ('base');
CREATE TABLE SS_MA_CUENTAS (Codigo TEXT);
INSERT INTO SS_MA_CUENTAS VALUES ('restringida');
)";

class RecordsetsTest : public DataTest {
 protected:
  // Each test gets its own velk.db with the shared source open on it. path is kept so a test can
  // change the file while it is open.
  RecordsetsTest() : path(MakeDb("velk.db", kSchema)) { OpenOn(SharedSource(), path); }

  // Reads the current row. Every caller uses it right after opening, so it returns the first row.
  std::string FirstText(ado::Recordset& rs, const std::string& field) { return rs.Fields(field).Value().ToText(); }

  std::string path;
};

// Every expected log line begins with this exact text, timestamp included, so Log() is compared
// whole.
const std::string kLogPrefix = "10-07-2005 14:03:22 Rutina: - AbrirRecordset Mensaje Ha ocurrido el Siguiente Error ";

TEST_F(RecordsetsTest, AbrirRecordsetOpensOnTheRowsAndReopens) {
  DB_Dll& db = SharedSource();
  ado::Recordset rs;
  std::string sql = "SELECT Codigo FROM MA_Clientes ORDER BY Codigo";
  // The last argument is the flag that the Oracle case table below calls convOracle.
  db.AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
  ASSERT_EQ(rs.State(), 1);
  EXPECT_EQ(FirstText(rs, "Codigo"), "A1");
  std::string other = "SELECT Nombre FROM MA_Clientes WHERE Codigo = 'O''Brien'";
  // Reopening the same recordset without closing it first must work and show the new query's row.
  db.AbrirRecordset(other, rs, nullptr, 0, 1, -1, true);
  EXPECT_EQ(FirstText(rs, "Nombre"), "Irlanda");
  db.CierraRecordset(rs);
  EXPECT_EQ(rs.State(), 0);
  // Closing an already closed recordset must be silent: no box is shown.
  db.CierraRecordset(rs);
  EXPECT_TRUE(ui.Calls().empty());
}

TEST_F(RecordsetsTest, AbrirRecordsetWritesTheSubstitutedTextBack) {
  DB_Dll& db = SharedSource();
  db.gEsAdmin = false;
  ado::Recordset rs;
  // With gEsAdmin false, MA_CUENTAS is swapped for SS_MA_CUENTAS. The text is passed by reference,
  // so the caller sees the swap, and the row read proves the query ran on SS_MA_CUENTAS.
  std::string sql = "SELECT Codigo FROM MA_CUENTAS WHERE 1 = 1";
  db.AbrirRecordset(sql, rs);
  EXPECT_EQ(sql, "SELECT Codigo FROM SS_MA_CUENTAS WHERE 1 = 1");
  EXPECT_EQ(FirstText(rs, "Codigo"), "restringida");
}

TEST_F(RecordsetsTest, AbrirRecordsetOnTheGivenConnection) {
  const std::string second = MakeDb("second.db", "CREATE TABLE MA_Clientes (Codigo TEXT); INSERT INTO MA_Clientes VALUES ('Z9');");
  ado::Connection other;
  other.Open(SqliteConnString(second));
  ado::Recordset rs;
  std::string sql = "SELECT Codigo FROM MA_Clientes";
  // Passing a connection runs the query there instead of on the shared source; Z9 exists only in
  // second.db.
  SharedSource().AbrirRecordset(sql, rs, &other);
  EXPECT_EQ(FirstText(rs, "Codigo"), "Z9");
}

TEST_F(RecordsetsTest, OracleTranslationFollowsTheConnectionString) {
  struct Case {
    std::string cnnString;
    bool convOracle;
    bool translated;
  };
  // Translation needs convOracle and ORACLE, in any case, in gCnn's connection string. An ORACLE
  // at the very start of that string does not count. gConnString is set to an Oracle provider, so
  // only gCnn's string and the flag decide.
  const Case cases[] = {
      {"Server=(sqlite);X=ORACLE", true, true},
      {"Server=(sqlite);X=oracle", true, true},
      {"Server=(sqlite);X=ORACLE", false, false},
      {"ORACLE;Server=(sqlite)", true, false},
      {"Server=(sqlite)", true, false},
  };
  DB_Dll& db = SharedSource();
  db.gConnString = "Provider=OraOLEDB.Oracle.1;Data Source=X;";
  for (const Case& c : cases) {
    db.gCnn.SetConnectionString(c.cnnString);
    ado::Recordset rs;
    // Translated, the empty text after WHERE becomes IS NULL and finds B2.
    std::string sql = "SELECT Codigo FROM MA_Clientes WHERE Nombre = ''";
    db.AbrirRecordset(sql, rs, nullptr, 0, 1, -1, c.convOracle);
    ASSERT_EQ(rs.State(), 1) << c.cnnString;
    // SQLite never matches NULL with = '', so only the translated IS NULL form finds row B2.
    EXPECT_EQ(!rs.Bof(), c.translated) << c.cnnString << " " << c.convOracle;
    // Unlike the SS_ swap, the Oracle translation is not written back into the caller's text.
    EXPECT_EQ(sql, "SELECT Codigo FROM MA_Clientes WHERE Nombre = ''");
  }
}

TEST_F(RecordsetsTest, MissingViewShowsTheHandlerAndLogsOneLine) {
  struct Case {
    int answer;
    const char* word;
  };
  // Answer 3 is logged as Abortar and 5 as Ignorar; both leave the recordset closed.
  const Case cases[] = {{3, "Abortar"}, {5, "Ignorar"}};
  for (const Case& c : cases) {
    ui.ClearCalls();
    // Removing the log first makes Log() hold only this case's single line.
    std::remove(LogPath().c_str());
    ui.QueueMsgBox(c.answer);
    ado::Recordset rs;
    std::string sql = "SELECT * FROM vt_clientes";
    SharedSource().AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
    EXPECT_EQ(rs.State(), 0);
    ASSERT_EQ(ui.Calls().size(), 1u);
    EXPECT_EQ(ui.Calls()[0].text, "Ha ocurrido el Siguiente Error (-2147217865) no such table: vt_clientes");
    EXPECT_EQ(ui.Calls()[0].title, "SQLite - AbrirRecordset Aviso al operador!!! ");
    EXPECT_EQ(ui.Calls()[0].style, 18);
    EXPECT_EQ(Log(), kLogPrefix + "(-2147217865) no such table: vt_clientes Respondi\xC3\xB3 : " + c.word + "\r\n");
  }
}

TEST_F(RecordsetsTest, RetryAfterTheViewIsCreatedOpens) {
  // The view is created while the box is up, so answering 4 (Reintentar) reruns the query and now
  // succeeds. There is still one box and one log line.
  ui.beforeMsgBox = [&] {
    RunSqlite(path, "CREATE VIEW vt_clientes AS SELECT Codigo, Nombre FROM MA_Clientes;");
  };
  ui.QueueMsgBox(4);
  ado::Recordset rs;
  std::string sql = "SELECT * FROM vt_clientes ORDER BY Codigo";
  SharedSource().AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
  ASSERT_EQ(rs.State(), 1);
  EXPECT_EQ(FirstText(rs, "Nombre"), "Ana");
  EXPECT_EQ(ui.Calls().size(), 1u);
  EXPECT_EQ(Log(), kLogPrefix + "(-2147217865) no such table: vt_clientes Respondi\xC3\xB3 : Reintentar\r\n");
}

TEST_F(RecordsetsTest, ErrorsOfAnotherInstanceGoToTheSharedSourceLog) {
  DB_Dll target;
  OpenOn(target, MakeDb("zot.db", "CREATE TABLE t (a INTEGER);"));
  // An error in any DB_Dll instance is written to the shared source's log, never to the instance's
  // own gLogErr.
  SharedSource().gLogErr = dir.File("source.log");
  target.gLogErr = dir.File("target.log");
  ui.QueueMsgBox(3);
  ado::Recordset rs;
  std::string sql = "SELECT * FROM no_existe";
  target.AbrirRecordset(sql, rs);
  EXPECT_NE(ReadFile(dir.File("source.log")).find("no such table: no_existe"), std::string::npos);
  EXPECT_FALSE(FileExists(dir.File("target.log")));
}

TEST_F(RecordsetsTest, DatosTabla) {
  struct Case {
    std::string tabla, valor, devuelto, campo;
    Variant tipo;
    std::string condicion;
    bool usaTrim;
    std::string expected;
  };
  // The result is always a String, and "" both for a NULL field and for no row. With usaTrim, the
  // stored key ' ESPACIOS ' matches ESPACIOS; without it nothing matches. With type 3, "12abc"
  // finds Numero 12 and "abc" finds nothing. With type 7, " 07/10/2005 " is read day first and
  // matches 2005-10-07. Type 0 uses the value as given, so the caller supplies the quotes.
  const Case cases[] = {
      {"ta_configuracion", "DIGITOS_CUENTA", "Valor", "Clave", int16_t{8}, "", true, "8"},
      {"ta_configuracion", "ESPACIOS", "Valor", "Clave", int16_t{8}, "", true, "si"},
      {"ta_configuracion", "ESPACIOS", "Valor", "Clave", int16_t{8}, "", false, ""},
      {"MA_Clientes", "12abc", "Nombre", "Numero", int16_t{3}, "", true, "Ana"},
      {"MA_Clientes", "abc", "Nombre", "Numero", int16_t{3}, "", true, ""},
      {"MA_Clientes", " 07/10/2005 ", "Codigo", "Alta", int16_t{7}, "", true, "A1"},
      {"MA_Clientes", "A1", "Nombre", "Codigo", int16_t{8}, "Numero = 12", true, "Ana"},
      {"MA_Clientes", "A1", "Nombre", "Codigo", int16_t{8}, "Numero = 13", true, ""},
      {"MA_Clientes", "'B2'", "Numero", "Codigo", int16_t{0}, "", true, "30"},
      {"MA_Clientes", "A1", "Saldo", "Codigo", int16_t{8}, "", true, "10.5"},
      {"MA_Clientes", "B2", "Nombre", "Codigo", int16_t{8}, "", true, ""},
      {"MA_Clientes", "ZZ", "Nombre", "Codigo", int16_t{8}, "", true, ""},
      // A quote in the searched value stays inside the literal.
      {"MA_Clientes", "O'Brien", "Nombre", "Codigo", int16_t{8}, "", true, "Irlanda"},
      {"MA_Clientes", "x' OR '1'='1", "Nombre", "Codigo", int16_t{8}, "", true, ""},
  };
  for (const Case& c : cases) {
    const Variant v = SharedSource().DatosTabla(c.tabla, c.valor, c.devuelto, c.campo, c.tipo, c.condicion, c.usaTrim);
    EXPECT_EQ(v.Type(), VarType::String) << c.valor;
    EXPECT_EQ(v.ToText(), c.expected) << c.valor;
  }
  EXPECT_TRUE(ui.Calls().empty());
  // Successful lookups show no box and create no log file.
  EXPECT_FALSE(FileExists(LogPath()));
}

TEST_F(RecordsetsTest, DatosTablaOnAFailingQueryShowsBothMessages) {
  struct Case {
    int second;       // the answer to DatosTabla's own box
    Variant result;
  };
  // After AbrirRecordset's box, DatosTabla shows its own box about the closed object. Answering it
  // 3 gives an Empty Variant, while 5 gives an empty String.
  const Case cases[] = {{3, Variant()}, {5, Variant("")}};
  for (const Case& c : cases) {
    ui.ClearCalls();
    std::remove(LogPath().c_str());
    ui.QueueMsgBoxes({3, c.second});
    const Variant v = SharedSource().DatosTabla("no_existe", "X", "Valor", "Clave");
    EXPECT_EQ(v.Type(), c.result.Type());
    ASSERT_EQ(ui.Calls().size(), 2u);
    EXPECT_EQ(ui.Calls()[0].text, "Ha ocurrido el Siguiente Error (-2147217865) no such table: no_existe");
    EXPECT_EQ(ui.Calls()[0].title, "SQLite - AbrirRecordset Aviso al operador!!! ");
    EXPECT_EQ(ui.Calls()[1].text, "Operation is not allowed when the object is closed.");
    EXPECT_EQ(ui.Calls()[1].title, "Aviso al Operador");
    EXPECT_EQ(ui.Calls()[1].style, 18);
    // Only the first error is logged; DatosTabla's own box writes nothing.
    EXPECT_EQ(Log(), kLogPrefix + "(-2147217865) no such table: no_existe Respondi\xC3\xB3 : Abortar\r\n");
  }
}

TEST_F(RecordsetsTest, ExisteEnTabla) {
  struct Case {
    std::string valor, campo;
    Variant tipo;
    std::string condicion;
    bool expected;
  };
  // The value is trimmed, so " A1 " is found. A condicion replaces the valor/campo test, and one
  // that starts with a blank and WHERE is accepted.
  const Case cases[] = {
      {"A1", "Codigo", int16_t{8}, "", true},
      {" A1 ", "Codigo", int16_t{8}, "", true},
      {"ZZ", "Codigo", int16_t{8}, "", false},
      {"O'Brien", "Codigo", int16_t{8}, "", true},
      {"x' OR '1'='1", "Codigo", int16_t{8}, "", false},
      {"12", "Numero", int16_t{3}, "", true},
      {"ignored", "ignored", int16_t{8}, "Numero = 30", true},
      {"ignored", "ignored", int16_t{8}, " WHERE Numero = 99", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SharedSource().ExisteEnTabla("MA_Clientes", c.valor, c.campo, nullptr, c.tipo, c.condicion), c.expected)
        << c.valor << c.condicion;
  }
  EXPECT_TRUE(ui.Calls().empty());
}

TEST_F(RecordsetsTest, ExisteEnTablaLeavesTheCallersRecordsetOpen) {
  ado::Recordset rs;
  rs.CursorType = ado::cursor::kStatic;
  rs.LockType = ado::lock::kOptimistic;
  // The caller's recordset is left open on the found row and keeps its cursor type; RecordCount is
  // 1.
  EXPECT_TRUE(SharedSource().ExisteEnTabla("MA_Clientes", "A1", "Codigo", &rs));
  ASSERT_EQ(rs.State(), 1);
  EXPECT_EQ(rs.CursorType, ado::cursor::kStatic);
  EXPECT_EQ(rs.RecordCount(), 1);
  EXPECT_EQ(FirstText(rs, "Nombre"), "Ana");
  // Called again, the open recordset is closed first and reopened.
  EXPECT_FALSE(SharedSource().ExisteEnTabla("MA_Clientes", "ZZ", "Codigo", &rs));
  EXPECT_EQ(rs.State(), 1);
}

TEST_F(RecordsetsTest, ExisteEnTablaFailureShowsItsOwnBox) {
  ui.QueueMsgBox(3);
  // Unlike " WHERE Numero = 99" above, this condition has no leading blank and the query fails.
  // Only ExisteEnTabla's own box appears, and nothing is logged.
  EXPECT_FALSE(SharedSource().ExisteEnTabla("MA_Clientes", "v", "Codigo", nullptr, int16_t{8}, "WHERE Numero = 1"));
  ASSERT_EQ(ui.Calls().size(), 1u);
  EXPECT_EQ(ui.Calls()[0].title, "Aviso al Operador");
  EXPECT_EQ(ui.Calls()[0].style, 18);
  EXPECT_FALSE(FileExists(LogPath()));
}

TEST_F(RecordsetsTest, ExisteEnTablaSTReadsTheSharedSource) {
  DB_Dll target;
  OpenOn(target, MakeDb("zot.db", "CREATE TABLE otra (a INTEGER);"));
  // MA_Clientes exists only in the shared source's file, so finding A1 proves the ST variant reads
  // there. Unlike ExisteEnTabla, it does not trim, so " A1 " is not found.
  EXPECT_TRUE(target.ExisteEnTablaST("MA_Clientes", "A1"));
  EXPECT_FALSE(target.ExisteEnTablaST("MA_Clientes", " A1 "));
  EXPECT_TRUE(target.ExisteEnTablaST("MA_Clientes", "O'Brien"));
  EXPECT_TRUE(target.ExisteEnTablaST("MA_Clientes", "x", "Codigo", nullptr, int16_t{8}, "Numero > 20"));

  struct Case {
    bool soloLectura;
    int cursor, lock;
  };
  // soloLectura true replaces the caller's 3/3 with cursor 0 and lock 1; false keeps 3/3.
  for (const Case c : {Case{true, 0, 1}, Case{false, 3, 3}}) {
    ado::Recordset rs;
    rs.CursorType = 3;
    rs.LockType = 3;
    EXPECT_TRUE(target.ExisteEnTablaST("MA_Clientes", "A1", "Codigo", &rs, int16_t{8}, "", c.soloLectura));
    EXPECT_EQ(rs.State(), 1);
    EXPECT_EQ(rs.CursorType, c.cursor);
    EXPECT_EQ(rs.LockType, c.lock);
  }
  EXPECT_TRUE(ui.Calls().empty());
}

TEST_F(RecordsetsTest, Aggregates) {
  DB_Dll& db = SharedSource();
  // Every aggregate comes back as a Double. Types 3 and 8 give the same result when filtered by a
  // condition.
  EXPECT_EQ(db.BuscaMaximo("MA_Clientes", "Numero"), Variant(30.0));
  EXPECT_EQ(db.BuscaMaximo("MA_Clientes", "Numero", Variant(int16_t{3}), Variant(" Numero < 20 ")), Variant(12.0));
  EXPECT_EQ(db.BuscaMaximo("MA_Clientes", "Numero", Variant(int16_t{8}), Variant(" Numero < 20 ")), Variant(12.0));
  EXPECT_EQ(db.BuscaMinimo("MA_Clientes", "Numero"), Variant(7.0));
  EXPECT_EQ(db.BuscaMinimo("MA_Clientes", "Saldo"), Variant(-3.0));
  // With a condition, BuscaUltimoCodigo returns the largest matching Numero, 12; without one, 30.
  EXPECT_EQ(db.BuscaUltimoCodigo("MA_Clientes", "Numero", int16_t{8}, " Numero < 20 "), Variant(12.0));
  EXPECT_EQ(db.BuscaUltimoCodigo("MA_Clientes", "Numero"), Variant(30.0));
  // No matching row: the aggregate's null reads as 0.
  const Variant none = db.BuscaMaximo("MA_Clientes", "Numero", std::nullopt, Variant("Numero > 100"));
  EXPECT_EQ(none.Type(), VarType::Double);
  EXPECT_EQ(none, Variant(0.0));
  // No handler: the error reaches the caller, and nothing is shown.
  EXPECT_THROW(db.BuscaMaximo("no_existe", "x"), Error);
  EXPECT_THROW(db.BuscaUltimoCodigo("no_existe", "x"), Error);
  EXPECT_TRUE(ui.Calls().empty());
}

}  // namespace
}  // namespace vz::test
