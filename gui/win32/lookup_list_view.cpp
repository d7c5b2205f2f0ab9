/*
 * Implements the Win32 view for the Lib_FrmCons3 lookup presenter: a resizable tool window with a
 * row of search combo boxes over a report list, both inside a panel that scrolls sideways, plus a
 * horizontal scroll bar and three buttons in a frame. Operator events become presenter calls,
 * mostly through Forward, which runs Refresh afterwards. Refresh copies the presenter's columns,
 * lines, geometry and focus onto the controls and skips any rebuild whose revision has not
 * changed. applying_ is set during Refresh, so the notifications the controls raise in answer are
 * not sent back. Preview intercepts keys before dispatch, and Win32LookupMetrics lets the
 * presenter measure text and the screen in twips through this window.
 */
#include "lookup_list_view.h"

#include <algorithm>
#include <cmath>

namespace vz::win32 {

namespace {

using List = Lib_FrmCons3;

// Button placement inside Frame1, twips.
constexpr double kButtonGap = 60;

// Posted to the window when the operator may have changed a column's width.
constexpr UINT kTakeColumnWidths = WM_APP + 1;

// Rebuilds the presenter's packed colour as a COLORREF from its red, green and blue parts.
COLORREF ColourRef(int32_t c) { return RGB(colour::Red(c), colour::Green(c), colour::Blue(c)); }

// The state image index sits in bits 12 to 15 of an item's state; with check boxes, 1 is
// unchecked, 2 is checked, and 0 means no state image.
int StateImageChecked(UINT state) { return static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12); }

}  // namespace

// Measures the text in pixels with the list's font, on the list or on the window before the list
// exists, then multiplies by twips per pixel. At 15 twips per pixel, a 40-pixel text is 600 twips.
// The old font is selected back before the DC is released.
double Win32LookupMetrics::TextWidth(const std::string& text) const {
  HWND w = view_.ListView1 ? view_.ListView1 : view_.Window();
  HDC dc = GetDC(w);
  HGDIOBJ old = SelectObject(dc, view_.ListFont());
  const std::wstring wide = ToWide(text);
  SIZE size{};
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  return size.cx * view_.TwipsPerPixel();
}

// Returns the width of the monitor that holds the window, in twips.
double Win32LookupMetrics::ScreenWidth() const {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromWindow(view_.Window(), MONITOR_DEFAULTTOPRIMARY), &info);
  return (info.rcMonitor.right - info.rcMonitor.left) * view_.TwipsPerPixel();
}

LookupListView::LookupListView(Lib_FrmCons3& presenter, HWND owner)
    : presenter_(presenter), owner_(owner), metrics_(*this) {
  // Not clipping its children: the window paints its ground under Frame1, between the buttons.
  Create(owner, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT,
         List::kCaption);
  // From here on the presenter measures through this window; the destructor clears the pointer
  // because metrics_ dies with the view.
  presenter_.SetMetrics(&metrics_);
  Refresh();
}

LookupListView::~LookupListView() { presenter_.SetMetrics(nullptr); }

