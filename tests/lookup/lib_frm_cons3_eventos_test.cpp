// The list window's events: incremental and server searches, sorting, focus, the keys of
// the list and of the search boxes, quantities, the shortage report, and the ways the
// window ends.
#include <gtest/gtest.h>

#include <algorithm>

#include "data/shared_source.h"
#include "lookup/lib_frm_cons3.h"
#include "lookup_fixture.h"
#include "support/process_scopes.h"

namespace vz {
namespace {

using test::Loaded;
using test::LookupFixture;
using test::Texts;

// Several tests load this clients query; ServerSearch rebuilds the same text as a base plus its
// ORDER BY to check exactly where a condition is inserted.
constexpr const char* kClientes = "SELECT TOP 1000 CODIGO,RAZON_SOCIAL FROM LK_CLIENTES ORDER BY CODIGO";

// ---- Incremental search ----

TEST(IncrementalSearch, SelectsTheFirstLineThatStartsWithTheTextIgnoringCase) {
  LookupFixture fx;
  // Mixed case and accented names, so the incremental search is checked against case folding of
  // plain and accented letters alike.
  const char* names[] = {"Zapata", "abedul SA", "Abril", "\xC3\x81LVAREZ", "PE\xC3\x91" "A", "pe\xC3\xB1\xC3\xB3n"};
  // Codes C1 to C6 sort as text in the order given, and kClientes orders by CODIGO, so line i+1
  // holds names[i].
  for (int i = 0; i < 6; ++i) fx.Cliente("C" + std::to_string(i + 1), names[i]);
  auto w = Loaded(kClientes);
  struct Case {
    int box;
    const char* text;
    int line;  // the selected line afterwards
  };
  const Case cases[] = {
      {1, "ab", 2},
      {1, "ABR", 3},
      {1, "  abr ", 3},
      {1, "\xC3\xA1lv", 4},                   // á finds Á
      {1, "PE\xC3\x91", 5},                   // Ñ
      {1, "pe\xC3\xB1\xC3\x93", 6},           // ñÓ finds ñó
      {1, "xyz", 1},                          // no match: the selection stays
      {1, "", 1},                             // an empty text finds the first line
      {0, "c3", 3},
  };
  for (const Case& c : cases) {
    w->ListView1_ItemClick(1);
    w->SetBoxText(c.box, c.text);
    EXPECT_EQ(w->SelectedLine(), c.line) << c.box << " '" << c.text << "'";
  }
  // Busqueda returns the 1-based line number directly. Sub-item -1 behaves like 0 here, and a
  // sub-item beyond the query's two columns yields 0, meaning not found.
  EXPECT_EQ(w->Busqueda(1, "abr"), 3);
  EXPECT_EQ(w->Busqueda(0, "C6"), 6);
  EXPECT_EQ(w->Busqueda(-1, "C6"), 6);
  EXPECT_EQ(w->Busqueda(5, "x"), 0);  // no such sub-item
  // IndiceColumna is 1-based, trims the heading and ignores case; an unknown heading gives 0.
  EXPECT_EQ(w->IndiceColumna(" razon_social "), 2);
  EXPECT_EQ(w->IndiceColumna("NADA"), 0);
}

// ---- Server search ----

struct ServerCase {
  const char* name;
  // Copied into CfgUsaConsultaLIKE, which switches the condition from a prefix match 'X%' to a
  // contains match '%X%'.
  bool like;
  std::vector<std::pair<int, std::string>> searches;  // box, typed text; F5 after each
  std::string sql;                                   // the query afterwards
  std::vector<std::string> codes;                    // the lines afterwards
};

// Worked example: typing GAR in box 1 and pressing F5 turns base + "ORDER BY CODIGO" into base + "
// where RAZON_SOCIAL like 'GAR%' ORDER BY CODIGO  ". The condition goes between FROM and ORDER BY,
// and the doubled and trailing spaces are compared exactly.
TEST(ServerSearch, ExtendsTheQueryBeforeItsOrder) {
  const std::string base = "SELECT TOP 1000 CODIGO,RAZON_SOCIAL FROM LK_CLIENTES ";
  // In contains mode asterisks are not translated, so '%G*A%' matches no name. A second search
  // joins the existing condition with " and CODIGO like 'A1%'", which narrows A10, A11, B20 to
  // A10, A11. Apostrophes are doubled, so O'Br becomes 'O''Br%'.
  const ServerCase cases[] = {
      {"start of the field", false, {{1, "GAR"}},
       base + " where RAZON_SOCIAL like 'GAR%' ORDER BY CODIGO  ", {"A10", "A11", "B20"}},
      {"anywhere in the field", true, {{1, "GAR"}},
       base + " where RAZON_SOCIAL like '%GAR%' ORDER BY CODIGO  ", {"A10", "A11", "B20", "C30"}},
      {"asterisks become percent signs", false, {{1, "G*A"}},
       base + " where RAZON_SOCIAL like 'G%A%' ORDER BY CODIGO  ", {"A10", "A11", "B20"}},
      {"asterisks kept when searching anywhere", true, {{1, "G*A"}},
       base + " where RAZON_SOCIAL like '%G*A%' ORDER BY CODIGO  ", {}},
      {"a second search narrows", false, {{1, "GAR"}, {0, "A1"}},
       base + " where RAZON_SOCIAL like 'GAR%'  and CODIGO like 'A1%' ORDER BY CODIGO   ", {"A10", "A11"}},
      {"apostrophes are doubled", false, {{1, "O'Br"}},
       base + " where RAZON_SOCIAL like 'O''Br%' ORDER BY CODIGO  ", {"D40"}},
      {"apostrophes are doubled anywhere in the field", true, {{1, "'Br"}},
       base + " where RAZON_SOCIAL like '%''Br%' ORDER BY CODIGO  ", {"D40"}},
  };
  for (const ServerCase& c : cases) {
    // A fresh fixture for each case, so every query starts from the same five clients and no
    // earlier search carries over.
    LookupFixture fx;
    fx.Cliente("A10", "GARCIA SA");
    fx.Cliente("A11", "GARBO SRL");
    fx.Cliente("B20", "GARDEL");
    fx.Cliente("C30", "BOGART");
    fx.Cliente("D40", "O'Brien");
    auto w = Loaded(kClientes, [&](Lib_FrmCons3& l) { l.CfgUsaConsultaLIKE = c.like; });
    for (const auto& [box, typed] : c.searches) {
      w->SetBoxText(box, typed);
      // F5 in a search box runs the server search and empties that box, as the next line checks.
      w->CmbSearch_KeyDown(box, key::kF5, 0);
      EXPECT_EQ(w->Boxes()[static_cast<std::size_t>(box)].text, "") << c.name;
    }
    EXPECT_EQ(w->SQL, c.sql) << c.name;
    EXPECT_EQ(Texts(*w), c.codes) << c.name;
    // After a search SQLBase equals the extended query. That is why a second search adds to the
    // first condition instead of replacing it.
    EXPECT_EQ(w->SQLBase(), c.sql) << c.name;
    // A valid search never raises a message box.
    EXPECT_TRUE(fx.Messages().empty()) << c.name;
  }
}

// The first query has no ORDER BY, although "BORDER" contains ORDER inside a literal; the
// condition is appended with " and" after its own WHERE. In the second, the condition keeps the
// stk_ma_articulos. prefix on DESCRIPCION and goes before ORDER BY.
TEST(ServerSearch, OnlyARealOrderBySplitsAndArticleColumnsKeepTheirPrefix) {
  LookupFixture fx;
  // One client and one article, so each filtered query returns exactly one line; that proves the
  // rewritten text really ran.
  fx.Cliente("A1", "BORDER");
  fx.Articulo("T1", "Tornillo");
  struct Case {
    const char* query;
    int box;
    const char* typed;
    std::string sql;
  };
  const Case cases[] = {
      {"SELECT CODIGO,RAZON_SOCIAL FROM LK_CLIENTES WHERE RAZON_SOCIAL = 'BORDER'", 0, "A",
       "SELECT CODIGO,RAZON_SOCIAL FROM LK_CLIENTES WHERE RAZON_SOCIAL = 'BORDER'  and CODIGO like 'A%'  "},
      {"SELECT stk_ma_articulos.IDARTICULO, stk_ma_articulos.DESCRIPCION FROM stk_ma_articulos "
       "ORDER BY stk_ma_articulos.IDARTICULO",
       1, "TOR",
       "SELECT stk_ma_articulos.IDARTICULO, stk_ma_articulos.DESCRIPCION FROM stk_ma_articulos  where "
       "stk_ma_articulos.DESCRIPCION like 'TOR%' ORDER BY stk_ma_articulos.IDARTICULO  "},
  };
  for (const Case& c : cases) {
    auto w = Loaded(c.query);
    w->SetBoxText(c.box, c.typed);
    w->CmbSearch_KeyDown(c.box, key::kF5, 0);
    EXPECT_EQ(w->SQL, c.sql);
    EXPECT_EQ(w->Lines().size(), 1u) << c.query;
  }
  EXPECT_TRUE(fx.Messages().empty());
}

TEST(ServerSearch, AnInvalidSearchLeavesTheListEmptyAndNuevaBusquedaGoesBack) {
  LookupFixture fx;
  fx.Cliente("A10", "GARCIA SA");
  fx.Cliente("B20", "PEREZ");
  auto w = Loaded("SELECT CODIGO, RAZON_SOCIAL FROM LK_CLIENTES");
  w->SetBoxText(0, "A");
  w->CmbSearch_KeyDown(0, key::kF5, 0);
  ASSERT_EQ(Texts(*w), std::vector<std::string>{"A10"});
  // A field whose name cannot stand in a condition.
  w->SQL = "SELECT CODIGO, 1 AS [X Y] FROM LK_CLIENTES";
  // Form_Load reruns the assigned query, so the list's columns become CODIGO and X Y.
  w->Form_Load();
  // Clears the recorded UI calls, so only the message raised by the failing search is counted.
  fx.Ui().ClearCalls();
  w->SetBoxText(1, "A");
  w->CmbSearch_KeyDown(1, key::kF5, 0);  // "... where X Y like 'A%'": a syntax error
  // The failing query is reported once, and the list is emptied rather than keeping the previous
  // lines.
  EXPECT_EQ(fx.Messages().size(), 1u);
  EXPECT_TRUE(w->Lines().empty());

  // CmdNueva goes back to the query the window was first loaded with, now carrying two trailing
  // spaces, not to the one assigned before the second Form_Load. It also returns focus to box 0,
  // highlighted in cyan.
  w->CmdNueva_Click();
  EXPECT_EQ(w->SQL, "SELECT CODIGO, RAZON_SOCIAL FROM LK_CLIENTES  ");
  EXPECT_EQ(Texts(*w), (std::vector<std::string>{"A10", "B20"}));
  EXPECT_EQ(w->Focus(), 0);
  EXPECT_EQ(w->Boxes()[0].background, colour::kCyan);
}

// ---- Sorting ----

TEST(Sorting, EachHeaderClickTogglesTheOrderAndSortsByText) {
  LookupFixture fx;
  fx.Cliente("9", "b");
  fx.Cliente("10", "a");
  fx.Cliente("2", "C");
  // With OrdenarPorLwv set, the lines are sorted as text on the first column at load. "10" comes
  // before "2" because '1' sorts before '2'.
  auto w = Loaded("SELECT CODIGO, RAZON_SOCIAL FROM LK_CLIENTES", [](Lib_FrmCons3& l) { l.OrdenarPorLwv = true; });
  EXPECT_EQ(Texts(*w), (std::vector<std::string>{"10", "2", "9"}));  // by text, not by number
  // Selects the row "9" so that each step can check the selection stays with that row as it moves.
  w->ListView1_ItemClick(3);                                            // "9"
  struct Step {
    int column;
    std::vector<std::string> codes;
    Lib_FrmCons3::SortOrder order;
  };
  // The first click on column 2 gives descending. Clicking a different column keeps toggling (to
  // descending) rather than restarting at ascending. "a, b, C" ascending shows the comparison
  // ignores case. SortKey is the zero-based column.
  const Step steps[] = {
      {2, {"2", "9", "10"}, Lib_FrmCons3::SortOrder::kDescending},  // C, b, a
      {2, {"10", "9", "2"}, Lib_FrmCons3::SortOrder::kAscending},   // a, b, C
      {1, {"9", "2", "10"}, Lib_FrmCons3::SortOrder::kDescending},
  };
  for (const Step& s : steps) {
    w->ListView1_ColumnClick(s.column);
    EXPECT_EQ(Texts(*w), s.codes) << s.column;
    EXPECT_EQ(w->Order(), s.order);
    EXPECT_EQ(w->SortKey(), s.column - 1);
    // SelectedLine is 1-based, hence the -1 before indexing Lines().
    EXPECT_EQ(w->Lines()[static_cast<std::size_t>(w->SelectedLine() - 1)].cells[0], "9");  // selection follows
  }
}

// Accented letters sort with their base letter and ñ after n, not after Z.
TEST(Sorting, NamesSortAsASpanishReaderExpects) {
  LookupFixture fx;
  const char* names[] = {"Z\xC3\xBA\xC3\xB1iga", "\xC3\x81lvarez", "\xC3\x91" "and\xC3\xBA", "Oso", "alvarez",
                         "N\xC3\xBA\xC3\xB1" "ez", "nube", "Ubeda", "\xC3\x9C" "bach", "1 Norte"};
  for (int i = 0; i < 10; ++i) fx.Cliente("C" + std::to_string(i), names[i]);
  auto w = Loaded("SELECT RAZON_SOCIAL, CODIGO FROM LK_CLIENTES");
  // Only one click is made and its direction is not asserted. The result is reversed when
  // descending, so the test checks only the collation: digits first, then each accented form
  // beside its base letter.
  w->ListView1_ColumnClick(1);
  const std::vector<std::string> ascending = {
      "1 Norte", "alvarez", "\xC3\x81lvarez", "nube", "N\xC3\xBA\xC3\xB1" "ez", "\xC3\x91" "and\xC3\xBA", "Oso",
      "\xC3\x9C" "bach", "Ubeda", "Z\xC3\xBA\xC3\xB1iga"};
  std::vector<std::string> got = Texts(*w);
  if (w->Order() == Lib_FrmCons3::SortOrder::kDescending) std::reverse(got.begin(), got.end());
  EXPECT_EQ(got, ascending);
}

// ---- Focus and the keys of the search boxes ----

TEST(SearchBoxes, TheFocusedBoxIsCyanAndNavigationKeysMoveToTheList) {
  LookupFixture fx;
  fx.Cliente("A1", "UNO");
  fx.Cliente("A2", "DOS");
  auto w = Loaded(kClientes);
  // Focusing a box paints it 0xFFFF00. Red reads as 0 and blue as 255, so the value keeps blue in
  // the high byte and red in the low, and this colour is cyan.
  w->SetFocus(1);
  EXPECT_EQ(w->Boxes()[1].background, 0xFFFF00);
  EXPECT_EQ(colour::Red(w->Boxes()[1].background), 0);
  EXPECT_EQ(colour::Blue(w->Boxes()[1].background), 255);
  w->SetFocus(0);
  // Leaving a box restores white.
  EXPECT_EQ(w->Boxes()[1].background, 0xFFFFFF);
  EXPECT_EQ(w->IndiceBusqueda(), 0);
  for (int k : {key::kDown, key::kUp, key::kPageDown, key::kPageUp}) {
    w->SetFocus(1);
    w->CmbSearch_KeyDown(1, k, 0);
    EXPECT_EQ(w->Focus(), Lib_FrmCons3::kFocusList) << k;
    EXPECT_EQ(w->SelectedLine(), 1) << k;
    EXPECT_EQ(w->IndiceBusqueda(), 1) << k;
  }
  // The bool from Form_KeyDown says whether the key was handled. F12 is handled only for an
  // articles query, and F5 is not handled at form level.
  EXPECT_FALSE(w->Form_KeyDown(key::kF12, 0));  // not an articles query
  EXPECT_FALSE(w->Form_KeyDown(key::kF5, 0));
}

// ---- The keys of the list ----

struct KeyCase {
  const char* name;
  int key, shift;
  const char* typed;
  // The defaults describe "nothing changes": the text stays in box 2, focus stays on the list,
  // quantity 2.00, unticked, shown. Each case overrides only what its key alters.
  bool checkBoxes = false, cantidades = true;
  const char* boxBefore = "ab";
  const char* boxAfter = "ab";
  int focusAfter = Lib_FrmCons3::kFocusList;
  const char* cellAfter = "2.00";  // the quantity of line 1
  bool checkedAfter = false;
  bool hidden = false;
};

// Printable keys append to the box last searched (box 2) and move focus there. A keypad digit is
// taken from its key code even when nothing was typed. Backspace removes a whole accented
// character. Enter hides the window. Insert adds one and ticks ("2.00" becomes "3.0"), and Delete
// subtracts one. The modified, function, Windows and menu keys change nothing.
TEST(ListKeys, FollowTheKeyTable) {
  const KeyCase cases[] = {
      {.name = "a letter", .key = 'A', .shift = 0, .typed = "a", .boxAfter = "aba", .focusAfter = 2},
      {.name = "a digit", .key = '7', .shift = 0, .typed = "7", .boxAfter = "ab7", .focusAfter = 2},
      {.name = "keypad digit", .key = 97, .shift = 0, .typed = "1", .boxAfter = "ab1", .focusAfter = 2},
      {.name = "keypad digit, nothing typed", .key = 97, .shift = 0, .typed = "", .boxAfter = "ab1", .focusAfter = 2},
      {.name = "a period", .key = 190, .shift = 0, .typed = ".", .boxAfter = "ab.", .focusAfter = 2},
      {.name = "n with tilde", .key = 192, .shift = 0, .typed = "\xC3\xB1", .boxAfter = "ab\xC3\xB1", .focusAfter = 2},
      {.name = "backspace", .key = key::kBack, .shift = 0, .typed = "\b", .boxAfter = "a", .focusAfter = 2},
      {.name = "backspace on an accent", .key = key::kBack, .shift = 0, .typed = "", .boxBefore = "a\xC3\xA9",
       .boxAfter = "a", .focusAfter = 2},
      {.name = "F5", .key = key::kF5, .shift = 0, .typed = ""},
      {.name = "F1", .key = key::kF1, .shift = 0, .typed = ""},
      {.name = "Windows key", .key = 91, .shift = 0, .typed = ""},
      {.name = "menu key", .key = 93, .shift = 0, .typed = ""},
      {.name = "space without ticks", .key = key::kSpace, .shift = 0, .typed = " ", .boxAfter = "ab ", .focusAfter = 2},
      {.name = "space with ticks", .key = key::kSpace, .shift = 0, .typed = " ", .checkBoxes = true},
      {.name = "enter", .key = key::kReturn, .shift = 0, .typed = "\r", .hidden = true},
      {.name = "insert", .key = key::kInsert, .shift = 0, .typed = "", .cellAfter = "3.0", .checkedAfter = true},
      {.name = "insert without quantities", .key = key::kInsert, .shift = 0, .typed = "", .cantidades = false},
      {.name = "ctrl+insert", .key = key::kInsert, .shift = key::kCtrlMask, .typed = ""},
      {.name = "delete", .key = key::kDelete, .shift = 0, .typed = "", .cellAfter = "1.0"},
      {.name = "shift+delete", .key = key::kDelete, .shift = key::kShiftMask, .typed = ""},
  };
  for (const KeyCase& c : cases) {
    LookupFixture fx;
    fx.f.RunVelk("INSERT INTO LK_PEDIDO VALUES ('A1','Tornillo','2.00'), ('A2','Tuerca','1.0');");
    // The third column, headed [**Cantidad**], is the quantity that Insert and Delete change.
    auto w = Loaded("SELECT IDARTICULO,DESCRIPCION,[**Cantidad**] FROM LK_PEDIDO ORDER BY IDARTICULO",
                    [&](Lib_FrmCons3& l) {
                      l.CheckBoxes = c.checkBoxes;
                      l.UsaCantidades = c.cantidades;
                    });
    // Text goes into box 2, and focus enters it and then moves to the list, so box 2 becomes the
    // target for keys typed in the list.
    w->SetBoxText(2, c.boxBefore);
    w->SetFocus(2);
    w->SetFocus(Lib_FrmCons3::kFocusList);
    w->ListView1_KeyDown(c.key, c.shift, c.typed);
    EXPECT_EQ(w->Boxes()[2].text, c.boxAfter) << c.name;
    EXPECT_EQ(w->Focus(), c.focusAfter) << c.name;
    EXPECT_EQ(w->Lines()[0].cells[2], c.cellAfter) << c.name;
    EXPECT_EQ(w->Lines()[0].checked, c.checkedAfter) << c.name;
    EXPECT_EQ(w->Hidden(), c.hidden) << c.name;
    EXPECT_TRUE(fx.Messages().empty()) << c.name;
  }
}

TEST(Quantities, InsertDeleteAndEntryWriteWithAPeriod) {
  struct Case {
    const char* name;
    const char* cell;
    bool checked;
    int key, shift;
    std::optional<std::string> answer;  // the prompt's reply; nullopt: cancelled
    const char* cellAfter;
    bool checkedAfter;
  };
  // Insert on 0.25 gives 1.25, shown with one decimal as "1.3". Delete stops at "0.00" and
  // unticks, but keeps the tick while the quantity stays positive. A prompted entry is written
  // with two decimals and a period ("7.5" becomes "7.50"). A zero or negative entry gives "0.00"
  // and unticks, and a blank or cancelled entry leaves the cell unchanged.
  const Case cases[] = {
      {"insert on 2.00", "2.00", false, key::kInsert, 0, std::nullopt, "3.0", true},
      {"insert on 0.25", "0.25", false, key::kInsert, 0, std::nullopt, "1.3", true},
      {"delete to zero", "1.0", true, key::kDelete, 0, std::nullopt, "0.00", false},
      {"delete below zero", "0.00", true, key::kDelete, 0, std::nullopt, "0.00", false},
      {"delete keeps a positive quantity", "2.5", true, key::kDelete, 0, std::nullopt, "1.5", true},
      {"entry", "2.00", false, key::kInsert, key::kShiftMask, "4", "4.00", true},
      {"entry with decimals", "2.00", false, key::kInsert, key::kShiftMask, "7.5", "7.50", true},
      {"entry cancelled", "2.00", true, key::kInsert, key::kShiftMask, std::nullopt, "2.00", true},
      {"entry empty", "2.00", false, key::kInsert, key::kShiftMask, "  ", "2.00", false},
      {"entry zero", "2.00", true, key::kInsert, key::kShiftMask, "0", "0.00", false},
      {"entry negative", "2.00", true, key::kInsert, key::kShiftMask, "-3", "0.00", false},
  };
  for (const Case& c : cases) {
    LookupFixture fx;
    fx.f.RunVelk("INSERT INTO LK_PEDIDO VALUES ('A1','Tornillo'," + LookupFixture::Q(c.cell) + ");");
    auto w = Loaded("SELECT IDARTICULO,DESCRIPCION,[**Cantidad**] FROM LK_PEDIDO", [](Lib_FrmCons3& l) {
      l.UsaCantidades = true;
      l.CheckBoxes = true;
    });
    // Sets the line's starting tick, so each case can show whether the key changes it.
    w->ListView1_ItemCheck(1, c.checked);
    // With no queued reply, the scripted prompt behaves as cancelled.
    if (c.answer) fx.Ui().QueueInput(*c.answer);
    w->ListView1_KeyDown(c.key, c.shift, "");
    EXPECT_EQ(w->Lines()[0].cells[2], c.cellAfter) << c.name;
    EXPECT_EQ(w->Lines()[0].checked, c.checkedAfter) << c.name;
    const auto prompts = fx.Ui().CallsOf(ScriptedUi::CallKind::kInputBox);
    // Only Shift+Insert opens the prompt, and its default text is the current cell.
    if (c.shift == key::kShiftMask) {
      ASSERT_EQ(prompts.size(), 1u) << c.name;
      EXPECT_EQ(prompts[0].text, "Ingrese la Cantidad del Articulo...");
      EXPECT_EQ(prompts[0].title, "Carga de Datos");
      EXPECT_EQ(prompts[0].defaultText, c.cell);
    } else {
      EXPECT_TRUE(prompts.empty()) << c.name;
    }
  }
}

TEST(Quantities, AQueryWithoutTheQuantityColumnReportsTheKey) {
  LookupFixture fx;
  fx.Cliente("A1", "UNO");
  auto w = Loaded(kClientes, [](Lib_FrmCons3& l) { l.UsaCantidades = true; });
  // With UsaCantidades on and no quantity column, Insert reports one message that names
  // ListView1_KeyDown and leaves the cells untouched.
  w->ListView1_KeyDown(key::kInsert, 0);
  const auto msgs = fx.Messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_NE(msgs[0].text.find("ListView1_KeyDown"), std::string::npos) << msgs[0].text;
  EXPECT_EQ(w->Lines()[0].cells, (std::vector<std::string>{"A1", "UNO"}));
}

// ---- The shortage report ----

TEST(ShortageReport, F12AsksAndWritesTheShortageRow) {
  for (int answer : {answer::kYes, answer::kNo}) {
    LookupFixture fx;
    // A fixed clock makes the stored FechaHora predictable.
    test::ClockScope clock(Date::FromParts(2005, 10, 7, 14, 3, 22));
    // Apostrophes in the code, the description and the user check that the stored row keeps them
    // intact.
    fx.Articulo("A'1", "Tornillo O'Brien");
    SharedSource().gUsuario = "O'Hara";
    auto w = Loaded("SELECT IDARTICULO, DESCRIPCION FROM STK_MA_ARTICULOS");
    fx.Ui().QueueMsgBox(answer);
    // F12 on an STK_MA_ARTICULOS query is handled and asks for confirmation.
    EXPECT_TRUE(w->Form_KeyDown(key::kF12, 0));
    const auto msgs = fx.Messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].text, "Desea informar el articulo A'1 Tornillo O'Brien\r\ncomo un faltante de stock?");
    EXPECT_EQ(msgs[0].title, "Atenci\xC3\xB3n!");
    EXPECT_EQ(msgs[0].style, 36);
    if (answer == answer::kYes) {
      // The code "A'1" is stored right-aligned in 25 characters: 22 spaces plus its 3 characters.
      EXPECT_EQ(fx.f.Velk1("SELECT FechaHora || '|' || IdArticulo || '|' || Descripcion || '|' || Usuario "
                           "FROM V_MV_FALTANTES"),
                "2005-10-07 14:03:22|" + std::string(22, ' ') + "A'1|Tornillo O'Brien|O'Hara");
    } else {
      EXPECT_EQ(fx.f.Velk1("SELECT COUNT(*) FROM V_MV_FALTANTES"), "0");
    }
  }
}

