// frmAcceso on screen: the modal login dialog "Control de Acceso" that renders the
// frmAcceso presenter and forwards its events.
//
// Fixed border with the close box only, client area 5850 x 2820 twips, centred on the
// screen when loaded. Tab order: TxtUserId, TxtUserPassword, TxtDbName, TxtServidor,
// CboPlataformaDB, bcAceptar, bcCancelar; the labels "&Usuario", "&Contraseña",
// "&Base de Datos" and "&Servidor" (Courier) move the focus to their text boxes (sans
// serif) with Alt and the letter. The password box shows "*" for every character.
// "Aceptar" is the default button (Enter in any text box confirms with what was typed);
// "Cancelar", Esc and the close box cancel.
//
// The connection manager's sequence: construct (loads), Fill, exec (returns once the
// presenter is hidden), Result. Every edit goes to the presenter as it is typed.
#pragma once

#include <QDialog>

#include "data/frm_acceso.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vz::gui {

class FrmAccesoDialog : public QDialog {
  Q_OBJECT

 public:
  explicit FrmAccesoDialog(QWidget* parent = nullptr);

  // Puts `data` into the presenter and the controls.
  void Fill(const LoginData& data);
  // The presenter's state as the connection manager reads it back.
  LoginData Result() const { return presenter_.Result(); }
  const frmAcceso& Presenter() const { return presenter_; }

  int exec() override;

  QGroupBox* framAcceso = nullptr;
  QLineEdit* TxtUserId = nullptr;
  QLineEdit* TxtUserPassword = nullptr;
  QLineEdit* TxtDbName = nullptr;
  QLineEdit* TxtServidor = nullptr;
  QComboBox* CboPlataformaDB = nullptr;
  QPushButton* bcAceptar = nullptr;
  QPushButton* bcCancelar = nullptr;
  QLabel* lbUsuario = nullptr;
  QLabel* lbcontrasena = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;

 protected:
  void reject() override;  // Esc
  void closeEvent(QCloseEvent* event) override;

 private:
  // Ends the modal loop once the presenter has hidden itself.
  void FollowPresenter();

  frmAcceso presenter_;
};

}  // namespace vz::gui
