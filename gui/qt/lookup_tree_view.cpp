/*
 * Builds the tree lookup dialog from the presenter's fixed twips rectangles and then keeps it in
 * step with the presenter. Each user action becomes one presenter call inside Forward. Forward
 * reapplies the whole model through Refresh and ends the modal loop once the presenter reports
 * Hidden. Refresh rebuilds the QTreeWidget only when the presenter's node revision has changed;
 * otherwise it patches ticks, expansion, selection, box text and focus in place. applying_ is set
 * around Refresh so that the signals Qt raises while the model is applied are not sent back to the
 * presenter. items_ maps node indexes to items, and each item keeps its node index in Qt::UserRole
 * for the reverse lookup.
 */
#include "lookup_tree_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTreeWidget>

#include "geometry.h"
#include "lookup/lookup_window.h"

namespace vz::gui {

namespace {

using Tree = Lib_FrmCons3Tree;

// Packs the Qt modifiers into the presenter's mask; for example, Ctrl+Shift gives kShiftMask |
// kCtrlMask. Meta is not counted.
int Shift(Qt::KeyboardModifiers m) {
  int s = 0;
  if (m & Qt::ShiftModifier) s |= key::kShiftMask;
  if (m & Qt::ControlModifier) s |= key::kCtrlMask;
  if (m & Qt::AltModifier) s |= key::kAltMask;
  return s;
}

// The Windows key code of the keys search box 0 reacts to; 0 for the others.
int SearchKeyCode(int qtKey) {
  // Any other key returns 0, which the event filter reads as not a search key, so the key still
  // reaches the combo box.
  switch (qtKey) {
    case Qt::Key_F5:
      return key::kF5;
    case Qt::Key_Up:
      return key::kUp;
    case Qt::Key_Down:
      return key::kDown;
    case Qt::Key_PageUp:
      return key::kPageUp;
    case Qt::Key_PageDown:
      return key::kPageDown;
    default:
      return 0;
  }
}

// Passing the size explicitly keeps embedded null bytes from cutting the text, and the bytes are
// read as UTF-8.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// Qt::Tool makes this a tool window; with CustomizeWindowHint, the frame gets only the title bar
// and close button that are asked for.
LookupTreeView::LookupTreeView(Lib_FrmCons3Tree& presenter, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      presenter_(presenter) {
  // The dpi is read once, and every twips rectangle below is converted with it; the casts to int
  // truncate any fraction of a twip.
  const double dpi = LogicalDpi(*this);
  auto place = [dpi](QWidget* w, const Tree::Rect& r) {
    w->setGeometry(TwipsRect(static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.width),
                             static_cast<int>(r.height), dpi));
  };
  setWindowTitle(QString::fromUtf8(Tree::kCaption));
  resize(TwipsSize(static_cast<int>(Tree::kClientWidth), static_cast<int>(Tree::kClientHeight), dpi));

  picFields = new QFrame(this);
  picFields->setObjectName(QStringLiteral("picFields"));
  place(picFields, Tree::kPicFields);

  // NoInsert keeps the combo box from adding typed text as an item when Enter reaches it.
  CmbSearch = new QComboBox(picFields);
  CmbSearch->setObjectName(QStringLiteral("CmbSearch"));
  CmbSearch->setEditable(true);
  CmbSearch->setInsertPolicy(QComboBox::NoInsert);
  CmbSearch->setToolTip(QString::fromUtf8(Tree::kToolTip));
  place(CmbSearch, Tree::kCmbSearch);

  TreeV = new QTreeWidget(picFields);
  TreeV->setObjectName(QStringLiteral("TreeV"));
  TreeV->setColumnCount(1);
  TreeV->setHeaderHidden(true);
  TreeV->setRootIsDecorated(true);
  TreeV->setItemsExpandable(true);
  // A double click belongs to the presenter through the viewport filter, not to expanding or
  // collapsing a node.
  TreeV->setExpandsOnDoubleClick(false);
  TreeV->setSelectionMode(QAbstractItemView::SingleSelection);
  // Long node texts are shown whole and scroll sideways, as the platform's tree does.
  TreeV->setTextElideMode(Qt::ElideNone);
  // With stretch off, the single column keeps the width that Refresh gives it with
  // resizeColumnToContents. A text wider than the tree then brings up the horizontal scroll bar.
  TreeV->header()->setStretchLastSection(false);
  // The classic style draws the tree lines and the plus/minus boxes.
  if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
    classic->setParent(TreeV);
    TreeV->setStyle(classic);
  }
  place(TreeV, Tree::kTreeV);

