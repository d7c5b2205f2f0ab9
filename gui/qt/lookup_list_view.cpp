/*
 * Shows the Lib_FrmCons3 list lookup as a dialog whose widgets mirror the presenter's state and
 * whose user events go back to it. Each event passes through Forward, which calls the presenter
 * and then Refresh, rebuilding columns, lines, geometry and focus from the presenter's state; the
 * dialog ends once the presenter has hidden. While Refresh runs, applying_ is set so that the
 * signals Qt emits as widgets are updated are not sent back as user events. Keys reach the
 * presenter as Windows virtual-key codes with shift masks, and sizes as twips.
 */
#include "lookup_list_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>
#include <cmath>

#include "geometry.h"

namespace vz::gui {

namespace {

using List = Lib_FrmCons3;

// Passes the explicit length, so embedded NUL bytes are kept.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Splits the packed colour into its components with the colour helpers.
QColor Colour(int32_t c) { return QColor(colour::Red(c), colour::Green(c), colour::Blue(c)); }

// Button placement inside Frame1, twips.
constexpr double kButtonGap = 60;

}  // namespace

// Measured in pixels with the widget's font and returned in twips; 100 pixels at 96 dpi give 1500
// twips.
double QtLookupMetrics::TextWidth(const std::string& text) const {
  return QFontMetricsF(widget_.font()).horizontalAdvance(Q(text)) * 1440.0 / LogicalDpi(widget_);
}

// Uses the widget's screen, else the primary one, else a width of 1280 pixels; at 96 dpi 1280
// pixels are 19200 twips.
double QtLookupMetrics::ScreenWidth() const {
  const QScreen* screen = widget_.screen() ? widget_.screen() : QGuiApplication::primaryScreen();
  const int pixels = screen ? screen->geometry().width() : 1280;
  return pixels * 1440.0 / LogicalDpi(widget_);
}

// Only Shift, Control and Alt are reported; other modifiers are dropped.
int ShiftState(Qt::KeyboardModifiers m) {
  int s = 0;
  if (m & Qt::ShiftModifier) s |= key::kShiftMask;
  if (m & Qt::ControlModifier) s |= key::kCtrlMask;
  if (m & Qt::AltModifier) s |= key::kAltMask;
  return s;
}

// Maps a Qt key to a Windows virtual-key code, or 0 when there is none. Digit 5 on the keypad
// gives 96 + 5 = 101, and on the main row '5' = 53. Keypad-only keys such as * and + give 0
// without the keypad modifier.
int WindowsKeyCode(int k, Qt::KeyboardModifiers m) {
  if (k >= Qt::Key_0 && k <= Qt::Key_9) {
    return (m & Qt::KeypadModifier) ? 96 + (k - Qt::Key_0) : '0' + (k - Qt::Key_0);
  }
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return key::kF1 + (k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace: return key::kBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return key::kReturn;
    case Qt::Key_Escape: return key::kEscape;
    case Qt::Key_Space: return key::kSpace;
    case Qt::Key_PageUp: return key::kPageUp;
    case Qt::Key_PageDown: return key::kPageDown;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return key::kUp;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return key::kDown;
    case Qt::Key_Insert: return key::kInsert;
    case Qt::Key_Delete: return key::kDelete;
    case Qt::Key_Super_L: return 91;
    case Qt::Key_Super_R: return 92;
    case Qt::Key_Menu: return 93;
    case Qt::Key_Asterisk: return (m & Qt::KeypadModifier) ? 106 : 0;
    case Qt::Key_Plus: return (m & Qt::KeypadModifier) ? 107 : 0;
    case Qt::Key_Minus: return (m & Qt::KeypadModifier) ? 109 : 189;
    case Qt::Key_Period: return (m & Qt::KeypadModifier) ? 110 : 190;
    case Qt::Key_Slash: return (m & Qt::KeypadModifier) ? 111 : 191;
    case Qt::Key_Comma: return 188;
    default: return 0;
  }
}

// A tool window with a title bar and close box only. Its metrics are registered so the presenter
// can measure text during Form_Load.
LookupListView::LookupListView(Lib_FrmCons3& presenter, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      presenter_(presenter),
      metrics_(*this) {
  setWindowTitle(QString::fromUtf8(List::kCaption));
  presenter_.SetMetrics(&metrics_);

  picFields = new QFrame(this);
  picFields->setObjectName(QStringLiteral("picFields"));

  // A flat, single-selection, read-only list. Its own horizontal scroll bar is off because
  // HScroll1 scrolls by sliding picFields sideways.
  ListView1 = new QTreeWidget(picFields);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setRootIsDecorated(false);
  ListView1->setUniformRowHeights(true);
  ListView1->setItemsExpandable(false);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListView1->setAllColumnsShowFocus(true);
  ListView1->setSortingEnabled(false);  // the presenter sorts
  QHeaderView* header = ListView1->header();
  header->setSectionsClickable(true);
  header->setSectionsMovable(false);
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::Interactive);
  // A minimum of 1 lets widths as small as one pixel from the presenter take effect.
  header->setMinimumSectionSize(1);

  lblFieldName = new QLabel(picFields);
  lblFieldName->setObjectName(QStringLiteral("lblFieldName"));
  QFont tahoma(QStringLiteral("Tahoma"), 8);
  tahoma.setStyleHint(QFont::SansSerif);
  lblFieldName->setFont(tahoma);

  // Parented to the dialog, not picFields, so it stays put while picFields slides left.
  HScroll1 = new QScrollBar(Qt::Horizontal, this);
  HScroll1->setObjectName(QStringLiteral("HScroll1"));

  Frame1 = new QGroupBox(this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  const double dpi = LogicalDpi(*this);
  // Buttons run left to right inside Frame1 at left = gap + i * (width + gap), centred vertically.
  // The event filter lets a button's focus tell the presenter that neither a box nor the list has
  // the focus.
  auto button = [&](const char* caption, const char* name, int i) {
    auto* b = new QPushButton(QString::fromUtf8(caption), Frame1);
    b->setObjectName(QString::fromUtf8(name));
    const double left = kButtonGap + i * (List::kButtonWidth + kButtonGap);
    const double top = (List::kFrame1Height - List::kButtonHeight) / 2;
    b->setGeometry(TwipsRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(List::kButtonWidth),
                             static_cast<int>(List::kButtonHeight), dpi));
    b->installEventFilter(this);
    return b;
  };
  CmdAceptar = button("&Aceptar", "CmdAceptar", 0);
  CmdCancelar = button("&Cancelar", "CmdCancelar", 1);
  CmdNueva = button("&Nueva Busqueda", "CmdNueva", 2);
  // Enter clicks the focused button; Aceptar is the default when no button has the focus
  // (the search boxes and the list handle Enter themselves).
  CmdAceptar->setDefault(true);
  for (QPushButton* b : {CmdAceptar, CmdCancelar, CmdNueva}) b->setAutoDefault(true);

  // Keys and focus arrive at the list, but double clicks arrive at its viewport.
  ListView1->installEventFilter(this);
  ListView1->viewport()->installEventFilter(this);
  // Kept above picFields, which can reach past the visible area.
  HScroll1->raise();
  Frame1->raise();

  // The presenter counts lines from 1; 0 means no current line.
  connect(ListView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
    if (applying_) return;
    const int line = current ? ListView1->indexOfTopLevelItem(current) + 1 : 0;
    Forward([&] { presenter_.ListView1_ItemClick(line); });
  });
  // itemChanged fires for any data change. Only a column 0 check change goes on, and only for a
  // line in range whose state differs from the presenter's.
  connect(ListView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (applying_ || column != 0 || !presenter_.ShowsCheckBoxes()) return;
    const int line = ListView1->indexOfTopLevelItem(item) + 1;
    if (line < 1 || line > static_cast<int>(presenter_.Lines().size())) return;
    const bool checked = item->checkState(0) == Qt::Checked;
    if (checked == presenter_.Lines()[static_cast<std::size_t>(line - 1)].checked) return;
    Forward([&] { presenter_.ListView1_ItemCheck(line, checked); });
  });
  // Header sections count from 0; the presenter's columns count from 1.
  connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
    if (!applying_) Forward([&] { presenter_.ListView1_ColumnClick(section + 1); });
  });
  // The new width goes to the presenter in twips.
  connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
    if (!applying_) Forward([&] { presenter_.ListView1_ColumnResize(section + 1, size * TwipsPerPixel()); });
  });
  connect(HScroll1, &QScrollBar::valueChanged, this, [this](int value) {
    if (!applying_) Forward([&] { presenter_.HScroll1_Change(value); });
  });
  connect(CmdAceptar, &QPushButton::clicked, this, [this] { Forward([&] { presenter_.CmdAceptar_Click(); }); });
  connect(CmdCancelar, &QPushButton::clicked, this, [this] { Forward([&] { presenter_.CmdCancelar_Click(); }); });
  connect(CmdNueva, &QPushButton::clicked, this, [this] { Forward([&] { presenter_.CmdNueva_Click(); }); });

  // Brings the empty widgets in line with the presenter from the start.
  Refresh();
}

