// velk2zot --consulta: the list or tree lookup tried on real data, without the main window.
//
//   velk2zot --consulta NAME [--arbol] [--checks] [--campo-devuelto H] [--cantidades]
//            [--clave TEXT] [--app-dir DIR] [parameter text]
//
// Runs only the source start-up (IniciaSistema with the parameter text: no main window,
// no target), then ConsultaSearch of the shared lookup request on NAME (a definition's
// Vista, a table or a statement). --checks sets Checks, --campo-devuelto CampoDevuelto,
// --cantidades UsaCantidades, --clave the initial search text; --arbol shows the tree
// window instead of the list (TreeView true). When the window closes it prints
// ValorDevuelto and each entry of Valores on stdout and ends with 0. Options may
// also be written --option=VALUE. A missing value is reported on stderr (code 2); a source
// that cannot be opened ends the program as the start-up decides.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lookup/coleccion.h"
#include "platform/basic/variant.h"

namespace vz::gui {

struct ConsultaArguments {
  std::string nombre;
  bool checks = false;
  std::string campoDevuelto;
  bool cantidades = false;
  std::string clave;
  bool arbol = false;
  std::vector<std::string> rest;  // every other argument, in order (program name first)
};

// nullopt when the command line asks for no lookup. `error` tells what is wrong when an
// option lacks its value (the result is then empty too).
std::optional<ConsultaArguments> ParseConsulta(int argc, const char* const* argv, std::string& error);

// What is printed after the lookup:
//   ValorDevuelto: <text>
//   Valores: <count>            ("Valores: ninguno" when there is no collection)
//   Valores(1): <text>          (one line per entry)
std::string InformeConsulta(const Variant& valorDevuelto, const ColeccionRef& valores);

// Runs the lookup when the command line asks for one and returns the exit code;
// nullopt otherwise (the program then starts as usual).
std::optional<int> RunConsultaIfAsked(int argc, char** argv);

}  // namespace vz::gui
