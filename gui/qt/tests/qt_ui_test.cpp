// The Qt Ui: message boxes by style number (the mapping itself and real boxes answered by
// clicks, Enter, Esc and the close box), the input prompt and the yield.
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "dialog_answerer.h"
#include "qt_ui.h"

using vz::gui::MsgBoxLayoutFor;
using vz::gui::QtUi;
using vz::gui::test::DialogAnswerer;
namespace answer = vz::answer;

// Each private slot is one Qt Test case. A slot named X_data adds the rows that X then runs once
// per row, reading each column with QFETCH.
class QtUiTest : public QObject {
  Q_OBJECT

 private slots:
  // The rows show how a style number is read. The low values 0–5 choose the buttons, and any other
  // value gives OK alone. 16, 32, 48 and 64 choose the icon. 256 and 512 move the default to the
  // second or third button. For example, 274 = 256 + 16 + 2 gives critical Abort/Retry/Ignore with
  // Retry as the default. Escape gives Cancel when there is one, otherwise No, Abort or OK.
  void layoutFor_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("defaultAnswer");
    QTest::addColumn<int>("escapeAnswer");
    using namespace answer;
    // Icons are held as int because the column is int; layoutFor compares the layout's icon
    // through an int cast.
    const int none = QMessageBox::NoIcon, critical = QMessageBox::Critical;
    QTest::newRow("0 OK") << 0 << QList<int>{kOk} << none << kOk << kOk;
    QTest::newRow("1 OK/Cancel") << 1 << QList<int>{kOk, kCancel} << none << kOk << kCancel;
    QTest::newRow("2 Abort/Retry/Ignore") << 2 << QList<int>{kAbort, kRetry, kIgnore} << none << kAbort << kAbort;
    QTest::newRow("3 Yes/No/Cancel") << 3 << QList<int>{kYes, kNo, kCancel} << none << kYes << kCancel;
    QTest::newRow("4 Yes/No") << 4 << QList<int>{kYes, kNo} << none << kYes << kNo;
    QTest::newRow("5 Retry/Cancel") << 5 << QList<int>{kRetry, kCancel} << none << kRetry << kCancel;
    QTest::newRow("6 unknown buttons") << 6 << QList<int>{kOk} << none << kOk << kOk;
    QTest::newRow("16 critical OK") << 16 << QList<int>{kOk} << critical << kOk << kOk;
    QTest::newRow("18 critical A/R/I") << 18 << QList<int>{kAbort, kRetry, kIgnore} << critical << kAbort << kAbort;
    QTest::newRow("20 critical Yes/No") << 20 << QList<int>{kYes, kNo} << critical << kYes << kNo;
    QTest::newRow("36 question Yes/No") << 36 << QList<int>{kYes, kNo} << int(QMessageBox::Question) << kYes << kNo;
    QTest::newRow("48 warning") << 48 << QList<int>{kOk} << int(QMessageBox::Warning) << kOk << kOk;
    QTest::newRow("64 information") << 64 << QList<int>{kOk} << int(QMessageBox::Information) << kOk << kOk;
    // 80 sets both the 16 and the 64 bits, and the expected result is no icon rather than either
    // one.
    QTest::newRow("80 no such icon") << 80 << QList<int>{kOk} << none << kOk << kOk;
    QTest::newRow("260 second default") << 260 << QList<int>{kYes, kNo} << none << kNo << kNo;
    QTest::newRow("515 third default") << 515 << QList<int>{kYes, kNo, kCancel} << none << kCancel << kCancel;
    // 516 = 512 + 4 asks for a third default among only two buttons, and the default stays on the
    // first one (Yes).
    QTest::newRow("516 third of two") << 516 << QList<int>{kYes, kNo} << none << kYes << kNo;
    QTest::newRow("274 critical A/R/I second") << 274 << QList<int>{kAbort, kRetry, kIgnore} << critical << kRetry
                                               << kAbort;
  }

  // The layout's answers are copied into a QList so that QCOMPARE can compare them with the row
  // and print both on failure.
  void layoutFor() {
    QFETCH(int, style);
    QFETCH(QList<int>, answers);
    QFETCH(int, icon);
    QFETCH(int, defaultAnswer);
    QFETCH(int, escapeAnswer);
    const vz::gui::MsgBoxLayout layout = MsgBoxLayoutFor(style);
    QCOMPARE(QList<int>(layout.answers.begin(), layout.answers.end()), answers);
    QCOMPARE(int(layout.icon), icon);
    QCOMPARE(layout.defaultAnswer, defaultAnswer);
    QCOMPARE(layout.escapeAnswer, escapeAnswer);
  }

  // Codes 1 through 7 each map to a Spanish caption in this order; code 0 has no caption.
  void captions() {
    const QStringList expected = {"Aceptar", "Cancelar", "Anular", "Reintentar", "Omitir", QString::fromUtf8("S\u00ed"), "No"};
    for (int a = 1; a <= 7; ++a) QCOMPARE(vz::gui::ButtonCaption(a), expected[a - 1]);
    QVERIFY(vz::gui::ButtonCaption(0).isEmpty());
  }

  // The styles of every box the system shows, as real boxes: laid out left to right in
  // the platform's order, each button answering its code; Enter the default, Esc and the
  // close box the declining answer.
  void shownBoxes_data() {
    QTest::addColumn<int>("style");
    // Each row is named after its style number.
    for (int s : {0, 16, 18, 20, 4, 1, 3, 5, 36, 48, 64, 260}) QTest::newRow(QByteArray::number(s)) << s;
  }

  // The answerer serves its queued actions one per box, in order. The MsgBox calls must therefore
  // come in the same order: one click per button, then Enter, then Esc, then the close box.
  void shownBoxes() {
    QFETCH(int, style);
    const vz::gui::MsgBoxLayout layout = MsgBoxLayoutFor(style);
    QtUi ui;
    DialogAnswerer answerer;
    // One click per button, so the first answers.size() calls each return the code of the button
    // that was clicked.
    for (int a : layout.answers) answerer.QueueClick(a);
    answerer.QueueKey(Qt::Key_Return);
    answerer.QueueKey(Qt::Key_Escape);
    answerer.QueueClose();
    for (int a : layout.answers) QCOMPARE(ui.MsgBox("texto", style, "Titulo"), a);
    QCOMPARE(ui.MsgBox("texto", style, "Titulo"), layout.defaultAnswer);
    QCOMPARE(ui.MsgBox("texto", style, "Titulo"), layout.escapeAnswer);
    // The close box must give the same answer as Esc.
    QCOMPARE(ui.MsgBox("texto", style, "Titulo"), layout.escapeAnswer);
    QCOMPARE(answerer.Unexpected(), 0);
    // Every box shown must have the mapped buttons, icon and default, and the title that was
    // passed in.
    for (const auto& seen : answerer.Seen()) {
      QCOMPARE(seen.className, QStringLiteral("QMessageBox"));
      QCOMPARE(seen.answers, layout.answers);
      QCOMPARE(seen.icon, int(layout.icon));
      QCOMPARE(seen.defaultAnswer, layout.defaultAnswer);
      QCOMPARE(seen.title, QStringLiteral("Titulo"));
    }
  }

  // An empty title shows the program's title. Both a lone \r and \r\n become \n, and the trailing
  // \n is kept.
  void emptyTitleIsTheProgramsAndLinesBreakAtCarriageReturns() {
    QtUi ui;
    DialogAnswerer answerer;
    answerer.QueueClick(answer::kOk);
    // Traced: "08001\r" becomes "08001\n" and "-1\r\n" becomes "-1\n".
    QCOMPARE(ui.MsgBox(" Estado de Sql: 08001\rNumero de Error: -1\r\nfin\n", 0, ""), answer::kOk);
    QCOMPARE(answerer.Seen().at(0).title, QStringLiteral("velk2zot"));
    QCOMPARE(answerer.Seen().at(0).text, QStringLiteral(" Estado de Sql: 08001\nNumero de Error: -1\nfin\n"));
  }

  // "finalizado" under the program's title: the box is wide enough for the title beside
  // the caption bar's icon and buttons.
  void theTitleFits() {
    QtUi ui;
    DialogAnswerer answerer;
    int width = 0, titleWidth = 0;
    // The queued action measures the box before it clicks OK. A bold copy of the box's font stands
    // in for the caption bar's font, and 100 pixels are left for the icon and the caption buttons.
    answerer.Queue([&](QWidget& box) {
      QFont font = box.font();
      font.setBold(true);
      width = box.width();
      titleWidth = QFontMetrics(font).horizontalAdvance(box.windowTitle());
      DialogAnswerer::Click(answer::kOk)(box);
    });
    QCOMPARE(ui.MsgBox("finalizado", 0, ""), answer::kOk);
    // For example, a box 300 pixels wide passes for a title 180 pixels wide, while one 250 pixels
    // wide fails.
    QVERIFY2(width >= titleWidth + 100, qPrintable(QStringLiteral("%1 for %2").arg(width).arg(titleWidth)));
  }

  void accentsAndMarkupShowAsWritten() {
    QtUi ui;
    DialogAnswerer answerer;
    answerer.QueueClick(answer::kOk);
    // The text is UTF-8 and holds tag-like markup. It must come back unchanged, which shows the
    // box neither mangles the accented bytes nor reads the tags as rich text.
    const std::string text = "Ingrese a la base del VELK, esta se conectar\xC3\xA1 <b>autom\xC3\xA1tica</b>";
    ui.MsgBox(text, 0, "Aviso al Operador");
    QCOMPARE(answerer.Seen().at(0).text, QString::fromStdString(text));
  }

  void inputBox_data() {
    QTest::addColumn<int>("how");  // 0 confirm as is, 1 type then confirm, 2 cancel, 3 Esc, 4 close
    QTest::addColumn<QString>("expected");
    QTest::newRow("confirm default") << 0 << "0001";
    QTest::newRow("typed") << 1 << "nuevo";
    QTest::newRow("cancel") << 2 << "";
    QTest::newRow("escape") << 3 << "";
    QTest::newRow("close") << 4 << "";
  }

  // The prompt opens with "0001" already in its line edit. Confirming returns the text as it is
  // when confirmed; every way of declining returns an empty string.
  void inputBox() {
    QFETCH(int, how);
    QFETCH(QString, expected);
    QtUi ui;
    DialogAnswerer answerer;
    // how is captured by value, and the lambda runs later, when the dialog is up.
    answerer.Queue([how](QWidget& w) {
      auto& dialog = static_cast<QInputDialog&>(w);
      auto* edit = dialog.findChild<QLineEdit*>();
      QVERIFY(edit);
      QCOMPARE(edit->text(), QStringLiteral("0001"));
      if (how == 1) edit->setText("nuevo");
      if (how <= 1) {
        QTest::keyClick(edit, Qt::Key_Return);
      } else if (how == 2) {
        dialog.reject();
      } else if (how == 3) {
        QTest::keyClick(edit, Qt::Key_Escape);
      } else {
        dialog.close();
      }
    });
    // The title is empty here too, so the dialog must show the program's title, as checked below.
    QCOMPARE(QString::fromStdString(ui.InputBox("Codigo del cliente", "", "0001")), expected);
    QCOMPARE(answerer.Seen().at(0).title, QStringLiteral("velk2zot"));
    QCOMPARE(answerer.Seen().at(0).text, QStringLiteral("Codigo del cliente"));
  }

  void doEventsProcessesPendingEvents() {
    QtUi ui;
    bool fired = false;
    // A zero-delay single shot fires only when the event loop runs. fired being true therefore
    // shows that DoEvents processed the pending events.
    QTimer::singleShot(0, this, [&fired] { fired = true; });
    ui.DoEvents();
    QVERIFY(fired);
  }
};

// QTEST_MAIN builds main, which creates the application object and runs every private slot in
// turn.
QTEST_MAIN(QtUiTest)
#include "qt_ui_test.moc"