// Detaches the metrics so the presenter does not keep a pointer to this view's member after it is
// destroyed.
LookupListView::~LookupListView() { presenter_.SetMetrics(nullptr); }

// 15 twips per pixel at 96 dpi.
double LookupListView::TwipsPerPixel() const { return 1440.0 / LogicalDpi(*this); }

// NoInsert keeps Enter from adding typed text as an item. textEdited fires only for user typing,
// not for setEditText in Refresh. The filter is installed on both the box and its line edit,
// because keys and focus reach the editor. Each new box is chained into the tab order after the
// previous one.
QComboBox* LookupListView::NewBox(int index) {
  auto* box = new QComboBox(picFields);
  box->setObjectName(QStringLiteral("CmbSearch%1").arg(index));
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setToolTip(QString::fromUtf8(List::kToolTip));
  box->setAutoFillBackground(true);
  box->installEventFilter(this);
  box->lineEdit()->installEventFilter(this);
  connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, index](const QString& text) {
    if (!applying_) Forward([&] { presenter_.SetBoxText(index, text.toStdString()); });
  });
  connect(box, &QComboBox::activated, this, [this, index](int) {
    if (!applying_) Forward([&] { presenter_.CmbSearch_Click(index); });
  });
  box->show();
  if (index > 0) setTabOrder(CmbSearch[static_cast<std::size_t>(index - 1)], box);
  return box;
}

