// The lookup request: the query of every path, the definitions file, the window's
// properties and the request's state after a call, on a real VELK file.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "lookup/lib_cls_cons3.h"
#include "lookup/mascara_consultas.h"
#include "lookup_fixture.h"
#include "startup/definiciones_consulta.h"
#include "platform/basic/text.h"
#include "support/fixtures.h"

namespace vz {
namespace {

using test::LookupFixture;

// What the request handed to the window.
struct Seen {
  bool shown = false;
  std::string sql;
  bool ordenar = false;
  std::string filtro, campoBusqueda, campoDevuelto, valoresDefault;
  bool checks = false, cantidades = false, like = false;
  // Variants, because the window may get a setting as text or as a number.
  Variant nivel1, nivel3;
  std::string muestra;
};

// Records what the next window was given and cancels it without loading it.
void Watch(LookupFixture& fx, Seen& seen) {
  // The hook runs when the request shows its window: it copies the window's properties into seen
  // and cancels, so ConsultaSearch returns with no operator input. seen is captured by reference
  // and must outlive the call; a window that is not a Lib_FrmCons3 makes the dynamic_cast throw.
  fx.Ui().SetLookupHook([&seen](LookupWindow& lw) {
    auto& w = dynamic_cast<Lib_FrmCons3&>(lw);
    seen.shown = true;
    seen.sql = w.SQL;
    seen.ordenar = w.OrdenarPorLwv;
    seen.filtro = w.FiltroInicial;
    seen.campoBusqueda = w.CampoBusqueda;
    seen.campoDevuelto = w.CampoDevuelto;
    seen.valoresDefault = w.ValoresDefault;
    seen.checks = w.CheckBoxes;
    seen.cantidades = w.UsaCantidades;
    seen.like = w.CfgUsaConsultaLIKE;
    seen.nivel1 = w.StkNivel1;
    seen.nivel3 = w.StkNivel3;
    seen.muestra = w.MuestraStock;
    w.CmdCancelar_Click();
  });
}

// Overwrites the file with the records encoded one after another, replacing the built-in contents.
void WriteDefinitions(const std::string& path, const std::vector<RegistroMascara>& defs) {
  std::string bytes;
  for (const RegistroMascara& r : defs) bytes += CodificaRegistro(r);
  test::WriteFile(path, bytes);
}

// T2's ID column is one the generic query leaves out, so its queries list only LOCALIDAD and
// CODIGO.
constexpr const char* kT2 = "CREATE TABLE T2 (ID INTEGER, CODIGO VARCHAR(5), LOCALIDAD VARCHAR(5));";

// Every table the query cases probe.
constexpr const char* kProbeTables =
    "DROP VIEW vt_clientes; CREATE TABLE VT_CLIENTES (ID INTEGER, CODIGO VARCHAR(10), RAZON_SOCIAL VARCHAR(40), "
    "NOMBRE VARCHAR(40), FECHAHORA_GRABACION DATETIME);"
    "CREATE TABLE T (ID INTEGER, FECHAHORA_MODIFICACION DATETIME);"
    "CREATE TABLE T3 (DETALLE VARCHAR(5), CODIGO VARCHAR(5), DESCRIPCION VARCHAR(5));"
    "CREATE TABLE V_SELECTOS (A VARCHAR(5), B VARCHAR(5));";

// The defaults fit the generic path. campo is the order field going in and out, and campoOut is
// what it must hold after the call. top nullopt removes the setting, empty defs keep the built-in
// file, and noFile deletes it.
struct QueryCase {
  const char* name;
  const char* sql;
  bool mask = false;
  const char* campo = "";
  const char* where = "";
  const char* sentencia = "";
  std::optional<std::string> top = std::nullopt;  // "TopConsArt"; nullopt: key absent
  std::vector<RegistroMascara> defs = {};  // empty: the built-in definitions file
  bool noFile = false;
  const char* expected = "";
  const char* campoOut = "";
  bool ordenar = false;
};

// On the generic path, the kept columns are listed in reverse table order, leaving out ID and the
// FECHAHORA_ columns here, and "  *  " is used when none remain. The order field is the last
// descriptive one (NOMBRE beats RAZON_SOCIAL, DESCRIPCION beats DETALLE), else the first kept
// field, replacing the caller's. With nothing kept the caller's field stays, and with no field
// ORDER BY is dropped. TopConsArt sets TOP when it reads as a positive number, rounded half to
// even; 0, text, blank or absent give 1000. ordenar is set exactly when the query has no ORDER BY.
TEST(ConsultaSearch, BuildsTheQueryOfEachPathByteForByte) {
  const QueryCase cases[] = {
      {.name = "generic: reverse order, last descriptive field orders",
       .sql = "VT_CLIENTES",
       .expected = "SELECT TOP 1000 NOMBRE,RAZON_SOCIAL,CODIGO FROM VT_CLIENTES ORDER BY NOMBRE",
       .campoOut = "NOMBRE"},
      {.name = "generic: only skipped columns",
       .sql = "T",
       .campo = "X",
       .expected = "SELECT TOP 1000  *  FROM T ORDER BY X",
       .campoOut = "X"},
      {.name = "generic: no order field leaves out ORDER BY",
       .sql = "T",
       .expected = "SELECT TOP 1000  *  FROM T",
       .ordenar = true},
      {.name = "generic: the first kept field replaces the caller's order field",
       .sql = "T2",
       .campo = "ZZ",
       .expected = "SELECT TOP 1000 LOCALIDAD,CODIGO FROM T2 ORDER BY CODIGO",
       .campoOut = "CODIGO"},
      {.name = "generic: the last descriptive field wins",
       .sql = "T3",
       .expected = "SELECT TOP 1000 DESCRIPCION,CODIGO,DETALLE FROM T3 ORDER BY DESCRIPCION",
       .campoOut = "DESCRIPCION"},
      {.name = "generic: Where applies before the order",
       .sql = "T2",
       .where = "CODIGO > 5",
       .expected = "SELECT TOP 1000 LOCALIDAD,CODIGO FROM T2 WHERE  (CODIGO > 5)  ORDER BY CODIGO",
       .campoOut = "CODIGO"},
      {.name = "TopConsArt 250",
       .sql = "T2", .top = "250",
       .expected = "SELECT TOP 250 LOCALIDAD,CODIGO FROM T2 ORDER BY CODIGO", .campoOut = "CODIGO"},
      {.name = "TopConsArt 0",
       .sql = "T2", .top = "0",
       .expected = "SELECT TOP 1000 LOCALIDAD,CODIGO FROM T2 ORDER BY CODIGO", .campoOut = "CODIGO"},
      {.name = "TopConsArt abc",
       .sql = "T2", .top = "abc",
       .expected = "SELECT TOP 1000 LOCALIDAD,CODIGO FROM T2 ORDER BY CODIGO", .campoOut = "CODIGO"},
      {.name = "TopConsArt blank",
       .sql = "T2", .top = "",
       .expected = "SELECT TOP 1000 LOCALIDAD,CODIGO FROM T2 ORDER BY CODIGO", .campoOut = "CODIGO"},
      {.name = "TopConsArt 2.5 rounds to even",
       .sql = "T2", .top = "2.5",
       .expected = "SELECT TOP 2 LOCALIDAD,CODIGO FROM T2 ORDER BY CODIGO", .campoOut = "CODIGO"},
      {.name = "TopConsArt 3.5 rounds to even",
       .sql = "T2", .top = " 3.5 ",
       .expected = "SELECT TOP 4 LOCALIDAD,CODIGO FROM T2 ORDER BY CODIGO", .campoOut = "CODIGO"},
      {.name = "SentenciaOpcional replaces the generated query",
       .sql = "T2", .sentencia = "SELECT CODIGO FROM T2",
       .expected = "SELECT CODIGO FROM T2", .ordenar = true},
      {.name = "a name containing SELECT is a name",
       .sql = "V_SELECTOS",
       .expected = "SELECT TOP 1000 B,A FROM V_SELECTOS ORDER BY A",
       .campoOut = "A"},
      {.name = "statement on v_ma_articulos", .sql = "select codigo, descripcion from v_ma_articulos",
       .expected = "select codigo, descripcion from VT_MA_ARTICULOS", .ordenar = true},
      {.name = "statement with its order", .sql = "select codigo, descripcion from v_ma_articulos order by descripcion",
       .expected = "select codigo, descripcion from VT_MA_ARTICULOS order by descripcion"},
      {.name = "statement with the mask switch on", .sql = "SELECT * FROM T2", .mask = true,
       .expected = "SELECT * FROM T2", .ordenar = true},
      {.name = "mask: supplier record gets the default filter", .sql = "VT_PROVEEDORES", .mask = true,
       .defs = {{"PROVEEDORES", "VT_PROVEEDORES", "|CODIGO|RAZON_SOCIAL|", ""}},
       .expected = "SELECT TOP 1000 CODIGO,RAZON_SOCIAL FROM VT_PROVEEDORES WHERE Dada_De_Baja = 0 ORDER BY CODIGO",
       .campoOut = "CODIGO"},
      {.name = "mask: built-in articles", .sql = "V_MA_ARTICULOS", .mask = true,
       .expected = "SELECT TOP 1000 DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS WHERE SUSPENDIDO = 0 "
                   "ORDER BY DESCRIPCION",
       .campoOut = "DESCRIPCION"},
      {.name = "mask: name compared trimmed and ignoring case", .sql = " v_ta_tecnicos ", .mask = true,
       .expected = "SELECT TOP 1000 NOMBRE,IDTECNICO FROM V_TA_TECNICOS ORDER BY NOMBRE", .campoOut = "NOMBRE"},
      {.name = "mask: Where stands in for a missing condition", .sql = "MA_CONTACTOS", .mask = true, .where = "Localidad = 'Tandil'",
       .expected = "SELECT TOP 1000 Nombre_y_Apellido,Domicilio,Localidad,Telefono FROM MA_CONTACTOS WHERE  "
                   "(Localidad = 'Tandil')  ORDER BY Nombre_y_Apellido",
       .campoOut = "Nombre_y_Apellido"},
      {.name = "mask: Where replaces the clients' default filter; the caller's order kept", .sql = "VT_CLIENTES", .mask = true, .campo = "CODIGO", .where = "CODIGO > 5",
       .expected = "SELECT TOP 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES WHERE  (CODIGO > 5)  ORDER BY CODIGO",
       .campoOut = "CODIGO"},
      {.name = "mask: the record's own condition, bytes 0 and 255 removed", .sql = "V_MA_MANTENIMIENTOS", .mask = true, .where = "X = 1",
       .defs = {{"MANT", std::string("V_MA_MANT\0ENIMIENTOS\xC3\xBF", 22), "|DESCRIPCION|CODIGO|",
                 std::string("ACTIVO\0 = 1\xC3\xBF", 13)}},
       .expected = "SELECT TOP 1000 DESCRIPCION,CODIGO FROM V_MA_MANTENIMIENTOS WHERE ACTIVO = 1 ORDER BY DESCRIPCION",
       .campoOut = "DESCRIPCION"},
      {.name = "mask: one field with the caller's order field", .sql = "V_MA_ARTICULOS", .mask = true, .campo = "IDARTICULO",
       .defs = {{"ARTICULOS", "V_MA_ARTICULOS", "|IDARTICULO|", ""}},
       .expected = "SELECT TOP 1000 IDARTICULO FROM VT_MA_ARTICULOS WHERE SUSPENDIDO = 0 ORDER BY IDARTICULO",
       .campoOut = "IDARTICULO"},
      {.name = "mask: no fields shows every field", .sql = "T9", .mask = true, .campo = "X",
       .defs = {{"T9", "T9", "", ""}},
       .expected = "SELECT TOP 1000 * FROM T9 ORDER BY X", .campoOut = "X"},
      {.name = "mask: no matching record takes the generic path",
       .sql = "T2", .mask = true,
       .expected = "SELECT TOP 1000 LOCALIDAD,CODIGO FROM T2 ORDER BY CODIGO", .campoOut = "CODIGO"},
      {.name = "mask: no definitions file takes the generic path",
       .sql = "T2", .mask = true, .noFile = true,
       .expected = "SELECT TOP 1000 LOCALIDAD,CODIGO FROM T2 ORDER BY CODIGO", .campoOut = "CODIGO"},
  };
  // One fixture serves all cases; each case resets TopConsArt and restores the built-in
  // definitions file, so no case sees another's setting or file.
  LookupFixture fx;
  fx.f.RunVelk(kT2);
  fx.f.RunVelk(kProbeTables);
  // The shared request's path to the definitions file; its built-in contents are kept so they can
  // be restored before each case.
  const std::string path = SharedLookupRequest().gRutaMascaraConsultas;
  const std::string builtIn = test::ReadFile(path);
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.name);
    fx.Ui().ClearCalls();
    if (c.top) {
      fx.f.SetConfig("TopConsArt", *c.top);
    } else {
      fx.f.RemoveConfig("TopConsArt");
    }
    test::WriteFile(path, builtIn);
    if (!c.defs.empty()) WriteDefinitions(path, c.defs);
    if (c.noFile) std::filesystem::remove(path);

