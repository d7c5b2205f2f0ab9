/*
 * Answers each dialog from queues filled by the test and appends a Call to calls_ in the order the
 * dialogs happen, recording what each was given and what it returned. Message boxes fall back to a
 * fixed or negative answer, input prompts to "", and the login dialog to the handler and then to
 * cancel.
 */
#include "platform/ui/scripted_ui.h"

namespace vz {

int ScriptedUi::MsgBox(const std::string& text, int s, const std::string& title) {
  if (msgBoxHook_) msgBoxHook_(text);
  // The hook has already run, so an answer it queues is used by this same box.
  int answer = defaultAnswer_ ? *defaultAnswer_ : NegativeAnswer(s);
  if (!msgBoxAnswers_.empty()) {
    answer = msgBoxAnswers_.front();
    msgBoxAnswers_.pop_front();
  }
  Call call;
  call.kind = CallKind::kMsgBox;
  call.text = text;
  call.style = s;
  call.title = title;
  call.resolvedTitle = ResolveTitle(title);
  call.answer = answer;
  calls_.push_back(std::move(call));
  return answer;
}

std::string ScriptedUi::InputBox(const std::string& prompt, const std::string& title,
                                 const std::string& defaultText) {
  std::string reply;
  if (!inputReplies_.empty()) {
    // A nullopt entry stands for confirming, so the default text is returned and recorded.
    reply = inputReplies_.front() ? *inputReplies_.front() : defaultText;
    inputReplies_.pop_front();
  }
  Call call;
  call.kind = CallKind::kInputBox;
  call.text = prompt;
  call.title = title;
  call.resolvedTitle = ResolveTitle(title);
  call.defaultText = defaultText;
  call.reply = reply;
  calls_.push_back(std::move(call));
  return reply;
}

void ScriptedUi::AskLogin(LoginData& data) {
  // The call is recorded before a queued result or the handler changes data, so it keeps the data
  // as shown.
  Call call;
  call.kind = CallKind::kLogin;
  call.login = data;
  calls_.push_back(std::move(call));
  if (!loginResults_.empty()) {
    // A queued result replaces the whole data, texts and platform included.
    data = loginResults_.front();
    loginResults_.pop_front();
  } else if (loginHandler_) {
    loginHandler_(data);
  } else {
    data.aceptar = false;
  }
}

void ScriptedUi::ShowLookup(LookupWindow& window) {
  Call call;
  call.kind = CallKind::kLookup;
  calls_.push_back(std::move(call));
  if (lookupHook_) lookupHook_(window);
}

void ScriptedUi::QueueMsgBoxes(std::initializer_list<int> answers) {
  for (int a : answers) msgBoxAnswers_.push_back(a);
}

// Returns copies, in call order, of the calls of one kind.
std::vector<ScriptedUi::Call> ScriptedUi::CallsOf(CallKind kind) const {
  std::vector<Call> out;
  for (const Call& c : calls_) {
    if (c.kind == kind) out.push_back(c);
  }
  return out;
}

}  // namespace vz
