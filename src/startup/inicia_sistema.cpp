/*
 * Runs the start-up as an ordered list of steps given to RunSteps, sharing the parameter text, the
 * application folder and the connection values through captured locals. The early steps set the
 * folder, colours, workstation identity and toolbar preference. Then the parameters are extracted
 * and the shared source is opened and tuned. The later steps publish the folder, point the lookup
 * request at the connection, create the definitions file and load the settings. A step may jump by
 * index, so steps must keep their positions.
 */
#include "startup/inicia_sistema.h"

#include <cstdlib>
#include <optional>

#include "data/shared_source.h"
#include "data/sql_texts.h"
#include "lookup/lib_cls_cons3.h"
#include "platform/basic/process.h"
#include "platform/basic/steps.h"
#include "platform/basic/text.h"
#include "platform/ui/write_failures.h"
#include "startup/configuracion_general.h"
#include "startup/definiciones_consulta.h"
#include "startup/globals.h"
#include "startup/parametros.h"
#include "utility/velk_entorno.h"
#include "utility/velk_equipo.h"
#include "utility/velk_ini.h"
#include "utility/velk_util.h"

namespace vz {

void IniciaSistema(const std::string& Parametros, std::string& ConnString) {
  StartupGlobals& g = Globals();
  VelkUtil& util = SharedVelkUtil();
  std::string rutaApp;
  std::string parametros;
  std::string server, database, user, password;

  // A key absent from the text gives the default; a key present with an empty value gives "".
  auto param = [&](const char* key, const char* def) {
    std::optional<std::string> v = ExtraeParametro(parametros, key);
    return v ? *v : std::string(def);
  };

  // Position matters: step 5 jumps to index 15, so adding or removing a step before that index
  // changes where the jump lands.
  const std::vector<Step> steps = {
      // 0. Application folder; a per-user folder that could not be made is told here.
      Do([&] {
        ReportProgramFolderProblem(CurrentProgramFolder().problem);
        rutaApp = util.AgregarBarra(ProgramFolder());
      }),
      // 1. Colours.
      Do([&] {
        g.gColorLetra = 0;
        g.gColorFondo = 0xFFFFFF;
      }),
      // 2. Parameter text.
      Do([&] { parametros = !Parametros.empty() ? Parametros : CommandLineText(); }),
      // 3. Workstation identity.
      Do([&] {
        g.gPcUsuario = text::UCase(SharedVelkEquipo().NombreEquipo()) + "|" +
                       text::UCase(SharedVelkEquipo().NombreUsuarioRed());
        // The length is checked on the trimmed text, but the cut is made on the untrimmed one.
        if (text::Len(text::Trim(g.gPcUsuario)) > 50) g.gPcUsuario = text::Left(g.gPcUsuario, 50);
      }),
      // 4. Display preference.
      Do([&] {
        // Needs gPcUsuario from the step before, since it names the INI section; a missing entry
        // gives "1", and NumericPrefix takes the leading number of the text.
        g.gFlatToolbars = NumericPrefix(SharedVelkIni().LeerIni("CN000pr.INI", g.gPcUsuario, "FlatToolbars", "1"));
      }),
      // 5. Already open: only the closing steps run again.
      [&] { return SharedSource().gOpenFlag ? StepResult::Goto(15) : StepResult::Next(); },
      // 6. Parameters.
      Do([&] { g.gParametroAdicional = param("@ParametroAdicional", ""); }),
      Do([&] { g.gMenu = param("@Menu", ""); }),
      Do([&] { server = param("@Server", ""); }),
      Do([&] { database = param("@DbName", ""); }),
      Do([&] { user = param("@Usuario", ""); }),
      Do([&] {
        // A password in the parameter text wins, then the environment variable; otherwise the
        // password is emptied.
        std::optional<std::string> v = ExtraeParametro(parametros, "@Password");
        if (v) {
          password = *v;
        } else if (const char* env = std::getenv("VELK2ZOT_PASSWORD")) {
          password = env;
        } else {
          password.clear();
        }
      }),
      Do([&] {
        g.gUsuarioLogeado = param("@UsuarioLogeado", "");
        g.gCaja = param("@Caja", "1");
      }),
      // 13. Oracle marker, then the source instance's properties and the open.
      Do([&] {
        // A server written "#name" marks Oracle: "#ORCL" leaves server "ORCL"; the connection
        // string is built only when the caller did not pass one.
        if (!text::Trim(server).empty() && text::Left(text::Trim(server), 1) == "#") {
          server = text::Mid(text::Trim(server), 2);
          // Values are quoted as in the SQL Server string: a ";" in a password cannot add
          // items to the connection string.
          if (ConnString.empty()) ConnString = sqltext::OracleConnectionString(database, user, password);
        }
      }),
      [&] {
        DB_Dll& db = SharedSource();
        db.gUsuario = user;
        db.gDBName = database;
        db.gUserPassWord = password;
        // gServidor gets the reduced name, while the blank test below uses the full server text.
        db.gServidor = ExtraeServidor(server);
        db.OpenServerADODB(text::Trim(server).empty(), 3, ConnString, true);
        // With no open connection the program ends with code 2 instead of going on with later
        // steps.
        if (!db.gOpenFlag) throw ProgramEnd(2);
        // Taken from the source after the open, replacing what @UsuarioLogeado gave.
        g.gUsuarioLogeado = db.gUsuario;
        db.gCnn.SetCommandTimeout(360);
        db.gCnn.IsolationLevel = 256;
        return StepResult::Next();
      },
      // 15. gCadenaDSN.
      Do([&] {
        const DB_Dll& db = SharedSource();
        // Built from the source's values after the open, not from the raw parameters.
        g.gCadenaDSN = "DSN=" + db.gDBName + "; UID=" + db.gUsuario + "; PWD=" + db.gUserPassWord;
      }),
      Do([&] {
        SharedVelkEntorno().RutaAplicacion(rutaApp);
        g.RutaAplicacion = rutaApp;
      }),
      Do([&] {
        Lib_ClsCons3& req = SharedLookupRequest();
        req.gConnString = SharedSource().gConnString;
        req.gUsarMascarasConsultas = true;
        // Uses ProgramFolder again rather than rutaApp; the next step checks this same path.
        req.gRutaMascaraConsultas = util.AgregarBarra(ProgramFolder()) + "consultas.qmb";
      }),
      // The definitions file is a convenience: a folder where it cannot be written is
      // reported and the start-up goes on to the settings and the default database.
      Do([&] {
        const std::string path = SharedLookupRequest().gRutaMascaraConsultas;
        // An existing file is left as it is.
        if (FileExists(path)) return;
        try {
          CargaDefinicionesConsulta();
        } catch (const Error& e) {
          // Only file errors are absorbed here; any other error goes on to the step handler.
          if (e.Number() != err::kFileError) throw;
          ReportWriteFailure(path, e.Description() + ". El programa sigue sin las definiciones de consulta.");
        }
      }),
      Do([&] {
        // Skipped when no database name is known, which leaves the settings at their defaults.
        if (!SharedSource().gDBName.empty()) CargaConfiguracionGeneral(rutaApp);
      }),
      Do([&] { SharedSource().gCnn.DefaultDatabase = SharedSource().gDBName; }),
  };
  // Error kInvalidCall answers 5 (go on with the next step); any other error answers 3, which ends
  // the routine.
  RunSteps(steps, [](const Error& e) { return e.Number() == err::kInvalidCall ? 5 : 3; });
}

}  // namespace vz