    Lib_ClsCons3 req;
    req.gRutaMascaraConsultas = path;
    // With the switch on, a name matched trimmed and ignoring case to a record takes that record's
    // fields in order, its condition or else Where, and the caller's order field or else the first
    // listed. An empty field list gives a single-spaced *. Built-in filters apply to suppliers and
    // articles, Where replaces the clients' filter, and stray bytes are stripped. V_MA_ARTICULOS
    // is read from VT_MA_ARTICULOS on every path. A statement, no match or no file leaves the
    // switch without effect.
    req.gUsarMascarasConsultas = c.mask;
    Seen seen;
    Watch(fx, seen);
    ColeccionRef cmps;
    // The string arguments are in and out: campo and where may be rewritten.
    std::string clave, campo = c.campo, where = c.where, sentencia = c.sentencia, defaults;
    bool tree = false;
    // A text holding SELECT as a word is run as the statement, and a SentenciaOpcional replaces
    // any generated query.
    req.ConsultaSearch(c.sql, cmps, clave, campo, where, sentencia, tree, defaults);
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.sql, c.expected);
    EXPECT_EQ(campo, c.campoOut);
    EXPECT_EQ(seen.campoBusqueda, c.campoOut);
    EXPECT_EQ(seen.ordenar, c.ordenar);
    // gtest builds the streamed message only on failure, when the list is not empty, so element 0
    // exists whenever it is read.
    EXPECT_TRUE(fx.Messages().empty()) << fx.Messages()[0].text;
  }
}