// Before exec the dialog is not visible, so done is skipped; ShowListLookup checks Hidden itself.
// The result is always Accepted, and callers read the outcome from the presenter.
template <typename F>
void LookupListView::Forward(F&& event) {
  event();
  Refresh();
  if (presenter_.Hidden() && isVisible()) done(QDialog::Accepted);
}

// Headings are rebuilt only when the presenter's column revision changes, but widths and the sort
// indicator are applied on every Refresh. At least one column is kept so an empty list still shows
// a header. A width of 1500 twips at 15 twips per pixel becomes 100 pixels.
void LookupListView::ApplyColumns() {
  const std::vector<ListColumn>& columns = presenter_.Columns();
  const int n = static_cast<int>(columns.size());
  if (builtColumns_ != presenter_.ColumnsRevision()) {
    ListView1->setColumnCount(std::max(n, 1));
    QStringList labels;
    for (const ListColumn& c : columns) labels << Q(c.heading);
    if (labels.isEmpty()) labels << QString();
    ListView1->setHeaderLabels(labels);
    builtColumns_ = presenter_.ColumnsRevision();
  }
  QHeaderView* header = ListView1->header();
  const double tpp = TwipsPerPixel();
  for (int i = 0; i < n; ++i) {
    const int px = static_cast<int>(std::lround(columns[static_cast<std::size_t>(i)].width / tpp));
    if (header->sectionSize(i) != px) header->resizeSection(i, px);
  }
  header->setSortIndicatorShown(presenter_.Sorted());
  if (presenter_.Sorted()) {
    header->setSortIndicator(presenter_.SortKey(), presenter_.Order() == List::SortOrder::kAscending
                                                       ? Qt::AscendingOrder
                                                       : Qt::DescendingOrder);
  }
}

