/*
 * A 5 ms timer drives everything: each Poll looks at the active modal widget, records a dialog it
 * has not seen yet, and applies the next queued action to it, or Esc when the queue is empty. A
 * "vzSeen" property on the dialog keeps any dialog from being recorded twice. The action runs from
 * a zero-delay single shot, after Poll has returned. lastActed_ and stalePolls_ together catch a
 * dialog that is still up after its action and close it after kStalePolls polls.
 */
#include "dialog_answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <algorithm>

namespace vz::gui::test {

namespace {
constexpr int kStalePolls = 400;  // about two seconds at one poll every 5 ms
}  // namespace

DialogAnswerer::DialogAnswerer() {
  timer_.setInterval(5);
  // The timeout fires under whatever event loop is running, including a dialog's own modal loop,
  // so dialogs opened deep inside a call are still answered.
  connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
  timer_.start();
}

void DialogAnswerer::QueueClick(int answer) { Queue(Click(answer)); }
void DialogAnswerer::QueueKey(int key) { Queue(Key(key)); }
void DialogAnswerer::QueueClose() { Queue(Close()); }

std::vector<QString> DialogAnswerer::Texts() const {
  std::vector<QString> out;
  for (const auto& s : seen_) out.push_back(s.text);
  return out;
}

int DialogAnswerer::Unexpected() const {
  return static_cast<int>(std::count_if(seen_.begin(), seen_.end(), [](const SeenDialog& s) { return s.unexpected; }));
}

DialogAnswerer::Action DialogAnswerer::Click(int answer) {
  return [answer](QWidget& dialog) {
    // Buttons are matched by their "vzAnswer" code, never by caption. QFAIL returns only from this
    // lambda, so the box stays open until the stale-poll close ends it.
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) {
      if (b->property("vzAnswer").toInt() == answer) {
        b->click();
        return;
      }
    }
    QFAIL("no button with that answer");
  };
}

DialogAnswerer::Action DialogAnswerer::Key(int key) {
  return [key](QWidget& dialog) {
    // The key goes to the focused child, as a real key press would, so Return reaches the default
    // button. It falls back to the dialog itself.
    QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
    QTest::keyClick(target, static_cast<Qt::Key>(key));
  };
}

DialogAnswerer::Action DialogAnswerer::Close() {
  return [](QWidget& dialog) { dialog.close(); };
}

void DialogAnswerer::Poll() {
  QWidget* dialog = QApplication::activeModalWidget();
  // The dialog last acted on is still visible. Count the polls and close it once the count reaches
  // 400; the == check fires the close only once.
  if (dialog && dialog == lastActed_ && dialog->isVisible()) {
    if (++stalePolls_ == kStalePolls) dialog->close();
    return;
  }
  stalePolls_ = 0;
  // The property survives between polls, so a dialog that stays up is recorded and acted on only
  // once.
  if (!dialog || !dialog->isVisible() || dialog->property("vzSeen").toBool()) return;
  dialog->setProperty("vzSeen", true);

  SeenDialog seen;
  seen.className = QString::fromUtf8(dialog->metaObject()->className());
  seen.title = dialog->windowTitle();
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
    // A subclass of QMessageBox would report its own class name, so every message box is recorded
    // under one fixed name.
    seen.className = QStringLiteral("QMessageBox");
    seen.text = box->text();
    seen.icon = box->icon();
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* b : box->buttons()) buttons.push_back(b);
    // The order of box->buttons() need not follow the layout, so the buttons are sorted by their x
    // offset within the box.
    std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton* a, QAbstractButton* b) {
      return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
    });
    for (QAbstractButton* b : buttons) seen.answers.push_back(b->property("vzAnswer").toInt());
    if (box->defaultButton()) seen.defaultAnswer = box->defaultButton()->property("vzAnswer").toInt();
  } else if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
    seen.text = input->labelText();
  }

  Action action;
  if (!actions_.empty()) {
    action = std::move(actions_.front());
    actions_.pop_front();
  } else {
    seen.unexpected = true;
    action = Key(Qt::Key_Escape);
  }
  seen_.push_back(seen);
  // Acting from a fresh event keeps this poll free to find a dialog that the action opens.
  QPointer<QWidget> target(dialog);
  lastActed_ = dialog;
  QTimer::singleShot(0, this, [target, action = std::move(action)] {
    if (target) action(*target);
  });
}

}  // namespace vz::gui::test
