#include "batch.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/form1.h"
#include "app/run_budget.h"
#include "app/run_count.h"
#include "app/run_lock.h"
#include "app/run_report.h"
#include "app/velk_trans.h"
#include "data/shared_source.h"
#include "demo_db.h"
#include "platform/basic/error.h"
#include "platform/basic/process.h"
#include "platform/basic/stop_request.h"
#include "platform/ui/ui.h"
#include "progress.h"
#include "startup/inicia_sistema.h"

namespace vz::cli {
namespace {

constexpr const char* kPrograma = "velk2zot-batch";

void Say(const std::string& text) { std::cerr << kPrograma << ": " << text << std::endl; }

std::string ErrorText(const Error& e) { return "Error " + std::to_string(e.Number()) + ": " + e.Description(); }

// Hands every row to the progress line, the summary and the Ui's retry memory.
class Observers : public RunObserver {
 public:
  Observers(Progress& progress, RunSummary& summary, BatchUi& ui, RunBudget* budget)
      : progress_(progress), summary_(summary), ui_(ui), budget_(budget) {}
  void OnTableStart(const std::string& tabla) override {
    summary_.OnTableStart(tabla);
    progress_.OnTableStart(tabla);
  }
  void OnRow(const std::string& tabla, const std::string& codigo, const TransferResult& r) override {
    summary_.OnRow(tabla, codigo, r);
    if (r.outcome == TransferOutcome::NotTried) return;
    progress_.OnRow(tabla, codigo, r);
    ui_.RowDone();
    if (budget_) budget_->OnRow(tabla, codigo, r);
  }
  void OnTableEnd(const std::string& tabla) override {
    summary_.OnTableEnd(tabla);
    progress_.OnTableEnd(tabla);
  }

 private:
  Progress& progress_;
  RunSummary& summary_;
  BatchUi& ui_;
  RunBudget* budget_;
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
      "\n"
      "Una sola ejecución por base del ZOT: antes de la primera fila se toma un bloqueo (archivo\n"
      "<base>.velk2zot-lock junto a una base SQLite; bloqueo de sesión en PostgreSQL, SQL Server y\n"
      "Oracle) que termina con el proceso. Si otra ejecución lo tiene, se dice quién y se sale con 1,\n"
      "o se espera con --wait-lock. --dry-run no toma bloqueo y no escribe nada.\n"
      "Esperas: cada sentencia espera como mucho --max-wait segundos; tras una espera agotada el\n"
      "resto espera 5 s, y tras 3 filas seguidas con la espera agotada la ejecución se detiene.\n"
      "Señales: SIGINT (Ctrl+C), SIGTERM y SIGHUP detienen la ejecución tras la fila en curso; se\n"
      "escriben el resumen y el informe completo (las filas restantes como no_intentado). Una\n"
      "segunda señal termina en el acto (el informe queda en INFORME.partial).\n"
      "Salida: 0 todo grabado; 1 alguna fila falló, el ZOT no está configurado o abierto, otra\n"
      "ejecución tiene el bloqueo, o la ejecución se interrumpió o se detuvo; 2 no se pudo iniciar.\n"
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
  app.add_flag("--dry-run", o.dryRun,
               "Simular: leer y comparar sin escribir ni bloquear nada; el resumen dice qué cambiaría");
  app.add_option("--report", o.report,
                 "Escribir un informe CSV con una línea por fila de origen (vía FILE.partial, "
                 "renombrado al terminar)");
  app.add_option("--max-wait", o.maxWait, "Segundos que cada sentencia espera un bloqueo o una respuesta")
      ->check(CLI::Range(1, 86400))
      ->default_val(kDefaultMaxWait);
  app.add_option("--wait-lock", o.waitLock,
                 "Segundos que se espera a que otra ejecución sobre el mismo ZOT termine (0: no se espera)")
      ->check(CLI::Range(0, 604800))
      ->default_val(0);
  app.add_option("--batch-size", o.batchSize,
                 "Sincronizar por lotes de N filas (0: fila por fila, como la ventana). Mismo resultado por fila, "
                 "con pocas idas y vueltas al servidor: los registros del ZOT de cada lote se leen con una consulta y "
                 "se graban juntos, todo o nada; un registro que ya tiene todos los valores no se vuelve a grabar; "
                 "DIGITOS_CUENTA se lee una vez por lote. Recomendado con el ZOT en un servidor (p. ej. 500; 2000 con un enlace lento). "
                 "De 0 a " + std::to_string(kMaxBatchSize))
      ->check(CLI::Range(std::size_t{0}, kMaxBatchSize))
      ->type_name("N");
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