void LookupListView::OnCreate() {
  HWND w = Window();
  // The list, its label and the search boxes live in picFields, which ApplyGeometry slides left by
  // the scroll value; the scroll bar, buttons and frame stay on the window.
  picFields = CreatePanel(w, kPanelId);
  ListView1 = Control(picFields, WC_LISTVIEWW, "",
                      LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP | WS_BORDER, kListId);
  ListView_SetExtendedListViewStyle(ListView1, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  lblFieldName = Control(picFields, WC_STATICW, "", SS_LEFT | SS_NOPREFIX, -1);
  HScroll1 = Control(w, WC_SCROLLBARW, "", SBS_HORZ, kScrollId);
  auto button = [&](const char* caption, int id) {
    return Control(w, WC_BUTTONW, caption, BS_PUSHBUTTON | BS_NOTIFY | WS_TABSTOP, id);
  };
  CmdAceptar = button("&Aceptar", IDOK);
  CmdCancelar = button("&Cancelar", IDCANCEL);
  CmdNueva = button("&Nueva Busqueda", kNuevaId);
  // The default style is applied after creation with BS_NOTIFY kept, so the button still sends
  // BN_SETFOCUS.
  SendMessageW(CmdAceptar, BM_SETSTYLE, BS_DEFPUSHBUTTON | BS_NOTIFY, TRUE);
  SendMessageW(w, DM_SETDEFID, IDOK, 0);
  Frame1 = Control(w, WC_BUTTONW, "", BS_GROUPBOX, -1);
  // At the bottom of the z-order, the frame is drawn behind the buttons placed over it.
  SetWindowPos(Frame1, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // TTS_ALWAYSTIP shows tips even while the window is inactive; the tooltip window is owned by
  // this window.
  toolTip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, w, nullptr, GetModuleHandleW(nullptr), nullptr);
}

void LookupListView::Layout() {
  const UINT dpi = Dpi();
  font_.MakeMessageFont(dpi);
  boldFont_.MakeMessageFont(dpi, true);
  labelFont_.Make(L"Tahoma", 8, dpi);
  for (HWND c : {ListView1, CmdAceptar, CmdCancelar, CmdNueva, Frame1}) SetFont(c, font_.Get());
  for (HWND box : CmbSearch) SetFont(box, font_.Get());
  SetFont(lblFieldName, labelFont_.Get());
  SendMessageW(toolTip_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
  // Clearing the applied size makes the next ApplyGeometry resize the window for the new dpi even
  // when the presenter's twips are unchanged. Refresh runs here only once a first Refresh has
  // created the search boxes.
  appliedWindow_ = SIZE{};
  if (!CmbSearch.empty()) Refresh();
}

// Returns the edit field inside search box i, where text is typed and focus goes, or null for an
// index out of range.
HWND LookupListView::BoxEdit(int i) const {
  if (i < 0 || i >= static_cast<int>(CmbSearch.size())) return nullptr;
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  GetComboBoxInfo(CmbSearch[static_cast<std::size_t>(i)], &info);
  return info.hwndItem;
}

HWND LookupListView::NewBox(int index) {
  HWND box = Control(picFields, WC_COMBOBOXW, "", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_TABSTOP | WS_VSCROLL,
                     kFirstBoxId + index);
  SetFont(box, font_.Get());
  // In the tab order each box follows the one before it, all before the list.
  SetWindowPos(box, index > 0 ? CmbSearch[static_cast<std::size_t>(index - 1)] : HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  const std::wstring tip = ToWide(List::kToolTip);
  // The tip is added for the combo and for its edit child, because the mouse over the typing field
  // reaches the edit rather than the combo. TTF_SUBCLASS lets the tooltip watch each tool's mouse
  // messages itself.
  for (HWND tool : {box, BoxEdit(index) ? BoxEdit(index) : box}) {
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = Window();
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.lpszText = const_cast<wchar_t*>(tip.c_str());
    SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  }
  return box;
}

// Operator events pass through here: the presenter handles the event, then Refresh puts its new
// state on screen.
template <typename F>
void LookupListView::Forward(F&& event) {
  event();
  Refresh();
}

void LookupListView::ApplyColumns() {
  const std::vector<ListColumn>& columns = presenter_.Columns();
  const int n = static_cast<int>(columns.size());
  HWND header = ListView_GetHeader(ListView1);
  // Columns are rebuilt only when the presenter's column revision differs from the last one built;
  // widths and sort arrows below are checked on every call.
  if (builtColumns_ != presenter_.ColumnsRevision()) {
    // The list keeps at least one column; a change in their number rebuilds the lines.
    const int want = std::max(n, 1);
    int have = Header_GetItemCount(header);
    // Marking the lines unbuilt makes ApplyLines rewrite every cell under the new column count.
    if (have != want) builtLines_ = -1;
    while (have > want) ListView_DeleteColumn(ListView1, --have);
    for (int i = 0; i < want; ++i) {
      std::wstring heading = i < n ? ToWide(columns[static_cast<std::size_t>(i)].heading) : L"";
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_FMT;
      column.fmt = LVCFMT_LEFT;
      column.pszText = heading.data();
      if (i < have) {
        ListView_SetColumn(ListView1, i, &column);
      } else {
        column.mask |= LVCF_WIDTH;
        // New columns start at width 0, and the loop after this block gives them the presenter's
        // width.
        column.cx = 0;
        ListView_InsertColumn(ListView1, i, &column);
      }
    }
    builtColumns_ = presenter_.ColumnsRevision();
  }
  const double tpp = TwipsPerPixel();
  for (int i = 0; i < n; ++i) {
    // Presenter widths are in twips, so at 15 twips per pixel a 1500-twip column becomes 100
    // pixels. A width is set only when it differs from the shown one.
    const int px = static_cast<int>(std::lround(columns[static_cast<std::size_t>(i)].width / tpp));
    if (ListView_GetColumnWidth(ListView1, i) != px) ListView_SetColumnWidth(ListView1, i, px);
  }
  for (int i = 0; i < Header_GetItemCount(header); ++i) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(header, i, &item);
    int format = item.fmt & ~(HDF_SORTUP | HDF_SORTDOWN);
    // Only the sort key's column gets an arrow, and every other column loses both sort flags; the
    // key is compared as a zero-based column index.
    if (presenter_.Sorted() && presenter_.SortKey() == i) {
      format |= presenter_.Order() == List::SortOrder::kAscending ? HDF_SORTUP : HDF_SORTDOWN;
    }
    if (format != item.fmt) {
      item.fmt = format;
      Header_SetItem(header, i, &item);
    }
  }
}

void LookupListView::ApplyLines() {
  const std::vector<ListLine>& lines = presenter_.Lines();
  const bool checks = presenter_.ShowsCheckBoxes();
  const DWORD extended = ListView_GetExtendedListViewStyle(ListView1);
  // Switching check boxes on or off changes every row's state image, so the rows are rewritten.
  if (((extended & LVS_EX_CHECKBOXES) != 0) != checks) {
    ListView_SetExtendedListViewStyleEx(ListView1, LVS_EX_CHECKBOXES, checks ? LVS_EX_CHECKBOXES : 0);
    builtLines_ = -1;
  }
  if (builtLines_ != presenter_.LinesRevision()) {
    // Redraw stays off while the rows are filled, and the list is repainted once at the end.
    SendMessageW(ListView1, WM_SETREDRAW, FALSE, 0);
    const int count = static_cast<int>(lines.size());
    // Rows are recreated only when the count differs; otherwise the existing rows are kept and
    // only their texts and checks are rewritten.
    if (ListView_GetItemCount(ListView1) != count) {
      ListView_DeleteAllItems(ListView1);
      ListView_SetItemCount(ListView1, count);
      for (int i = 0; i < count; ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<wchar_t*>(L"");
        ListView_InsertItem(ListView1, &item);
      }
    }
    const int columns = std::max(1, Header_GetItemCount(ListView_GetHeader(ListView1)));
    for (int i = 0; i < count; ++i) {
      const ListLine& line = lines[static_cast<std::size_t>(i)];
      for (int c = 0; c < columns; ++c) {
        // Cells missing from a line are written as empty text, so text from an earlier revision
        // does not remain.
        std::wstring text = c < static_cast<int>(line.cells.size()) ? ToWide(line.cells[static_cast<std::size_t>(c)]) : L"";
        ListView_SetItemText(ListView1, i, c, text.data());
      }
      if (checks) ListView_SetCheckState(ListView1, i, line.checked ? TRUE : FALSE);
    }
    SendMessageW(ListView1, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(ListView1, nullptr, TRUE);
    builtLines_ = presenter_.LinesRevision();
  }
  // The presenter's selection is 1-based with 0 for none, while the list's is 0-based with -1 for
  // none, so a presenter value of 0 matches an empty selection. Selection and focus are set only
  // when either differs.
  const int selected = presenter_.SelectedLine();
  const int shown = ListView_GetNextItem(ListView1, -1, LVNI_SELECTED);
  if (selected - 1 != shown || (selected > 0 && ListView_GetNextItem(ListView1, -1, LVNI_FOCUSED) != selected - 1)) {
    if (selected > 0) {
      ListView_SetItemState(ListView1, selected - 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      ListView_EnsureVisible(ListView1, selected - 1, FALSE);
    } else {
      // Item -1 applies the state change to every row, which clears the selection here.
      ListView_SetItemState(ListView1, -1, 0, LVIS_SELECTED);
    }
  }
}

void LookupListView::ApplyGeometry() {
  const List::Geometry& g = presenter_.Geom();
  const double tpp = TwipsPerPixel();
  auto px = [tpp](double twips) { return static_cast<int>(std::lround(twips / tpp)); };

  // The presenter's window size includes the frame; subtracting kFrameWidth and kFrameHeight
  // before converting gives the client size in pixels.
  const SIZE client{px(g.windowWidth - List::kFrameWidth), px(g.windowHeight - List::kFrameHeight)};
  // appliedWindow_ holds the client size last set here or reported by WM_SIZE. The window is
  // therefore resized only for a new presenter size, and a resize made by the operator is not
  // pushed back.
  if (client.cx != appliedWindow_.cx || client.cy != appliedWindow_.cy) {
    appliedWindow_ = client;
    RECT r;
    GetClientRect(Window(), &r);
    if (r.right != client.cx || r.bottom != client.cy) {
      const SIZE outer = OuterSize(Window(), client.cx, client.cy, Dpi());
      SetWindowPos(Window(), nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  // Horizontal scrolling moves the whole panel left: with scrollValue 1500 twips at 15 twips per
  // pixel, the panel starts 100 pixels left of the window. Negative heights become 0.
  MoveWindow(picFields, -px(g.scrollValue), 0, px(g.picWidth), std::max(px(g.picHeight), 0), TRUE);
  MoveWindow(ListView1, 0, px(List::kListTop), px(g.listWidth), std::max(px(g.listHeight), 0), TRUE);
  MoveWindow(lblFieldName, 0, px(List::kListTop + std::max(g.listHeight, 0.0)) + 2, 10, px(210), TRUE);

  const std::vector<SearchBox>& boxes = presenter_.Boxes();
  while (CmbSearch.size() < boxes.size()) CmbSearch.push_back(NewBox(static_cast<int>(CmbSearch.size())));
  HWND header = ListView_GetHeader(ListView1);
  const int columns = static_cast<int>(presenter_.Columns().size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const SearchBox& b = boxes[i];
    HWND box = CmbSearch[i];
    // A box stands exactly over its column's left edge as the header draws it.
    int left = px(b.left);
    RECT item{};
    // A box that has a column takes the header item's left edge, mapped into picFields, so it
    // follows the header as drawn; the presenter's left is used otherwise.
    if (static_cast<int>(i) < columns && Header_GetItemRect(header, static_cast<int>(i), &item)) {
      POINT p{item.left, 0};
      MapWindowPoints(header, picFields, &p, 1);
      left = p.x;
    }
    // A drop-down combo box's height is its field's and its (empty) list's.
    MoveWindow(box, left, 0, std::max(px(b.width), 1), px(List::kBoxHeight) + px(1200), TRUE);
    // Box 0 is shown whatever its visible flag says.
    ShowWindow(box, b.visible || i == 0 ? SW_SHOWNA : SW_HIDE);
    SetText(box, b.text);
  }
  for (HWND box : CmbSearch) InvalidateRect(box, nullptr, TRUE);

  MoveWindow(HScroll1, 0, px(g.scrollTop), std::max(px(g.scrollWidth), 1), px(List::kScrollHeight), TRUE);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  // The page is the scroll bar's width in twips, and nMax is chosen so the largest reachable
  // position equals scrollMax. With scrollMax 2000 and scrollWidth 3000, nMax is 4999, and
  // OnScroll's maximum works back to 4999 - 3000 + 1 = 2000.
  info.nPage = static_cast<UINT>(std::max(static_cast<int>(g.scrollWidth), 1));
  info.nMin = 0;
  info.nMax = static_cast<int>(g.scrollMax) + static_cast<int>(info.nPage) - 1;
  info.nPos = static_cast<int>(g.scrollValue);
  SetScrollInfo(HScroll1, SB_CTL, &info, TRUE);

  const int frameLeft = px(g.frameLeft), frameTop = px(g.frameTop);
  MoveWindow(Frame1, frameLeft, frameTop, px(List::kFrame1Width), px(List::kFrame1Height), TRUE);
  // The buttons are centred vertically in Frame1 and laid out left to right: the i-th starts
  // kButtonGap + i * (kButtonWidth + kButtonGap) twips from the frame's left.
  const double top = (List::kFrame1Height - List::kButtonHeight) / 2;
  int i = 0;
  for (HWND b : {CmdAceptar, CmdCancelar, CmdNueva}) {
    const double left = kButtonGap + i++ * (List::kButtonWidth + kButtonGap);
    MoveWindow(b, frameLeft + px(left), frameTop + px(top), px(List::kButtonWidth), px(List::kButtonHeight), TRUE);
  }
}

// Moves the keyboard focus where the presenter wants it: kFocusList means the list, a non-negative
// value means that box's edit, and any other value leaves the focus alone.
void LookupListView::ApplyFocus() {
  const int target = presenter_.Focus();
  HWND want = nullptr;
  if (target == List::kFocusList) want = ListView1;
  if (target >= 0) want = BoxEdit(target);
  // Nothing happens while the window is hidden, or when the focus is already on the target or
  // inside it.
  if (!want || !IsWindowVisible(Window())) return;
  HWND focused = GetFocus();
  if (focused == want || (focused && IsChild(want, focused))) return;
  SetFocus(want);
  if (target >= 0) {  // the caret after the text, so that what is typed next goes on from there
    const int length = GetWindowTextLengthW(want);
    SendMessageW(want, EM_SETSEL, static_cast<WPARAM>(length), length);
  }
}

// The order of steps matters. ApplyColumns may mark the lines for a rebuild, ApplyLines fills
// cells per header column, ApplyGeometry reads header item rectangles to place the boxes, and
// ApplyFocus needs the boxes to exist. Nothing happens before the window exists.
void LookupListView::Refresh() {
  if (!Window()) return;
  applying_ = true;
  ApplyColumns();
  ApplyLines();
  ApplyGeometry();
  ApplyFocus();
  applying_ = false;
}

// Finds the search box that is the given window or its parent, so a message to a box's edit maps
// to its box; returns -1 for anything else.
int LookupListView::BoxIndex(HWND window) const {
  for (std::size_t i = 0; i < CmbSearch.size(); ++i) {
    if (window == CmbSearch[i] || GetParent(window) == CmbSearch[i]) return static_cast<int>(i);
  }
  return -1;
}

// Hands a key that reached the list to the presenter and returns true when the list must not see
// it. Once the presenter hides, every key is kept. Space goes on to the list only when rows have
// check boxes, so the list toggles the check itself. Enter, Insert, Delete and Backspace are kept,
// function keys go on, and any other key is kept when it types a printable character.
bool LookupListView::ListKey(int code, int shift, const std::string& typed) {
  Forward([&] { presenter_.ListView1_KeyDown(code, shift, typed); });
  if (presenter_.Hidden()) return true;
  if (code == key::kSpace) return !presenter_.ShowsCheckBoxes();
  if (code == key::kReturn || code == key::kInsert || code == key::kDelete || code == key::kBack) return true;
  if ((code >= key::kF1 && code <= key::kF24) || (code >= 91 && code <= 93)) return false;
  return !typed.empty() && static_cast<unsigned char>(typed[0]) >= 32;
}

// Runs on each message before dispatch and returns true when it has dealt with the message.
// Key-downs for this window or its children go first to Form_KeyDown, and a key the presenter
// takes is consumed.
bool LookupListView::Preview(MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  if (msg.hwnd != Window() && !IsChild(Window(), msg.hwnd)) return false;
  const int code = static_cast<int>(msg.wParam);
  const int shift = ShiftState();
  if (presenter_.Form_KeyDown(code, shift)) {
    Refresh();
    return true;
  }
  // System keys that Form_KeyDown did not take are left to normal processing.
  if (msg.message != WM_KEYDOWN) return false;
  // In a search box, Enter and Esc act as the two buttons, while F5, the arrows and the page keys
  // go to the presenter instead of the combo.
  if (const int box = BoxIndex(msg.hwnd); box >= 0) {
    if (code == key::kReturn) {
      Forward([&] { presenter_.CmdAceptar_Click(); });
      return true;
    }
    if (code == key::kEscape) {
      Forward([&] { presenter_.CmdCancelar_Click(); });
      return true;
    }
    if (code == key::kF5 || code == key::kUp || code == key::kDown || code == key::kPageUp || code == key::kPageDown) {
      Forward([&] { presenter_.CmbSearch_KeyDown(box, code, shift); });
      return true;
    }
    return false;
  }
  // Only keys for the list go further; Esc and Tab are left to normal dialog processing.
  if (msg.hwnd != ListView1 || code == key::kEscape || code == VK_TAB) return false;
  // The character the key types comes with it: the key is translated here, and its
  // character taken when the list keeps the key.
  TranslateMessage(&msg);
  MSG typedMsg{};
  std::string typed;
  // TranslateMessage has queued the key's WM_CHAR, so it can be peeked without removal and taken
  // as the typed text.
  const bool hasChar = PeekMessageW(&typedMsg, msg.hwnd, WM_CHAR, WM_CHAR, PM_NOREMOVE) != FALSE;
  if (hasChar) {
    const wchar_t c = static_cast<wchar_t>(typedMsg.wParam);
    typed = ToUtf8(&c, 1);
  }
  if (ListKey(code, shift, typed)) {
    // A key the list must not see loses its character too; a key passed on is dispatched now, and
    // its character stays queued for the list.
    if (hasChar) PeekMessageW(&typedMsg, msg.hwnd, WM_CHAR, WM_CHAR, PM_REMOVE);
    return true;
  }
  DispatchMessageW(&msg);
  return true;
}

// Turns a scroll bar request into a position in twips: an arrow moves 120, a page moves the page
// size, and the thumb gives its track position.
void LookupListView::OnScroll(int request) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(HScroll1, SB_CTL, &info);
  const int maximum = info.nMax - static_cast<int>(info.nPage) + 1;
  int value = info.nPos;
  switch (request) {
    case SB_LINELEFT: value -= 120; break;
    case SB_LINERIGHT: value += 120; break;
    case SB_PAGELEFT: value -= static_cast<int>(info.nPage); break;
    case SB_PAGERIGHT: value += static_cast<int>(info.nPage); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: value = info.nTrackPos; break;
    case SB_LEFT: value = 0; break;
    case SB_RIGHT: value = maximum; break;
    default: return;
  }
  // maximum equals scrollMax as set by ApplyGeometry; the floor of 0 covers a page wider than the
  // range. The presenter hears only of real changes.
  value = std::clamp(value, 0, std::max(maximum, 0));
  if (value != info.nPos) Forward([&] { presenter_.HScroll1_Change(value); });
}

bool LookupListView::OnNotify(const NMHDR& header) {
  if (header.hwndFrom == ListView1) {
    switch (header.code) {
      // Asking for item notifications at prepaint lets each row take the presenter's colour and
      // bold font.
      case NM_CUSTOMDRAW: {
        auto& draw = *reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(&header));
        if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
          SetResult(CDRF_NOTIFYITEMDRAW);
          return true;
        }
        if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
          const auto index = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
          LRESULT answer = CDRF_DODEFAULT;
          if (index < presenter_.Lines().size()) {
            const ListLine& line = presenter_.Lines()[index];
            if (line.colour) draw.clrText = ColourRef(*line.colour);
            if (line.bold) {
              SelectObject(draw.nmcd.hdc, boldFont_.Get());
              // CDRF_NEWFONT tells the list that a new font was selected into the DC for this row.
              answer = CDRF_NEWFONT;
            }
          }
          SetResult(answer);
          return true;
        }
        return false;
      }
      case LVN_ITEMCHANGED: {
        // Changes made by Refresh are not reported.
        if (applying_) return true;
        const auto& change = *reinterpret_cast<const NMLISTVIEW*>(&header);
        if (!(change.uChanged & LVIF_STATE) || change.iItem < 0) return true;
        const int line = change.iItem + 1;
        const int oldCheck = StateImageChecked(change.uOldState), newCheck = StateImageChecked(change.uNewState);
        // Only a change between two non-zero check states is a real toggle; a change from 0 comes
        // from switching check boxes on. The presenter is told only when its own value differs.
        if (presenter_.ShowsCheckBoxes() && oldCheck != 0 && newCheck != 0 && oldCheck != newCheck &&
            line <= static_cast<int>(presenter_.Lines().size())) {
          const bool checked = newCheck == 2;
          if (checked != presenter_.Lines()[static_cast<std::size_t>(line - 1)].checked) {
            Forward([&] { presenter_.ListView1_ItemCheck(line, checked); });
          }
        }
        // A newly selected row is reported as a 1-based click; losing the selection reports
        // nothing.
        if ((change.uNewState & LVIS_SELECTED) && !(change.uOldState & LVIS_SELECTED)) {
          Forward([&] { presenter_.ListView1_ItemClick(line); });
        }
        return true;
      }
      case LVN_COLUMNCLICK: {
        const auto& click = *reinterpret_cast<const NMLISTVIEW*>(&header);
        // The presenter receives the clicked column as a 1-based number.
        if (!applying_) Forward([&] { presenter_.ListView1_ColumnClick(click.iSubItem + 1); });
        return true;
      }
      case NM_DBLCLK:
        Forward([&] { presenter_.ListView1_DblClick(); });
        return true;
      case NM_SETFOCUS:
        // Tells the presenter the focus is on the list, unless Refresh's own SetFocus caused the
        // change.
        if (!applying_) Forward([&] { presenter_.SetFocus(List::kFocusList); });
        return true;
      default:
        break;
    }
  }
  if (header.hwndFrom == ListView_GetHeader(ListView1)) {
    switch (header.code) {
      // Posting defers the read until the header and list have finished updating the width.
      case HDN_ITEMCHANGEDW:
      case HDN_ITEMCHANGEDA:
      case HDN_ENDTRACKW:
      case HDN_ENDTRACKA:
      case HDN_DIVIDERDBLCLICKW:
      case HDN_DIVIDERDBLCLICKA:
        // The column has its new width once the header is done with it.
        if (!applying_) PostMessageW(Window(), kTakeColumnWidths, 0, 0);
        return true;
      default:
        break;
    }
  }
  return false;
}

// Reports each column whose shown width differs from the presenter's width converted to pixels,
// passing a 1-based index and the width in twips. Equal widths are skipped, so the presenter's own
// settings are not echoed back.
void LookupListView::TakeColumnWidths() {
  const std::vector<ListColumn>& columns = presenter_.Columns();
  const double tpp = TwipsPerPixel();
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    const int shown = ListView_GetColumnWidth(ListView1, i);
    if (shown == static_cast<int>(std::lround(columns[static_cast<std::size_t>(i)].width / tpp))) continue;
    Forward([&] { presenter_.ListView1_ColumnResize(i + 1, shown * tpp); });
  }
}

bool LookupListView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
  result = TRUE;
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      // Ids from kFirstBoxId on belong to the search boxes: typing, a pick from the list and
      // gaining focus go to the presenter, and anything raised during Refresh is swallowed.
      if (id >= kFirstBoxId && id < kFirstBoxId + static_cast<int>(CmbSearch.size())) {
        const int box = id - kFirstBoxId;
        if (applying_) return true;
        if (code == CBN_EDITCHANGE) {
          const std::string text = TextOf(CmbSearch[static_cast<std::size_t>(box)]);
          Forward([&] { presenter_.SetBoxText(box, text); });
        } else if (code == CBN_SELENDOK) {
          Forward([&] { presenter_.CmbSearch_Click(box); });
        } else if (code == CBN_SETFOCUS) {
          Forward([&] { presenter_.SetFocus(box); });
        }
        return true;
      }
      // A button taking focus means neither the list nor a box has it.
      if (code == BN_SETFOCUS) {
        if (!applying_) Forward([&] { presenter_.SetFocus(List::kFocusNone); });
        return true;
      }
      if (code != BN_CLICKED) return false;
      if (id == IDOK) Forward([&] { presenter_.CmdAceptar_Click(); });
      if (id == IDCANCEL) Forward([&] { presenter_.CmdCancelar_Click(); });
      if (id == kNuevaId) Forward([&] { presenter_.CmdNueva_Click(); });
      return true;
    }
    case WM_NOTIFY:
      return OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
    // A search box's edit asks for its colours: the background comes from the presenter's box and
    // is returned as the DC brush, set to the same colour.
    case WM_CTLCOLOREDIT: {
      const int box = BoxIndex(reinterpret_cast<HWND>(lParam));
      if (box < 0 || box >= static_cast<int>(presenter_.Boxes().size())) return false;
      const int32_t background = presenter_.Boxes()[static_cast<std::size_t>(box)].background;
      auto* dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, ColourRef(background));
      SetDCBrushColor(dc, ColourRef(background));
      result = reinterpret_cast<INT_PTR>(GetStockObject(DC_BRUSH));
      return true;
    }
    case kTakeColumnWidths:
      TakeColumnWidths();
      return true;
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lParam) != HScroll1) return false;
      OnScroll(LOWORD(wParam));
      return true;
    case WM_SIZE: {
      // Sizes caused by ApplyGeometry, and minimizing, are not reported.
      if (applying_ || wParam == SIZE_MINIMIZED) return true;
      const SIZE s{LOWORD(lParam), HIWORD(lParam)};
      if (s.cx == appliedWindow_.cx && s.cy == appliedWindow_.cy) return true;
      appliedWindow_ = s;
      const double tpp = TwipsPerPixel();
      // Converts client pixels back to window twips, the inverse of ApplyGeometry: 400 pixels at
      // 15 twips per pixel is 6000 twips, plus the frame.
      Forward([&] { presenter_.Form_Resize(s.cx * tpp + List::kFrameWidth, s.cy * tpp + List::kFrameHeight); });
      return true;
    }
    case WM_CLOSE:
      // The close box asks the presenter, which decides whether to hide; a hidden presenter is not
      // asked again.
      if (!presenter_.Hidden()) Forward([&] { presenter_.Form_QueryClose(); });
      return true;
    default:
      return false;
  }
}

void LookupListView::Run() {
  Centre(Window(), owner_);
  const int target = presenter_.Focus();
  // The starting focus is the list, or the edit of the presenter's box, falling back to box 0 when
  // the value is negative and not kFocusList.
  HWND focus = target == List::kFocusList ? ListView1 : BoxEdit(std::max(target, 0));
  RunModal(Window(), owner_, focus, [this] { return presenter_.Hidden(); }, [this](MSG& msg) { return Preview(msg); });
}

// The view is built and refreshed first, so the presenter already has its metrics when Form_Load
// runs. The focus then goes to the first box and is shown, and the modal loop runs only if
// Form_Load left the presenter visible.
void ShowListLookup(Lib_FrmCons3& presenter, HWND owner) {
  LookupListView view(presenter, owner);
  presenter.Form_Load();
  presenter.SetFocus(0);
  view.Refresh();
  if (!presenter.Hidden()) view.Run();
}

}  // namespace vz::win32
