/*
 * Runs an unattended VELK-to-ZOT sync from the command line. ParseBatchOptions turns argv into
 * BatchOptions, and RunBatch writes the JSON summary at once and wraps RunSync. RunSync checks the
 * output paths, builds the parameter text or the demo databases, loads Form1 and bounds every
 * statement. It then arms the watchdog and its last resort, takes the run lock, opens the CSV
 * files and runs the sync through Observers. Afterwards it closes the files, lists orphans,
 * releases the lock and picks the exit code and end reason. A RunOutcome is passed by reference
 * through these steps, and a timed_mutex is shared between Observers and the last resort's thread.
 */
#include "batch.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "app/form1.h"
#include "app/orphans.h"
#include "app/run_budget.h"
#include "app/run_changes.h"
#include "app/run_count.h"
#include "app/run_lock.h"
#include "app/run_recovery.h"
#include "app/run_report.h"
#include "app/run_watch.h"
#include "app/velk_trans.h"
#include "data/shared_source.h"
#include "demo_db.h"
#include "last_resort.h"
#include "platform/basic/error.h"
#include "platform/basic/process.h"
#include "platform/basic/stop_request.h"
#include "platform/ui/ui.h"
#include "progress.h"
#include "startup/inicia_sistema.h"
#include "summary_json.h"
#include "utility/velk_util.h"

namespace vz::cli {
namespace {

// Prefix of every message from Say and the name CLI11 shows in help.
constexpr const char* kPrograma = "velk2zot-batch";

// Messages go to stderr and std::endl flushes each one, so they stay in order with the progress
// line that shares the stream.
void Say(const std::string& text) { std::cerr << kPrograma << ": " << text << std::endl; }

// For an Error with number 5 and description "sin conexión" this gives "Error 5: sin conexión".
std::string ErrorText(const Error& e) { return "Error " + std::to_string(e.Number()) + ": " + e.Description(); }

// Hands every row to the progress line, the summary and the Ui's retry memory. Each call
// holds the run's lock, which the watchdog's last resort takes to write the summary and
// the report from its own thread; the tables ended are noted for it.
class Observers : public RunObserver {
 public:
  // All references must outlive this object; RunSync declares them before it. `budget` may be
  // null, and OnRow checks for that.
  Observers(std::timed_mutex& lock, Progress& progress, RunSummary& summary, BatchUi& ui, RunBudget* budget)
      : lock_(lock), progress_(progress), summary_(summary), ui_(ui), budget_(budget) {}
  bool WantsChanges() const override { return summary_.WantsChanges(); }
  void OnTableStart(const std::string& tabla) override {
    std::lock_guard<std::timed_mutex> hold(lock_);
    summary_.OnTableStart(tabla);
    progress_.OnTableStart(tabla);
  }
  // Rows with outcome NotTried reach only the summary, so they move neither the progress line, the
  // Ui's retry memory nor the budget.
  void OnRow(const std::string& tabla, const std::string& codigo, const TransferResult& r) override {
    std::lock_guard<std::timed_mutex> hold(lock_);
    summary_.OnRow(tabla, codigo, r);
    if (r.outcome == TransferOutcome::NotTried) return;
    progress_.OnRow(tabla, codigo, r);
    ui_.RowDone();
    if (budget_) budget_->OnRow(tabla, codigo, r);
  }
  void OnTableEnd(const std::string& tabla) override {
    std::lock_guard<std::timed_mutex> hold(lock_);
    summary_.OnTableEnd(tabla);
    progress_.OnTableEnd(tabla);
    // Names are kept in end order; a table ended twice appears twice, which Ended tolerates.
    ended_.push_back(tabla);
  }
  // REQUIRES: the run's lock held. Whether every row of `tabla` was reported.
  bool Ended(const std::string& tabla) const {
    // A linear search; the run has only a handful of tables.
    return std::find(ended_.begin(), ended_.end(), tabla) != ended_.end();
  }

