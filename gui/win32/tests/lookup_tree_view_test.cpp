// The tree lookup window on Windows, over a real VELK file, worked inside its modal loop:
// its layout (levels, tick boxes, fixed geometry), ticks that reach three levels and the
// presenter (Space and a click on a box), typing selects and reveals a node, F5 rebuilds,
// Enter, a double click, Esc and the close box end it with the right results, and the Ui
// port shows the request's tree window.
#include <gtest/gtest.h>

#include <memory>

#include "driver.h"
#include "lookup/lib_cls_cons3.h"
#include "lookup/lib_frm_cons3_tree.h"
#include "lookup_tree_view.h"
#include "support/velk_fixture.h"
#include "win32_ui.h"

namespace vz::win32 {
namespace {

using test::Driver;

constexpr const char* kQuery = "SELECT CODIGO, Descripcion FROM TA_CCOSTO ORDER BY CODIGO";

// A started VELK file holding TA_CCOSTO with a branch five levels deep, and a tree window
// presenter on it.
struct TreeFixture {
  explicit TreeFixture(bool checks) {
    f.StartUp(false);
    f.RunVelk(
        "CREATE TABLE TA_CCOSTO (CODIGO VARCHAR(10), Descripcion VARCHAR(60));"
        "INSERT INTO TA_CCOSTO VALUES ('1','Motores'),('12','Motor grande'),('123','Bomba'),('1234','Eje'),"
        "('12345','Tuerca'),('2','Ventas'),('21','Tornos');");
    tree.SQL = kQuery;
    tree.CampoDevuelto = "CODIGO";
    tree.CheckBoxes = checks;
  }
  bool Checked(const char* key) const { return tree.Nodes()[static_cast<std::size_t>(tree.FindKey(key))].checked; }

