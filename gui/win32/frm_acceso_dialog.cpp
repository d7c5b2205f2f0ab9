/*
 * Builds and runs the login dialog over the frmAcceso presenter. The constructor creates the
 * window; OnCreate adds the controls and asks the presenter where to place the window; Layout sets
 * sizes and fonts in twips for the current dpi; OnMessage hands clicks and edits to the presenter.
 * Fill copies data through the presenter into the controls, and filling_ stops the change
 * notifications this raises from being sent back. Run shows the presenter and keeps the dialog
 * modal until the presenter reports itself hidden.
 */
#include "frm_acceso_dialog.h"

namespace vz::win32 {

namespace {

// Control ids start at 101 and count up by one, so they stay apart from IDOK and IDCANCEL, which
// the buttons use and OnMessage tests first.
enum : int {
  kTxtUserId = 101,
  kTxtUserPassword,
  kTxtDbName,
  kTxtServidor,
  kCboPlataformaDB,
};

}  // namespace

FrmAccesoDialog::FrmAccesoDialog(HWND owner) : owner_(owner) {
  Create(owner, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_DLGMODALFRAME, frmAcceso::kCaption);
}

void FrmAccesoDialog::OnCreate() {
  HWND w = Window();
  // Each label just before its text box: the dialog manager moves the focus from a label's
  // letter to the next control that takes the focus.
  lbUsuario = Control(w, WC_STATICW, frmAcceso::kLblUsuario, SS_LEFT, -1);
  TxtUserId = Control(w, WC_EDITW, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, kTxtUserId, WS_EX_CLIENTEDGE);
  lbcontrasena = Control(w, WC_STATICW, frmAcceso::kLblContrasena, SS_LEFT, -1);
  TxtUserPassword = Control(w, WC_EDITW, "", ES_AUTOHSCROLL | ES_PASSWORD | WS_TABSTOP, kTxtUserPassword,
                            WS_EX_CLIENTEDGE);
  // The masking character comes from the presenter's constant; ES_PASSWORD alone would use the
  // system's default mask.
  SendMessageW(TxtUserPassword, EM_SETPASSWORDCHAR, static_cast<WPARAM>(frmAcceso::kPasswordChar), 0);
  Label1 = Control(w, WC_STATICW, frmAcceso::kLblBaseDeDatos, SS_LEFT, -1);
  TxtDbName = Control(w, WC_EDITW, "", ES_AUTOHSCROLL | WS_TABSTOP, kTxtDbName, WS_EX_CLIENTEDGE);
  Label2 = Control(w, WC_STATICW, frmAcceso::kLblServidor, SS_LEFT, -1);
  TxtServidor = Control(w, WC_EDITW, "", ES_AUTOHSCROLL | WS_TABSTOP, kTxtServidor, WS_EX_CLIENTEDGE);
  // CBS_DROPDOWNLIST lets no text be typed, so the selection index is the only value read back
  // from this box.
  CboPlataformaDB = Control(w, WC_COMBOBOXW, "", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, kCboPlataformaDB);
  for (const char* item : frmAcceso::kPlataformas) {
    SendMessageW(CboPlataformaDB, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ToWide(item).c_str()));
  }
  bcAceptar = Control(w, WC_BUTTONW, frmAcceso::kBtnAceptar, BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK);
  bcCancelar = Control(w, WC_BUTTONW, frmAcceso::kBtnCancelar, BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL);
  // The frame without caption lies under everything.
  framAcceso = Control(w, WC_BUTTONW, "", BS_GROUPBOX, -1);
  SetWindowPos(framAcceso, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // With IDOK as the default id, Enter in any text box sends IDOK and reaches bcAceptar_Click.
  SendMessageW(w, DM_SETDEFID, IDOK, 0);

  // Load: centred on the screen.
  const UINT dpi = Dpi();
  // The outer size is derived from the design client area, converted from twips to pixels at this
  // dpi, so the border and caption count when the presenter places the window.
  const SIZE outer = OuterSize(w, TwipsToPixels(frmAcceso::kClientWidth, dpi), TwipsToPixels(frmAcceso::kClientHeight, dpi), dpi);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  // Measures the owner's monitor when there is an owner, otherwise the dialog's own.
  GetMonitorInfoW(MonitorFromWindow(owner_ ? owner_ : w, MONITOR_DEFAULTTOPRIMARY), &info);
  const RECT screen = info.rcMonitor;
  // The presenter gets sizes only and returns Left and Top relative to the monitor, so the
  // monitor's origin is added. For example, if Form_Load centres, a 1920 x 1080 monitor and a 400
  // x 200 window give Left 760 and Top 440.
  presenter_.Form_Load(screen.right - screen.left, screen.bottom - screen.top, outer.cx, outer.cy);
  SetWindowPos(w, nullptr, screen.left + presenter_.Left, screen.top + presenter_.Top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FrmAccesoDialog::Layout() {
  const UINT dpi = Dpi();
  // Fonts are rebuilt here for the dpi at hand, so text size and control positions stay in step.
  SetClientSize(Window(), frmAcceso::kClientWidth, frmAcceso::kClientHeight, dpi);
  buttonFont_.MakeMessageFont(dpi);
  textBoxFont_.Make(L"Microsoft Sans Serif", 8, dpi);
  labelFont_.Make(L"Courier New", 10, dpi);
  // Arguments are left, top, width and height in twips; each label's top is 120 twips below its
  // box's top so the text lines up.
  Place(framAcceso, 0, 0, 5775, 2340, dpi);
  Place(TxtUserId, 1920, 240, 3735, 345, dpi);
  Place(TxtUserPassword, 1920, 600, 3735, 345, dpi);
  Place(TxtDbName, 1920, 1080, 3735, 345, dpi);
  Place(TxtServidor, 1920, 1440, 3735, 345, dpi);
  // A drop-down list's height is its closed height plus its list's.
  Place(CboPlataformaDB, 1905, 1890, 3765, 315 + 1200, dpi);
  Place(bcAceptar, 1440, 2415, 1350, 375, dpi);
  Place(bcCancelar, 3000, 2415, 1332, 372, dpi);
  Place(lbUsuario, 240, 360, 1455, 255, dpi);
  Place(lbcontrasena, 240, 720, 1452, 252, dpi);
  Place(Label1, 240, 1200, 1695, 255, dpi);
  Place(Label2, 240, 1560, 1455, 255, dpi);
  // The buttons and frame use the system message font; the text boxes and labels use fixed faces.
  for (HWND b : {bcAceptar, bcCancelar, framAcceso}) SetFont(b, buttonFont_.Get());
  for (HWND t : {TxtUserId, TxtUserPassword, TxtDbName, TxtServidor, CboPlataformaDB}) SetFont(t, textBoxFont_.Get());
  for (HWND l : {lbUsuario, lbcontrasena, Label1, Label2}) SetFont(l, labelFont_.Get());
}

void FrmAccesoDialog::Fill(const LoginData& data) {
  presenter_.Fill(data);
  const int plataforma = presenter_.CboPlataformaDB;
  // Each SetText raises EN_CHANGE; while filling_ is set OnMessage ignores these echoes of the
  // presenter's own values.
  filling_ = true;
  SetText(TxtUserId, presenter_.TxtUserId);
  SetText(TxtUserPassword, presenter_.TxtUserPassword);
  SetText(TxtDbName, presenter_.TxtDbName);
  SetText(TxtServidor, presenter_.TxtServidor);
  // The presenter's value is the same zero-based index that CB_GETCURSEL returns; -1 leaves
  // nothing selected.
  SendMessageW(CboPlataformaDB, CB_SETCURSEL, static_cast<WPARAM>(plataforma), 0);
  filling_ = false;
}

bool FrmAccesoDialog::OnMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR& result) {
  // Set before the switch so that every handled path reports TRUE.
  result = TRUE;
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      // A click and Enter both arrive as IDOK with BN_CLICKED; the presenter decides whether the
      // dialog hides.
      if (id == IDOK && code == BN_CLICKED) {
        presenter_.bcAceptar_Click();
        return true;
      }
      if (id == IDCANCEL) {  // the button, or Esc
        presenter_.bcCancelar_Click();
        return true;
      }
      // The id says which edit changed; its whole text is copied into the matching presenter
      // field, so the presenter follows what is typed.
      if (code == EN_CHANGE && !filling_) {
        const std::string text = TextOf(reinterpret_cast<HWND>(GetDlgItem(Window(), id)));
        if (id == kTxtUserId) presenter_.TxtUserId = text;
        if (id == kTxtUserPassword) presenter_.TxtUserPassword = text;
        if (id == kTxtDbName) presenter_.TxtDbName = text;
        if (id == kTxtServidor) presenter_.TxtServidor = text;
        return true;
      }
      // CB_GETCURSEL gives -1 when nothing is selected, and that value is stored as is.
      if (id == kCboPlataformaDB && code == CBN_SELCHANGE) {
        presenter_.CboPlataformaDB = static_cast<int>(SendMessageW(CboPlataformaDB, CB_GETCURSEL, 0, 0));
        return true;
      }
      return false;
    }
    // The close box goes through QueryUnload instead of closing the window; the loop in Run ends
    // only once the presenter hides.
    case WM_CLOSE:
      presenter_.QueryUnload();
      return true;
    default:
      return false;
  }
}

void FrmAccesoDialog::Run() {
  presenter_.Show();
  // Show comes first so that Hidden is false when the loop starts; the loop then runs with the
  // focus on TxtUserId.
  RunModal(Window(), owner_, TxtUserId, [this] { return presenter_.Hidden; });
}

}  // namespace vz::win32