 private:
  std::timed_mutex& lock_;
  Progress& progress_;
  RunSummary& summary_;
  BatchUi& ui_;
  // Optional: null means no row budget is consulted.
  RunBudget* budget_;
  std::vector<std::string> ended_;
};



// Creates the demo databases when missing and returns the parameter text that opens them.
std::string PrepareDemo(const std::string& dirArg, std::string& folder, bool quiet) {
  namespace fs = std::filesystem;
  // The folder is created first because canonical needs an existing path; a filesystem error is
  // thrown and RunSync reports it as a start-up failure.
  fs::create_directories(dirArg);
  const fs::path dir = fs::canonical(dirArg);
  // Set before the ";" check, so the error text can name the resolved folder.
  folder = dir.string();
  const std::string velk = (dir / "velk.db").string();
  const std::string zot = (dir / "zot.db").string();
  // The parameter text cannot carry a ";" (it ends a value).
  if (velk.find(';') != std::string::npos) {
    throw std::runtime_error("la carpeta de la demostración no puede contener \";\": " + folder);
  }
  // The ZOT database is made first because creating the VELK database is given the ZOT path.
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
    // An existing VELK database is not recreated; it is only pointed at the ZOT path in this
    // folder.
    PointVelkAtZot(velk, zot);
  }
  // For folder /tmp/demo this yields "@Server=(sqlite); @DbName=/tmp/demo/velk.db;
  // @Usuario=admin;".
  return "@Server=(sqlite); @DbName=" + velk + "; @Usuario=admin;";
}

// Positional arguments win and are joined by single spaces: {"@Server=(sqlite);", "@DbName=v.db;"}
// gives "@Server=(sqlite); @DbName=v.db;". Without them the VELK2ZOT_PARAMETROS variable is used,
// else an empty text.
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

// The --summary-json path of a command line that could not be parsed, "" when none.
std::string SummaryJsonPathIn(int argc, char** argv) {
  // argv is scanned by hand because CLI11 failed and o.summaryJson may be unset. Both
  // "--summary-json PATH" and "--summary-json=PATH" count, the last one wins, and a final
  // "--summary-json" with no value is ignored.
  const std::string option = "--summary-json";
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == option && i + 1 < argc) {
      path = argv[++i];
    } else if (arg.rfind(option + "=", 0) == 0) {
      path = arg.substr(option.size() + 1);
    }
  }
  return path;
}

// Says `text` and ends the start-up with code 2, writing the JSON summary when named.
int StartupFailed(const std::string& summaryJson, const std::string& text) {
  Say(text);
  if (!summaryJson.empty()) {
    // A fresh outcome: the JSON carries only the start-up reason, the code and the text.
    RunOutcome outcome;
    outcome.End(EndReason::kStartupFailed, kExitStartup, text);
    std::string why;
    if (!WriteSummaryJson(summaryJson, outcome, why)) Say(why);
  }
  return kExitStartup;
}

// Whether two paths name one place in a folder. Links are not followed: a file is put in
// place over a link, never written through it, so two links to one file are two places.
bool SamePath(const std::string& a, const std::string& b) {
  std::error_code ea, eb;
  // The error_code forms never throw; if either path cannot be made absolute, the raw strings are
  // compared instead.
  const std::filesystem::path pa = std::filesystem::absolute(a, ea), pb = std::filesystem::absolute(b, eb);
  // Normalising is purely lexical, so "out/../r.csv" and "r.csv" from the same working folder
  // compare equal without touching the disk.
  return ea || eb ? a == b : pa.lexically_normal() == pb.lexically_normal();
}

// "huérfanos ...: clientes 3 de 58, proveedores 1 de 45; lista en "FILE""
void PrintOrphans(std::ostream& out, const std::vector<OrphanCount>& counts, const std::string& path) {
  out << "huérfanos (registros del ZOT sin fila del VELK):";
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // The first count is preceded by a space and the others by ", ".
    out << (i ? ", " : " ") << counts[i].tabla << ' ' << counts[i].huerfanos << " de " << counts[i].registros;
  }
  out << "; lista en \"" << path << "\"\n";
  out.flush();
}

