#include "program.h"

#include <QApplication>
#include <QByteArray>
#include <QImage>
#include <string_view>
#include <vector>

#include "app/form1.h"
#include "form1_window.h"
#include "platform/basic/error.h"
#include "platform/basic/process.h"
#include "platform/ui/ui.h"
#include "program_icon.h"
#include "qt_ui.h"
#include "startup/inicia_sistema.h"

namespace vz::gui {

namespace {

constexpr std::string_view kAppDirOption = "--app-dir";
constexpr int kFatalExitCode = 1;

}  // namespace

ProgramArguments ParseArguments(int argc, const char* const* argv) {
  ProgramArguments out;
  std::vector<const char*> kept{argc > 0 ? argv[0] : ""};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == kAppDirOption) {
      if (i + 1 < argc) out.appDir = argv[++i];
      continue;
    }
    if (arg.size() > kAppDirOption.size() && arg.substr(0, kAppDirOption.size()) == kAppDirOption &&
        arg[kAppDirOption.size()] == '=') {
      out.appDir = std::string(arg.substr(kAppDirOption.size() + 1));
      continue;
    }
    kept.push_back(argv[i]);
  }
  out.parametros = JoinArguments(static_cast<int>(kept.size()), kept.data());
  return out;
}

std::string FatalErrorText(const std::exception_ptr& error) {
  const std::string closing = "\n\nEl programa se cerrar\xC3\xA1.";
  try {
    std::rethrow_exception(error);
  } catch (const Error& e) {
    return "Se ha producido el error '" + std::to_string(e.Number()) + "' en tiempo de ejecuci\xC3\xB3n:\n\n" +
           e.Description() + closing;
  } catch (const std::exception& e) {
    return "Se ha producido un error inesperado:\n\n" + std::string(e.what()) + closing;
  } catch (...) {
    return "Se ha producido un error inesperado." + closing;
  }
}

std::optional<int> RunAtTopLevel(const std::function<void()>& body) {
  try {
    body();
    return std::nullopt;
  } catch (const ProgramEnd& end) {
    return end.Code();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    try {
      MsgBox(FatalErrorText(error), style::kOkOnly + style::kCritical, "");
    } catch (...) {
      // The report itself failed; the program ends all the same.
    }
    return kFatalExitCode;
  }
}

int RunProgram(int argc, char** argv) {
  QApplication app(argc, argv);  // takes Qt's own options out of argv
  QApplication::setApplicationName(QStringLiteral("velk2zot"));
  InstallProgramIcon();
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
