// IniciaSistema: the start-up routine. Reads the start-up parameter text (the given text,
// else the program's command line), opens the shared source instance on the VELK database
// (the login dialog when no server is named), tunes the connection, points the shared
// lookup request at it, writes the lookup definitions file when missing and reads the
// global settings.
//
// When the source cannot be opened the program ends: IniciaSistema throws ProgramEnd,
// which the program's main catches to exit without any further window or message.
//
// Errors: error 5 goes on with the next step; any other error ends the routine at once,
// silently, keeping what was set before.
//
// A "@Password" that the parameter text does not give may come from the environment
// variable VELK2ZOT_PASSWORD, which keeps it off the process list.
#pragma once

#include <exception>
#include <string>

namespace vz {

class ProgramEnd : public std::exception {
 public:
  explicit ProgramEnd(int code) : code_(code) {}
  int Code() const { return code_; }
  const char* what() const noexcept override { return "program ended"; }

 private:
  int code_;
};

void IniciaSistema(const std::string& Parametros, std::string& ConnString);

}  // namespace vz
