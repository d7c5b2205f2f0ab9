// The list window's loading: columns and their widths, rows and stock colours, the
// column-width file, sizing, and a query that cannot be opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "lookup/consultas_len.h"
#include "lookup/lib_frm_cons3.h"
#include "lookup_fixture.h"
#include "support/fixtures.h"

namespace vz {
namespace {

using test::Loaded;
using test::LookupFixture;
using test::Texts;

std::vector<std::string> Headings(const Lib_FrmCons3& w) {
  std::vector<std::string> out;
  for (const ListColumn& c : w.Columns()) out.push_back(c.heading);
  return out;
}

std::vector<double> Widths(const Lib_FrmCons3& w) {
  std::vector<double> out;
  for (const ListColumn& c : w.Columns()) out.push_back(c.width);
  return out;
}

// Each column's width is its field's declared text size in letters, capped at 60, times the
// measure's twips per letter; `Loaded` uses 120. Worked: DESCRIPCION is VARCHAR(200), so it is
// capped to 60 letters, giving 7200. The expression reports no size and also gets 60 letters.
TEST(Loading, AColumnIsAsWideAsItsFieldSizeInCapitalXCappedAtSixty) {
  LookupFixture fx;
  // Only a client row is added, so LK_ARTICULOS stays empty: the widths come from the declared
  // columns, not from row data.
  fx.Cliente("A1", "UNO", "TANDIL");
  struct Case {
    const char* field;
    double letters;
  };
  const Case cases[] = {
      {"IDARTICULO", 10},   // VARCHAR(10)
      {"DESCRIPCION", 60},  // VARCHAR(200), capped
      {"'x' AS E", 60},     // an expression: no size reported
  };
  for (const Case& c : cases) {
    auto w = Loaded(std::string("SELECT ") + c.field + " FROM LK_ARTICULOS");
    ASSERT_EQ(w->Columns().size(), 1u) << c.field;
    EXPECT_EQ(w->Columns()[0].width, 120 * c.letters) << c.field;
  }
  // The view's measure is asked for the letters.
  FixedLookupMetrics wide(200);
  // SetMetrics runs in the setup callback because `Loaded` calls it before Form_Load. At 200 twips
  // a letter, CODIGO (10) gives 2000 and LOCALIDAD (30) gives 6000.
  auto w = Loaded("SELECT CODIGO, LOCALIDAD FROM LK_CLIENTES", [&](Lib_FrmCons3& l) { l.SetMetrics(&wide); });
  EXPECT_EQ(Widths(*w), (std::vector<double>{2000, 6000}));
  EXPECT_TRUE(fx.Messages().empty());
}

// The search boxes are built on the first load. A later load with fewer fields leaves the extra
// boxes in place and rebuilds only the columns.
TEST(Loading, BuildsOneVisibleSearchBoxPerFieldAndKeepsExtraBoxes) {
  LookupFixture fx;
  auto w = Loaded("SELECT CODIGO, RAZON_SOCIAL, LOCALIDAD FROM LK_CLIENTES");
  ASSERT_EQ(w->Boxes().size(), 3u);
  EXPECT_EQ(w->Boxes()[1].field, "RAZON_SOCIAL");
  for (const SearchBox& b : w->Boxes()) EXPECT_TRUE(b.visible);
  // Setting SQL and calling Form_Load again reloads the same window object.
  w->SQL = "SELECT CODIGO FROM LK_CLIENTES";
  w->Form_Load();
  EXPECT_EQ(w->Columns().size(), 1u);
  ASSERT_EQ(w->Boxes().size(), 3u);
  EXPECT_EQ(w->Boxes()[2].field, "LOCALIDAD");
  EXPECT_EQ(w->TablaConsulta(), "LK_CLIENTES");
  // SQLInicial still holds the first query, with one trailing space, after the reload on the
  // second query. TablaConsulta follows the table of the query's FROM.
  EXPECT_EQ(w->SQLInicial(), "SELECT CODIGO, RAZON_SOCIAL, LOCALIDAD FROM LK_CLIENTES ");
}

// Only NOM_PCLASE3 is configured here. On STK_MA_ARTICULOS and V_MA_ARTICULOS, PRECIO3 takes that
// heading, matched ignoring case, and PRECIO1 shows a single space. VT_MA_ARTICULOS keeps the raw
// field names.
TEST(Loading, PriceColumnsOfArticleQueriesTakeTheConfiguredHeadings) {
  LookupFixture fx;
  fx.f.SetConfig("NOM_PCLASE3", "Mayorista");
  struct Case {
    const char* sql;
    std::vector<std::string> headings;
  };
  const Case cases[] = {
      {"SELECT IDARTICULO, PRECIO1, PRECIO3 FROM STK_MA_ARTICULOS", {"IDARTICULO", " ", "Mayorista"}},
      {"SELECT IDARTICULO, precio3 FROM V_MA_ARTICULOS", {"IDARTICULO", "Mayorista"}},
      {"SELECT IDARTICULO, PRECIO1, PRECIO3 FROM VT_MA_ARTICULOS", {"IDARTICULO", "PRECIO1", "PRECIO3"}},
  };
  // The temporary window returned by `Loaded` lives until the end of the full expression, so
  // Headings reads a live object.
  for (const Case& c : cases) EXPECT_EQ(Headings(*Loaded(c.sql)), c.headings) << c.sql;
}

// A text with "|" lists whole items; one without names what it contains; an empty value
// is never ticked.
TEST(Loading, RowsWhoseReturnedValueValoresDefaultNamesStartTicked) {
  LookupFixture fx;
  // The last client code is a blank; trimmed, it becomes an empty cell, which no defaults text may
  // tick.
  for (const char* code : {"A12", "B7", "A1", "C3", " "}) fx.Cliente(code, std::string("R ") + code);
  struct Case {
    bool checkBoxes;
    const char* defaults;
    std::vector<std::string> ticked;
  };
  // Items are matched ignoring case and surrounding spaces: "a12| b7 " ticks A12 and B7. "||"
  // holds only empty items, so nothing is ticked. With CheckBoxes off, nothing is ticked even when
  // the codes match. Ticked codes come out in row order, which is insertion order here.
  const Case cases[] = {
      {true, "|A12|B7|", {"A12", "B7"}},
      {false, "|A12|B7|", {}},
      {true, "a12| b7 ", {"A12", "B7"}},
      {true, "||", {}},
      {true, "A12", {"A12", "A1"}},
      {true, "", {}},
  };
  for (const Case& c : cases) {
    auto w = Loaded("SELECT CODIGO, RAZON_SOCIAL FROM LK_CLIENTES", [&](Lib_FrmCons3& l) {
      l.CheckBoxes = c.checkBoxes;
      l.CampoDevuelto = "CODIGO";
      l.ValoresDefault = c.defaults;
    });
    std::vector<std::string> ticked;
    for (const ListLine& l : w->Lines()) {
      // cells[0] is CODIGO, the returned field, so ticks are compared by code.
      if (l.checked) ticked.push_back(l.cells[0]);
    }
    EXPECT_EQ(ticked, c.ticked) << c.checkBoxes << " '" << c.defaults << "'";
    EXPECT_EQ(w->ShowsCheckBoxes(), c.checkBoxes);
  }
}

TEST(Loading, StockLevelsColourArticleRowsAtTheirBoundaries) {
  LookupFixture fx;
  struct Case {
    const char* id;
    double punto, stock;
    int level;  // 1..4
  };
  // The expected levels follow these rules. With a reorder point of 0, positive stock gives level
  // 1, and zero or negative stock gives 4. With a point of 10, stock above it gives 2, stock
  // exactly at it gives 4, and stock below it gives 3. A negative point gives 4 either way.
  const Case cases[] = {
      {"A01", 0, 1, 1},  {"A02", 0, 0.01, 1}, {"A03", 0, 0, 4},   {"A04", 0, -1, 4},
      {"A05", 10, 11, 2}, {"A06", 10, 10, 4}, {"A07", 10, 9.99, 3}, {"A08", 10, 4, 3},
      {"A09", -1, 5, 4}, {"A10", -1, -5, 4},
  };
  for (const Case& c : cases) fx.Articulo(c.id, std::string("Art ") + c.id, c.punto, c.stock);
  // The levels are set in four forms: plain text, a 32-bit integer, text padded with spaces, and
  // "&H" hex text. Each must read as the number listed here.
  const int32_t colours[] = {255, 65280, 16711680, 0x808080};
  auto w = Loaded("SELECT IDARTICULO, DESCRIPCION, PUNTOPEDIDO, Stock FROM STK_MA_ARTICULOS ORDER BY IDARTICULO",
                  [](Lib_FrmCons3& l) {
                    l.MuestraStock = "SI";
                    l.StkNivel1 = Variant("255");
                    l.StkNivel2 = Variant(int32_t{65280});
                    l.StkNivel3 = Variant(" 16711680 ");
                    l.StkNivel4 = Variant("&H808080");
                  });
  // The query orders by IDARTICULO, so line i pairs with cases[i].
  ASSERT_EQ(w->Lines().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const ListLine& line = w->Lines()[i];
    EXPECT_EQ(line.colour, std::optional<int32_t>(colours[cases[i].level - 1])) << cases[i].id;
    // Every coloured line is also bold.
    EXPECT_TRUE(line.bold) << cases[i].id;
  }
  EXPECT_TRUE(fx.Messages().empty());
}

TEST(Loading, RowsStayPlainWithoutStockDisplayColourOrStockFields) {
  LookupFixture fx;
  // Stock 4 is below the point of 10, which is level 3, so StkNivel3 is the only level that
  // matters in these cases.
  fx.Articulo("A01", "Tornillo", 10, 4);
  struct Case {
    const char* name;
    const char* sql;
    const char* muestra;
    Variant nivel3;
    std::optional<int32_t> colour;
  };
  const char* kStock = "SELECT IDARTICULO, PUNTOPEDIDO, Stock FROM STK_MA_ARTICULOS";
  // MuestraStock is matched ignoring case, so "si" turns colouring on. A blank level text leaves
  // rows plain, while a numeric zero colours them 0 and makes them bold. LK_STOCK has the same
  // columns as the articles views but stays plain, so the view's name also decides.
  const Case cases[] = {
      {"display off (key missing)", kStock, " ", Variant("255"), std::nullopt},
      {"level key missing", kStock, "SI", Variant(" "), std::nullopt},
      {"level present but empty: black", kStock, "si", Variant(int16_t{0}), 0},
      {"no stock fields", "SELECT IDARTICULO, DESCRIPCION FROM STK_MA_ARTICULOS", "SI", Variant("255"), std::nullopt},
      {"not an articles query", "SELECT IDARTICULO, PUNTOPEDIDO, Stock FROM LK_STOCK", "SI", Variant("255"),
       std::nullopt},
  };
  for (const Case& c : cases) {
    auto w = Loaded(c.sql, [&](Lib_FrmCons3& l) {
      l.MuestraStock = c.muestra;
      l.StkNivel3 = c.nivel3;
    });
    ASSERT_EQ(w->Lines().size(), 1u) << c.name;
    EXPECT_EQ(w->Lines()[0].colour, c.colour) << c.name;
    // Bold appears exactly when a colour is set.
    EXPECT_EQ(w->Lines()[0].bold, c.colour.has_value()) << c.name;
  }
  EXPECT_TRUE(fx.Messages().empty());
}

// An empty result still builds the two columns and their boxes. The FiltroInicial text is placed
// in the first box.
TEST(Loading, AQueryWithoutRowsBuildsColumnsAndStillPlacesTheInitialFilter) {
  LookupFixture fx;
  auto w = Loaded("SELECT CODIGO, RAZON_SOCIAL FROM LK_CLIENTES", [](Lib_FrmCons3& l) { l.FiltroInicial = "ab"; });
  EXPECT_TRUE(w->Lines().empty());
  EXPECT_EQ(w->Columns().size(), 2u);
  EXPECT_EQ(w->Boxes()[0].text, "ab");
  // SelectedLine is 1-based (a first line gives 1), so 0 means no line is selected.
  EXPECT_EQ(w->SelectedLine(), 0);
  ASSERT_NE(w->Valores, nullptr);
  ASSERT_NE(w->Cantidades, nullptr);
}

TEST(Loading, LinesHoldTrimmedTextsAndTheFirstLineIsSelected) {
  LookupFixture fx;
  fx.Cliente(" B2 ", "BETA  ", "");
  fx.Cliente("A1", "ALFA", "TANDIL");
  // The DESC order puts BETA first; the lines keep the query's order.
  auto w = Loaded("SELECT CODIGO, RAZON_SOCIAL, LOCALIDAD FROM LK_CLIENTES ORDER BY RAZON_SOCIAL DESC");
  // Spaces stored around " B2 " and after "BETA" are trimmed from the cells.
  EXPECT_EQ(test::Cells(*w), (std::vector<std::vector<std::string>>{{"B2", "BETA", ""}, {"A1", "ALFA", "TANDIL"}}));
  EXPECT_EQ(w->SelectedLine(), 1);
  EXPECT_FALSE(w->Sorted());  // the query has its order
}

// A query that cannot be opened is reported once, by the data-access handler.
TEST(Loading, AQueryThatCannotBeOpenedIsReportedOnceAndTheWindowOpensEmpty) {
  LookupFixture fx;
  fx.Cliente("A1", "ALFA");
  // FiltroInicial is still placed in the first box even though opening the query fails.
  auto w = Loaded("SELECT CODIGO FROM NO_EXISTE", [](Lib_FrmCons3& l) { l.FiltroInicial = "x"; });
  ASSERT_EQ(fx.Messages().size(), 1u);
  EXPECT_NE(fx.Messages()[0].title.find("AbrirRecordset"), std::string::npos) << fx.Messages()[0].title;
  EXPECT_TRUE(w->Lines().empty());
  EXPECT_TRUE(w->Columns().empty());
  EXPECT_EQ(w->Boxes()[0].text, "x");
  EXPECT_FALSE(w->Hidden());

  // A reload that fails keeps the columns it had, so the boxes stay in place.
  fx.Ui().ClearCalls();
  // The calls are cleared just before this, so the message count checked below belongs to the
  // second failure alone.
  w->SQL = "SELECT CODIGO, RAZON_SOCIAL FROM LK_CLIENTES";
  w->Form_Load();
  // This reload succeeds and shows the single client A1 with two columns.
  ASSERT_EQ(w->Lines().size(), 1u);
  w->SQL = "SELECT CODIGO, RAZON_SOCIAL FROM LK_CLIENTES WHERE NADA = 1";
  w->Form_Load();
  // The failing reload adds exactly one message.
  EXPECT_EQ(fx.Messages().size(), 1u);
  EXPECT_TRUE(w->Lines().empty());
  // The columns from the last good load remain.
  EXPECT_EQ(w->Columns().size(), 2u);
}

// ---- The column-width file ----

class WidthsFile : public ::testing::Test {
 protected:
  // Each test starts with one client row, and with the path of the widths file to write or
  // inspect.
  WidthsFile() {
    fx.Cliente("A1", "ALFA", "TANDIL");
    path = ConsultasLenPath();
  }
  // CODIGO 10, RAZON_SOCIAL 40, LOCALIDAD 30 letters of 120 twips.
  std::unique_ptr<Lib_FrmCons3> Load(bool grabar = false) {
    // GrabarCfg decides whether Form_Unload writes the widths file.
    return Loaded("SELECT CODIGO, RAZON_SOCIAL, LOCALIDAD FROM LK_CLIENTES",
                  [grabar](Lib_FrmCons3& l) { l.GrabarCfg = grabar; });
  }
  LookupFixture fx;
  std::string path;
};

TEST_F(WidthsFile, SavedWidthsApplyInOrderAndTheRestKeepTheirComputedWidth) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<double> widths;
    bool warns;
  };
  // Each file line is a quoted table name, a comma, and a quoted list of widths, each ending in
  // "|". Saved widths fill the first columns in order; the rest keep 1200, 4800 and 3600. The
  // table name matches ignoring case, a comma decimal is read, and LF endings work. The last
  // matching line wins. A bad line is skipped whole: "abc|2000|" applies neither width, so the
  // later 1500 is used.
  const Case cases[] = {
      {"no file", "", {1200, 4800, 3600}, false},
      {"two widths for three columns", "\"OTRA\",\"100|\"\r\n\"LK_CLIENTES\",\"1440|2880|\"\r\n", {1440, 2880, 3600},
       false},
      {"name ignoring case, comma decimal, LF only", "\"lk_clientes\",\"1440,5|2000.25|\"\n", {1440.5, 2000.25, 3600},
       false},
      {"later line wins", "\"LK_CLIENTES\",\"1000|\"\r\n\"LK_CLIENTES\",\"1100|\"\r\n", {1100, 4800, 3600}, false},
      {"unbalanced quotes skipped", "\"LK_CLIENTES,\"1000|\"\r\n", {1200, 4800, 3600}, true},
      {"width that is no number skipped", "\"LK_CLIENTES\",\"abc|2000|\"\r\n\"LK_CLIENTES\",\"1500|\"\r\n",
       {1500, 4800, 3600}, true},
  };
  for (const Case& c : cases) {
    // The file is removed before every case so no case reads the previous one's file. The "no
    // file" case writes nothing.
    std::filesystem::remove(path);
    if (!c.content.empty()) test::WriteFile(path, c.content);
    ::testing::internal::CaptureStderr();
    auto w = Load();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Widths(*w), c.widths) << c.name;
    // A warning appears on stderr exactly for a skipped line. It names the file path and "línea
    // 1".
    EXPECT_EQ(!err.empty(), c.warns) << c.name << ": " << err;
    if (c.warns) {
      EXPECT_NE(err.find(path), std::string::npos) << err;
      EXPECT_NE(err.find("línea 1"), std::string::npos) << err;
    }
    // The boxes follow the columns.
    EXPECT_EQ(w->Boxes()[1].left, c.widths[0]) << c.name;
    // Each box is 50 twips narrower than its column: LOCALIDAD at 3600 gives a box of 3550.
    EXPECT_EQ(w->Boxes()[2].width, c.widths[2] - 50) << c.name;
  }
}