// Declared here because RunBatch calls it before its definition further down.
int RunSync(const BatchOptions& o, RunOutcome& outcome);

}  // namespace

// Returns an exit code when the program must stop now (help shown or options rejected),
// std::nullopt when the run should go on.
std::optional<int> ParseBatchOptions(int argc, char** argv, BatchOptions& o) {
  CLI::App app{"Sincroniza los clientes y proveedores del VELK en el ZOT, sin operador.", kPrograma};
  // The footer is built at parse time, so it shows the program folder as resolved now without
  // --app-dir.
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
      "Una sentencia que pasa --max-wait en 5 s (servidor o enlace que no responde) se cancela y,\n"
      "3 s después, se corta su conexión.\n"
      "Conexión perdida: se reabre (intentos durante --max-wait) y se repiten las filas sin informar;\n"
      "si no se puede, o la base del ZOT está llena, la ejecución se detiene con un solo mensaje.\n"
      "Señales: SIGINT (Ctrl+C), SIGTERM y SIGHUP detienen la ejecución tras la fila en curso (una\n"
      "sentencia que espera se cancela); se escriben el resumen y el informe completo (las filas\n"
      "restantes como no_intentado). Una segunda señal termina en el acto (el informe queda en\n"
      "INFORME.partial).\n"
      "Salida: 0 todo grabado; 1 alguna fila falló, el ZOT no está configurado o abierto, otra\n"
      "ejecución tiene el bloqueo, la ejecución se interrumpió o se detuvo, o un archivo pedido (informe,\n"
      "cambios, huérfanos, resumen JSON) no se pudo escribir al final; 2 no se pudo iniciar.\n"
      "--changes: los valores tal como los guarda el ZOT (fechas aaaa-mm-dd, números sin separador de miles);\n"
      "un NULL es un campo vacío y un texto vacío se escribe \"\". Con --dry-run es lo que grabaría la ejecución\n"
      "siguiente, línea por línea.\n"
      "--summary-json: el resultado como JSON (campos en el README y en\n"
      "/usr/share/doc/velk2zot/summary.schema.json), escrito al empezar (end_reason \"running\") y al\n"
      "terminar de cualquier modo; p. ej. jq -e '.exit_code == 0' ARCHIVO dice si la última terminó bien.\n"
      "--orphans: tras una ejecución completa, dentro de su bloqueo, los registros del ZOT cuyo código no\n"
      "es el de destino de ninguna fila del VELK; no se escribe si DIGITOS_CUENTA no da códigos.\n"
      "QMERR.LOG pasa a QMERR.LOG.1 al llegar a 1 MiB.\n"
      "Carpeta del programa (INI, QMERR.LOG, consultas): --app-dir, si no VELK2ZOT_APPDIR, si no la del ejecutable\n"
      "si se puede escribir, si no la del usuario ($XDG_STATE_HOME/velk2zot o ~/.local/state/velk2zot).\n"
      "Sin --app-dir es " +
      DescribeProgramFolder(ResolveProgramFolder(ProgramFolderFactsNow(), false)) + ".");
  // Kept as text for CLI11's IsMember check and mapped to OnError only after a successful parse.
  std::string onError = "abandon";
  // A vector lets --demo appear with or without a DIR through expected(0, 1).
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
  app.add_option("--changes", o.changes,
                 "Escribir un CSV con una línea por valor que la ejecución graba distinto de lo que tenía el ZOT "
                 "(tabla,codigo,codigo_destino,columna,antes,despues; un registro nuevo: una línea por columna, antes "
                 "vacío); con --dry-run, lo que grabaría. Vía FILE.partial, renombrado al terminar")
      ->type_name("FILE");
  app.add_option("--summary-json", o.summaryJson,
                 "Escribir el resultado de la ejecución como un objeto JSON (para monitores): al empezar y al "
                 "terminar, de cualquier modo que termine; reemplazado de una vez")
      ->type_name("FILE");
  app.add_option("--orphans", o.orphans,
                 "Escribir un CSV con los clientes y proveedores del ZOT cuyo código no es el de destino de ninguna "
                 "fila del VELK (tabla,codigo_destino,razon_social,clave_primaria); sólo se leen, no se borra nada")
      ->type_name("FILE");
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
  // Kept so that a bare --demo, which leaves the vector empty, can still be detected through
  // count().
  CLI::Option* demoOption =
      app.add_option("--demo", demo, "Crear (si faltan) las bases de demostración en DIR y sincronizarlas")
          ->expected(0, 1)
          ->type_name("[DIR]");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // app.exit prints the help and returns CLI11's code for it.
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Options that fail to parse count as a start-up failure (code 2), and the summary path is
    // recovered from the raw arguments.
    return StartupFailed(SummaryJsonPathIn(argc, argv), "opciones no válidas: " + std::string(e.what()) + " (vea --help)");
  }
  o.onError = onError == "ignore" ? OnError::kIgnore : onError == "retry" ? OnError::kRetry : OnError::kAbandon;
  if (demoOption->count() > 0) {
    // Both "--demo" alone and an empty value fall back to kDefaultDemoDir.
    o.demoDir = demo.empty() || demo.front().empty() ? std::string(kDefaultDemoDir) : demo.front();
    // The demo builds its own parameter text, so positional parameters are rejected; the
    // environment variable is simply not read in this mode.
    if (!o.parametros.empty()) {
      return StartupFailed(o.summaryJson, "opciones no válidas: --demo usa sus propias bases; no indique texto de parámetros");
    }
  }
  return std::nullopt;
}