// Runs only on a new lines revision. Items are recreated only when the count changes and are
// otherwise updated in place, each property only when it differs. Selection is applied every time:
// SelectedLine counts from 1, and 0 clears the current item and the selection.
void LookupListView::ApplyLines() {
  const std::vector<ListLine>& lines = presenter_.Lines();
  if (builtLines_ != presenter_.LinesRevision()) {
    const int count = static_cast<int>(lines.size());
    if (ListView1->topLevelItemCount() != count) {
      ListView1->clear();
      QList<QTreeWidgetItem*> items;
      items.reserve(count);
      for (int i = 0; i < count; ++i) items << new QTreeWidgetItem();
      ListView1->addTopLevelItems(items);
    }
    const int columns = ListView1->columnCount();
    const bool checks = presenter_.ShowsCheckBoxes();
    for (int i = 0; i < count; ++i) {
      const ListLine& line = lines[static_cast<std::size_t>(i)];
      QTreeWidgetItem* item = ListView1->topLevelItem(i);
      Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
      if (checks) flags |= Qt::ItemIsUserCheckable;
      if (item->flags() != flags) item->setFlags(flags);
      for (int c = 0; c < columns; ++c) {
        const QString text = c < static_cast<int>(line.cells.size()) ? Q(line.cells[static_cast<std::size_t>(c)]) : QString();
        if (item->text(c) != text) item->setText(c, text);
        if (line.colour) {
          item->setForeground(c, Colour(*line.colour));
        } else {
          item->setData(c, Qt::ForegroundRole, QVariant());
        }
        QFont font = ListView1->font();
        font.setBold(line.bold);
        if (item->font(c) != font) item->setFont(c, font);
      }
      if (checks) {
        const Qt::CheckState want = line.checked ? Qt::Checked : Qt::Unchecked;
        // A fresh item has no check state, and checkState reports that as Unchecked, so the null
        // test is what makes an unchecked box appear.
        if (item->data(0, Qt::CheckStateRole).isNull() || item->checkState(0) != want) item->setCheckState(0, want);
      } else if (!item->data(0, Qt::CheckStateRole).isNull()) {
        item->setData(0, Qt::CheckStateRole, QVariant());
      }
    }
    builtLines_ = presenter_.LinesRevision();
  }
  const int selected = presenter_.SelectedLine();
  QTreeWidgetItem* want = selected > 0 ? ListView1->topLevelItem(selected - 1) : nullptr;
  if (ListView1->currentItem() != want) {
    if (want) {
      ListView1->setCurrentItem(want);
      ListView1->scrollToItem(want);
    } else {
      ListView1->setCurrentItem(nullptr);
      ListView1->clearSelection();
    }
  } else if (want && !want->isSelected()) {
    want->setSelected(true);
  }
}