// Where comes back rewritten as " (condition) " with the inner text untouched; a condition already
// in parentheses, the one-letter "A" and the empty one come back unchanged.
TEST(ConsultaSearch, NormalisesWhereInPlace) {
  const std::pair<const char*, const char*> cases[] = {
      {"CODIGO > 5", " (CODIGO > 5) "},
      {"(CODIGO > 5)", "(CODIGO > 5)"},
      {"A", "A"},
      {"  AB  ", " (  AB  ) "},  // untrimmed inside
      {"", ""},
  };
  LookupFixture fx;
  fx.f.RunVelk(kT2);
  for (const auto& [in, out] : cases) {
    Lib_ClsCons3 req;
    Seen seen;
    Watch(fx, seen);
    ColeccionRef cmps;
    std::string clave, campo, where = in, sentencia, defaults;
    bool tree = false;
    req.ConsultaSearch("T2", cmps, clave, campo, where, sentencia, tree, defaults);
    EXPECT_EQ(where, out) << in;
  }
}

// A definition with one field and no order field makes the request warn the operator and return
// before any window. Checks, CampoDevuelto, ValorDevuelto and the caller's collection are left as
// they were, though a call that shows the window resets them.
TEST(ConsultaSearch, ADefinitionWithOneFieldAndNoOrderFieldAsksForConfigurationWithoutAWindow) {
  LookupFixture fx;
  const std::string path = SharedLookupRequest().gRutaMascaraConsultas;
  WriteDefinitions(path, {{"ARTICULOS", "V_MA_ARTICULOS", "|IDARTICULO|", ""}});
  Lib_ClsCons3 req;
  req.gRutaMascaraConsultas = path;
  req.gUsarMascarasConsultas = true;
  req.Checks = true;
  req.CampoDevuelto = "IDARTICULO";
  req.ValorDevuelto = Variant("antes");
  ColeccionRef cmps = NuevaColeccion();
  cmps->push_back(Variant("IDARTICULO"));
  req.ConsultaSearch("V_MA_ARTICULOS", cmps);

  const auto msgs = fx.Messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].text, "Debe configurar la consulta para esta tabla");
  EXPECT_EQ(msgs[0].title, "Aviso al operador");
  EXPECT_EQ(msgs[0].style, 64);
  EXPECT_TRUE(fx.Ui().CallsOf(ScriptedUi::CallKind::kLookup).empty());
  // Nothing touched.
  EXPECT_TRUE(req.Checks);
  EXPECT_EQ(req.CampoDevuelto, "IDARTICULO");
  EXPECT_EQ(req.ValorDevuelto, Variant("antes"));
  ASSERT_NE(cmps, nullptr);
  EXPECT_EQ(cmps->size(), 1u);
  EXPECT_NE(req.Valores, nullptr);
}

