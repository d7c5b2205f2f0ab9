// TratamientoErrores: the operator's message, its title and style, and the log line.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "data/db_dll.h"
#include "data_fixture.h"
#include "platform/ui/write_failures.h"

namespace vz::test {
namespace {

using ErrorsLogTest = DataTest;

// Every log entry ends with CR LF, so each expected log text appends kCrLf once per entry.
const std::string kCrLf = "\r\n";

// Title is the error's source, then " - " and rutina when one is given, then " Aviso al
// operador!!! ". The message trims the description. A missing botones gives style 18, and any
// other value is passed through as the style.
TEST_F(ErrorsLogTest, MessageTitleAndLogLine) {
  struct Case {
    Error error;
    std::optional<int> botones;
    std::optional<std::string> rutina;
    int answer;
    std::string message, title;
    int style;
    std::string logLine;
  };
  // The fixed clock 2005-10-07 14:03:22 is logged as "10-07-2005 14:03:22". The answer is logged
  // as a word: 4 Reintentar, 5 Ignorar, 3 Abortar, 2 Cancelar, 6 Sí, 7 No, and 1 as nothing. With
  // no rutina the log reads "Rutina:  Mensaje" and the title drops the " - ".
  const Case cases[] = {
      {Error(3021, "No current record.", "ADODB.Recordset"), std::nullopt, "AbrirRecordset", 4,
       "Ha ocurrido el Siguiente Error (3021) No current record.",
       "ADODB.Recordset - AbrirRecordset Aviso al operador!!! ", 18,
       "10-07-2005 14:03:22 Rutina: - AbrirRecordset Mensaje Ha ocurrido el Siguiente Error (3021) No current "
       "record. Respondi\xC3\xB3 : Reintentar"},
      {Error(3021, "No current record.", "ADODB.Recordset"), std::nullopt, std::nullopt, 5,
       "Ha ocurrido el Siguiente Error (3021) No current record.", "ADODB.Recordset Aviso al operador!!! ", 18,
       "10-07-2005 14:03:22 Rutina:  Mensaje Ha ocurrido el Siguiente Error (3021) No current record. "
       "Respondi\xC3\xB3 : Ignorar"},
      {Error(-2147217865, "  no such table: vt_clientes  ", "SQLite"), std::nullopt, "CierraRecordset", 3,
       "Ha ocurrido el Siguiente Error (-2147217865) no such table: vt_clientes",
       "SQLite - CierraRecordset Aviso al operador!!! ", 18,
       "10-07-2005 14:03:22 Rutina: - CierraRecordset Mensaje Ha ocurrido el Siguiente Error (-2147217865) no such "
       "table: vt_clientes Respondi\xC3\xB3 : Abortar"},
      {Error(5, "x", "S"), 1, "Cfg", 2, "Ha ocurrido el Siguiente Error (5) x", "S - Cfg Aviso al operador!!! ", 1,
       "10-07-2005 14:03:22 Rutina: - Cfg Mensaje Ha ocurrido el Siguiente Error (5) x Respondi\xC3\xB3 : Cancelar"},
      {Error(5, "x", "S"), 36, "R", 6, "Ha ocurrido el Siguiente Error (5) x", "S - R Aviso al operador!!! ", 36,
       "10-07-2005 14:03:22 Rutina: - R Mensaje Ha ocurrido el Siguiente Error (5) x Respondi\xC3\xB3 : S\xC3\xAD"},
      {Error(5, "x", "S"), 4, "R", 7, "Ha ocurrido el Siguiente Error (5) x", "S - R Aviso al operador!!! ", 4,
       "10-07-2005 14:03:22 Rutina: - R Mensaje Ha ocurrido el Siguiente Error (5) x Respondi\xC3\xB3 : No"},
      {Error(5, "x", "S"), 0, " R ", 1, "Ha ocurrido el Siguiente Error (5) x", "S -  R  Aviso al operador!!! ", 0,
       "10-07-2005 14:03:22 Rutina: -  R Mensaje Ha ocurrido el Siguiente Error (5) x Respondi\xC3\xB3 : "},
      // Driver messages joined by line breaks, one of them echoing a forged entry: the
      // message box shows the lines, the log keeps one entry on one line.
      {Error(-2147217900, "near \"x\": syntax error\n01-01-2020 00:00:00 Rutina: - R Mensaje falso\r\nfin", "ODBC"),
       std::nullopt, "R", 5,
       "Ha ocurrido el Siguiente Error (-2147217900) near \"x\": syntax error\n01-01-2020 00:00:00 Rutina: - R Mensaje "
       "falso\r\nfin",
       "ODBC - R Aviso al operador!!! ", 18,
       "10-07-2005 14:03:22 Rutina: - R Mensaje Ha ocurrido el Siguiente Error (-2147217900) near \"x\": syntax error | "
       "01-01-2020 00:00:00 Rutina: - R Mensaje falso | fin Respondi\xC3\xB3 : Ignorar"},
  };
  // Each case starts with no log file and an empty gLogErr on the shared source, so the entry goes
  // to the default QMERR.LOG in the program folder, and Log() sees exactly one entry.
  for (const Case& c : cases) {
    ui.ClearCalls();
    std::remove(LogPath().c_str());
    ui.QueueMsgBox(c.answer);
    SharedSource().gLogErr.clear();
    // TratamientoErrores returns the operator's answer unchanged.
    EXPECT_EQ(SharedSource().TratamientoErrores(c.error, c.botones, c.rutina), c.answer) << c.message;
    ASSERT_EQ(ui.Calls().size(), 1u);
    EXPECT_EQ(ui.Calls()[0].text, c.message);
    EXPECT_EQ(ui.Calls()[0].title, c.title);
    EXPECT_EQ(ui.Calls()[0].style, c.style);
    // The box shows line breaks as given, but the log replaces each \n or \r\n with " | ". For
    // example, the forged-looking second line stays inside one entry instead of posing as an entry
    // of its own.
    EXPECT_EQ(Log(), c.logLine + kCrLf);
  }
}

// Error number 0 returns 0 at once: no box and no log file.
TEST_F(ErrorsLogTest, ErrorNumberZeroShowsAndLogsNothing) {
  EXPECT_EQ(SharedSource().TratamientoErrores(Error(0, "nada", "S"), std::nullopt, "R"), 0);
  EXPECT_TRUE(ui.Calls().empty());
  EXPECT_FALSE(FileExists(LogPath()));
}

// A second call appends to the same file, so the entries stay in call order.
TEST_F(ErrorsLogTest, LinesAccumulate) {
  DB_Dll& db = SharedSource();
  ui.QueueMsgBoxes({3, 4});
  db.TratamientoErrores(Error(1, "uno", "S"), std::nullopt, "A");
  db.TratamientoErrores(Error(2, "dos", "S"), std::nullopt, "B");
  EXPECT_EQ(Log(),
            "10-07-2005 14:03:22 Rutina: - A Mensaje Ha ocurrido el Siguiente Error (1) uno Respondi\xC3\xB3 : Abortar" +
                kCrLf +
                "10-07-2005 14:03:22 Rutina: - B Mensaje Ha ocurrido el Siguiente Error (2) dos Respondi\xC3\xB3 : "
                "Reintentar" +
                kCrLf);
}

// The getter returns gLogErr as a Variant, empty by default. The setter stores the value's text
// form, so 12 becomes "12".
TEST_F(ErrorsLogTest, ArchivoErroresNamesTheLog) {
  DB_Dll& db = SharedSource();
  EXPECT_EQ(db.ArchivoErrores(), Variant(""));
  const std::string other = dir.File("otro.log");
  db.ArchivoErrores(Variant(other));
  EXPECT_EQ(db.gLogErr, other);
  EXPECT_EQ(db.ArchivoErrores(), Variant(other));
  ui.QueueMsgBox(5);
  db.TratamientoErrores(Error(7, "d", "S"), std::nullopt, "R");
  // Once a file is named, entries go there and QMERR.LOG is never created.
  EXPECT_FALSE(FileExists(LogPath()));
  EXPECT_EQ(ReadFile(other),
            "10-07-2005 14:03:22 Rutina: - R Mensaje Ha ocurrido el Siguiente Error (7) d Respondi\xC3\xB3 : Ignorar" +
                kCrLf);

  db.ArchivoErrores(Variant(int32_t{12}));
  EXPECT_EQ(db.gLogErr, "12");
  // A Null name is refused with the invalid-use-of-null error instead of being stored.
  try {
    db.ArchivoErrores(Variant::Null());
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), err::kInvalidUseOfNull);
  }
}

