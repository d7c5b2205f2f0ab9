/*
 * Main window with a run panel below the design's area. Besides the presenter's button and label,
 * it shows a progress bar and counts for Clientes and Proveedores, the time left, the last run's
 * summary, and buttons that open the report and the changes file. The progress_ object is the
 * view's source for the panel: it calls RunProgressChanged, which redraws everything from its
 * state. The presenter reports rows to progress_ only while a click's run is in progress, after
 * which progress_ is told how the run stopped.
 */
#include "form1_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

#include "geometry.h"
#include "platform/ui/ui.h"
#include "program.h"

namespace vz::gui {

namespace {

// The design's window is 3195 twips high; the run is shown below it.
constexpr int kRunTop = 3240;
// Total client height in twips: the design's area plus the run panel.
constexpr int kHeight = 7965;

}  // namespace

Form1Window::Form1Window(Form1& presenter, EndProgram endProgram)
    : presenter_(presenter), endProgram_(std::move(endProgram)) {
  if (!endProgram_) endProgram_ = [](int code) { QCoreApplication::exit(code); };
  const double dpi = LogicalDpi(*this);
  QFont font(QStringLiteral("MS Sans Serif"), 8);
  font.setStyleHint(QFont::SansSerif);
  setFont(font);
  setWindowTitle(QString::fromUtf8(Form1::kCaption));
  resize(TwipsSize(4680, kHeight, dpi));

  Command1 = new QPushButton(QString::fromUtf8(Form1::kCommand1Caption), this);
  Command1->setGeometry(TwipsRect(30, 45, 4590, 555, dpi));
  Label1 = new QLabel(QString::fromStdString(presenter_.Label1()), this);
  Label1->setGeometry(TwipsRect(165, 1710, 4485, 1395, dpi));
  Label1->setTextFormat(Qt::PlainText);
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Command1->setEnabled(presenter_.Command1Enabled());

  // The run, below the design's 3195 twips.
  int top = kRunTop;
  // Each row is 810 twips below the last: 3240 and 4050, then the time left at 4860, the summary
  // from 5160 to 7260, and the buttons from 7335 to 7710, inside the 7965.
  for (const char* caption : {"Clientes", "Proveedores"}) {
    TableWidgets t;
    t.caption = new QLabel(QString::fromUtf8(caption), this);
    t.caption->setGeometry(TwipsRect(165, top, 1200, 285, dpi));
    t.bar = new QProgressBar(this);
    t.bar->setGeometry(TwipsRect(1365, top, 3165, 285, dpi));
    // Range 0..1 at value 0 with no format shows an empty bar with no text before any run.
    t.bar->setRange(0, 1);
    t.bar->setValue(0);
    t.bar->setFormat(QString());
    t.counts = new QLabel(this);
    t.counts->setGeometry(TwipsRect(165, top + 315, 4365, 465, dpi));
    t.counts->setTextFormat(Qt::PlainText);
    t.counts->setWordWrap(true);
    t.counts->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Tables.push_back(t);
    top += 810;
  }
  TimeLeft = new QLabel(this);
  TimeLeft->setGeometry(TwipsRect(165, top, 4365, 255, dpi));
  TimeLeft->setTextFormat(Qt::PlainText);
  Summary = new QPlainTextEdit(this);
  Summary->setGeometry(TwipsRect(165, top + 300, 4365, 2100, dpi));
  Summary->setReadOnly(true);
  Summary->setFrameShape(QFrame::StyledPanel);
  Summary->setPlaceholderText(QString::fromUtf8("Resumen de la \xC3\xBAltima ejecuci\xC3\xB3n"));
  OpenReport = new QPushButton(QString::fromUtf8("Abrir el informe"), this);
  OpenReport->setGeometry(TwipsRect(165, top + 2475, 1800, 375, dpi));
  OpenChanges = new QPushButton(QString::fromUtf8("Abrir los cambios"), this);
  OpenChanges->setGeometry(TwipsRect(2055, top + 2475, 1800, 375, dpi));

  connect(Command1, &QPushButton::clicked, this, [this] { Command1Clicked(); });
  connect(OpenReport, &QPushButton::clicked, this, [this] { OpenReportClicked(); });
  connect(OpenChanges, &QPushButton::clicked, this, [this] { OpenChangesClicked(); });
  presenter_.SetView(this);
  progress_.SetView(this);
  // The first call paints the panel's empty or last-known state before the window is shown.
  RunProgressChanged();
}

Form1Window::~Form1Window() {
  presenter_.SetView(nullptr);
  // Both registrations are removed, so neither the presenter nor progress_ calls the destroyed
  // window.
  progress_.SetView(nullptr);
}

bool Form1Window::Load() {
  const std::optional<int> end = RunAtTopLevel([this] { presenter_.Form_Load(); });
  if (end) exitCode_ = *end;
  return !end;
}

void Form1Window::Label1Changed(const std::string& caption) {
  Label1->setText(QString::fromStdString(caption));
}

void Form1Window::Command1EnabledChanged(bool enabled) { Command1->setEnabled(enabled); }

void Form1Window::RunProgressChanged() {
  const std::vector<TableProgress>& tables = progress_.Tables();
  for (std::size_t i = 0; i < Tables.size(); ++i) {
    TableWidgets& w = Tables[i];
    // Rows with no table in progress_ go back to the empty state.
    if (i >= tables.size()) {
      w.bar->setRange(0, 1);
      w.bar->setValue(0);
      w.bar->setFormat(QString());
      w.counts->clear();
      continue;
    }
    const TableProgress& t = tables[i];
    const long done = t.counts.leidos;
    // A table without a total (its count failed) fills when it ends.
    const long total = t.total ? *t.total : (t.ended ? done : done + 1);
    w.bar->setRange(0, static_cast<int>(std::max(total, 1L)));
    // An ended table with a total of 0 shows a full bar of range 1; otherwise the value is capped
    // at the range.
    w.bar->setValue(static_cast<int>(total == 0 && t.ended ? 1 : std::min(done, std::max(total, 1L))));
    w.bar->setFormat(t.total ? QStringLiteral("%1 de %2").arg(done).arg(*t.total) : QString::number(done));
    w.counts->setText(QString::fromStdString(RunProgress::CountsText(t.counts)));
  }
  TimeLeft->setText(QString::fromStdString(progress_.TimeLeftText()));
  const QString summary = QString::fromStdString(progress_.Summary());
  // The text is replaced only when it changed, not on every update.
  if (Summary->toPlainText() != summary) Summary->setPlainText(summary);
  // During a run both buttons are disabled; afterwards each is enabled only when its file is
  // available, and its tooltip shows the path.
  if (progress_.Running()) {
    OpenReport->setEnabled(false);
    OpenChanges->setEnabled(false);
  } else {
    OpenReport->setEnabled(progress_.ReportAvailable());
    OpenReport->setToolTip(QString::fromStdString(RunProgress::ReportPath()));
    OpenChanges->setEnabled(progress_.ChangesAvailable());
    OpenChanges->setToolTip(QString::fromStdString(RunProgress::ChangesPath()));
  }
}

namespace {

// Opens `path` with the desktop's program for it; `que` names the file in the message.
void OpenFile(const std::string& path, const std::string& que) {
  // When no program can open the file, openUrl returns false and the user gets a message instead.
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)))) {
    MsgBox("No se pudo abrir " + que + " \"" + path + "\": no hay un programa para abrirlo.",
           style::kOkOnly + style::kExclamation, "");
  }
}

}  // namespace

void Form1Window::OpenReportClicked() { OpenFile(RunProgress::ReportPath(), "el informe"); }

void Form1Window::OpenChangesClicked() { OpenFile(RunProgress::ChangesPath(), "el archivo de cambios"); }

void Form1Window::closeEvent(QCloseEvent* event) {
  if (presenter_.Running()) presenter_.RequestClose();
  event->accept();
}

void Form1Window::Command1Clicked() {
  // The presenter yields to the window system during a run, so a click can arrive while a run is
  // still in progress; it is ignored.
  if (presenter_.Running()) return;
  // progress_ receives rows only for the duration of this call, and is unregistered before the
  // program may end.
  presenter_.SetObserver(&progress_);
  const std::optional<int> end = RunAtTopLevel([this] { presenter_.Command1_Click(); });
  presenter_.SetObserver(nullptr);
  // Records how the run stopped before the window may be hidden or the program ended.
  progress_.End(presenter_.StopReason());
  if (end) {
    End(*end);
    return;
  }
  if (presenter_.Stopped()) End(0);
}

void Form1Window::End(int code) {
  exitCode_ = code;
  hide();
  endProgram_(code);
}

}  // namespace vz::gui