  lblFieldName = new QLabel(picFields);
  lblFieldName->setObjectName(QStringLiteral("lblFieldName"));
  // If Tahoma is missing, the style hint lets Qt fall back to a sans serif font.
  QFont tahoma(QStringLiteral("Tahoma"), 8);
  tahoma.setStyleHint(QFont::SansSerif);
  lblFieldName->setFont(tahoma);
  place(lblFieldName, Tree::kLblFieldName);

  Frame1 = new QGroupBox(this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  place(Frame1, Tree::kFrame1);
  // Each button takes its left edge from kButtonLeft[i]; the top, width and height are shared by
  // all three.
  auto button = [&](const char* caption, const char* name, int i) {
    auto* b = new QPushButton(QString::fromUtf8(caption), Frame1);
    b->setObjectName(QString::fromUtf8(name));
    place(b, {Tree::kButtonLeft[i], Tree::kButtonTop, Tree::kButtonWidth, Tree::kButtonHeight});
    return b;
  };
  CmdAceptar = button("&Aceptar", "CmdAceptar", 0);
  CmdCancelar = button("&Cancelar", "CmdCancelar", 1);
  CmdNueva = button("&Nueva Busqueda", "CmdNueva", 2);
  CmdAceptar->setDefault(true);

  MNU_Emergente = new QMenu(this);
  // This fill action is the only menu entry connected to the presenter.
  QAction* llena = MNU_Emergente->addAction(QStringLiteral("Llenar Con Posibles Valores"));
  MNU_Emergente->addSeparator();
  MNU_Emergente->addAction(QStringLiteral("Cancelar"));
  connect(llena, &QAction::triggered, this, [this] { presenter_.MNU_Llena_Click(); });

  // The tab order runs search box, tree, Aceptar, Cancelar, Nueva Busqueda.
  setTabOrder(CmbSearch, TreeV);
  setTabOrder(TreeV, CmdAceptar);
  setTabOrder(CmdAceptar, CmdCancelar);
  setTabOrder(CmdCancelar, CmdNueva);

  // Keys go to the combo box's line edit when it has focus, and mouse events go to the tree's
  // viewport rather than to the tree widget, so the filter watches those objects.
  CmbSearch->installEventFilter(this);
  CmbSearch->lineEdit()->installEventFilter(this);
  TreeV->viewport()->installEventFilter(this);

  // textEdited fires only for user edits and not for setEditText in Refresh; applying_ is checked
  // as well.
  connect(CmbSearch->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!applying_) Forward([&] { presenter_.SetBoxText(0, text.toStdString()); });
  });
  connect(CmbSearch, &QComboBox::activated, this, [this](int) {
    if (!applying_) Forward([&] { presenter_.CmbSearch_Click(0); });
  });
  // itemChanged also fires for text, data and check states set while items are built or refreshed.
  // Those arrive with applying_ set. Comparing with the model's tick drops changes the presenter
  // already has, so only real user ticks reach SetChecked.
  connect(TreeV, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    const int index = IndexOf(item);
    if (applying_ || index < 0 || !presenter_.ShowsCheckBoxes()) return;
    const bool checked = item->checkState(0) == Qt::Checked;
    if (checked == presenter_.Nodes()[static_cast<std::size_t>(index)].checked) return;
    Forward([&] { presenter_.SetChecked(index, checked); });
  });
  // An empty selection is sent to SelectNode as -1.
  connect(TreeV, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (applying_) return;
    const QList<QTreeWidgetItem*> selected = TreeV->selectedItems();
    const int index = selected.isEmpty() ? -1 : IndexOf(selected.front());
    Forward([&] { presenter_.SelectNode(index); });
  });
  connect(TreeV, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    // IndexOf gives -1 for an item without a node index, and that -1 is passed on to the
    // presenter.
    if (!applying_) Forward([&] { presenter_.SetExpanded(IndexOf(item), true); });
  });
  connect(TreeV, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    if (!applying_) Forward([&] { presenter_.SetExpanded(IndexOf(item), false); });
  });
  connect(CmdAceptar, &QPushButton::clicked, this, [this] { Forward([&] { presenter_.CmdAceptar_Click(); }); });
  connect(CmdCancelar, &QPushButton::clicked, this, [this] { Forward([&] { presenter_.CmdCancelar_Click(); }); });
  connect(CmdNueva, &QPushButton::clicked, this, [this] { Forward([&] { presenter_.CmdNueva_Click(); }); });

  // The focus starts in search box 0.
  CmbSearch->setFocus();
}