// The window size, given in twips including the frame, is applied only when it differs from the
// last size applied or taken from a user resize, so a user resize is not undone. picFields is
// shifted left by the scroll value. Heights are clamped at 0.
void LookupListView::ApplyGeometry() {
  const List::Geometry& g = presenter_.Geom();
  const double tpp = TwipsPerPixel();
  auto px = [tpp](double twips) { return static_cast<int>(std::lround(twips / tpp)); };

  const QSize client(px(g.windowWidth - List::kFrameWidth), px(g.windowHeight - List::kFrameHeight));
  if (client != appliedWindow_) {
    appliedWindow_ = client;
    if (size() != client) resize(client);
  }
  picFields->setGeometry(-px(g.scrollValue), 0, px(g.picWidth), std::max(px(g.picHeight), 0));
  ListView1->setGeometry(0, px(List::kListTop), px(g.listWidth), std::max(px(g.listHeight), 0));
  lblFieldName->setGeometry(0, px(List::kListTop + std::max(g.listHeight, 0.0)) + 2, 10, px(210));

  // Boxes are created on demand and never removed.
  const std::vector<SearchBox>& boxes = presenter_.Boxes();
  while (CmbSearch.size() < boxes.size()) CmbSearch.push_back(NewBox(static_cast<int>(CmbSearch.size())));
  QHeaderView* header = ListView1->header();
  const int columns = static_cast<int>(presenter_.Columns().size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const SearchBox& b = boxes[i];
    // Boxes past the last column use the presenter's left in twips instead.
    QComboBox* box = CmbSearch[i];
    // A box stands exactly over its column's left edge as the header draws it.
    const int left = static_cast<int>(i) < columns
                         ? header->mapTo(picFields, QPoint(header->sectionViewportPosition(static_cast<int>(i)), 0)).x()
                         : px(b.left);
    box->setGeometry(left, 0, std::max(px(b.width), 1), px(List::kBoxHeight));
    // The first box is always shown.
    box->setVisible(b.visible || i == 0);
    const QString text = Q(b.text);
    // Setting the text only when it differs leaves the cursor alone while the user types.
    if (box->currentText() != text) box->setEditText(text);
    QPalette pal = box->lineEdit()->palette();
    const QColor bg = Colour(b.background);
    // The background goes to both the editor and the combo, and only when it changed.
    if (pal.color(QPalette::Base) != bg) {
      pal.setColor(QPalette::Base, bg);
      box->lineEdit()->setPalette(pal);
      QPalette boxPal = box->palette();
      boxPal.setColor(QPalette::Base, bg);
      box->setPalette(boxPal);
    }
  }

  HScroll1->setGeometry(0, px(g.scrollTop), std::max(px(g.scrollWidth), 1), px(List::kScrollHeight));
  // Scroll values are in twips: one step moves 120 twips, and a page moves the visible width.
  HScroll1->setRange(0, static_cast<int>(g.scrollMax));
  HScroll1->setSingleStep(120);
  HScroll1->setPageStep(std::max(static_cast<int>(g.scrollWidth), 1));
  if (HScroll1->value() != static_cast<int>(g.scrollValue)) HScroll1->setValue(static_cast<int>(g.scrollValue));
  Frame1->setGeometry(px(g.frameLeft), px(g.frameTop), px(List::kFrame1Width), px(List::kFrame1Height));
}

// The presenter's Focus is the list, a box index, or anything else for no change. Focus already on
// the target or inside it, such as a box's line edit, is left alone. Before the dialog is shown,
// the application's focus widget belongs to another window, so the dialog's own focus widget is
// compared instead.
void LookupListView::ApplyFocus() {
  const int target = presenter_.Focus();
  QWidget* want = nullptr;
  if (target == List::kFocusList) want = ListView1;
  if (target >= 0 && target < static_cast<int>(CmbSearch.size())) want = CmbSearch[static_cast<std::size_t>(target)];
  if (!want) return;
  QWidget* focused = QApplication::focusWidget();
  if (focused == want || (focused && want->isAncestorOf(focused))) return;
  if (!isVisible() && focusWidget() && (focusWidget() == want || want->isAncestorOf(focusWidget()))) return;
  want->setFocus(Qt::OtherFocusReason);
}

// The order matters: lines use the column count, box positions use the header sections, and focus
// can target boxes that ApplyGeometry just created.
void LookupListView::Refresh() {
  applying_ = true;
  ApplyColumns();
  ApplyLines();
  ApplyGeometry();
  ApplyFocus();
  applying_ = false;
}

// Matches the combo or its line edit; -1 when neither.
int LookupListView::BoxIndex(const QObject* watched) const {
  for (std::size_t i = 0; i < CmbSearch.size(); ++i) {
    if (watched == CmbSearch[i] || watched == CmbSearch[i]->lineEdit()) return static_cast<int>(i);
  }
  return -1;
}

