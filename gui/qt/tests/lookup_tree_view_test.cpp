// The tree lookup window on screen, over a real VELK file: ticks reach three levels and
// reach the presenter, typing selects and reveals a node, F5 rebuilds, Enter, a double
// click, Esc and the close box end the window with the right results, and the layout.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "geometry.h"
#include "lookup/lib_frm_cons3_tree.h"
#include "lookup_consulta.h"
#include "lookup_tree_view.h"
#include "support/velk_fixture.h"

using vz::Lib_FrmCons3Tree;
using vz::gui::LookupTreeView;

namespace {

// Two columns; the tree labels a node as "CODIGO - Descripcion".
constexpr const char* kQuery = "SELECT CODIGO, Descripcion FROM TA_CCOSTO ORDER BY CODIGO";

// A started VELK file holding TA_CCOSTO with a branch five levels deep, and a tree window
// presenter on it.
struct Setup {
  // With load false, Form_Load is left to ShowTreeLookup, as the modal test needs.
  explicit Setup(bool checks, bool load = true) {
    f.StartUp(false);
    // Each code is its parent's code plus one digit, so 1, 12, 123, 1234, 12345 form a chain five
    // levels deep under "1", and 21 sits under 2.
    f.RunVelk(
        "CREATE TABLE TA_CCOSTO (CODIGO VARCHAR(10), Descripcion VARCHAR(60));"
        "INSERT INTO TA_CCOSTO VALUES ('1','Motores'),('12','Motor grande'),('123','Bomba'),('1234','Eje'),"
        "('12345','Tuerca'),('2','Ventas'),('21','Tornos');");
    tree.SQL = kQuery;
    tree.CampoDevuelto = "CODIGO";
    tree.CheckBoxes = checks;
    if (load) tree.Form_Load();
  }
  // FindKey gives the presenter's node index and ItemOf the widget item that shows it.
  QTreeWidgetItem* Item(LookupTreeView& view, const char* key) { return view.ItemOf(tree.FindKey(key)); }
  // Reads the tick the presenter holds, not the widget's check state.
  bool Checked(const char* key) { return tree.Nodes()[static_cast<std::size_t>(tree.FindKey(key))].checked; }

  vz::test::VelkFixture f;
  Lib_FrmCons3Tree tree;
};

// No Form_Load here, because Setup has already loaded the presenter.
std::unique_ptr<LookupTreeView> Shown(Setup& s) {
  auto view = std::make_unique<LookupTreeView>(s.tree);
  view->Refresh();
  view->show();
  return view;
}

// Counts the item itself and all its descendants.
int CountItems(QTreeWidgetItem* item) {
  int n = 1;
  for (int i = 0; i < item->childCount(); ++i) n += CountItems(item->child(i));
  return n;
}

}  // namespace

class LookupTreeViewTest : public QObject {
  Q_OBJECT

