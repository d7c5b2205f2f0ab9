/*
 * Connects a dialog-class window to its DialogView object. The object pointer arrives as the
 * creation parameter in WM_INITDIALOG and is stored in the window's DWLP_USER slot. Every later
 * message looks the view up from that slot and goes to OnMessage, apart from WM_DPICHANGED, which
 * is handled here. Destroy clears the slot before destroying the window, so messages sent during
 * destruction find no view and return FALSE for default handling.
 */
#include "dialog_view.h"

namespace vz::win32 {

DialogView::~DialogView() { Destroy(); }

// window_ is cleared first, so a second Destroy, or the destructor after an explicit Destroy,
// returns at once.
void DialogView::Destroy() {
  if (!window_) return;
  HWND window = window_;
  window_ = nullptr;
  SetWindowLongPtrW(window, DWLP_USER, 0);
  DestroyWindow(window);
}

void DialogView::Create(HWND owner, DWORD style, DWORD exStyle, const std::string& caption) {
  CreateDialogWindow(owner, style, exStyle, caption, &DialogView::Proc, reinterpret_cast<LPARAM>(this));
}

void DialogView::SetResult(LRESULT value) {
  if (window_) SetWindowLongPtrW(window_, DWLP_MSGRESULT, value);
}

INT_PTR CALLBACK DialogView::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* view = reinterpret_cast<DialogView*>(lParam);
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    view->window_ = window;
    view->dpi_ = DpiOf(window);
    SetProgramIcon(window, view->dpi_);
    view->OnCreate();
    view->Layout();
    return FALSE;  // the view gives the focus itself
  }
  auto* view = reinterpret_cast<DialogView*>(GetWindowLongPtrW(window, DWLP_USER));
  // Messages that come before WM_INITDIALOG or after Destroy have no view and get default
  // handling.
  if (!view) return FALSE;
  if (message == WM_DPICHANGED) {
    view->dpi_ = LOWORD(wParam);
    const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
    SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    SetProgramIcon(window, view->dpi_);
    view->Layout();
    return TRUE;
  }
  // A notification answers 0 unless the view says otherwise.
  if (message == WM_NOTIFY) SetWindowLongPtrW(window, DWLP_MSGRESULT, 0);
  INT_PTR result = TRUE;
  if (view->OnMessage(message, wParam, lParam, result)) return result;
  return FALSE;
}

}  // namespace vz::win32