// The return value tells the filter whether to consume the key. Space is consumed only without
// check boxes, so Qt can toggle a check. Return, Insert, Delete and Backspace are consumed.
// Function keys and codes 91 to 93 pass on. Printable text is consumed so Qt's type-ahead search
// does not move the selection, and arrows and paging keys reach Qt for navigation.
bool LookupListView::ListKey(int code, int shift, const QString& typed) {
  const std::string text = typed.toStdString();
  Forward([&] { presenter_.ListView1_KeyDown(code, shift, text); });
  if (presenter_.Hidden()) return true;
  if (code == key::kSpace) return !presenter_.ShowsCheckBoxes();
  if (code == key::kReturn || code == key::kInsert || code == key::kDelete || code == key::kBack) return true;
  if ((code >= key::kF1 && code <= key::kF24) || (code >= 91 && code <= 93)) return false;
  return !typed.isEmpty() && typed.at(0).isPrint();
}

// FocusIn reports the new focus target to the presenter and still lets the base class see the
// event. Key presses are offered to the presenter's form-level handler, then to the box or list
// rules.
bool LookupListView::eventFilter(QObject* watched, QEvent* event) {
  const int box = BoxIndex(watched);
  if (event->type() == QEvent::FocusIn && !applying_) {
    if (box >= 0) {
      Forward([&] { presenter_.SetFocus(box); });
    } else if (watched == ListView1) {
      Forward([&] { presenter_.SetFocus(List::kFocusList); });
    } else if (watched == CmdAceptar || watched == CmdCancelar || watched == CmdNueva) {
      Forward([&] { presenter_.SetFocus(List::kFocusNone); });
    }
    return QDialog::eventFilter(watched, event);
  }
  if (event->type() == QEvent::KeyPress) {
    // A key a box's editor leaves reaches the box again; only F12 is consumed at the first.
    auto* ke = static_cast<QKeyEvent*>(event);
    const int code = WindowsKeyCode(ke->key(), ke->modifiers());
    const int shift = ShiftState(ke->modifiers());
    // A key the form handler takes is consumed after a plain Refresh, without the Hidden check
    // that Forward makes.
    if (code != 0 && presenter_.Form_KeyDown(code, shift)) {
      Refresh();
      return true;
    }
    if (box >= 0) {
      if (code == key::kReturn) {
        Forward([&] { presenter_.CmdAceptar_Click(); });
        return true;
      }
      if (code == key::kEscape) {
        // reject is overridden, so this also becomes a Cancelar click.
        reject();
        return true;
      }
      if (code == key::kF5 || code == key::kUp || code == key::kDown || code == key::kPageUp ||
          code == key::kPageDown) {
        Forward([&] { presenter_.CmbSearch_KeyDown(box, code, shift); });
        return true;
      }
      return false;
    }
    if (watched == ListView1) {
      // Esc and Tab go on to Qt, so the dialog rejects or the focus moves.
      if (code == key::kEscape || code == 9) return false;
      return ListKey(code, shift, ke->text());
    }
    return false;
  }
  // A double click anywhere in the viewport counts as a double click on the list.
  if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    Forward([&] { presenter_.ListView1_DblClick(); });
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Handles only user resizes: none during Refresh and none that match the size last applied. The
// size returns to the presenter in twips with the frame added back; 400 pixels at 15 twips per
// pixel are 6000 twips plus kFrameWidth.
void LookupListView::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (applying_ || size() == appliedWindow_) return;
  const double tpp = TwipsPerPixel();
  const QSize s = size();
  appliedWindow_ = s;
  Forward([&] {
    presenter_.Form_Resize(s.width() * tpp + List::kFrameWidth, s.height() * tpp + List::kFrameHeight);
  });
}

// Esc and any other rejection become a Cancelar click; the dialog ends only if that hides the
// presenter.
void LookupListView::reject() {
  Forward([&] { presenter_.CmdCancelar_Click(); });
}

// Form_QueryClose may leave the presenter showing, and then the close is ignored.
void LookupListView::closeEvent(QCloseEvent* event) {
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

// The view exists before Form_Load so the presenter's metrics are set while it loads. The modal
// loop starts only if loading did not hide the presenter. The destructor at scope end detaches the
// metrics.
void ShowListLookup(Lib_FrmCons3& presenter) {
  LookupListView view(presenter, QApplication::activeWindow());
  presenter.Form_Load();
  presenter.SetFocus(0);
  view.Refresh();
  if (!presenter.Hidden()) view.exec();
}

}  // namespace vz::gui
