// velk2zot-batch as operators run it: the built program in a subprocess, on real VELK and
// ZOT SQLite files made from the demo schemas.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "batch_run.h"
#include "demo_db.h"
#include "support/fixtures.h"

namespace vz::test {
namespace {

namespace fs = std::filesystem;

// The source gets 60 clients and 45 suppliers, so a full run's total line reads 105 everywhere
// below.
constexpr int kClientes = 60;
constexpr int kProveedores = 45;  // supplier 42 has the apostrophe code

// The search resumes after the end of each match, so occurrences never overlap: "aaaa" counted for
// "aa" gives 2.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// This builds a summary line up to its "; ", so a match fixes every count but ignores what
// follows, such as the time taken. For example, Line("total", 105, 105, 0, 0, 0, 0) gives "total:
// leídos 105, nuevos 105, actualizados 0, sin cambios 0, no encontrados 0, fallidos 0; ".
std::string Line(const std::string& tabla, long leidos, long nuevos, long actualizados, long sinCambios,
                 long noEncontrados, long fallidos) {
  return tabla + ": leídos " + std::to_string(leidos) + ", nuevos " + std::to_string(nuevos) + ", actualizados " +
         std::to_string(actualizados) + ", sin cambios " + std::to_string(sinCambios) + ", no encontrados " +
         std::to_string(noEncontrados) + ", fallidos " + std::to_string(fallidos) + "; ";
}

class BatchTest : public ::testing::Test {
 protected:
  // The ZOT file is made first because the VELK database is created with zot_ as its configured
  // target.
  void SetUp() override {
    cli::CreateZotDatabase(zot_);
    cli::CreateVelkDatabase(velk_, zot_, {kClientes, kProveedores});
  }

  // The parameter text names the SQLite server, the VELK file and the user admin; the password is
  // never part of it.
  std::string Parametros() const { return "@Server=(sqlite); @DbName=" + velk_ + "; @Usuario=admin;"; }

  // Every run uses the test folder as program folder, and the parameter text always comes after
  // the options.
  BatchOutcome Run(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--app-dir", dir_.Path()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(Parametros());
    return RunBatchProgram(args);
  }

  std::string Zot(const std::string& sql) { return QueryOne(zot_, sql); }

