/*
 * The Qt side of the program's Ui: message boxes, input boxes, the login dialog and event pumping.
 * Each dialog is parented to the modal window on top, or else to the active window.
 * MsgBoxLayoutFor splits a message box style number into buttons, icon, default button and escape
 * answer. The buttons take their Spanish captions from ButtonCaption, and MsgBox returns the
 * answer constant of the button that was pressed.
 */
#include "qt_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QPushButton>
#include <map>

#include "frm_acceso_dialog.h"

namespace vz::gui {

namespace {

// The window a dialog belongs to: the modal dialog on top, else the active window.
QWidget* DialogParent() {
  // Preferring the modal widget keeps a box opened from a lookup window above that window rather
  // than behind it.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

// Room for the caption's icon and buttons beside the title text.
constexpr int kTitleBarExtra = 120;

// Widens the box so that its title is not cut in the caption bar, as the platform's
// message boxes grow to their title.
void FitTitle(QMessageBox& box) {
  // The function adds an invisible spacer row spanning every column, as wide as the bold title
  // plus 120 pixels, which sets the box's minimum width. A box whose layout is not a grid is left
  // as it is.
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  QFont titleFont = box.font();
  titleFont.setBold(true);
  const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarExtra;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
                grid->columnCount());
}

}  // namespace

MsgBoxLayout MsgBoxLayoutFor(int s) {
  using namespace answer;
  MsgBoxLayout layout;
  // Button codes not listed fall back to a single OK button.
  switch (style::Buttons(s)) {
    case style::kOkCancel:
      layout.answers = {kOk, kCancel};
      break;
    case style::kAbortRetryIgnore:
      layout.answers = {kAbort, kRetry, kIgnore};
      break;
    case style::kYesNoCancel:
      layout.answers = {kYes, kNo, kCancel};
      break;
    case style::kYesNo:
      layout.answers = {kYes, kNo};
      break;
    case style::kRetryCancel:
      layout.answers = {kRetry, kCancel};
      break;
    default:
      layout.answers = {kOk};
      break;
  }
  switch (style::Icon(s)) {
    case style::kCritical:
      layout.icon = QMessageBox::Critical;
      break;
    case style::kQuestion:
      layout.icon = QMessageBox::Question;
      break;
    case style::kExclamation:
      layout.icon = QMessageBox::Warning;
      break;
    case style::kInformation:
      layout.icon = QMessageBox::Information;
      break;
    default:
      layout.icon = QMessageBox::NoIcon;
      break;
  }
  // The default button code indexes the answers; for example, index 2 with Yes, No, Cancel gives
  // Cancel. An index past the end, such as 3 with OK, Cancel, falls back to the first answer.
  const auto index = static_cast<std::size_t>(style::DefaultButton(s));
  layout.defaultAnswer = index < layout.answers.size() ? layout.answers[index] : layout.answers.front();
  layout.escapeAnswer = NegativeAnswer(s);
  return layout;
}

QString ButtonCaption(int a) {
  switch (a) {
    case answer::kOk:
      return QStringLiteral("Aceptar");
    case answer::kCancel:
      return QStringLiteral("Cancelar");
    case answer::kAbort:
      return QStringLiteral("Anular");
    case answer::kRetry:
      return QStringLiteral("Reintentar");
    case answer::kIgnore:
      return QStringLiteral("Omitir");
    case answer::kYes:
      // Writing the caption as UTF-8 bytes keeps the accented letter intact whatever the source
      // encoding.
      return QString::fromUtf8("S\xC3\xAD");
    case answer::kNo:
      return QStringLiteral("No");
    default:
      return QString();
  }
}

QString DisplayText(const std::string& text) {
  QString out = QString::fromStdString(text);
  // CRLF is replaced before lone CR, so each CRLF becomes one line break rather than two.
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(QChar('\r'), QChar('\n'));
  return out;
}

int QtUi::MsgBox(const std::string& text, int style, const std::string& title) {
  const MsgBoxLayout layout = MsgBoxLayoutFor(style);
  QMessageBox box(DialogParent());
  box.setWindowTitle(QString::fromStdString(ResolveTitle(title)));
  // With plain text, characters like < and & in the message are shown literally.
  box.setTextFormat(Qt::PlainText);
  box.setText(DisplayText(text));
  box.setIcon(layout.icon);
  // One role for every button keeps them in the order given, whatever the desktop's
  // button-box convention.
  std::map<QAbstractButton*, int> answers;
  for (int a : layout.answers) {
    QPushButton* button = box.addButton(ButtonCaption(a), QMessageBox::AcceptRole);
    button->setProperty("vzAnswer", a);
    answers[button] = a;
    if (a == layout.defaultAnswer) box.setDefaultButton(button);
    if (a == layout.escapeAnswer) box.setEscapeButton(button);
  }
  FitTitle(box);
  box.exec();
  // If the box closes without a button, clickedButton matches none, and the escape answer is
  // returned.
  const auto it = answers.find(box.clickedButton());
  return it != answers.end() ? it->second : layout.escapeAnswer;
}

std::string QtUi::InputBox(const std::string& prompt, const std::string& title,
                           const std::string& defaultText) {
  QInputDialog dialog(DialogParent());
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(QString::fromStdString(ResolveTitle(title)));
  dialog.setLabelText(DisplayText(prompt));
  dialog.setTextValue(QString::fromStdString(defaultText));
  dialog.setOkButtonText(ButtonCaption(answer::kOk));
  dialog.setCancelButtonText(ButtonCaption(answer::kCancel));
  // A cancel returns an empty string, the same result as accepting an empty text.
  if (dialog.exec() != QDialog::Accepted) return std::string();
  return dialog.textValue().toStdString();
}

void QtUi::AskLogin(LoginData& data) {
  FrmAccesoDialog dialog(DialogParent());
  dialog.Fill(data);
  dialog.exec();
  // The dialog's result is copied back however the dialog was closed.
  data = dialog.Result();
}

// Handles the events already pending, once, without waiting for new ones.
void QtUi::DoEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace vz::gui
