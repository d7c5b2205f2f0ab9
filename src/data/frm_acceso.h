// frmAcceso: the logic of the login dialog "Control de Acceso".
//
// The operator types user, password, database (Oracle: data source) and server, and
// picks the platform: CboPlataformaDB item 0 "SQL Server" or 1 "ORACLE" (only index 1
// counts as Oracle; no selection counts as SQL Server). The dialog only records whether
// the operator confirmed: Aceptar is true after bcAceptar (Enter), false after
// bcCancelar (Esc) or any other way of closing. Every showing starts from a fresh
// presenter, so Aceptar starts false.
//
// The view (Qt) renders these fields, calls Form_Load with the screen and window sizes,
// calls Show, forwards the button clicks and the close box (QueryUnload), and returns
// from its modal loop once Hidden is true again. Sizes and positions are in twips.
#pragma once

#include <array>
#include <string>

#include "platform/ui/ui.h"

namespace vz {

class frmAcceso {
 public:
  static constexpr const char* kCaption = "Control de Acceso";
  static constexpr int kClientWidth = 5850;
  static constexpr int kClientHeight = 2820;
  static constexpr std::array<const char*, 2> kPlataformas = {"SQL Server", "ORACLE"};
  static constexpr const char* kLblUsuario = "&Usuario";
  static constexpr const char* kLblContrasena = "&Contrase\xC3\xB1" "a";
  static constexpr const char* kLblBaseDeDatos = "&Base de Datos";
  static constexpr const char* kLblServidor = "&Servidor";
  static constexpr const char* kBtnAceptar = "Aceptar";
  static constexpr const char* kBtnCancelar = "Cancelar";
  static constexpr char kPasswordChar = '*';

  bool Aceptar = false;
  std::string TxtUserId;
  std::string TxtUserPassword;
  std::string TxtDbName;
  std::string TxtServidor;
  int CboPlataformaDB = -1;  // the selected index (ListIndex); -1 none
  int Left = 0;
  int Top = 0;
  bool Hidden = true;

  // Load: centres the window on the screen.
  void Form_Load(int screenW, int screenH, int windowW, int windowH);
  void Show() { Hidden = false; }
  void bcAceptar_Click();
  void bcCancelar_Click();
  // The close box: counts as cancelling.
  void QueryUnload();

  // Fills the texts and the platform from `data` (the connection manager selects 0).
  void Fill(const LoginData& data);
  // The dialog's state as the connection manager reads it back: user, database and
  // server without their edge blanks (a name typed as " ana" logs in as "ana"), the
  // password exactly as typed.
  LoginData Result() const;
};

}  // namespace vz
