/*
 * Holds the two run-wide records as file-scope objects handed out by reference; the test reset
 * assigns fresh default values to both.
 */
#include "startup/globals.h"

namespace vz {
namespace {
StartupGlobals g_globals;
ConfiguracionGeneral g_config;
}  // namespace

StartupGlobals& Globals() { return g_globals; }
ConfiguracionGeneral& Configuracion() { return g_config; }

void ResetStartupForTests() {
  g_globals = StartupGlobals{};
  g_config = ConfiguracionGeneral{};
}

}  // namespace vz
