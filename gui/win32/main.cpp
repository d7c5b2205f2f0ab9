// velk2zot.exe: the windowed synchronisation of VELK clients and suppliers into ZOT, with
// Windows' own windows. A program of the windows subsystem: no console opens beside it.
#include "program.h"

int main() { return vz::win32::RunProgram(vz::win32::CommandLineArguments()); }