TEST_F(WidthsFile, SavingReplacesTheTablesLineAndKeepsTheOthersByteForByte) {
  // These lines must survive unchanged: one has a name with a byte above 127, and one has an
  // unbalanced quote.
  const std::string others = "\"OTRA\",\"100|200|\"\r\n\"CAF\xC9\",\"300|\"\r\nlinea mala \"\r\n";
  test::WriteFile(path, others + "\"LK_CLIENTES\",\"1|2|3|\"\r\n\"ZETA\",\"5|\"\r\n");
  auto w = Load(true);
  // Saved widths may be tiny (1, 2, 3); they are applied as read.
  EXPECT_EQ(Widths(*w), (std::vector<double>{1, 2, 3}));
  // ListView1_ColumnResize counts columns from 1. The file then reads 2000|4800|1234.5, written
  // with a point decimal and no decimals for whole numbers.
  w->ListView1_ColumnResize(1, 2000);
  w->ListView1_ColumnResize(3, 1234.5);
  w->ListView1_ColumnResize(2, 4800);
  w->Form_Unload();
  // The table's old line is dropped, and its new line goes after all other lines, here after ZETA.
  EXPECT_EQ(test::ReadFile(path), others + "\"ZETA\",\"5|\"\r\n\"LK_CLIENTES\",\"2000|4800|1234.5|\"\r\n");
  // No auxiliary file is left after a good save.
  EXPECT_FALSE(std::filesystem::exists(ConsultasLenAuxPath()));
  // Form_Unload empties the lines.
  EXPECT_TRUE(w->Lines().empty());
  EXPECT_TRUE(fx.Messages().empty());
}

