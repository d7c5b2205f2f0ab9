// velk2zot: the windowed synchronisation of VELK clients and suppliers into ZOT.
#include "program.h"

int main(int argc, char** argv) { return vz::gui::RunProgram(argc, argv); }
