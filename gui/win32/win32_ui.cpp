/*
 * Shows the Ui port's dialogs with Windows' own windows. MsgBox maps the style number to
 * MessageBox bits (MessageBoxStyle) and the text to the box's line breaks (DisplayText). It then
 * runs MessageBoxW inside a TitleFitter, whose per-thread hook widens the box to its title once
 * the box has handled WM_INITDIALOG. The answer is checked against the buttons shown. Input, login
 * and lookup requests each go to a dialog owned by CurrentOwner(), and DoEvents pumps the thread's
 * pending messages.
 */
#include "win32_ui.h"

#include <algorithm>
#include <vector>

#include "frm_acceso_dialog.h"
#include "input_prompt.h"
#include "lookup/lib_frm_cons3.h"
#include "lookup/lib_frm_cons3_tree.h"
#include "lookup_list_view.h"
#include "lookup_tree_view.h"
#include "win32_base.h"

namespace vz::win32 {

// The button style fills the low bits, the icon is OR'ed in only when it is one of the four known,
// and the default button's index is shifted into bits 8 and up. Example: Yes/No (4) with default
// index 2 gives kCount[4] = 2; 2 < 2 fails, so the first button stays the default.
unsigned MessageBoxStyle(int s) {
  // How many buttons each button style shows: OK; OK, Cancel; Abort, Retry, Ignore; ...
  static constexpr int kCount[] = {1, 2, 3, 3, 2, 2};
  const int buttons = style::Buttons(s) <= style::kRetryCancel ? style::Buttons(s) : style::kOkOnly;
  unsigned out = static_cast<unsigned>(buttons);
  const int icon = style::Icon(s);
  if (icon == style::kCritical || icon == style::kQuestion || icon == style::kExclamation ||
      icon == style::kInformation) {
    out |= static_cast<unsigned>(icon);
  }
  // A default past the last button is the first.
  const int def = style::DefaultButton(s);
  if (def < kCount[buttons]) out |= static_cast<unsigned>(def) << 8;
  return out;
}

// Each CR becomes LF and an LF right after it is skipped, so a CR LF b CR c becomes a LF b LF c; a
// lone LF is kept.
std::string DisplayText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

namespace {

// Widens a message box that is narrower than its title needs (the title, the caption's
// icon and buttons, margins), its buttons kept in the middle: a short text under a long
// title would leave the title cut.
void FitTitle(HWND box) {
  const UINT dpi = DpiOf(box);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  Font caption;
  if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi) &&
      metrics.lfCaptionFont.lfHeight != 0) {
    caption.Make(metrics.lfCaptionFont.lfFaceName, 9, dpi, true);
  } else {
    caption.MakeMessageFont(dpi, true);
  }
  const std::wstring title = ToWide(TextOf(box));
  HDC dc = GetDC(box);
  HGDIOBJ old = SelectObject(dc, caption.Get());
  SIZE text{};
  GetTextExtentPoint32W(dc, title.c_str(), static_cast<int>(title.size()), &text);
  SelectObject(dc, old);
  ReleaseDC(box, dc);
  RECT r;
  GetWindowRect(box, &r);
  // The extra room scales with dpi: 120 pixels at 96 dpi is 180 at 144 dpi.
  const int need = text.cx + MulDiv(kTitleBarExtra, static_cast<int>(dpi), 96);
  const int grow = need - (r.right - r.left);
  if (grow <= 0) return;
  // The width grows by grow while the left edge moves left by half of it, so the box keeps its
  // centre.
  SetWindowPos(box, nullptr, r.left - grow / 2, r.top, need, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[16] = {};
    GetClassNameW(child, cls, 16);
    if (lstrcmpiW(cls, L"Button") != 0) continue;
    RECT b;
    GetWindowRect(child, &b);
    // GetWindowRect gives screen coordinates; mapped to the box's client area, they become
    // positions the box's move leaves unchanged, and each button is then shifted right by half the
    // growth.
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&b), 2);
    SetWindowPos(child, nullptr, b.left + grow / 2, b.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// While MessageBoxW runs: the box fitted to its title once it has laid itself out (after
// its WM_INITDIALOG).
class TitleFitter {
 public:
  // Fitters nest per thread: each remembers the active one and restores it when destroyed. When
  // the hook cannot be set, hook_ is null and the box keeps its width.
  TitleFitter()
      : previous_(active_),
        hook_(SetWindowsHookExW(WH_CALLWNDPROCRET, &TitleFitter::Hook, nullptr, GetCurrentThreadId())) {
    active_ = this;
  }
  ~TitleFitter() {
    if (hook_) UnhookWindowsHookEx(hook_);
    active_ = previous_;
  }
  TitleFitter(const TitleFitter&) = delete;
  TitleFitter& operator=(const TitleFitter&) = delete;

 private:
  // WH_CALLWNDPROCRET runs after the window procedure has returned, so the dialog has already laid
  // itself out. Only the first window of the dialog class #32770 is fitted, and the call is always
  // passed on.
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_INITDIALOG && active_ && !active_->done_) {
      HWND box = call->hwnd;
      wchar_t cls[16] = {};
      GetClassNameW(box, cls, 16);
      if (lstrcmpW(cls, L"#32770") == 0) {
        active_->done_ = true;
        FitTitle(box);
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static thread_local TitleFitter* active_;
  TitleFitter* previous_;
  HHOOK hook_;
  bool done_ = false;
};

thread_local TitleFitter* TitleFitter::active_ = nullptr;

}  // namespace

int Win32Ui::MsgBox(const std::string& text, int style, const std::string& title) {
  const unsigned shown = MessageBoxStyle(style);
  int answer = 0;
  {
    // The fitter's scope ends with the box, so its hook is gone before the answer is checked.
    TitleFitter fitter;
    answer = MessageBoxW(CurrentOwner(), ToWide(DisplayText(text)).c_str(), ToWide(ResolveTitle(title)).c_str(), shown);
  }
  // An answer that is none of the box's buttons (the close box of a box with OK alone
  // answers Cancel on some systems) is the box's declining one.
  static const std::vector<int> kAnswers[] = {{answer::kOk},
                                              {answer::kOk, answer::kCancel},
                                              {answer::kAbort, answer::kRetry, answer::kIgnore},
                                              {answer::kYes, answer::kNo, answer::kCancel},
                                              {answer::kYes, answer::kNo},
                                              {answer::kRetry, answer::kCancel}};
  // MessageBoxW answers 0 when it fails; no list holds 0, so that answer too becomes the declining
  // one.
  const std::vector<int>& valid = kAnswers[shown & MB_TYPEMASK];
  return std::find(valid.begin(), valid.end(), answer) != valid.end() ? answer : NegativeAnswer(static_cast<int>(shown));
}

std::string Win32Ui::InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText) {
  InputPrompt dialog(CurrentOwner(), DisplayText(prompt), ResolveTitle(title), defaultText);
  return dialog.Run();
}

void Win32Ui::AskLogin(LoginData& data) {
  FrmAccesoDialog dialog(CurrentOwner());
  dialog.Fill(data);
  dialog.Run();
  data = dialog.Result();
}

void Win32Ui::DoEvents() {
  MSG msg;
  // WM_QUIT is posted again so the loop around DoEvents still sees it; messages that DialogMessage
  // takes are not translated or dispatched again.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (!DialogMessage(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

void Win32Ui::ShowLookup(LookupWindow& window) {
  if (auto* list = dynamic_cast<Lib_FrmCons3*>(&window)) {
    ShowListLookup(*list, CurrentOwner());
  } else if (auto* tree = dynamic_cast<Lib_FrmCons3Tree*>(&window)) {
    ShowTreeLookup(*tree, CurrentOwner());
  } else {
    // A window of neither lookup type is loaded and, unless hidden, asked to close at once.
    window.Form_Load();
    if (!window.Hidden()) window.Form_QueryClose();
  }
}

}  // namespace vz::win32
