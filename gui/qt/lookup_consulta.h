// velk2zot --consulta in the Qt program: the list or tree lookup tried on real data,
// without the main window (app/window_program.h tells the command line and what is
// printed). Its parsing and report are the window program's, named here too.
#pragma once

#include <optional>

#include "app/window_program.h"

namespace vz::gui {

using vz::ConsultaArguments;
using vz::InformeConsulta;
using vz::ParseConsulta;

// Runs the lookup when the command line asks for one and returns the exit code;
// nullopt otherwise (the program then starts as usual).
std::optional<int> RunConsultaIfAsked(int argc, char** argv);

}  // namespace vz::gui
