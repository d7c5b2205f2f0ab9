// Form1 on screen: the main window that renders the Form1 presenter and forwards its
// events, with the program's top-level handling around both.
//
// Caption "Form1", client area 4680 x 3195 twips; Command1 across the top, Label1 (word
// wrap) in the lower part, at their design positions and sizes in pixels of the screen.
// Load runs the start-up sequence before the window is first shown. The button runs the
// synchronisation; the presenter disables it during the run, updates the label after
// every row and yields to the window system after every row, so the label repaints and
// the window can be moved. Closing the window during a run asks the presenter to stop
// after the row in hand; the program then ends with code 0. An error escaping either
// sequence is reported (RunAtTopLevel) and ends the program through `endProgram`.
#pragma once

#include <QWidget>
#include <functional>

#include "app/form1.h"

class QLabel;
class QPushButton;

namespace vz::gui {

class Form1Window : public QWidget, public Form1View {
  Q_OBJECT

 public:
  using EndProgram = std::function<void(int code)>;

  // `endProgram` ends the program with a code; by default it leaves the event loop.
  explicit Form1Window(Form1& presenter, EndProgram endProgram = {});
  ~Form1Window() override;

  // Form_Load at the top level: false when the program must end, with ExitCode().
  bool Load();
  int ExitCode() const { return exitCode_; }

  QPushButton* Command1 = nullptr;
  QLabel* Label1 = nullptr;

  void Label1Changed(const std::string& caption) override;
  void Command1EnabledChanged(bool enabled) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Command1Clicked();
  void End(int code);

  Form1& presenter_;
  EndProgram endProgram_;
  int exitCode_ = 0;
};

}  // namespace vz::gui
