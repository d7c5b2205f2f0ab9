/*
 * Answers the batch's message boxes without an operator. Every policy question goes through
 * Answer, retries are counted per row until RowDone resets them, and the before-line hook runs
 * ahead of each printed box, input prompt or login dialog.
 */
#include "batch_ui.h"

namespace vz::cli {
namespace {

// However the reports of one row differ, a row never retries more often than this.
constexpr int kMaxRetriesPerRow = 8;

}  // namespace

BatchUi::BatchUi(OnError onError, bool ask, bool quiet)
    : ConsoleUi({}, ask ? Mode::kAsk : Mode::kPolicy), onError_(onError), quiet_(quiet) {
  SetPolicy([this](const std::string& text, int style, const std::string&) { return Answer(text, style); });
}

int BatchUi::Answer(const std::string& text, int s) {
  if (style::Buttons(s) != style::kAbortRetryIgnore) return NegativeAnswer(s);
  switch (onError_) {
    case OnError::kAbandon: return answer::kAbort;
    case OnError::kIgnore: return answer::kIgnore;
    case OnError::kRetry: break;
  }
  // Retry stops at a repeated report within a row: the same error twice gives Retry, then Abort.
  // Any row stops after eight retries of differing reports.
  if ((retried_ && text == lastRetried_) || retriesInRow_ >= kMaxRetriesPerRow) return answer::kAbort;
  retried_ = true;
  lastRetried_ = text;
  ++retriesInRow_;
  return answer::kRetry;
}

int BatchUi::MsgBox(const std::string& text, int s, const std::string& title) {
  // With --quiet an OK-only box returns OK at once, without printing and without running the hook.
  if (quiet_ && s == style::kOkOnly) return answer::kOk;
  if (beforeLine_) beforeLine_();
  return ConsoleUi::MsgBox(text, s, title);
}

std::string BatchUi::InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText) {
  if (beforeLine_) beforeLine_();
  return ConsoleUi::InputBox(prompt, title, defaultText);
}

void BatchUi::AskLogin(LoginData& data) {
  loginAsked_ = true;
  if (beforeLine_) beforeLine_();
  ConsoleUi::AskLogin(data);
  loginAccepted_ = data.aceptar;
}

void BatchUi::RowDone() {
  retried_ = false;
  lastRetried_.clear();
  retriesInRow_ = 0;
}

}  // namespace vz::cli