// clave becomes the initial filter and defaults pass through unchanged. Stk_Nivel1 reaches the
// window as text, while Stk_Nivel3, present but empty, arrives as int16 zero. UsaConsultaLIKE is
// honoured in lower case, and MostrarStockenConsultas passes as given.
TEST(ConsultaSearch, HandsItsSettingsToTheWindow) {
  LookupFixture fx([](test::VelkFixture& f) {
    f.SetConfig("Stk_Nivel1", "255");
    f.SetConfig("Stk_Nivel3", "");
    f.SetConfig("MostrarStockenConsultas", "SI");
    f.SetConfig("UsaConsultaLIKE", "si");
  });
  fx.f.RunVelk(kT2);
  Lib_ClsCons3 req;
  req.Checks = true;
  req.UsaCantidades = true;
  req.CampoDevuelto = "CODIGO";
  Seen seen;
  Watch(fx, seen);
  ColeccionRef cmps;
  std::string clave = "ab", campo, where, sentencia, defaults = "|A1|";
  bool tree = false;
  req.ConsultaSearch("T2", cmps, clave, campo, where, sentencia, tree, defaults);
  EXPECT_EQ(seen.filtro, "ab");
  EXPECT_EQ(seen.campoDevuelto, "CODIGO");
  EXPECT_EQ(seen.valoresDefault, "|A1|");
  EXPECT_TRUE(seen.checks);
  EXPECT_TRUE(seen.cantidades);
  EXPECT_TRUE(seen.like);
  EXPECT_EQ(seen.nivel1, Variant("255"));
  EXPECT_EQ(seen.nivel3, Variant(int16_t{0}));  // present but empty
  EXPECT_EQ(seen.muestra, "SI");
}

