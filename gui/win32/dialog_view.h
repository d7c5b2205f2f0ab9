// DialogView: a window of the dialog class that a view builds in code (no resource
// template). The view makes its controls in OnCreate, places them and sets their fonts in
// Layout (at Dpi(), in pixels from twips), and handles its messages in OnMessage. When
// Windows moves the window to a monitor of another dpi (WM_DPICHANGED), the window takes
// the size and place Windows suggests, its icon is made again for the new dpi and Layout
// runs again.
#pragma once

#include <string>

#include "win32_base.h"

namespace vz::win32 {

class DialogView {
 public:
  DialogView() = default;
  virtual ~DialogView();
  DialogView(const DialogView&) = delete;
  DialogView& operator=(const DialogView&) = delete;

  HWND Window() const { return window_; }
  UINT Dpi() const { return dpi_; }

 protected:
  // Creates the (hidden) window; OnCreate and Layout run before it returns.
  void Create(HWND owner, DWORD style, DWORD exStyle, const std::string& caption);
  virtual void OnCreate() = 0;
  virtual void Layout() = 0;
  // True when the message was handled; `result` is then what the dialog procedure returns
  // (TRUE, or a brush for WM_CTLCOLOR*). SetResult gives a message its window result
  // (WM_NOTIFY answers).
  virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) = 0;
  void SetResult(LRESULT value);
  // Destroys the window now (the destructor does it otherwise).
  void Destroy();

 private:
  static INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND window_ = nullptr;
  UINT dpi_ = kBaseDpi;
};

}  // namespace vz::win32
