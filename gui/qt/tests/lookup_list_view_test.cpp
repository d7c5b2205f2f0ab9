// The list lookup window on screen, over a real VELK file: boxes stay over their columns
// after a column drag, a resize and a scroll; typing selects; F5 reloads; a header click
// sorts; Space ticks a line the presenter sees; Enter, a double click, Esc and the close
// box end the window with the right results; a stock colour is drawn.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtTest>
#include <memory>
#include <string>

#include "geometry.h"
#include "lookup/lib_cls_cons3.h"
#include "lookup/lib_frm_cons3.h"
#include "lookup_list_view.h"
#include "qt_ui.h"
#include "support/velk_fixture.h"

using vz::Lib_FrmCons3;
using vz::gui::LookupListView;
namespace key = vz::key;

namespace {

// Three columns, so the view builds three search boxes; CODIGO is the field that is returned.
constexpr const char* kQuery = "SELECT CODIGO, RAZON_SOCIAL, LOCALIDAD FROM LK_CLIENTES ORDER BY CODIGO";

// A started VELK file with clients and articles, and a list window presenter on `sql`.
struct Setup {
  // Five clients and two articles; the quoted "**Cantidad**" column exists only for the quantity
  // test, and PUNTOPEDIDO and Stock only for the stock colour test.
  explicit Setup(const std::string& sql = kQuery) {
    f.StartUp(false);
    f.RunVelk(
        "CREATE TABLE LK_CLIENTES (CODIGO VARCHAR(10), RAZON_SOCIAL VARCHAR(40), LOCALIDAD VARCHAR(30));"
        "INSERT INTO LK_CLIENTES VALUES ('A10','GARCIA SA','Tandil'),('A11','GARBO SRL','Azul'),"
        "('B20','GARDEL','Olavarr\xC3\xAD" "a'),('C30','BOGART','Tandil'),('D40','O''Brien','Azul');"
        "CREATE TABLE LK_ARTICULOS (IDARTICULO VARCHAR(10), DESCRIPCION VARCHAR(40), PUNTOPEDIDO MONEY, "
        "Stock MONEY, \"**Cantidad**\" VARCHAR(12));"
        "INSERT INTO LK_ARTICULOS VALUES ('T1','Tornillo',0,5,'2.00'),('T2','Tuerca',10,4,'1.0');");
    list.SQL = sql;
    // Confirmed lines return their CODIGO cell, which is what the Enter and double-click cases
    // compare.
    list.CampoDevuelto = "CODIGO";
  }
  vz::test::VelkFixture f;
  Lib_FrmCons3 list;
};

// The view on screen after the load, as ShowListLookup shows it (but not modal).
std::unique_ptr<LookupListView> Shown(Setup& s) {
  // The view is built on the presenter before Form_Load, and Refresh runs only after the load and
  // after box 0 takes the focus, so the first paint shows the rows and the cyan box.
  auto view = std::make_unique<LookupListView>(s.list);
  s.list.Form_Load();
  s.list.SetFocus(0);
  view->Refresh();
  view->show();
  // A window that is never exposed only warns, and then the global positions compared below may
  // not match the screen.
  if (!QTest::qWaitForWindowExposed(view.get())) qWarning("window not exposed");
  return view;
}

// The screen position of the left edge of column i, as the header draws it.
int ColumnLeft(const LookupListView& v, int i) {
  const QHeaderView* h = v.ListView1->header();
  // sectionViewportPosition already counts moved sections and the header's scroll; mapping it to
  // global coordinates lets it be compared with boxes that sit in another parent.
  return h->mapToGlobal(QPoint(h->sectionViewportPosition(i), 0)).x();
}

bool BoxesOverColumns(const LookupListView& v) {
  for (int i = 0; i < v.ListView1->columnCount(); ++i) {
    const QComboBox* box = v.CmbSearch[static_cast<std::size_t>(i)];
    // Each box's left edge must match its column's left edge exactly in screen pixels; the first
    // mismatch is logged and fails the check.
    if (box->mapToGlobal(QPoint(0, 0)).x() != ColumnLeft(v, i)) {
      qWarning("box %d at %d, column at %d", i, box->mapToGlobal(QPoint(0, 0)).x(), ColumnLeft(v, i));
      return false;
    }
  }
  return true;
}

QStringList Codes(const LookupListView& v) {
  QStringList out;
  // Column 0 of each top-level item, in the order shown, so sorting and filtering can be compared
  // as a list of codes.
  for (int i = 0; i < v.ListView1->topLevelItemCount(); ++i) out << v.ListView1->topLevelItem(i)->text(0);
  return out;
}

}  // namespace

