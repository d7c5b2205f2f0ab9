// The program's command line, twips to pixels, and the top level: ProgramEnd ends
// quietly, any other error is reported in Spanish and ends the program.
#include <QMessageBox>
#include <QtTest>
#include <stdexcept>

#include "dialog_answerer.h"
#include "geometry.h"
#include "platform/basic/error.h"
#include "program.h"
#include "program_icon.h"
#include "qt_ui.h"
#include "startup/inicia_sistema.h"

using vz::gui::ParseArguments;
using vz::gui::QtUi;
using vz::gui::RunAtTopLevel;
using vz::gui::test::DialogAnswerer;

class ProgramTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives the raw arguments after the program name, the expected joined parametros and
  // the app dir.
  void arguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("parametros");
    QTest::addColumn<QString>("appDir");  // "-" for none
    QTest::newRow("none") << QStringList{} << "" << "-";
    // Separate arguments are joined with one blank each, in order.
    QTest::newRow("joined by one blank") << QStringList{"@Server=(sqlite);", "@DbName=velk.db;", "@Usuario=ana;"}
                                         << "@Server=(sqlite); @DbName=velk.db; @Usuario=ana;" << "-";
    QTest::newRow("one argument with blanks") << QStringList{"@Server=(sqlite); @DbName=mi base.db;"}
                                              << "@Server=(sqlite); @DbName=mi base.db;" << "-";
    QTest::newRow("app dir taken out") << QStringList{"--app-dir", "/opt/v2z", "@Server=x;"} << "@Server=x;"
                                       << "/opt/v2z";
    QTest::newRow("app dir with =") << QStringList{"@Server=x;", "--app-dir=/srv/a b"} << "@Server=x;" << "/srv/a b";
    QTest::newRow("last app dir wins") << QStringList{"--app-dir", "/a", "--app-dir", "/b"} << "" << "/b";
    // A trailing --app-dir with no folder is dropped and leaves no app dir.
    QTest::newRow("app dir without a folder") << QStringList{"@Server=x;", "--app-dir"} << "@Server=x;" << "-";
    // Only the exact --app-dir is recognised; a longer name stays in parametros with its value.
    QTest::newRow("look-alike kept") << QStringList{"--app-directory", "x"} << "--app-directory x" << "-";
  }

  void arguments() {
    QFETCH(QStringList, args);
    QFETCH(QString, parametros);
    QFETCH(QString, appDir);
    // storage owns the strings and argv points into them, so storage must not change while argv is
    // in use.
    std::vector<std::string> storage{"velk2zot"};
    for (const QString& a : args) storage.push_back(a.toStdString());
    std::vector<const char*> argv;
    for (const auto& s : storage) argv.push_back(s.c_str());
    const vz::gui::ProgramArguments parsed = ParseArguments(static_cast<int>(argv.size()), argv.data());
    QCOMPARE(QString::fromStdString(parsed.parametros), parametros);
    QCOMPARE(parsed.appDir ? QString::fromStdString(*parsed.appDir) : QStringLiteral("-"), appDir);
  }

  void twips_data() {
    QTest::addColumn<int>("twips");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");
    // 1440 twips make an inch: 4680 × 96 / 1440 = 312; 1332 gives 88.8 and rounds to 89, 7 gives
    // 0.47 and rounds to 0, 8 gives 0.53 and rounds to 1.
    QTest::newRow("4680 at 96") << 4680 << 96.0 << 312;
    QTest::newRow("1332 at 96 rounds up") << 1332 << 96.0 << 89;
    QTest::newRow("30 at 96") << 30 << 96.0 << 2;
    QTest::newRow("7 at 96 rounds down") << 7 << 96.0 << 0;
    QTest::newRow("8 at 96 rounds up") << 8 << 96.0 << 1;
    QTest::newRow("4680 at 120") << 4680 << 120.0 << 390;
    QTest::newRow("4680 at 144") << 4680 << 144.0 << 468;
    QTest::newRow("0") << 0 << 96.0 << 0;
  }

  void twips() {
    QFETCH(int, twips);
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QCOMPARE(vz::gui::TwipsToPixels(twips, dpi), pixels);
  }

  void programEndIsQuiet() {
    QtUi ui;
    vz::UiScope scope(ui);
    DialogAnswerer answerer;
    // The exit code carried by ProgramEnd is returned as is, and a normal return gives no code;
    // neither shows a dialog.
    QCOMPARE(RunAtTopLevel([] { throw vz::ProgramEnd(2); }), std::optional<int>(2));
    QCOMPARE(RunAtTopLevel([] {}), std::optional<int>());
    // Lets any queued dialog appear before checking that none was seen.
    QCoreApplication::processEvents();
    QVERIFY(answerer.Seen().empty());
  }

  void otherErrorsAreReported_data() {
    QTest::addColumn<int>("kind");  // 0 vz::Error, 1 std::exception, 2 anything else
    QTest::addColumn<QString>("text");
    QTest::newRow("runtime error") << 0
                                   << QString::fromUtf8(
                                          "Se ha producido el error '3704' en tiempo de ejecuci\u00f3n:\n\n"
                                          "Operaci\u00f3n no permitida si el objeto est\u00e1 cerrado.\n\n"
                                          "El programa se cerrar\u00e1.");
    QTest::newRow("other exception") << 1
                                     << QString::fromUtf8(
                                            "Se ha producido un error inesperado:\n\nsin memoria\n\n"
                                            "El programa se cerrar\u00e1.");
    QTest::newRow("anything") << 2
                              << QString::fromUtf8("Se ha producido un error inesperado.\n\nEl programa se cerrar\u00e1.");
  }

  void otherErrorsAreReported() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    QtUi ui;
    vz::UiScope scope(ui);
    DialogAnswerer answerer;
    // The queued OK closes the critical box so RunAtTopLevel can return.
    answerer.QueueClick(vz::answer::kOk);
    const auto code = RunAtTopLevel([kind] {
      // The text shows the error's number and message; the source string does not appear in it.
      if (kind == 0) throw vz::Error(3704, "Operaci\xC3\xB3n no permitida si el objeto est\xC3\xA1 cerrado.", "ADODB.Recordset");
      if (kind == 1) throw std::runtime_error("sin memoria");
      // A non-exception throw takes the catch-all path, which has no message to show.
      throw 42;
    });
    // Every reported error ends the program with code 1.
    QCOMPARE(code, std::optional<int>(1));
    QCOMPARE(answerer.Seen().size(), std::size_t{1});
    QCOMPARE(answerer.Seen()[0].text, text);
    QCOMPARE(answerer.Seen()[0].title, QStringLiteral("velk2zot"));
    QCOMPARE(answerer.Seen()[0].icon, int(QMessageBox::Critical));
    QCOMPARE(answerer.Seen()[0].answers, std::vector<int>{vz::answer::kOk});
  }

  // The icon: transparent corners, the blue VELK drum on the left, the green ZOT drum on
  // the right, at every size the desktops ask for.
  void iconPicture() {
    for (int size : vz::gui::ProgramIconSizes()) {
      const QImage image = vz::gui::PaintProgramIcon(size);
      QCOMPARE(image.size(), QSize(size, size));
      QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
      // Below 32 pixels only the transparent corner is checked.
      if (size < 32) continue;
      // Coordinates in 256ths of the size probe the same spot at every size, e.g. (73, 165) and
      // (183, 165) at 256 pixels.
      const QColor velk = image.pixelColor(size * 73 / 256, size * 165 / 256);
      const QColor zot = image.pixelColor(size * 183 / 256, size * 165 / 256);
      QVERIFY2(velk.blue() > velk.green() && velk.blue() > velk.red(), qPrintable(velk.name()));
      QVERIFY2(zot.green() > zot.red() && zot.green() > zot.blue(), qPrintable(zot.name()));
    }
  }

  // Once installed, the message boxes and the login dialog carry the program's icon.
  void iconOnEveryWindow() {
    vz::gui::InstallProgramIcon();
    const QIcon icon = QApplication::windowIcon();
    // The window icon holds one pixmap for each size in ProgramIconSizes.
    QCOMPARE(icon.availableSizes().size(), static_cast<qsizetype>(vz::gui::ProgramIconSizes().size()));
    QtUi ui;
    vz::UiScope scope(ui);
    DialogAnswerer answerer;
    std::vector<qint64> keys;
    // Each handler records the dialog's icon cache key and then presses its key; a key of 0 would
    // only record.
    auto record = [&keys](int key) {
      return [&keys, key](QWidget& dialog) {
        keys.push_back(dialog.windowIcon().cacheKey());
        if (key) DialogAnswerer::Key(key)(dialog);
      };
    };
    answerer.Queue(record(Qt::Key_Return));
    answerer.Queue(record(Qt::Key_Escape));
    // The message box is answered with Return and the login dialog with Escape; both must carry
    // the application icon, compared by cache key.
    vz::MsgBox("finalizado", 0, "");
    vz::LoginData login;
    ui.AskLogin(login);
    QCOMPARE(answerer.Seen().size(), std::size_t{2});
    QCOMPARE(keys, (std::vector<qint64>{icon.cacheKey(), icon.cacheKey()}));
  }
};

QTEST_MAIN(ProgramTest)
#include "program_test.moc"
