// Form1 on screen: the main window that renders the Form1 presenter and forwards its
// events, with the program's top-level handling around both.
//
// Caption "Form1", the program's icon; Command1 across the top, Label1 (word wrap) below
// it, at their design positions and sizes in twips, shown in pixels of the monitor's dpi,
// in Microsoft Sans Serif 8. Below the design's 3195 twips the window shows the run
// (RunProgress): per table a caption, a progress bar that writes "rows done de total" in
// its middle, and the counts; the time left (these follow the run ten times a second:
// repainting them after every row would slow the run on a slow display, a remote desktop
// say); after a run the summary (a read-only box
// that reads "Resumen de la última ejecución" while it is empty), "Abrir el informe",
// which opens the last run's report (ultima-ejecucion.csv in the program folder) with the
// program Windows associates with it, and beside it "Abrir los cambios", which opens the
// last run's change file (ultimos-cambios.csv) the same way; each is disabled while its
// file is missing and during a run, and its tool tip names the file.
//
// Load runs the start-up sequence before the window is first shown. The button runs the
// synchronisation; the presenter disables it during the run, updates the label after
// every row and yields to Windows after every row (Win32Ui::DoEvents), so the label and the
// bars repaint and the window can be moved. Closing the window during a run asks the
// presenter to stop after the row in hand; the program then ends with code 0. Closing it
// otherwise ends the program with code 0. An error escaping either sequence is reported
// (RunAtTopLevel) and ends the program through `endProgram`.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/run_progress.h"
#include "dialog_view.h"

namespace vz::win32 {

class Form1Window : public DialogView, public Form1View, public RunProgressView {
 public:
  using EndProgram = std::function<void(int code)>;
  // Opens a file with its associated program; false when none could.
  using OpenFile = std::function<bool(const std::string& path)>;

  static constexpr double kClientWidth = 4680;
  static constexpr double kClientHeight = 7965;  // the design's 3195, and the run below it
  static constexpr int kCommand1Id = 1001;
  static constexpr int kOpenReportId = 1002;
  static constexpr int kOpenChangesId = 1003;

  // `endProgram` ends the program with a code; by default it posts WM_QUIT with it.
  explicit Form1Window(Form1& presenter, EndProgram endProgram = {});
  ~Form1Window() override;

  // Form_Load at the top level: false when the program must end, with ExitCode().
  bool Load();
  int ExitCode() const { return exitCode_; }
  void Show();
  // How "Abrir el informe" and "Abrir los cambios" open their files (by default
  // ShellExecute's "open").
  void SetOpenFile(OpenFile open) { openFile_ = std::move(open); }
  // How often the bars, counts and time left follow a run (by default every 100 ms; the
  // label shows every row).
  void SetRefreshInterval(std::chrono::milliseconds interval) { refreshInterval_ = interval; }

  HWND Command1 = nullptr;
  HWND Label1 = nullptr;
  struct TableWidgets {
    HWND caption = nullptr;
    HWND bar = nullptr;  // its window text is what it writes: "3 de 10"
    HWND counts = nullptr;
  };
  std::vector<TableWidgets> Tables;
  HWND TimeLeft = nullptr;
  HWND Summary = nullptr;
  HWND OpenReport = nullptr;
  HWND OpenChanges = nullptr;
  RunProgress& Progress() { return progress_; }

  void Label1Changed(const std::string& caption) override;
  void Command1EnabledChanged(bool enabled) override;
  void RunProgressChanged() override;

 protected:
  void OnCreate() override;
  void Layout() override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

 private:
  void Command1Clicked();
  // Opens `path` (`que` names it in the message when it cannot).
  void OpenClicked(const std::string& path, const std::string& que);
  void SetToolTip(HWND control, const std::string& text);
  // The summary's scroll bar shows only when its lines do not fit.
  void FitSummaryScrollBar();
  void End(int code);

  Form1& presenter_;
  RunProgress progress_;
  EndProgram endProgram_;
  OpenFile openFile_;
  int exitCode_ = 0;
  std::chrono::milliseconds refreshInterval_{100};
  std::chrono::steady_clock::time_point shownAt_{};
  std::ptrdiff_t shownEnded_ = -1;
  Font font_;
  HWND toolTip_ = nullptr;
};

}  // namespace vz::win32
