/*
 * Win32 helpers shared by the views: UTF-8 window text, twips and pixels at a dpi, sizing, a
 * dpi-specific font, controls, template-less dialogs, a modal loop, owner finding, centring, the
 * program icon and a panel class. The state they keep is the panel class, registered on the first
 * CreatePanel, the looked-up dialog-dpi function, and icons cached by pixel size.
 * CreateDialogWindow makes a hidden dialog and RunModal shows it and pumps messages, sending them
 * through IsDialogMessageW and DialogMessage before dispatch.
 */
#include "win32_base.h"

#include <cmath>
#include <map>
#include <vector>

namespace vz::win32 {

namespace {

constexpr wchar_t kPanelClass[] = L"velk2zot.Panel";
constexpr int kProgramIconId = 1;

// The forwarding lets the parent's procedure treat the panel's controls as its own, and the brush
// it returns to WM_CTLCOLOR* comes back as SendMessageW's result; returning 1 from WM_ERASEBKGND
// tells Windows the background is done.
LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_HSCROLL:
      return SendMessageW(GetParent(window), message, wParam, lParam);
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(window, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void RegisterPanelClass() {
  // The static's initializer runs once per process; a failed registration is not tried again.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PanelProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kPanelClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
}

// Windows 10 1703 and later scale a dialog and its font by themselves when its dpi
// changes; the views do it for their own controls, so that is turned off. Older systems
// (and Wine) lack the call, and do nothing of the kind either.
void KeepDialogScalingToTheView(HWND dialog) {
  using Fn = BOOL(WINAPI*)(HWND, DIALOG_DPI_CHANGE_BEHAVIORS, DIALOG_DPI_CHANGE_BEHAVIORS);
  // The function is looked up once; it is null where user32 lacks the export, and then the call is
  // skipped.
  static const Fn fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetDialogDpiChangeBehavior")));
  if (fn) fn(dialog, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
}

HICON ProgramIcon(int size) {
  // Icons stay loaded for the whole process, one per size, so the handles given to WM_SETICON stay
  // valid; a failed load is cached as null.
  static std::map<int, HICON> icons;
  auto it = icons.find(size);
  if (it != icons.end()) return it->second;
  auto* icon = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  icons[size] = icon;
  return icon;
}

}  // namespace

std::string TextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return "";
  std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
  // The returned count bounds the conversion, so the terminator is left out.
  const int n = GetWindowTextW(window, buffer.data(), length + 1);
  return ToUtf8(buffer.data(), n);
}

void SetText(HWND window, const std::string& text) {
  // Comparing first spares a WM_SETTEXT and its repaint.
  if (TextOf(window) != text) SetWindowTextW(window, ToWide(text).c_str());
}

// For example, 1440 twips at 120 dpi gives 120, and 22.5 twips at 96 dpi gives 1.5, which rounds
// to 2.
int TwipsToPixels(double twips, UINT dpi) { return static_cast<int>(std::lround(twips * dpi / 1440.0)); }

double PixelsToTwips(double pixels, UINT dpi) { return pixels * 1440.0 / dpi; }

UINT DpiOf(HWND window) {
  const UINT dpi = window ? GetDpiForWindow(window) : 0;
  // GetDpiForWindow gives 0 for a window it cannot use, which is treated like null.
  return dpi ? dpi : kBaseDpi;
}

void Place(HWND window, double left, double top, double width, double height, UINT dpi) {
  MoveWindow(window, TwipsToPixels(left, dpi), TwipsToPixels(top, dpi), TwipsToPixels(width, dpi),
             TwipsToPixels(height, dpi), TRUE);
}

SIZE OuterSize(HWND window, int width, int height, UINT dpi) {
  // The frame as the window has it now (Windows has scaled it to the window's dpi already),
  // else as Windows would draw it at `dpi`.
  RECT outer, client;
  if (GetWindowRect(window, &outer) && GetClientRect(window, &client) && outer.right > outer.left) {
    // The frame is the outer size minus the client size, so client 400×300 with a frame 16 wide
    // and 39 high gives 416×339; a window with no width yet falls through.
    return SIZE{width + (outer.right - outer.left) - client.right, height + (outer.bottom - outer.top) - client.bottom};
  }
  RECT r{0, 0, width, height};
  // The frame is computed as having no menu bar.
  AdjustWindowRectExForDpi(&r, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), dpi);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

void SetClientSize(HWND window, double width, double height, UINT dpi) {
  const SIZE s = OuterSize(window, TwipsToPixels(width, dpi), TwipsToPixels(height, dpi), dpi);
  SetWindowPos(window, nullptr, 0, 0, s.cx, s.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Font::~Font() { Set(nullptr); }

void Font::Set(HFONT font) {
  // The old font is deleted as soon as a new one is set, so controls still using it must get the
  // new handle through SetFont.
  if (font_) DeleteObject(font_);
  font_ = font;
}

void Font::Make(const wchar_t* face, int points, UINT dpi, bool bold) {
  LOGFONTW lf{};
  // A negative height asks for character height, so 9 points at 144 dpi gives -18.
  lf.lfHeight = -MulDiv(points, static_cast<int>(dpi), 72);
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
  Set(CreateFontIndirectW(&lf));
}

void Font::MakeMessageFont(UINT dpi, bool bold) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // The message font comes already scaled to dpi; a zero height or an empty face counts as
  // failure.
  if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi) &&
      metrics.lfMessageFont.lfHeight != 0 && metrics.lfMessageFont.lfFaceName[0] != L'\0') {
    LOGFONTW lf = metrics.lfMessageFont;
    if (bold) lf.lfWeight = FW_BOLD;
    Set(CreateFontIndirectW(&lf));
    return;
  }
  Make(L"MS Shell Dlg 2", 8, dpi, bold);
}

void SetFont(HWND window, HFONT font) { SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); }

