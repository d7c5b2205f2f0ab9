// frmAcceso on screen: the modal login dialog "Control de Acceso" that renders the
// frmAcceso presenter and forwards its events.
//
// Fixed dialog border with the close box only, client area 5850 x 2820 twips (scaled with
// the monitor's dpi), centred on the screen when loaded, the program's icon. Controls at
// their design positions and sizes; in tab order TxtUserId, TxtUserPassword, TxtDbName,
// TxtServidor, CboPlataformaDB ("SQL Server", "ORACLE"), bcAceptar, bcCancelar. The labels
// "&Usuario", "&Contraseña", "&Base de Datos" and "&Servidor" (Courier New) each stand just
// before their text box, so Alt and the underlined letter moves the focus there; the
// text boxes write in Microsoft Sans Serif. The password box shows "*" for every
// character. "Aceptar" is the default button (Enter in any text box confirms with what
// was typed); "Cancelar", Esc and the close box cancel.
//
// The connection manager's sequence: construct (loads), Fill, Run (returns once the
// presenter is hidden), Result. Every edit goes to the presenter as it is typed.
#pragma once

#include "data/frm_acceso.h"
#include "dialog_view.h"

namespace vz::win32 {

class FrmAccesoDialog : public DialogView {
 public:
  explicit FrmAccesoDialog(HWND owner = nullptr);

  // Puts `data` into the presenter and the controls.
  void Fill(const LoginData& data);
  // Shows the dialog modally until the presenter hides itself.
  void Run();
  // The presenter's state as the connection manager reads it back.
  LoginData Result() const { return presenter_.Result(); }
  const frmAcceso& Presenter() const { return presenter_; }

  HWND framAcceso = nullptr;
  HWND TxtUserId = nullptr;
  HWND TxtUserPassword = nullptr;
  HWND TxtDbName = nullptr;
  HWND TxtServidor = nullptr;
  HWND CboPlataformaDB = nullptr;
  HWND bcAceptar = nullptr;
  HWND bcCancelar = nullptr;
  HWND lbUsuario = nullptr;
  HWND lbcontrasena = nullptr;
  HWND Label1 = nullptr;
  HWND Label2 = nullptr;

 protected:
  void OnCreate() override;
  void Layout() override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

 private:
  HWND owner_;
  frmAcceso presenter_;
  Font buttonFont_, textBoxFont_, labelFont_;
  bool filling_ = false;
};

}  // namespace vz::win32
