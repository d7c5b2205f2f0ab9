/*
 * Builds the login dialog's controls at their twip positions, ties each control to a field of the
 * frmAcceso presenter, and lets the presenter decide when the modal loop ends. Typing writes
 * straight into the presenter's fields. The buttons, Esc and the close box call the matching
 * presenter event and then FollowPresenter, which closes the dialog only once the presenter
 * reports itself hidden. At the end of construction the presenter's Form_Load places the window
 * from the screen and dialog sizes in pixels.
 */
#include "frm_acceso_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "geometry.h"

namespace vz::gui {

namespace {

// The style hint lets Qt substitute a sans serif face when the named one is not installed.
QFont TextBoxFont() {
  QFont font(QStringLiteral("MS Sans Serif"), 8);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

// The TypeWriter hint makes the fallback a fixed-width face when Courier is absent.
QFont LabelFont() {
  QFont font(QStringLiteral("Courier"), 10);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

}  // namespace

// CustomizeWindowHint with only the title and close hints leaves no minimise or maximise button.
FrmAccesoDialog::FrmAccesoDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  // The dpi is read once and every place() call converts with it; at 96 dpi the group box's 5775
  // twips become 5775 * 96 / 1440 = 385 pixels.
  const double dpi = LogicalDpi(*this);
  auto place = [dpi](QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(TwipsRect(left, top, width, height, dpi));
  };
  setWindowTitle(QString::fromUtf8(frmAcceso::kCaption));
  setFixedSize(TwipsSize(frmAcceso::kClientWidth, frmAcceso::kClientHeight, dpi));

  framAcceso = new QGroupBox(this);
  place(framAcceso, 0, 0, 5775, 2340);

  // The four text boxes share left 1920 and size 3735 x 345 twips and differ only in their top.
  auto textBox = [&](int top) {
    auto* edit = new QLineEdit(framAcceso);
    edit->setFont(TextBoxFont());
    place(edit, 1920, top, 3735, 345);
    return edit;
  };
  TxtUserId = textBox(240);
  TxtUserPassword = textBox(600);
  TxtUserPassword->setEchoMode(QLineEdit::Password);
  // The mask character is given to the style sheet property as its character code.
  TxtUserPassword->setStyleSheet(QStringLiteral("lineedit-password-character: %1;").arg(int{frmAcceso::kPasswordChar}));
  TxtDbName = textBox(1080);
  TxtServidor = textBox(1440);

  CboPlataformaDB = new QComboBox(framAcceso);
  CboPlataformaDB->setFont(TextBoxFont());
  // Items are added in kPlataformas order, so a combo index is the same number the presenter keeps
  // in CboPlataformaDB.
  for (const char* item : frmAcceso::kPlataformas) CboPlataformaDB->addItem(QString::fromUtf8(item));
  place(CboPlataformaDB, 1905, 1890, 3765, 315);

  bcAceptar = new QPushButton(QString::fromUtf8(frmAcceso::kBtnAceptar), this);
  place(bcAceptar, 1440, 2415, 1350, 375);
  bcAceptar->setDefault(true);
  bcCancelar = new QPushButton(QString::fromUtf8(frmAcceso::kBtnCancelar), this);
  place(bcCancelar, 3000, 2415, 1332, 372);

  // The buddy makes the caption's Alt mnemonic move the focus to that text box.
  auto label = [&](const char* caption, QLineEdit* buddy, int left, int top, int width, int height) {
    auto* l = new QLabel(QString::fromUtf8(caption), framAcceso);
    l->setFont(LabelFont());
    l->setBuddy(buddy);
    place(l, left, top, width, height);
    return l;
  };
  lbUsuario = label(frmAcceso::kLblUsuario, TxtUserId, 240, 360, 1455, 255);
  lbcontrasena = label(frmAcceso::kLblContrasena, TxtUserPassword, 240, 720, 1452, 252);
  Label1 = label(frmAcceso::kLblBaseDeDatos, TxtDbName, 240, 1200, 1695, 255);
  Label2 = label(frmAcceso::kLblServidor, TxtServidor, 240, 1560, 1455, 255);

  setTabOrder(TxtUserId, TxtUserPassword);
  setTabOrder(TxtUserPassword, TxtDbName);
  setTabOrder(TxtDbName, TxtServidor);
  setTabOrder(TxtServidor, CboPlataformaDB);
  setTabOrder(CboPlataformaDB, bcAceptar);
  setTabOrder(bcAceptar, bcCancelar);
  // The user id box starts with the focus.
  TxtUserId->setFocus();

  // One lambda serves all four text boxes through a pointer to a std::string member. textChanged
  // also fires on setText, so Fill's writes come back through here with the same values.
  auto bind = [this](QLineEdit* edit, std::string frmAcceso::*field) {
    connect(edit, &QLineEdit::textChanged, this,
            [this, field](const QString& text) { presenter_.*field = text.toStdString(); });
  };
  bind(TxtUserId, &frmAcceso::TxtUserId);
  bind(TxtUserPassword, &frmAcceso::TxtUserPassword);
  bind(TxtDbName, &frmAcceso::TxtDbName);
  bind(TxtServidor, &frmAcceso::TxtServidor);
  // The combo reports its index on every change, including the one Fill makes with
  // setCurrentIndex.
  connect(CboPlataformaDB, &QComboBox::currentIndexChanged, this,
          [this](int index) { presenter_.CboPlataformaDB = index; });
  // The presenter handles the click first; the dialog closes only if that hid it.
  connect(bcAceptar, &QPushButton::clicked, this, [this] {
    presenter_.bcAceptar_Click();
    FollowPresenter();
  });
  connect(bcCancelar, &QPushButton::clicked, this, [this] {
    presenter_.bcCancelar_Click();
    FollowPresenter();
  });

  // With no primary screen the empty rectangle gives the presenter zero screen sizes and a zero
  // origin. The presenter's Left and Top are relative to the screen, so the screen's own origin is
  // added.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect();
  presenter_.Form_Load(area.width(), area.height(), width(), height());
  move(area.x() + presenter_.Left, area.y() + presenter_.Top);
}

void FrmAccesoDialog::Fill(const LoginData& data) {
  presenter_.Fill(data);
  // The index is read from the presenter before the text boxes are set, since each setText echoes
  // into the presenter through the bindings.
  const int plataforma = presenter_.CboPlataformaDB;
  TxtUserId->setText(QString::fromStdString(presenter_.TxtUserId));
  TxtUserPassword->setText(QString::fromStdString(presenter_.TxtUserPassword));
  TxtDbName->setText(QString::fromStdString(presenter_.TxtDbName));
  TxtServidor->setText(QString::fromStdString(presenter_.TxtServidor));
  CboPlataformaDB->setCurrentIndex(plataforma);
}

// The presenter is told it is shown before the modal loop starts.
int FrmAccesoDialog::exec() {
  presenter_.Show();
  return QDialog::exec();
}

// QDialog::reject is not called: Esc becomes a Cancelar click, and the dialog ends only if the
// presenter hides.
void FrmAccesoDialog::reject() {
  presenter_.bcCancelar_Click();
  FollowPresenter();
}

// The close is accepted in every case; FollowPresenter sets the result only when QueryUnload hid
// the presenter.
void FrmAccesoDialog::closeEvent(QCloseEvent* event) {
  presenter_.QueryUnload();
  FollowPresenter();
  event->accept();
}

// Ends with Accepted when the presenter's Aceptar flag is set, otherwise Rejected. While the
// presenter is still showing, nothing happens and the dialog stays open.
void FrmAccesoDialog::FollowPresenter() {
  if (presenter_.Hidden) done(presenter_.Aceptar ? QDialog::Accepted : QDialog::Rejected);
}

}  // namespace vz::gui
