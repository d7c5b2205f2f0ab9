// The main window on real VELK and ZOT SQLite files: its layout, the start-up messages
// in order, a run (label, button, "finalizado", a second run without duplicates), closing
// the window during a run, and an error that escapes the run.
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <optional>

#include "app/form1.h"
#include "dialog_answerer.h"
#include "form1_window.h"
#include "geometry.h"
#include "qt_ui.h"
#include "startup/inicia_sistema.h"
#include "support/velk_fixture.h"

using vz::Form1;
using vz::gui::Form1Window;
using vz::gui::QtUi;
using vz::gui::test::DialogAnswerer;
using vz::test::VelkFixture;
namespace answer = vz::answer;

namespace {

// Every start-up shows this message first. Tests compare texts exactly, so the accented character
// and the unaccented words must match what is shown.
const QString kIngrese = QString::fromUtf8(
    "Ingrese a la base del VELK, esta se conectar\u00e1 automaticamente al ZOT segun configuracion");
// The tests below expect this second start-up message when the fixture has no ZOT keys and when
// the target cannot be reached.
const QString kNoConfig = QStringLiteral("No esta configurado el sistema integrado al zot");

// The Qt Ui that also notes, at every yield, what the window shows.
class WatchingUi : public QtUi {
 public:
  Form1Window* window = nullptr;
  std::vector<QString> labels;
  std::vector<bool> enabled;
  std::function<void(int)> onYield;

  // The record is taken before yielding, so each entry shows the window as the core left it at
  // that yield. onYield receives the 1-based count of yields so far.
  void DoEvents() override {
    labels.push_back(window->Label1->text());
    enabled.push_back(window->Command1->isEnabled());
    if (onYield) onYield(static_cast<int>(labels.size()));
    // The base call does the real event processing last, so a zero-delay timer set by onYield
    // fires inside this same yield.
    QtUi::DoEvents();
  }
};

// A window on the fixture's files, its program ends recorded instead of leaving the loop.
struct Program {
  // Members are built in declaration order: ui exists before scope takes it, and form exists
  // before window takes it. The lambda stores the program's exit code in ended.
  explicit Program(VelkFixture& f) : scope(ui), window(form, [this](int code) { ended = code; }) {
    // The command line names the fixture's files. It is set here, before any test calls Load.
    vz::SetCommandLineText(f.Parametros());
    // window is set only once the window is built, because WatchingUi::DoEvents dereferences it at
    // every yield.
    ui.window = &window;
  }
  WatchingUi ui;
  vz::UiScope scope;
  Form1 form;
  std::optional<int> ended;
  Form1Window window;
};

}  // namespace

// Takes the URLs the desktop would open.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  // QDesktopServices::setUrlHandler calls this by its slot name "open", so it must stay a slot.
  // Q_OBJECT and the moc include at the end are needed for that.
  void open(const QUrl& url) { urls.push_back(url); }
};

