// The Qt implementation of the Ui port: what the core asks of the operator, shown with
// Qt Widgets. Core code never sees Qt; it reaches this class through CurrentUi().
//
// Message boxes: the style number picks buttons, icon and default button (see
// MsgBoxLayoutFor); the buttons carry the Spanish captions of the system's platform and
// stand in its order ("Anular", "Reintentar", "Omitir"; "Sí", "No", "Cancelar"; ...). An
// empty title shows the program's title, and the box is wide enough to show its title
// beside the caption bar's buttons. Line breaks in the text may be CR LF, CR alone
// or LF. Enter presses the default button. Esc and the close box give the box's
// declining answer, NegativeAnswer(style): Cancel where there is a Cancel button, else
// Abort for Abort/Retry/Ignore, No for Yes/No, OK for a box with OK alone. (The
// platform disables the close box of Abort/Retry/Ignore and Yes/No boxes; here closing
// them declines instead.)
//
// Input prompt: a QInputDialog holding the default text; "Aceptar" returns the text as
// typed, "Cancelar", Esc or closing return "".
// Login dialog: frmAcceso (FrmAccesoDialog), modal.
// DoEvents: processes the pending events of the window system (repaints, moves, the
// close box), then returns.
//
// Every button of a message box carries its answer code in the property "vzAnswer", so
// that tests can tell the buttons apart whatever their captions.
#pragma once

#include <QMessageBox>
#include <QString>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

namespace vz::gui {

// What a message-box style number shows.
struct MsgBoxLayout {
  std::vector<int> answers;  // the buttons as answer codes, left to right
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int defaultAnswer = answer::kOk;  // the button Enter presses
  int escapeAnswer = answer::kOk;   // the answer of Esc and of the close box
};

// Buttons 0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No,
// 5 Retry/Cancel (6 and 7, unknown, show OK); icon 16 critical, 32 question,
// 48 warning, 64 information (other values none); default button 0, 256, 512 for the
// first, second, third (one past the last button falls back to the first).
MsgBoxLayout MsgBoxLayoutFor(int style);

// The caption of the button that gives `answer` (1..7); "" for other numbers.
QString ButtonCaption(int answer);

// The text as the box shows it: CR LF and CR alone become LF.
QString DisplayText(const std::string& text);

class QtUi : public Ui {
 public:
  int MsgBox(const std::string& text, int style, const std::string& title) override;
  std::string InputBox(const std::string& prompt, const std::string& title,
                       const std::string& defaultText) override;
  void AskLogin(LoginData& data) override;
  void DoEvents() override;
  // The list or tree lookup window, modally (defined in lookup_windows.cpp).
  void ShowLookup(LookupWindow& window) override;
};

}  // namespace vz::gui
