// The Ui of velk2zot-batch: a console Ui whose message boxes are answered without an
// operator, or by the operator with --ask on a terminal.
//
// Every message box is one line "[title] text" on stderr (an empty title is the program's
// title). Answers: OK-only boxes OK; Abort/Retry/Ignore boxes (the transfers' and the
// data-access error reports, style 18) by the --on-error choice: abandon (Abort), ignore
// (Ignore) or retry (Retry once for the same report within a row, then Abort); Yes/No
// boxes (the connection retry question) No; other boxes their declining button. The login
// dialog is cancelled (LoginAsked() tells the program why the start-up failed).
// With --quiet, OK-only boxes without an icon (information: the start-up notice,
// "finalizado") are answered without being printed; reports and warnings still show.
//
// Before a line is printed, the before-line hook runs (the live progress line clears
// itself there).
#pragma once

#include <functional>
#include <string>

#include "platform/ui/console_ui.h"

namespace vz::cli {

enum class OnError { kAbandon, kIgnore, kRetry };

class BatchUi : public ConsoleUi {
 public:
  BatchUi(OnError onError, bool ask, bool quiet);

  int MsgBox(const std::string& text, int style, const std::string& title) override;
  std::string InputBox(const std::string& prompt, const std::string& title,
                       const std::string& defaultText) override;
  void AskLogin(LoginData& data) override;

  void SetBeforeLine(std::function<void()> hook) { beforeLine_ = std::move(hook); }
  // A row has been handled: the retry choice applies afresh to the next one.
  void RowDone();

  bool LoginAsked() const { return loginAsked_; }
  bool LoginAccepted() const { return loginAccepted_; }

 private:
  int Answer(const std::string& text, int style);

  OnError onError_;
  bool quiet_;
  std::function<void()> beforeLine_;
  std::string lastRetried_;
  bool retried_ = false;
  int retriesInRow_ = 0;
  bool loginAsked_ = false;
  bool loginAccepted_ = false;
};

}  // namespace vz::cli