class Form1WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void layoutAt96Dpi() {
    Form1 form;
    Form1Window w(form);
    // The pixel geometry below holds only at 96 logical dpi; on any other screen the test skips
    // rather than fails.
    if (vz::gui::LogicalDpi(w) != 96) QSKIP("the screen is not at 96 dpi");
    QCOMPARE(w.windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(w.size(), QSize(312, 531));  // the design's 213, and the run below it
    QCOMPARE(w.Command1->geometry(), QRect(2, 3, 306, 37));
    QCOMPARE(w.Label1->geometry(), QRect(11, 114, 299, 93));
    const std::vector<QWidget*> added = {w.Tables[0].caption, w.Tables[0].bar, w.Tables[0].counts, w.Tables[1].caption,
                                         w.Tables[1].bar,     w.Tables[1].counts, w.TimeLeft,       w.Summary,
                                         w.OpenReport, w.OpenChanges};
    for (QWidget* a : added) {
      // Each added widget must start at or below y 213, the design's bottom edge, and end inside
      // the window.
      QVERIFY2(a->geometry().top() >= 213, qPrintable(a->metaObject()->className()));
      QVERIFY(a->geometry().bottom() < w.height());
    }
    QCOMPARE(w.Tables[0].caption->text(), QStringLiteral("Clientes"));
    QCOMPARE(w.Tables[1].caption->text(), QStringLiteral("Proveedores"));
    QCOMPARE(w.Command1->text(), QStringLiteral("Sincroniza Clientes y Proveedores del VELK al ZOT"));
    QCOMPARE(w.Label1->text(), QStringLiteral("Label1"));
    QVERIFY(w.Label1->wordWrap());
    QVERIFY(w.Command1->isEnabled());
    // The change file's button stands beside the report's.
    QCOMPARE(w.OpenChanges->text(), QStringLiteral("Abrir los cambios"));
    QCOMPARE(w.OpenChanges->geometry().top(), w.OpenReport->geometry().top());
    QVERIFY(w.OpenChanges->geometry().left() > w.OpenReport->geometry().right());
    QVERIFY(w.OpenChanges->geometry().right() < w.width());
  }

  // Nothing clipped: the button's caption fits inside it with the font it is shown in.
  void captionFitsTheButton() {
    Form1 form;
    Form1Window w(form);
    const int textWidth = w.Command1->fontMetrics().horizontalAdvance(w.Command1->text());
    // The 8 pixels leave room for the button's frame. With the button 306 wide, the caption may be
    // at most 298 pixels.
    QVERIFY2(textWidth + 8 <= w.Command1->width(), qPrintable(QString::number(textWidth)));
  }

  void startUpWithTheTargetConfigured() {
    VelkFixture f;
    Program p(f);
    DialogAnswerer answerer;
    // One OK for the start-up message. Load runs that box itself, and the answerer clicks it from
    // its timer.
    answerer.QueueClick(answer::kOk);
    QVERIFY(p.window.Load());
    // Exactly one dialog appeared, so a configured target adds no second message.
    QCOMPARE(answerer.Texts(), std::vector<QString>{kIngrese});
    const auto& seen = answerer.Seen()[0];
    QCOMPARE(seen.title, QStringLiteral("velk2zot"));
    QCOMPARE(seen.answers, std::vector<int>{answer::kOk});
    QCOMPARE(seen.icon, int(QMessageBox::NoIcon));
    QVERIFY(vz::ZotConectado());
    // Load leaves the window hidden, so the run tests call show() themselves.
    QVERIFY(!p.window.isVisible());
  }

  void startUpWithoutTheZotKeys() {
    VelkFixture f(false);
    Program p(f);
    DialogAnswerer answerer;
    answerer.QueueClick(answer::kOk);
    answerer.QueueClick(answer::kOk);
    QVERIFY(p.window.Load());
    // The extra parentheses are needed because QCOMPARE is a macro, and the braced list's comma
    // would otherwise split its arguments.
    QCOMPARE(answerer.Texts(), (std::vector<QString>{kIngrese, kNoConfig}));
    QCOMPARE(answerer.Seen()[1].icon, int(QMessageBox::NoIcon));
    QCOMPARE(answerer.Unexpected(), 0);
  }