  vz::test::VelkFixture f;
  Lib_FrmCons3Tree tree;
};

// The view after the load, as ShowTreeLookup makes it; Run() shows it modally.
std::unique_ptr<LookupTreeView> Loaded(TreeFixture& s) {
  auto view = std::make_unique<LookupTreeView>(s.tree, nullptr);
  // The view is made first, then the presenter loads its nodes, then Refresh fills the window from
  // them; Run() is left to each test so Driver steps can act inside the modal loop.
  s.tree.Form_Load();
  view->Refresh();
  return view;
}

// Reads an item's text into a zeroed 128-character buffer, so a failed read gives "", and converts
// it to UTF-8.
std::string ItemText(HWND tree, HTREEITEM item) {
  wchar_t buffer[128] = {};
  TVITEMW tv{};
  tv.mask = TVIF_TEXT | TVIF_HANDLE;
  tv.hItem = item;
  tv.pszText = buffer;
  tv.cchTextMax = 128;
  TreeView_GetItem(tree, &tv);
  return ToUtf8(buffer, lstrlenW(buffer));
}

bool Expanded(HWND tree, HTREEITEM item) { return (TreeView_GetItemState(tree, item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0; }

// Counts the item and all its descendants; a root over the seven TA_CCOSTO rows gives 8.
int CountItems(HWND tree, HTREEITEM item) {
  int n = 1;
  for (HTREEITEM c = TreeView_GetChild(tree, item); c; c = TreeView_GetNextSibling(tree, c)) n += CountItems(tree, c);
  return n;
}

// Maps the control's screen rectangle into its parent's client coordinates; a RECT's two corners
// are passed as two POINTs.
RECT ClientRectOf(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST(LookupTreeView, Layout) {
  TreeFixture s(true);
  auto view = Loaded(s);
  LookupTreeView& v = *view;
  // Every number below is in pixels at 96 dpi, so the test stops here at any other dpi.
  ASSERT_EQ(v.Dpi(), 96u) << "the layout below is at 96 dpi";
  EXPECT_EQ(TextOf(v.Window()), "Consulta...");
  EXPECT_TRUE(GetWindowLongPtrW(v.Window(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  RECT client;
  GetClientRect(v.Window(), &client);
  EXPECT_EQ(client.right, 394);
  EXPECT_EQ(client.bottom, 302);
  const RECT panel = ClientRectOf(v.picFields);
  EXPECT_EQ(panel.left, 4);
  EXPECT_EQ(panel.right - panel.left, 386);
  const RECT frame = ClientRectOf(v.Frame1);
  EXPECT_EQ(frame.left, 19);
  EXPECT_EQ(frame.top, 258);
  EXPECT_EQ(frame.right - frame.left, 355);
  EXPECT_LT(ClientRectOf(v.CmdAceptar).left, ClientRectOf(v.CmdCancelar).left);
  EXPECT_LT(ClientRectOf(v.CmdCancelar).left, ClientRectOf(v.CmdNueva).left);
  EXPECT_EQ(TextOf(v.CmdAceptar), "&Aceptar");
  EXPECT_EQ(TextOf(v.CmdNueva), "&Nueva Busqueda");
  // The low word of DM_GETDEFID is the default button's id; IDOK is the button Enter presses.
  EXPECT_EQ(LOWORD(SendMessageW(v.Window(), DM_GETDEFID, 0, 0)), IDOK);
  const LONG_PTR style = GetWindowLongPtrW(v.TreeV, GWL_STYLE);
  EXPECT_EQ(style & (TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES),
            TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES);
  HTREEITEM root = TreeView_GetRoot(v.TreeV);
  EXPECT_EQ(ItemText(v.TreeV, root), "Consulta...");
  EXPECT_FALSE(TreeView_GetNextSibling(v.TreeV, root));
  EXPECT_TRUE(Expanded(v.TreeV, root));
  EXPECT_EQ(ItemText(v.TreeV, TreeView_GetChild(v.TreeV, root)), "1 - Motores");
  // The root plus the seven rows: the chain 1, 12, 123, 1234, 12345 and the branch 2, 21.
  EXPECT_EQ(CountItems(v.TreeV, root), 8);
  // Resizing moves nothing.
  const RECT tree = ClientRectOf(v.TreeV);
  RECT outer;
  GetWindowRect(v.Window(), &outer);
  // Grows the window by 120 by 80 pixels; the tree's rectangle must stay exactly where it was.
  SetWindowPos(v.Window(), nullptr, 0, 0, outer.right - outer.left + 120, outer.bottom - outer.top + 80,
               SWP_NOMOVE | SWP_NOZORDER);
  const RECT after = ClientRectOf(v.TreeV);
  EXPECT_TRUE(EqualRect(&tree, &after));

  // A second fixture without tick boxes checks that the tree style then lacks TVS_CHECKBOXES.
  TreeFixture plain(false);
  auto without = Loaded(plain);
  EXPECT_FALSE(GetWindowLongPtrW(without->TreeV, GWL_STYLE) & TVS_CHECKBOXES);
}

TEST(LookupTreeView, TicksReachThreeLevelsAndThePresenter) {
  TreeFixture s(true);
  auto view = Loaded(s);
  LookupTreeView& v = *view;
  // Maps a presenter key, written as "A" followed by the code, to the control's item through the
  // node's index.
  auto item = [&](const char* key) { return v.ItemOf(s.tree.FindKey(key)); };
  Driver d;
  // A leaf four levels below "1", found and ticked first, keeps its tick through what follows.
  d.Step([&] { test::Type(v.BoxEdit(), "tuer"); });
  d.Step([&] {
    EXPECT_EQ(s.tree.SelectedNode(), s.tree.FindKey("A12345"));
    // Down in the search box moves focus into the tree, where Space then ticks the selected node.
    test::Key(v.BoxEdit(), VK_DOWN);
  });
  d.Step([&] {
    EXPECT_EQ(GetFocus(), v.TreeV);
    test::Key(v.TreeV, VK_SPACE);
  });
  d.Step([&] {
    EXPECT_TRUE(s.Checked("A12345"));
    test::Click(v.BoxEdit());
  });
  d.Step([&] {
    // Selects the whole box text so the "1" typed next replaces "tuer".
    SendMessageW(v.BoxEdit(), EM_SETSEL, 0, -1);
    test::Type(v.BoxEdit(), "1");
  });
  d.Step([&] {
    EXPECT_EQ(s.tree.SelectedNode(), s.tree.FindKey("A1"));
    test::Key(v.BoxEdit(), VK_DOWN);
  });
  // Ticking "1" reaches its child, grandchild and great-grandchild; "12345", four levels down,
  // still has its earlier tick, so all five read true.
  d.Step([&] { test::Key(v.TreeV, VK_SPACE); });
  d.Step([&] {
    for (const char* k : {"A1", "A12", "A123", "A1234", "A12345"}) EXPECT_TRUE(s.Checked(k)) << k;
    for (const char* k : {"A", "A2", "A21"}) EXPECT_FALSE(s.Checked(k)) << k;
    // Every presenter node's tick must match the control, where a check state of 1 means ticked.
    for (std::size_t i = 0; i < s.tree.Nodes().size(); ++i) {
      EXPECT_EQ(TreeView_GetCheckState(v.TreeV, v.ItemOf(static_cast<int>(i))) == 1, s.tree.Nodes()[i].checked) << i;
    }
    test::Key(v.TreeV, VK_SPACE);  // untick: three levels down, not the fourth
  });
  d.Step([&] {
    for (const char* k : {"A1", "A12", "A123", "A1234"}) EXPECT_FALSE(s.Checked(k)) << k;
    EXPECT_TRUE(s.Checked("A12345"));
    EXPECT_EQ(TreeView_GetCheckState(v.TreeV, item("A12345")), 1u);
    EXPECT_EQ(TreeView_GetCheckState(v.TreeV, item("A")), 0u);
    // A click on the tick box of "2 - Ventas" ticks it and its child.
    RECT text{};
    // TRUE asks only for the text rectangle; the tick box lies just left of it, so 8 pixels left
    // of its edge lands on the box.
    TreeView_GetItemRect(v.TreeV, item("A2"), &text, TRUE);
    test::ClickAt(v.TreeV, text.left - 8, (text.top + text.bottom) / 2);
  });
  d.Step([&] {
    EXPECT_TRUE(s.Checked("A2"));
    EXPECT_TRUE(s.Checked("A21"));
    test::Click(v.CmdAceptar);
  });
  // Run shows the view modally and returns once a Driver step presses Aceptar.
  v.Run();
  ASSERT_TRUE(s.tree.Valores);
  std::vector<std::string> got;
  for (const Variant& value : *s.tree.Valores) got.push_back(value.ToText());
  // Only ticked nodes come back: "12345" from its own tick, "2" and "21" from the click; the chain
  // above "12345" was unticked.
  EXPECT_EQ(got, (std::vector<std::string>{"12345", "2", "21"}));
}

TEST(LookupTreeView, TypingRevealsANodeAndF5Rebuilds) {
  TreeFixture s(false);
  auto view = Loaded(s);
  LookupTreeView& v = *view;
  Driver d;
  d.Step([&] {
    // Before typing, the branch holding "Tuerca" is collapsed.
    EXPECT_FALSE(Expanded(v.TreeV, v.ItemOf(s.tree.FindKey("A1"))));
    test::Type(v.BoxEdit(), "TUER");
  });
  d.Step([&] {
    HTREEITEM item = v.ItemOf(s.tree.FindKey("A12345"));
    EXPECT_EQ(TreeView_GetSelection(v.TreeV), item);
    // Selecting the match expands every ancestor down to it.
    for (const char* k : {"A1", "A12", "A123", "A1234"}) EXPECT_TRUE(Expanded(v.TreeV, v.ItemOf(s.tree.FindKey(k)))) << k;
    RECT r{};
    // TreeView_GetItemRect returns TRUE only for an item that is visible.
    EXPECT_TRUE(TreeView_GetItemRect(v.TreeV, item, &r, TRUE));  // visible
    SendMessageW(v.BoxEdit(), EM_SETSEL, 0, -1);
    test::Type(v.BoxEdit(), "mot");
    // F5 rebuilds the tree from a query filtered by the box text.
    test::Key(v.BoxEdit(), VK_F5);
  });
  d.Step([&] {
    // The filter goes between the table and ORDER BY, with the double space the rebuild writes.
    EXPECT_EQ(s.tree.SQL, "SELECT CODIGO, Descripcion FROM TA_CCOSTO  where Descripcion like '%mot%' ORDER BY CODIGO");
    EXPECT_EQ(TextOf(v.CmbSearch), "");
    HTREEITEM root = TreeView_GetRoot(v.TreeV);
    // Only rows whose description contains "mot" remain: the root, "1 - Motores" and "12 - Motor
    // grande" under it.
    EXPECT_EQ(CountItems(v.TreeV, root), 3);
    EXPECT_EQ(ItemText(v.TreeV, TreeView_GetChild(v.TreeV, TreeView_GetChild(v.TreeV, root))), "12 - Motor grande");
    EXPECT_EQ(SendMessageW(v.CmbSearch, CB_GETCOUNT, 0, 0), 0);
    test::Key(v.BoxEdit(), VK_ESCAPE);
  });
  // Run returns once Esc ends the loop.
  v.Run();
}

TEST(LookupTreeView, EnterDoubleClickEscAndCloseBox) {
  struct Case {
    const char* name;
    std::vector<std::function<void(LookupTreeView&, TreeFixture&)>> steps;
    const char* value;  // nullptr: cancelled
  };
  const Case cases[] = {
      {"Enter in the box", {[](LookupTreeView& v, TreeFixture&) { test::Type(v.BoxEdit(), "123"); },
                            [](LookupTreeView& v, TreeFixture&) { test::Key(v.BoxEdit(), VK_RETURN); }},
       "123"},
      {"Enter in the tree",
       {[](LookupTreeView& v, TreeFixture&) { test::Type(v.BoxEdit(), "123"); },
        [](LookupTreeView& v, TreeFixture&) { FocusControl(v.Window(), v.TreeV); },
        [](LookupTreeView& v, TreeFixture&) { test::Key(v.TreeV, VK_RETURN); }},
       "123"},
      {"double click",
       {[](LookupTreeView& v, TreeFixture& s) {
          RECT r{};
          TreeView_GetItemRect(v.TreeV, v.ItemOf(s.tree.FindKey("A2")), &r, TRUE);
          test::DoubleClickAt(v.TreeV, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        }},
       "2"},
      {"Esc in the box", {[](LookupTreeView& v, TreeFixture&) { test::Key(v.BoxEdit(), VK_ESCAPE); }}, nullptr},
      {"Esc in the tree",
       {[](LookupTreeView& v, TreeFixture&) { FocusControl(v.Window(), v.TreeV); },
        [](LookupTreeView& v, TreeFixture&) { test::Key(v.TreeV, VK_ESCAPE); }},
       nullptr},
      {"close box", {[](LookupTreeView& v, TreeFixture&) { test::CloseBox(v.Window()); }}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TreeFixture s(false);
    // A value set beforehand shows that a cancelled run clears the result to "" rather than
    // leaving it unchanged.
    s.tree.ValorDevuelto = Variant("antes");
    auto view = Loaded(s);
    Driver d;
    // Each step is captured by reference; it lives in cases for the whole loop, and Run consumes
    // every step before the next case.
    for (const auto& step : c.steps) d.Step([&view, &s, &step] { step(*view, s); });
    view->Run();
    // Whether accepted or cancelled, the run leaves the presenter hidden and the window invisible.
    EXPECT_TRUE(s.tree.Hidden());
    EXPECT_FALSE(IsWindowVisible(view->Window()));
    if (c.value) {
      EXPECT_EQ(s.tree.ValorDevuelto.ToText(), c.value);
      EXPECT_EQ(SendMessageW(view->CmbSearch, CB_GETCOUNT, 0, 0), 0);
    } else {
      EXPECT_EQ(s.tree.ValorDevuelto.ToText(), "");
      EXPECT_FALSE(s.tree.Valores);
    }
  }
}

// The request, through the Win32 Ui, shows the tree window modally and takes its ticks.
TEST(LookupTreeView, TheUiPortShowsTheRequestsTreeWindow) {
  TreeFixture s(true);
  Win32Ui ui;
  UiScope scope(ui);
  // Installed before the request runs, so ConsultaSearch opens this tree window.
  InstallTreeWindow();
  Driver d;
  // Once "Consulta..." appears, typing "vent" in the focused box selects "2 - Ventas"; Down then
  // moves to the tree, Space ticks it and its child, and Enter accepts.
  d.OnWindow("Consulta...", [](HWND) { test::Type(GetFocus(), "vent"); });
  d.Step([] { test::Key(GetFocus(), VK_DOWN); });
  d.Step([] { test::Key(GetFocus(), VK_SPACE); });
  d.Step([] { test::Key(GetFocus(), VK_RETURN); });
  Lib_ClsCons3 req;
  req.CampoDevuelto = "CODIGO";
  req.Checks = true;
  ColeccionRef cmps;
  std::string clave, campo, where, sentencia = kQuery, defaults;
  bool tree = true;
  // With tree true and ticks on, the request shows the window modally and collects the ticked
  // codes into Valores.
  req.ConsultaSearch("TA_CCOSTO", cmps, clave, campo, where, sentencia, tree, defaults);
  ASSERT_TRUE(req.Valores);
  std::vector<std::string> got;
  for (const Variant& value : *req.Valores) got.push_back(value.ToText());
  // Ticking "2" also ticks its child "21", so both codes come back.
  EXPECT_EQ(got, (std::vector<std::string>{"2", "21"}));
}

}  // namespace
}  // namespace vz::win32
