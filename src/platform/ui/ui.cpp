/*
 * Keeps the process-wide current Ui pointer, not owned, and falls back to a console Ui built at
 * first use; MsgBox forwards to whichever is current.
 */
#include "platform/ui/ui.h"

#include "platform/ui/console_ui.h"

namespace vz {

namespace {

Ui* g_current = nullptr;

Ui& DefaultUi() {
  // A function-local static, built on first use only when no other Ui was ever current.
  static ConsoleUi console;
  return console;
}

}  // namespace

void Ui::ShowLookup(LookupWindow& /*window*/) {}

std::string Ui::ResolveTitle(const std::string& title) const {
  return title.empty() ? AppTitle() : title;
}

int NegativeAnswer(int s) {
  switch (style::Buttons(s)) {
    case style::kOkCancel:
    case style::kYesNoCancel:
    case style::kRetryCancel:
      return answer::kCancel;
    case style::kAbortRetryIgnore:
      return answer::kAbort;
    case style::kYesNo:
      return answer::kNo;
    default:
      return answer::kOk;
  }
}

Ui& CurrentUi() { return g_current != nullptr ? *g_current : DefaultUi(); }

Ui* SetCurrentUi(Ui* ui) {
  Ui* previous = g_current;
  g_current = ui;
  return previous;
}

int MsgBox(const std::string& text, int style, const std::string& title) {
  return CurrentUi().MsgBox(text, style, title);
}

}  // namespace vz
