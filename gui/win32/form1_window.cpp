/*
 * Builds the main window's controls in code and lays them out in twips scaled to the monitor's
 * dpi. It keeps them in step with the Form1 presenter and the RunProgress object, which get this
 * window as their view on construction and lose it on destruction. The button runs the presenter's
 * Command1_Click under RunAtTopLevel, with progress_ as the observer. RunProgressChanged redraws
 * the bars, counts, time left and summary, throttled during a run. Two subclass procedures draw
 * over stock controls: the bars paint their text through an off-screen bitmap, and the summary
 * paints a grey placeholder while it is empty.
 */
#include "form1_window.h"

#include <algorithm>

#include "app/window_program.h"
#include "platform/ui/ui.h"

namespace vz::win32 {

namespace {

// The design's window is 3195 twips high; the run is shown below it.
constexpr double kRunTop = 3240;
// Drawn by SummaryProc only while the summary box has no text.
constexpr wchar_t kPlaceholder[] = L"Resumen de la \u00faltima ejecuci\u00f3n";

HFONT FontOf(HWND window) { return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)); }

// The progress bar writes its window text ("3 de 10") in its middle: the bar paints itself
// into a bitmap (kept from one paint to the next, as a bar repaints after every row),
// the text goes over it, the bitmap to the screen.
struct BarPicture {
  // Borrowed from the window's font_ (set in OnCreate); BarProc uses it only when the bar has
  // text.
  const Font* font = nullptr;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  // The bitmap the memory DC came with; it is selected back before the bitmap is deleted.
  HGDIOBJ original = nullptr;
  SIZE size{};

  ~BarPicture() { Release(); }
  // The bitmap is deselected before DeleteObject, and dc is cleared so that repeated calls do
  // nothing.
  void Release() {
    if (!dc) return;
    SelectObject(dc, original);
    DeleteObject(bitmap);
    DeleteDC(dc);
    dc = nullptr;
  }
  // Reuses the bitmap while the size is unchanged and rebuilds it on a resize. The stored size is
  // the requested one, so a zero-size bar still gets a 1×1 bitmap and is reused on the next paint.
  HDC For(HDC screen, SIZE want) {
    if (dc && want.cx == size.cx && want.cy == size.cy) return dc;
    Release();
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, std::max<LONG>(want.cx, 1), std::max<LONG>(want.cy, 1));
    original = SelectObject(dc, bitmap);
    size = want;
    return dc;
  }
};

// data is the BarPicture passed to SetWindowSubclass. It lives as long as the subclass and is
// deleted on WM_NCDESTROY.
LRESULT CALLBACK BarProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* picture = reinterpret_cast<BarPicture*>(data);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT r;
      GetClientRect(w, &r);
      HDC mem = picture->For(dc, SIZE{r.right, r.bottom});
      // The background is filled first, so parts the bar does not draw never show the previous
      // frame kept in the bitmap.
      FillRect(mem, &r, GetSysColorBrush(COLOR_BTNFACE));
      // The stock bar draws itself into the memory DC instead of the screen, so the text can go on
      // top before one copy to the screen, without flicker.
      DefSubclassProc(w, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT | PRF_ERASEBKGND);
      const std::wstring text = ToWide(TextOf(w));
      if (!text.empty()) {
        HGDIOBJ oldFont = SelectObject(mem, picture->font->Get());
        SetBkMode(mem, TRANSPARENT);
        SetTextColor(mem, GetSysColor(COLOR_WINDOWTEXT));
        DrawTextW(mem, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(mem, oldFont);
      }
      BitBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, SRCCOPY);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(w, BarProc, 1);
      delete picture;
      return DefSubclassProc(w, message, wParam, lParam);
    // Only this procedure draws the text, so a new text needs a repaint. FALSE skips erasing,
    // since the paint covers the whole client area.
    case WM_SETTEXT: {
      const LRESULT done = DefSubclassProc(w, message, wParam, lParam);
      InvalidateRect(w, nullptr, FALSE);
      return done;
    }
    default:
      return DefSubclassProc(w, message, wParam, lParam);
  }
}