TEST(ConsultaSearch, TypeSearchTickAndConfirmLeavesTheRequestReadyForTheNextCall) {
  LookupFixture fx;
  fx.Cliente("A10", "GARCIA SA");
  fx.Cliente("A11", "GARBO SRL");
  fx.Cliente("A12", "GARDEL E HIJOS");
  fx.Cliente("B01", "PEREZ");
  Lib_ClsCons3 req;
  req.Checks = true;
  req.CampoDevuelto = "CODIGO";
  fx.Script([](Lib_FrmCons3& w) {
    w.SetFocus(1);
    w.SetBoxText(1, "GAR");
    w.CmbSearch_KeyDown(1, key::kF5, 0);
    ASSERT_EQ(w.Lines().size(), 3u);
    w.ListView1_ItemCheck(2, true);
    w.CmdAceptar_Click();
  });
  ColeccionRef cmps = NuevaColeccion();
  cmps->push_back(Variant("CODIGO"));
  // A second owner of the collection: it outlives the request's release of cmps and shows that the
  // collection was emptied first.
  const ColeccionRef callerCopy = cmps;
  std::string clave, campo, where, defaults;
  std::string sentencia = "SELECT CODIGO,RAZON_SOCIAL FROM LK_CLIENTES ORDER BY CODIGO";
  bool tree = false;
  req.ConsultaSearch("LK_CLIENTES", cmps, clave, campo, where, sentencia, tree, defaults);

  ASSERT_NE(req.Valores, nullptr);
  EXPECT_EQ(*req.Valores, Coleccion({Variant("A11")}));
  ASSERT_NE(req.Cantidades, nullptr);
  EXPECT_TRUE(req.Cantidades->empty());
  EXPECT_FALSE(req.Checks);
  EXPECT_EQ(req.CampoDevuelto, "");
  EXPECT_EQ(cmps, nullptr);
  EXPECT_TRUE(callerCopy->empty());  // emptied before it was released
  EXPECT_EQ(fx.Ui().CallsOf(ScriptedUi::CallKind::kLookup).size(), 1u);
}

