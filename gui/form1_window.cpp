/*
 * Qt window that is the Form1 presenter's view. The constructor lays out the button and label at
 * design positions, converting twips to pixels with the screen's dpi, and registers itself with
 * the presenter; the destructor unregisters it so the presenter never calls a destroyed window.
 * Load and the button run presenter sequences inside RunAtTopLevel, and a code it returns ends the
 * program.
 */
#include "form1_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include "geometry.h"
#include "program.h"

namespace vz::gui {

Form1Window::Form1Window(Form1& presenter, EndProgram endProgram)
    : presenter_(presenter), endProgram_(std::move(endProgram)) {
  // Without a given ending, the program ends by leaving the Qt event loop with the code.
  if (!endProgram_) endProgram_ = [](int code) { QCoreApplication::exit(code); };
  const double dpi = LogicalDpi(*this);
  QFont font(QStringLiteral("MS Sans Serif"), 8);
  font.setStyleHint(QFont::SansSerif);
  setFont(font);
  setWindowTitle(QString::fromUtf8(Form1::kCaption));
  resize(TwipsSize(4680, 3195, dpi));

  Command1 = new QPushButton(QString::fromUtf8(Form1::kCommand1Caption), this);
  Command1->setGeometry(TwipsRect(30, 45, 4590, 555, dpi));
  Label1 = new QLabel(QString::fromStdString(presenter_.Label1()), this);
  Label1->setGeometry(TwipsRect(165, 1710, 4485, 1395, dpi));
  Label1->setTextFormat(Qt::PlainText);
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Command1->setEnabled(presenter_.Command1Enabled());

  connect(Command1, &QPushButton::clicked, this, [this] { Command1Clicked(); });
  presenter_.SetView(this);
}

Form1Window::~Form1Window() { presenter_.SetView(nullptr); }

bool Form1Window::Load() {
  const std::optional<int> end = RunAtTopLevel([this] { presenter_.Form_Load(); });
  if (end) exitCode_ = *end;
  return !end;
}

void Form1Window::Label1Changed(const std::string& caption) {
  Label1->setText(QString::fromStdString(caption));
}

void Form1Window::Command1EnabledChanged(bool enabled) { Command1->setEnabled(enabled); }

void Form1Window::closeEvent(QCloseEvent* event) {
  if (presenter_.Running()) presenter_.RequestClose();
  // The close is always accepted; during a run the presenter only stops after the row in hand.
  event->accept();
}

void Form1Window::Command1Clicked() {
  if (const std::optional<int> end = RunAtTopLevel([this] { presenter_.Command1_Click(); })) {
    End(*end);
    return;
  }
  // A run that stopped because the window was closed ends the program with code 0.
  if (presenter_.Stopped()) End(0);
}

void Form1Window::End(int code) {
  exitCode_ = code;
  // The window is hidden first, so it is gone even if endProgram only ends the event loop later.
  hide();
  endProgram_(code);
}

}  // namespace vz::gui
