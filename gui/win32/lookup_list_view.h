// Lib_FrmCons3 on screen: the modal list lookup window "Consulta..." that renders the list
// presenter and forwards its events, with Windows' own controls.
//
// A resizable tool window, initially 7260 x 4530 twips of client area (scaled with the
// monitor's dpi), with the program's icon; every control is placed where the presenter's
// model puts it. The panel picFields holds one editable combo box per column (tool tip "F5
// realiza nueva busqueda"; it never gains items), the list ListView1 (report view, whole
// lines selected, tick boxes when the presenter shows them) and the empty label
// lblFieldName (Tahoma). The list shows the model's columns (a click on a header sorts,
// the header marks the sorted column and its order), lines, ticks and stock colours (the
// line's text in its colour, bold when the model says so); it never scrolls sideways by
// itself: the scroll bar HScroll1 below shifts picFields, boxes and list together, so each
// box stays over its column. Dragging a column edge hands the new width to the
// presenter, which moves the boxes. Frame1 at the bottom holds "&Aceptar" (default),
// "&Cancelar" and "&Nueva Busqueda". Lines cannot be edited in place. The pop-up menu is
// never shown, so it has no view. A search box with the focus is cyan, else white.
//
// The view measures for the presenter: a text's width in the window's font and the
// monitor's width, both in twips.
//
// Keys. Every key reaches Form_KeyDown first (F12 is consumed there). In a search box F5
// and Up, Down, Page Up, Page Down go to CmbSearch_KeyDown; Enter presses Aceptar and Esc
// cancels; other keys edit the box, and every edit goes to the presenter. In the list
// every key but Tab and Esc goes to ListView1_KeyDown with the character it types; Enter,
// Insert, Delete, Backspace and the keys that type something stop there (they confirm,
// change quantities or go to the search box), except Space with ticks shown, which the
// list uses to tick the current line. Enter on a focused button presses that button;
// elsewhere it presses Aceptar. A double click on the list confirms. Esc and "&Cancelar"
// cancel; the close box is Form_QueryClose, which cancels. After every event the view
// applies the model again; once the presenter has hidden itself the modal loop ends.
#pragma once

#include <vector>

#include "dialog_view.h"
#include "lookup/lib_frm_cons3.h"

namespace vz::win32 {

class LookupListView;

// The measure of the window's font and monitor, in twips.
class Win32LookupMetrics : public LookupMetrics {
 public:
  explicit Win32LookupMetrics(const LookupListView& view) : view_(view) {}
  double TextWidth(const std::string& text) const override;
  double ScreenWidth() const override;

 private:
  const LookupListView& view_;
};

class LookupListView : public DialogView {
 public:
  static constexpr int kListId = 1001;
  static constexpr int kScrollId = 1002;
  static constexpr int kNuevaId = 1003;
  static constexpr int kPanelId = 1004;
  static constexpr int kFirstBoxId = 2000;

  // The presenter is not owned and must outlive the view; it measures with this view
  // while the view lives.
  LookupListView(Lib_FrmCons3& presenter, HWND owner);
  ~LookupListView() override;

  // Applies the presenter's model to the controls.
  void Refresh();
  // Shows the window modally until the presenter hides itself.
  void Run();

  double TwipsPerPixel() const { return 1440.0 / Dpi(); }
  HFONT ListFont() const { return font_.Get(); }
  // The edit field of search box i.
  HWND BoxEdit(int i) const;

  HWND picFields = nullptr;
  std::vector<HWND> CmbSearch;  // one per search box of the model
  HWND ListView1 = nullptr;
  HWND lblFieldName = nullptr;
  HWND HScroll1 = nullptr;
  HWND Frame1 = nullptr;
  HWND CmdAceptar = nullptr;
  HWND CmdCancelar = nullptr;
  HWND CmdNueva = nullptr;

 protected:
  void OnCreate() override;
  void Layout() override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

 private:
  HWND NewBox(int index);
  void ApplyColumns();
  void ApplyLines();
  void ApplyGeometry();
  void ApplyFocus();
  int BoxIndex(HWND window) const;
  bool Preview(MSG& msg);
  bool ListKey(int code, int shift, const std::string& typed);
  bool OnNotify(const NMHDR& header);
  // A column the operator dragged wider or narrower goes to the presenter.
  void TakeColumnWidths();
  void OnScroll(int request);
  // Runs an event of the presenter, then applies the model.
  template <typename F>
  void Forward(F&& event);

  Lib_FrmCons3& presenter_;
  HWND owner_;
  Win32LookupMetrics metrics_;
  Font font_, boldFont_, labelFont_;
  HWND toolTip_ = nullptr;
  int builtLines_ = -1;
  int builtColumns_ = -1;
  SIZE appliedWindow_{};  // the client size last set from the model, in pixels
  bool applying_ = false;
};

// Shows the list window modally over `owner`: the presenter's Form_Load runs first
// (measuring with the window), then the window is shown with the focus in search box 0
// until the presenter hides itself.
void ShowListLookup(Lib_FrmCons3& presenter, HWND owner);

}  // namespace vz::win32