TEST_F(WidthsFile, NothingIsSavedUnlessAskedAndANewFileHoldsOneLine) {
  // With GrabarCfg false, unloading creates no file. With it true, a new file holds just this
  // table's computed widths, ending in CRLF.
  Load(false)->Form_Unload();
  EXPECT_FALSE(std::filesystem::exists(path));
  Load(true)->Form_Unload();
  EXPECT_EQ(test::ReadFile(path), "\"LK_CLIENTES\",\"1200|4800|3600|\"\r\n");
}

TEST_F(WidthsFile, ASaveThatFailsIsShownAndTheWindowStillCloses) {
  std::filesystem::create_directories(path + "/x");  // nothing can be renamed over a folder
  auto w = Load(true);
  w->Form_Unload();
  // The failed save shows one message, whose text names CONSULTASLEN.QMB. The window still
  // unloads, emptying its lines.
  ASSERT_EQ(fx.Messages().size(), 1u);
  EXPECT_EQ(fx.Messages()[0].title, "Aviso al Operador");
  EXPECT_EQ(fx.Messages()[0].style, 16);
  EXPECT_NE(fx.Messages()[0].text.find("CONSULTASLEN.QMB"), std::string::npos);
  EXPECT_TRUE(w->Lines().empty());
  EXPECT_TRUE(std::filesystem::is_directory(path));
  // The check covers the whole folder: no file there may start with CONSULTASLEN.AUX.
  for (const auto& entry : std::filesystem::directory_iterator(fx.f.Dir()))  // no temporary file left
    EXPECT_EQ(entry.path().filename().string().rfind("CONSULTASLEN.AUX", 0), std::string::npos) << entry.path();
}

