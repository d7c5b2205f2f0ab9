/*
 * Runs the lookup mode of the command line before any main window exists. It parses the arguments,
 * starts a Qt application with the program's folder and settings, runs the lookup inside
 * RunAtTopLevel and prints the report.
 */
#include "lookup_consulta.h"

#include <QApplication>
#include <iostream>

#include "lookup/lib_frm_cons3_tree.h"
#include "platform/basic/process.h"
#include "platform/ui/ui.h"
#include "program.h"
#include "program_icon.h"
#include "qt_ui.h"

namespace vz::gui {

std::optional<int> RunConsultaIfAsked(int argc, char** argv) {
  std::string error;
  const std::optional<ConsultaArguments> consulta = ParseConsulta(argc, argv, error);
  // A parse error wins: the message goes to stderr and the usage code is returned without starting
  // Qt.
  if (!error.empty()) {
    std::cerr << "velk2zot: " << error << "\n";
    return kConsultaUsageExitCode;
  }
  if (!consulta) return std::nullopt;

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("velk2zot"));
  InstallProgramIcon();
  // The remaining arguments are handed to the usual parser as pointers into consulta->rest, which
  // lives until the function returns.
  std::vector<const char*> rest;
  for (const std::string& a : consulta->rest) rest.push_back(a.c_str());
  const ProgramArguments args = ParseArguments(static_cast<int>(rest.size()), rest.data());
  if (args.appDir) SetProgramFolder(*args.appDir);
  SetCommandLineText(args.parametros);

  QtUi ui;
  UiScope uiScope(ui);
  InstallTreeWindow();
  std::string informe;
  // When RunAtTopLevel returns a code, nothing is printed and that code is returned; otherwise the
  // report goes to stdout and the code is 0.
  const std::optional<int> ended = RunAtTopLevel([&] { informe = RunConsulta(*consulta, args.parametros); });
  if (ended) return *ended;
  std::cout << informe << std::flush;
  return 0;
}

}  // namespace vz::gui
