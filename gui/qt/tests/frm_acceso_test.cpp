// The login dialog on screen: layout in pixels at 96 dpi, tab order, accelerators, the
// masked password, the platform combo, and Enter, Esc, the buttons and the close box
// through the Qt Ui's login, as the connection manager uses it.
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "dialog_answerer.h"
#include "frm_acceso_dialog.h"
#include "geometry.h"
#include "qt_ui.h"

using vz::LoginData;
using vz::gui::FrmAccesoDialog;
using vz::gui::QtUi;
using vz::gui::test::DialogAnswerer;

namespace {

// Every field is set. The server starts with '#' and the platform is 0, and the platform test
// below relies on both.
LoginData Filled() {
  LoginData data;
  data.usuario = "ana";
  data.password = "clave";
  data.dbName = "Gestion";
  data.servidor = "#ORCL1";
  data.plataforma = 0;
  return data;
}

}  // namespace

class FrmAccesoTest : public QObject {
  Q_OBJECT

 private slots:
  void layoutAt96Dpi() {
    FrmAccesoDialog d;
    if (vz::gui::LogicalDpi(d) != 96) QSKIP("the screen is not at 96 dpi");
    QCOMPARE(d.windowTitle(), QStringLiteral("Control de Acceso"));
    QCOMPARE(d.size(), QSize(390, 188));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    QCOMPARE(d.minimumSize(), d.maximumSize());
    const std::vector<std::pair<QWidget*, QRect>> expected = {
        {d.TxtUserId, {128, 16, 249, 23}},     {d.TxtUserPassword, {128, 40, 249, 23}},
        {d.TxtDbName, {128, 72, 249, 23}},     {d.TxtServidor, {128, 96, 249, 23}},
        {d.CboPlataformaDB, {127, 126, 251, 21}}, {d.bcAceptar, {96, 161, 90, 25}},
        {d.bcCancelar, {200, 161, 89, 25}},    {d.framAcceso, {0, 0, 385, 156}},
        {d.lbUsuario, {16, 24, 97, 17}},       {d.lbcontrasena, {16, 48, 97, 17}},
        {d.Label1, {16, 80, 113, 17}},         {d.Label2, {16, 104, 97, 17}},
    };
    for (const auto& [widget, rect] : expected) QCOMPARE(widget->geometry(), rect);
  }

