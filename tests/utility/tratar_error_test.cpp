// TratarError: what the operator sees, the answer returned, and the error log line.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/ui/scripted_ui.h"
#include "platform/ui/write_failures.h"
#include "support/fixtures.h"
#include "support/process_scopes.h"
#include "utility/velk_util.h"

namespace vz {
namespace {

// Each test runs with the temp folder as the program folder, so QMERR.LOG is written there. A
// fixed clock makes every time stamp in the log known, and scope_ keeps ui_ current. scope_ is
// declared after ui_, so ui_ already exists when scope_ is built.
class TratarErrorTest : public testing::Test {
 protected:
  TratarErrorTest() : folder_(dir_.Path()), clock_(Date::FromParts(2005, 10, 7, 14, 3, 22)) {}

  std::string Log() const { return test::ReadFile(dir_.File("QMERR.LOG")); }

  test::TempDir dir_;
  test::ProgramFolderScope folder_;
  test::ClockScope clock_;
  ScriptedUi ui_;
  UiScope scope_{ui_};
  VelkUtil util_;
};

// The box text is "Error <number>: <description>", followed by CRLF and "Rutina: <name>" only when
// the name is non-empty. With no buttons given the style is 18; otherwise the buttons are used as
// given. The log line repeats the text with breaks turned into " | " and ends with the answer's
// name, which is empty for Ok.
TEST_F(TratarErrorTest, ShowsLogsAndReturnsTheAnswer) {
  struct Case {
    int32_t number;
    const char* description;
    std::optional<int> buttons;
    const char* rutina;
    std::optional<int> answer;  // nullopt: the operator declines
    const char* text;
    int style;
    const char* logLine;
  };
  const Case cases[] = {
      {3021, "No current record.", std::nullopt, "AltaCliente", answer::kRetry,
       "Error 3021: No current record.\r\nRutina: AltaCliente", 18,
       "10-07-2005 14:03:22 Rutina: AltaCliente Mensaje Error 3021: No current record. "
       "Respondi\xC3\xB3 : Reintentar"},
      {-2147217873, "Violation of PRIMARY KEY", 4 + 32, "", answer::kYes,
       "Error -2147217873: Violation of PRIMARY KEY", 36,
       "10-07-2005 14:03:22 Rutina:  Mensaje Error -2147217873: Violation of PRIMARY KEY "
       "Respondi\xC3\xB3 : S\xC3\xAD"},
      {13, "Type mismatch", 0, "AltaProveedor", answer::kOk,
       "Error 13: Type mismatch\r\nRutina: AltaProveedor", 0,
       "10-07-2005 14:03:22 Rutina: AltaProveedor Mensaje Error 13: Type mismatch "
       "Respondi\xC3\xB3 : "},
      {94, "Invalid use of Null", std::nullopt, "AltaCliente", answer::kIgnore,
       "Error 94: Invalid use of Null\r\nRutina: AltaCliente", 18,
       "10-07-2005 14:03:22 Rutina: AltaCliente Mensaje Error 94: Invalid use of Null "
       "Respondi\xC3\xB3 : Ignorar"},
      {-2147467259, "linea uno\r\nlinea dos ", std::nullopt, "AltaCliente", std::nullopt,
       "Error -2147467259: linea uno\r\nlinea dos \r\nRutina: AltaCliente", 18,
       "10-07-2005 14:03:22 Rutina: AltaCliente Mensaje Error -2147467259: linea uno | linea dos "
       "Respondi\xC3\xB3 : Abortar"},
      {5, "Invalid procedure call", 1, "", std::nullopt, "Error 5: Invalid procedure call", 1,
       "10-07-2005 14:03:22 Rutina:  Mensaje Error 5: Invalid procedure call "
       "Respondi\xC3\xB3 : Cancelar"},
      {6, "Overflow", 4, "", answer::kNo, "Error 6: Overflow", 4,
       "10-07-2005 14:03:22 Rutina:  Mensaje Error 6: Overflow Respondi\xC3\xB3 : No"},
  };
  std::string expectedLog;
  for (const Case& c : cases) {
    ui_.ClearCalls();
    // Without a queued answer the scripted Ui declines: Abort for style 18 and Cancel for style 1.
    // Those names then appear in the log.
    if (c.answer) ui_.QueueMsgBox(*c.answer);
    const int16_t got = util_.TratarError(Error(c.number, c.description), c.buttons, c.rutina);
    ASSERT_EQ(ui_.Calls().size(), 1u);
    const auto& call = ui_.Calls()[0];
    EXPECT_EQ(call.text, c.text);
    EXPECT_EQ(call.style, c.style);
    EXPECT_EQ(call.title, "Aviso al operador");
    // The value returned is exactly what the box answered, including a declining answer.
    EXPECT_EQ(got, call.answer);
    if (c.answer) {
      EXPECT_EQ(got, *c.answer);
    }
    // Every call appends one CRLF-terminated line to the same file.
    expectedLog += std::string(c.logLine) + "\r\n";
    EXPECT_EQ(Log(), expectedLog) << c.text;  // lines are appended, earlier ones remain
  }
}

// The path is the program folder, a separator and QMERR.LOG. A trailing separator on the folder is
// not doubled, and leaving the inner scope brings the outer folder back.
TEST_F(TratarErrorTest, TheLogIsInTheProgramFolder) {
  EXPECT_EQ(ErrorLogPath(), dir_.File("QMERR.LOG"));
  {
    test::ProgramFolderScope other("/var/lib/velk2zot/");
    EXPECT_EQ(ErrorLogPath(), "/var/lib/velk2zot" + PathSeparator() + "QMERR.LOG");
  }
  EXPECT_EQ(ErrorLogPath(), dir_.File("QMERR.LOG"));
}

// Reported write failures are remembered across calls, so the resets at both ends keep this test
// apart from the others. The first call shows its error box and then one failure box naming the
// path, answered Ok. The second call shows only its own box, and the missing folder is never
// created.
TEST_F(TratarErrorTest, UnwritableLogIsReportedOnce) {
  ResetWriteFailuresForTests();
  // A missing program folder, and a log name taken by a folder: each reported once, after
  // the error's own box, and the answer returned all the same.
  test::ProgramFolderScope missing(dir_.File("no-existe"));
  ui_.QueueMsgBoxes({answer::kRetry, answer::kOk, answer::kAbort});
  EXPECT_EQ(util_.TratarError(Error(3021, "x"), std::nullopt, "R"), answer::kRetry);
  EXPECT_EQ(util_.TratarError(Error(3021, "x"), std::nullopt, "R"), answer::kAbort);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("no-existe")));
  ASSERT_EQ(ui_.Calls().size(), 3u);
  EXPECT_NE(ui_.Calls()[1].text.find(dir_.File("no-existe") + PathSeparator() + "QMERR.LOG"), std::string::npos);

  // A folder named QMERR.LOG gives a second, different path that cannot be written, and it is
  // reported as well. The single queued answer goes to the error box, so the failure box that
  // follows gets the scripted Ui's default answer.
  std::filesystem::create_directories(dir_.File("ocupado/QMERR.LOG"));
  test::ProgramFolderScope taken(dir_.File("ocupado"));
  ui_.QueueMsgBox(answer::kIgnore);
  EXPECT_EQ(util_.TratarError(Error(3021, "x")), answer::kIgnore);
  ASSERT_EQ(ui_.Calls().size(), 5u);
  EXPECT_NE(ui_.Calls()[4].text.find("registro de errores \"" + dir_.File("ocupado") + PathSeparator() + "QMERR.LOG"), std::string::npos);
  ResetWriteFailuresForTests();
}

}  // namespace
}  // namespace vz