// A DATETIME column holds the moment as a date the engine understands, read back whole,
// on a day that would swap with its month (7 October, not 10 July).
TEST(ShortageReport, ADateTimeColumnGetsTheMomentAsADate) {
  LookupFixture fx;
  // Recreates the table with a typed DATETIME column in place of the text column used above.
  fx.f.RunVelk("DROP TABLE V_MV_FALTANTES; CREATE TABLE V_MV_FALTANTES (FechaHora DATETIME, IdArticulo VARCHAR(25), "
               "Descripcion VARCHAR(100), Usuario VARCHAR(50))");
  test::ClockScope clock(Date::FromParts(2005, 10, 7, 14, 3, 22));
  fx.Articulo("A1", "Tornillo");
  auto w = Loaded("SELECT IDARTICULO, DESCRIPCION FROM STK_MA_ARTICULOS");
  fx.Ui().QueueMsgBox(answer::kYes);
  EXPECT_TRUE(w->Form_KeyDown(key::kF12, 0));
  // strftime reads day 07 and month 10, so the day and month were not swapped on writing.
  EXPECT_EQ(fx.f.Velk1("SELECT strftime('%d %m %Y %H:%M:%S', FechaHora) FROM V_MV_FALTANTES"), "07 10 2005 14:03:22");
  std::string sql = "SELECT FechaHora FROM V_MV_FALTANTES";
  ado::Recordset rs;
  // Reading the row back through a recordset gives the same whole moment, seconds included.
  SharedSource().AbrirRecordset(sql, rs);
  ASSERT_FALSE(rs.Eof());
  EXPECT_EQ(rs.Fields("FechaHora").Value(), Variant(Date::FromParts(2005, 10, 7, 14, 3, 22)));
}