// Another session saving at the same time, or a link planted where the temporary file used
// to be: a save writes only a temporary file of its own.
TEST_F(WidthsFile, ASaveLeavesOtherFilesAtTheTemporaryNameAlone) {
  const std::string victim = fx.f.Dir() + "/ajeno.txt";
  test::WriteFile(victim, "ajeno");
  // The aux name is first taken by a plain half-written file, then by a symbolic link to another
  // file.
  for (const bool link : {false, true}) {
    std::filesystem::remove(path);
    std::filesystem::remove(ConsultasLenAuxPath());
    if (link) {
      std::error_code linked;
      std::filesystem::create_symlink(victim, ConsultasLenAuxPath(), linked);
      if (linked) continue;  // no symbolic links here (Windows without the right): the plain file was tried
    } else {
      test::WriteFile(ConsultasLenAuxPath(), "\"OTRA\",\"1|");  // half written by the other session
    }
    Load(true)->Form_Unload();
    // The save succeeds without a message even though the aux name is taken.
    EXPECT_TRUE(fx.Messages().empty()) << link;
    EXPECT_EQ(test::ReadFile(path), "\"LK_CLIENTES\",\"1200|4800|3600|\"\r\n") << link;
    // Whatever sat at the aux name is left exactly as it was, and so is the file a link pointed
    // to.
    EXPECT_EQ(test::ReadFile(ConsultasLenAuxPath()), link ? "ajeno" : "\"OTRA\",\"1|") << link;
    EXPECT_EQ(test::ReadFile(victim), "ajeno") << link;
    // The widths file ends up as a regular file, never the planted link.
    EXPECT_FALSE(std::filesystem::is_symlink(path)) << link;
  }
}

