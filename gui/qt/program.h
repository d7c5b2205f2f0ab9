// The program's start and its top level: the command line, and what happens to an error
// that nothing below handled.
//
// Command line: "--app-dir DIR" (or "--app-dir=DIR") names the program folder and is
// taken out; every other argument stays, in order, and the start-up parameter text is
// them joined by one blank. VELK2ZOT_APPDIR is read by the program folder itself.
//
// Top level: ProgramEnd ends the program quietly with its code; any other error is
// reported in a message box (critical icon, program title) and ends the program with
// code 1.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace vz::gui {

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

// The whole program: QApplication, the Qt Ui, Form1 loaded and shown, the event loop.
int RunProgram(int argc, char** argv);

}  // namespace vz::gui
