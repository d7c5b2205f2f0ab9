// Works the program's real windows as an operator would, through Windows messages posted
// to them: clicks (mouse button down and up in a control), keys (key down and up, which
// the window's message loop translates and hands to the dialog manager), typed characters
// and the close box. Nothing is called on a view directly.
//
// A Driver runs its steps from a timer of the test's thread, so they run inside whatever
// message loop the program is in (a modal window's, a message box's, the run's yields).
// The timer's message comes only when no other message is waiting, so each step sees the
// windows after everything the step before it posted has been handled. A step waits for
// its window: Step() runs at the next tick, When() once a new top-level window of the
// thread that is visible and enabled passes its test. A message box that no step waits
// for is answered with its default button and counted as unexpected; a step that waits
// more than 20 s fails the test and its window is closed, so that no test hangs.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "win32_base.h"

namespace vz::win32::test {

// A message box as the operator sees it.
struct Box {
  HWND window = nullptr;
  std::string title;
  std::string text;
  std::vector<int> answers;  // the buttons' answers (their ids), left to right
  int defaultAnswer = 0;     // the button drawn as the default one
  int icon = 0;  // 16 critical, 32 question, 48 exclamation, 64 information, 0 none
};

bool IsMessageBox(HWND window);
Box ReadBox(HWND box);
// The button of a dialog whose id is `id` (a message box's answer).
HWND Button(HWND dialog, int id);

void Click(HWND control);
void ClickAt(HWND window, int x, int y);
void DoubleClickAt(HWND window, int x, int y);
void Key(HWND target, UINT vk);
// Alt and a letter, as the dialog manager sees it (a label's underlined letter).
void AltKey(HWND target, wchar_t letter);
void Type(HWND target, const std::string& utf8);
void CloseBox(HWND window);

// Handles this thread's messages until `done` holds or `seconds` pass; false on time-out.
bool PumpUntil(const std::function<bool()>& done, double seconds = 30);
// The visible top-level windows of this thread whose caption is `caption`.
std::vector<HWND> WindowsTitled(const std::string& caption);

class Driver {
 public:
  Driver();
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  void Step(std::function<void()> step);
  void When(std::function<bool(HWND)> test, std::function<void(HWND)> step);
  // The next message box: recorded in Boxes(), then `step` runs with it.
  void OnBox(std::function<void(const Box&)> step);
  // The next message box, recorded and answered with the button of `answer`.
  void Answer(int answer);
  // The next top-level window with this caption.
  void OnWindow(const std::string& caption, std::function<void(HWND)> step);

  const std::vector<Box>& Boxes() const { return boxes_; }
  std::vector<std::string> BoxTexts() const;
  int Unexpected() const { return unexpected_; }
  bool Done() const { return steps_.empty(); }

 private:
  struct Pending {
    std::function<bool(HWND)> test;  // empty: runs at the next tick
    std::function<void(HWND)> step;
  };
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  void Run();

  std::deque<Pending> steps_;
  std::vector<Box> boxes_;
  std::set<HWND> seen_;
  int unexpected_ = 0;
  UINT_PTR timer_ = 0;
  bool running_ = false;
  std::chrono::steady_clock::time_point waitingSince_;
};

}  // namespace vz::win32::test
