// Lib_FrmCons3Tree on screen: the modal tree lookup window "Consulta..." that renders the
// tree presenter and forwards its events, with Windows' own controls.
//
// A resizable tool window with a client area of 5910 x 4530 twips (scaled with the
// monitor's dpi) and the program's icon; its layout is fixed, resizing moves nothing.
// picFields holds search box 0 (an editable combo box with the tool tip "F5 realiza nueva
// busqueda" that never gains items), the tree TreeV (lines, plus/minus buttons, lines at
// the root, tick boxes when the presenter shows them) and the empty label lblFieldName
// (Tahoma); Frame1 below holds "&Aceptar" (the default button), "&Cancelar" and "&Nueva
// Busqueda". The root "Consulta..." stays expanded.
//
// Events. Every edit of search box 0 goes to the presenter as it is typed. In the box,
// F5 and Up, Down, Page Up, Page Down go to CmbSearch_KeyDown (the arrows move the focus
// to the tree); Enter presses Aceptar and Esc cancels. The tree keeps its own keys; Space
// and a click on a tick box tick the node, which the presenter carries three levels
// down; the view then shows every node's tick as the presenter has it. A double click in
// the tree confirms (it expands nothing). Enter on a focused button presses it. Esc and
// "&Cancelar" cancel; the close box is Form_QueryClose, which cancels. After every event
// the view applies the presenter's model again; once the presenter has hidden itself the
// modal loop ends.
#pragma once

#include <vector>

#include "dialog_view.h"
#include "lookup/lib_frm_cons3_tree.h"

namespace vz::win32 {

class LookupTreeView : public DialogView {
 public:
  static constexpr int kTreeId = 1001;
  static constexpr int kBoxId = 1002;
  static constexpr int kNuevaId = 1003;
  static constexpr int kPanelId = 1004;

  // The presenter is not owned and must outlive the view.
  LookupTreeView(Lib_FrmCons3Tree& presenter, HWND owner);

  // Applies the presenter's model to the controls.
  void Refresh();
  // Shows the window modally until the presenter hides itself.
  void Run();

  // The tree item that shows node `index`; null when there is none.
  HTREEITEM ItemOf(int index) const;
  // The node an item shows; -1 for none.
  int IndexOf(HTREEITEM item) const;
  HWND BoxEdit() const;

  HWND picFields = nullptr;
  HWND CmbSearch = nullptr;  // search box 0
  HWND TreeV = nullptr;
  HWND lblFieldName = nullptr;
  HWND Frame1 = nullptr;
  HWND CmdAceptar = nullptr;
  HWND CmdCancelar = nullptr;
  HWND CmdNueva = nullptr;

 protected:
  void OnCreate() override;
  void Layout() override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

 private:
  void Rebuild();
  void AddItems(int index, HTREEITEM parent);
  // A tick the tree changed by itself goes to the presenter.
  void TakeTicks();
  bool Preview(MSG& msg);
  bool OnNotify(const NMHDR& header);
  template <typename F>
  void Forward(F&& event);

  Lib_FrmCons3Tree& presenter_;
  HWND owner_;
  Font font_, labelFont_;
  HWND toolTip_ = nullptr;
  std::vector<HTREEITEM> items_;
  int builtRevision_ = -1;
  int appliedFocusSerial_ = 0;
  bool applying_ = false;
};

// Shows the tree window modally over `owner`: the presenter's Form_Load runs first, then
// the window is shown with the focus in search box 0 until the presenter hides itself.
void ShowTreeLookup(Lib_FrmCons3Tree& presenter, HWND owner);

}  // namespace vz::win32
