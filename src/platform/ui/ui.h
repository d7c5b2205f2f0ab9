// The Ui port: everything the core asks of the operator goes through here.
//
// Core code never calls a toolkit. It asks the current Ui (see CurrentUi()) for a
// message box, an input prompt, the login dialog, a modal lookup window or a yield.
// Implementations: Qt (gui/), console (cli/), scripted (tests).
//
// Message-box style numbers are the platform's: buttons in the low bits
//   0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel;
// icon 16 critical, 32 question, 48 exclamation, 64 information; default button
// 0, 256, 512 (second, third). Answers: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore,
// 6 Yes, 7 No.
#pragma once

#include <memory>
#include <string>

namespace vz {

namespace answer {
constexpr int kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7;
}

namespace style {
constexpr int kOkOnly = 0, kOkCancel = 1, kAbortRetryIgnore = 2, kYesNoCancel = 3, kYesNo = 4,
              kRetryCancel = 5;
constexpr int kCritical = 16, kQuestion = 32, kExclamation = 48, kInformation = 64;
inline int Buttons(int s) { return s & 7; }
inline int Icon(int s) { return s & 0x70; }
inline int DefaultButton(int s) { return (s >> 8) & 3; }  // 0 first, 1 second, 2 third
}  // namespace style

// The login dialog's texts and platform choice (0 SQL Server, 1 ORACLE), in and out.
struct LoginData {
  std::string usuario;
  std::string password;
  std::string dbName;
  std::string servidor;
  int plataforma = 0;
  bool aceptar = false;  // out: the operator confirmed
};

class LookupWindow;  // a lookup window's presenter (lookup/); shown modally

class Ui {
 public:
  virtual ~Ui() = default;

  // Shows a modal message box and returns the answer code 1..7. An empty title means
  // the program's title (AppTitle()).
  virtual int MsgBox(const std::string& text, int style, const std::string& title) = 0;

  // Asks for a line of text; returns the default when the operator just confirms and an
  // empty text when the operator cancels.
  virtual std::string InputBox(const std::string& prompt, const std::string& title,
                               const std::string& defaultText) = 0;

  // Shows the login dialog filled from `data`, modally. On return data.aceptar tells
  // whether the operator confirmed; the texts and platform are what the dialog held.
  virtual void AskLogin(LoginData& data) = 0;

  // Yields to the window system so that pending events are processed.
  virtual void DoEvents() = 0;

  // Shows a lookup window modally: the Ui runs the presenter's load event, lets the
  // operator work, and returns when the presenter hides itself. Implementations that
  // cannot show one run the load event and cancel. The base version does nothing.
  virtual void ShowLookup(LookupWindow& window);

  // The program's title shown when a message box names none.
  virtual std::string AppTitle() const { return "velk2zot"; }

  // `title`, or AppTitle() when it is empty.
  std::string ResolveTitle(const std::string& title) const;
};

// The answer of a box whose operator declines: OK for OK-only boxes (0), Cancel for
// 1, 3 and 5, Abort for 2, No for 4. Styles with unknown buttons (6, 7) answer OK.
int NegativeAnswer(int style);

// The current Ui. Until SetCurrentUi() names another, a console Ui is current that
// prints every message as "[title] text" on stderr and declines every dialog
// (NegativeAnswer, login not accepted, empty input).
Ui& CurrentUi();
// Makes `ui` current (not owned); nullptr restores the default. Returns the previous one
// (nullptr when the default was current).
Ui* SetCurrentUi(Ui* ui);

// Makes a Ui current for the lifetime of the scope and restores the previous one after.
class UiScope {
 public:
  explicit UiScope(Ui& ui) : previous_(SetCurrentUi(&ui)) {}
  ~UiScope() { SetCurrentUi(previous_); }
  UiScope(const UiScope&) = delete;
  UiScope& operator=(const UiScope&) = delete;

 private:
  Ui* previous_;
};

// Convenience for core code: MsgBox on the current Ui.
int MsgBox(const std::string& text, int style = 0, const std::string& title = "");

}  // namespace vz