// With no ticks, Enter on the list confirms the selected row. ValorDevuelto takes its
// CampoDevuelto value, and Valores takes one value per name in cmps, in order, with empty text for
// a column the row lacks.
TEST(ConsultaSearch, ConfirmWithoutChecksReturnsTheSelectedRow) {
  LookupFixture fx;
  fx.Cliente("A12", "GARCIA SA");
  fx.Cliente("B07", "PEREZ");
  Lib_ClsCons3 req;
  req.CampoDevuelto = "CODIGO";
  fx.Script([](Lib_FrmCons3& w) {
    w.SetBoxText(0, "b");
    w.ListView1_KeyDown(key::kReturn, 0);
  });
  ColeccionRef cmps = NuevaColeccion();
  *cmps = {Variant("RAZON_SOCIAL"), Variant("NO_EXISTE")};
  std::string clave, campo, where, defaults;
  std::string sentencia = "SELECT CODIGO,RAZON_SOCIAL FROM LK_CLIENTES";
  bool tree = false;
  req.ConsultaSearch("LK_CLIENTES", cmps, clave, campo, where, sentencia, tree, defaults);
  EXPECT_EQ(req.ValorDevuelto, Variant("B07"));
  ASSERT_NE(req.Valores, nullptr);
  EXPECT_EQ(*req.Valores, Coleccion({Variant("PEREZ"), Variant("")}));
}

// Cancel and the close box both hide the window and drop the tick. Valores stays null,
// ValorDevuelto goes from "antes" to empty text, and Checks and cmps are reset as after a
// confirmation.
TEST(ConsultaSearch, CancelAndTheCloseBoxLeaveNoValues) {
  for (bool closeBox : {false, true}) {
    LookupFixture fx;
    fx.Cliente("A12", "GARCIA SA");
    Lib_ClsCons3 req;
    req.Checks = true;
    req.ValorDevuelto = Variant("antes");
    fx.Script([closeBox](Lib_FrmCons3& w) {
      w.ListView1_ItemCheck(1, true);
      if (closeBox) {
        w.Form_QueryClose();
      } else {
        w.CmdCancelar_Click();
      }
      EXPECT_TRUE(w.Hidden());
    });
    ColeccionRef cmps = NuevaColeccion();
    std::string clave, campo, where, defaults, sentencia = "SELECT CODIGO FROM LK_CLIENTES";
    bool tree = false;
    req.ConsultaSearch("LK_CLIENTES", cmps, clave, campo, where, sentencia, tree, defaults);
    EXPECT_EQ(req.Valores, nullptr) << closeBox;
    EXPECT_EQ(req.ValorDevuelto, Variant("")) << closeBox;
    EXPECT_FALSE(req.Checks);
    EXPECT_EQ(cmps, nullptr);
  }
}

