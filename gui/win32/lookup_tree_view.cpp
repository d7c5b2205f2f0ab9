/*
 * Renders a Lib_FrmCons3Tree presenter with Windows' tree, combo box and buttons, and hands the
 * operator's events back to it. OnCreate builds the controls and the tool tip, and Layout places
 * them from the presenter's fixed twip rectangles. Refresh rebuilds the tree items only when the
 * presenter's node revision changes, then matches ticks, expansion, selection, box text and focus
 * to the model. Events reach the presenter through Forward, which applies the model again
 * afterwards; applying_ keeps Refresh's own changes from being reported back as events. Ticks the
 * tree changes by itself are read later, when the posted kTakeTicks message arrives.
 */
#include "lookup_tree_view.h"

namespace vz::win32 {

namespace {

using Tree = Lib_FrmCons3Tree;

// Posted to the window after the tree may have changed a tick by itself (it changes it
// after telling of the click or key).
constexpr UINT kTakeTicks = WM_APP + 1;

// Offsets the model's rectangle by dx, dy (twips) before Place converts it for dpi; every call in
// this file passes 0, 0.
void PlaceRect(HWND w, const Tree::Rect& r, double dx, double dy, UINT dpi) {
  Place(w, r.left + dx, r.top + dy, r.width, r.height, dpi);
}

}  // namespace

// WS_EX_CONTROLPARENT lets Tab and the arrow keys reach the controls inside picFields, which are
// not direct children of the window.
LookupTreeView::LookupTreeView(Lib_FrmCons3Tree& presenter, HWND owner) : presenter_(presenter), owner_(owner) {
  // Not clipping its children: the window paints its ground under Frame1, between the buttons.
  Create(owner, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT,
         Tree::kCaption);
}

// The search box, the tree and the label are children of picFields; the buttons and Frame1 are
// children of the window itself.
void LookupTreeView::OnCreate() {
  HWND w = Window();
  picFields = CreatePanel(w, kPanelId);
  CmbSearch = Control(picFields, WC_COMBOBOXW, "", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_TABSTOP | WS_VSCROLL, kBoxId);
  TreeV = Control(picFields, WC_TREEVIEWW, "",
                  TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_TABSTOP | WS_BORDER, kTreeId);
  lblFieldName = Control(picFields, WC_STATICW, "", SS_LEFT | SS_NOPREFIX, -1);
  auto button = [&](const char* caption, int id) {
    return Control(w, WC_BUTTONW, caption, BS_PUSHBUTTON | WS_TABSTOP, id);
  };
  CmdAceptar = button("&Aceptar", IDOK);
  CmdCancelar = button("&Cancelar", IDCANCEL);
  CmdNueva = button("&Nueva Busqueda", kNuevaId);
  // Both are needed: the style draws Aceptar as the default button, and DM_SETDEFID makes Enter
  // with no button focused send IDOK.
  SendMessageW(CmdAceptar, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  SendMessageW(w, DM_SETDEFID, IDOK, 0);
  Frame1 = Control(w, WC_BUTTONW, "", BS_GROUPBOX, -1);
  // Frame1 is created after the buttons, so it is sent to the bottom of the z order; otherwise the
  // group box would cover the buttons it surrounds.
  SetWindowPos(Frame1, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  toolTip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, w, nullptr, GetModuleHandleW(nullptr), nullptr);
  const std::wstring tip = ToWide(Tree::kToolTip);
  // The tip is registered for the combo box and for its edit field, because the mouse over the
  // field reaches the edit child, not the combo.
  for (HWND tool : {CmbSearch, BoxEdit()}) {
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = w;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.lpszText = const_cast<wchar_t*>(tip.c_str());
    SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  }
}

// Fonts are made again for the current dpi before anything is placed; every position comes from
// constants, so a resize changes nothing.
void LookupTreeView::Layout() {
  const UINT dpi = Dpi();
  SetClientSize(Window(), Tree::kClientWidth, Tree::kClientHeight, dpi);
  font_.MakeMessageFont(dpi);
  labelFont_.Make(L"Tahoma", 8, dpi);
  PlaceRect(picFields, Tree::kPicFields, 0, 0, dpi);
  // A drop-down combo box's height is its field's and its (empty) list's.
  Place(CmbSearch, Tree::kCmbSearch.left, Tree::kCmbSearch.top, Tree::kCmbSearch.width, Tree::kCmbSearch.height + 1200,
        dpi);
  PlaceRect(TreeV, Tree::kTreeV, 0, 0, dpi);
  PlaceRect(lblFieldName, Tree::kLblFieldName, 0, 0, dpi);
  PlaceRect(Frame1, Tree::kFrame1, 0, 0, dpi);
  int i = 0;
  // kButtonLeft is indexed 0, 1, 2 in the order Aceptar, Cancelar, Nueva, and every button is
  // placed relative to Frame1's top-left corner.
  for (HWND b : {CmdAceptar, CmdCancelar, CmdNueva}) {
    Place(b, Tree::kFrame1.left + Tree::kButtonLeft[i++], Tree::kFrame1.top + Tree::kButtonTop, Tree::kButtonWidth,
          Tree::kButtonHeight, dpi);
  }
  // lblFieldName is left out here because it takes the Tahoma font instead.
  for (HWND c : {CmbSearch, TreeV, CmdAceptar, CmdCancelar, CmdNueva, Frame1}) SetFont(c, font_.Get());
  SetFont(lblFieldName, labelFont_.Get());
  SendMessageW(toolTip_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
}

// Falls back to the combo itself when no edit child is reported, so callers that compare message
// targets or set the focus still get a window.
HWND LookupTreeView::BoxEdit() const {
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  GetComboBoxInfo(CmbSearch, &info);
  return info.hwndItem ? info.hwndItem : CmbSearch;
}

// Refresh runs right after every event, so whatever the event changed in the model is on screen
// before the next message.
template <typename F>
void LookupTreeView::Forward(F&& event) {
  event();
  Refresh();
}

// An index of -1 or past the end gives null; Refresh then passes that null to TreeView_SelectItem,
// which clears the selection.
HTREEITEM LookupTreeView::ItemOf(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
  return items_[static_cast<std::size_t>(index)];
}

// The node index is the lParam that AddItems stored; an item without one, or a failed lookup,
// gives -1.
int LookupTreeView::IndexOf(HTREEITEM item) const {
  if (!item) return -1;
  TVITEMW tv{};
  tv.mask = TVIF_PARAM | TVIF_HANDLE;
  tv.hItem = item;
  if (!TreeView_GetItem(TreeV, &tv)) return -1;
  return static_cast<int>(tv.lParam);
}

// Inserts depth first, in the order of node.children, so siblings appear in model order; items_
// must already have one slot per node.
void LookupTreeView::AddItems(int index, HTREEITEM parent) {
  const TreeNode& node = presenter_.Nodes()[static_cast<std::size_t>(index)];
  std::wstring text = ToWide(node.text);
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent ? parent : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = text.data();
  insert.item.lParam = index;
  HTREEITEM item = TreeView_InsertItem(TreeV, &insert);
  items_[static_cast<std::size_t>(index)] = item;
  // Setting a tick state needs the TVS_CHECKBOXES style, which Rebuild sets before it inserts
  // anything.
  if (presenter_.ShowsCheckBoxes()) TreeView_SetCheckState(TreeV, item, node.checked ? TRUE : FALSE);
  for (int child : node.children) AddItems(child, item);
}

// Redrawing is switched off while the items are cleared and inserted, and switched back on with a
// full repaint at the end.
void LookupTreeView::Rebuild() {
  SendMessageW(TreeV, WM_SETREDRAW, FALSE, 0);
  TreeView_DeleteAllItems(TreeV);
  // Tick boxes are a style the tree takes before it holds items.
  const LONG_PTR style = GetWindowLongPtrW(TreeV, GWL_STYLE);
  // The style is rewritten only when the tree's tick boxes differ from what the presenter shows.
  if (((style & TVS_CHECKBOXES) != 0) != presenter_.ShowsCheckBoxes()) {
    SetWindowLongPtrW(TreeV, GWL_STYLE, presenter_.ShowsCheckBoxes() ? (style | TVS_CHECKBOXES) : (style & ~TVS_CHECKBOXES));
  }
  const std::vector<TreeNode>& nodes = presenter_.Nodes();
  // Slots start null, so a node that no root's children list reaches stays null, and Refresh and
  // TakeTicks skip it.
  items_.assign(nodes.size(), nullptr);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // Only nodes with a negative parent start the recursion; every other node is inserted through
    // its parent's children list.
    if (nodes[i].parent < 0) AddItems(static_cast<int>(i), nullptr);
  }
  SendMessageW(TreeV, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(TreeV, nullptr, TRUE);
  // The revision is recorded last; its initial value of -1 forces the first Refresh to build the
  // tree.
  builtRevision_ = presenter_.NodesRevision();
}

void LookupTreeView::Refresh() {
  if (!Window()) return;
  // While this is set, the selection, expansion, edit and tick notifications that these changes
  // cause are ignored.
  applying_ = true;
  if (builtRevision_ != presenter_.NodesRevision()) Rebuild();
  const std::vector<TreeNode>& nodes = presenter_.Nodes();
  for (std::size_t i = 0; i < nodes.size() && i < items_.size(); ++i) {
    HTREEITEM item = items_[i];
    if (!item) continue;
    if (presenter_.ShowsCheckBoxes()) {
      // TreeView_GetCheckState gives 1 for ticked, 0 for unticked and -1 when there is no state,
      // so only 1 counts as ticked.
      const bool shown = TreeView_GetCheckState(TreeV, item) == 1;
      if (shown != nodes[i].checked) TreeView_SetCheckState(TreeV, item, nodes[i].checked ? TRUE : FALSE);
    }
    // Only nodes with children are expanded or collapsed.
    if (!nodes[i].children.empty()) {
      const bool expanded = (TreeView_GetItemState(TreeV, item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
      if (expanded != nodes[i].expanded) TreeView_Expand(TreeV, item, nodes[i].expanded ? TVE_EXPAND : TVE_COLLAPSE);
    }
  }
  HTREEITEM want = ItemOf(presenter_.SelectedNode());
  HTREEITEM shown = TreeView_GetSelection(TreeV);
  if (want != shown) {
    TreeView_SelectItem(TreeV, want);
    if (want) TreeView_EnsureVisible(TreeV, want);
  }
  SetText(CmbSearch, presenter_.BoxText());
  // Focus is applied once per new serial and only while the window is visible; Run records the
  // current serial beforehand, so a request made during Form_Load is not applied again.
  if (appliedFocusSerial_ != presenter_.FocusSerial() && IsWindowVisible(Window())) {
    appliedFocusSerial_ = presenter_.FocusSerial();
    // A target that is neither the tree nor 0 (search box 0) moves no focus.
    if (presenter_.FocusTarget() == Tree::kFocusTree) SetFocus(TreeV);
    if (presenter_.FocusTarget() == 0) SetFocus(BoxEdit());
  }
  applying_ = false;
}

// Forwards only the first tick that differs from the model; the Refresh inside Forward then
// rewrites every tick from the model, including the ones the presenter carried down to children.
void LookupTreeView::TakeTicks() {
  if (!presenter_.ShowsCheckBoxes()) return;
  const std::vector<TreeNode>& nodes = presenter_.Nodes();
  for (std::size_t i = 0; i < nodes.size() && i < items_.size(); ++i) {
    if (!items_[i]) continue;
    const int state = TreeView_GetCheckState(TreeV, items_[i]);
    // Skips items with no state (-1) and ticks that already agree with the model.
    if (state < 0 || (state == 1) == nodes[i].checked) continue;
    const int index = static_cast<int>(i);
    Forward([&] { presenter_.SetChecked(index, state == 1); });
    return;
  }
}

// RunModal calls this before dispatching a message; returning true consumes the message. Only key
// presses in search box 0 or its edit field are handled.
bool LookupTreeView::Preview(MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  if (msg.hwnd != BoxEdit() && msg.hwnd != CmbSearch) return false;
  const int code = static_cast<int>(msg.wParam);
  if (code == key::kF5 || code == key::kUp || code == key::kDown || code == key::kPageUp || code == key::kPageDown) {
    const int shift = ShiftState();
    // The tree window has a single search box, so the index is always 0.
    Forward([&] { presenter_.CmbSearch_KeyDown(0, code, shift); });
    return true;
  }
  if (code == key::kReturn) {
    Forward([&] { presenter_.CmdAceptar_Click(); });
    return true;
  }
  if (code == key::kEscape) {
    Forward([&] { presenter_.CmdCancelar_Click(); });
    return true;
  }
  return false;
}

// Both the wide and the narrow codes are accepted; only hItem and action are read from the
// notification.
bool LookupTreeView::OnNotify(const NMHDR& header) {
  if (header.hwndFrom != TreeV) return false;
  switch (header.code) {
    case TVN_SELCHANGEDW:
    case TVN_SELCHANGEDA: {
      // Skips selection changes made by Refresh itself.
      if (applying_) return true;
      const auto& change = *reinterpret_cast<const NMTREEVIEWW*>(&header);
      const int index = IndexOf(change.itemNew.hItem);
      Forward([&] { presenter_.SelectNode(index); });
      return true;
    }
    case TVN_ITEMEXPANDEDW:
    case TVN_ITEMEXPANDEDA: {
      if (applying_) return true;
      const auto& change = *reinterpret_cast<const NMTREEVIEWW*>(&header);
      const int index = IndexOf(change.itemNew.hItem);
      // The notification's action holds TVE_EXPAND when the item was opened, otherwise it was
      // collapsed.
      const bool expanded = (change.action & TVE_EXPAND) != 0;
      Forward([&] { presenter_.SetExpanded(index, expanded); });
      return true;
    }
    // The tree toggles the tick only after this notification, so the tick is read later, when the
    // posted message arrives.
    case NM_CLICK:  // perhaps on a tick box
      PostMessageW(Window(), kTakeTicks, 0, 0);
      return true;
    case TVN_KEYDOWN: {
      const auto& key = *reinterpret_cast<const NMTVKEYDOWN*>(&header);
      if (key.wVKey == VK_SPACE) PostMessageW(Window(), kTakeTicks, 0, 0);
      // A result of 0 leaves the key to the tree, including its incremental search on typed
      // characters.
      SetResult(0);
      return true;
    }
    case TVN_ITEMCHANGEDW:
    case TVN_ITEMCHANGEDA:
      // This covers tick changes from any source; changes made while applying come from Refresh
      // and need no reading.
      if (!applying_) PostMessageW(Window(), kTakeTicks, 0, 0);
      return true;
    case NM_DBLCLK:
      Forward([&] { presenter_.TreeV_DblClick(); });
      SetResult(TRUE);  // nothing expands or collapses
      return true;
    default:
      return false;
  }
}

bool LookupTreeView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
  // TRUE is the default result of every handled message; returning false leaves the message to the
  // base class.
  result = TRUE;
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if (id == kBoxId) {
        // Ignores notifications from the box that arrive while Refresh is writing it.
        if (applying_) return true;
        if (code == CBN_EDITCHANGE) {
          // The text is read before Forward, because the Refresh inside Forward writes the
          // presenter's text back into the box.
          const std::string text = TextOf(CmbSearch);
          Forward([&] { presenter_.SetBoxText(0, text); });
        } else if (code == CBN_SELENDOK) {
          Forward([&] { presenter_.CmbSearch_Click(0); });
        }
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
    case kTakeTicks:
      TakeTicks();
      return true;
    // The window is not destroyed here: the presenter decides, and the modal loop ends once it has
    // hidden itself. Nothing is forwarded when it is already hidden.
    case WM_CLOSE:
      if (!presenter_.Hidden()) Forward([&] { presenter_.Form_QueryClose(); });
      return true;
    default:
      return false;
  }
}

// Records the focus serial before showing, gives search box 0 the first focus and runs the loop
// until Hidden() is true, passing each message through Preview.
void LookupTreeView::Run() {
  Centre(Window(), owner_);
  appliedFocusSerial_ = presenter_.FocusSerial();
  RunModal(Window(), owner_, BoxEdit(), [this] { return presenter_.Hidden(); }, [this](MSG& msg) { return Preview(msg); });
}

// The view is constructed first, so its window exists when Form_Load and Refresh run; if Form_Load
// already hid the presenter, the window is never shown.
void ShowTreeLookup(Lib_FrmCons3Tree& presenter, HWND owner) {
  LookupTreeView view(presenter, owner);
  presenter.Form_Load();
  view.Refresh();
  if (!presenter.Hidden()) view.Run();
}

}  // namespace vz::win32
