// Answers the modal dialogs that the code under test opens, as an operator would, and
// records what each one showed.
//
// While it lives, it looks for a new modal dialog whenever the event loop runs (every
// dialog's own modal loop included). For each one it records the title, text, icon and
// buttons (a message box's buttons by their "vzAnswer" codes, left to right as laid out,
// and the default one), then applies the next queued action. With nothing queued a
// dialog is dismissed with Esc and counted as unexpected. A dialog that is still up long
// after its action ran (a failed check inside the action) is closed, so that a failing
// test ends instead of waiting forever.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

class QWidget;

namespace vz::gui::test {

struct SeenDialog {
  QString className;  // "QMessageBox", "QInputDialog", "vz::gui::FrmAccesoDialog"...
  QString title;
  QString text;        // a message box's text, an input dialog's label
  int icon = 0;        // QMessageBox::Icon
  std::vector<int> answers;
  int defaultAnswer = 0;
  bool unexpected = false;
};

class DialogAnswerer : public QObject {
 public:
  using Action = std::function<void(QWidget& dialog)>;

  DialogAnswerer();

  void Queue(Action action) { actions_.push_back(std::move(action)); }
  // Message boxes: clicks the button that gives `answer`.
  void QueueClick(int answer);
  void QueueKey(int key);  // a key pressed on the dialog (Qt::Key_Escape, Qt::Key_Return)
  void QueueClose();       // the close box

  const std::vector<SeenDialog>& Seen() const { return seen_; }
  std::vector<QString> Texts() const;
  std::size_t Pending() const { return actions_.size(); }
  int Unexpected() const;

  static Action Click(int answer);
  static Action Key(int key);
  static Action Close();

 private:
  void Poll();

  QTimer timer_;
  QPointer<QWidget> lastActed_;
  int stalePolls_ = 0;
  std::deque<Action> actions_;
  std::vector<SeenDialog> seen_;
};

}  // namespace vz::gui::test
