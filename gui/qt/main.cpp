// velk2zot: the windowed synchronisation of VELK clients and suppliers into ZOT.
#include "lookup_consulta.h"
#include "program.h"

int main(int argc, char** argv) {
  if (const auto code = vz::gui::RunConsultaIfAsked(argc, argv)) return *code;
  return vz::gui::RunProgram(argc, argv);
}