TEST_F(WidthsFile, StockViewWidthsAreKeptUnderTheArticlesView) {
  test::WriteFile(path, "\"VT_MA_ARTICULOS\",\"999|\"\r\n");
  // A query on Stk_ma_articulos, in any case, keeps its widths under VT_MA_ARTICULOS, so that file
  // line applies.
  auto w = Loaded("SELECT IDARTICULO FROM Stk_ma_articulos");
  EXPECT_EQ(w->TablaConsulta(), "VT_MA_ARTICULOS");
  EXPECT_EQ(Widths(*w), std::vector<double>{999});
}

// ---- Sizing ----

TEST(Sizing, FitsBoxesPanelScrollBarAndWindowToTheColumns) {
  LookupFixture fx;
  struct Case {
    const char* name;
    double letter, screen;
    double windowWidth, picWidth, scrollMax;
  };
  // Columns of 10, 40 and 30 letters: total 80 letters.
  const Case cases[] = {
      {"fits the screen", 120, 19200, 9600 + 640, 9600 + 520, 6264},
      {"wider than the screen", 120, 6000, 6000 - 480, 9600 + 360, 6264},
      {"beyond the scroll range", 750, 19200, 19200 - 480, 60000 + 360, 32700},
  };
  // Worked for the first case: 80 letters of 120 is 9600. The window is 10240, the panel 10120,
  // the list 10100 and the scroll bar 10120. The frame is centred on 5120. Past the screen, the
  // window becomes the screen less 480; the scroll maximum stops at 32700.
  for (const Case& c : cases) {
    FixedLookupMetrics m(c.letter, c.screen);
    auto w = Loaded("SELECT CODIGO, RAZON_SOCIAL, LOCALIDAD FROM LK_CLIENTES", [&](Lib_FrmCons3& l) { l.SetMetrics(&m); });
    const Lib_FrmCons3::Geometry& g = w->Geom();
    EXPECT_EQ(g.windowWidth, c.windowWidth) << c.name;
    EXPECT_EQ(g.picWidth, c.picWidth) << c.name;
    EXPECT_EQ(g.listWidth, c.picWidth - 20) << c.name;
    EXPECT_EQ(g.scrollMax, c.scrollMax) << c.name;
    EXPECT_EQ(g.scrollWidth, c.windowWidth - 120) << c.name;
    EXPECT_EQ(g.frameLeft, c.windowWidth / 2 - Lib_FrmCons3::kFrame1Width / 2) << c.name;
    const double l = c.letter;
    // The boxes follow the columns in letters. Box 1 starts at 10 letters and box 2 at 50. Box 1
    // is 40 letters less 50 twips wide.
    EXPECT_EQ(w->Boxes()[0].left, 0) << c.name;
    EXPECT_EQ(w->Boxes()[1].left, 10 * l) << c.name;
    EXPECT_EQ(w->Boxes()[2].left, 50 * l) << c.name;
    EXPECT_EQ(w->Boxes()[1].width, 40 * l - 50) << c.name;
  }
}

