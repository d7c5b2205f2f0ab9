// A Ui for tests: answers come from queues, and every dialog is recorded in order.
//
// Message boxes take the next queued answer (first in, first out); when none is queued
// they answer the default answer, which is NegativeAnswer(style) until
// SetDefaultMsgBoxAnswer() names a fixed one. Input prompts take the next queued reply
// (a text, or "confirm the default"); with none queued they are cancelled (""). The
// login dialog takes the next queued LoginData as the dialog's final state, else calls
// the login handler, else is cancelled (aceptar false, texts unchanged). Lookup windows
// go to the lookup hook; without one nothing happens. DoEvents is only counted.
//
// Calls() lists message boxes, input prompts, login dialogs and lookups in the order
// they happened, each with what it was given and what it answered.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

namespace vz {

class ScriptedUi : public Ui {
 public:
  enum class CallKind { kMsgBox, kInputBox, kLogin, kLookup };

  struct Call {
    CallKind kind = CallKind::kMsgBox;
    std::string text;           // message or prompt
    int style = 0;              // message boxes
    std::string title;          // as the caller gave it
    std::string resolvedTitle;  // the title shown: AppTitle() for an empty one
    std::string defaultText;    // input prompts
    LoginData login;            // login dialogs: the data as it was shown
    int answer = 0;             // message boxes: the answer returned
    std::string reply;          // input prompts: the text returned
  };

  int MsgBox(const std::string& text, int style, const std::string& title) override;
  std::string InputBox(const std::string& prompt, const std::string& title,
                       const std::string& defaultText) override;
  void AskLogin(LoginData& data) override;
  void DoEvents() override { ++doEvents_; }
  void ShowLookup(LookupWindow& window) override;
  std::string AppTitle() const override { return appTitle_; }

  void QueueMsgBox(int answer) { msgBoxAnswers_.push_back(answer); }
  void QueueMsgBoxes(std::initializer_list<int> answers);
  // nullopt restores the initial default, NegativeAnswer(style).
  void SetDefaultMsgBoxAnswer(std::optional<int> answer) { defaultAnswer_ = answer; }
  std::size_t PendingMsgBoxAnswers() const { return msgBoxAnswers_.size(); }
  // Runs while each message box is up, before it answers: what an operator does before
  // answering (mend a setting, then Retry).
  void SetMsgBoxHook(std::function<void(const std::string& text)> hook) { msgBoxHook_ = std::move(hook); }

  void QueueInput(std::string reply) { inputReplies_.emplace_back(std::move(reply)); }
  void QueueInputDefault() { inputReplies_.emplace_back(std::nullopt); }

  void QueueLogin(LoginData result) { loginResults_.push_back(std::move(result)); }
  void SetLoginHandler(std::function<void(LoginData&)> handler) {
    loginHandler_ = std::move(handler);
  }

  void SetLookupHook(std::function<void(LookupWindow&)> hook) { lookupHook_ = std::move(hook); }
  void SetAppTitle(std::string title) { appTitle_ = std::move(title); }

  const std::vector<Call>& Calls() const { return calls_; }
  std::vector<Call> CallsOf(CallKind kind) const;
  void ClearCalls() { calls_.clear(); }
  int DoEventsCount() const { return doEvents_; }

 private:
  std::deque<int> msgBoxAnswers_;
  std::optional<int> defaultAnswer_;
  std::function<void(const std::string&)> msgBoxHook_;
  std::deque<std::optional<std::string>> inputReplies_;  // nullopt: confirm the default
  std::deque<LoginData> loginResults_;
  std::function<void(LoginData&)> loginHandler_;
  std::function<void(LookupWindow&)> lookupHook_;
  std::string appTitle_ = "velk2zot";
  std::vector<Call> calls_;
  int doEvents_ = 0;
};

}  // namespace vz