  void startUpWithAnUnreachableTarget() {
    VelkFixture f;
    // Pointing the target at a file that does not exist makes the connection at start-up fail.
    f.SetConfig("ZOT_BaseDeDatos", f.Dir() + "/no-existe.db");
    Program p(f);
    DialogAnswerer answerer;
    answerer.QueueClick(answer::kOk);
    // The answers are taken in the order the dialogs appear: OK to the first message, No to the
    // Yes/No connection error, OK to the operator notice, OK to the not-configured message.
    answerer.QueueClick(answer::kNo);
    answerer.QueueClick(answer::kOk);
    answerer.QueueClick(answer::kOk);
    QVERIFY(p.window.Load());
    const auto& seen = answerer.Seen();
    QCOMPARE(seen.size(), std::size_t{4});
    QCOMPARE(seen[1].title, QStringLiteral(" Error de Conexion a Base de Datos"));
    QCOMPARE(seen[1].answers, (std::vector<int>{answer::kYes, answer::kNo}));
    QCOMPARE(seen[1].icon, int(QMessageBox::Critical));
    QVERIFY(seen[1].text.contains(QStringLiteral("\nNumero de Error: ")));
    QVERIFY(!seen[1].text.contains(QStringLiteral("secreto")));
    QCOMPARE(seen[2].title, QStringLiteral("Aviso al Operador"));
    QCOMPARE(seen[2].icon, int(QMessageBox::Critical));
    QCOMPARE(seen[2].answers, std::vector<int>{answer::kOk});
    QCOMPARE(seen[3].text, kNoConfig);
    QVERIFY(!vz::ZotConectado());
  }

  void anUnopenableSourceEndsTheProgramQuietly() {
    VelkFixture f;
    Program p(f);
    // This replaces the command line set by Program. The source now points at a missing file, so
    // opening it fails inside Load.
    vz::SetCommandLineText("@Server=(sqlite); @DbName=" + f.Dir() + "/falta.db; @Usuario=admin;");
    DialogAnswerer answerer;
    answerer.QueueClick(answer::kOk);
    answerer.QueueClick(answer::kNo);
    QVERIFY(!p.window.Load());
    // Load returns false and leaves exit code 2; only the first message and the connection error
    // were shown.
    QCOMPARE(p.window.ExitCode(), 2);
    QCOMPARE(answerer.Seen().size(), std::size_t{2});
    QCOMPARE(answerer.Seen()[1].title, QStringLiteral(" Error de Conexion a Base de Datos"));
  }

  void aRunShowsEveryRowAndCanRunAgain() {
    VelkFixture f;
    f.AddCliente("000001", "ACME SA");
    f.AddCliente("000002", "Ca\xC3\xB1" "o Hnos");
    f.AddProveedor("000010", "Prov Uno");
    f.AddProveedor("000011", "Prov Dos");
    Program p(f);
    DialogAnswerer answerer;
    answerer.QueueClick(answer::kOk);
    QVERIFY(p.window.Load());
    p.window.show();
    // The "finalizado" answer is queued before the click, because mouseClick returns only after
    // the whole run and its closing box.
    answerer.QueueClick(answer::kOk);
    QTest::mouseClick(p.window.Command1, Qt::LeftButton);
    // After the run the label keeps the last row handled: the code followed directly by the name,
    // "000011" then "Prov Dos".
    QCOMPARE(p.window.Label1->text(), QStringLiteral("000011Prov Dos"));
    QVERIFY(p.window.Command1->isEnabled());
    QCOMPARE(answerer.Texts().back(), QStringLiteral("finalizado"));
    QCOMPARE(answerer.Seen().back().icon, int(QMessageBox::NoIcon));
    // At each yield the label already shows the row just handled; the button stays off.
    QCOMPARE(p.ui.labels, (std::vector<QString>{"000001ACME SA", QString::fromUtf8("000002Ca\u00f1o Hnos"),
                                                "000010Prov Uno", "000011Prov Dos"}));
    // There are four yields, one per row, and the button was disabled at every one of them.
    QCOMPARE(p.ui.enabled, std::vector<bool>(4, false));
    QCOMPARE(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), std::string("2"));
    QCOMPARE(f.Zot1("SELECT COUNT(*) FROM MA_proveedores"), std::string("2"));

