// What the window program does alike whatever toolkit shows it (Qt on Linux, Win32 on
// Windows): its command line, its top level, and the lookup tried on its own
// (velk2zot --consulta).
//
// Command line: "--app-dir DIR" (or "--app-dir=DIR") names the program folder and is
// taken out; every other argument stays, in order, and the start-up parameter text is
// them joined by one blank. VELK2ZOT_APPDIR is read by the program folder itself.
//
// Top level: ProgramEnd ends the program quietly with its code; any other error is
// reported in a message box through the Ui port (critical icon, program title) and ends
// the program with code 1.
//
//   velk2zot --consulta NAME [--arbol] [--checks] [--campo-devuelto H] [--cantidades]
//            [--clave TEXT] [--app-dir DIR] [parameter text]
// runs only the source start-up (IniciaSistema with the parameter text: no main window,
// no target), then ConsultaSearch of the shared lookup request on NAME (a definition's
// Vista, a table or a statement). --checks sets Checks, --campo-devuelto CampoDevuelto,
// --cantidades UsaCantidades, --clave the initial search text; --arbol shows the tree
// window instead of the list (TreeView true). When the window closes the program prints
// ValorDevuelto and each entry of Valores on stdout and ends with 0. Options may also be
// written --option=VALUE. A missing value is reported on stderr (code 2); a source that
// cannot be opened ends the program as the start-up decides.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lookup/coleccion.h"
#include "platform/basic/variant.h"

namespace vz {

struct ProgramArguments {
  std::optional<std::string> appDir;  // the last --app-dir given
  std::string parametros;             // the start-up parameter text
};

ProgramArguments ParseArguments(int argc, const char* const* argv);

// The operator's report of an error that escaped: the runtime's number and description
// for a vz::Error, the message of any other exception.
std::string FatalErrorText(const std::exception_ptr& error);

// Runs `body` as the top level does. nullopt when it returned normally; otherwise the
// code the program ends with (after the report, when there was one).
std::optional<int> RunAtTopLevel(const std::function<void()>& body);

struct ConsultaArguments {
  std::string nombre;
  bool checks = false;
  std::string campoDevuelto;
  bool cantidades = false;
  std::string clave;
  bool arbol = false;
  std::vector<std::string> rest;  // every other argument, in order (program name first)
};

// The exit code of a command line with an option that lacks its value.
constexpr int kConsultaUsageExitCode = 2;

// nullopt when the command line asks for no lookup. `error` tells what is wrong when an
// option lacks its value (the result is then empty too).
std::optional<ConsultaArguments> ParseConsulta(int argc, const char* const* argv, std::string& error);

// What is printed after the lookup:
//   ValorDevuelto: <text>
//   Valores: <count>            ("Valores: ninguno" when there is no collection)
//   Valores(1): <text>          (one line per entry)
std::string InformeConsulta(const Variant& valorDevuelto, const ColeccionRef& valores);

// The lookup of `consulta`, on the current Ui, once the program folder and the command
// line are set: the source start-up with `parametros`, the shared lookup request set from
// the options, ConsultaSearch, and InformeConsulta of its results. Errors travel to the
// caller (run it inside RunAtTopLevel). The tree window must be installed
// (InstallTreeWindow) for --arbol.
std::string RunConsulta(const ConsultaArguments& consulta, const std::string& parametros);

}  // namespace vz
