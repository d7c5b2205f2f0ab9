// The login dialog on Windows: its layout, tab order, labels' letters, password box and
// fonts; typing and Enter confirm with what was typed; Esc, the close box and Cancelar
// cancel; the Ui port shows it.
#include <gtest/gtest.h>

#include "driver.h"
#include "frm_acceso_dialog.h"
#include "win32_ui.h"

namespace vz::win32 {
namespace {

using test::Driver;

// GetWindowRect gives screen coordinates, and mapping its two corners as two POINTs into the
// parent turns them into the parent's client coordinates, the frame in which the layout checks
// below are written.
RECT ClientRectOf(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Reads the font the control is drawn with, not the one it was asked for. lfFaceName is a fixed,
// null-terminated array, so its length comes from lstrlenW.
std::string FaceOf(HWND control) {
  LOGFONTW lf{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof lf, &lf);
  return ToUtf8(lf.lfFaceName, lstrlenW(lf.lfFaceName));
}

// RECT has no comparison of its own. This one compares all four edges so a layout check can test a
// whole rectangle in one line.
bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// At 96 dpi a pixel is 15 twips, so the design's 5850 x 2820 twips become the 390 x 188 pixel
// client area checked below.
TEST(FrmAccesoDialog, Layout) {
  FrmAccesoDialog dialog;
  HWND w = dialog.Window();
  ASSERT_EQ(DpiOf(w), 96u) << "the layout below is at 96 dpi";
  EXPECT_EQ(TextOf(w), "Control de Acceso");
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 390);  // 5850 twips
  EXPECT_EQ(client.bottom, 188);  // 2820 twips
  // The frame is fixed, with no minimise or maximise box, but WS_SYSMENU keeps the close box that
  // a later test clicks.
  const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  EXPECT_TRUE(style & WS_SYSMENU);
  // RECT{left, top, right, bottom} in the dialog's client coordinates; for example, the user box
  // is 249 x 23 pixels.
  EXPECT_TRUE(ClientRectOf(dialog.TxtUserId) == (RECT{128, 16, 377, 39}));
  EXPECT_TRUE(ClientRectOf(dialog.bcAceptar) == (RECT{96, 161, 186, 186}));
  EXPECT_TRUE(ClientRectOf(dialog.bcCancelar) == (RECT{200, 161, 289, 186}));
  EXPECT_EQ(TextOf(dialog.lbUsuario), "&Usuario");
  EXPECT_EQ(TextOf(dialog.lbcontrasena), "&Contrase\xC3\xB1" "a");
  EXPECT_EQ(TextOf(dialog.Label1), "&Base de Datos");
  EXPECT_EQ(TextOf(dialog.Label2), "&Servidor");
  EXPECT_EQ(FaceOf(dialog.lbUsuario), "Courier New");
  EXPECT_EQ(FaceOf(dialog.TxtUserId), "Microsoft Sans Serif");
  EXPECT_EQ(SendMessageW(dialog.TxtUserPassword, EM_GETPASSWORDCHAR, 0, 0), '*');
  EXPECT_EQ(SendMessageW(dialog.CboPlataformaDB, CB_GETCOUNT, 0, 0), 2);
  // LOWORD holds the default button's id, so Enter in any edit box presses IDOK.
  EXPECT_EQ(LOWORD(SendMessageW(w, DM_GETDEFID, 0, 0)), IDOK);
  EXPECT_TRUE(SendMessageW(w, WM_GETICON, ICON_SMALL, 0));
  // Tab order.
  const HWND order[] = {dialog.TxtUserId, dialog.TxtUserPassword, dialog.TxtDbName, dialog.TxtServidor,
                        dialog.CboPlataformaDB, dialog.bcAceptar, dialog.bcCancelar, dialog.TxtUserId};
  // The order ends with TxtUserId again, so the last pair proves that Tab wraps from Cancelar back
  // to the user box; `<< i` names the pair that fails.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) EXPECT_EQ(GetNextDlgTabItem(w, order[i], FALSE), order[i + 1]) << i;
  // Centred on the screen.
  RECT r;
  GetWindowRect(w, &r);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTOPRIMARY), &info);
  // The centres are compared within 1 pixel, because halving an odd width or height rounds.
  EXPECT_NEAR((r.left + r.right) / 2, (info.rcMonitor.left + info.rcMonitor.right) / 2, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2, (info.rcMonitor.top + info.rcMonitor.bottom) / 2, 1);
}

