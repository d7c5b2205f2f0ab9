/*
 * Writes every dialog as one "[title] text" line to the output stream, then either returns the
 * answer policy's result or, in ask mode with a terminal input, reads the operator's reply.
 * MsgBox, InputBox and AskLogin all decide through Asking() and read through ReadLine, which waits
 * on std::cin with a stop check and hides the echo for passwords through the EchoOff guard.
 * AskButtons builds its prompt from the choice list of the style, so button order and default
 * index stay in step with the style bits.
 */
#include "platform/ui/console_ui.h"

#include <cctype>
#include <functional>
#include <iostream>
#include <vector>

#include "platform/basic/os.h"
#include "platform/basic/stop_request.h"
#include "platform/basic/text.h"

namespace vz {

namespace {

// One button of a console prompt: the letter compared with the reply's first character in upper
// case, the answer code it returns and the label shown.
struct Choice {
  char letter;
  char alternative;  // a second accepted letter, 0 when none
  int answer;
  const char* label;
};

// Lists the choices in button order so that style::DefaultButton indexes them; for example style 4
// + 256 gives Yes, No with index 1, so No. Unknown button bits (6, 7) give OK alone, as
// NegativeAnswer does.
std::vector<Choice> ChoicesOf(int s) {
  const Choice ok{'O', 0, answer::kOk, "Aceptar"};
  const Choice cancel{'C', 0, answer::kCancel, "Cancelar"};
  const Choice abort{'A', 0, answer::kAbort, "Anular"};
  const Choice retry{'R', 0, answer::kRetry, "Reintentar"};
  const Choice ignore{'I', 0, answer::kIgnore, "Omitir"};
  const Choice yes{'Y', 'S', answer::kYes, "S\xC3\xAD"};
  const Choice no{'N', 0, answer::kNo, "No"};
  switch (style::Buttons(s)) {
    case style::kOkCancel: return {ok, cancel};
    case style::kAbortRetryIgnore: return {abort, retry, ignore};
    case style::kYesNoCancel: return {yes, no, cancel};
    case style::kYesNo: return {yes, no};
    case style::kRetryCancel: return {retry, cancel};
    default: return {ok};
  }
}

// Only spaces and tabs are cut; an all-blank text gives "", so "  y\t" reads as "y" and "   " as
// an empty reply.
std::string TrimBlanks(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// Turns the echo of standard input off for its lifetime when it is a terminal.
class EchoOff {
 public:
  // An empty restore function leaves nothing to undo and makes Active() false.
  EchoOff() : restore_(os::HideTerminalInput()) {}
  ~EchoOff() {
    if (restore_) restore_();
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  bool Active() const { return static_cast<bool>(restore_); }

 private:
  std::function<void()> restore_;
};

}  // namespace

AnswerPolicy DefaultAnswerPolicy() {
  return [](const std::string&, int s, const std::string&) { return NegativeAnswer(s); };
}

// interactive_ stays nullopt here, so Asking() checks os::StdinIsTerminal() at each call.
ConsoleUi::ConsoleUi(AnswerPolicy policy, Mode mode)
    : policy_(policy ? std::move(policy) : DefaultAnswerPolicy()),
      mode_(mode),
      in_(&std::cin),
      out_(&std::cerr) {}

ConsoleUi::ConsoleUi(AnswerPolicy policy, Mode mode, std::istream& in, std::ostream& out,
                     bool interactive)
    : policy_(policy ? std::move(policy) : DefaultAnswerPolicy()),
      mode_(mode),
      in_(&in),
      out_(&out),
      interactive_(interactive) {}

void ConsoleUi::SetPolicy(AnswerPolicy policy) {
  policy_ = policy ? std::move(policy) : DefaultAnswerPolicy();
}

std::string ConsoleUi::MessageLine(const std::string& text, const std::string& title) {
  return "[" + title + "] " + text::OneLine(text);
}

bool ConsoleUi::Asking() const {
  if (mode_ != Mode::kAsk) return false;
  // The flag given by tests overrides the terminal check.
  return interactive_ ? *interactive_ : os::StdinIsTerminal();
}

std::optional<std::string> ConsoleUi::ReadLine(bool hidden) {
  std::string line;
  bool ok = false;
  {
    // The echo guard and the stop wait apply only to the real std::cin, so streams given by tests
    // are read directly. The inner block makes the guard restore the echo before any return, the
    // early stop return included.
    std::optional<EchoOff> quiet;
    if (hidden && in_ == &std::cin) quiet.emplace();
    // A stop (Ctrl+C) while the operator is asked ends the question as the end of the
    // input would.
    if (in_ == &std::cin && !os::WaitForInput([] { return StopRequested(); })) {
      *out_ << '\n';
      return std::nullopt;
    }
    ok = static_cast<bool>(std::getline(*in_, line));
    // With the echo off the operator's Enter is not shown, so a line break keeps the next output
    // on a line of its own.
    if (quiet && quiet->Active()) *out_ << '\n';
  }
  if (!ok) return std::nullopt;
  // Drops the CR of a CR LF ending, so "y\r\n" reads as "y".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int ConsoleUi::AskButtons(int s, int fallback) {
  const std::vector<Choice> choices = ChoicesOf(s);
  // A default index beyond the buttons, such as 512 on a two-button box, falls back to the first
  // button.
  std::size_t defaultIndex = static_cast<std::size_t>(style::DefaultButton(s));
  if (defaultIndex >= choices.size()) defaultIndex = 0;
  std::string prompt = " ";
  // For style 1 the prompt reads "  O=Aceptar C=Cancelar [O] > ".
  for (const Choice& c : choices) prompt += std::string(" ") + c.letter + "=" + c.label;
  prompt += std::string(" [") + choices[defaultIndex].letter + "] > ";
  for (;;) {
    *out_ << prompt << std::flush;
    const std::optional<std::string> line = ReadLine(false);
    // End of input or a stop ends the line and returns the fallback, which is the policy's answer.
    if (!line) {
      *out_ << '\n';
      return fallback;
    }
    const std::string reply = TrimBlanks(*line);
    if (reply.empty()) return choices[defaultIndex].answer;
    // Only the first character counts, in any case, so "yes" picks Y; a letter no choice accepts
    // ends the inner loop and the prompt is shown again.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(reply[0])));
    for (const Choice& c : choices) {
      if (letter == c.letter || (c.alternative != 0 && letter == c.alternative)) return c.answer;
    }
  }
}

int ConsoleUi::MsgBox(const std::string& text, int s, const std::string& title) {
  *out_ << MessageLine(text, ResolveTitle(title)) << std::endl;
  // The policy is always called, with the title as given, before asking; in ask mode its answer is
  // the fallback for end of input.
  const int byPolicy = policy_(text, s, title);
  if (!Asking()) return byPolicy;
  return AskButtons(s, byPolicy);
}

std::string ConsoleUi::InputBox(const std::string& prompt, const std::string& title,
                                const std::string& defaultText) {
  *out_ << MessageLine(prompt, ResolveTitle(title)) << std::endl;
  if (!Asking()) return "";
  *out_ << "  [" << defaultText << "] > " << std::flush;
  const std::optional<std::string> line = ReadLine(false);
  if (!line) {
    *out_ << '\n';
    return "";
  }
  // The reply is not trimmed, unlike button replies; an empty line returns the default.
  return line->empty() ? defaultText : *line;
}

void ConsoleUi::AskLogin(LoginData& data) {
  // Cleared first, so every early return reports the dialog as cancelled.
  data.aceptar = false;
  if (!Asking()) return;
  // Edits a copy, so end of input partway leaves the caller's texts unchanged; only a full run
  // copies them back.
  LoginData typed = data;
  *out_ << "[Control de Acceso]" << std::endl;
  auto askText = [&](const char* label, std::string& value, bool hidden) {
    *out_ << "  " << label;
    if (!hidden) *out_ << " [" << value << "]";
    *out_ << ": " << std::flush;
    const std::optional<std::string> line = ReadLine(hidden);
    if (!line) return false;
    // Names lose their edge blanks, as the window's dialog gives them; the password stays as typed.
    if (!line->empty()) value = hidden ? *line : text::Trim(*line);
    return true;
  };
  if (!askText("Usuario", typed.usuario, false)) return;
  if (!askText("Contrase\xC3\xB1" "a", typed.password, true)) return;
  if (!askText("Base de Datos", typed.dbName, false)) return;
  if (!askText("Servidor", typed.servidor, false)) return;
  // Only "0" or "1" is taken and an empty reply keeps the value shown; any other reply asks again.
  for (;;) {
    *out_ << "  Plataforma (0 SQL Server, 1 ORACLE) [" << typed.plataforma << "]: " << std::flush;
    const std::optional<std::string> line = ReadLine(false);
    if (!line) return;
    const std::string reply = TrimBlanks(*line);
    if (reply.empty()) break;
    if (reply == "0" || reply == "1") {
      typed.plataforma = reply == "1" ? 1 : 0;
      break;
    }
  }
  typed.aceptar = true;
  data = typed;
}

}  // namespace vz
