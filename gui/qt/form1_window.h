// Form1 on screen: the main window that renders the Form1 presenter and forwards its
// events, with the program's top-level handling around both.
//
// Caption "Form1"; Command1 across the top, Label1 (word wrap) below it, at their design
// positions and sizes in pixels of the screen. Below the design's 3195 twips the window
// shows the run (RunProgress): per table a caption, a progress bar "rows done de total"
// and the counts; the time left; after a run the summary, "Abrir el informe", which
// opens the last run's report (ultima-ejecucion.csv in the program folder) with the
// desktop's program for it, and beside it "Abrir los cambios", which opens the last run's
// change file (ultimos-cambios.csv) the same way. Each is disabled while its file is
// missing and during a run.
// Load runs the start-up sequence before the window is first shown. The button runs the
// synchronisation; the presenter disables it during the run, updates the label after
// every row and yields to the window system after every row, so the label repaints and
// the window can be moved. Closing the window during a run asks the presenter to stop
// after the row in hand; the program then ends with code 0. An error escaping either
// sequence is reported (RunAtTopLevel) and ends the program through `endProgram`.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "app/form1.h"
#include "app/run_progress.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vz::gui {

class Form1Window : public QWidget, public Form1View, public RunProgressView {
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

  // The run, below the design's controls: one entry per table of the run, in order.
  struct TableWidgets {
    QLabel* caption = nullptr;
    QProgressBar* bar = nullptr;
    QLabel* counts = nullptr;
  };
  std::vector<TableWidgets> Tables;
  QLabel* TimeLeft = nullptr;
  QPlainTextEdit* Summary = nullptr;
  QPushButton* OpenReport = nullptr;
  QPushButton* OpenChanges = nullptr;
  RunProgress& Progress() { return progress_; }

  void Label1Changed(const std::string& caption) override;
  void Command1EnabledChanged(bool enabled) override;
  void RunProgressChanged() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Command1Clicked();
  void OpenReportClicked();
  void OpenChangesClicked();
  void End(int code);

  Form1& presenter_;
  RunProgress progress_;
  EndProgram endProgram_;
  int exitCode_ = 0;
};

}  // namespace vz::gui
