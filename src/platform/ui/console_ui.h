// A Ui for a terminal or an unattended run.
//
// Every message box is written as one line "[title] text" to the output stream (stderr
// unless tests give another): an empty title is replaced by AppTitle(), and each line
// break inside the text (CR LF, CR or LF) becomes " | " so that one message is one line.
//
// Policy mode (the default): message boxes are answered by the answer policy, a function
// of (text, style, title as given); the default policy answers NegativeAnswer(style),
// which is OK for OK-only boxes. The login dialog is cancelled and input prompts return
// "" (cancelled); the prompt is still written as "[title] prompt".
//
// Ask mode: when the input is a terminal, the operator answers. A message box prints its
// buttons and reads a letter (O/C for OK/Cancel, A/R/I for Abort/Retry/Ignore, Y or S /
// N for Yes/No, C for Cancel); an empty line picks the box's default button, an unknown
// letter asks again, end of input falls back to the policy. The login dialog asks for
// the user, the password (not echoed on a real terminal), the database, the server and
// the platform; an empty line keeps the value shown; end of input cancels. An input
// prompt reads one line: an empty line confirms the default, end of input cancels. A stop
// request (Ctrl+C, platform/basic/stop_request.h) while a question waits on the standard
// input counts as end of input; the terminal's echo, turned off for the password, is back
// on every way out (a second Ctrl+C that ends the process included). When the input is not
// a terminal, ask mode behaves as policy mode.
//
// DoEvents does nothing: a console has no window system to yield to.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "platform/ui/ui.h"

namespace vz {

// Decides the answer of a message box that no operator sees.
using AnswerPolicy =
    std::function<int(const std::string& text, int style, const std::string& title)>;

// NegativeAnswer(style): OK for OK-only boxes, otherwise the declining button.
AnswerPolicy DefaultAnswerPolicy();

class ConsoleUi : public Ui {
 public:
  enum class Mode { kPolicy, kAsk };

  // Reads std::cin, writes std::cerr; the input counts as a terminal when stdin is one.
  // An empty policy means DefaultAnswerPolicy().
  explicit ConsoleUi(AnswerPolicy policy = {}, Mode mode = Mode::kPolicy);
  // For tests: reads `in`, writes `out`; `interactive` stands for "the input is a terminal".
  ConsoleUi(AnswerPolicy policy, Mode mode, std::istream& in, std::ostream& out,
            bool interactive);

  int MsgBox(const std::string& text, int style, const std::string& title) override;
  std::string InputBox(const std::string& prompt, const std::string& title,
                       const std::string& defaultText) override;
  void AskLogin(LoginData& data) override;
  void DoEvents() override {}

  void SetPolicy(AnswerPolicy policy);
  void SetMode(Mode mode) { mode_ = mode; }

  // "[title] text" with every line break of the text replaced by " | ".
  static std::string MessageLine(const std::string& text, const std::string& title);

 private:
  bool Asking() const;
  // One line from the input without its line ending; nullopt at end of input.
  std::optional<std::string> ReadLine(bool hidden);
  int AskButtons(int style, int fallback);

  AnswerPolicy policy_;
  Mode mode_;
  std::istream* in_;
  std::ostream* out_;
  std::optional<bool> interactive_;  // nullopt: ask os::StdinIsTerminal() at each use
};

}  // namespace vz
