/*
 * Starts the Qt program: the application with its name and icon, the parsed command line, and the
 * Qt Ui installed for the lifetime of Form1's window. The function returns early with the window's
 * exit code if Load fails.
 */
#include "program.h"

#include <QApplication>
#include <QByteArray>

#include "app/form1.h"
#include "form1_window.h"
#include "platform/basic/process.h"
#include "platform/ui/ui.h"
#include "program_icon.h"
#include "qt_ui.h"
#include "startup/inicia_sistema.h"

namespace vz::gui {

int RunProgram(int argc, char** argv) {
  QApplication app(argc, argv);  // takes Qt's own options out of argv
  QApplication::setApplicationName(QStringLiteral("velk2zot"));
  InstallProgramIcon();
  // Arguments are parsed after QApplication has removed Qt's own options from argv.
  const ProgramArguments args = ParseArguments(argc, argv);
  if (args.appDir) SetProgramFolder(*args.appDir);
  SetCommandLineText(args.parametros);

  QtUi ui;
  UiScope uiScope(ui);
  Form1 form;
  Form1Window window(form);
  if (!window.Load()) return window.ExitCode();
  window.show();
  return app.exec();
}

}  // namespace vz::gui