  // dir_ is declared before velk_ and zot_, so it exists when their initialisers call dir_.File;
  // reordering these fields would build the paths from an unconstructed TempDir.
  TempDir dir_;
  std::string velk_ = dir_.File("velk.db");
  std::string zot_ = dir_.File("zot.db");
};

TEST_F(BatchTest, WritesEveryRowThenFindsThemUnchanged) {
  const BatchOutcome first = Run();
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_NE(first.out.find(Line("clientes", kClientes, kClientes, 0, 0, 0, 0)), std::string::npos) << first.out;
  EXPECT_NE(first.out.find(Line("proveedores", kProveedores, kProveedores, 0, 0, 0, 0)), std::string::npos);
  EXPECT_NE(first.out.find(Line("total", 105, 105, 0, 0, 0, 0)), std::string::npos);
  EXPECT_NE(first.err.find("[velk2zot] Ingrese a la base del VELK"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("[velk2zot] finalizado"), std::string::npos);
  EXPECT_EQ(Zot("select count(*) from MA_Clientes"), std::to_string(kClientes));
  // The doubled quote is SQL escaping, so this looks up the supplier code P'0042.
  EXPECT_EQ(Zot("select count(*) from MA_proveedores where codigo = 'P''0042'"), "1");

  // Changing one client's name makes the second run count 1 updated and 59 unchanged, with no new
  // records and the same record count.
  RunSqlite(velk_, "update ma_clientes set razon_social = 'Núñez Hermanos S.A.' where CODIGO = '000003'");
  const BatchOutcome second = Run();
  EXPECT_EQ(second.code, 0) << second.err;
  EXPECT_NE(second.out.find(Line("clientes", kClientes, 0, 1, kClientes - 1, 0, 0)), std::string::npos) << second.out;
  EXPECT_NE(second.out.find(Line("proveedores", kProveedores, 0, 0, kProveedores, 0, 0)), std::string::npos);
  EXPECT_EQ(Zot("select razon_social from MA_Clientes where codigo = '000003'"), "Núñez Hermanos S.A.");
  EXPECT_EQ(Zot("select count(*) from MA_Clientes"), std::to_string(kClientes));
}

// --quiet silences stderr completely and leaves exactly three lines on stdout.
TEST_F(BatchTest, QuietLeavesOnlyTheSummary) {
  const BatchOutcome r = Run({"--quiet"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Count(r.out, "\n"), 3) << r.out;
}

// The report uses CRLF line ends: one header plus one line per source row, 1 + 60 + 45 = 106.
TEST_F(BatchTest, ReportHasAHeaderAndOneLinePerSourceRow) {
  const std::string report = dir_.File("informe.csv");
  const BatchOutcome r = Run({"--report", report});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string csv = ReadFile(report);
  EXPECT_EQ(csv.rfind("tabla,codigo,codigo_destino,resultado,mensaje\r\n", 0), 0u) << csv;
  EXPECT_EQ(Count(csv, "\r\n"), 1 + kClientes + kProveedores);
  // A new record has an empty message, so the line ends right after "nuevo,".
  EXPECT_NE(csv.find("\r\nclientes,000001,000001,nuevo,\r\n"), std::string::npos);
  EXPECT_NE(csv.find("\r\nproveedores,P'0042,P'0042,nuevo,\r\n"), std::string::npos);
}

// A row the target refuses fails whatever the answer to its error report; retry reports it
// twice (once retried, then abandoned).
struct OnErrorCase {
  // This is the text placed after "--on-error=".
  const char* option;
  // This is how many times the refused row's error report must appear on stderr.
  int reports;
};

class BatchFailingRowTest : public BatchTest, public ::testing::WithParamInterface<OnErrorCase> {};

// The trigger refuses only client 000007's insert. Under every policy, 59 clients are new and 1
// has failed, the run exits with 1, and the record is absent.
TEST_P(BatchFailingRowTest, CountsTheRowAsFailedAndEndsWithOne) {
  RunSqlite(zot_,
            "CREATE TRIGGER rechazo BEFORE INSERT ON MA_Clientes WHEN NEW.CODIGO = '000007' "
            "BEGIN SELECT RAISE(ABORT, 'cliente bloqueado, ver legajo'); END;");
  const std::string report = dir_.File("informe.csv");
  const BatchOutcome r = Run({std::string("--on-error=") + GetParam().option, "--report", report});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.out.find(Line("clientes", kClientes, kClientes - 1, 0, 0, 0, 1)), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(Line("proveedores", kProveedores, kProveedores, 0, 0, 0, 0)), std::string::npos);
  EXPECT_EQ(Count(r.err, "cliente bloqueado, ver legajo | Rutina: AltaCliente"), GetParam().reports) << r.err;
  // The message contains a comma, so the report's CSV field is quoted.
  EXPECT_NE(ReadFile(report).find("\r\nclientes,000007,000007,fallido,\"Error -2147217873: cliente bloqueado, ver legajo\"\r\n"),
            std::string::npos)
      << ReadFile(report);
  EXPECT_EQ(Zot("select count(*) from MA_Clientes where codigo = '000007'"), "0");
}

// The third argument names each instance after its option, such as
// OnError/BatchFailingRowTest.retry.
INSTANTIATE_TEST_SUITE_P(OnError, BatchFailingRowTest,
                         ::testing::Values(OnErrorCase{"abandon", 1}, OnErrorCase{"ignore", 1}, OnErrorCase{"retry", 2}),
                         [](const auto& info) { return std::string(info.param.option); });

// DIGITOS_CUENTA missing: the first row's report is answered by the policy (retry once,
// then abandon), every other row is left without a report line, and the end says how many.
TEST_F(BatchTest, AMissingDigitosCuentaIsReportedOnceAndTheEndCountsTheRowsLeft) {
  // With retry, the first row's report appears twice (retried, then abandoned). The other 60 + 45
  // − 1 = 104 rows are not asked about; each gets "(sin volver a preguntar)" in the report and is
  // counted in one closing message.
  RunSqlite(velk_, "DELETE FROM ta_configuracion WHERE Clave = 'DIGITOS_CUENTA'");
  const std::string report = dir_.File("informe.csv");
  const BatchOutcome r = Run({"--on-error=retry", "--report", report});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(Count(r.err, "queda vacío: revise DIGITOS_CUENTA"), 2) << r.err;
  EXPECT_NE(r.err.find("Sin volver a preguntar, " + std::to_string(kClientes + kProveedores - 1) +
                       " filas más quedaron sin grabar porque DIGITOS_CUENTA no da un código de destino"),
            std::string::npos)
      << r.err;
  // Every row is counted as failed, so no row is counted as not found.
  EXPECT_NE(r.out.find(Line("clientes", kClientes, 0, 0, 0, 0, kClientes)), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(Line("proveedores", kProveedores, 0, 0, 0, 0, kProveedores)), std::string::npos);
  EXPECT_EQ(Count(ReadFile(report), "(sin volver a preguntar)"), kClientes + kProveedores - 1);
  EXPECT_EQ(Zot("select count(*) from MA_Clientes"), "0");
}

// DIGITOS_CUENTA 1: the codes meet ten by ten in one target record each; the report line
// of every later row names the earlier ones, the summary names the shared codes, and the
// last row written wins.
TEST_F(BatchTest, CodesThatMeetInOneTargetRecordAreNamed) {
  // One digit maps the 60 client codes onto 10 target codes. For example, 000001, 000011, …,
  // 000051 all become "1", so the summary lists five of these six codes and "y 1 más", and 000051,
  // written last, holds record "1".
  RunSqlite(velk_, "UPDATE ta_configuracion SET Valor = '1' WHERE Clave = 'DIGITOS_CUENTA'");
  const std::string report = dir_.File("informe.csv");
  const BatchOutcome r = Run({"--report", report});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("\nclientes: 10 códigos de destino recibieron más de una fila (queda la última): 1 (000001, "
                       "000011, 000021, 000031, 000041 y 1 más); 2 (000002, "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nproveedores: 10 códigos de destino recibieron más de una fila"), std::string::npos) << r.out;
  const std::string csv = ReadFile(report);
  EXPECT_NE(csv.find("\r\nclientes,000011,1,actualizado,código de destino 1 ya escrito en esta ejecución desde 000001; "
                     "queda el de esta fila\r\n"),
            std::string::npos)
      << csv;
  // The first code to reach a target record makes it new; later ones update it and name the
  // earlier source code.
  EXPECT_NE(csv.find("\r\nclientes,000001,1,nuevo,\r\n"), std::string::npos);
  EXPECT_EQ(Zot("select count(*) from MA_Clientes"), "10");
  EXPECT_EQ(Zot("select razon_social from MA_Clientes where codigo = '1'"),
            QueryOne(velk_, "select razon_social from ma_clientes where CODIGO = '000051'"));
}

struct TargetCase {
  const char* name;
  const char* velkSql;
  const char* message;
};

class BatchTargetTest : public BatchTest, public ::testing::WithParamInterface<TargetCase> {};

// When the target is missing or unusable, nothing is transferred: stdout stays empty, no client
// reaches ZOT, and the exit code is 1.
TEST_P(BatchTargetTest, RunsNothingAndEndsWithOne) {
  RunSqlite(velk_, GetParam().velkSql);
  const BatchOutcome r = Run();
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[velk2zot] No esta configurado el sistema integrado al zot"), std::string::npos);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Zot("select count(*) from MA_Clientes"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Target, BatchTargetTest,
    ::testing::Values(
        TargetCase{"NotConfigured", "delete from ta_configuracion where Clave = 'ZOT_Servidor'",
                   "la base del ZOT no está configurada"},
        TargetCase{"Blank", "update ta_configuracion set Valor = '   ' where Clave = 'ZOT_Servidor'",
                   "la base del ZOT no está configurada"},
        TargetCase{"NotOpen", "update ta_configuracion set Valor = 'no-existe.db' where Clave = 'ZOT_BaseDeDatos'",
                   "no se pudo abrir la base del ZOT"}),
    [](const auto& info) { return std::string(info.param.name); });

// Dropping the suppliers' view breaks the run after clients are done. The summary still comes out
// with clients written and suppliers at zero, and the exit code is still 1.
TEST_F(BatchTest, ARunThatBreaksOffEndsWithOneAfterItsSummary) {
  RunSqlite(velk_, "DROP VIEW vt_proveedores");
  const BatchOutcome r = Run({"--quiet"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("la sincronización se interrumpió: Error 3704"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find(Line("clientes", kClientes, kClientes, 0, 0, 0, 0)), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(Line("proveedores", 0, 0, 0, 0, 0, 0)), std::string::npos);
  EXPECT_EQ(Zot("select count(*) from MA_Clientes"), std::to_string(kClientes));
}

// The dry run must not touch either file, not even by leaving a SQLite -wal file, and its output
// opens with the simulation notice.
TEST_F(BatchTest, DryRunLeavesBothFilesByteForByte) {
  const std::string velkBefore = ReadFile(velk_);
  const std::string zotBefore = ReadFile(zot_);
  const BatchOutcome dry = Run({"--dry-run"});
  EXPECT_EQ(dry.code, 0) << dry.err;
  EXPECT_EQ(dry.out.rfind("Simulación (--dry-run)", 0), 0u) << dry.out;
  EXPECT_NE(dry.out.find(Line("clientes", kClientes, kClientes, 0, 0, 0, 0)), std::string::npos);
  EXPECT_FALSE(fs::exists(zot_ + "-wal"));
  EXPECT_EQ(ReadFile(zot_) == zotBefore, true);
  EXPECT_EQ(ReadFile(velk_) == velkBefore, true);

  // After a real run, a dry run tells what a source change would rewrite.
  ASSERT_EQ(Run({"--quiet"}).code, 0);
  ASSERT_FALSE(fs::exists(zot_ + "-wal"));
  // The contact with surrounding blanks differs from the stored value, so the dry run counts one
  // supplier as updated.
  RunSqlite(velk_, "update ma_proveedores set Contacto = ' Inés Peña ' where CODIGO = 'P00005'");
  const std::string zotAfterRun = ReadFile(zot_);
  const BatchOutcome again = Run({"--dry-run", "--quiet"});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.out.find(Line("proveedores", kProveedores, 0, 1, kProveedores - 1, 0, 0)), std::string::npos)
      << again.out;
  EXPECT_EQ(ReadFile(zot_) == zotAfterRun, true);
  EXPECT_EQ(Zot("select Responsable from MA_proveedores where codigo = 'P00005'"),
            QueryOne(zot_, "select Responsable from MA_proveedores where codigo = 'P00005'"));
  // The dry run leaves Responsable without the new contact, while the summary still counts the
  // update.
  EXPECT_NE(Zot("select Responsable from MA_proveedores where codigo = 'P00005'"), "Inés Peña");
}

// Parameters, password and program folder all come from the environment. The folder gets
// consultas.qmb, and no part of the password shows up on stderr.
TEST_F(BatchTest, TakesParametersPasswordAndFolderFromTheEnvironment) {
  const std::string appDir = dir_.File("app");
  fs::create_directory(appDir);
  const BatchOutcome r = RunBatchProgram(
      {"--quiet"},
      {{"VELK2ZOT_PARAMETROS", Parametros()}, {"VELK2ZOT_PASSWORD", "s3creto-ñ"}, {"VELK2ZOT_APPDIR", appDir}});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find(Line("total", 105, 105, 0, 0, 0, 0)), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(appDir + "/consultas.qmb"));
  EXPECT_EQ(r.err.find("s3creto"), std::string::npos);
}

struct StartupCase {
  const char* name;
  std::vector<std::string> args;  // "{dir}" stands for the test's folder
  const char* message;
};

class BatchStartupTest : public BatchTest, public ::testing::WithParamInterface<StartupCase> {};

// Every startup error must exit with 2 before anything is written: stdout empty and no client in
// ZOT.
TEST_P(BatchStartupTest, EndsWithTwoBeforeWritingAnything) {
  std::vector<std::string> args;
  for (std::string a : GetParam().args) {
    // Only the first "{dir}" of an argument is replaced (5 is its length); no case uses it twice
    // in one argument.
    if (const auto at = a.find("{dir}"); at != std::string::npos) a.replace(at, 5, dir_.Path());
    args.push_back(a);
  }
  // The password is set only so the test can check that no error message echoes it.
  const BatchOutcome r = RunBatchProgram(args, {{"VELK2ZOT_PASSWORD", "s3creto-ñ"}});
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("s3creto"), std::string::npos);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Zot("select count(*) from MA_Clientes"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Startup, BatchStartupTest,
    ::testing::Values(
        StartupCase{"UnknownChoice", {"--on-error=siempre", "@Server=(sqlite);"}, "opciones no válidas"},
        StartupCase{"UnknownOption", {"--rapido"}, "opciones no válidas"},
        StartupCase{"DemoWithParameters", {"--demo", "{dir}/demo", "@Server=(sqlite);"}, "opciones no válidas"},
        // A batch size out of range (negative, or more rows than a batch may hold).
        StartupCase{"BatchSizeNegative",
                    {"--app-dir", "{dir}", "--batch-size", "-1", "@Server=(sqlite); @DbName={dir}/velk.db; @Usuario=admin;"},
                    "opciones no válidas: --batch-size"},
        StartupCase{"BatchSizeHuge",
                    {"--app-dir", "{dir}", "--batch-size", "1000000000000",
                     "@Server=(sqlite); @DbName={dir}/velk.db; @Usuario=admin;"},
                    "opciones no válidas: --batch-size"},
        StartupCase{"ReportFolderMissing",
                    {"--report", "{dir}/no/informe.csv", "@Server=(sqlite); @DbName={dir}/velk.db;"},
                    "no se pudo crear el informe"},
        StartupCase{"AppDirMissing", {"--app-dir", "{dir}/no", "@Server=(sqlite); @DbName={dir}/velk.db;"},
                    "la carpeta del programa"},
        StartupCase{"SourceMissing", {"--app-dir", "{dir}", "@Server=(sqlite); @DbName={dir}/falta.db; @Usuario=admin;"},
                    "no se pudo abrir la base del VELK"},
        StartupCase{"LoginNeeded", {"--app-dir", "{dir}"}, "no nombran el servidor (@Server)"}),
    [](const auto& info) { return std::string(info.param.name); });

// --help says where the program folder is without --app-dir.
TEST(BatchHelpTest, NamesTheProgramFolder) {
  const BatchOutcome plain = RunBatchProgram({"--help"});
  EXPECT_EQ(plain.code, 0);
  // As the program sees itself: on Windows (Wine) with its drive letter and backslashes.
  const std::string exeFolder = fs::absolute(VZ_BATCH_BINARY).parent_path().string();
  EXPECT_NE(plain.out.find("Sin --app-dir es " + exeFolder + " (carpeta del ejecutable)."), std::string::npos)
      << plain.out;
  // When the environment names the folder, help reports that folder and names VELK2ZOT_APPDIR as
  // its source.
  const BatchOutcome env = RunBatchProgram({"--help"}, {{"VELK2ZOT_APPDIR", "/srv/velk2zot"}});
  EXPECT_NE(env.out.find("Sin --app-dir es /srv/velk2zot (VELK2ZOT_APPDIR)."), std::string::npos) << env.out;
}

// The manual page describes every option that --help lists.
TEST(BatchHelpTest, TheManualPageHasEveryOption) {
  const BatchOutcome help = RunBatchProgram({"--help"});
  const std::string page = ReadFile(std::string(VZ_SOURCE_DIR) + "/packaging/man/velk2zot-batch.1");
  const std::regex option(R"(--[a-z][a-z-]*)");
  int options = 0;
  // Each option in the help text must appear in the manual page in roff form, where every hyphen
  // is written "\-". For example, "--dry-run" becomes "\-\-dry\-run".
  for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option); it != std::sregex_iterator(); ++it) {
    std::string roff;
    for (char c : it->str()) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(page.find(roff), std::string::npos) << it->str() << " is not in packaging/man/velk2zot-batch.1";
    ++options;
  }
  // At least 7 matches are required, so an empty help text or a regex that matches nothing cannot
  // pass unchecked.
  EXPECT_GE(options, 7) << help.out;
}

// The demo of the README: the databases are made once; a second run creates nothing.
TEST(BatchDemoTest, RunsTwiceCreatingOnlyTheFirstTime) {
  // The demo makes 2000 clients and 500 suppliers. Because the child's stderr is a file, progress
  // comes out as plain lines at 1000 and 2000 rows.
  TempDir dir;
  const std::string demo = dir.File("demo=1");  // an "=" in the folder reaches the parameter text whole
  const std::string app = dir.File("app");
  fs::create_directory(app);
  const std::map<std::string, std::string> env{{"VELK2ZOT_APPDIR", app}};
  const BatchOutcome first = RunBatchProgram({"--demo", demo}, env);
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_NE(first.err.find("velk2zot-batch: carpeta del programa: " + app + " (VELK2ZOT_APPDIR)\n"), std::string::npos)
      << first.err;
  // The program folder line is printed once, even though it also names the demo.
  EXPECT_EQ(Count(first.err, "carpeta del programa"), 1);
  EXPECT_NE(first.err.find("creada la base del VELK"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("clientes: 1000 filas"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("clientes: 2000 filas"), std::string::npos);
  EXPECT_NE(first.out.find(Line("clientes", 2000, 2000, 0, 0, 0, 0)), std::string::npos) << first.out;
  EXPECT_NE(first.out.find(Line("proveedores", 500, 500, 0, 0, 0, 0)), std::string::npos);
  EXPECT_TRUE(fs::exists(app + "/consultas.qmb"));  // the program folder's, not the demo's
  EXPECT_FALSE(fs::exists(demo + "/consultas.qmb"));

  // The second run creates no database and finds every row unchanged; with --quiet, stderr stays
  // empty.
  const BatchOutcome second = RunBatchProgram({"--demo", demo, "--quiet"}, env);
  EXPECT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(second.err, "");
  EXPECT_NE(second.out.find(Line("clientes", 2000, 0, 0, 2000, 0, 0)), std::string::npos) << second.out;
  EXPECT_NE(second.out.find(Line("proveedores", 500, 0, 0, 500, 0, 0)), std::string::npos);
  EXPECT_EQ(QueryOne(demo + "/zot.db", "select count(*) from MA_Clientes"), "2000");
  EXPECT_EQ(QueryOne(demo + "/zot.db", "select count(*) from MA_proveedores"), "500");
}

}  // namespace
}  // namespace vz::test