TEST(ShortageReport, F12WithoutASelectedLineDoesNothing) {
  LookupFixture fx;
  auto w = Loaded("SELECT IDARTICULO, DESCRIPCION FROM STK_MA_ARTICULOS");
  // With no rows there is no selected line. F12 is still reported as handled, but nothing is asked
  // and no row is written.
  EXPECT_TRUE(w->Form_KeyDown(key::kF12, 0));
  EXPECT_TRUE(fx.Messages().empty());
  EXPECT_EQ(fx.f.Velk1("SELECT COUNT(*) FROM V_MV_FALTANTES"), "0");
}

// ---- Confirmation ----

struct ConfirmCase {
  const char* name;
  bool checkBoxes;
  std::vector<std::string> cmps;  // empty: no collection
  const char* campo;
  std::vector<int> ticks;         // lines ticked
  int selected;                   // the line clicked before, 0 none
  // The action that confirms the window: Aceptar, a double-click, or Enter in the list.
  std::function<void(Lib_FrmCons3&)> confirm;
  std::vector<std::string> valores;
  Variant valor;
  const char* campoAfter;
};

TEST(Confirm, TakesTheSelectedLineOrEveryTickedOne) {
  auto aceptar = [](Lib_FrmCons3& w) { w.CmdAceptar_Click(); };
  const ConfirmCase cases[] = {
      {"returned fields and CampoDevuelto", false, {"CODIGO", "RAZON_SOCIAL"}, "CODIGO", {}, 1, aceptar,
       {"A12", "GARCIA SA"}, Variant("A12"), "CODIGO"},
      {"the last returned field", false, {"CODIGO", "RAZON_SOCIAL"}, "", {}, 1, aceptar,
       {"A12", "GARCIA SA"}, Variant("GARCIA SA"), ""},
      {"a heading that matches no column", false, {"RAZON_SOCIAL", "NADA"}, "NADA", {}, 1, aceptar,
       {"GARCIA SA", ""}, Variant("GARCIA SA"), "NADA"},
      {"no collection", false, {}, " codigo ", {}, 2, aceptar, {}, Variant("B07"), " codigo "},
      {"double click", false, {"CODIGO"}, "", {}, 2, [](Lib_FrmCons3& w) { w.ListView1_DblClick(); },
       {"B07"}, Variant("B07"), ""},
      {"enter in the list", false, {"CODIGO"}, "", {}, 2,
       [](Lib_FrmCons3& w) { w.ListView1_KeyDown(key::kReturn, 0); }, {"B07"}, Variant("B07"), ""},
      {"ticks: first column by default", true, {}, "", {2, 5}, 1, aceptar, {"B07", "E05"}, Variant("antes"),
       "CODIGO"},
      {"ticks: the named column", true, {}, "RAZON_SOCIAL", {4}, 0, aceptar, {"DELTA"}, Variant("antes"),
       "RAZON_SOCIAL"},
      {"ticks: a column that does not exist", true, {}, "NADA", {1, 3}, 0, aceptar, {"", ""}, Variant("antes"),
       "NADA"},
  };
  for (const ConfirmCase& c : cases) {
    LookupFixture fx;
    fx.Cliente("A12", "GARCIA SA");
    fx.Cliente("B07", "PEREZ");
    fx.Cliente("C01", "CHARLIE");
    fx.Cliente("D02", "DELTA");
    fx.Cliente("E05", "ECO");
    auto w = Loaded("SELECT CODIGO, RAZON_SOCIAL FROM LK_CLIENTES ORDER BY CODIGO", [&](Lib_FrmCons3& l) {
      l.CheckBoxes = c.checkBoxes;
      l.CampoDevuelto = c.campo;
      l.ValorDevuelto = Variant("antes");
      if (!c.cmps.empty()) {
        // The headings to return are added to a new collection as Variants.
        l.CmpsDevueltos = NuevaColeccion();
        for (const std::string& h : c.cmps) l.CmpsDevueltos->push_back(Variant(h));
      }
    });
    for (int t : c.ticks) w->ListView1_ItemCheck(t, true);
    if (c.selected) w->ListView1_ItemClick(c.selected);
    c.confirm(*w);
    EXPECT_TRUE(w->Hidden()) << c.name;
    ASSERT_NE(w->Valores, nullptr) << c.name;
    std::vector<std::string> got;
    for (const Variant& v : *w->Valores) got.push_back(v.ToText());
    EXPECT_EQ(got, c.valores) << c.name;
    EXPECT_EQ(w->ValorDevuelto, c.valor) << c.name;
    EXPECT_EQ(w->CampoDevuelto, c.campoAfter) << c.name;
    EXPECT_TRUE(fx.Messages().empty()) << c.name;
  }
}