    // A second run over the same data leaves the counts at 2, so rows already in the target are
    // not inserted again.
    answerer.QueueClick(answer::kOk);
    QTest::mouseClick(p.window.Command1, Qt::LeftButton);
    QCOMPARE(answerer.Texts().back(), QStringLiteral("finalizado"));
    QCOMPARE(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), std::string("2"));
    QCOMPARE(f.Zot1("SELECT COUNT(*) FROM MA_proveedores"), std::string("2"));
    QCOMPARE(answerer.Unexpected(), 0);
    // ended stays empty, so finishing a run does not end the program.
    QVERIFY(!p.ended);
  }

  // Below the design: per table a bar of the rows done of the count's total, the counts and
  // the time left at every row; the summary is in the window when "finalizado" shows, the
  // report is written to the program folder, and its button opens it.
  void aRunShowsItsProgressSummaryAndReport() {
    VelkFixture f;
    for (int i = 1; i <= 3; ++i) f.AddCliente("00000" + std::to_string(i), "Cliente " + std::to_string(i));
    f.AddProveedor("000010", "Prov Uno");
    f.AddProveedor("000011", "Prov Dos");
    Program p(f);
    std::vector<QString> bars, counts, left;
    // At each yield, this samples both bars' text, the client counts and the time left, for the
    // comparisons after the run.
    p.ui.onYield = [&p, &bars, &counts, &left](int) {
      bars.push_back(p.window.Tables[0].bar->text() + " | " + p.window.Tables[1].bar->text());
      counts.push_back(p.window.Tables[0].counts->text());
      left.push_back(p.window.TimeLeft->text());
    };
    DialogAnswerer answerer;
    answerer.QueueClick(answer::kOk);
    QVERIFY(p.window.Load());
    p.window.show();
    QVERIFY(!p.window.OpenReport->isEnabled());  // no report yet
    QVERIFY(!p.window.OpenChanges->isEnabled());  // no change file yet
    QString summaryAtFinalizado;
    bool openAtFinalizado = false;
    bool changesAtFinalizado = false;
    // This custom action runs while the "finalizado" box is up, so it captures the window's state
    // at that moment. It then presses OK itself through the static Click.
    answerer.Queue([&](QWidget& box) {
      summaryAtFinalizado = p.window.Summary->toPlainText();
      openAtFinalizado = p.window.OpenReport->isEnabled();
      changesAtFinalizado = p.window.OpenChanges->isEnabled();
      DialogAnswerer::Click(answer::kOk)(box);
    });
    QTest::mouseClick(p.window.Command1, Qt::LeftButton);
    QCOMPARE(answerer.Texts().back(), QStringLiteral("finalizado"));

    // There is one entry per row. The three clients fill the first bar while the suppliers stay at
    // 0 of 2, then the two suppliers fill the second.
    QCOMPARE(bars, (std::vector<QString>{"1 de 3 | 0 de 2", "2 de 3 | 0 de 2", "3 de 3 | 0 de 2", "3 de 3 | 1 de 2",
                                         "3 de 3 | 2 de 2"}));
    QCOMPARE(counts[0], QStringLiteral("nuevos 1, actualizados 0, sin cambios 0, fallidos 0"));
    // Every yield but the last shows "quedan"; after the run, TimeLeft is empty.
    for (std::size_t i = 0; i + 1 < left.size(); ++i) QVERIFY2(left[i].startsWith(QStringLiteral("quedan ")), qPrintable(left[i]));
    QCOMPARE(p.window.Tables[0].bar->value(), p.window.Tables[0].bar->maximum());
    QCOMPARE(p.window.Tables[1].counts->text(), QStringLiteral("nuevos 2, actualizados 0, sin cambios 0, fallidos 0"));
    QCOMPARE(p.window.TimeLeft->text(), QString());
    QVERIFY2(summaryAtFinalizado.startsWith(QString::fromUtf8("clientes: le\u00eddos 3, nuevos 3, actualizados 0")),
             qPrintable(summaryAtFinalizado));
    QVERIFY(summaryAtFinalizado.contains(QString::fromUtf8("\ntotal: le\u00eddos 5, nuevos 5, actualizados 0")));
    QCOMPARE(p.window.Summary->toPlainText(), summaryAtFinalizado);
    QVERIFY(openAtFinalizado);
    const std::string report = vz::test::ReadFile(f.Dir() + "/ultima-ejecucion.csv");
    // Five rows were read, and the report holds six line ends in all.
    QCOMPARE(std::count(report.begin(), report.end(), '\n'), 6L);
    QVERIFY(report.find("proveedores,000011,000011,nuevo,\r\n") != std::string::npos);

    UrlCatcher catcher;
    // The "file" handler routes QDesktopServices::openUrl to catcher, so no outside program opens.
    // It is unset right away so that later code is unaffected.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QTest::mouseClick(p.window.OpenReport, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls, (QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(f.Dir() + "/ultima-ejecucion.csv"))}));

    // The run's change file: every value of the new records, opened by its own button.
    QVERIFY(changesAtFinalizado);
    const std::string changes = vz::test::ReadFile(f.Dir() + "/ultimos-cambios.csv");
    // rfind with position 0 can only match at the start, so this checks that the file begins with
    // the header.
    QVERIFY2(changes.rfind("tabla,codigo,codigo_destino,columna,antes,despues\r\n", 0) == 0, changes.c_str());
    // A new record has an empty "antes" and the written value under "despues".
    QVERIFY2(changes.find("\r\nproveedores,000011,000011,razon_social,,Prov Dos\r\n") != std::string::npos, changes.c_str());
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QTest::mouseClick(p.window.OpenChanges, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls.back(), QUrl::fromLocalFile(QString::fromStdString(f.Dir() + "/ultimos-cambios.csv")));

    // A second run finds everything written: new figures, a new report.
    answerer.QueueClick(answer::kOk);
    QTest::mouseClick(p.window.Command1, Qt::LeftButton);
    // The second run finds all three clients already in the target, so they count as unchanged.
    QCOMPARE(p.window.Tables[0].counts->text(), QStringLiteral("nuevos 0, actualizados 0, sin cambios 3, fallidos 0"));
    QVERIFY(p.window.Summary->toPlainText().contains(QString::fromUtf8("total: le\u00eddos 5, nuevos 0, actualizados 0, sin cambios 5")));
    QVERIFY(vz::test::ReadFile(f.Dir() + "/ultima-ejecucion.csv").find("clientes,000001,000001,sin_cambios,") != std::string::npos);
    // Nothing changed: the new change file holds its header only.
    QCOMPARE(vz::test::ReadFile(f.Dir() + "/ultimos-cambios.csv"),
             std::string("tabla,codigo,codigo_destino,columna,antes,despues\r\n"));
    QVERIFY(p.window.OpenChanges->isEnabled());
    QCOMPARE(answerer.Unexpected(), 0);
  }

  void emptyViewsLeaveTheLabelAlone() {
    VelkFixture f;
    Program p(f);
    DialogAnswerer answerer;
    answerer.QueueClick(answer::kOk);
    // The second OK answers "finalizado", which still shows when the views hold no rows.
    answerer.QueueClick(answer::kOk);
    QVERIFY(p.window.Load());
    p.window.show();
    p.window.Command1->click();
    QCOMPARE(p.window.Label1->text(), QStringLiteral("Label1"));
    QCOMPARE(answerer.Texts().back(), QStringLiteral("finalizado"));
  }

  // The close box during a run: the row in hand is finished, the run stops, the program
  // ends; no "finalizado".
  void closingDuringARunStopsAfterTheRowInHand() {
    VelkFixture f;
    for (int i = 1; i <= 5; ++i) f.AddCliente("00000" + std::to_string(i), "Cliente " + std::to_string(i));
    f.AddProveedor("000010", "Prov Uno");
    Program p(f);
    p.ui.onYield = [&p](int n) {
      // At the second yield a zero-delay timer is set. It fires in the QtUi::DoEvents that
      // follows, so the window closes during that yield, after two client rows.
      if (n == 2) QTimer::singleShot(0, &p.window, [&p] { p.window.close(); });
    };
    DialogAnswerer answerer;
    answerer.QueueClick(answer::kOk);
    QVERIFY(p.window.Load());
    p.window.show();
    p.window.Command1->click();
    // Closing during a run ends the program with code 0, and the only dialog seen is the start-up
    // message.
    QCOMPARE(p.ended, std::optional<int>(0));
    QVERIFY(!p.window.isVisible());
    QCOMPARE(answerer.Seen().size(), std::size_t{1});
    QCOMPARE(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), std::string("2"));
    QCOMPARE(f.Zot1("SELECT razon_social FROM MA_Clientes WHERE CODIGO = '000002'"), std::string("Cliente 2"));
    QCOMPARE(f.Zot1("SELECT COUNT(*) FROM MA_proveedores"), std::string("0"));
    // The summary and the report say so: the rows left were not tried.
    QVERIFY2(p.window.Summary->toPlainText().endsWith(QString::fromUtf8("; ventana cerrada durante la ejecuci\u00f3n")),
             qPrintable(p.window.Summary->toPlainText()));
    const std::string report = vz::test::ReadFile(f.Dir() + "/ultima-ejecucion.csv");
    // The row in hand when the window closed may have been either inserted or updated; both are
    // accepted.
    QVERIFY(report.find("clientes,000002,000002,actualizado,") != std::string::npos ||
            report.find("clientes,000002,000002,nuevo,") != std::string::npos);
    // Rows that were never tried have an empty target code in the report.
    QVERIFY(report.find("clientes,000005,,no_intentado,") != std::string::npos);
    QVERIFY(report.find("proveedores,000010,,no_intentado,") != std::string::npos);
  }

  // A supplier view that cannot be opened: the data-access report (Abort/Retry/Ignore,
  // critical) answered Abort, then the run's next step fails and the program reports it
  // and ends.
  void anErrorEscapingTheRunIsReportedAndEndsTheProgram() {
    VelkFixture f;
    f.AddCliente("000001", "ACME SA");
    // Dropping the supplier view makes opening it fail during the run, after the clients are done.
    f.RunVelk("DROP VIEW vt_proveedores;");
    Program p(f);
    DialogAnswerer answerer;
    answerer.QueueClick(answer::kOk);
    QVERIFY(p.window.Load());
    p.window.show();
    // Abort answers the data-access box, and OK answers the final error box that ends the program.
    answerer.QueueClick(answer::kAbort);
    answerer.QueueClick(answer::kOk);
    p.window.Command1->click();
    const auto& seen = answerer.Seen();
    QCOMPARE(seen.size(), std::size_t{3});
    QVERIFY(seen[1].title.endsWith(QStringLiteral(" - AbrirRecordset Aviso al operador!!! ")));
    QCOMPARE(seen[1].answers, (std::vector<int>{answer::kAbort, answer::kRetry, answer::kIgnore}));
    QCOMPARE(seen[1].icon, int(QMessageBox::Critical));
    QVERIFY(seen[2].text.startsWith(QString::fromUtf8("Se ha producido el error '")));
    QVERIFY(seen[2].text.endsWith(QString::fromUtf8("El programa se cerrar\u00e1.")));
    QCOMPARE(seen[2].icon, int(QMessageBox::Critical));
    QCOMPARE(seen[2].title, QStringLiteral("velk2zot"));
    // An error escaping the run ends the program with code 1. The label still shows the last
    // client handled.
    QCOMPARE(p.ended, std::optional<int>(1));
    QVERIFY(!p.window.isVisible());
    QCOMPARE(p.window.Label1->text(), QStringLiteral("000001ACME SA"));
  }
};

QTEST_MAIN(Form1WindowTest)
#include "form1_window_test.moc"
