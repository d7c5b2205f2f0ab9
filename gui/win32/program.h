// The Win32 program's start: the command line in UTF-16 from Windows, made UTF-8; then
// either the lookup tried on its own (velk2zot --consulta, see app/window_program.h) or
// the window: the Win32 Ui made current, Form1 loaded and shown, the message loop until
// the program ends.
#pragma once

#include <string>
#include <vector>

namespace vz::win32 {

// The program's arguments, the program's name first, as UTF-8 (CommandLineToArgvW on
// GetCommandLineW, so that no character is lost to a code page).
std::vector<std::string> CommandLineArguments();

// The whole program on `args`; returns its exit code.
int RunProgram(const std::vector<std::string>& args);

}  // namespace vz::win32
