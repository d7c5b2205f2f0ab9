// The Qt program's start: QApplication, the Qt Ui, Form1 loaded and shown, the event loop.
// Its command line and top level are the window program's (app/window_program.h): named
// here too, as the Qt views have always called them.
#pragma once

#include "app/window_program.h"

namespace vz::gui {

using vz::FatalErrorText;
using vz::ParseArguments;
using vz::ProgramArguments;
using vz::RunAtTopLevel;

// The whole program: QApplication, the Qt Ui, Form1 loaded and shown, the event loop.
int RunProgram(int argc, char** argv);

}  // namespace vz::gui