// A tree window as its module would make it, answering at once.
class FakeTree : public LookupWindow {
 public:
  // Records what the request set before loading, answers T1 as both the value and the single
  // result, and hides so the request returns at once. The fields are static so the test can read
  // them without holding the window.
  void Form_Load() override {
    seenSql = SQL;
    seenCampo = CampoDevuelto;
    seenChecks = CheckBoxes;
    ValorDevuelto = Variant("T1");
    Valores = NuevaColeccion();
    Valores->push_back(Variant("T1"));
    Hide();
  }
  void Form_QueryClose() override { Hide(); }
  static inline std::string seenSql, seenCampo;
  static inline bool seenChecks = false;
};

// With tree set and no tree module registered, the call shows no window and leaves no values. Once
// a factory is set, the tree window gets the same generic query and the request's settings; the
// request then takes its ValorDevuelto and Valores and resets Checks and CampoDevuelto.
TEST(ConsultaSearch, TheTreeWindowGetsTheQueryAndGivesTheResults) {
  LookupFixture fx;
  fx.f.RunVelk(kT2);
  // The hook runs Form_Load so the fake window answers as soon as it is shown.
  fx.Ui().SetLookupHook([](LookupWindow& w) { w.Form_Load(); });
  Lib_ClsCons3 req;
  req.Checks = true;
  req.CampoDevuelto = "CODIGO";
  ColeccionRef cmps;
  std::string clave, campo, where, sentencia, defaults;
  bool tree = true;

  req.ConsultaSearch("T2", cmps, clave, campo, where, sentencia, tree, defaults);  // no tree module yet
  EXPECT_EQ(req.Valores, nullptr);
  EXPECT_EQ(req.ValorDevuelto, Variant(""));
  EXPECT_TRUE(fx.Ui().CallsOf(ScriptedUi::CallKind::kLookup).empty());

  SetTreeWindowFactory([] { return std::make_unique<FakeTree>(); });
  // Set again so the second call starts from the same settings as the first.
  req.Checks = true;
  req.CampoDevuelto = "CODIGO";
  // Cleared so the second call starts from an empty order field.
  campo.clear();
  req.ConsultaSearch("T2", cmps, clave, campo, where, sentencia, tree, defaults);
  // Unregisters the factory so later tests see no tree module.
  SetTreeWindowFactory({});
  EXPECT_EQ(FakeTree::seenSql, "SELECT TOP 1000 LOCALIDAD,CODIGO FROM T2 ORDER BY CODIGO");
  EXPECT_EQ(FakeTree::seenCampo, "CODIGO");
  EXPECT_TRUE(FakeTree::seenChecks);
  EXPECT_EQ(req.ValorDevuelto, Variant("T1"));
  ASSERT_NE(req.Valores, nullptr);
  EXPECT_EQ(req.Valores->size(), 1u);
  EXPECT_FALSE(req.Checks);
  EXPECT_EQ(req.CampoDevuelto, "");
}

// SELECT counts only as a whole word, in any case: start, end, space, newline and ( bound it,
// while letters or an underscore next to it make it part of a name.
TEST(EsSentencia, SelectCountsOnlyAsAWord) {
  EXPECT_TRUE(EsSentencia("SELECT A FROM T"));
  EXPECT_TRUE(EsSentencia("(select a from t)"));
  EXPECT_TRUE(EsSentencia("x\nselect"));
  EXPECT_FALSE(EsSentencia("V_SELECTOS"));
  EXPECT_FALSE(EsSentencia("SELECTOS"));
  EXPECT_FALSE(EsSentencia("PRESELECT"));
  EXPECT_FALSE(EsSentencia("T_SELECT"));
  EXPECT_FALSE(EsSentencia(""));
}

// ---- The definitions file, when it is not what it should be ----