TEST(Confirm, AnEmptyListHidesWithNothingSet) {
  LookupFixture fx;
  auto w = Loaded(kClientes, [](Lib_FrmCons3& l) {
    l.ValorDevuelto = Variant("antes");
    l.CmpsDevueltos = NuevaColeccion();
    l.CmpsDevueltos->push_back(Variant("CODIGO"));
  });
  // An empty list still hides the window. ValorDevuelto is untouched, and Valores is an empty
  // collection rather than null.
  w->CmdAceptar_Click();
  EXPECT_TRUE(w->Hidden());
  EXPECT_EQ(w->ValorDevuelto, Variant("antes"));
  ASSERT_NE(w->Valores, nullptr);
  EXPECT_TRUE(w->Valores->empty());
}

TEST(Confirm, CancelAndTheCloseBoxReleaseTheResults) {
  for (bool closeBox : {false, true}) {
    LookupFixture fx;
    fx.Cliente("A12", "GARCIA SA");
    auto w = Loaded(kClientes, [](Lib_FrmCons3& l) {
      l.CheckBoxes = true;
      l.ValorDevuelto = Variant("antes");
      l.CmpsDevueltos = NuevaColeccion();
    });
    w->ListView1_ItemCheck(1, true);
    // Cancel and the close box behave alike: Valores and CmpsDevueltos become null and
    // ValorDevuelto becomes "" even with a line ticked, while Cantidades remains set.
    if (closeBox) {
      w->Form_QueryClose();
    } else {
      w->CmdCancelar_Click();
    }
    EXPECT_TRUE(w->Hidden());
    EXPECT_EQ(w->Valores, nullptr);
    EXPECT_EQ(w->CmpsDevueltos, nullptr);
    EXPECT_EQ(w->ValorDevuelto, Variant(""));
    ASSERT_NE(w->Cantidades, nullptr);
  }
}

TEST(Confirm, LineTextsCannotBeEditedInPlaceAndTheMenuChangesNothing) {
  LookupFixture fx;
  fx.Cliente("A12", "GARCIA SA");
  auto w = Loaded(kClientes);
  bool cancel = false;
  // Both label-edit events set cancel, so line texts cannot be changed in place.
  w->ListView1_BeforeLabelEdit(cancel);
  EXPECT_TRUE(cancel);
  cancel = false;
  w->ListView1_AfterLabelEdit(cancel);
  EXPECT_TRUE(cancel);
  // The menu item neither hides the window nor fills Valores.
  w->MNU_Llena_Click();
  EXPECT_FALSE(w->Hidden());
  EXPECT_TRUE(w->Valores->empty());
}

}  // namespace
}  // namespace vz
