// The Ui port itself: declining answers, the current Ui and its default.
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include "platform/ui/scripted_ui.h"

namespace vz {
namespace {

// In these cases only the button set decides the declining answer. Sets 0, 6 and 7 give Ok; sets
// 1, 3 and 5 give Cancel; set 2 gives Abort; set 4 gives No. Adding icons 16, 32, 48 or 64, or the
// default-button values 256 and 512, leaves it unchanged; for example, 276 still gives No.
TEST(NegativeAnswerTest, DeclinesEachButtonSet) {
  struct Case {
    int style;
    int expected;
  };
  const Case cases[] = {
      {0, answer::kOk},      {1, answer::kCancel}, {2, answer::kAbort},
      {3, answer::kCancel},  {4, answer::kNo},     {5, answer::kCancel},
      {6, answer::kOk},      {7, answer::kOk},
      // Icons and the default button do not change the declining button.
      {18, answer::kAbort},  {16 + 4 + 256, answer::kNo}, {48 + 1 + 512, answer::kCancel},
      {64, answer::kOk},
  };
  for (const Case& c : cases) EXPECT_EQ(NegativeAnswer(c.style), c.expected) << "style " << c.style;
}

// SetCurrentUi returns the Ui that was set before, which is nullptr at the start of this test.
// Setting nullptr brings back the same default Ui that CurrentUi returned first.
TEST(CurrentUiTest, SetAndRestore) {
  Ui& original = CurrentUi();
  ScriptedUi a;
  ScriptedUi b;
  EXPECT_EQ(SetCurrentUi(&a), nullptr);
  EXPECT_EQ(&CurrentUi(), &a);
  EXPECT_EQ(SetCurrentUi(&b), &a);
  EXPECT_EQ(SetCurrentUi(nullptr), &b);
  EXPECT_EQ(&CurrentUi(), &original);
}

// Scopes nest: leaving the inner one restores the outer Ui, not the default one.
TEST(CurrentUiTest, ScopeRestoresThePreviousUi) {
  ScriptedUi outer;
  ScriptedUi inner;
  UiScope o(outer);
  {
    UiScope i(inner);
    EXPECT_EQ(&CurrentUi(), &inner);
  }
  EXPECT_EQ(&CurrentUi(), &outer);
}

// The free MsgBox function hands the text, style and title unchanged to the current Ui.
TEST(CurrentUiTest, MsgBoxAsksTheCurrentUi) {
  ScriptedUi ui;
  UiScope scope(ui);
  ui.QueueMsgBox(answer::kRetry);
  EXPECT_EQ(MsgBox("texto", 5, "T"), answer::kRetry);
  ASSERT_EQ(ui.Calls().size(), 1u);
  EXPECT_EQ(ui.Calls()[0].text, "texto");
  EXPECT_EQ(ui.Calls()[0].style, 5);
  EXPECT_EQ(ui.Calls()[0].title, "T");
}

// With no Ui set, the default writes each message box and input prompt to standard error as one
// bracketed line. It answers boxes with their declining button, returns empty input, and cancels
// the login without touching the user. The login itself writes nothing.
TEST(DefaultUiTest, PrintsEachMessageAndDeclinesEveryDialog) {
  ASSERT_EQ(SetCurrentUi(nullptr), nullptr);
  testing::internal::CaptureStderr();
  const int ok = MsgBox("uno");
  const int no = MsgBox("dos\r\ntres", style::kYesNo, "Pregunta");
  const int abort = MsgBox("cuatro", 18, "");
  const std::string input = CurrentUi().InputBox("Valor", "Entrada", "x");
  LoginData login;
  login.usuario = "ana";
  login.aceptar = true;
  CurrentUi().AskLogin(login);
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(ok, answer::kOk);
  EXPECT_EQ(no, answer::kNo);
  EXPECT_EQ(abort, answer::kAbort);
  EXPECT_EQ(input, "");
  EXPECT_FALSE(login.aceptar);
  EXPECT_EQ(login.usuario, "ana");
  EXPECT_EQ(err,
            "[velk2zot] uno\n"
            "[Pregunta] dos | tres\n"
            "[velk2zot] cuatro\n"
            "[Entrada] Valor\n");
}

// An empty title resolves to the title set with SetAppTitle; any other title is kept as given.
TEST(UiTest, ResolveTitleUsesTheProgramTitleForAnEmptyOne) {
  ScriptedUi ui;
  ui.SetAppTitle("Sincronizador");
  EXPECT_EQ(ui.ResolveTitle(""), "Sincronizador");
  EXPECT_EQ(ui.ResolveTitle("Aviso"), "Aviso");
}

}  // namespace
}  // namespace vz