// The order matters. The event runs first, Refresh then shows its result, and done leaves exec.
// The code used is Accepted whether the user confirmed or cancelled; ShowTreeLookup ignores it.
template <typename F>
void LookupTreeView::Forward(F&& event) {
  event();
  Refresh();
  if (presenter_.Hidden()) done(QDialog::Accepted);
}

QTreeWidgetItem* LookupTreeView::ItemOf(int index) const {
  // An index out of range, such as -1 for no selection, gives nullptr.
  if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
  return items_[static_cast<std::size_t>(index)];
}

int LookupTreeView::IndexOf(const QTreeWidgetItem* item) {
  if (!item) return -1;
  bool ok = false;
  // An item without UserRole data, or with data that is not an integer, gives -1.
  const int index = item->data(0, Qt::UserRole).toInt(&ok);
  return ok ? index : -1;
}

// Adds node index and its whole subtree depth first, in the order of node.children. Roots go
// straight into TreeV. items_ must already be sized by Rebuild so that the slot for index exists.
void LookupTreeView::AddItems(int index, QTreeWidgetItem* parent) {
  const TreeNode& node = presenter_.Nodes()[static_cast<std::size_t>(index)];
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeV);
  item->setText(0, Q(node.text));
  item->setData(0, Qt::UserRole, index);
  // No automatic tristate: a tick never changes a parent.
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // A check state is set only when check boxes are shown, so items otherwise carry no check
  // indicator.
  if (presenter_.ShowsCheckBoxes()) {
    flags |= Qt::ItemIsUserCheckable;
    item->setCheckState(0, node.checked ? Qt::Checked : Qt::Unchecked);
  }
  item->setFlags(flags);
  items_[static_cast<std::size_t>(index)] = item;
  for (int child : node.children) AddItems(child, item);
}

// Rebuild runs only from Refresh, with applying_ set, so the itemChanged signals raised while
// items are built are dropped.
void LookupTreeView::Rebuild() {
  TreeV->clear();
  const std::vector<TreeNode>& nodes = presenter_.Nodes();
  items_.assign(nodes.size(), nullptr);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // Nodes with a negative parent are the roots; each root brings its subtree in through
    // AddItems.
    if (nodes[i].parent < 0) AddItems(static_cast<int>(i), nullptr);
  }
  // Recording the revision lets later Refreshes skip rebuilding until the presenter's nodes
  // change.
  builtRevision_ = presenter_.NodesRevision();
}

