// Lib_FrmCons3 on screen: the modal list lookup window "Consulta..." that renders the list
// presenter and forwards its events.
//
// A resizable tool window, initially 7260 x 4530 twips of client area (15 twips a pixel
// at 96 dpi, scaled with the screen's dpi); every control is placed where the presenter's
// model puts it. The panel picFields holds one editable combo box per column (tool tip
// "F5 realiza nueva busqueda"; it never gains items), the list ListView1 and the empty
// label lblFieldName (Tahoma). The list shows the model's columns (their headers sort
// when clicked), lines, ticks and stock colours; it never scrolls sideways by itself:
// the scroll bar HScroll1 below shifts picFields, boxes and list together, so each box
// stays over its column. Dragging a column edge hands the new width to the presenter,
// which moves the boxes (and saves the widths when the window is set to). Frame1 at the
// bottom holds "&Aceptar" (default), "&Cancelar" and "&Nueva Busqueda". Lines cannot be
// edited in place. The pop-up menu is never shown, so it has no view.
//
// The view measures for the presenter: a text's width in the window's font and the
// screen's width, both in twips.
//
// Keys. Every key reaches Form_KeyDown first (F12 is consumed there). Keys arrive as
// Windows key codes with the shift state and the text they type. In a search box F5 and
// Up, Down, Page Up, Page Down go to CmbSearch_KeyDown; Enter presses Aceptar (no item is
// added) and Esc cancels; other keys edit the box, and every edit goes to the presenter.
// In the list every key goes to ListView1_KeyDown; Enter, Insert, Delete, Backspace and
// the keys that type something stop there (they confirm, change quantities or go to the
// search box), except Space with ticks shown, which the list uses to tick the current
// line. A double click confirms. Esc and "&Cancelar" cancel; the close box is
// Form_QueryClose, which cancels. After every event the view applies the model again;
// once the presenter has hidden itself the modal loop ends.
#pragma once

#include <QDialog>
#include <vector>

#include "lookup/lib_frm_cons3.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QTreeWidget;

namespace vz::gui {

// The measure of the window's font and screen, in twips.
class QtLookupMetrics : public LookupMetrics {
 public:
  explicit QtLookupMetrics(const QWidget& widget) : widget_(widget) {}
  double TextWidth(const std::string& text) const override;
  double ScreenWidth() const override;

 private:
  const QWidget& widget_;
};

// The Windows key code of a Qt key (letters and digits by their capital and digit codes,
// keypad digits 96 to 105, function keys 112 to 135); 0 for keys without one.
int WindowsKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);
// The shift state of the modifiers: 1 Shift, 2 Ctrl, 4 Alt.
int ShiftState(Qt::KeyboardModifiers modifiers);

class LookupListView : public QDialog {
  Q_OBJECT

 public:
  // The presenter is not owned and must outlive the view; it measures with this view
  // while the view lives.
  explicit LookupListView(Lib_FrmCons3& presenter, QWidget* parent = nullptr);
  ~LookupListView() override;

  // Applies the presenter's model to the controls.
  void Refresh();

  double TwipsPerPixel() const;

  QFrame* picFields = nullptr;
  std::vector<QComboBox*> CmbSearch;  // one per search box of the model
  QTreeWidget* ListView1 = nullptr;
  QLabel* lblFieldName = nullptr;
  QScrollBar* HScroll1 = nullptr;
  QGroupBox* Frame1 = nullptr;
  QPushButton* CmdAceptar = nullptr;
  QPushButton* CmdCancelar = nullptr;
  QPushButton* CmdNueva = nullptr;

 protected:
  void reject() override;  // Esc
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QComboBox* NewBox(int index);
  void ApplyColumns();
  void ApplyLines();
  void ApplyGeometry();
  void ApplyFocus();
  int BoxIndex(const QObject* watched) const;
  bool ListKey(int code, int shift, const QString& typed);
  // Runs an event of the presenter, then applies the model and follows a hide.
  template <typename F>
  void Forward(F&& event);

  Lib_FrmCons3& presenter_;
  QtLookupMetrics metrics_;
  int builtLines_ = -1;
  int builtColumns_ = -1;
  QSize appliedWindow_;  // the client size last set from the model, in pixels
  bool applying_ = false;
};

// Shows the list window modally, as the Qt Ui does for a list lookup: the presenter's
// Form_Load runs first (measuring with the window), then the window is shown with the
// focus in search box 0 until the presenter hides itself.
void ShowListLookup(Lib_FrmCons3& presenter);

}  // namespace vz::gui