TEST(DefinitionsFile, APartialFileIsReportedAndItsWholeRecordsSearched) {
  // The file holds one whole record and the first 600 bytes of another. Each call reports the file
  // once, with its path and a byte count, still finds the whole supplier record, and treats the
  // cut T2 record as absent, so T2 takes the generic path.
  LookupFixture fx;
  fx.f.RunVelk(kT2);
  const std::string path = SharedLookupRequest().gRutaMascaraConsultas;
  const std::string whole = CodificaRegistro({"PROVEEDORES", "VT_PROVEEDORES", "|CODIGO|RAZON_SOCIAL|", ""});
  const std::string partial = CodificaRegistro({"T2", "T2", "|CODIGO|", ""}).substr(0, 600);
  test::WriteFile(path, whole + partial);

  struct Case {
    const char* sql;
    const char* expected;
  };
  const Case cases[] = {
      {"VT_PROVEEDORES",
       "SELECT TOP 1000 CODIGO,RAZON_SOCIAL FROM VT_PROVEEDORES WHERE Dada_De_Baja = 0 ORDER BY CODIGO"},
      {"T2", "SELECT TOP 1000 LOCALIDAD,CODIGO FROM T2 ORDER BY CODIGO"},  // in the cut record: generic
  };
  for (const Case& c : cases) {
    fx.Ui().ClearCalls();
    Lib_ClsCons3 req;
    req.gRutaMascaraConsultas = path;
    req.gUsarMascarasConsultas = true;
    Seen seen;
    Watch(fx, seen);
    req.ConsultaSearch(c.sql);
    EXPECT_EQ(seen.sql, c.expected);
    const auto msgs = fx.Messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].title, "Aviso al operador");
    EXPECT_NE(msgs[0].text.find(path), std::string::npos) << msgs[0].text;
    EXPECT_NE(msgs[0].text.find("1802 bytes"), std::string::npos) << msgs[0].text;
  }
}

TEST(DefinitionsFile, AnUnreadableFileIsReportedAndTheGenericPathTaken) {
  // A file that exists and cannot be read: the kernel refuses to read this one at offset 0.
  const std::string unreadable = "/proc/self/mem";
  // Read directly, the failure comes back as a warning with no definitions, and nothing is thrown.
  const LecturaMascara direct = LeeMascaraConsultas(unreadable);
  ASSERT_FALSE(direct.aviso.empty());
  EXPECT_TRUE(direct.definiciones.empty());

  LookupFixture fx;
  fx.f.RunVelk(kT2);
  // Through ConsultaSearch, the warning is shown once, naming the file, and the generic query is
  // used.
  Lib_ClsCons3 req;
  req.gRutaMascaraConsultas = unreadable;
  req.gUsarMascarasConsultas = true;
  Seen seen;
  Watch(fx, seen);
  req.ConsultaSearch("T2");
  EXPECT_EQ(seen.sql, "SELECT TOP 1000 LOCALIDAD,CODIGO FROM T2 ORDER BY CODIGO");
  const auto msgs = fx.Messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].title, "Aviso al operador");
  EXPECT_EQ(msgs[0].text, "No se pudo leer el archivo de consultas \"/proc/self/mem\". Se usa la consulta general.");
}

// The built-in file reads without a warning and holds eight records. The sixth names
// V_TA_TECNICOS, with no condition and a padded field list that is compared trimmed; the
// technicians' mask case relies on this record.
TEST(DefinitionsFile, TheBuiltInFileFindsTheTechniciansRecord) {
  LookupFixture fx;
  const LecturaMascara leida = LeeMascaraConsultas(SharedLookupRequest().gRutaMascaraConsultas);
  EXPECT_TRUE(leida.aviso.empty());
  ASSERT_EQ(leida.definiciones.size(), 8u);
  EXPECT_EQ(leida.definiciones[5].Vista, "V_TA_TECNICOS");
  EXPECT_EQ(text::Trim(leida.definiciones[5].Campos), "|NOMBRE|IDTECNICO|");
  EXPECT_EQ(leida.definiciones[5].Condicion, "");
}

}  // namespace
}  // namespace vz