// The summary box reads its placeholder, in grey, while it is empty.
LRESULT CALLBACK SummaryProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  // The edit paints normally first, and the placeholder is then drawn over it through a fresh DC.
  const LRESULT done = DefSubclassProc(w, message, wParam, lParam);
  if (message == WM_PAINT && GetWindowTextLengthW(w) == 0) {
    HDC dc = GetDC(w);
    RECT r;
    // EM_GETRECT gives the formatting rectangle, so the placeholder starts where typed text would.
    SendMessageW(w, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    HGDIOBJ oldFont = SelectObject(dc, FontOf(w));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, kPlaceholder, -1, &r, DT_LEFT | DT_TOP | DT_NOPREFIX | DT_WORDBREAK);
    SelectObject(dc, oldFont);
    ReleaseDC(w, dc);
  }
  return done;
}

// Sets a bar when it changes (a bar repaints at once). A themed bar moves slowly up to a
// higher position but jumps down to a lower one: the full bar is reached from above, so
// that the end of a run shows at once.
void SetBar(HWND bar, int maximum, int value) {
  // With FALSE, PBM_GETRANGE returns the high limit of the range.
  const auto shownMaximum = static_cast<int>(SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
  const auto shown = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
  // Nothing changes, so nothing is sent, which avoids a repaint.
  if (shownMaximum == maximum && shown == value) return;
  // Example: maximum 10, value 10, shown 7. The range goes to 11 and the position to 11, then back
  // to 10. The last move is a step down, which the themed bar draws at once, and then the range
  // goes back to 10.
  if (value >= maximum && value > shown) {
    SendMessageW(bar, PBM_SETRANGE32, 0, maximum + 1);
    SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(value + 1), 0);
    SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(value), 0);
    SendMessageW(bar, PBM_SETRANGE32, 0, maximum);
    return;
  }
  // Each message repaints the bar, so the range is sent only when it differs.
  if (shownMaximum != maximum) SendMessageW(bar, PBM_SETRANGE32, 0, maximum);
  SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(value), 0);
}

}  // namespace