  const std::string partial = o.report.empty() ? std::string() : o.report + ".partial";
  InstallStopHandlers(std::string(kPrograma) + ": segunda señal: termina en el acto" +
                      (partial.empty() ? std::string() : "; el informe a medias queda en \"" + partial + "\""));
  struct Handlers {
    ~Handlers() { RemoveStopHandlers(); }
  } handlers;

  if (!o.report.empty()) {
    std::string why;
    if (!CsvReport::CheckPath(o.report, why)) {
      Say(why);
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

  ado::Connection& target = DBZot().gCnn;
  ado::Connection& source = SharedSource().gCnn;
  // An operator answers in the window; here nobody does: every wait is bounded.
  target.SetCommandTimeout(o.maxWait);
  source.SetCommandTimeout(o.maxWait);

  RunLock lock;
  if (o.dryRun) {
    target.SetRowUpdate(ado::RowUpdate::kCompareOnly);
  } else {
    std::string detail;
    if (o.waitLock > 0 && !o.quiet) Say("esperando el bloqueo de ejecución del ZOT (hasta " + std::to_string(o.waitLock) + " s)");
    switch (lock.Acquire(target, o.waitLock, detail)) {
      case RunLock::Result::kTaken: break;
      case RunLock::Result::kHeld:
        Say("otra ejecución está sincronizando la misma base del ZOT" + (detail.empty() ? std::string() : " (" + detail + ")") +
            (o.waitLock > 0 ? "; se esperó " + std::to_string(o.waitLock) + " s" : std::string("; use --wait-lock SEGUNDOS para esperarla")) +
            ": no se sincroniza nada");
        return kExitRowsFailed;
      case RunLock::Result::kStopped:
        Say("interrumpida mientras esperaba el bloqueo de ejecución: no se sincronizó nada");
        return kExitRowsFailed;
      case RunLock::Result::kUnavailable:
        Say("aviso: sin bloqueo de ejecución (" + detail + "); otra ejecución a la vez no se detectaría");
        break;
    }
  }
  if (StopRequested()) {
    Say("interrumpida (" + StopSignalName() + ") antes de la primera fila: no se sincronizó nada");
    return kExitRowsFailed;
  }

  std::unique_ptr<CsvReport> report;
  if (!o.report.empty()) {
    report = std::make_unique<CsvReport>();
    if (!report->Open(o.report)) {
      Say(report->Error());
      return kExitStartup;
    }
  }

  RunSummary summary(report.get());
  RunBudget budget({{&target, "la base del ZOT"}, {&source, "la base del VELK"}}, std::min(kShortWait, o.maxWait),
                   kTimeoutRowsLimit, [&form](const std::string& reason) { form.RequestStop(reason); });
  Observers observers(progress, summary, ui, &budget);
  form.SetObserver(&observers);
  int code = kExitOk;
  try {
    form.SetBatchSize(o.batchSize, o.dryRun);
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
  lock.Release();

  const std::string& stopped = form.StopReason();
  if (!stopped.empty()) {
    Say(stopped + " tras la fila en curso; las filas restantes quedan como no intentadas");
    code = kExitRowsFailed;
  }
  if (report && !report->Close()) {
    Say(report->Error());
    code = kExitRowsFailed;
  }
  summary.Print(std::cout, o.dryRun, std::chrono::duration<double>(Clock::now() - start).count(), stopped);
  if (code == kExitOk && summary.Fallidos() > 0) code = kExitRowsFailed;
  return code;
}

}  // namespace vz::cli
