// The input prompt: a small modal dialog with the caller's title, the prompt (its line
// breaks kept), a text box holding the default text (selected, so that typing replaces
// it), "Aceptar" (default button: Enter) and "Cancelar" (Esc, and the close box).
// Run() returns the text as typed when the operator confirms (the default when nothing
// was typed) and "" when the operator cancels. Centred over its owner, or on the screen.
//
// Layout in twips: client area 6240 x 2040; the prompt at the top left (word wrap),
// the buttons on the right, the text box across the bottom.
#pragma once

#include <string>

#include "dialog_view.h"

namespace vz::win32 {

class InputPrompt : public DialogView {
 public:
  static constexpr double kClientWidth = 6240;
  static constexpr double kClientHeight = 2040;

  InputPrompt(HWND owner, std::string prompt, const std::string& title, std::string defaultText);

  std::string Run();

  HWND Prompt = nullptr;
  HWND Text = nullptr;
  HWND Aceptar = nullptr;
  HWND Cancelar = nullptr;

 protected:
  void OnCreate() override;
  void Layout() override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

 private:
  HWND owner_;
  std::string prompt_;
  std::string defaultText_;
  Font font_;
  bool done_ = false;
  bool accepted_ = false;
  std::string result_;
};

}  // namespace vz::win32
