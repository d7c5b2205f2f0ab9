/*
 * Test helpers that drive the current thread's windows by posting synthetic input, and a Driver
 * that runs queued steps from a 25 ms thread timer. The timer fires only while the thread pumps
 * messages, for example inside a modal loop or PumpUntil. On each tick the Driver runs at most its
 * first step, once a visible, enabled window it has not yet handled passes the step's test. With
 * no steps left, any message box that appears is recorded, counted as unexpected, reported as a
 * failure and answered with its default button.
 */
#include "driver.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vz::win32::test {

namespace {

// Tick reaches only this Driver; a newer Driver replaces it.
Driver* active = nullptr;
// Seconds a step may wait for its window before the test fails.
constexpr double kStepTimeout = 20;

std::string ClassOf(HWND w) {
  wchar_t name[64] = {};
  GetClassNameW(w, name, 64);
  return ToUtf8(name, lstrlenW(name));
}

bool Same(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> out;
  EnumChildWindows(
      parent,
      [](HWND w, LPARAM p) {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&out));
  return out;
}

// EnumThreadWindows lists only this thread's top-level windows; the hidden ones are dropped.
std::vector<HWND> ThreadWindows() {
  std::vector<HWND> out;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM p) {
        if (IsWindowVisible(w)) reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&out));
  return out;
}

// Repeat count 1 and the scan code in bits 16 to 23; navigation keys set the extended-key bit 24;
// a key-up also sets the previous-state and transition bits 30 and 31.
LPARAM KeyData(UINT vk, bool up) {
  const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
  LPARAM data = 1 | (static_cast<LPARAM>(scan) << 16);
  switch (vk) {
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
      data |= 1 << 24;
      break;
    default:
      break;
  }
  if (up) data |= static_cast<LPARAM>(0xC0000000u);
  return data;
}

}  // namespace

// Accepts a dialog-class window whose children are only buttons and statics, with at least one
// button; a dialog with an edit field, for example, is rejected.
bool IsMessageBox(HWND window) {
  if (!Same(ClassOf(window), "#32770")) return false;
  bool button = false;
  for (HWND child : Children(window)) {
    const std::string cls = ClassOf(child);
    if (Same(cls, "Button")) {
      button = true;
    } else if (!Same(cls, "Static")) {
      return false;
    }
  }
  return button;
}