TEST(Sizing, ResizingPlacesPanelListFrameAndScrollBar) {
  LookupFixture fx;
  auto w = Loaded("SELECT CODIGO FROM LK_CLIENTES");  // 1200 wide
  // With a 6000 height: the panel is 4980, the list 3840, the frame top 5040 and the scroll bar
  // top 4605. For the 8000 width: the panel is 7880, the list 7860, the scroll bar 7880, and the
  // frame is centred on 4000.
  w->Form_Resize(8000, 6000);
  const Lib_FrmCons3::Geometry& g = w->Geom();
  EXPECT_EQ(g.picHeight, 6000 - 540 - 480);
  EXPECT_EQ(g.listHeight, 6000 - 540 - 480 - 540 - 600);
  EXPECT_EQ(g.frameTop, 6000 - 540 - 420);
  EXPECT_EQ(g.scrollTop, 6000 - 540 - 480 - 255 - 120);
  EXPECT_EQ(g.picWidth, 8000 - 120);
  EXPECT_EQ(g.listWidth, 8000 - 140);
  EXPECT_EQ(g.scrollWidth, 8000 - 120);
  EXPECT_EQ(g.frameLeft, 4000 - Lib_FrmCons3::kFrame1Width / 2);
  // Moving the scroll bar stores its value in the geometry.
  w->HScroll1_Change(300);
  EXPECT_EQ(w->Geom().scrollValue, 300);
  // Dragging a column edge moves the boxes after it.
  w->SQL = "SELECT CODIGO, RAZON_SOCIAL FROM LK_CLIENTES";
  w->Form_Load();
  // Column 1 is the first column: at 3000, its box becomes 2950, and the next box starts at 3000.
  w->ListView1_ColumnResize(1, 3000);
  EXPECT_EQ(w->Columns()[0].width, 3000);
  EXPECT_EQ(w->Boxes()[0].width, 2950);
  EXPECT_EQ(w->Boxes()[1].left, 3000);
}

}  // namespace
}  // namespace vz
