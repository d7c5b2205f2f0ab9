// The list lookup window on Windows, over a real VELK file, worked inside its modal loop:
// its layout (boxes over their columns, also after a column drag, a resize, a scroll and a
// move to a 144 dpi monitor), typing selects, F5 reloads, the list sends typed keys to
// the box, a header click sorts, Space ticks, the quantity keys, Enter, a double click,
// Esc, the close box and the buttons end it with the right results, F12 reaches the
// window first, stock colours are drawn, and the Ui port shows the request's window.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "driver.h"
#include "lookup/lib_cls_cons3.h"
#include "lookup/lib_frm_cons3.h"
#include "lookup_list_view.h"
#include "support/velk_fixture.h"
#include "win32_ui.h"

namespace vz::win32 {
namespace {

using test::Driver;

// The five clients in code order; the sort, filter and selection expectations below are worked
// from these rows.
constexpr const char* kQuery = "SELECT CODIGO, RAZON_SOCIAL, LOCALIDAD FROM LK_CLIENTES ORDER BY CODIGO";

// A started VELK file with clients and articles, and a list window presenter on `sql`.
struct ListFixture {
  // A fresh VELK file per test. 'O''Brien' is SQL's doubled quote. The quantity column's odd name
  // is quoted as an identifier, and its values are kept as text ('2.00', '1.0').
  explicit ListFixture(const std::string& sql = kQuery) {
    f.StartUp(false);
    f.RunVelk(
        "CREATE TABLE LK_CLIENTES (CODIGO VARCHAR(10), RAZON_SOCIAL VARCHAR(40), LOCALIDAD VARCHAR(30));"
        "INSERT INTO LK_CLIENTES VALUES ('A10','GARCIA SA','Tandil'),('A11','GARBO SRL','Azul'),"
        "('B20','GARDEL','Olavarr\xC3\xAD" "a'),('C30','BOGART','Tandil'),('D40','O''Brien','Azul');"
        "CREATE TABLE LK_ARTICULOS (IDARTICULO VARCHAR(10), DESCRIPCION VARCHAR(40), PUNTOPEDIDO MONEY, "
        "Stock MONEY, \"**Cantidad**\" VARCHAR(12));"
        "INSERT INTO LK_ARTICULOS VALUES ('T1','Tornillo',0,5,'2.00'),('T2','Tuerca',10,4,'1.0');");
    list.SQL = sql;
    // The confirmed value is the CODIGO of the chosen line, hence the "A10" and "B20" results
    // below.
    list.CampoDevuelto = "CODIGO";
  }
  vz::test::VelkFixture f;
  Lib_FrmCons3 list;
};

// The view after the load, as ShowListLookup makes it; Run() shows it modally.
std::unique_ptr<LookupListView> Loaded(ListFixture& s) {
  // The view is made over the presenter, then the presenter loads and focuses box 0, and Refresh
  // brings the controls up to date. Run() is left to each test so its Driver steps can be queued
  // before the modal loop starts.
  auto view = std::make_unique<LookupListView>(s.list, nullptr);
  s.list.Form_Load();
  s.list.SetFocus(0);
  view->Refresh();
  return view;
}

// The zeroed 256-character buffer makes an empty cell, or a failed read, come back as "".
std::string ItemText(const LookupListView& v, int item, int column) {
  wchar_t buffer[256] = {};
  LVITEMW lv{};
  lv.iSubItem = column;
  lv.pszText = buffer;
  lv.cchTextMax = 256;
  SendMessageW(v.ListView1, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
  return ToUtf8(buffer, lstrlenW(buffer));
}

// Reads column 0 of every row in display order, so sorts and filters can be compared as one list.
std::vector<std::string> Codes(const LookupListView& v) {
  std::vector<std::string> out;
  for (int i = 0; i < ListView_GetItemCount(v.ListView1); ++i) out.push_back(ItemText(v, i, 0));
  return out;
}

std::string Heading(const LookupListView& v, int column) {
  wchar_t buffer[128] = {};
  HDITEMW item{};
  item.mask = HDI_TEXT;
  item.pszText = buffer;
  item.cchTextMax = 128;
  Header_GetItem(ListView_GetHeader(v.ListView1), column, &item);
  return ToUtf8(buffer, lstrlenW(buffer));
}

// Only fmt is requested; the tests look for the HDF_SORTUP and HDF_SORTDOWN arrow bits in it.
int HeaderFormat(const LookupListView& v, int column) {
  HDITEMW item{};
  item.mask = HDI_FORMAT;
  Header_GetItem(ListView_GetHeader(v.ListView1), column, &item);
  return item.fmt;
}

// Each box's left edge on the screen is its column's, as the header draws it.
bool BoxesOverColumns(const LookupListView& v) {
  // Header items are mapped from the header's client coordinates to the screen, the same frame as
  // the boxes' GetWindowRect. Box i must match column i. ADD_FAILURE names the first box that is
  // off, and the caller's EXPECT_TRUE fails as well.
  HWND header = ListView_GetHeader(v.ListView1);
  for (int i = 0; i < Header_GetItemCount(header); ++i) {
    RECT item, box;
    Header_GetItemRect(header, i, &item);
    MapWindowPoints(header, nullptr, reinterpret_cast<POINT*>(&item), 2);
    GetWindowRect(v.CmbSearch[static_cast<std::size_t>(i)], &box);
    if (box.left != item.left) {
      ADD_FAILURE() << "box " << i << " at " << box.left << ", its column at " << item.left;
      return false;
    }
  }
  return true;
}

COLORREF BoxBackground(const LookupListView& v, int i) {
  // Sends WM_CTLCOLOREDIT as the edit would when painting, over a memory DC, then reads back the
  // background colour the window set on it; nothing needs to be painted.
  HDC dc = CreateCompatibleDC(nullptr);
  SendMessageW(v.Window(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(v.BoxEdit(i)));
  const COLORREF c = GetBkColor(dc);
  DeleteDC(dc);
  return c;
}

POINT ItemCentre(const LookupListView& v, int item) {
  RECT r{};
  // On input LVM_GETITEMRECT takes the wanted part of the item in r.left; on output r is in the
  // list's client coordinates, the frame that ClickAt takes.
  r.left = LVIR_LABEL;
  SendMessageW(v.ListView1, LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST(LookupListView, Layout) {
  ListFixture s;
  auto view = Loaded(s);
  Driver d;
  // Every check sits in one step because the window is only shown inside Run(); the step ends with
  // Esc so that Run returns.
  d.Step([&] {
    LookupListView& v = *view;
    EXPECT_EQ(TextOf(v.Window()), "Consulta...");
    EXPECT_TRUE(GetWindowLongPtrW(v.Window(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(GetWindowLongPtrW(v.Window(), GWL_STYLE) & WS_THICKFRAME);
    EXPECT_EQ(Header_GetItemCount(ListView_GetHeader(v.ListView1)), 3);
    EXPECT_EQ(Heading(v, 1), "RAZON_SOCIAL");
    EXPECT_EQ(Codes(v), (std::vector<std::string>{"A10", "A11", "B20", "C30", "D40"}));
    EXPECT_EQ(ItemText(v, 2, 2), "Olavarr\xC3\xAD" "a");
    ASSERT_EQ(v.CmbSearch.size(), 3u);
    // The low two style bits are the combo box's kind; CBS_DROPDOWN is an editable box with a
    // list.
    for (HWND box : v.CmbSearch) EXPECT_EQ(GetWindowLongPtrW(box, GWL_STYLE) & 3, CBS_DROPDOWN);
    EXPECT_FALSE(GetWindowLongPtrW(v.ListView1, GWL_STYLE) & LVS_EDITLABELS);
    EXPECT_EQ(TextOf(v.CmdAceptar), "&Aceptar");
    EXPECT_EQ(TextOf(v.CmdCancelar), "&Cancelar");
    EXPECT_EQ(TextOf(v.CmdNueva), "&Nueva Busqueda");
    EXPECT_EQ(LOWORD(SendMessageW(v.Window(), DM_GETDEFID, 0, 0)), IDOK);
    // Column widths are the presenter's, measured in the window's font.
    const double tpp = v.TwipsPerPixel();
    EXPECT_EQ(ListView_GetColumnWidth(v.ListView1, 1), static_cast<int>(std::lround(s.list.Columns()[1].width / tpp)));
    HDC dc = GetDC(v.ListView1);
    HGDIOBJ old = SelectObject(dc, v.ListFont());
    SIZE x40{};
    GetTextExtentPoint32W(dc, std::wstring(40, L'X').c_str(), 40, &x40);
    SelectObject(dc, old);
    ReleaseDC(v.ListView1, dc);
    // RAZON_SOCIAL is VARCHAR(40), and its width is forty 'X' in the list's font; the 0.01 margin
    // covers floating point.
    EXPECT_NEAR(s.list.Columns()[1].width, x40.cx * tpp, 0.01);
    // The window is as wide as the columns (they fit the screen).
    RECT client;
    GetClientRect(v.Window(), &client);
    // The client width is the presenter's window width less 120 twips, converted to pixels; a
    // later step checks the reverse.
    EXPECT_EQ(client.right, static_cast<int>(std::lround((s.list.Geom().windowWidth - 120) / tpp)));
    EXPECT_TRUE(BoxesOverColumns(v));
    // The focused box is cyan, the others white.
    EXPECT_EQ(GetFocus(), v.BoxEdit(0));
    EXPECT_EQ(BoxBackground(v, 0), RGB(0, 255, 255));
    EXPECT_EQ(BoxBackground(v, 1), RGB(255, 255, 255));
    EXPECT_TRUE(SendMessageW(v.Window(), WM_GETICON, ICON_SMALL, 0));
    test::Key(v.BoxEdit(0), VK_ESCAPE);
  });
  view->Run();
  EXPECT_TRUE(s.list.Hidden());
}

TEST(LookupListView, BoxesFollowColumnsThroughDragResizeScrollAndDpi) {
  ListFixture s;
  auto view = Loaded(s);
  LookupListView& v = *view;
  HWND header = ListView_GetHeader(v.ListView1);
  int before = 0;
  Driver d;
  d.Step([&] {
    // Drag the right edge of the first column 40 pixels to the right.
    RECT item;
    Header_GetItemRect(header, 0, &item);
    before = item.right - item.left;
    const int y = (item.top + item.bottom) / 2;
    // The press is 1 pixel inside column 0's right edge, on the divider, and the release is 39
    // pixels past it, a 40 pixel drag. Posting keeps the four messages in order, and the next step
    // runs only once all are handled.
    PostMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.right - 1, y));
    PostMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(item.right + 19, y));
    PostMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(item.right + 39, y));
    PostMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(item.right + 39, y));
  });
  d.Step([&] {
    EXPECT_EQ(ListView_GetColumnWidth(v.ListView1, 0), before + 40);
    // The presenter keeps the new width in twips; for example 100 + 40 pixels at 15 twips is 2100.
    EXPECT_DOUBLE_EQ(s.list.Columns()[0].width, (before + 40) * v.TwipsPerPixel());
    EXPECT_TRUE(BoxesOverColumns(v));
    // The operator makes the window narrower and taller.
    RECT r;
    GetWindowRect(v.Window(), &r);
    // SWP_NOMOVE keeps the position: half as wide and 30 pixels taller.
    SetWindowPos(v.Window(), nullptr, 0, 0, (r.right - r.left) / 2, r.bottom - r.top + 30, SWP_NOMOVE | SWP_NOZORDER);
  });
  d.Step([&] {
    RECT client;
    GetClientRect(v.Window(), &client);
    // The inverse of the Layout check: client pixels back to twips, plus 120.
    EXPECT_DOUBLE_EQ(s.list.Geom().windowWidth, client.right * v.TwipsPerPixel() + 120);
    EXPECT_TRUE(BoxesOverColumns(v));
    RECT list;
    GetClientRect(v.ListView1, &list);
    RECT last;
    Header_GetItemRect(header, 2, &last);
    EXPECT_GE(list.right, last.right);  // the list never scrolls sideways by itself
    // Five clicks on the scroll bar's right arrow: what the bar tells its window.
    for (int i = 0; i < 5; ++i) {
      // WM_HSCROLL comes as if from the HScroll1 control, whose handle is lParam. Five line steps
      // give 600 twips, 120 each, and the fields panel moves 600 / 15 = 40 pixels left.
      SendMessageW(v.Window(), WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), reinterpret_cast<LPARAM>(v.HScroll1));
    }
  });
  d.Step([&] {
    EXPECT_DOUBLE_EQ(s.list.Geom().scrollValue, 600.0);
    RECT panel;
    GetWindowRect(v.picFields, &panel);
    MapWindowPoints(nullptr, v.Window(), reinterpret_cast<POINT*>(&panel), 2);
    EXPECT_EQ(panel.left, -40);  // 600 twips
    EXPECT_EQ(GetScrollPos(v.HScroll1, SB_CTL), 600);
    EXPECT_TRUE(BoxesOverColumns(v));
    // Windows moves the window to a monitor at 144 dpi.
    RECT r;
    GetWindowRect(v.Window(), &r);
    // The suggested rectangle is the current one, so only the dpi changes. At 144 dpi a pixel is
    // 10 twips, hence the division by 10.
    SendMessageW(v.Window(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(ListView_GetColumnWidth(v.ListView1, 1), static_cast<int>(std::lround(s.list.Columns()[1].width / 10)));
    EXPECT_TRUE(BoxesOverColumns(v));
    test::CloseBox(v.Window());
  });
  v.Run();
  EXPECT_TRUE(s.list.Hidden());
}

TEST(LookupListView, TypingSelectsF5ReloadsAndTheListTypesIntoTheBox) {
  ListFixture s;
  auto view = Loaded(s);
  LookupListView& v = *view;
  Driver d;
  // Clicking box 1 selects the RAZON_SOCIAL column for the search.
  d.Step([&] { test::Click(v.BoxEdit(1)); });
  d.Step([&] {
    EXPECT_EQ(GetFocus(), v.BoxEdit(1));
    test::Type(v.BoxEdit(1), "garb");
  });
  d.Step([&] {
    // "garb" finds GARBO SRL. SelectedLine counts from 1 and the list's index from 0, so 2 and 1
    // are the same row.
    EXPECT_EQ(s.list.SelectedLine(), 2);
    EXPECT_EQ(ListView_GetNextItem(v.ListView1, -1, LVNI_SELECTED), 1);
    EXPECT_EQ(s.list.IndiceBusqueda(), 1);
    EXPECT_EQ(BoxBackground(v, 1), RGB(0, 255, 255));
    EXPECT_EQ(BoxBackground(v, 0), RGB(255, 255, 255));
    // Backspace leaves "gar", and F5 reloads with that as a LIKE prefix, leaving GARCIA, GARBO and
    // GARDEL; the box is emptied after the reload.
    test::Key(v.BoxEdit(1), VK_BACK);
  });
  d.Step([&] { test::Key(v.BoxEdit(1), VK_F5); });
  d.Step([&] {
    EXPECT_NE(s.list.SQL.find("like 'gar%'"), std::string::npos) << s.list.SQL;
    EXPECT_EQ(Codes(v), (std::vector<std::string>{"A10", "A11", "B20"}));
    EXPECT_EQ(TextOf(v.CmbSearch[1]), "");
    test::Key(v.BoxEdit(1), VK_DOWN);  // the arrows go to the list
  });
  d.Step([&] {
    EXPECT_EQ(GetFocus(), v.ListView1);
    test::Key(v.ListView1, 'G');  // typed in the list, it goes to the box
  });
  d.Step([&] {
    EXPECT_EQ(GetFocus(), v.BoxEdit(1));
    test::Type(GetFocus(), "ardel");
  });
  d.Step([&] {
    EXPECT_EQ(TextOf(v.CmbSearch[1]), "gardel");
    EXPECT_EQ(s.list.SelectedLine(), 3);
    // Nueva Busqueda brings back all five rows without closing the window.
    test::Click(v.CmdNueva);
  });
  d.Step([&] {
    EXPECT_EQ(Codes(v), (std::vector<std::string>{"A10", "A11", "B20", "C30", "D40"}));
    EXPECT_FALSE(s.list.Hidden());
    test::Key(GetFocus(), VK_ESCAPE);
  });
  v.Run();
  EXPECT_TRUE(s.list.Hidden());
}

TEST(LookupListView, AHeaderClickSortsTheSpanishWay) {
  ListFixture s;
  auto view = Loaded(s);
  LookupListView& v = *view;
  HWND header = ListView_GetHeader(v.ListView1);
  auto clickHeading = [header] {
    RECT item;
    Header_GetItemRect(header, 1, &item);
    test::ClickAt(header, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
  };
  Driver d;
  d.Step(clickHeading);
  d.Step([&] {
    // The first click sorts column 1 descending: O'Brien, GARDEL, GARCIA, GARBO, BOGART; the
    // second click reverses the order. Only the clicked heading shows an arrow.
    EXPECT_EQ(s.list.SortKey(), 1);
    EXPECT_EQ(s.list.Order(), Lib_FrmCons3::SortOrder::kDescending);
    EXPECT_EQ(Codes(v), (std::vector<std::string>{"D40", "B20", "A10", "A11", "C30"}));
    EXPECT_TRUE(HeaderFormat(v, 1) & HDF_SORTDOWN);
    EXPECT_FALSE(HeaderFormat(v, 0) & (HDF_SORTUP | HDF_SORTDOWN));
  });
  d.Step(clickHeading);
  d.Step([&] {
    EXPECT_EQ(Codes(v), (std::vector<std::string>{"C30", "A11", "A10", "B20", "D40"}));
    EXPECT_TRUE(HeaderFormat(v, 1) & HDF_SORTUP);
    test::CloseBox(v.Window());
  });
  v.Run();
}

TEST(LookupListView, SpaceTicksALineThePresenterSees) {
  ListFixture s;
  // CheckBoxes must be set before Loaded so the list is built with check boxes.
  s.list.CheckBoxes = true;
  auto view = Loaded(s);
  LookupListView& v = *view;
  Driver d;
  d.Step([&] { test::Key(v.BoxEdit(0), VK_DOWN); });
  d.Step([&] {
    EXPECT_EQ(GetFocus(), v.ListView1);
    test::Key(v.ListView1, VK_DOWN);
  });
  d.Step([&] {
    EXPECT_EQ(s.list.SelectedLine(), 2);
    test::Key(v.ListView1, VK_SPACE);
  });
  d.Step([&] {
    EXPECT_TRUE(s.list.Lines()[1].checked);
    EXPECT_TRUE(ListView_GetCheckState(v.ListView1, 1));
    EXPECT_EQ(s.list.Boxes()[0].text, "");  // Space does not reach the box
    // The three Spaces tick, untick and tick again, so Aceptar returns exactly one value, A11.
    test::Key(v.ListView1, VK_SPACE);
  });
  d.Step([&] {
    EXPECT_FALSE(s.list.Lines()[1].checked);
    test::Key(v.ListView1, VK_SPACE);
  });
  d.Step([&] { test::Click(v.CmdAceptar); });
  v.Run();
  EXPECT_TRUE(s.list.Hidden());
  EXPECT_FALSE(IsWindowVisible(v.Window()));
  ASSERT_TRUE(s.list.Valores);
  ASSERT_EQ(s.list.Valores->size(), 1u);
  EXPECT_EQ(s.list.Valores->at(0).ToText(), "A11");
}

TEST(LookupListView, QuantityKeysChangeTheCell) {
  ListFixture s("SELECT IDARTICULO, DESCRIPCION, [**Cantidad**] FROM LK_ARTICULOS ORDER BY IDARTICULO");
  s.list.UsaCantidades = true;
  auto view = Loaded(s);
  LookupListView& v = *view;
  Driver d;
  d.Step([&] { test::Key(v.BoxEdit(0), VK_DOWN); });
  // Down leaves the first line selected in the list. Insert raises its quantity by one, from
  // "2.00" to "3.0", and two Deletes lower it to "1.0", shown with one decimal.
  d.Step([&] { test::Key(v.ListView1, VK_INSERT); });
  d.Step([&] {
    EXPECT_EQ(ItemText(v, 0, 2), "3.0");
    test::Key(v.ListView1, VK_DELETE);
    test::Key(v.ListView1, VK_DELETE);
  });
  d.Step([&] {
    EXPECT_EQ(ItemText(v, 0, 2), "1.0");
    test::Key(v.ListView1, VK_ESCAPE);
  });
  v.Run();
}

TEST(LookupListView, EnterDoubleClickEscCloseBoxAndButtons) {
  enum Outcome { kCancelled, kConfirmed, kStaysOpen };
  struct Case {
    const char* name;
    std::vector<std::function<void(LookupListView&)>> steps;
    Outcome outcome;
    const char* value;
  };
  const Case cases[] = {
      {"Enter in the list",
       {[](LookupListView& v) { test::Key(v.BoxEdit(0), VK_DOWN); },
        [](LookupListView& v) { test::Key(v.ListView1, VK_RETURN); }},
       kConfirmed, "A10"},
      {"Enter in a box",
       {[](LookupListView& v) { test::Type(v.BoxEdit(0), "b2"); },
        [](LookupListView& v) { test::Key(v.BoxEdit(0), VK_RETURN); }},
       kConfirmed, "B20"},
      {"double click",
       {[](LookupListView& v) {
         // The first click selects item 2 (B20), and the double click in a later step confirms it.
         const POINT at = ItemCentre(v, 2);
         test::ClickAt(v.ListView1, at.x, at.y);
       },
        [](LookupListView& v) {
          const POINT at = ItemCentre(v, 2);
          test::DoubleClickAt(v.ListView1, at.x, at.y);
        }},
       kConfirmed, "B20"},
      {"Esc", {[](LookupListView& v) { test::Key(v.BoxEdit(0), VK_ESCAPE); }}, kCancelled, ""},
      {"Esc in the list",
       {[](LookupListView& v) { test::Key(v.BoxEdit(0), VK_DOWN); },
        [](LookupListView& v) { test::Key(v.ListView1, VK_ESCAPE); }},
       kCancelled, ""},
      {"close box", {[](LookupListView& v) { test::CloseBox(v.Window()); }}, kCancelled, ""},
      {"Cancelar", {[](LookupListView& v) { test::Click(v.CmdCancelar); }}, kCancelled, ""},
      // The focused button takes Enter; the default button Aceptar only when no other has it.
      {"Enter on Cancelar",
       {[](LookupListView& v) { FocusControl(v.Window(), v.CmdCancelar); },
        [](LookupListView& v) { test::Key(v.CmdCancelar, VK_RETURN); }},
       kCancelled, ""},
      {"Enter on Nueva Busqueda",
       {[](LookupListView& v) { test::Click(v.BoxEdit(1)); },
        [](LookupListView& v) {
          test::Type(v.BoxEdit(1), "gar");
          test::Key(v.BoxEdit(1), VK_F5);
        },
        [](LookupListView& v) {
          EXPECT_EQ(ListView_GetItemCount(v.ListView1), 3);
          FocusControl(v.Window(), v.CmdNueva);
        },
        [](LookupListView& v) { test::Key(v.CmdNueva, VK_RETURN); },
        [](LookupListView& v) { EXPECT_EQ(ListView_GetItemCount(v.ListView1), 5); }},
       kStaysOpen, ""},
  };
  // SCOPED_TRACE names the case in every failure. Each case gets its own file, view and Driver, so
  // no state is carried between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture s;
    auto view = Loaded(s);
    LookupListView& v = *view;
    Driver d;
    // Each step is its own Driver step, so it sees the messages of the one before it handled.
    // `step` refers into `cases`, which outlives Run().
    for (const auto& step : c.steps) d.Step([&v, &step] { step(v); });
    bool openAfterSteps = false;
    // This case leaves the window open, so one more step records that and sends Esc, or Run()
    // would wait out the Driver's time-out.
    if (c.outcome == kStaysOpen) {
      d.Step([&] {
        openAfterSteps = !s.list.Hidden() && IsWindowVisible(v.Window());
        test::Key(GetFocus(), VK_ESCAPE);
      });
    }
    v.Run();
    EXPECT_TRUE(s.list.Hidden());
    EXPECT_FALSE(IsWindowVisible(v.Window()));
    if (c.outcome == kStaysOpen) {
      EXPECT_TRUE(openAfterSteps);
    } else if (c.outcome == kConfirmed) {
      EXPECT_EQ(s.list.ValorDevuelto.ToText(), c.value);
      // Confirming adds no item to the search box's drop-down list.
      EXPECT_EQ(SendMessageW(v.CmbSearch[0], CB_GETCOUNT, 0, 0), 0);  // no item added
    } else {
      EXPECT_EQ(s.list.Valores, nullptr);
      EXPECT_EQ(s.list.ValorDevuelto.ToText(), "");
    }
  }
}

TEST(LookupListView, F12ReachesTheWindowFirst) {
  ListFixture s("SELECT IDARTICULO, DESCRIPCION FROM LK_ARTICULOS ORDER BY IDARTICULO");
  auto view = Loaded(s);
  // The message box of F12 goes through the fixture's scripted Ui. Its answer is queued here, and
  // the call it records is read after Run.
  s.f.Ui().QueueMsgBox(answer::kNo);
  Driver d;
  d.Step([&] { test::Key(view->BoxEdit(0), VK_F12); });
  d.Step([&] { test::Key(view->BoxEdit(0), VK_ESCAPE); });
  view->Run();
  const auto msgs = s.f.Ui().CallsOf(ScriptedUi::CallKind::kMsgBox);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].text, "Desea informar el articulo T1 Tornillo\r\ncomo un faltante de stock?");
}

// The pixels of the list as it paints itself; counts those close to `want`.
int PixelsLike(HWND list, COLORREF want) {
  RECT r;
  GetClientRect(list, &r);
  HDC screen = GetDC(list);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // WM_PRINT makes the list paint its client area into the memory bitmap, so its pixels can be
  // read without the screen.
  SendMessageW(list, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
  int n = 0;
  for (int y = 0; y < r.bottom; ++y) {
    for (int x = 0; x < r.right; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      // A pixel counts if each channel is within 70 of `want`, which lets anti-aliased text count.
      if (std::abs(GetRValue(c) - GetRValue(want)) < 70 && std::abs(GetGValue(c) - GetGValue(want)) < 70 &&
          std::abs(GetBValue(c) - GetBValue(want)) < 70) {
        ++n;
      }
    }
  }
  // The old bitmap goes back into the DC before the bitmap is deleted, then the DCs are freed.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(list, screen);
  return n;
}

TEST(LookupListView, StockColoursAreDrawn) {
  ListFixture s("SELECT IDARTICULO, DESCRIPCION, PUNTOPEDIDO, Stock FROM LK_ARTICULOS ORDER BY IDARTICULO");
  s.list.MuestraStock = "SI";
  s.list.StkNivel1 = Variant("255");       // red
  s.list.StkNivel3 = Variant("16711680");  // blue
  auto view = Loaded(s);
  LookupListView& v = *view;
  ASSERT_EQ(s.list.Lines()[0].colour, std::optional<int32_t>(0x0000FF));
  EXPECT_TRUE(s.list.Lines()[0].bold);
  int red = 0, blue = 0;
  Driver d;
  d.Step([&] {
    // The selection is cleared first so its highlight does not paint over the lines' own colours.
    ListView_SetItemState(v.ListView1, -1, 0, LVIS_SELECTED);
    red = PixelsLike(v.ListView1, RGB(255, 0, 0));
    blue = PixelsLike(v.ListView1, RGB(0, 0, 255));
    test::CloseBox(v.Window());
  });
  v.Run();
  EXPECT_GT(red, 5) << "no red text drawn";
  EXPECT_GT(blue, 5) << "no blue text drawn";
}

// The request, through the Win32 Ui, shows the list window modally and takes its result.
TEST(LookupListView, TheUiPortShowsTheRequestsListWindow) {
  ListFixture s;
  Win32Ui ui;
  UiScope scope(ui);
  Driver d;
  // "c3" in the focused CODIGO box selects C30. CampoDevuelto is RAZON_SOCIAL, so Enter returns
  // BOGART.
  d.OnWindow("Consulta...", [](HWND) { test::Type(GetFocus(), "c3"); });
  d.Step([] { test::Key(GetFocus(), VK_RETURN); });
  Lib_ClsCons3 req;
  req.CampoDevuelto = "RAZON_SOCIAL";
  ColeccionRef cmps;
  std::string clave, campo, where, sentencia = kQuery, defaults;
  bool tree = false;
  req.ConsultaSearch("LK_CLIENTES", cmps, clave, campo, where, sentencia, tree, defaults);
  EXPECT_EQ(req.ValorDevuelto.ToText(), "BOGART");
}

}  // namespace
}  // namespace vz::win32
