// ScriptedUi: queued answers, defaults when the queues run dry, and the call record.
#include "platform/ui/scripted_ui.h"

#include <gtest/gtest.h>

namespace vz {
namespace {

using Kind = ScriptedUi::CallKind;

// Queued answers are used in order whatever the box's style, whether they were queued as a list or
// one at a time. Once the queue is empty, a box gets its style's declining answer unless
// SetDefaultMsgBoxAnswer has set a fixed one. Passing nullopt removes that fixed answer again.
TEST(ScriptedUiTest, MsgBoxAnswersFromTheQueueThenTheDefault) {
  ScriptedUi ui;
  ui.QueueMsgBoxes({answer::kRetry, answer::kIgnore});
  ui.QueueMsgBox(answer::kYes);
  EXPECT_EQ(ui.PendingMsgBoxAnswers(), 3u);
  EXPECT_EQ(ui.MsgBox("a", 18, ""), answer::kRetry);
  EXPECT_EQ(ui.MsgBox("b", 18, ""), answer::kIgnore);
  EXPECT_EQ(ui.MsgBox("c", 4, ""), answer::kYes);
  // Queue empty: the declining answer of each style.
  EXPECT_EQ(ui.MsgBox("d", 18, ""), answer::kAbort);
  EXPECT_EQ(ui.MsgBox("e", 4, ""), answer::kNo);
  EXPECT_EQ(ui.MsgBox("f", 0, ""), answer::kOk);
  ui.SetDefaultMsgBoxAnswer(answer::kIgnore);
  EXPECT_EQ(ui.MsgBox("g", 4, ""), answer::kIgnore);
  ui.SetDefaultMsgBoxAnswer(std::nullopt);
  EXPECT_EQ(ui.MsgBox("h", 1, ""), answer::kCancel);
}

// Each record keeps the title as passed and also the resolved title, where an empty title becomes
// velk2zot. The answer is recorded too, including the Ok given to style 0 after the single queued
// No was used up.
TEST(ScriptedUiTest, RecordsMessageBoxesWithGivenAndResolvedTitles) {
  ScriptedUi ui;
  ui.QueueMsgBox(answer::kNo);
  ui.MsgBox("Primero", 36, "");
  ui.MsgBox("Segundo", 0, "Aviso");
  ASSERT_EQ(ui.Calls().size(), 2u);
  const auto& first = ui.Calls()[0];
  EXPECT_EQ(first.kind, Kind::kMsgBox);
  EXPECT_EQ(first.text, "Primero");
  EXPECT_EQ(first.style, 36);
  EXPECT_EQ(first.title, "");
  EXPECT_EQ(first.resolvedTitle, "velk2zot");
  EXPECT_EQ(first.answer, answer::kNo);
  EXPECT_EQ(ui.Calls()[1].title, "Aviso");
  EXPECT_EQ(ui.Calls()[1].resolvedTitle, "Aviso");
  EXPECT_EQ(ui.Calls()[1].answer, answer::kOk);
}

// QueueInputDefault makes the next box return its own default text. With the queue empty, a box
// returns an empty string, and that reply is recorded.
TEST(ScriptedUiTest, InputBoxRepliesThenCancels) {
  ScriptedUi ui;
  ui.QueueInput("escrito");
  ui.QueueInputDefault();
  EXPECT_EQ(ui.InputBox("p1", "t", "def1"), "escrito");
  EXPECT_EQ(ui.InputBox("p2", "", "def2"), "def2");
  EXPECT_EQ(ui.InputBox("p3", "t", "def3"), "");
  const auto calls = ui.CallsOf(Kind::kInputBox);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].text, "p2");
  EXPECT_EQ(calls[1].resolvedTitle, "velk2zot");
  EXPECT_EQ(calls[1].defaultText, "def2");
  EXPECT_EQ(calls[1].reply, "def2");
  EXPECT_EQ(calls[2].reply, "");
}

// A queued login replaces the shown data and is used once. With nothing queued and no handler, the
// login is cancelled and the other fields are kept. A handler edits the shown data in place. All
// three calls are recorded.
TEST(ScriptedUiTest, LoginTakesQueuedResultsThenTheHandlerThenCancels) {
  ScriptedUi ui;
  LoginData typed;
  typed.usuario = "ana";
  typed.password = "x";
  typed.dbName = "Gestion";
  typed.servidor = "srv1";
  typed.plataforma = 1;
  typed.aceptar = true;
  ui.QueueLogin(typed);

  LoginData shown;
  shown.usuario = "previo";
  ui.AskLogin(shown);
  EXPECT_TRUE(shown.aceptar);
  EXPECT_EQ(shown.usuario, "ana");
  EXPECT_EQ(shown.dbName, "Gestion");
  EXPECT_EQ(shown.plataforma, 1);

  LoginData cancelled;
  cancelled.usuario = "u";
  cancelled.aceptar = true;
  ui.AskLogin(cancelled);
  EXPECT_FALSE(cancelled.aceptar);
  EXPECT_EQ(cancelled.usuario, "u");

  ui.SetLoginHandler([](LoginData& d) {
    d.servidor = "otro";
    d.aceptar = true;
  });
  LoginData handled;
  ui.AskLogin(handled);
  EXPECT_TRUE(handled.aceptar);
  EXPECT_EQ(handled.servidor, "otro");

  const auto calls = ui.CallsOf(Kind::kLogin);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].login.usuario, "previo");  // recorded as shown, before the answer
}

// DoEvents is only counted, never recorded as a call, so Calls holds just the three dialogs in the
// order they were made. ClearCalls empties that record.
TEST(ScriptedUiTest, KeepsCallsInOrderAndCountsDoEvents) {
  ScriptedUi ui;
  ui.DoEvents();
  ui.MsgBox("m", 0, "");
  ui.DoEvents();
  ui.InputBox("i", "", "");
  LoginData d;
  ui.AskLogin(d);
  ui.DoEvents();
  EXPECT_EQ(ui.DoEventsCount(), 3);
  ASSERT_EQ(ui.Calls().size(), 3u);
  EXPECT_EQ(ui.Calls()[0].kind, Kind::kMsgBox);
  EXPECT_EQ(ui.Calls()[1].kind, Kind::kInputBox);
  EXPECT_EQ(ui.Calls()[2].kind, Kind::kLogin);
  ui.ClearCalls();
  EXPECT_TRUE(ui.Calls().empty());
}

// ShowLookup is recorded on both calls, the first made with no hook set. The hook receives the
// very window object that was passed in.
TEST(ScriptedUiTest, ShowLookupCallsTheHook) {
  ScriptedUi ui;
  int dummy = 0;
  // The presenter is opaque to the Ui; only its identity matters here.
  LookupWindow& window = *reinterpret_cast<LookupWindow*>(&dummy);
  ui.ShowLookup(window);  // no hook: nothing happens
  const LookupWindow* seen = nullptr;
  ui.SetLookupHook([&](LookupWindow& w) { seen = &w; });
  ui.ShowLookup(window);
  EXPECT_EQ(seen, &window);
  EXPECT_EQ(ui.CallsOf(Kind::kLookup).size(), 2u);
}

}  // namespace
}  // namespace vz