Form1Window::Form1Window(Form1& presenter, EndProgram endProgram)
    : presenter_(presenter), endProgram_(std::move(endProgram)) {
  if (!endProgram_) endProgram_ = [](int code) { PostQuitMessage(code); };
  // ShellExecuteW reports success with a value greater than 32.
  openFile_ = [this](const std::string& path) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(Window(), L"open", ToWide(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
  };
  // Create runs OnCreate and Layout, so the controls exist before the presenter and progress can
  // call back.
  Create(nullptr, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, WS_EX_APPWINDOW | WS_EX_CONTROLPARENT, Form1::kCaption);
  presenter_.SetView(this);
  progress_.SetView(this);
  // Fills the controls with the current state. When no run is under way, the throttle does not
  // apply.
  RunProgressChanged();
}

// Detaches both views, so no callback reaches a window being destroyed.
Form1Window::~Form1Window() {
  presenter_.SetView(nullptr);
  progress_.SetView(nullptr);
}

void Form1Window::OnCreate() {
  HWND w = Window();
  Command1 = Control(w, WC_BUTTONW, Form1::kCommand1Caption, BS_PUSHBUTTON | WS_TABSTOP, kCommand1Id);
  Label1 = Control(w, WC_STATICW, presenter_.Label1(), SS_LEFT | SS_NOPREFIX, -1);
  EnableWindow(Command1, presenter_.Command1Enabled());
  // One row of widgets for each of the two tables, in this order; RunProgressChanged fills them by
  // index.
  for (const char* caption : {"Clientes", "Proveedores"}) {
    TableWidgets t;
    t.caption = Control(w, WC_STATICW, caption, SS_LEFT | SS_NOPREFIX, -1);
    t.bar = Control(w, PROGRESS_CLASSW, "", PBS_SMOOTH, -1);
    // The picture is owned by the bar's subclass and freed in BarProc on WM_NCDESTROY.
    auto* picture = new BarPicture;
    picture->font = &font_;
    SetWindowSubclass(t.bar, BarProc, 1, reinterpret_cast<DWORD_PTR>(picture));
    t.counts = Control(w, WC_STATICW, "", SS_LEFT | SS_NOPREFIX, -1);
    Tables.push_back(t);
  }
  TimeLeft = Control(w, WC_STATICW, "", SS_LEFT | SS_NOPREFIX, -1);
  Summary = Control(w, WC_EDITW, "", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP, -1,
                    WS_EX_CLIENTEDGE);
  SetWindowSubclass(Summary, SummaryProc, 1, 0);
  OpenReport = Control(w, WC_BUTTONW, "Abrir el informe", BS_PUSHBUTTON | WS_TABSTOP, kOpenReportId);
  OpenChanges = Control(w, WC_BUTTONW, "Abrir los cambios", BS_PUSHBUTTON | WS_TABSTOP, kOpenChangesId);

  toolTip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, w, nullptr, GetModuleHandleW(nullptr), nullptr);
  for (HWND button : {OpenReport, OpenChanges}) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // uId is the button's handle, and TTF_SUBCLASS lets the tip follow the mouse itself. The text
    // stays empty until SetToolTip runs after a run.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = w;
    tool.uId = reinterpret_cast<UINT_PTR>(button);
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void Form1Window::SetToolTip(HWND control, const std::string& text) {
  const std::wstring wide = ToWide(text);
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = Window();
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = const_cast<wchar_t*>(wide.c_str());
  SendMessageW(toolTip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// Runs at creation and on every dpi change. The font is made again at the new dpi before it is set
// on the controls.
void Form1Window::Layout() {
  const UINT dpi = Dpi();
  SetClientSize(Window(), kClientWidth, kClientHeight, dpi);
  font_.Make(L"Microsoft Sans Serif", 8, dpi);
  Place(Command1, 30, 45, 4590, 555, dpi);
  Place(Label1, 165, 1710, 4485, 1395, dpi);
  // Each table row takes 810 twips. With two tables, top goes 3240 → 4050 → 4860, the summary
  // starts at 5160, and the buttons span 7335–7710, inside the 7965-twip client area.
  double top = kRunTop;
  for (TableWidgets& t : Tables) {
    Place(t.caption, 165, top, 1200, 285, dpi);
    Place(t.bar, 1365, top, 3165, 285, dpi);
    Place(t.counts, 165, top + 315, 4365, 465, dpi);
    top += 810;
  }
  Place(TimeLeft, 165, top, 4365, 255, dpi);
  Place(Summary, 165, top + 300, 4365, 2100, dpi);
  Place(OpenReport, 165, top + 2475, 1800, 375, dpi);
  Place(OpenChanges, 2055, top + 2475, 1800, 375, dpi);
  for (HWND c : {Command1, Label1, TimeLeft, Summary, OpenReport, OpenChanges}) SetFont(c, font_.Get());
  for (TableWidgets& t : Tables) {
    for (HWND c : {t.caption, t.bar, t.counts}) SetFont(c, font_.Get());
  }
  SendMessageW(toolTip_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
  // The number of visible lines depends on the new font's height.
  FitSummaryScrollBar();
}

// RunAtTopLevel returns a code only when the program must end; that code becomes ExitCode().
bool Form1Window::Load() {
  const std::optional<int> end = RunAtTopLevel([this] { presenter_.Form_Load(); });
  if (end) exitCode_ = *end;
  return !end;
}

void Form1Window::Show() {
  ShowWindow(Window(), SW_SHOW);
  SetForegroundWindow(Window());
  FocusControl(Window(), Command1);
}

void Form1Window::Label1Changed(const std::string& caption) { SetText(Label1, caption); }

void Form1Window::Command1EnabledChanged(bool enabled) { EnableWindow(Command1, enabled); }

void Form1Window::RunProgressChanged() {
  const std::vector<TableProgress>& tables = progress_.Tables();
  // During a run the figures are shown at most every refreshInterval_; a table's end and
  // the run's end are always shown.
  const auto now = std::chrono::steady_clock::now();
  const auto ended = std::count_if(tables.begin(), tables.end(), [](const TableProgress& t) { return t.ended; });
  // Updates are skipped only while a run is going, no further table has ended, and the interval
  // has not passed. shownEnded_ starts at -1, so the first call never matches.
  if (progress_.Running() && ended == shownEnded_ && now - shownAt_ < refreshInterval_) return;
  shownAt_ = now;
  shownEnded_ = ended;
  for (std::size_t i = 0; i < Tables.size(); ++i) {
    TableWidgets& w = Tables[i];
    // Widget rows beyond the reported tables are cleared to an empty bar.
    if (i >= tables.size()) {
      SetText(w.bar, "");
      SetBar(w.bar, 1, 0);
      SetText(w.counts, "");
      continue;
    }
    const TableProgress& t = tables[i];
    const long done = t.counts.leidos;
    // A table without a total (its count failed) fills when it ends.
    const long total = t.total ? *t.total : (t.ended ? done : done + 1);
    const long maximum = std::max(total, 1L);
    // The text first: the bar paints it with its new position, once.
    SetText(w.bar, t.total ? std::to_string(done) + " de " + std::to_string(*t.total) : std::to_string(done));
    // min keeps a count that has passed its total at a full bar.
    SetBar(w.bar, static_cast<int>(maximum), static_cast<int>(total == 0 && t.ended ? 1 : std::min(done, maximum)));
    SetText(w.counts, RunProgress::CountsText(t.counts));
  }
  SetText(TimeLeft, progress_.TimeLeftText());
  // The box shows Windows' line ends.
  std::string summary;
  for (char c : progress_.Summary()) {
    if (c == '\n') summary += '\r';
    summary += c;
  }
  SetText(Summary, summary);
  FitSummaryScrollBar();
  // Tool tips are updated only after a run, when the report and change paths are final.
  if (progress_.Running()) {
    EnableWindow(OpenReport, FALSE);
    EnableWindow(OpenChanges, FALSE);
  } else {
    EnableWindow(OpenReport, progress_.ReportAvailable());
    SetToolTip(OpenReport, RunProgress::ReportPath());
    EnableWindow(OpenChanges, progress_.ChangesAvailable());
    SetToolTip(OpenChanges, RunProgress::ChangesPath());
  }
}

bool Form1Window::OnMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR& result) {
  result = TRUE;
  switch (message) {
    case WM_COMMAND:
      // Only clicks are handled; other notifications get default handling.
      if (HIWORD(wParam) != BN_CLICKED) return false;
      if (LOWORD(wParam) == kCommand1Id) {
        Command1Clicked();
        return true;
      }
      if (LOWORD(wParam) == kOpenReportId) {
        OpenClicked(RunProgress::ReportPath(), "el informe");
        return true;
      }
      if (LOWORD(wParam) == kOpenChangesId) {
        OpenClicked(RunProgress::ChangesPath(), "el archivo de cambios");
        return true;
      }
      return true;  // Enter and Esc elsewhere in the window do nothing
    // Returning true keeps the default procedure from acting on the close. During a run the window
    // only hides, and Command1Clicked ends the program once the presenter has stopped.
    case WM_CLOSE:
      if (presenter_.Running()) {
        presenter_.RequestClose();
        ShowWindow(Window(), SW_HIDE);
      } else {
        End(0);
      }
      return true;
    default:
      return false;
  }
}

// Example: a formatting rectangle 130 pixels high with a 13-pixel font shows 10 lines, so an 11th
// line brings the bar. An empty box never shows it, even though EM_GETLINECOUNT returns 1 for
// empty text.
void Form1Window::FitSummaryScrollBar() {
  HDC dc = GetDC(Summary);
  HGDIOBJ old = SelectObject(dc, font_.Get());
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(Summary, dc);
  RECT r{};
  SendMessageW(Summary, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  const LRESULT lines = SendMessageW(Summary, EM_GETLINECOUNT, 0, 0);
  const LONG visible = metrics.tmHeight > 0 ? (r.bottom - r.top) / metrics.tmHeight : lines;
  ShowScrollBar(Summary, SB_VERT, GetWindowTextLengthW(Summary) > 0 && lines > visible);
}

void Form1Window::OpenClicked(const std::string& path, const std::string& que) {
  if (!openFile_(path)) {
    MsgBox("No se pudo abrir " + que + " \"" + path + "\": no hay un programa para abrirlo.",
           style::kOkOnly + style::kExclamation, "");
  }
}

// The run yields to Windows after each row, so a click can arrive while a run is under way; the
// check ignores it.
void Form1Window::Command1Clicked() {
  if (presenter_.Running()) return;
  // The observer is attached only for the run and cleared before progress_.End records how the run
  // stopped.
  presenter_.SetObserver(&progress_);
  const std::optional<int> end = RunAtTopLevel([this] { presenter_.Command1_Click(); });
  presenter_.SetObserver(nullptr);
  progress_.End(presenter_.StopReason());
  if (end) {
    End(*end);
    return;
  }
  // Stopped after a close request during the run, so the program ends with code 0.
  if (presenter_.Stopped()) End(0);
}

void Form1Window::End(int code) {
  // Stored before endProgram_ runs, so ExitCode() reads it even if endProgram_ does not return.
  exitCode_ = code;
  ShowWindow(Window(), SW_HIDE);
  endProgram_(code);
}

}  // namespace vz::win32