void LookupTreeView::Refresh() {
  applying_ = true;
  if (builtRevision_ != presenter_.NodesRevision()) Rebuild();
  const std::vector<TreeNode>& nodes = presenter_.Nodes();
  // Each control is written only where it differs from the model. This avoids redundant signals
  // and keeps the user's scroll and cursor positions intact.
  for (std::size_t i = 0; i < nodes.size() && i < items_.size(); ++i) {
    QTreeWidgetItem* item = items_[i];
    if (presenter_.ShowsCheckBoxes()) {
      const Qt::CheckState want = nodes[i].checked ? Qt::Checked : Qt::Unchecked;
      if (item->checkState(0) != want) item->setCheckState(0, want);
    }
    // setExpanded emits itemExpanded or itemCollapsed, which are ignored here because applying_ is
    // set.
    if (item->isExpanded() != nodes[i].expanded) item->setExpanded(nodes[i].expanded);
  }
  // The column is sized after expansion is applied, so it fits the widest text that is now shown.
  TreeV->resizeColumnToContents(0);
  QTreeWidgetItem* want = ItemOf(presenter_.SelectedNode());
  const QList<QTreeWidgetItem*> selected = TreeV->selectedItems();
  const QTreeWidgetItem* shown = selected.isEmpty() ? nullptr : selected.front();
  // In single selection mode setCurrentItem also selects the item, and scrollToItem brings it into
  // view.
  if (want != shown) {
    if (want) {
      TreeV->setCurrentItem(want);
      TreeV->scrollToItem(want);
    } else {
      TreeV->clearSelection();
    }
  }
  const QString boxText = Q(presenter_.BoxText());
  // Comparing first avoids rewriting the line edit, and so moving its cursor, while the user is
  // typing.
  if (CmbSearch->currentText() != boxText) CmbSearch->setEditText(boxText);
  // The focus moves only when the presenter raises its focus serial, so each focus request is
  // applied once. Target 0 is search box 0, kFocusTree is the tree, and any other target moves
  // nothing.
  if (appliedFocusSerial_ != presenter_.FocusSerial()) {
    appliedFocusSerial_ = presenter_.FocusSerial();
    if (presenter_.FocusTarget() == Tree::kFocusTree) TreeV->setFocus();
    if (presenter_.FocusTarget() == 0) CmbSearch->setFocus();
  }
  applying_ = false;
}

bool LookupTreeView::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == CmbSearch || watched == CmbSearch->lineEdit()) && event->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(event);
    // Returning true keeps the combo box from also acting on the key; Up and Down, for instance,
    // would otherwise change its current item.
    if (const int code = SearchKeyCode(ke->key())) {
      const int shift = Shift(ke->modifiers());
      Forward([&] { presenter_.CmbSearch_KeyDown(0, code, shift); });
      return true;
    }
    if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
      // click() emits clicked, so Enter goes through the same Forward as pressing Aceptar.
      CmdAceptar->click();
      return true;
    }
    if (ke->key() == Qt::Key_Escape) {
      reject();
      return true;
    }
  }
  // A double click anywhere in the viewport, including empty space below the nodes, is forwarded
  // and then consumed.
  if (watched == TreeV->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    Forward([&] { presenter_.TreeV_DblClick(); });
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// QDialog::reject is not called, so the window closes only when the presenter hides itself.
void LookupTreeView::reject() {
  Forward([&] { presenter_.CmdCancelar_Click(); });
}

void LookupTreeView::closeEvent(QCloseEvent* event) {
  // If the presenter is already hidden, such as after done(), the close is accepted without asking
  // it again. Otherwise Form_QueryClose decides, and the window stays open if the presenter is
  // still visible.
  if (!presenter_.Hidden()) {
    presenter_.Form_QueryClose();
    Refresh();
  }
  if (presenter_.Hidden()) {
    event->accept();
    done(QDialog::Rejected);
  } else {
    event->ignore();
  }
}

// The view exists before Form_Load so that the load finds the window. If the load already hides
// the presenter, exec is skipped and the window is never shown.
void ShowTreeLookup(Lib_FrmCons3Tree& presenter) {
  LookupTreeView view(presenter, QApplication::activeWindow());
  presenter.Form_Load();
  view.Refresh();
  if (!presenter.Hidden()) view.exec();
}

}  // namespace vz::gui