 private slots:
  void layout() {
    Setup s(true);
    auto view = Shown(s);
    const double dpi = vz::gui::LogicalDpi(*view);
    // 5910 by 4530 twips; at 96 dpi, 15 twips per pixel, that is 394 by 302 pixels, as the check
    // below gives.
    QCOMPARE(view->size(), vz::gui::TwipsSize(5910, 4530, dpi));
    QCOMPARE(view->windowTitle(), QStringLiteral("Consulta..."));
    QVERIFY(view->windowFlags().testFlag(Qt::Tool));
    // Different minimum and maximum sizes leave the window resizable.
    QVERIFY(view->minimumSize() != view->maximumSize());
    QCOMPARE(view->CmbSearch->toolTip(), QStringLiteral("F5 realiza nueva busqueda"));
    QVERIFY(view->CmbSearch->isEditable());
    QCOMPARE(view->CmdAceptar->text(), QStringLiteral("&Aceptar"));
    QCOMPARE(view->CmdCancelar->text(), QStringLiteral("&Cancelar"));
    QCOMPARE(view->CmdNueva->text(), QStringLiteral("&Nueva Busqueda"));
    QVERIFY(view->CmdAceptar->isDefault());
    QCOMPARE(view->lblFieldName->font().family(), QStringLiteral("Tahoma"));
    QVERIFY(view->CmdAceptar->x() < view->CmdCancelar->x());
    QVERIFY(view->CmdCancelar->x() < view->CmdNueva->x());
    QVERIFY(view->TreeV->rootIsDecorated());
    QCOMPARE(view->TreeV->textElideMode(), Qt::ElideNone);  // long texts scroll sideways
    QCOMPARE(view->TreeV->style()->name(), QStringLiteral("windows"));
    QCOMPARE(view->TreeV->topLevelItemCount(), 1);
    QTreeWidgetItem* root = view->TreeV->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("Consulta..."));
    QVERIFY(root->isExpanded());
    QCOMPARE(root->child(0)->text(0), QStringLiteral("1 - Motores"));
    QVERIFY(root->flags().testFlag(Qt::ItemIsUserCheckable));
    QVERIFY(!root->flags().testFlag(Qt::ItemIsAutoTristate));
    // Exact pixel geometry is checked only at 96 dpi; at other densities the rounding differs.
    if (dpi == 96) {
      QCOMPARE(view->size(), QSize(394, 302));
      QCOMPARE(view->picFields->geometry(), QRect(4, 4, 386, 251));
      QCOMPARE(view->Frame1->geometry(), QRect(19, 258, 355, 40));
    }
    // Resizing moves nothing.
    const QRect tree = view->TreeV->geometry();
    const QRect frame = view->Frame1->geometry();
    // The window grows, but the tree and the button frame keep their geometry.
    view->resize(view->width() + 120, view->height() + 80);
    QCOMPARE(view->TreeV->geometry(), tree);
    QCOMPARE(view->Frame1->geometry(), frame);
  }

  void noCheckBoxesWithoutChecks() {
    Setup s(false);
    auto view = Shown(s);
    QTreeWidgetItem* root = view->TreeV->topLevelItem(0);
    QVERIFY(!root->flags().testFlag(Qt::ItemIsUserCheckable));
    // Without checks, the items carry no check state at all, not even Unchecked.
    QVERIFY(!root->data(0, Qt::CheckStateRole).isValid());
  }

  void tickingReachesThreeLevelsAndThePresenter() {
    Setup s(true);
    auto view = Shown(s);
    // A leaf four levels below "1" ticked first keeps its tick through what follows.
    view->TreeV->setCurrentItem(s.Item(*view, "A12345"));
    view->TreeV->setFocus();
    QTest::keyClick(view->TreeV, Qt::Key_Space);
    QVERIFY(s.Checked("A12345"));

    view->TreeV->setCurrentItem(s.Item(*view, "A1"));
    QCOMPARE(s.tree.SelectedNode(), s.tree.FindKey("A1"));
    QTest::keyClick(view->TreeV, Qt::Key_Space);
    // A12345 was ticked already, so this line alone does not show whether a tick reaches the
    // fourth level below.
    for (const char* k : {"A1", "A12", "A123", "A1234", "A12345"}) QVERIFY2(s.Checked(k), k);
    for (const char* k : {"A", "A2", "A21"}) QVERIFY2(!s.Checked(k), k);
    // Every widget item shows the same tick the presenter holds.
    for (std::size_t i = 0; i < s.tree.Nodes().size(); ++i) {
      const Qt::CheckState want = s.tree.Nodes()[i].checked ? Qt::Checked : Qt::Unchecked;
      QCOMPARE(view->ItemOf(static_cast<int>(i))->checkState(0), want);
    }

    QTest::keyClick(view->TreeV, Qt::Key_Space);  // untick: three levels down, not the fourth
    for (const char* k : {"A1", "A12", "A123", "A1234"}) QVERIFY2(!s.Checked(k), k);
    // The leaf keeps its tick in the presenter and in the widget.
    QVERIFY(s.Checked("A12345"));
    QCOMPARE(s.Item(*view, "A12345")->checkState(0), Qt::Checked);
    QCOMPARE(s.Item(*view, "A")->checkState(0), Qt::Unchecked);
  }

  void typingSelectsAndRevealsANode() {
    Setup s(false);
    auto view = Shown(s);
    QVERIFY(!s.Item(*view, "A1")->isExpanded());
    // "TUER" matches Tuerca, code 12345; all of its closed ancestors are expanded and the item is
    // scrolled into the viewport.
    QTest::keyClicks(view->CmbSearch, QStringLiteral("TUER"));
    QCOMPARE(s.tree.SelectedNode(), s.tree.FindKey("A12345"));
    QTreeWidgetItem* item = s.Item(*view, "A12345");
    QCOMPARE(view->TreeV->currentItem(), item);
    QVERIFY(item->isSelected());
    for (const char* k : {"A1", "A12", "A123", "A1234"}) QVERIFY2(s.Item(*view, k)->isExpanded(), k);
    QVERIFY(view->TreeV->viewport()->rect().intersects(view->TreeV->visualItemRect(item)));

    QTest::keyClick(view->CmbSearch, Qt::Key_Down);  // the arrows take the focus to the tree
    QCOMPARE(view->focusWidget(), view->TreeV);
  }

  void f5Rebuilds() {
    Setup s(false);
    auto view = Shown(s);
    QTest::keyClicks(view->CmbSearch, QStringLiteral("mot"));
    QTest::keyClick(view->CmbSearch, Qt::Key_F5);
    // F5 puts the filter before ORDER BY, and here it is like '%mot%', matching anywhere in
    // Descripcion, unlike the list's prefix match.
    QCOMPARE(QString::fromStdString(s.tree.SQL),
             QStringLiteral("SELECT CODIGO, Descripcion FROM TA_CCOSTO  where Descripcion like '%mot%' ORDER BY CODIGO"));
    QCOMPARE(view->CmbSearch->currentText(), QString());
    QCOMPARE(view->TreeV->topLevelItemCount(), 1);
    // The root, "1 - Motores" and "12 - Motor grande": only the two matching rows are left, still
    // nested.
    QCOMPARE(CountItems(view->TreeV->topLevelItem(0)), 3);
    QCOMPARE(view->TreeV->topLevelItem(0)->child(0)->child(0)->text(0), QStringLiteral("12 - Motor grande"));
    QCOMPARE(view->CmbSearch->count(), 0);
  }

  void enterConfirmsWithoutAddingAnItem() {
    for (bool fromTree : {false, true}) {
      Setup s(false);
      auto view = Shown(s);
      // Either way Enter returns "123", the node the typed text selected, and the combo gains no
      // item.
      QTest::keyClicks(view->CmbSearch, QStringLiteral("123"));
      if (fromTree) {
        view->TreeV->setFocus();
        QTest::keyClick(view->TreeV, Qt::Key_Return);
      } else {
        QTest::keyClick(view->CmbSearch, Qt::Key_Return);
      }
      QVERIFY(s.tree.Hidden());
      QVERIFY(!view->isVisible());
      QCOMPARE(s.tree.ValorDevuelto.ToText(), std::string("123"));
      QCOMPARE(view->CmbSearch->count(), 0);
    }
  }

  void doubleClickConfirms() {
    Setup s(false);
    auto view = Shown(s);
    const QPoint at = view->TreeV->visualItemRect(s.Item(*view, "A2")).center();
    // A double click as the platform delivers it: a click, then the double-click press.
    QTest::mouseClick(view->TreeV->viewport(), Qt::LeftButton, {}, at);
    // A single click only selects; the window stays open.
    QVERIFY(!s.tree.Hidden());
    QTest::mouseDClick(view->TreeV->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(s.tree.Hidden());
    QCOMPARE(s.tree.ValorDevuelto.ToText(), std::string("2"));
  }

  void escCancelsFromTheBoxAndFromTheTree() {
    for (bool fromTree : {false, true}) {
      Setup s(true);
      auto view = Shown(s);
      // A value set beforehand shows that a cancel clears ValorDevuelto rather than leaving it.
      s.tree.ValorDevuelto = vz::Variant("antes");
      if (fromTree) {
        view->TreeV->setFocus();
        QTest::keyClick(view->TreeV, Qt::Key_Escape);
      } else {
        QTest::keyClick(view->CmbSearch, Qt::Key_Escape);
      }
      QVERIFY(s.tree.Hidden());
      QVERIFY(!view->isVisible());
      QCOMPARE(s.tree.ValorDevuelto.ToText(), std::string());
      QVERIFY(!s.tree.Valores);
    }
  }

  void closeBoxCancels() {
    Setup s(false);
    auto view = Shown(s);
    view->TreeV->setCurrentItem(s.Item(*view, "A2"));
    view->close();
    QVERIFY(s.tree.Hidden());
    QVERIFY(!view->isVisible());
    QCOMPARE(s.tree.ValorDevuelto.ToText(), std::string());
    QVERIFY(!s.tree.Valores);
  }

  void shownModallyUntilConfirmed() {
    Setup s(true, false);
    // ShowTreeLookup blocks in the modal loop; the zero timer runs inside it and drives the
    // window.
    QTimer::singleShot(0, [] {
      auto* view = qobject_cast<LookupTreeView*>(QApplication::activeModalWidget());
      QVERIFY(view);
      QTest::keyClicks(view->CmbSearch, QStringLiteral("vent"));
      view->TreeV->setFocus();
      // "vent" selects Ventas, code 2; Space ticks it and its child 21, so Aceptar returns both
      // codes in Valores, in order.
      QTest::keyClick(view->TreeV, Qt::Key_Space);
      view->CmdAceptar->click();
    });
    vz::gui::ShowTreeLookup(s.tree);
    QVERIFY(s.tree.Hidden());
    QVERIFY(s.tree.Valores);
    std::vector<std::string> got;
    for (const vz::Variant& v : *s.tree.Valores) got.push_back(v.ToText());
    QCOMPARE(got, (std::vector<std::string>{"2", "21"}));
  }

  void consultaTakesArbol() {
    std::vector<const char*> args = {"velk2zot", "--consulta", "SELECT CODIGO, Descripcion FROM TA_CCOSTO",
                                     "--arbol", "--campo-devuelto", "CODIGO", "@Server=(sqlite);"};
    std::string error;
    const auto c = vz::gui::ParseConsulta(static_cast<int>(args.size()), args.data(), error);
    QVERIFY(c.has_value());
    QVERIFY(c->arbol);
    QCOMPARE(c->campoDevuelto, std::string("CODIGO"));
    // --consulta, --arbol and --campo-devuelto are taken out with their values; only the program
    // name and the connection text stay.
    QCOMPARE(c->rest, (std::vector<std::string>{"velk2zot", "@Server=(sqlite);"}));
    // Index 3 is --arbol; without it the flag is false.
    args.erase(args.begin() + 3);
    QVERIFY(!vz::gui::ParseConsulta(static_cast<int>(args.size()), args.data(), error)->arbol);
  }
};

QTEST_MAIN(LookupTreeViewTest)
#include "lookup_tree_view_test.moc"