// Typing, Tab and the labels' letters move through the boxes; Enter confirms.
TEST(FrmAccesoDialog, TypingAndEnterConfirm) {
  // The Driver's steps run from its timer inside dialog.Run()'s modal loop. Each step starts only
  // after everything the previous step posted has been handled, so each one can check focus before
  // acting.
  FrmAccesoDialog dialog;
  LoginData data;
  data.dbName = "vieja.db";
  data.servidor = "#ORA";
  data.plataforma = 0;
  dialog.Fill(data);
  Driver d;
  // The user name is typed with spaces around it, and the result expects "ana", so the dialog
  // trims it.
  d.Step([&] {
    EXPECT_EQ(GetFocus(), dialog.TxtUserId);
    EXPECT_EQ(SendMessageW(dialog.CboPlataformaDB, CB_GETCURSEL, 0, 0), 0);
    test::Type(GetFocus(), " ana ");
    test::Key(GetFocus(), VK_TAB);
  });
  d.Step([&] {
    EXPECT_EQ(GetFocus(), dialog.TxtUserPassword);
    test::Type(GetFocus(), "se\xC3\xB1" "a");
    // Alt+S goes to the box after the "&Servidor" label, skipping TxtDbName, which the next Alt+B
    // reaches by its own label.
    test::AltKey(GetFocus(), L's');
  });
  d.Step([&] {
    EXPECT_EQ(GetFocus(), dialog.TxtServidor);
    // Selecting all of "#ORA" first makes the typing replace it rather than add to it.
    SendMessageW(GetFocus(), EM_SETSEL, 0, -1);
    test::Type(GetFocus(), "(sqlite)");
    test::AltKey(GetFocus(), L'b');
  });
  d.Step([&] {
    EXPECT_EQ(GetFocus(), dialog.TxtDbName);
    // The presenter already holds the password before Enter, so typed text reaches it as it is
    // typed.
    EXPECT_EQ(dialog.Presenter().TxtUserPassword, "se\xC3\xB1" "a");
    test::Key(GetFocus(), VK_RETURN);
  });
  dialog.Run();
  const LoginData out = dialog.Result();
  EXPECT_TRUE(out.aceptar);
  EXPECT_EQ(out.usuario, "ana");
  EXPECT_EQ(out.password, "se\xC3\xB1" "a");
  EXPECT_EQ(out.servidor, "(sqlite)");
  // dbName was never edited, so the filled value comes back unchanged.
  EXPECT_EQ(out.dbName, "vieja.db");
  EXPECT_EQ(out.plataforma, 0);
}

TEST(FrmAccesoDialog, EscCloseBoxAndCancelarCancel) {
  struct Case {
    const char* name;
    std::function<void(FrmAccesoDialog&)> act;
  };
  const Case cases[] = {
      {"Esc", [](FrmAccesoDialog& dlg) { test::Key(dlg.TxtUserId, VK_ESCAPE); }},
      {"close box", [](FrmAccesoDialog& dlg) { test::CloseBox(dlg.Window()); }},
      {"Cancelar", [](FrmAccesoDialog& dlg) { test::Click(dlg.bcCancelar); }},
      {"Enter on Cancelar", [](FrmAccesoDialog& dlg) {
         // WM_NEXTDLGCTL with TRUE in lParam focuses that very handle. Cancelar then holds the
         // focus, so Enter presses it instead of the default IDOK.
         SendMessageW(dlg.Window(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(dlg.bcCancelar), TRUE);
         test::Key(dlg.bcCancelar, VK_RETURN);
       }},
  };
  for (const Case& c : cases) {
    FrmAccesoDialog dialog;
    Driver d;
    // Each case gets a fresh dialog and Driver. The typed name is still returned after a cancel,
    // as the second check shows.
    d.Step([&] {
      test::Type(dialog.TxtUserId, "ana");
      c.act(dialog);
    });
    dialog.Run();
    EXPECT_FALSE(dialog.Result().aceptar) << c.name;
    EXPECT_EQ(dialog.Result().usuario, "ana") << c.name;
  }
}

// The Ui port's login: the dialog comes up filled, the operator picks ORACLE with the keyboard.
TEST(FrmAccesoDialog, TheUiPortShowsIt) {
  Win32Ui ui;
  LoginData data;
  data.usuario = "admin";
  data.dbName = "velk.db";
  Driver d;
  // AskLogin shows the dialog modally. This step waits for its top-level window by caption; the
  // Step after it runs at the following tick.
  d.OnWindow("Control de Acceso", [](HWND w) {
    // The combo is reached as the next tab stop after the control with id 104. VK_DOWN then moves
    // its selection from entry 0 to 1, which is the plataforma checked below.
    HWND combo = GetNextDlgTabItem(w, GetDlgItem(w, 104), FALSE);
    SendMessageW(w, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(combo), TRUE);
    test::Key(combo, VK_DOWN);
  });
  d.Step([] { test::Key(GetFocus(), VK_RETURN); });
  ui.AskLogin(data);
  EXPECT_TRUE(data.aceptar);
  EXPECT_EQ(data.usuario, "admin");
  EXPECT_EQ(data.plataforma, 1);
}

}  // namespace
}  // namespace vz::win32