// Turns RunSync's result into the exit code and makes sure the JSON summary reflects every ending,
// including thrown ones.
int RunBatch(const BatchOptions& o) {
  RunOutcome outcome;
  outcome.dryRun = o.dryRun;
  outcome.batchSize = o.batchSize;
  outcome.report.path = o.report;
  outcome.changes.path = o.changes;
  outcome.orphans.path = o.orphans;
  if (!o.summaryJson.empty()) {
    // Written at once: a run killed later leaves "running", never the last run's ending.
    std::string why;
    // Checked before writing so the message can name the path and the reason.
    if (!CanCreateFileBeside(o.summaryJson, why)) {
      Say("no se pudo escribir el resumen JSON \"" + o.summaryJson + "\": " + why);
      return kExitStartup;
    }
    if (!WriteSummaryJson(o.summaryJson, outcome, why)) {
      Say(why);
      return kExitStartup;
    }
  }
  // Returns false only when a summary was asked for and writing it failed.
  auto finish = [&] {
    std::string why;
    if (o.summaryJson.empty() || WriteSummaryJson(o.summaryJson, outcome, why)) return true;
    Say(why);
    return false;
  };
  // Used only if RunSync throws, in which case the exception is rethrown anyway.
  int code = kExitRowsFailed;
  try {
    code = RunSync(o, outcome);
  } catch (const ProgramEnd& e) {
    outcome.End(EndReason::kStartupFailed, e.Code(), "el programa terminó (código " + std::to_string(e.Code()) + ")");
    finish();
    throw;
  } catch (const std::exception& e) {
    outcome.End(EndReason::kError, kExitRowsFailed, e.what());
    finish();
    throw;
  }
  // A summary that cannot be written turns a clean run into code 1; any other nonzero code is
  // kept.
  if (!finish() && code == kExitOk) code = kExitRowsFailed;
  return code;
}

