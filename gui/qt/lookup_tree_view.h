// Lib_FrmCons3Tree on screen: the modal tree lookup window "Consulta..." that renders the
// tree presenter and forwards its events.
//
// A resizable tool window with a client area of 5910 x 4530 twips (15 twips a pixel at
// 96 dpi, scaled with the screen's dpi); its layout is fixed, resizing moves nothing.
// picFields holds search box 0 (an editable combo box with the tool tip "F5 realiza nueva
// busqueda" that never gains items), the tree and the empty label lblFieldName (Tahoma);
// Frame1 below holds "&Aceptar" (the default button), "&Cancelar" and "&Nueva Busqueda".
// The tree draws its lines, plus/minus signs and root decoration in the classic Windows
// style; it shows check boxes when the presenter does, and the root "Consulta..." stays
// expanded.
//
// Events. Every edit of search box 0 goes to the presenter as it is typed. In the box,
// F5 and Up, Down, Page Up, Page Down go to CmbSearch_KeyDown (the arrows move the focus
// to the tree); Enter presses Aceptar and adds no item. The tree forwards no keys; Space
// and a click on a box tick the node, which the presenter carries three levels down. The
// view then applies every node's tick without running TreeV_NodeCheck again and without
// the tree control changing a parent by itself. A double click anywhere in the tree
// confirms. Esc and "&Cancelar" cancel; the close box is Form_QueryClose, which cancels.
// After every event the view applies the presenter's model again; once the presenter has
// hidden itself the modal loop ends.
#pragma once

#include <QDialog>
#include <vector>

#include "lookup/lib_frm_cons3_tree.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vz::gui {

class LookupTreeView : public QDialog {
  Q_OBJECT

 public:
  // The presenter is not owned and must outlive the view.
  explicit LookupTreeView(Lib_FrmCons3Tree& presenter, QWidget* parent = nullptr);

  // Applies the presenter's model to the controls.
  void Refresh();

  // The tree item that shows node `index`; nullptr when there is none.
  QTreeWidgetItem* ItemOf(int index) const;
  // The node an item shows; -1 for none.
  static int IndexOf(const QTreeWidgetItem* item);

  QFrame* picFields = nullptr;
  QComboBox* CmbSearch = nullptr;  // search box 0
  QTreeWidget* TreeV = nullptr;
  QLabel* lblFieldName = nullptr;
  QGroupBox* Frame1 = nullptr;
  QPushButton* CmdAceptar = nullptr;
  QPushButton* CmdCancelar = nullptr;
  QPushButton* CmdNueva = nullptr;
  QMenu* MNU_Emergente = nullptr;  // never shown

 protected:
  void reject() override;  // Esc
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Rebuild();
  void AddItems(int index, QTreeWidgetItem* parent);
  // Runs an event of the presenter, then applies the model and follows a hide.
  template <typename F>
  void Forward(F&& event);

  Lib_FrmCons3Tree& presenter_;
  std::vector<QTreeWidgetItem*> items_;
  int builtRevision_ = -1;
  int appliedFocusSerial_ = 0;
  bool applying_ = false;
};

// Shows the tree window modally, as the Qt Ui does for a tree lookup: the presenter's
// Form_Load runs first, then the window is shown until the presenter hides itself.
void ShowTreeLookup(Lib_FrmCons3Tree& presenter);

}  // namespace vz::gui
