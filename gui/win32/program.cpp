/*
 * Starts the Win32 program from UTF-8 arguments after registering the common control classes that
 * the windows use. ParseConsulta decides the path: a parse error ends with the usage code, a
 * lookup request runs the lookup on its own, and anything else opens Form1. Both paths pass their
 * arguments to ParseArguments, which sets the program folder and the command line text, and keep a
 * Win32Ui current while they run.
 */
#include "program.h"

#include <iostream>

#include "app/form1.h"
#include "app/window_program.h"
#include "form1_window.h"
#include "lookup/lib_frm_cons3_tree.h"
#include "platform/basic/process.h"
#include "win32_base.h"
#include "win32_ui.h"

namespace vz::win32 {

namespace {

void StartCommonControls() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_PROGRESS_CLASS |
                   ICC_BAR_CLASSES | ICC_TAB_CLASSES;
  InitCommonControlsEx(&controls);
}

// The pointers stay valid only while `args` lives and is not changed.
std::vector<const char*> Pointers(const std::vector<std::string>& args) {
  std::vector<const char*> out;
  for (const std::string& a : args) out.push_back(a.c_str());
  return out;
}

// Sets the program folder and the command line from the arguments kept.
ProgramArguments TakeArguments(const std::vector<std::string>& args) {
  const std::vector<const char*> argv = Pointers(args);
  ProgramArguments parsed = ParseArguments(static_cast<int>(argv.size()), argv.data());
  if (parsed.appDir) SetProgramFolder(*parsed.appDir);
  SetCommandLineText(parsed.parametros);
  return parsed;
}

// When RunAtTopLevel reports an exit code, that code is returned and the report is never printed.
int RunConsultaProgram(const ConsultaArguments& consulta) {
  const ProgramArguments args = TakeArguments(consulta.rest);
  Win32Ui ui;
  UiScope uiScope(ui);
  InstallTreeWindow();
  std::string informe;
  const std::optional<int> ended = RunAtTopLevel([&] { informe = RunConsulta(consulta, args.parametros); });
  if (ended) return *ended;
  // A windowed program has an output only where it was redirected.
  std::cout << informe << std::flush;
  return 0;
}

int RunWindow(const std::vector<std::string>& argv) {
  TakeArguments(argv);
  Win32Ui ui;
  UiScope uiScope(ui);
  Form1 form;
  Form1Window window(form);
  // When loading fails, the window is never shown and its exit code is returned.
  if (!window.Load()) return window.ExitCode();
  window.Show();
  MSG msg;
  int code = 0;
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    // GetMessageW returns 0 for WM_QUIT, whose wParam is the exit code, and -1 on error, which
    // ends the loop with 1.
    if (got == 0) {
      code = static_cast<int>(msg.wParam);
      break;
    }
    if (got < 0) {
      code = 1;
      break;
    }
    // DialogMessage gets every message first, for keyboard navigation; only the messages it leaves
    // are translated and dispatched.
    if (!DialogMessage(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return code;
}

}  // namespace

std::vector<std::string> CommandLineArguments() {
  std::vector<std::string> out;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  // When splitting fails, the arguments fall back to the program's name alone.
  if (!argv) return {"velk2zot"};
  for (int i = 0; i < argc; ++i) out.push_back(ToUtf8(argv[i], lstrlenW(argv[i])));
  // The array that CommandLineToArgvW returns must be released with LocalFree.
  LocalFree(argv);
  return out;
}

int RunProgram(const std::vector<std::string>& args) {
  StartCommonControls();
  const std::vector<const char*> argv = Pointers(args);
  std::string error;
  const std::optional<ConsultaArguments> consulta = ParseConsulta(static_cast<int>(argv.size()), argv.data(), error);
  // An error wins over any lookup request that was parsed.
  if (!error.empty()) {
    std::cerr << "velk2zot: " << error << "\n";
    return kConsultaUsageExitCode;
  }
  if (consulta) return RunConsultaProgram(*consulta);
  return RunWindow(args);
}

}  // namespace vz::win32
