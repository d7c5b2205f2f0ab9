#include "batch.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/form1.h"
#include "app/run_count.h"
#include "app/velk_trans.h"
#include "data/shared_source.h"
#include "demo_db.h"
#include "platform/basic/error.h"
#include "platform/basic/process.h"
#include "platform/ui/ui.h"
#include "progress.h"
#include "run_summary.h"
#include "startup/inicia_sistema.h"

namespace vz::cli {
namespace {

constexpr const char* kPrograma = "velk2zot-batch";

void Say(const std::string& text) { std::cerr << kPrograma << ": " << text << std::endl; }

std::string ErrorText(const Error& e) { return "Error " + std::to_string(e.Number()) + ": " + e.Description(); }

// Hands every row to the progress line, the summary and the Ui's retry memory.
class Observers : public RunObserver {
 public:
  Observers(Progress& progress, RunSummary& summary, BatchUi& ui) : progress_(progress), summary_(summary), ui_(ui) {}
  void OnTableStart(const std::string& tabla) override {
    summary_.OnTableStart(tabla);
    progress_.OnTableStart(tabla);
  }
  void OnRow(const std::string& tabla, const std::string& codigo, const TransferResult& r) override {
    summary_.OnRow(tabla, codigo, r);
    progress_.OnRow(tabla, codigo, r);
    ui_.RowDone();
  }
  void OnTableEnd(const std::string& tabla) override {
    summary_.OnTableEnd(tabla);
    progress_.OnTableEnd(tabla);
  }

 private:
  Progress& progress_;
  RunSummary& summary_;
  BatchUi& ui_;
};


// Creates the demo databases when missing and returns the parameter text that opens them.
std::string PrepareDemo(const std::string& dirArg, std::string& folder, bool quiet) {
  namespace fs = std::filesystem;
  fs::create_directories(dirArg);
  const fs::path dir = fs::canonical(dirArg);
  folder = dir.string();
  const std::string velk = (dir / "velk.db").string();
  const std::string zot = (dir / "zot.db").string();
  // The parameter text cannot carry a ";" (it ends a value).
  if (velk.find(';') != std::string::npos) {
    throw std::runtime_error("la carpeta de la demostración no puede contener \";\": " + folder);
  }
  if (!fs::exists(zot)) {
    CreateZotDatabase(zot);
    if (!quiet) Say("demostración: creada la base del ZOT " + zot);
  }
  if (!fs::exists(velk)) {
    const DemoSize size;
    CreateVelkDatabase(velk, zot, size);
    if (!quiet) {
      Say("demostración: creada la base del VELK " + velk + " con " + std::to_string(size.clientes) + " clientes y " +
          std::to_string(size.proveedores) + " proveedores");
    }
  } else {
    PointVelkAtZot(velk, zot);
  }
  return "@Server=(sqlite); @DbName=" + velk + "; @Usuario=admin;";
}

std::string ParameterText(const BatchOptions& o) {
  if (!o.parametros.empty()) {
    std::string text;
    for (const std::string& p : o.parametros) {
      if (!text.empty()) text += ' ';
      text += p;
    }
    return text;
  }
  const char* env = std::getenv("VELK2ZOT_PARAMETROS");
  return env ? env : "";
}

}  // namespace

std::optional<int> ParseBatchOptions(int argc, char** argv, BatchOptions& o) {
  CLI::App app{"Sincroniza los clientes y proveedores del VELK en el ZOT, sin operador.", kPrograma};
  app.footer(
      "El texto de parámetros es el de inicio del sistema, por ejemplo\n"
      "  \"@Server=(sqlite); @DbName=velk.db; @Usuario=admin;\"\n"
      "Sin argumentos se toma de VELK2ZOT_PARAMETROS; la contraseña puede venir de VELK2ZOT_PASSWORD.\n"
      "Salida: 0 todo grabado; 1 alguna fila falló o el ZOT no está configurado o abierto; 2 no se pudo iniciar.\n"
      "Carpeta del programa (INI, QMERR.LOG, consultas): --app-dir, si no VELK2ZOT_APPDIR, si no la del ejecutable\n"
      "si se puede escribir, si no la del usuario ($XDG_STATE_HOME/velk2zot o ~/.local/state/velk2zot).\n"
      "Sin --app-dir es " +
      DescribeProgramFolder(ResolveProgramFolder(ProgramFolderFactsNow(), false)) + ".");
  std::string onError = "abandon";
  std::vector<std::string> demo;
  app.add_option("parametros", o.parametros, "Texto de parámetros de inicio (@Server=...; @DbName=...; ...)");
  app.add_option("--on-error", onError,
                 "Respuesta a los informes de error (Anular/Reintentar/Omitir): abandon abandona la fila, "
                 "ignore sigue con el paso siguiente, retry reintenta una vez y luego abandona")
      ->check(CLI::IsMember({"abandon", "ignore", "retry"}));
  app.add_flag("--ask", o.ask, "Preguntar al operador en la terminal en vez de responder solo");
  app.add_flag("-q,--quiet", o.quiet, "Mostrar sólo los errores y el resumen");
  app.add_flag("--dry-run", o.dryRun, "Simular: las escrituras en el ZOT se deshacen al final");
  app.add_option("--report", o.report, "Escribir un informe CSV con una línea por fila de origen");
  app.add_option("--app-dir", o.appDir, "Carpeta del programa (INI, registro de errores, consultas)");
  CLI::Option* demoOption =
      app.add_option("--demo", demo, "Crear (si faltan) las bases de demostración en DIR y sincronizarlas")
          ->expected(0, 1)
          ->type_name("[DIR]");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    Say("opciones no válidas: " + std::string(e.what()) + " (vea --help)");
    return kExitStartup;
  }
  o.onError = onError == "ignore" ? OnError::kIgnore : onError == "retry" ? OnError::kRetry : OnError::kAbandon;
  if (demoOption->count() > 0) {
    o.demoDir = demo.empty() || demo.front().empty() ? std::string(kDefaultDemoDir) : demo.front();
    if (!o.parametros.empty()) {
      Say("opciones no válidas: --demo usa sus propias bases; no indique texto de parámetros");
      return kExitStartup;
    }
  }
  return std::nullopt;
}

