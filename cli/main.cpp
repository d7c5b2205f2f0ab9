// velk2zot-batch: entry point. See batch.h for the command and its exit codes.
#include <cstdlib>
#include <iostream>

#include "batch.h"
#include "platform/basic/os.h"
#include "platform/ado/odbc_engine.h"
#include "startup/inicia_sistema.h"

int main(int argc, char** argv) {
  // Both passwords pass through this process: never in a core file.
  vz::os::ForbidCoreDumps();
  vz::cli::BatchOptions options;
  if (const std::optional<int> code = vz::cli::ParseBatchOptions(argc, argv, options)) return *code;
  try {
    const int code = vz::cli::RunBatch(options);
    if (vz::ado::OdbcCancelsInFlight() > 0) {
      // A cancel still waits on a server that stopped answering: the run is over.
      std::cout.flush();
      std::cerr.flush();
      std::_Exit(code);
    }
    return code;
  } catch (const vz::ProgramEnd& e) {
    return e.Code();
  } catch (const std::exception& e) {
    std::cerr << "velk2zot-batch: " << e.what() << std::endl;
    return vz::cli::kExitRowsFailed;
  }
}