HWND Control(HWND parent, const wchar_t* windowClass, const std::string& text, DWORD style, int id, DWORD exStyle) {
  // The control is made zero-sized at the origin, and its id travels in the HMENU parameter, as it
  // does for child windows.
  return CreateWindowExW(exStyle, windowClass, ToWide(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

HWND CreateDialogWindow(HWND owner, DWORD style, DWORD exStyle, const std::string& caption, DLGPROC proc,
                        LPARAM param) {
  // DLGTEMPLATE: style, extended style, no items, position and size (set later by the
  // view), then no menu, the dialog class and the caption.
  std::vector<WORD> t;
  // A DLGTEMPLATE is a run of WORDs, with each DWORD stored low word first.
  auto dword = [&t](DWORD v) {
    t.push_back(LOWORD(v));
    t.push_back(HIWORD(v));
  };
  // Without WS_VISIBLE the dialog stays hidden until RunModal shows it; DS_SETFONT would require
  // font fields after the caption, which this template lacks.
  dword(style & ~static_cast<DWORD>(WS_VISIBLE | DS_SETFONT));
  dword(exStyle);
  // cdit 0 means no controls, the size is a placeholder in dialog units, and menu 0 and class 0
  // mean no menu and the standard dialog class.
  t.insert(t.end(), {0, 0, 0, 100, 100, 0, 0});  // cdit, x, y, cx, cy, menu, class
  for (wchar_t c : ToWide(caption)) t.push_back(static_cast<WORD>(c));
  t.push_back(0);
  HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(t.data()),
                                           owner, proc, param);
  // The dialog procedure has already handled WM_INITDIALOG inside the create call.
  if (dialog) KeepDialogScalingToTheView(dialog);
  return dialog;
}

bool DialogMessage(MSG& msg) {
  // Thread messages have no window.
  if (!msg.hwnd) return false;
  HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  if (!root) return false;
  wchar_t cls[16] = {};
  GetClassNameW(root, cls, 16);
  // #32770 is Windows' dialog class, so ordinary top-level windows keep their keys.
  if (lstrcmpW(cls, L"#32770") != 0) return false;
  return IsDialogMessageW(root, &msg) != FALSE;
}

void FocusControl(HWND dialog, HWND control) {
  // A TRUE lParam makes wParam a window handle rather than a direction flag.
  SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

void RunModal(HWND dialog, HWND owner, HWND focus, const std::function<bool()>& done,
              const std::function<bool(MSG&)>& preview) {
  // Only an owner that was enabled is disabled, so one already disabled by an outer modal loop
  // stays disabled afterwards.
  const bool disableOwner = owner && IsWindowEnabled(owner);
  if (disableOwner) EnableWindow(owner, FALSE);
  ShowWindow(dialog, SW_SHOW);
  SetForegroundWindow(dialog);
  if (focus) FocusControl(dialog, focus);
  MSG msg;
  while (!done()) {
    // GetMessageW returns 0 for WM_QUIT and -1 on error.
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got < 0) break;
    if (preview && preview(msg)) continue;
    // The modal dialog gets the first chance, then the dialog holding the message's window; only
    // messages neither takes are dispatched.
    if (!IsDialogMessageW(dialog, &msg) && !DialogMessage(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // The owner is enabled before the dialog goes, so that Windows activates it again.
  if (disableOwner) EnableWindow(owner, TRUE);
  // The dialog is hidden, not destroyed; it stays the caller's.
  ShowWindow(dialog, SW_HIDE);
  if (owner && IsWindowVisible(owner)) SetActiveWindow(owner);
}

HWND CurrentOwner() {
  HWND active = GetActiveWindow();
  if (active && IsWindowVisible(active) && IsWindowEnabled(active)) return active;
  // Not active (another program is): the topmost visible and enabled window of this thread.
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM p) {
        // Hidden, disabled and non-activating windows and tooltips cannot own.
        if (!IsWindowVisible(w) || !IsWindowEnabled(w) || (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) {
          return TRUE;
        }
        wchar_t cls[32] = {};
        GetClassNameW(w, cls, 32);
        if (lstrcmpW(cls, TOOLTIPS_CLASSW) == 0) return TRUE;
        *reinterpret_cast<HWND*>(p) = w;
        // Returning FALSE ends the enumeration at the first window that fits.
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

void Centre(HWND window, HWND owner) {
  RECT area{};
  if (owner && IsWindowVisible(owner)) {
    GetWindowRect(owner, &area);
  } else {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(owner ? owner : window, MONITOR_DEFAULTTOPRIMARY), &info);
    area = info.rcWork;
  }
  RECT r;
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // These are integer halves of the leftover space; when the window is larger than the area, the
  // value is negative and the window overhangs equally on each side.
  SetWindowPos(window, nullptr, area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2,
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetProgramIcon(HWND window, UINT dpi) {
  // The system metrics at dpi give the pixel sizes that LoadImageW asks the resource for.
  if (HICON big = ProgramIcon(GetSystemMetricsForDpi(SM_CXICON, dpi))) {
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  }
  if (HICON little = ProgramIcon(GetSystemMetricsForDpi(SM_CXSMICON, dpi))) {
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(little));
  }
}

HWND CreatePanel(HWND parent, int id) {
  RegisterPanelClass();
  // WS_EX_CONTROLPARENT lets the dialog manager walk into the panel's children; WS_CLIPCHILDREN
  // keeps the background fill off the controls.
  return CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0,
                         parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

int ShiftState() {
  int s = 0;
  // A negative value, the high bit, means the key was down when the current message was sent.
  if (GetKeyState(VK_SHIFT) < 0) s |= 1;
  if (GetKeyState(VK_CONTROL) < 0) s |= 2;
  if (GetKeyState(VK_MENU) < 0) s |= 4;
  return s;
}

}  // namespace vz::win32
