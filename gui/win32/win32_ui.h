// The Win32 implementation of the Ui port: what the core asks of the operator, shown with
// Windows' own windows. Core code never sees Windows; it reaches this class through
// CurrentUi().
//
// Message boxes are Windows' own MessageBox: the style number of the Ui port is the
// platform's, so its buttons (0 OK ... 5 Retry/Cancel), icon (16 critical, 32 question,
// 48 exclamation, 64 information) and default button (0, 256, 512) go to MessageBox as
// they are, and its answer (IDOK 1 ... IDNO 7) is the port's answer. Button styles the
// port does not know (6, 7) show OK, other icon values none, and a default button past
// the last one is the first. The box belongs to the window the operator is in (the active
// window), is titled AppTitle() when the title is empty, is widened to show its whole title
// (a short text would leave it cut; its buttons stay in the middle), and writes the
// buttons' captions in the language of Windows. Windows' rules for closing
// hold: Esc and the close box answer Cancel where there is a Cancel button and OK on a box
// with OK alone; an Abort/Retry/Ignore or Yes/No box must be answered with a button.
//
// Input prompt: InputPrompt (input_prompt.h). Login dialog: frmAcceso (FrmAccesoDialog).
// Lookup windows: the list window (LookupListView) or the tree window (LookupTreeView),
// modal over the window the operator is in. DoEvents: the pending messages of the
// thread's windows are handled (repaints, moves, the close box, the buttons), then it
// returns; a WM_QUIT is left for the loop around it.
#pragma once

#include <string>

#include "platform/ui/ui.h"

namespace vz::win32 {

// Room beside a message box's title for the caption's icon and buttons, pixels at 96 dpi.
constexpr int kTitleBarExtra = 120;

// The MessageBox style bits for a Ui style number.
unsigned MessageBoxStyle(int style);

// The text as the box shows it: CR LF and CR alone become LF.
std::string DisplayText(const std::string& text);

class Win32Ui : public Ui {
 public:
  int MsgBox(const std::string& text, int style, const std::string& title) override;
  std::string InputBox(const std::string& prompt, const std::string& title,
                       const std::string& defaultText) override;
  void AskLogin(LoginData& data) override;
  void DoEvents() override;
  void ShowLookup(LookupWindow& window) override;
};

}  // namespace vz::win32
