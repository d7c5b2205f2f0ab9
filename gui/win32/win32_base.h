// What every Win32 view stands on: UTF-8 inside and UTF-16 at the Windows calls, twips
// to pixels at a window's dpi, fonts made for a dpi, dialog windows without a resource
// template, the modal loop, the program's icon and the panel that holds controls.
//
// Geometry: the windows are designed in twips (1440 to the inch) and shown in pixels of
// the monitor they are on. A pixel is 15 twips at 96 dpi, 12 at 120, 10 at 144; values
// round to the nearest pixel (halves away from zero). Every window lays itself out again
// when Windows tells it that its dpi changed (WM_DPICHANGED: the program is per-monitor
// dpi aware through its manifest).
//
// Dialog windows are of Windows' dialog class, so the dialog manager gives them Tab and
// Shift+Tab through the controls, Alt and a label's underlined letter, Enter on the
// focused button or else the default one, and Esc as IDCANCEL.
#pragma once

#include "platform/basic/windows_text.h"

#include <commctrl.h>
#include <shellapi.h>

#include <functional>
#include <string>

namespace vz::win32 {

using os::ToUtf8;
using os::ToWide;

// A control's text as UTF-8; SetText changes it only when it differs (no repaint else).
std::string TextOf(HWND window);
void SetText(HWND window, const std::string& text);

constexpr UINT kBaseDpi = 96;
int TwipsToPixels(double twips, UINT dpi);
double PixelsToTwips(double pixels, UINT dpi);
// The window's dpi (its monitor's); 96 when Windows does not tell.
UINT DpiOf(HWND window);

// Moves a child window to a rectangle given in twips of its parent's client area.
void Place(HWND window, double left, double top, double width, double height, UINT dpi);
// Sizes a top-level window so that its client area is width x height twips.
void SetClientSize(HWND window, double width, double height, UINT dpi);
// The outer size of a window whose client area is width x height pixels.
SIZE OuterSize(HWND window, int width, int height, UINT dpi);

// A font owned by its window, made again for every dpi.
class Font {
 public:
  Font() = default;
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // `points` in typographic points at `dpi`.
  void Make(const wchar_t* face, int points, UINT dpi, bool bold = false);
  // The system's message font (what Windows' own dialogs write with) at `dpi`.
  void MakeMessageFont(UINT dpi, bool bold = false);
  HFONT Get() const { return font_; }

 private:
  void Set(HFONT font);
  HFONT font_ = nullptr;
};

void SetFont(HWND window, HFONT font);

// A child control of `parent` (hidden geometry; Place() it). `text` is UTF-8.
HWND Control(HWND parent, const wchar_t* windowClass, const std::string& text, DWORD style, int id,
             DWORD exStyle = 0);

// Creates a window of the dialog class, hidden, without controls: `proc` handles its
// messages and gets `param` with WM_INITDIALOG, where the view makes its controls.
// Windows' own scaling of dialogs is turned off: the views lay themselves out per dpi.
HWND CreateDialogWindow(HWND owner, DWORD style, DWORD exStyle, const std::string& caption, DLGPROC proc,
                        LPARAM param);

// The dialog-class window `dialog` shown modally over `owner` (disabled meanwhile; may be
// null), with the focus on `focus` (when not null), until done() holds. Every message goes first to `preview` (which returns true when
// it took the message), then to the dialog manager, else to its window. A WM_QUIT ends the
// loop and is posted again for the loop around it. The dialog is hidden at the end and the
// owner made active again.
void RunModal(HWND dialog, HWND owner, HWND focus, const std::function<bool()>& done,
              const std::function<bool(MSG&)>& preview = {});

// Gives the focus to a control of a dialog as the dialog manager does (Tab would): the
// default button follows.
void FocusControl(HWND dialog, HWND control);

// Hands a message to the dialog manager of the dialog-class window it belongs to; false
// when it did not take it (the caller then translates and dispatches it).
bool DialogMessage(MSG& msg);

// The window a new modal window or message box belongs to: the active window of this
// thread when it is visible and enabled, else the topmost visible and enabled window of
// this thread, else none.
HWND CurrentOwner();

// Centres `window` over `owner`, or on the work area of the monitor when there is none.
void Centre(HWND window, HWND owner);

// The program's icon (resource 1 of the executable) as the window's big and small icons,
// at the window's dpi.
void SetProgramIcon(HWND window, UINT dpi);

// A child window that only holds controls: it passes their notifications (WM_COMMAND,
// WM_NOTIFY, WM_CTLCOLOR*, WM_HSCROLL) to its parent and paints the dialog's background.
// The dialog manager takes it as part of the dialog (Tab goes through its controls).
HWND CreatePanel(HWND parent, int id);

// The shift state of the keyboard now: 1 Shift, 2 Ctrl, 4 Alt.
int ShiftState();

}  // namespace vz::win32