// Answers are ordered by each button's left screen edge, so they read left to right. The icon
// values equal the MB_ICON flags 16, 32, 48 and 64, and -1 stands for a non-stock icon. When
// several statics hold text, the last one wins.
Box ReadBox(HWND box) {
  Box out;
  out.window = box;
  out.title = TextOf(box);
  std::vector<std::pair<int, int>> buttons;  // left edge, answer
  for (HWND child : Children(box)) {
    const std::string cls = ClassOf(child);
    if (!IsWindowVisible(child)) continue;
    if (Same(cls, "Button")) {
      RECT r;
      GetWindowRect(child, &r);
      buttons.emplace_back(r.left, GetDlgCtrlID(child));
      if ((GetWindowLongPtrW(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) out.defaultAnswer = GetDlgCtrlID(child);
    } else if (Same(cls, "Static")) {
      if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        const auto icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
        if (!icon) continue;
        const std::pair<LPCWSTR, int> kinds[] = {{IDI_HAND, 16}, {IDI_QUESTION, 32}, {IDI_EXCLAMATION, 48},
                                                 {IDI_ASTERISK, 64}};
        out.icon = -1;
        for (const auto& [id, value] : kinds) {
          if (icon && icon == LoadIconW(nullptr, id)) out.icon = value;
        }
      } else if (!TextOf(child).empty()) {
        out.text = TextOf(child);
      }
    }
  }
  std::sort(buttons.begin(), buttons.end());
  for (const auto& b : buttons) out.answers.push_back(b.second);
  return out;
}

HWND Button(HWND dialog, int id) { return GetDlgItem(dialog, id); }

// Coordinates are client coordinates; posted messages take effect only once the thread pumps.
void ClickAt(HWND window, int x, int y) {
  const LPARAM at = MAKELPARAM(x, y);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(window, WM_LBUTTONUP, 0, at);
}

void DoubleClickAt(HWND window, int x, int y) {
  const LPARAM at = MAKELPARAM(x, y);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(window, WM_LBUTTONUP, 0, at);
  PostMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  PostMessageW(window, WM_LBUTTONUP, 0, at);
}

void Click(HWND control) {
  RECT r;
  GetClientRect(control, &r);
  ClickAt(control, r.right / 2, r.bottom / 2);
}

void Key(HWND target, UINT vk) {
  PostMessageW(target, WM_KEYDOWN, vk, KeyData(vk, false));
  PostMessageW(target, WM_KEYUP, vk, KeyData(vk, true));
}

// Bit 29 of lParam marks Alt as held, so the letter acts as an Alt shortcut.
void AltKey(HWND target, wchar_t letter) {
  PostMessageW(target, WM_SYSCHAR, letter, 1 | (1 << 29));
}

// Sends WM_CHAR only, without any key-down or key-up.
void Type(HWND target, const std::string& utf8) {
  for (wchar_t c : ToWide(utf8)) PostMessageW(target, WM_CHAR, c, 1);
}

void CloseBox(HWND window) { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

// Dispatches messages until `done` holds or the time runs out, sleeping up to 10 ms when idle. A
// WM_QUIT is posted again so that the outer loop still sees it.
bool PumpUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return done();
      }
      if (!DialogMessage(msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
  return true;
}

std::vector<HWND> WindowsTitled(const std::string& caption) {
  std::vector<HWND> out;
  for (HWND w : ThreadWindows()) {
    if (TextOf(w) == caption) out.push_back(w);
  }
  return out;
}

Driver::Driver() {
  active = this;
  waitingSince_ = std::chrono::steady_clock::now();
  timer_ = SetTimer(nullptr, 0, 25, &Driver::Tick);
}

// Steps still queued mean their windows never appeared.
Driver::~Driver() {
  KillTimer(nullptr, timer_);
  if (active == this) active = nullptr;
  EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps of the driver never ran";
}

// A step without a test is ready on the next tick and receives a null window.
void Driver::Step(std::function<void()> step) {
  steps_.push_back({{}, [step = std::move(step)](HWND) { step(); }});
}

void Driver::When(std::function<bool(HWND)> test, std::function<void(HWND)> step) {
  steps_.push_back({std::move(test), std::move(step)});
}

void Driver::OnBox(std::function<void(const Box&)> step) {
  When(IsMessageBox, [this, step = std::move(step)](HWND w) {
    boxes_.push_back(ReadBox(w));
    step(boxes_.back());
  });
}

void Driver::Answer(int answer) {
  OnBox([answer](const Box& box) {
    HWND button = Button(box.window, answer);
    EXPECT_TRUE(button) << "no button " << answer << " on the box \"" << box.text << "\"";
    if (button) Click(button);
  });
}

void Driver::OnWindow(const std::string& caption, std::function<void(HWND)> step) {
  When([caption](HWND w) { return TextOf(w) == caption; }, std::move(step));
}

std::vector<std::string> Driver::BoxTexts() const {
  std::vector<std::string> out;
  for (const Box& b : boxes_) out.push_back(b.text);
  return out;
}

void CALLBACK Driver::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (active) active->Run();
}

void Driver::Run() {
  // Guards against re-entry: a step that opens a modal window pumps messages, and nested timer
  // ticks would otherwise run steps out of order.
  if (running_) return;
  running_ = true;
  // Forgets destroyed windows so that seen_ holds only live handles.
  for (auto it = seen_.begin(); it != seen_.end();) it = IsWindow(*it) ? std::next(it) : seen_.erase(it);
  std::vector<HWND> windows;
  for (HWND w : ThreadWindows()) {
    // Disabled windows are skipped, such as an owner disabled by the modal window above it.
    if (IsWindowEnabled(w) && !seen_.count(w)) windows.push_back(w);
  }
  const auto now = std::chrono::steady_clock::now();
  if (!steps_.empty()) {
    Pending next = steps_.front();
    HWND found = nullptr;
    bool ready = !next.test;
    for (HWND w : windows) {
      if (next.test && next.test(w)) {
        found = w;
        ready = true;
        break;
      }
    }
    if (ready) {
      steps_.pop_front();
      // The matched window is marked as seen, so a later step cannot match it again.
      if (found) seen_.insert(found);
      waitingSince_ = now;
      next.step(found);
    } else if (std::chrono::duration<double>(now - waitingSince_).count() > kStepTimeout) {
      ADD_FAILURE() << "a step of the driver waited " << kStepTimeout << " s for its window";
      steps_.clear();
      for (HWND w : windows) PostMessageW(w, WM_CLOSE, 0, 0);
    }
  } else {
    for (HWND w : windows) {
      if (!IsMessageBox(w)) continue;
      seen_.insert(w);
      boxes_.push_back(ReadBox(w));
      ++unexpected_;
      ADD_FAILURE() << "unexpected message box: " << boxes_.back().title << ": " << boxes_.back().text;
      if (HWND def = Button(w, boxes_.back().defaultAnswer)) Click(def);
    }
  }
  running_ = false;
}

}  // namespace vz::win32::test
