// The tree lookup window (Lib_FrmCons3Tree) driven as its view would drive it, on a real
// VELK file: the tree's shape, ticking, both searches, confirming, cancelling, a new
// search and the failures the window reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "lookup/lib_frm_cons3_tree.h"
#include "lookup/lookup_window.h"
#include "support/fixtures.h"
#include "support/velk_fixture.h"

namespace vz {
namespace {

using Kind = ScriptedUi::CallKind;

// The three fixed tables and a free table ARBOL the trees are built from.
constexpr const char* kSchema = R"SQL(
CREATE TABLE ARBOL (CODIGO VARCHAR(10), Descripcion VARCHAR(60));
CREATE TABLE TA_CCOSTO (CODIGO VARCHAR(10), Descripcion VARCHAR(60));
CREATE TABLE MA_POSICIONES (IDPOSICION VARCHAR(10), Descripcion VARCHAR(60));
CREATE TABLE FAMILIAS (IDFAMILIA VARCHAR(10), Descripcion VARCHAR(60));
CREATE VIEW V_TA_FAMILIAS AS SELECT * FROM FAMILIAS;
)SQL";

// The default tree query; rows come back ordered by code, and that order is the order in which
// nodes are added.
constexpr const char* kArbol = "SELECT CODIGO, Descripcion FROM ARBOL ORDER BY CODIGO";

// Quotes a value as an SQL string literal by doubling each apostrophe, e.g. O'Higgins becomes
// 'O''Higgins'.
std::string Q(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

class TreeWindow : public ::testing::Test {
 protected:
  TreeWindow() {
    f.StartUp(false);
    f.RunVelk(kSchema);
  }

  // Rows of ARBOL, in the order given (the query orders them by code).
  void Rows(const std::vector<std::pair<std::string, std::string>>& rows, const std::string& table = "ARBOL") {
    // Builds one INSERT per row and runs them all in a single `RunVelk` call. Codes and
    // descriptions go through `Q`, so apostrophes are stored as typed.
    std::string sql;
    for (const auto& [code, desc] : rows) {
      sql += "INSERT INTO " + table + " VALUES (" + Q(code) + "," + Q(desc) + ");";
    }
    f.RunVelk(sql);
  }
  void Codes(const std::vector<std::string>& codes) {
    std::vector<std::pair<std::string, std::string>> rows;
    // Each code gets the description "D" followed by the code, e.g. "12" gets "D12".
    for (const std::string& c : codes) rows.emplace_back(c, "D" + c);
    Rows(rows);
  }

  // The three inputs are set before `Form_Load`, which runs `sql` and builds the tree. It is
  // called directly, as the view would call it.
  std::unique_ptr<Lib_FrmCons3Tree> Load(const std::string& sql = kArbol, const std::string& campo = "",
                                         bool checks = false) {
    auto w = std::make_unique<Lib_FrmCons3Tree>();
    w->SQL = sql;
    w->CampoDevuelto = campo;
    w->CheckBoxes = checks;
    w->Form_Load();
    return w;
  }

  // Only the message boxes recorded by the scripted UI count; each report of a failure shows up
  // here.
  std::vector<ScriptedUi::Call> Messages() { return f.Ui().CallsOf(Kind::kMsgBox); }

  test::VelkFixture f;
};

// The tree as keys: "A(A1(A10) A2)".
std::string Shape(const Lib_FrmCons3Tree& w, int index) {
  // Prints a node's key, then its children in parentheses separated by blanks, recursing through
  // the child indices into `Nodes()`.
  const TreeNode& n = w.Nodes()[static_cast<std::size_t>(index)];
  std::string out = n.key;
  if (n.children.empty()) return out;
  out += "(";
  for (std::size_t i = 0; i < n.children.size(); ++i) {
    if (i) out += " ";
    out += Shape(w, n.children[i]);
  }
  return out + ")";
}
// Starts from every node without a parent; after a load the root "A" is the only such node.
std::string Shape(const Lib_FrmCons3Tree& w) {
  std::string out;
  for (std::size_t i = 0; i < w.Nodes().size(); ++i) {
    if (w.Nodes()[i].parent >= 0) continue;
    if (!out.empty()) out += " ";
    out += Shape(w, static_cast<int>(i));
  }
  return out;
}

// The keys of the ticked nodes, in the order they were added.
std::vector<std::string> Ticked(const Lib_FrmCons3Tree& w) {
  // Walks `Nodes()` in index order, which is the order in which the tree added the nodes.
  std::vector<std::string> out;
  for (const TreeNode& n : w.Nodes()) {
    if (n.checked) out.push_back(n.key);
  }
  return out;
}

std::string SelectedKey(const Lib_FrmCons3Tree& w) {
  // A selected index of -1 means no node is selected.
  return w.SelectedNode() < 0 ? "(none)" : w.Nodes()[static_cast<std::size_t>(w.SelectedNode())].key;
}

std::vector<std::string> Texts(const ColeccionRef& c) {
  std::vector<std::string> out;
  // A null collection reads as no values; cancelling sets `Valores` to null.
  if (c) {
    for (const Variant& v : *c) out.push_back(v.ToText());
  }
  return out;
}

// ---- Building ----

struct ShapeCase {
  const char* name;
  std::vector<std::string> codes;
  const char* shape;
};

class TreeShape : public TreeWindow, public ::testing::WithParamInterface<ShapeCase> {};

// Keys are "A" followed by the code. Each node goes under the nearest earlier node with a shorter
// code, so nesting follows code length rather than the code's characters.
TEST_P(TreeShape, NestsByKeyLength) {
  Codes(GetParam().codes);
  auto w = Load();
  EXPECT_EQ(Shape(*w), GetParam().shape);
  EXPECT_TRUE(Messages().empty());
  // Loading selects nothing; -1 stays until a search or a `SelectNode` call.
  EXPECT_EQ(w->SelectedNode(), -1);
}

// In SkippedLevel, 100 goes under 1 although no 10 exists. The next row, 11, is shorter than 100,
// so it goes back under 1. In BackToTop, 2 returns to the root from five levels down.
INSTANTIATE_TEST_SUITE_P(
    Cases, TreeShape,
    ::testing::Values(ShapeCase{"NoRows", {}, "A"},
                      ShapeCase{"Mixed", {"1", "10", "101", "11", "2"}, "A(A1(A10(A101) A11) A2)"},
                      ShapeCase{"UpAndOver", {"01", "0101", "02"}, "A(A01(A0101) A02)"},
                      ShapeCase{"SkippedLevel", {"1", "100", "11", "2"}, "A(A1(A100 A11) A2)"},
                      ShapeCase{"FiveLevels",
                                {"1", "12", "123", "1234", "12345", "2"},
                                "A(A1(A12(A123(A1234(A12345)))) A2)"},
                      ShapeCase{"BackToTop", {"1", "12", "123", "1234", "12345", "2", "21"},
                                "A(A1(A12(A123(A1234(A12345)))) A2(A21))"}),
    [](const ::testing::TestParamInfo<ShapeCase>& i) { return std::string(i.param.name); });

TEST_F(TreeWindow, NodesKeepCodeDescriptionAndText) {
  Rows({{"01", "Tornillos"}, {"0101", "Tornillo largo"}});
  auto w = Load();
  // The root plus one node per row. Here 0101 is longer than 01, so it becomes 01's child (parent
  // index 1).
  ASSERT_EQ(w->Nodes().size(), 3u);
  const TreeNode& root = w->Nodes()[0];
  EXPECT_EQ(root.key, "A");
  EXPECT_EQ(root.text, "Consulta...");
  EXPECT_TRUE(root.expanded);
  EXPECT_EQ(w->Nodes()[1].text, "01 - Tornillos");
  EXPECT_EQ(w->Nodes()[2].text, "0101 - Tornillo largo");
  EXPECT_EQ(w->Nodes()[2].parent, 1);
  EXPECT_FALSE(w->Nodes()[1].expanded);
  EXPECT_EQ(w->LineStyle(), 1);
  EXPECT_EQ(w->Style(), 7);
  EXPECT_FALSE(w->ShowsCheckBoxes());
  ASSERT_TRUE(w->Valores);
  EXPECT_TRUE(w->Valores->empty());
  // After loading, SQLBase holds the query the window was given.
  EXPECT_EQ(w->SQLBase(), kArbol);
}

// The integer codes 5 and 57 become text keys. 57 is longer than 5, so it nests under it. The NULL
// description leaves an empty part after " - ".
TEST_F(TreeWindow, NullsReadAsEmptyAndNumbersAsText) {
  f.RunVelk("CREATE TABLE NUM (C INTEGER, D VARCHAR(10)); INSERT INTO NUM VALUES (5, NULL), (57, 'x');");
  auto w = Load("SELECT C, D FROM NUM ORDER BY C");
  EXPECT_EQ(Shape(*w), "A(A5(A57))");
  EXPECT_EQ(w->Nodes()[1].text, "5 - ");
  EXPECT_EQ(w->Nodes()[2].text, "57 - x");
}

TEST_F(TreeWindow, QueryThatFailsLeavesTheRootAloneAndIsReportedOnce) {
  // The table does not exist: the query fails, one message reports it, and the tree keeps only its
  // root.
  auto w = Load("SELECT CODIGO, Descripcion FROM NO_EXISTE ORDER BY CODIGO");
  EXPECT_EQ(Shape(*w), "A");
  EXPECT_EQ(Messages().size(), 1u);
}

// The demo's tree tables: every row becomes a node under the node of its code's prefix.
TEST_F(TreeWindow, DemoTablesNestByTheirCodes) {
  // The fixture's versions of these objects are dropped so the demo script can create its own.
  f.RunVelk("DROP TABLE TA_CCOSTO; DROP TABLE MA_POSICIONES; DROP VIEW V_TA_FAMILIAS;");
  f.RunVelk(test::ReadFile(std::string(VZ_SOURCE_DIR) + "/demo/velk_tree_data.sql"));
  struct Demo {
    const char* sql;
    int depth;
  };
  for (const Demo& d : {Demo{"SELECT CODIGO, Descripcion FROM TA_CCOSTO ORDER BY CODIGO", 5},
                        Demo{"SELECT IDPOSICION, Descripcion FROM MA_POSICIONES ORDER BY IDPOSICION", 4},
                        Demo{"SELECT IDFAMILIA, Descripcion FROM V_TA_FAMILIAS ORDER BY IDFAMILIA", 4}}) {
    auto w = Load(d.sql);
    // Each demo table must give a real tree, not just a handful of nodes.
    EXPECT_GT(w->Nodes().size(), 80u) << d.sql;
    int deepest = 0;
    bool apostrophe = false;
    for (std::size_t i = 1; i < w->Nodes().size(); ++i) {
      const TreeNode& n = w->Nodes()[i];
      const TreeNode& parent = w->Nodes()[static_cast<std::size_t>(n.parent)];
      // Every node's code must start with its parent's code, so nesting by length matches the
      // codes' prefixes in the demo data.
      EXPECT_EQ(n.code.rfind(parent.code, 0), 0u) << n.code;
      int depth = 0;
      // Counts the ancestors up to and including the root, so a node directly under the root has
      // depth 1.
      for (int p = n.parent; p >= 0; p = w->Nodes()[static_cast<std::size_t>(p)].parent) ++depth;
      deepest = std::max(deepest, depth);
      apostrophe = apostrophe || n.description.find('\'') != std::string::npos;
    }
    EXPECT_EQ(deepest, d.depth) << d.sql;
    // Only the TA_CCOSTO query (depth 5) must include a description with an apostrophe; such a
    // description must not break building.
    if (d.depth == 5) {
      EXPECT_TRUE(apostrophe);
    }
  }
  EXPECT_TRUE(Messages().empty());
}

// ---- Duplicate and empty codes ----

struct ClashCase {
  // `answers` are queued as the user's replies to the reports, one per message box. `reports` is
  // how many boxes must appear.
  const char* name;
  std::vector<std::string> codes;
  std::vector<int> answers;
  const char* shape;
  std::size_t reports;
};

class TreeClash : public TreeWindow, public ::testing::WithParamInterface<ClashCase> {};

TEST_P(TreeClash, IsReportedAndAnsweredPerRow) {
  Codes(GetParam().codes);
  // Queued before `Load`, because `Form_Load` builds the tree and asks its questions while
  // running.
  for (int a : GetParam().answers) f.Ui().QueueMsgBox(a);
  auto w = Load();
  EXPECT_EQ(Shape(*w), GetParam().shape);
  const auto msgs = Messages();
  ASSERT_EQ(msgs.size(), GetParam().reports);
  for (const auto& m : msgs) {
    // Every report must name 35602 and the building routine ArmarTreeVAutomatico.
    EXPECT_NE(m.text.find("35602"), std::string::npos) << m.text;
    EXPECT_NE(m.text.find("ArmarTreeVAutomatico"), std::string::npos) << m.text;
  }
}

// As the case names show, 5 skips the clashing row and 4 tries it again: the retry clashes again,
// so a second box appears, answered with 5. Both 3 and 2 stop building, so the rows after the
// clash never appear. An empty code gives the key "A", which clashes with the root's.
INSTANTIATE_TEST_SUITE_P(
    Cases, TreeClash,
    ::testing::Values(ClashCase{"DuplicateIgnored", {"01", "01", "02"}, {5}, "A(A01 A02)", 1},
                      ClashCase{"DuplicateRetriedThenIgnored", {"01", "01", "02"}, {4, 5}, "A(A01 A02)", 2},
                      ClashCase{"DuplicateAbandoned", {"01", "01", "02"}, {3}, "A(A01)", 1},
                      ClashCase{"DuplicateCancelled", {"01", "0101", "0101", "02"}, {2}, "A(A01(A0101))", 1},
                      ClashCase{"EmptyCodeIgnored", {"", "01"}, {5}, "A(A01)", 1},
                      ClashCase{"EmptyCodeAbandoned", {"", "01"}, {3}, "A", 1}),
    [](const ::testing::TestParamInfo<ClashCase>& i) { return std::string(i.param.name); });

// A NULL code also gives the key "A". Ignoring the clash keeps only row 7.
TEST_F(TreeWindow, NullCodeClashesWithTheRootLikeAnEmptyOne) {
  f.RunVelk("INSERT INTO ARBOL VALUES (NULL, 'nada'), ('7', 'siete');");
  f.Ui().QueueMsgBox(5);
  auto w = Load();
  EXPECT_EQ(Shape(*w), "A(A7)");
  EXPECT_EQ(Messages().size(), 1u);
}

// ---- Ticking ----

struct TickCase {
  const char* name;
  // Nodes ticked one by one before the call under test, in this order.
  std::vector<std::string> before;  // ticked before
  const char* node;
  bool checked;
  std::vector<std::string> after;
};

class TreeTick : public TreeWindow, public ::testing::WithParamInterface<TickCase> {};

TEST_P(TreeTick, ReachesThreeLevelsDown) {
  // A1 has five levels below it; A12 a sibling branch A13.
  Codes({"1", "12", "123", "1234", "12345", "123456", "13", "131", "2"});
  // Loaded with CheckBoxes true, so the window shows check boxes.
  auto w = Load(kArbol, "", true);
  EXPECT_TRUE(w->ShowsCheckBoxes());
  for (const std::string& k : GetParam().before) w->SetChecked(w->FindKey(k), true);
  w->SetChecked(w->FindKey(GetParam().node), GetParam().checked);
  EXPECT_EQ(Ticked(*w), GetParam().after);
}

// A tick spreads to the node and three levels below it. From A1 it reaches A1234 and A131 but not
// A12345. From the root it reaches A123.
INSTANTIATE_TEST_SUITE_P(
    Cases, TreeTick,
    ::testing::Values(
        TickCase{"TickFromTheTop", {}, "A1", true, {"A1", "A12", "A123", "A1234", "A13", "A131"}},
        TickCase{"TickInTheMiddle", {}, "A12", true, {"A12", "A123", "A1234", "A12345"}},
        TickCase{"TickTheRoot", {}, "A", true, {"A", "A1", "A12", "A123", "A13", "A131", "A2"}},
        TickCase{"TickALeaf", {}, "A123456", true, {"A123456"}},
        TickCase{"UntickKeepsDeeperAndAncestors",
                 {"A123456", "A12345", "A"},
                 "A12",
                 false,
                 {"A", "A1", "A123456", "A13", "A131", "A2"}}),
    [](const ::testing::TestParamInfo<TickCase>& i) { return std::string(i.param.name); });

TEST_F(TreeWindow, UntickingReachesThreeLevelsDownToo) {
  Codes({"1", "12", "123", "1234", "12345"});
  auto w = Load(kArbol, "", true);
  // A12 plus three levels below it.
  w->SetChecked(w->FindKey("A12"), true);  // A12 .. A12345
  EXPECT_EQ(Ticked(*w), (std::vector<std::string>{"A12", "A123", "A1234", "A12345"}));
  // An untick also spreads three levels: A1, A12, A123 and A1234 are cleared.
  w->SetChecked(w->FindKey("A1"), false);  // A1 .. A1234 cleared, A12345 four levels down stays
  EXPECT_EQ(Ticked(*w), (std::vector<std::string>{"A12345"}));
}

// ---- Incremental search ----

struct FindCase {
  const char* name;
  const char* typed;
  const char* selected;
};

class TreeFind : public TreeWindow, public ::testing::WithParamInterface<FindCase> {};

// Selecting A02 first lets the cases where nothing matches show that the earlier selection is
// kept.
TEST_P(TreeFind, SelectsTheFirstNodeInTheOrderAdded) {
  Rows({{"01", "Tornillos"},
        {"0101", "Tornillo largo"},
        {"0102", "Tuercas"},
        {"02", "Árboles"},
        {"0201", "ñandú"},
        {"05-A", "Guion"},
        {"10", "Zeta 01"}});
  auto w = Load();
  w->SelectNode(w->FindKey("A02"));
  w->SetBoxText(0, GetParam().typed);
  EXPECT_EQ(SelectedKey(*w), GetParam().selected);
}

// The typed text must begin a code or description, with case ignored, accented capitals included.
// "1" picks A10, not A01 or "Zeta 01". An empty box matches the root first. A leading blank
// matches nothing.
INSTANTIATE_TEST_SUITE_P(Cases, TreeFind,
                         ::testing::Values(FindCase{"EmptyBoxSelectsTheRoot", "", "A"},
                                           FindCase{"Code", "01", "A01"},
                                           FindCase{"LongerCode", "010", "A0101"},
                                           FindCase{"CodeNotDescription", "1", "A10"},
                                           FindCase{"DescriptionLower", "tor", "A01"},
                                           FindCase{"DescriptionUpper", "TORNILLO L", "A0101"},
                                           FindCase{"AccentedCapital", "ÁRB", "A02"},
                                           FindCase{"AccentedSmall", "ÑAN", "A0201"},
                                           FindCase{"RootText", "cons", "A"},
                                           FindCase{"CodeWithDash", "05-A", "A05-A"},
                                           FindCase{"BoxNotTrimmed", " 01", "A02"},
                                           FindCase{"NoMatchKeepsSelection", "zzz", "A02"}),
                         [](const ::testing::TestParamInfo<FindCase>& i) { return std::string(i.param.name); });

TEST_F(TreeWindow, FindingANodeExpandsItsAncestors) {
  Codes({"1", "12", "123", "2"});
  auto w = Load();
  // Nodes other than the root start collapsed.
  EXPECT_FALSE(w->Nodes()[static_cast<std::size_t>(w->FindKey("A1"))].expanded);
  w->SetBoxText(0, "123");
  EXPECT_EQ(SelectedKey(*w), "A123");
  // Selecting A123 expands its ancestors A1 and A12, but not A123 itself.
  EXPECT_TRUE(w->Nodes()[static_cast<std::size_t>(w->FindKey("A1"))].expanded);
  EXPECT_TRUE(w->Nodes()[static_cast<std::size_t>(w->FindKey("A12"))].expanded);
  EXPECT_FALSE(w->Nodes()[static_cast<std::size_t>(w->FindKey("A123"))].expanded);
  // Collapsing the root is refused; it stays expanded.
  w->SetExpanded(0, false);
  EXPECT_TRUE(w->Nodes()[0].expanded);
}

// ---- Keys and server search ----

TEST_F(TreeWindow, ArrowKeysInTheBoxMoveTheFocusToTheTree) {
  Codes({"1"});
  auto w = Load();
  // Each of these keys sends the focus to the tree and increments FocusSerial by one, so a
  // repeated key still counts as a new request.
  for (int k : {key::kDown, key::kUp, key::kPageDown, key::kPageUp}) {
    const int serial = w->FocusSerial();
    w->CmbSearch_KeyDown(0, k, 0);
    EXPECT_EQ(w->FocusTarget(), Lib_FrmCons3Tree::kFocusTree);
    EXPECT_EQ(w->FocusSerial(), serial + 1);
  }
  const int serial = w->FocusSerial();
  // Return and an ordinary letter neither move the focus nor change the tree.
  w->CmbSearch_KeyDown(0, key::kReturn, 0);
  w->CmbSearch_KeyDown(0, 'A', 0);
  EXPECT_EQ(w->FocusSerial(), serial);
  EXPECT_EQ(Shape(*w), "A(A1)");
}

struct ServerCase {
  const char* name;
  const char* sql;
  const char* first;
  const char* afterFirst;
  const char* second;
  const char* afterSecond;
  const char* shape;  // after the second search
};

class TreeServer : public TreeWindow, public ::testing::WithParamInterface<ServerCase> {};

// F5 puts a LIKE on Descripcion before ORDER BY, or at the end if there is none, and rebuilds the
// tree. It also clears the box and sets the box's field to Descripcion.
TEST_P(TreeServer, AddsALikeOnDescripcion) {
  Rows({{"1", "Motores"}, {"11", "Motor grande"}, {"12", "Tornos"}, {"2", "Motos"}, {"21", "Motor chico"}});
  auto w = Load(GetParam().sql);
  w->SetBoxText(0, GetParam().first);
  w->CmbSearch_KeyDown(0, key::kF5, 0);
  // SQLBase follows SQL, so the second F5 adds " and" to the filter already there.
  EXPECT_EQ(w->SQL, GetParam().afterFirst);
  EXPECT_EQ(w->SQLBase(), GetParam().afterFirst);
  EXPECT_EQ(w->BoxText(), "");
  EXPECT_EQ(w->BoxField(), "Descripcion");
  w->SetBoxText(0, GetParam().second);
  w->CmbSearch_KeyDown(0, key::kF5, 0);
  EXPECT_EQ(w->SQL, GetParam().afterSecond);
  EXPECT_EQ(Shape(*w), GetParam().shape);
  EXPECT_TRUE(Messages().empty());
}

// WithOrder's "*or" matches no description, so only the root is left. In the second case, Motores,
// Motor grande and Motor chico contain both words. Code 21 is longer than 1, so it nests under 1.
// Note the double blank the window writes before "where" and "and".
INSTANTIATE_TEST_SUITE_P(
    Cases, TreeServer,
    ::testing::Values(
        ServerCase{"WithOrder", "SELECT CODIGO, Descripcion FROM ARBOL ORDER BY CODIGO", "mot",
                   "SELECT CODIGO, Descripcion FROM ARBOL  where Descripcion like '%mot%' ORDER BY CODIGO", "*or",
                   "SELECT CODIGO, Descripcion FROM ARBOL  where Descripcion like '%mot%'  and Descripcion like "
                   "'%*or%' ORDER BY CODIGO",
                   "A"},
        ServerCase{"WithOrderSecondMatches", "select CODIGO, Descripcion from ARBOL where CODIGO <> '9' order by CODIGO",
                   "mot",
                   "select CODIGO, Descripcion from ARBOL where CODIGO <> '9'  and Descripcion like '%mot%' order by CODIGO",
                   "OR",
                   "select CODIGO, Descripcion from ARBOL where CODIGO <> '9'  and Descripcion like '%mot%'  and "
                   "Descripcion like '%OR%' order by CODIGO",
                   "A(A1(A11 A21))"},
        ServerCase{"WithoutOrder", "SELECT CODIGO, Descripcion FROM ARBOL", "tor",
                   "SELECT CODIGO, Descripcion FROM ARBOL where Descripcion like '%tor%' ", "g",
                   "SELECT CODIGO, Descripcion FROM ARBOL where Descripcion like '%tor%'  and Descripcion like '%g%' ",
                   "A(A11)"}),
    [](const ::testing::TestParamInfo<ServerCase>& i) { return std::string(i.param.name); });

TEST_F(TreeWindow, ServerSearchDoublesQuotes) {
  Rows({{"1", "O'Higgins"}, {"2", "Otro"}});
  auto w = Load();
  w->SetBoxText(0, "O'Higgins");
  w->CmbSearch_KeyDown(0, key::kF5, 0);
  // The apostrophe is doubled in the SQL, while the node text shows it once.
  EXPECT_EQ(w->SQL, "SELECT CODIGO, Descripcion FROM ARBOL  where Descripcion like '%O''Higgins%' ORDER BY CODIGO");
  EXPECT_EQ(Shape(*w), "A(A1)");
  EXPECT_EQ(w->Nodes()[1].text, "1 - O'Higgins");
  EXPECT_TRUE(Messages().empty());
  // The table still holds both rows after the search.
  EXPECT_EQ(f.Velk1("SELECT COUNT(*) FROM ARBOL"), "2");
}

TEST_F(TreeWindow, NewSearchRebuildsFromTheCurrentQuery) {
  Rows({{"1", "Bombas"}, {"11", "Tornos"}, {"2", "Motos"}});
  auto w = Load();
  w->SetBoxText(0, "tor");
  w->CmbSearch_KeyDown(0, key::kF5, 0);
  // The query with the filter, as the rebuild must reuse it.
  const std::string filtered = w->SQL;
  EXPECT_EQ(Shape(*w), "A(A11)");
  f.RunVelk("INSERT INTO ARBOL VALUES ('3', 'Tornillos');");
  // New Search reruns the current, filtered query, so the row inserted meanwhile appears if it
  // matches.
  w->CmdNueva_Click();
  EXPECT_EQ(w->SQL, filtered);
  EXPECT_EQ(Shape(*w), "A(A11 A3)");
}

// ---- Confirm ----

// The fixed tables hold 01 and 0101 (stored with blanks around them, so that the returned
// value shows it is the found row's); the tree also has 09, which none of them holds, and
// "0102 ", whose trailing blank makes it longer than 0101 and so its child.
class TreeConfirm : public TreeWindow {
 protected:
  TreeConfirm() {
    // "0102 " keeps its trailing blank in the tree; 09 is in no fixed table.
    Rows({{"01", "Uno"}, {"0101", "Uno uno"}, {"0102 ", "Uno dos"}, {"09", "Nueve"}});
    for (const char* t : {"TA_CCOSTO", "MA_POSICIONES", "FAMILIAS"}) {
      // Each fixed table gets " 01" and "0101 ". Their descriptions differ only in the first row.
      Rows({{" 01", std::string("Fijo ") + t}, {"0101 ", "Fijo"}}, t);
    }
  }
};

struct PickCase {
  const char* campo;
  // A null `node` means no selection is made.
  const char* node;  // nullptr: none selected
  Variant expected;
};

class TreePick : public TreeConfirm, public ::testing::WithParamInterface<PickCase> {};

// Confirming hides the window. The single value is the fixed table's stored code for the selected
// node's code, found after trimming blanks.
TEST_P(TreePick, LooksTheCodeUpInTheFixedTable) {
  auto w = Load(kArbol, GetParam().campo);
  w->ValorDevuelto = Variant("previo");
  if (GetParam().node) w->SelectNode(w->FindKey(GetParam().node));
  w->CmdAceptar_Click();
  EXPECT_TRUE(w->Hidden());
  EXPECT_EQ(w->ValorDevuelto.Type(), GetParam().expected.Type());
  EXPECT_EQ(w->ValorDevuelto.ToText(), GetParam().expected.ToText());
  EXPECT_TRUE(Texts(w->Valores).empty());
  EXPECT_TRUE(Messages().empty());
}

// The field's name picks the table, with case ignored: CODIGO for TA_CCOSTO, IDPOSICION for
// MA_POSICIONES, IDFAMILIA for FAMILIAS. A code the table lacks, or the root, gives "". Any other
// field, or no selection, keeps "previo".
INSTANTIATE_TEST_SUITE_P(Cases, TreePick,
                         ::testing::Values(PickCase{"CODIGO", "A0101", Variant("0101 ")},
                                           PickCase{"codigo", "A01", Variant(" 01")},
                                           PickCase{"CODIGO", "A09", Variant("")},
                                           PickCase{"CODIGO", "A", Variant("")},
                                           PickCase{"IdPosicion", "A0101", Variant("0101 ")},
                                           PickCase{"IDPOSICION", "A09", Variant("")},
                                           PickCase{"IDFAMILIA", "A01", Variant(" 01")},
                                           PickCase{"IDFAMILIA", "A09", Variant("")},
                                           PickCase{"Descripcion", "A01", Variant("previo")},
                                           PickCase{"", "A01", Variant("previo")},
                                           PickCase{"CODIGO", nullptr, Variant("previo")}));

struct TicksCase {
  const char* campo;
  std::vector<std::string> valores;
};

class TreeTicks : public TreeConfirm, public ::testing::WithParamInterface<TicksCase> {};

// Ticking 01 also ticks 0101 and 0102 below it; ticking 09 adds a fourth node.
TEST_P(TreeTicks, AddOneValuePerTickedNode) {
  auto w = Load(kArbol, GetParam().campo, true);
  w->ValorDevuelto = Variant("previo");
  w->SetChecked(w->FindKey("A01"), true);  // with 0101 and 0102
  w->SetChecked(w->FindKey("A09"), true);
  w->CmdAceptar_Click();
  EXPECT_TRUE(w->Hidden());
  EXPECT_EQ(Texts(w->Valores), GetParam().valores);
  EXPECT_EQ(w->ValorDevuelto.ToText(), "previo");
}

// IDFAMILIA and codigo add each ticked node's code, with the trailing blank of "0102 " trimmed.
// IDPOSICION adds only the stored codes it finds. Descripcion adds nothing.
INSTANTIATE_TEST_SUITE_P(Cases, TreeTicks,
                         ::testing::Values(TicksCase{"IDFAMILIA", {"01", "0101", "0102", "09"}},
                                           TicksCase{"codigo", {"01", "0101", "0102", "09"}},
                                           TicksCase{"IDPOSICION", {" 01", "0101 "}},
                                           TicksCase{"Descripcion", {}}));

TEST_F(TreeConfirm, TickedRootAddsAnEmptyCode) {
  auto w = Load(kArbol, "IDFAMILIA", true);
  // Ticking the root ticks every node here, since none is more than two levels down.
  w->SetChecked(0, true);
  w->SetChecked(w->FindKey("A09"), false);
  w->CmdAceptar_Click();
  // The root comes first, adding an empty code; 09 was unticked.
  EXPECT_EQ(Texts(w->Valores), (std::vector<std::string>{"", "01", "0101", "0102"}));
}

TEST_F(TreeConfirm, DoubleClickConfirms) {
  auto w = Load(kArbol, "CODIGO");
  w->SelectNode(w->FindKey("A0101"));
  // A double click confirms the selected node just as the Accept button does.
  w->TreeV_DblClick();
  EXPECT_TRUE(w->Hidden());
  EXPECT_EQ(w->ValorDevuelto.ToText(), "0101 ");
}

TEST_F(TreeConfirm, MissingFixedTableGivesAnEmptyValue) {
  // Without TA_CCOSTO the CODIGO lookup fails and is reported, and the value becomes "" instead of
  // staying "previo".
  f.RunVelk("DROP TABLE TA_CCOSTO;");
  auto w = Load(kArbol, "CODIGO");
  w->ValorDevuelto = Variant("previo");
  w->SelectNode(w->FindKey("A01"));
  w->CmdAceptar_Click();  // the lookup reports its failure and finds nothing
  EXPECT_TRUE(w->Hidden());
  EXPECT_EQ(w->ValorDevuelto.ToText(), "");
  EXPECT_FALSE(Messages().empty());
}

TEST_F(TreeConfirm, ConfirmErrorsGoToTratarError) {
  auto w = Load(kArbol, "CODIGO", true);
  w->SetChecked(w->FindKey("A09"), true);
  // With no collection, adding the ticked code fails inside the confirm routine, which reports the
  // failure.
  w->Valores = nullptr;  // no collection to add to
  w->CmdAceptar_Click();  // abandoned: the window stays open
  EXPECT_FALSE(w->Hidden());
  auto msgs = Messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_NE(msgs[0].text.find("CmdAceptar_Click"), std::string::npos) << msgs[0].text;
  // The queued answer 5 skips the failing node, so confirming goes on and the window hides.
  f.Ui().QueueMsgBox(5);  // ignored: the next node, then the window hides
  w->CmdAceptar_Click();
  EXPECT_TRUE(w->Hidden());
  EXPECT_EQ(Messages().size(), 2u);
}

// ---- Cancel, close box, unload ----

TEST_F(TreeConfirm, CancelAndCloseBoxClearTheResults) {
  // Cancel and the close box must leave the same state.
  for (bool closeBox : {false, true}) {
    auto w = Load(kArbol, "CODIGO", true);
    w->ValorDevuelto = Variant("previo");
    w->CmpsDevueltos = NuevaColeccion();
    w->SetChecked(w->FindKey("A01"), true);
    if (closeBox) {
      w->Form_QueryClose();
    } else {
      w->CmdCancelar_Click();
    }
    EXPECT_TRUE(w->Hidden());
    // ValorDevuelto becomes an empty string of type String, not an empty Variant; Valores and
    // CmpsDevueltos become null.
    EXPECT_EQ(w->ValorDevuelto.Type(), VarType::String);
    EXPECT_EQ(w->ValorDevuelto.ToText(), "");
    EXPECT_FALSE(w->Valores);
    EXPECT_FALSE(w->CmpsDevueltos);
  }
}

TEST_F(TreeConfirm, UnloadRemovesTheNodes) {
  auto w = Load();
  // Unloading must raise NodesRevision, so a view can tell that the node list changed.
  const int revision = w->NodesRevision();
  w->Form_Unload();
  EXPECT_TRUE(w->Nodes().empty());
  EXPECT_GT(w->NodesRevision(), revision);
  // Unloading clears the selection as well as the nodes.
  EXPECT_EQ(w->SelectedNode(), -1);
}

}  // namespace
}  // namespace vz