class LookupListViewTest : public QObject {
  Q_OBJECT

 private slots:
  void layout() {
    Setup s;
    auto view = Shown(s);
    QCOMPARE(view->windowTitle(), QStringLiteral("Consulta..."));
    QVERIFY(view->windowFlags().testFlag(Qt::Tool));
    QCOMPARE(view->ListView1->columnCount(), 3);
    QCOMPARE(view->ListView1->headerItem()->text(1), QStringLiteral("RAZON_SOCIAL"));
    QCOMPARE(view->CmbSearch.size(), std::size_t{3});
    for (QComboBox* box : view->CmbSearch) {
      QVERIFY(box->isEditable());
      QCOMPARE(box->toolTip(), QStringLiteral("F5 realiza nueva busqueda"));
    }
    QCOMPARE(view->ListView1->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(view->CmdAceptar->text(), QStringLiteral("&Aceptar"));
    QCOMPARE(view->CmdCancelar->text(), QStringLiteral("&Cancelar"));
    QCOMPARE(view->CmdNueva->text(), QStringLiteral("&Nueva Busqueda"));
    QVERIFY(view->CmdAceptar->isDefault());
    // Column widths are the presenter's, measured in the window's font.
    const double tpp = view->TwipsPerPixel();
    // The presenter keeps widths in twips; the header shows them divided by twips per pixel and
    // rounded, e.g. 600 twips at 15 twips per pixel give 40 pixels.
    QCOMPARE(view->ListView1->header()->sectionSize(1),
             static_cast<int>(std::lround(s.list.Columns()[1].width / tpp)));
    // RAZON_SOCIAL is VARCHAR(40), and its width equals forty 'X' advances in the window's font,
    // converted to twips, within 0.01.
    const double x40 = QFontMetricsF(view->font()).horizontalAdvance(QString(40, QLatin1Char('X'))) * tpp;
    QVERIFY(std::abs(s.list.Columns()[1].width - x40) < 0.01);
    // The window is as wide as the columns (they fit the screen).
    QCOMPARE(view->width(), static_cast<int>(std::lround((s.list.Geom().windowWidth - 120) / tpp)));
    QVERIFY(BoxesOverColumns(*view));
    // The focused box is cyan.
    QCOMPARE(view->CmbSearch[0]->lineEdit()->palette().color(QPalette::Base), QColor(0, 255, 255));
  }

  void boxesFollowColumnsThroughDragResizeAndScroll() {
    Setup s;
    auto view = Shown(s);
    QHeaderView* header = view->ListView1->header();
    const int before = header->sectionSize(0);
    // Drag the right edge of the first column 40 pixels to the right.
    const int edge = header->sectionViewportPosition(0) + before - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(header->viewport(), QPoint(edge + 20, y));
    QTest::mouseMove(header->viewport(), QPoint(edge + 40, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 40, y));
    QCOMPARE(header->sectionSize(0), before + 40);
    // The drag reaches the presenter: the new width in pixels times twips per pixel.
    QCOMPARE(s.list.Columns()[0].width, (before + 40) * view->TwipsPerPixel());
    QVERIFY(BoxesOverColumns(*view));

    view->resize(view->width() / 2, view->height() + 30);
    // The short wait lets the resize and layout events run before positions are read.
    QTest::qWait(20);
    QCOMPARE(s.list.Geom().windowWidth, view->width() * view->TwipsPerPixel() + 120);
    QVERIFY(BoxesOverColumns(*view));
    // The list stays at least as wide as all the columns, so the horizontal bar, not the list,
    // moves the columns.
    QVERIFY(view->ListView1->width() >= header->length());

    view->HScroll1->setValue(600);
    QCOMPARE(s.list.Geom().scrollValue, 600.0);
    // The scroll value is in twips; picFields moves left by that many twips converted to pixels
    // and rounded.
    QCOMPARE(view->picFields->x(), -static_cast<int>(std::lround(600 / view->TwipsPerPixel())));
    QVERIFY(BoxesOverColumns(*view));
  }

  void typingSelectsAndF5Reloads() {
    Setup s;
    auto view = Shown(s);
    QComboBox* box = view->CmbSearch[1];
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("garb"));
    QCOMPARE(s.list.SelectedLine(), 2);
    QCOMPARE(view->ListView1->currentItem()->text(0), QStringLiteral("A11"));
    QCOMPARE(s.list.IndiceBusqueda(), 1);
    QCOMPARE(box->lineEdit()->palette().color(QPalette::Base), QColor(0, 255, 255));

    QTest::keyClick(box, Qt::Key_Backspace);
    // After Backspace the text is "gar"; F5 adds like 'gar%' to SQL, which leaves GARCIA SA, GARBO
    // SRL and GARDEL, and empties the box.
    QTest::keyClick(box, Qt::Key_F5);
    QVERIFY(s.list.SQL.find("like 'gar%'") != std::string::npos);
    QCOMPARE(Codes(*view), QStringList({"A10", "A11", "B20"}));
    QCOMPARE(box->currentText(), QString());

    // Down moves to the list; typed characters in the list go back to the box.
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), view->ListView1);
    QTest::keyClicks(view->ListView1, QStringLiteral("gardel"));
    QCOMPARE(box->currentText(), QStringLiteral("gardel"));
    QCOMPARE(s.list.SelectedLine(), 3);
    QVERIFY(box->hasFocus() || box->isAncestorOf(QApplication::focusWidget()));

    // Nueva Busqueda puts back all five rows, as the query without the filter gives them.
    view->CmdNueva->click();
    QCOMPARE(Codes(*view), QStringList({"A10", "A11", "B20", "C30", "D40"}));
  }

  void headerClickSorts() {
    Setup s;
    auto view = Shown(s);
    QHeaderView* header = view->ListView1->header();
    // Five pixels inside section 1 hits the RAZON_SOCIAL header and not a section edge.
    const QPoint at(header->sectionViewportPosition(1) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    // The first click on a column sorts it descending: O'Brien, GARDEL, GARCIA SA, GARBO SRL,
    // BOGART give D40, B20, A10, A11, C30.
    QCOMPARE(s.list.SortKey(), 1);
    QCOMPARE(s.list.Order(), Lib_FrmCons3::SortOrder::kDescending);
    QCOMPARE(Codes(*view), QStringList({"D40", "B20", "A10", "A11", "C30"}));
    QVERIFY(header->isSortIndicatorShown());
    // A second click on the same column reverses the order to ascending.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(Codes(*view), QStringList({"C30", "A11", "A10", "B20", "D40"}));
  }

  void spaceTicksALineThePresenterSees() {
    Setup s;
    // CheckBoxes has to be set before the view is built, since Shown builds the rows from it.
    s.list.CheckBoxes = true;
    auto view = Shown(s);
    view->ListView1->setFocus();
    QTest::keyClick(view->ListView1, Qt::Key_Down);
    QCOMPARE(s.list.SelectedLine(), 2);
    QTest::keyClick(view->ListView1, Qt::Key_Space);
    QVERIFY(s.list.Lines()[1].checked);
    QCOMPARE(view->ListView1->topLevelItem(1)->checkState(0), Qt::Checked);
    QCOMPARE(s.list.Boxes()[0].text, std::string());  // Space does not reach the box
    QTest::keyClick(view->ListView1, Qt::Key_Space);
    QVERIFY(!s.list.Lines()[1].checked);
    // The third Space ticks A11 again, so Aceptar returns exactly that one code in Valores and
    // hides both presenter and view.
    QTest::keyClick(view->ListView1, Qt::Key_Space);
    view->CmdAceptar->click();
    QVERIFY(s.list.Hidden());
    QVERIFY(!view->isVisible());
    QCOMPARE(s.list.Valores->size(), std::size_t{1});
    QCOMPARE(s.list.Valores->at(0).ToText(), std::string("A11"));
  }

  void quantityKeysChangeTheCell() {
    Setup s("SELECT IDARTICULO, DESCRIPCION, [**Cantidad**] FROM LK_ARTICULOS ORDER BY IDARTICULO");
    // With UsaCantidades the "**Cantidad**" column holds quantities: T1 starts at "2.00", Insert
    // adds one and shows "3.0", two Deletes take it to "1.0".
    s.list.UsaCantidades = true;
    auto view = Shown(s);
    view->ListView1->setFocus();
    QTest::keyClick(view->ListView1, Qt::Key_Insert);
    QCOMPARE(view->ListView1->topLevelItem(0)->text(2), QStringLiteral("3.0"));
    QTest::keyClick(view->ListView1, Qt::Key_Delete);
    QTest::keyClick(view->ListView1, Qt::Key_Delete);
    QCOMPARE(view->ListView1->topLevelItem(0)->text(2), QStringLiteral("1.0"));
  }

  void enterDoubleClickEscAndCloseBox() {
    // kStaysOpen covers keys that must not close the window, where neither Hidden nor a returned
    // value is expected.
    enum Outcome { kCancelled, kConfirmed, kStaysOpen };
    struct Case {
      const char* name;
      std::function<void(LookupListView&)> act;
      Outcome outcome;
    };
    const Case cases[] = {
        {"Enter in the list", [](LookupListView& v) {
           v.ListView1->setFocus();
           QTest::keyClick(v.ListView1, Qt::Key_Return);
         }, kConfirmed},
        {"Enter in a box", [](LookupListView& v) {
           // "b2" in the code box selects B20, the value Enter then confirms; the editable combo
           // must not keep the text as a new item.
           QTest::keyClicks(v.CmbSearch[0], QStringLiteral("b2"));
           QTest::keyClick(v.CmbSearch[0], Qt::Key_Return);
           QCOMPARE(v.CmbSearch[0]->count(), 0);  // no item added
         }, kConfirmed},
        {"double click", [](LookupListView& v) {
           // Row 2 is B20; a single click before the double click matches what the platform
           // delivers.
           QTreeWidgetItem* item = v.ListView1->topLevelItem(2);
           const QPoint at = v.ListView1->visualItemRect(item).center();
           QTest::mouseClick(v.ListView1->viewport(), Qt::LeftButton, {}, at);
           QTest::mouseDClick(v.ListView1->viewport(), Qt::LeftButton, {}, at);
         }, kConfirmed},
        {"Esc", [](LookupListView& v) { QTest::keyClick(v.CmbSearch[0], Qt::Key_Escape); }, kCancelled},
        {"Esc in the list", [](LookupListView& v) {
           v.ListView1->setFocus();
           QTest::keyClick(v.ListView1, Qt::Key_Escape);
         }, kCancelled},
        {"close box", [](LookupListView& v) { v.close(); }, kCancelled},
        {"Cancelar", [](LookupListView& v) { v.CmdCancelar->click(); }, kCancelled},
        // The focused button takes Enter; the default button Aceptar only when no other has the focus.
        {"Enter on Cancelar", [](LookupListView& v) {
           v.CmdCancelar->setFocus();
           QTest::keyClick(v.CmdCancelar, Qt::Key_Return);
         }, kCancelled},
        {"Enter on Nueva Busqueda", [](LookupListView& v) {
           v.CmbSearch[1]->setFocus();
           QTest::keyClicks(v.CmbSearch[1], QStringLiteral("gar"));
           // The "gar" filter leaves three rows, so the count after Enter shows the unfiltered
           // query ran again.
           QTest::keyClick(v.CmbSearch[1], Qt::Key_F5);
           QCOMPARE(v.ListView1->topLevelItemCount(), 3);
           v.CmdNueva->setFocus();
           QTest::keyClick(v.CmdNueva, Qt::Key_Enter);
           QCOMPARE(v.ListView1->topLevelItemCount(), 5);  // the first query again
         }, kStaysOpen},
    };
    for (const Case& c : cases) {
      // Each case gets its own file, presenter and view, so nothing left by one case reaches the
      // next.
      Setup s;
      auto view = Shown(s);
      c.act(*view);
      if (c.outcome == kStaysOpen) {
        QVERIFY2(!s.list.Hidden(), c.name);
        QVERIFY2(view->isVisible(), c.name);
        QCOMPARE(s.list.ValorDevuelto.ToText(), std::string());
        continue;
      }
      QVERIFY2(s.list.Hidden(), c.name);
      QVERIFY2(!view->isVisible(), c.name);
      if (c.outcome == kConfirmed) {
        // Enter in the list confirms the line selected at load, the first one, A10; the other
        // confirming cases select B20 first.
        QCOMPARE(s.list.ValorDevuelto.ToText(), std::string(c.name == std::string("Enter in the list") ? "A10" : "B20"));
      } else {
        // A cancel leaves Valores null and ValorDevuelto empty, whatever line was selected.
        QVERIFY2(s.list.Valores == nullptr, c.name);
        QCOMPARE(s.list.ValorDevuelto.ToText(), std::string());
      }
    }
  }

  void f12ReachesTheWindowFirst() {
    Setup s("SELECT IDARTICULO, DESCRIPCION FROM LK_ARTICULOS ORDER BY IDARTICULO");
    auto view = Shown(s);
    // A No answer is queued so the scripted message box returns at once; F12 in a box asks about
    // the current article, T1 Tornillo.
    s.f.Ui().QueueMsgBox(vz::answer::kNo);
    QTest::keyClick(view->CmbSearch[0], Qt::Key_F12);
    const auto msgs = s.f.Ui().CallsOf(vz::ScriptedUi::CallKind::kMsgBox);
    QCOMPARE(msgs.size(), std::size_t{1});
    QCOMPARE(msgs[0].text, std::string("Desea informar el articulo T1 Tornillo\r\ncomo un faltante de stock?"));
  }

  void stockColourIsDrawn() {
    Setup s("SELECT IDARTICULO, DESCRIPCION, PUNTOPEDIDO, Stock FROM LK_ARTICULOS ORDER BY IDARTICULO");
    // With MuestraStock "SI", row T1 is drawn in the StkNivel1 colour and bold, and row T2 in the
    // StkNivel3 colour.
    s.list.MuestraStock = "SI";
    s.list.StkNivel1 = vz::Variant("255");       // red
    s.list.StkNivel3 = vz::Variant("16711680");  // blue
    auto view = Shown(s);
    QTreeWidgetItem* red = view->ListView1->topLevelItem(0);
    QCOMPARE(red->foreground(1).color(), QColor(255, 0, 0));
    QVERIFY(red->font(1).bold());
    QCOMPARE(view->ListView1->topLevelItem(1)->foreground(0).color(), QColor(0, 0, 255));
    // Without selection or a current item, no highlight covers the red text in the grab.
    view->ListView1->clearSelection();
    view->ListView1->setCurrentItem(nullptr);
    const QImage image = view->ListView1->viewport()->grab().toImage();
    int reddish = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        // Antialiased text never has one exact colour, so every strongly red pixel is counted.
        if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++reddish;
      }
    }
    QVERIFY2(reddish > 5, "no red text drawn");
  }

  // The request, through the Qt Ui, shows the list window modally and takes its result.
  void theQtUiShowsTheRequestsListWindow() {
    Setup s;
    vz::gui::QtUi qt;
    vz::UiScope scope(qt);
    // ConsultaSearch blocks in the modal window's loop; a zero timer runs inside that loop, finds
    // the window and drives it.
    QTimer::singleShot(0, [] {
      auto* view = qobject_cast<LookupListView*>(QApplication::activeModalWidget());
      QVERIFY(view);
      // "c3" in the code box selects C30, BOGART, and Enter confirms it, returning the
      // RAZON_SOCIAL cell asked for.
      QTest::keyClicks(view->CmbSearch[0], QStringLiteral("c3"));
      QTest::keyClick(view->CmbSearch[0], Qt::Key_Return);
    });
    vz::Lib_ClsCons3 req;
    req.CampoDevuelto = "RAZON_SOCIAL";
    vz::ColeccionRef cmps;
    // ConsultaSearch takes these by reference; only sentencia carries the query, the rest start
    // empty.
    std::string clave, campo, where, sentencia = kQuery, defaults;
    bool tree = false;
    req.ConsultaSearch("LK_CLIENTES", cmps, clave, campo, where, sentencia, tree, defaults);
    QCOMPARE(req.ValorDevuelto.ToText(), std::string("BOGART"));
  }
};

QTEST_MAIN(LookupListViewTest)
#include "lookup_list_view_test.moc"
