// Start-up: parameter text, configuration reader, global settings, lookup definitions.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "data/shared_source.h"
#include "platform/ado/connection.h"
#include "lookup/lib_cls_cons3.h"
#include "platform/basic/os.h"
#include "platform/basic/text.h"
#include "startup/configuracion_general.h"
#include "startup/definiciones_consulta.h"
#include "startup/globals.h"
#include "startup/inicia_sistema.h"
#include "startup/lee_configuracion.h"
#include "startup/parametros.h"
#include "support/velk_fixture.h"

namespace vz {
namespace {

using test::VelkFixture;

TEST(ExtraeParametro, ReadsWholeKeysIgnoringCase) {
  struct Case {
    const char* text;
    const char* key;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"@Server=srv1; @DbName=Gestion; @Usuario=ana;", "@Server", "srv1"},
      {"@dbname= Gestion ;", "@DbName", "Gestion"},
      {"@DbName=A=B;", "@DbName", "A=B"},  // only the "=" after the key goes
      {"@Password = =x= ; @Usuario==y", "@Password", "=x="},
      {"@Password = =x= ; @Usuario==y", "@Usuario", "=y"},
      {"@UsuarioLogeado=x; @Usuario=y;", "@Usuario", "y"},  // no match inside a longer key
      {"@UsuarioLogeado=x; @Usuario=y;", "@UsuarioLogeado", "x"},
      {"@Caja=1", "@Caja", "1"},
      {"@Server=srv1234", "@Server", "srv1234"},  // no closing ";": the rest of the text
      {"@Server = srv ; x", "@Server", "srv"},     // blanks before "="
      {"@Menu=", "@Menu", ""},
      {"@Server=a; @Server=b;", "@Server", "a"},   // first occurrence
      {"@Servidor=a;", "@Server", std::nullopt},
      {"", "@Caja", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtraeParametro(c.text, c.key), c.value) << c.text << " " << c.key;
}

TEST(ExtraeServidor, KeepsTheHostPart) {
  EXPECT_EQ(ExtraeServidor("abc/def:123"), "def");
  EXPECT_EQ(ExtraeServidor("host:1433"), "host");
  EXPECT_EQ(ExtraeServidor("host"), "host");
  EXPECT_EQ(ExtraeServidor("srv1\\inst"), "srv1\\inst");
  EXPECT_EQ(ExtraeServidor("tcp/srv1:1433"), "srv1");
}

TEST(IniciaSistema, OpensTheSourceFromTheParameterText) {
  VelkFixture f;
  std::string conn;
  IniciaSistema(f.Parametros() + " @Caja= 7 ; @Menu=M1;", conn);
  const DB_Dll& db = SharedSource();
  EXPECT_TRUE(db.gOpenFlag);
  EXPECT_EQ(db.gServidor, "(sqlite)");
  EXPECT_EQ(db.gDBName, f.Velk());
  EXPECT_EQ(db.gUsuario, "admin");
  EXPECT_TRUE(db.gEsAdmin);
  EXPECT_EQ(Globals().gCaja, "7");
  EXPECT_EQ(Globals().gMenu, "M1");
  EXPECT_EQ(Globals().gUsuarioLogeado, "admin");
  EXPECT_EQ(Globals().gCadenaDSN, "DSN=" + f.Velk() + "; UID=admin; PWD=x");
  EXPECT_EQ(SharedLookupRequest().gConnString, db.gConnString);
  EXPECT_TRUE(SharedLookupRequest().gUsarMascarasConsultas);
  EXPECT_EQ(SharedLookupRequest().gRutaMascaraConsultas, f.Dir() + PathSeparator() + "consultas.qmb");
  EXPECT_TRUE(std::filesystem::exists(f.Dir() + "/consultas.qmb"));
  EXPECT_EQ(db.gCnn.CommandTimeout(), 360);
  EXPECT_EQ(f.Ui().CallsOf(ScriptedUi::CallKind::kMsgBox).size(), 0u);
}

TEST(IniciaSistema, PasswordFromTheEnvironmentWhenTheTextHasNone) {
  VelkFixture f;
  std::string conn;
  {
    test::EnvScope password("VELK2ZOT_PASSWORD", "de-entorno");
    IniciaSistema("@Server=(sqlite); @DbName=" + f.Velk() + "; @Usuario=admin;", conn);
  }
  EXPECT_EQ(SharedSource().gUserPassWord, "de-entorno");
}

TEST(IniciaSistema, OracleMarkerBuildsTheOracleString) {
  struct Case {
    const char* parametros;
    const char* envPassword;  // VELK2ZOT_PASSWORD, when the text has no "@Password"
    const char* conn;
  };
  const Case cases[] = {
      {"@server=#ORCL1; @dbname=VENTAS; @usuario=u; @Password=p;", nullptr,
       "Provider=OraOLEDB.Oracle.1;Data Source=VENTAS;User Id=u;Password=p;"},
      // A ";" in the password stays inside its quoted value: it adds no item.
      {"@server=#ORCL1; @dbname=VENTAS; @usuario=u;", "x;Data Source=OTRA;Integrated Security=SSPI",
       "Provider=OraOLEDB.Oracle.1;Data Source=VENTAS;User Id=u;"
       "Password=\"x;Data Source=OTRA;Integrated Security=SSPI\";"},
  };
  for (const Case& c : cases) {
    VelkFixture f;
    std::string conn;
    f.Ui().SetDefaultMsgBoxAnswer(answer::kNo);
    if (c.envPassword) os::SetEnv("VELK2ZOT_PASSWORD", c.envPassword);
    EXPECT_THROW(IniciaSistema(c.parametros, conn), ProgramEnd);
    os::SetEnv("VELK2ZOT_PASSWORD", "");
    EXPECT_EQ(conn, c.conn);
    EXPECT_EQ(SharedSource().gServidor, "ORCL1");
    const auto items = ado::ParseConnectionString(conn);
    EXPECT_EQ(items.size(), 4u) << conn;
    EXPECT_EQ(ado::ConnectionValue(items, "Password"), c.envPassword ? c.envPassword : "p");
  }
}

TEST(IniciaSistema, NoServerAsksThroughTheLoginDialog) {
  VelkFixture f;
  LoginData typed;
  typed.aceptar = true;
  typed.servidor = "(sqlite)";
  typed.dbName = f.Velk();
  typed.usuario = "admin";
  typed.password = "x";
  f.Ui().QueueLogin(typed);
  std::string conn;
  IniciaSistema("@Caja=2;", conn);
  EXPECT_TRUE(SharedSource().gOpenFlag);
  EXPECT_EQ(Globals().gUsuarioLogeado, "admin");
  EXPECT_EQ(f.Ui().CallsOf(ScriptedUi::CallKind::kLogin).size(), 1u);
}

TEST(IniciaSistema, CancellingTheLoginEndsTheProgram) {
  VelkFixture f;
  std::string conn;
  EXPECT_THROW(IniciaSistema("", conn), ProgramEnd);
  EXPECT_EQ(Globals().gCaja, "1");
}

TEST(IniciaSistema, ExistingDefinitionsFileIsLeftAlone) {
  VelkFixture f;
  test::WriteFile(f.Dir() + "/consultas.qmb", "propio");
  std::string conn;
  IniciaSistema(f.Parametros(), conn);
  EXPECT_EQ(test::ReadFile(f.Dir() + "/consultas.qmb"), "propio");
}

// A program folder where the definitions file cannot be written: the operator is told
// once, and the start-up still reads the global settings and sets the default database.
TEST(IniciaSistema, AnUnwritableProgramFolderIsReportedAndTheStartUpGoesOn) {
  VelkFixture f;
  f.SetConfig("TituloClientes", " Clientes VELK ");
  const std::string folder = f.Dir() + PathSeparator() + "no-existe";
  test::ProgramFolderScope missing(folder);
  std::string conn;
  IniciaSistema(f.Parametros(), conn);
  const auto boxes = f.Ui().CallsOf(ScriptedUi::CallKind::kMsgBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No se pudo escribir el archivo de consultas \"" + folder + PathSeparator() +
                               "consultas.qmb\": no se puede crear. El programa sigue sin las definiciones de consulta.");
  EXPECT_EQ(boxes[0].style, 48);
  EXPECT_EQ(Configuracion().TituloClientes, "Clientes VELK");
  EXPECT_EQ(Configuracion().RutaDocumentoTareas, folder + PathSeparator() + "QMDOCTareas.qmb");
  EXPECT_EQ(SharedSource().gCnn.DefaultDatabase, f.Velk());

  IniciaSistema(f.Parametros(), conn);  // told once per run
  EXPECT_EQ(f.Ui().CallsOf(ScriptedUi::CallKind::kMsgBox).size(), 1u);
}

TEST(LeeConfiguracion, ReadsValueAndAuxiliaryValue) {
  VelkFixture f;
  f.RunVelk("INSERT INTO ta_configuracion VALUES ('CON_AUX', 'SI', NULL), ('OTRO', ' v ', 'aux');");
  f.StartUp(false);
  std::string aux = "previo";
  EXPECT_EQ(LeeConfiguracion("CON_AUX", aux), "SI");
  EXPECT_EQ(aux, "");
  EXPECT_EQ(LeeConfiguracion("  OTRO  ", aux), " v ");
  EXPECT_EQ(aux, "aux");
  EXPECT_EQ(LeeConfiguracion("NO_ESTA", aux), " ");
  EXPECT_EQ(aux, "");
}

TEST(LeeConfiguracion, DateKeysUpperCaseTheWholeQuery) {
  VelkFixture f;
  // A table whose keys compare with letter case: only an upper-cased query finds them.
  f.RunVelk("CREATE TABLE cfg_exacta (Clave TEXT, Valor TEXT, ValorAux TEXT);"
            "INSERT INTO cfg_exacta VALUES ('[FECHA DESDE]', '01/01/2020', NULL), ('[FECHA HASTA]', '31/12/2020', NULL),"
            "('minuscula', 'm', NULL);");
  f.StartUp(false);
  Globals().gTablaConfiguracion = "cfg_exacta";
  EXPECT_EQ(LeeConfiguracion("[fecha desde]"), "01/01/2020");
  EXPECT_EQ(LeeConfiguracion(" [Fecha Hasta] "), "31/12/2020");
  EXPECT_EQ(LeeConfiguracion("minuscula"), "m");  // other keys are sent as given
  EXPECT_EQ(LeeConfiguracion("MINUSCULA"), " ");
}

TEST(LeeConfiguracion, AMissingTableIsReportedAndGivesAnEmptyText) {
  VelkFixture f;
  f.StartUp(false);
  Globals().gTablaConfiguracion = "no_existe";
  f.Ui().ClearCalls();
  f.Ui().QueueMsgBoxes({answer::kAbort, answer::kAbort});
  std::string aux = "queda";
  EXPECT_EQ(LeeConfiguracion("X", aux), "");
  EXPECT_EQ(aux, "queda");
  const auto calls = f.Ui().CallsOf(ScriptedUi::CallKind::kMsgBox);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[0].title.find("AbrirRecordset"), std::string::npos);
  EXPECT_NE(calls[1].title.find("Cfg"), std::string::npos);
}

TEST(CargaConfiguracionGeneral, EmptyTableGivesTheDefaults) {
  VelkFixture f(false, "");
  f.RunVelk("DELETE FROM ta_configuracion; DELETE FROM ta_usuarios; INSERT INTO ta_usuarios VALUES ('admin', 1, NULL);");
  f.StartUp(false);
  const ConfiguracionGeneral& c = Configuracion();
  EXPECT_EQ(Globals().gTablaConfiguracion, "ta_configuracion");
  EXPECT_EQ(Globals().gColorFondo, 0xFFFF00);
  EXPECT_EQ(Globals().gColorLetra, 0);
  EXPECT_TRUE(c.ModuloOrdenDeTrabajo);
  EXPECT_EQ(c.Top_Default, "1000");
  EXPECT_EQ(c.UNegocio, "   1");
  EXPECT_EQ(c.CantidadDecimales, " ");
  EXPECT_FALSE(c.MADERERA);
  EXPECT_FALSE(c.UsaConsultaLike);
  EXPECT_EQ(c.PERIODO, 0);
  EXPECT_EQ(c.RutaDocumentoTareas, f.Dir() + PathSeparator() + "QMDOCTareas.qmb");
}

TEST(CargaConfiguracionGeneral, EachReadingRule) {
  struct Case {
    const char* clave;
    const char* valor;
    std::function<std::string(const ConfiguracionGeneral&)> leer;
    const char* esperado;
  };
  auto b = [](bool v) { return std::string(v ? "true" : "false"); };
  const std::vector<Case> cases = {
      {"UsaConsultaLike", "si", [&](auto& c) { return b(c.UsaConsultaLike); }, "true"},
      {"UsaConsultaLike", " SI", [&](auto& c) { return b(c.UsaConsultaLike); }, "false"},
      {"VALIDACODIGOBARRA", " SI ", [&](auto& c) { return b(c.VALIDACODIGOBARRA); }, "true"},
      {"MADERERA", "NO", [&](auto& c) { return b(c.MADERERA); }, "false"},
      {"MADERERA", " NO", [&](auto& c) { return b(c.MADERERA); }, "true"},
      {"MADERERA", "X", [&](auto& c) { return b(c.MADERERA); }, "true"},
      {"ModuloOrdenDeTrabajo", " no ", [&](auto& c) { return b(c.ModuloOrdenDeTrabajo); }, "false"},
      {"PERIODO", "12abc", [](auto& c) { return std::to_string(c.PERIODO); }, "12"},
      {"PERIODO", "2.5", [](auto& c) { return std::to_string(c.PERIODO); }, "2"},
      {"PERIODO", "3.5", [](auto& c) { return std::to_string(c.PERIODO); }, "4"},
      {"CFondo", "0", [](auto& c) { return std::to_string(c.CFondo); }, "16776960"},
      {"CFondo", "255", [](auto& c) { return std::to_string(c.CFondo); }, "255"},
      {"CLetra", "12.5", [](auto& c) { return std::to_string(c.CLetra); }, "12"},
      {"TituloClientes", "  Clientes  ", [](auto& c) { return c.TituloClientes; }, "Clientes"},
      {"CantidadDecimales", " 2 ", [](auto& c) { return c.CantidadDecimales; }, " 2 "},
      {"Top_Default", "  ", [](auto& c) { return c.Top_Default; }, "1000"},
      {"Top_Default", " 50", [](auto& c) { return c.Top_Default; }, " 50"},
      {"MaxDto", " 12.75 ", [](auto& c) { return FormatCurrency(c.MaxDto); }, "12.75"},
  };
  for (const Case& k : cases) {
    VelkFixture f(false, "");
    f.SetConfig(k.clave, k.valor);
    f.StartUp(false);
    EXPECT_EQ(k.leer(Configuracion()), k.esperado) << k.clave << "='" << k.valor << "'";
  }
}

TEST(CargaConfiguracionGeneral, BusinessUnitOfTheLoggedInUser) {
  VelkFixture f(false, "");
  f.RunVelk("UPDATE ta_usuarios SET UNegocio = '12' WHERE nombre = 'admin'");
  f.StartUp(false);
  EXPECT_EQ(Configuracion().UNegocio, "  12");
}

TEST(CargaConfiguracionGeneral, PeriodBeyondSixteenBitsAbandonsTheRest) {
  VelkFixture f(false, "");
  f.SetConfig("PERIODO", "70000");
  f.SetConfig("Top_Default", "5");
  f.StartUp(false);
  EXPECT_EQ(Configuracion().Top_Default, "");  // never reached
  EXPECT_TRUE(SharedSource().gOpenFlag);
}

TEST(CargaDefinicionesConsulta, WritesTheEightBuiltInRecordsByteForByte) {
  test::TempDir dir;
  ResetSharedLookupRequestForTests();
  test::VelkFixture f;  // a configuration for the request's creation reads
  f.StartUp(false);
  const std::string path = dir.File("consultas.qmb");
  SharedLookupRequest().gRutaMascaraConsultas = path;
  CargaDefinicionesConsulta();
  const std::string bytes = test::ReadFile(path);
  ASSERT_EQ(bytes.size(), 9616u);
  auto record = [&](int n) { return bytes.substr(static_cast<std::size_t>(n - 1) * 1202, 1202); };
  auto pad = [](std::string s, std::size_t w) { return s + std::string(w - s.size(), ' '); };
  EXPECT_EQ(record(1), pad("ARTICULOS", 100) + pad("V_MA_ARTICULOS", 100) + pad("|DESCRIPCION|IDARTICULO|", 500) +
                           std::string(500, ' ') + "\r\n");
  EXPECT_EQ(record(4).substr(200, 48), "|Nombre_y_Apellido|Domicilio|Localidad|Telefono|");
  EXPECT_EQ(record(6), record(7));
  EXPECT_EQ(text::Trim(DecodificaRegistro(record(6)).Vista), "V_TA_TECNICOS");
  EXPECT_EQ(text::Trim(DecodificaRegistro(record(8)).Nombre), "MANTENIMIENTOS");
  EXPECT_EQ(std::filesystem::directory_iterator(dir.Path())->path().filename(), "consultas.qmb");  // no temp left
}

// The temporary file has a name of its own: a link planted at the name of the writer's
// process id (where it used to be) is neither followed nor moved into place.
TEST(CargaDefinicionesConsulta, ALinkAtAPredictableTemporaryNameIsLeftAlone) {
  test::VelkFixture f;
  f.StartUp(false);
  const std::string path = f.Dir() + "/definiciones.qmb";
  const std::string victim = f.Dir() + "/ajeno.txt";
  test::WriteFile(victim, "ajeno");
  std::error_code linked;
  std::filesystem::create_symlink(victim, path + ".tmp" + std::to_string(os::ProcessId()), linked);
  if (linked) GTEST_SKIP() << "no symbolic link can be made here: " << linked.message();
  SharedLookupRequest().gRutaMascaraConsultas = path;
  CargaDefinicionesConsulta();
  EXPECT_EQ(test::ReadFile(victim), "ajeno");
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(std::filesystem::file_size(path), 9616u);
}

TEST(CargaDefinicionesConsulta, AnUnwritableFolderLeavesNoFileAndRaises) {
  test::VelkFixture f;
  f.StartUp(false);
  SharedLookupRequest().gRutaMascaraConsultas = f.Dir() + "/no/such/folder/consultas.qmb";
  EXPECT_THROW(CargaDefinicionesConsulta(), Error);
  EXPECT_FALSE(std::filesystem::exists(f.Dir() + "/no"));
}

TEST(Lib_ClsCons3, CreationReadsStockLevelsAndSwitches) {
  VelkFixture f;
  f.SetConfig("Stk_Nivel1", "255");
  f.SetConfig("Stk_Nivel2", "");
  f.SetConfig("MostrarStockenConsultas", "SI");
  f.SetConfig("UsaConsultaLIKE", "si");
  f.StartUp(false);
  Lib_ClsCons3 req;
  EXPECT_EQ(req.StkNivel1, Variant("255"));
  EXPECT_EQ(req.StkNivel2, Variant(int16_t{0}));
  EXPECT_EQ(req.StkNivel3, Variant(" "));
  EXPECT_EQ(req.MuestraStock, "SI");
  EXPECT_TRUE(req.CfgUsaConsultaLIKE());
  EXPECT_FALSE(req.Checks);
  EXPECT_TRUE(req.Valores != nullptr && req.Valores->empty());
  EXPECT_EQ(req.Cantidades, nullptr);
}

}  // namespace
}  // namespace vz
