/*
 * Carries the login dialog's state between the view and the connection manager. The view's events
 * set Aceptar and Hidden, Fill loads the fields before showing, and Result reads them back.
 */
#include "data/frm_acceso.h"

#include "platform/basic/text.h"

namespace vz {

void frmAcceso::Form_Load(int screenW, int screenH, int windowW, int windowH) {
  Aceptar = false;
  // Uses integer halves: a 15360-wide screen and a 5850-wide window give Left 4755.
  Left = (screenW - windowW) / 2;
  Top = (screenH - windowH) / 2;
}

void frmAcceso::bcAceptar_Click() {
  Aceptar = true;
  Hidden = true;
}

void frmAcceso::bcCancelar_Click() {
  Aceptar = false;
  Hidden = true;
}

void frmAcceso::QueryUnload() {
  Aceptar = false;
  Hidden = true;
}

void frmAcceso::Fill(const LoginData& data) {
  TxtUserId = data.usuario;
  TxtUserPassword = data.password;
  TxtDbName = data.dbName;
  TxtServidor = data.servidor;
  CboPlataformaDB = data.plataforma;
}

LoginData frmAcceso::Result() const {
  LoginData data;
  data.usuario = text::Trim(TxtUserId);
  data.password = TxtUserPassword;
  data.dbName = text::Trim(TxtDbName);
  data.servidor = text::Trim(TxtServidor);
  // Any index other than 1, including -1 for no selection, becomes 0.
  data.plataforma = CboPlataformaDB == 1 ? 1 : 0;
  data.aceptar = Aceptar;
  return data;
}

}  // namespace vz