int RunBatch(const BatchOptions& o) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();

  std::unique_ptr<CsvReport> report;
  if (!o.report.empty()) {
    report = std::make_unique<CsvReport>();
    if (!report->Open(o.report)) {
      Say(report->Error());
      return kExitStartup;
    }
  }

  std::string parametros;
  if (o.demoDir) {
    std::string folder;
    try {
      parametros = PrepareDemo(*o.demoDir, folder, o.quiet);
    } catch (const std::exception& e) {
      Say(std::string("no se pudo preparar la demostración: ") + e.what());
      return kExitStartup;
    }
  } else {
    parametros = ParameterText(o);
  }
  if (!o.appDir.empty()) {
    if (!std::filesystem::is_directory(o.appDir)) {
      Say("la carpeta del programa \"" + o.appDir + "\" no existe");
      return kExitStartup;
    }
    SetProgramFolder(o.appDir);
  }
  if (!o.quiet) Say("carpeta del programa: " + DescribeProgramFolder(CurrentProgramFolder()));
  SetCommandLineText(parametros);

  BatchUi ui(o.onError, o.ask, o.quiet);
  UiScope uiScope(ui);
  Progress progress(ProgressModeFor(o.quiet), std::cerr, CountRunRows);
  ui.SetBeforeLine([&progress] { progress.ClearLine(); });

  Form1 form;
  try {
    form.Form_Load();
  } catch (const ProgramEnd&) {
    if (ui.LoginAsked() && !ui.LoginAccepted()) {
      Say("los parámetros de inicio no nombran el servidor (@Server) y el ingreso no se completó: indique "
          "@Server, @DbName, @Usuario y @Password (o VELK2ZOT_PASSWORD), o use --ask en una terminal");
    } else {
      Say("no se pudo abrir la base del VELK; el programa termina sin sincronizar");
    }
    return kExitStartup;
  } catch (const Error& e) {
    Say("el inicio falló: " + ErrorText(e));
    return kExitStartup;
  }

  if (!ZotConectado()) {
    const DB_Dll& zot = DBZot();
    if (zot.gServidor.empty()) {
      Say("la base del ZOT no está configurada (ZOT_Servidor en la tabla de configuración del VELK): no se sincroniza nada");
    } else {
      Say("no se pudo abrir la base del ZOT (servidor " + zot.gServidor + ", base " + zot.gDBName +
          "): no se sincroniza nada");
    }
    return kExitRowsFailed;
  }

  if (o.dryRun) {
    try {
      DBZot().gCnn.BeginTrans();
    } catch (const Error& e) {
      Say("no se pudo iniciar la simulación: " + ErrorText(e));
      return kExitRowsFailed;
    }
  }

  RunSummary summary(report.get());
  Observers observers(progress, summary, ui);
  form.SetObserver(&observers);
  int code = kExitOk;
  try {
    form.Command1_Click();
  } catch (const Error& e) {
    progress.ClearLine();
    Say("la sincronización se interrumpió: " + ErrorText(e));
    code = kExitRowsFailed;
  } catch (const std::exception& e) {
    progress.ClearLine();
    Say(std::string("la sincronización se interrumpió: ") + e.what());
    code = kExitRowsFailed;
  }
  form.SetObserver(nullptr);
  progress.ClearLine();

  if (o.dryRun) {
    try {
      DBZot().gCnn.RollbackTrans();
    } catch (const Error& e) {
      Say("no se pudo deshacer la simulación: " + ErrorText(e));
      code = kExitRowsFailed;
    }
  }

  summary.Print(std::cout, o.dryRun, std::chrono::duration<double>(Clock::now() - start).count());
  if (report && !report->Close()) {
    Say(report->Error());
    code = kExitRowsFailed;
  }
  if (code == kExitOk && summary.Fallidos() > 0) code = kExitRowsFailed;
  return code;
}

}  // namespace vz::cli