// The answer still comes back; the operator is told once that the log is not kept.
TEST_F(ErrorsLogTest, AnUnwritableLogIsReportedOnceAndTheAnswerReturned) {
  // The write-failure state outlives a single call (that is what makes the report once-only), so
  // it is reset before and after the test.
  ResetWriteFailuresForTests();
  DB_Dll& db = SharedSource();
  db.gLogErr = dir.File("no/such/folder/QMERR.LOG");
  // Answers in order: 4 for the first error, 1 for the one notice that the log cannot be written,
  // and 5 for the second error, which gets no second notice.
  ui.QueueMsgBoxes({4, 1, 5});
  EXPECT_EQ(db.TratamientoErrores(Error(7, "d", "S"), std::nullopt, "R"), 4);
  EXPECT_EQ(db.TratamientoErrores(Error(8, "e", "S"), std::nullopt, "R"), 5);
  const auto boxes = ui.CallsOf(ScriptedUi::CallKind::kMsgBox);
  ASSERT_EQ(boxes.size(), 3u);
  // The notice, shown with style 48, names the log path and says errors are shown but not
  // recorded.
  EXPECT_EQ(boxes[1].text, "No se pudo escribir el registro de errores \"" + db.gLogErr +
                               "\": los errores se muestran pero no quedan registrados.");
  EXPECT_EQ(boxes[1].style, 48);
  EXPECT_EQ(boxes[2].text, "Ha ocurrido el Siguiente Error (8) e");
  ResetWriteFailuresForTests();
}

}  // namespace
}  // namespace vz::test