namespace {

// The run proper; every way out leaves its ending in `outcome`.
int RunSync(const BatchOptions& o, RunOutcome& outcome) {
  using Clock = std::chrono::steady_clock;
  // Measures the elapsed time printed in the summary and is handed to the last resort.
  const Clock::time_point start = Clock::now();
  // Says the text, records it in `outcome` and returns the code, so each exit reads `return
  // end(...)`.
  auto end = [&outcome](EndReason why, int code, const std::string& text) {
    Say(text);
    outcome.End(why, code, text);
    return code;
  };
  auto startupFailed = [&end](const std::string& text) { return end(EndReason::kStartupFailed, kExitStartup, text); };
  // Records which signal stopped the run before giving the kStopped reason.
  auto stoppedBy = [&outcome] {
    outcome.signal = StopSignalName();
    return EndReason::kStopped;
  };

  const std::string partial = o.report.empty() ? std::string() : o.report + ".partial";
  // Installed before anything slow, so a signal during start-up is already caught; the text is
  // what a second signal prints.
  InstallStopHandlers(std::string(kPrograma) + ": segunda señal: termina en el acto" +
                      (partial.empty() ? std::string() : "; el informe a medias queda en \"" + partial + "\""));
  // Removes the handlers on every return and on any exception leaving RunSync.
  struct Handlers {
    ~Handlers() { RemoveStopHandlers(); }
  } handlers;

  // Output paths are checked before any database is opened, so a bad path ends with code 2 at
  // once.
  if (!o.report.empty()) {
    std::string why;
    if (!CsvReport::CheckPath(o.report, why)) return startupFailed(why);
  }
  if (!o.changes.empty()) {
    std::string why;
    if (!CsvChanges::CheckPath(o.changes, why)) return startupFailed(why);
    // Two files at one name: the one put in place last would silently replace the other.
    for (const auto& [option, path] : {std::pair<const char*, const std::string*>{"--report", &o.report},
                                       {"--orphans", &o.orphans}, {"--summary-json", &o.summaryJson}}) {
      if (!path->empty() && SamePath(*path, o.changes)) {
        return startupFailed(std::string("opciones no válidas: --changes y ") + option + " nombran el mismo archivo \"" +
                             o.changes + "\"");
      }
    }
  }
  if (!o.orphans.empty()) {
    std::string why;
    if (!CanCreateFileBeside(o.orphans, why)) return startupFailed("no se pudo crear la lista de huérfanos \"" + o.orphans + "\": " + why);
  }

  std::string parametros;
  if (o.demoDir) {
    std::string folder;
    try {
      parametros = PrepareDemo(*o.demoDir, folder, o.quiet);
    } catch (const std::exception& e) {
      return startupFailed(std::string("no se pudo preparar la demostración: ") + e.what());
    }
  } else {
    parametros = ParameterText(o);
  }
  // The folder must exist and is set before Form_Load, which reads the INI and writes the error
  // log there.
  if (!o.appDir.empty()) {
    if (!std::filesystem::is_directory(o.appDir)) return startupFailed("la carpeta del programa \"" + o.appDir + "\" no existe");
    SetProgramFolder(o.appDir);
  }
  if (!o.quiet) Say("carpeta del programa: " + DescribeProgramFolder(CurrentProgramFolder()));
  SetCommandLineText(parametros);

  BatchUi ui(o.onError, o.ask, o.quiet);
  UiScope uiScope(ui);
  Progress progress(ProgressModeFor(o.quiet), std::cerr, CountRunRows);
  // The progress line is cleared before the Ui prints anything, so the two never share a line.
  ui.SetBeforeLine([&progress] { progress.ClearLine(); });

  Form1 form;
  try {
    form.Form_Load();
  } catch (const ProgramEnd&) {
    // Causes are tried in order: a signal (code 1, nothing synced), then an unfinished login, then
    // a VELK database that would not open.
    if (StopRequested()) {
      Say("interrumpida (" + StopSignalName() + ") durante el inicio: no se sincronizó nada");
      return kExitRowsFailed;
    }
    if (ui.LoginAsked() && !ui.LoginAccepted()) {
      return startupFailed(
          "los parámetros de inicio no nombran el servidor (@Server) y el ingreso no se completó: indique "
          "@Server, @DbName, @Usuario y @Password (o VELK2ZOT_PASSWORD), o use --ask en una terminal");
    }
    return startupFailed("no se pudo abrir la base del VELK; el programa termina sin sincronizar");
  } catch (const Error& e) {
    return startupFailed("el inicio falló: " + ErrorText(e));
  }

  // An empty server name means the ZOT is not configured, anything else means it could not be
  // opened; both end with code 1, not 2.
  if (!ZotConectado()) {
    const DB_Dll& zot = DBZot();
    if (zot.gServidor.empty()) {
      return end(EndReason::kTargetUnavailable, kExitRowsFailed,
                 "la base del ZOT no está configurada (ZOT_Servidor en la tabla de configuración del VELK): no se "
                 "sincroniza nada");
    }
    return end(EndReason::kTargetUnavailable, kExitRowsFailed,
               "no se pudo abrir la base del ZOT (servidor " + zot.gServidor + ", base " + zot.gDBName +
                   "): no se sincroniza nada");
  }

  ado::Connection& target = DBZot().gCnn;
  ado::Connection& source = SharedSource().gCnn;
  // An operator answers in the window; here nobody does: every wait is bounded.
  target.SetCommandTimeout(o.maxWait);
  source.SetCommandTimeout(o.maxWait);

  // The watchdog gives up a waiting call on a stop and any call past its time, whatever a
  // driver does; when even that fails, its last resort writes the summary and the report.
  DB_Dll& velk = SharedSource();
  // Given the source connection text and the two source queries as passed through ORACLE_Dicc and
  // SS_TSinonimos.
  LastResort lastResort(source.ConnectionString(),
                        {{"clientes", velk.ORACLE_Dicc(velk.SS_TSinonimos("select * from vt_clientes"))},
                         {"proveedores", velk.ORACLE_Dicc(velk.SS_TSinonimos("select * from vt_proveedores"))}});
  const std::vector<RunWatch::Watched> watched = {{&target, "la base del ZOT"}, {&source, "la base del VELK"}};
  // Runs from the watchdog's thread: it copies the tables reached, marks the files that were
  // completed, ends the outcome as kFault with code 1 and rewrites the JSON summary.
  lastResort.SetEnding([&o, &outcome](const RunSummary* summary, bool reportWritten, bool changesWritten,
                                      const std::string& why) {
    if (summary) outcome.Take(summary->Tables());
    if (reportWritten) outcome.report.written = true;
    if (changesWritten) outcome.changes.written = true;
    outcome.End(EndReason::kFault, kExitRowsFailed, why);
    std::string error;
    if (!o.summaryJson.empty() && !WriteSummaryJson(o.summaryJson, outcome, error)) Say(error);
  });
  // Default times; when a watched call cannot be given up, the watchdog hands its reason to the
  // last resort.
  RunWatch watch(watched, RunWatch::Times{}, [&lastResort](const std::string& why) { lastResort.End(why); });

  // Declared outside the dry-run branch because RunRecovery and the final Release use it in both
  // modes.
  RunLock lock;
  if (o.dryRun) {
    // A dry run only compares rows and takes no lock, so two dry runs can overlap with a real one.
    target.SetRowUpdate(ado::RowUpdate::kCompareOnly);
  } else {
    std::string detail;
    if (o.waitLock > 0 && !o.quiet) Say("esperando el bloqueo de ejecución del ZOT (hasta " + std::to_string(o.waitLock) + " s)");
    // kTaken may carry a warning; kHeld stops with the holder recorded ("desconocido" if unknown);
    // kStopped means a signal came while waiting; kUnavailable goes on without a lock.
    switch (lock.Acquire(target, o.waitLock, detail)) {
      case RunLock::Result::kTaken:
        if (!detail.empty() && !o.quiet) Say("aviso: " + detail);
        break;
      case RunLock::Result::kHeld:
        outcome.lockHolder = detail.empty() ? "desconocido" : detail;
        return end(EndReason::kLockHeld, kExitRowsFailed,
                   "otra ejecución está sincronizando la misma base del ZOT" +
                       (detail.empty() ? std::string() : " (" + detail + ")") +
                       (o.waitLock > 0 ? "; se esperó " + std::to_string(o.waitLock) + " s"
                                       : std::string("; use --wait-lock SEGUNDOS para esperarla")) +
                       ": no se sincroniza nada");
      case RunLock::Result::kStopped:
        return end(stoppedBy(), kExitRowsFailed,
                   "interrumpida mientras esperaba el bloqueo de ejecución: no se sincronizó nada");
      case RunLock::Result::kUnavailable:
        Say("aviso: sin bloqueo de ejecución (" + detail + "); otra ejecución a la vez no se detectaría");
        break;
    }
  }
  // Checked again after the possibly long wait for the lock.
  if (StopRequested()) {
    return end(stoppedBy(), kExitRowsFailed,
               "interrumpida (" + StopSignalName() + ") antes de la primera fila: no se sincronizó nada");
  }

  // Opened only after the lock, so a run that stops at the lock or a signal leaves no report
  // behind.
  std::unique_ptr<CsvReport> report;
  if (!o.report.empty()) {
    report = std::make_unique<CsvReport>();
    if (!report->Open(o.report)) return startupFailed(report->Error());
  }

  std::unique_ptr<CsvChanges> changes;
  if (!o.changes.empty()) {
    changes = std::make_unique<CsvChanges>();
    if (!changes->Open(o.changes)) return startupFailed(changes->Error());
  }

  // Writes rows to the report and changes files through raw pointers; either may be null.
  RunSummary summary(report.get(), changes.get());
  // The wait after a timeout is the smaller of kShortWait and --max-wait, so a short --max-wait is
  // never lengthened. When spent, the budget asks the form to stop with its reason.
  RunBudget budget({{&target, "la base del ZOT"}, {&source, "la base del VELK"}}, std::min(kShortWait, o.maxWait),
                   kTimeoutRowsLimit, [&form](const std::string& reason) { form.RequestStop(reason); });
  // One mutex for the observer calls and the last resort; a timed_mutex allows a taker to bound
  // its wait.
  std::timed_mutex runLock;
  Observers observers(runLock, progress, summary, ui, &budget);
  form.SetObserver(&observers);
  // Gives the last resort what it needs to write the report and summary from its thread: the lock,
  // which tables ended, the form's views, and the run's files and start time.
  lastResort.SetRun({&runLock, [&observers](const std::string& tabla) { return observers.Ended(tabla); },
                     &form.ViewInHand(), &form.HandedInView(), &summary, report.get(), changes.get(), o.dryRun,
                     start});
  // A lost connection or a full database is one fault for the run, told once: the
  // recovery reopens the connection and the rows not reported are done again, or the run
  // stops (app/run_recovery.h).
  std::string faultStop;
  // No lock is passed on a dry run. The callback clears the progress line, says and logs the line,
  // and stores it in faultStop; it is used later to avoid telling the stop twice and to choose
  // kFault.
  RunRecovery recovery(watched, o.dryRun ? nullptr : &lock, &target, o.maxWait, [&](const std::string& line) {
    progress.ClearLine();
    Say(line);
    LogErrorLine(kPrograma, line);
    faultStop = line;
  });
  form.SetRecovery([&recovery](const ado::ConnectionFault& fault, std::string& reason) { return recovery(fault, reason); });
  // Connection faults are raised only while the sync runs, where the recovery handles them, and
  // turned off right after.
  target.SetRaiseFaults(true);
  source.SetRaiseFaults(true);
  int code = kExitOk;
  std::string brokeOff;
  try {
    form.SetBatchSize(o.batchSize, o.dryRun);
    form.SetTakesRunLock(false);  // taken above (or not at all on a dry run)
    // Runs the whole sync. An Error or any std::exception breaks it off and is kept in brokeOff
    // instead of leaving RunSync.
    form.Command1_Click();
  } catch (const Error& e) {
    brokeOff = "la sincronización se interrumpió: " + ErrorText(e);
  } catch (const std::exception& e) {
    brokeOff = std::string("la sincronización se interrumpió: ") + e.what();
  }
  target.SetRaiseFaults(false);
  source.SetRaiseFaults(false);
  // The observer and recovery are detached before ClearRun, so nothing refers to the run's locals
  // once the last resort lets go.
  form.SetObserver(nullptr);
  form.SetRecovery(nullptr);
  progress.ClearLine();
  // From here the last resort writes nothing of the run: the run writes its report and
  // summary itself. The watchdog still bounds the orphans' listing.
  lastResort.ClearRun();
  if (!brokeOff.empty()) {
    Say(brokeOff);
    code = kExitRowsFailed;
  }
  // Taken before closing the files so the outcome has the row counts even if a close fails.
  outcome.Take(summary.Tables());

  std::vector<std::string> problems;  // what went wrong besides the rows, for the summary's message
  if (!brokeOff.empty()) problems.push_back(brokeOff);
  // Empty unless the form stopped early (budget, fault or signal).
  const std::string& stopped = form.StopReason();
  if (report) {
    // A file that fails to close counts as a problem and makes the exit code 1.
    if (report->Close()) {
      outcome.report.written = true;
    } else {
      Say(report->Error());
      outcome.report.error = report->Error();
      problems.push_back(report->Error());
      code = kExitRowsFailed;
    }
  }
  if (changes) {
    if (changes->Close()) {
      outcome.changes.written = true;
    } else {
      Say(changes->Error());
      outcome.changes.error = changes->Error();
      problems.push_back(changes->Error());
      code = kExitRowsFailed;
    }
  }
  // The orphans of a run that went through, still within its lock.
  OrphanList orphans;
  if (!o.orphans.empty()) {
    // A run broken off or stopped lists no orphans: the reason is recorded, but the exit code is
    // left as it is.
    if (!brokeOff.empty() || !stopped.empty()) {
      outcome.orphans.error = "no se listan los huérfanos: la ejecución no terminó";
    } else {
      if (!o.quiet) Say("buscando huérfanos: los registros del ZOT sin fila del VELK");
      if (orphans.Write(o.orphans)) {
        outcome.orphans.written = true;
        outcome.orphanCounts = orphans.Counts();
      } else {
        outcome.orphans.error = orphans.Error();
        Say(orphans.Error());
        problems.push_back(orphans.Error());
        code = kExitRowsFailed;
      }
    }
  }
  // Released only after the orphans are listed, so they are read while no other run can write; the
  // watchdog stops after that.
  lock.Release();
  watch.Stop();

  if (!stopped.empty()) {
    // A fault's stop was told when it happened.
    if (stopped != faultStop) Say(stopped + "; las filas sin terminar quedan como no intentadas");
    // Put first so the summary's message starts with why the run stopped.
    problems.insert(problems.begin(), stopped);
    code = kExitRowsFailed;
  }
  // Printed to stdout with the elapsed seconds, for example 12.5 for twelve and a half seconds.
  summary.Print(std::cout, o.dryRun, std::chrono::duration<double>(Clock::now() - start).count(), stopped);
  if (outcome.orphans.written) PrintOrphans(std::cout, outcome.orphanCounts, o.orphans);
  // Failed rows alone make the code 1; for 3 failures the problem reads "3 filas fallaron".
  if (summary.Fallidos() > 0) {
    if (code == kExitOk) code = kExitRowsFailed;
    problems.push_back(summary.Fallidos() == 1 ? std::string("1 fila falló")
                                               : std::to_string(summary.Fallidos()) + " filas fallaron");
  }

  // Precedence: broken off, then stopped (budget spent gives kCutShort, a fault's own stop gives
  // kFault, else the signal), then a signal during the orphans' listing, else kCompleted.
  EndReason why = EndReason::kCompleted;
  if (!brokeOff.empty()) {
    why = EndReason::kBrokeOff;
  } else if (!stopped.empty()) {
    why = budget.Spent() ? EndReason::kCutShort : (!faultStop.empty() && stopped == faultStop) ? EndReason::kFault : stoppedBy();
  } else if (StopRequested()) {
    why = stoppedBy();  // during the orphans' listing
  }
  std::string message;
  // Joins the problems with "; ", e.g. {"parada", "1 fila falló"} gives "parada; 1 fila falló".
  for (const std::string& p : problems) message += (message.empty() ? "" : "; ") + p;
  outcome.End(why, code, message);
  return code;
}

}  // namespace

}  // namespace vz::cli
