/*
 * Implements a modal prompt that collects one line of text. OnCreate builds the controls, Layout
 * sizes them in twips for the current dpi, and OnMessage records the outcome and sets done_. Run
 * centres the window, pumps messages until done_ is set, and then returns result_.
 */
#include "input_prompt.h"

namespace vz::win32 {

InputPrompt::InputPrompt(HWND owner, std::string prompt, const std::string& title, std::string defaultText)
    : owner_(owner), prompt_(std::move(prompt)), defaultText_(std::move(defaultText)) {
  Create(owner, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_DLGMODALFRAME, title);
}

void InputPrompt::OnCreate() {
  Prompt = Control(Window(), WC_STATICW, prompt_, SS_LEFT | SS_NOPREFIX, -1);
  Aceptar = Control(Window(), WC_BUTTONW, "Aceptar", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK);
  Cancelar = Control(Window(), WC_BUTTONW, "Cancelar", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL);
  Text = Control(Window(), WC_EDITW, defaultText_, ES_AUTOHSCROLL | WS_TABSTOP, 100, WS_EX_CLIENTEDGE);
  // Tab order: the text box first, then the buttons.
  SetWindowPos(Text, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SendMessageW(Window(), DM_SETDEFID, IDOK, 0);
}

void InputPrompt::Layout() {
  const UINT dpi = Dpi();
  SetClientSize(Window(), kClientWidth, kClientHeight, dpi);
  font_.MakeMessageFont(dpi);
  Place(Prompt, 120, 120, 4560, 1230, dpi);
  Place(Aceptar, 4830, 120, 1290, 375, dpi);
  Place(Cancelar, 4830, 555, 1290, 375, dpi);
  Place(Text, 120, 1530, 6000, 345, dpi);
  for (HWND w : {Prompt, Aceptar, Cancelar, Text}) SetFont(w, font_.Get());
}

bool InputPrompt::OnMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR& result) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // Enter reaches here as IDOK through the default button and Esc as IDCANCEL; only an
        // accept reads the box, so a cancel yields an empty string.
        accepted_ = LOWORD(wParam) == IDOK;
        result_ = accepted_ ? TextOf(Text) : std::string();
        done_ = true;
        result = TRUE;
        return true;
      }
      return false;
    // The close box counts as a cancel.
    case WM_CLOSE:
      accepted_ = false;
      result_.clear();
      done_ = true;
      result = TRUE;
      return true;
    default:
      return false;
  }
}

// Returns whatever the message that ended the loop stored in result_.
std::string InputPrompt::Run() {
  Centre(Window(), owner_);
  RunModal(Window(), owner_, Text, [this] { return done_; });
  return result_;
}

}  // namespace vz::win32