  void borderHasTheCloseBoxOnly() {
    FrmAccesoDialog d;
    const Qt::WindowFlags f = d.windowFlags();
    QVERIFY(f & Qt::WindowCloseButtonHint);
    QVERIFY(f & Qt::WindowTitleHint);
    QVERIFY(!(f & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(f & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(f & Qt::WindowContextHelpButtonHint));
  }

  void centredOnTheScreen() {
    FrmAccesoDialog d;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Integer division centres the dialog; for example, a 1920-wide screen and the 390-wide dialog
    // give x = 765.
    QCOMPARE(d.pos(), QPoint((screen.width() - d.width()) / 2, (screen.height() - d.height()) / 2));
  }

  void captionsBuddiesAndFonts() {
    FrmAccesoDialog d;
    const std::vector<std::tuple<QLabel*, QString, QWidget*>> labels = {
        {d.lbUsuario, "&Usuario", d.TxtUserId},
        {d.lbcontrasena, QString::fromUtf8("&Contrase\u00f1a"), d.TxtUserPassword},
        {d.Label1, "&Base de Datos", d.TxtDbName},
        {d.Label2, "&Servidor", d.TxtServidor},
    };
    for (const auto& [label, caption, buddy] : labels) {
      QCOMPARE(label->text(), caption);
      QCOMPARE(label->buddy(), buddy);
      // The labels use a fixed-pitch font and the text boxes do not.
      QVERIFY(QFontInfo(label->font()).fixedPitch());
    }
    for (QLineEdit* edit : {d.TxtUserId, d.TxtUserPassword, d.TxtDbName, d.TxtServidor})
      QVERIFY(!QFontInfo(edit->font()).fixedPitch());
    QCOMPARE(d.bcAceptar->text(), QStringLiteral("Aceptar"));
    QCOMPARE(d.bcCancelar->text(), QStringLiteral("Cancelar"));
    QVERIFY(d.bcAceptar->isDefault());
    QVERIFY(d.framAcceso->title().isEmpty());
  }

  void tabOrder() {
    FrmAccesoDialog d;
    const QList<QWidget*> expected = {d.TxtUserId, d.TxtUserPassword, d.TxtDbName, d.TxtServidor,
                                      d.CboPlataformaDB, d.bcAceptar, d.bcCancelar};
    QList<QWidget*> order;
    QWidget* w = d.TxtUserId;
    do {
      // The walk follows the focus chain from TxtUserId and keeps only the widgets that take Tab
      // focus. The 20-entry cap ends the walk if the chain never comes back.
      if (w->focusPolicy() & Qt::TabFocus) order.push_back(w);
      w = w->nextInFocusChain();
    } while (w != d.TxtUserId && order.size() < 20);
    QCOMPARE(order, expected);
  }

  void passwordIsMaskedWithAsterisks() {
    FrmAccesoDialog d;
    d.Fill(Filled());
    QCOMPARE(d.TxtUserPassword->text(), QStringLiteral("clave"));
    // Five characters show as five asterisks, while text() still returns the real password.
    QCOMPARE(d.TxtUserPassword->displayText(), QStringLiteral("*****"));
  }

  void platformOpensOnSqlServerEvenWithTheOracleMarker() {
    FrmAccesoDialog d;
    d.Fill(Filled());
    QCOMPARE(d.CboPlataformaDB->count(), 2);
    QCOMPARE(d.CboPlataformaDB->itemText(0), QStringLiteral("SQL Server"));
    QCOMPARE(d.CboPlataformaDB->itemText(1), QStringLiteral("ORACLE"));
    QCOMPARE(d.CboPlataformaDB->currentText(), QStringLiteral("SQL Server"));
    QCOMPARE(d.TxtServidor->text(), QStringLiteral("#ORCL1"));
    // Aceptar stays false until the operator leaves through an accepting way.
    QVERIFY(!d.Presenter().Aceptar);
  }

  // How the operator leaves the dialog, after typing a server and choosing ORACLE.
  void leaving_data() {
    QTest::addColumn<int>("how");  // 0 Enter in a text box, 1 Aceptar, 2 Cancelar, 3 Esc, 4 close box
    QTest::addColumn<bool>("aceptar");
    QTest::newRow("Enter") << 0 << true;
    QTest::newRow("Aceptar") << 1 << true;
    QTest::newRow("Cancelar") << 2 << false;
    QTest::newRow("Esc") << 3 << false;
    QTest::newRow("close box") << 4 << false;
  }

  void leaving() {
    QFETCH(int, how);
    QFETCH(bool, aceptar);
    QtUi ui;
    DialogAnswerer answerer;
    // The server and platform are edited before leaving, and the checks after AskLogin expect
    // these edits in data on every way out, declining ones included.
    answerer.Queue([how](QWidget& w) {
      auto* d = qobject_cast<FrmAccesoDialog*>(&w);
      QVERIFY(d);
      d->TxtServidor->clear();
      QTest::keyClicks(d->TxtServidor, "ORCL2");
      d->CboPlataformaDB->setCurrentIndex(1);
      switch (how) {
        case 0:
          QTest::keyClick(d->TxtServidor, Qt::Key_Return);
          break;
        case 1:
          QTest::mouseClick(d->bcAceptar, Qt::LeftButton);
          break;
        case 2:
          QTest::mouseClick(d->bcCancelar, Qt::LeftButton);
          break;
        case 3:
          // Esc is sent to a text box other than the one edited, so the edit is still in place
          // when the dialog closes.
          QTest::keyClick(d->TxtDbName, Qt::Key_Escape);
          break;
        default:
          d->close();
          break;
      }
    });
    LoginData data = Filled();
    // AskLogin shows the dialog modally. The answerer acts inside that modal loop, and the call
    // returns once the dialog has closed.
    ui.AskLogin(data);
    QCOMPARE(answerer.Seen().size(), std::size_t{1});
    QCOMPARE(answerer.Seen()[0].title, QStringLiteral("Control de Acceso"));
    QCOMPARE(data.aceptar, aceptar);
    QCOMPARE(data.servidor, std::string("ORCL2"));
    QCOMPARE(data.plataforma, 1);
    QCOMPARE(data.usuario, std::string("ana"));
    QCOMPARE(data.password, std::string("clave"));
    QCOMPARE(data.dbName, std::string("Gestion"));
  }

  void everyShowingStartsFresh() {
    QtUi ui;
    DialogAnswerer answerer;
    answerer.Queue([](QWidget& w) { static_cast<FrmAccesoDialog&>(w).bcAceptar->click(); });
    answerer.Queue([](QWidget& w) {
      auto& d = static_cast<FrmAccesoDialog&>(w);
      // The second showing must start with Aceptar false even though the first showing accepted.
      // Index 0 follows from plataforma being reset to 0 before this showing.
      QVERIFY(!d.Presenter().Aceptar);
      QCOMPARE(d.CboPlataformaDB->currentIndex(), 0);
      d.close();
    });
    LoginData data = Filled();
    ui.AskLogin(data);
    QVERIFY(data.aceptar);
    data.plataforma = 0;
    ui.AskLogin(data);
    QVERIFY(!data.aceptar);
    // Both queued actions were used, so exactly two dialogs appeared.
    QCOMPARE(answerer.Pending(), std::size_t{0});
  }
};

QTEST_MAIN(FrmAccesoTest)
#include "frm_acceso_test.moc"
