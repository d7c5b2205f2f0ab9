// ConsoleUi: the one-line message format, the answer policy, and ask mode on a stream
// that stands for a terminal.
#include "platform/ui/console_ui.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vz {
namespace {

// CR, LF and CRLF each become " | ", so a CRLF counts as a single break while "\n\n" leaves an
// empty segment between two separators. The title goes in square brackets before the text, and an
// empty text still gets the bracketed prefix.
TEST(ConsoleUiTest, MessageLineKeepsEachMessageOnOneLine) {
  struct Case {
    const char* text;
    const char* title;
    const char* expected;
  };
  const Case cases[] = {
      {"Proceso terminado", "velk2zot", "[velk2zot] Proceso terminado"},
      {"Error 5: x\r\nRutina: AltaCliente", "Aviso al operador",
       "[Aviso al operador] Error 5: x | Rutina: AltaCliente"},
      {"a\nb\rc\n\nd", "T", "[T] a | b | c |  | d"},
      {"", "T", "[T] "},
      {"ñandú", "Título", "[Título] ñandú"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConsoleUi::MessageLine(c.text, c.title), c.expected) << c.text;
  }
}

// In policy mode with no policy function, each box gets the declining button of its style and is
// written as one line. Nothing is read from input. An empty title is printed as the program title,
// velk2zot.
TEST(ConsoleUiTest, DefaultPolicyDeclinesAndWritesOneLinePerBox) {
  std::istringstream in;
  std::ostringstream out;
  ConsoleUi ui({}, ConsoleUi::Mode::kPolicy, in, out, true);
  struct Case {
    int style;
    int expected;
  };
  // Style 18 is button set 2 plus an icon value, yet the answer is still Abort. Likewise 35 and 36
  // decline as Cancel and No, for sets 3 and 4 plus 32.
  const Case cases[] = {{0, answer::kOk},     {1, answer::kCancel}, {18, answer::kAbort},
                        {35, answer::kCancel}, {36, answer::kNo},    {5, answer::kCancel},
                        {64, answer::kOk}};
  for (const Case& c : cases) EXPECT_EQ(ui.MsgBox("m", c.style, "T"), c.expected) << c.style;
  ui.MsgBox("sin titulo", 0, "");
  std::string expected;
  for (std::size_t i = 0; i < std::size(cases); ++i) expected += "[T] m\n";
  expected += "[velk2zot] sin titulo\n";
  EXPECT_EQ(out.str(), expected);
}

// A policy that is set decides the answer and receives the text, style and title unchanged.
// Clearing it with an empty function falls back to the declining answer, which is Abort for style
// 18.
TEST(ConsoleUiTest, PolicySeesTheBoxAsGiven) {
  std::istringstream in;
  std::ostringstream out;
  std::string seenText, seenTitle;
  int seenStyle = -1;
  ConsoleUi ui(
      [&](const std::string& text, int s, const std::string& title) {
        seenText = text;
        seenStyle = s;
        seenTitle = title;
        return answer::kIgnore;
      },
      ConsoleUi::Mode::kPolicy, in, out, false);
  EXPECT_EQ(ui.MsgBox("Error 3021", 18, ""), answer::kIgnore);
  EXPECT_EQ(seenText, "Error 3021");
  EXPECT_EQ(seenStyle, 18);
  EXPECT_EQ(seenTitle, "");  // the policy gets the title as the caller gave it
  ui.SetPolicy({});
  EXPECT_EQ(ui.MsgBox("x", 18, ""), answer::kAbort);
}

// Policy mode reads nothing. InputBox returns empty text rather than its default, and the login is
// cancelled with the shown user kept. Only the input prompt is printed, and the unread line is
// still in the stream afterwards.
TEST(ConsoleUiTest, PolicyModeCancelsPromptsAndLogin) {
  std::istringstream in("no se lee\n");
  std::ostringstream out;
  ConsoleUi ui({}, ConsoleUi::Mode::kPolicy, in, out, true);
  EXPECT_EQ(ui.InputBox("Valor", "", "def"), "");
  LoginData d;
  d.usuario = "ana";
  d.aceptar = true;
  ui.AskLogin(d);
  EXPECT_FALSE(d.aceptar);
  EXPECT_EQ(d.usuario, "ana");
  EXPECT_EQ(out.str(), "[velk2zot] Valor\n");
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ(rest, "no se lee");
}

// With false as the last argument, the stream counts as no terminal. Ask mode then answers as
// policy mode does: Abort for style 18, empty input and a cancelled login.
TEST(ConsoleUiTest, AskModeWithoutTerminalFollowsThePolicy) {
  std::istringstream in("r\n");
  std::ostringstream out;
  ConsoleUi ui({}, ConsoleUi::Mode::kAsk, in, out, false);
  EXPECT_EQ(ui.MsgBox("m", 18, ""), answer::kAbort);
  EXPECT_EQ(ui.InputBox("p", "", "d"), "");
  LoginData d;
  ui.AskLogin(d);
  EXPECT_FALSE(d.aceptar);
}

// An answer is taken from its first letter, ignoring case and leading blanks, so " Ignorar" gives
// Ignore and both y and S give Yes. Adding 256 or 512 to the style makes the second or third
// button the default for an empty line. End of input gives the declining answer, No for style 4.
// Each case checks that the message line is printed first.
TEST(ConsoleUiTest, AskModeReadsTheAnswerLetter) {
  struct Case {
    int style;
    const char* input;
    int expected;
  };
  const Case cases[] = {
      {4, "y\n", answer::kYes},
      {4, "S\n", answer::kYes},
      {4, "n\n", answer::kNo},
      {3, "c\n", answer::kCancel},
      {2, "a\n", answer::kAbort},
      {2, "r\n", answer::kRetry},
      {2, " Ignorar\n", answer::kIgnore},
      {5, "R\n", answer::kRetry},
      {1, "o\n", answer::kOk},
      {0, "\n", answer::kOk},
      {2, "\n", answer::kAbort},          // empty line: the default (first) button
      {2 + 256, "\n", answer::kRetry},    // second button is the default
      {3 + 512, "\n", answer::kCancel},   // third button is the default
      {1, "x\nq\nc\n", answer::kCancel},  // unknown letters ask again
      {4, "", answer::kNo},               // end of input: the policy's answer
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    ConsoleUi ui({}, ConsoleUi::Mode::kAsk, in, out, true);
    EXPECT_EQ(ui.MsgBox("m", c.style, "T"), c.expected) << c.style << " " << c.input;
    EXPECT_EQ(out.str().rfind("[T] m\n", 0), 0u) << out.str();
  }
}

// For style 18 the three buttons are listed as letter=name with the default in brackets. The
// prompt ends without a newline, so the answer is typed on the same line.
TEST(ConsoleUiTest, AskModePromptsTheButtons) {
  std::istringstream in("i\n");
  std::ostringstream out;
  ConsoleUi ui({}, ConsoleUi::Mode::kAsk, in, out, true);
  ui.MsgBox("m", 18, "T");
  EXPECT_EQ(out.str(), "[T] m\n  A=Anular R=Reintentar I=Omitir [A] > ");
}

// A reply keeps its inner blanks but loses the trailing CR. An empty line gives the default text,
// and end of input gives an empty string.
TEST(ConsoleUiTest, AskModeInputBox) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {{"Gestion\n", "Gestion"}, {"\n", "def"}, {"", ""}, {"a b\r\n", "a b"}};
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    ConsoleUi ui({}, ConsoleUi::Mode::kAsk, in, out, true);
    EXPECT_EQ(ui.InputBox("Base", "T", "def"), c.expected) << c.input;
  }
}

// Lines are read in this order: user, password, database, server, platform number. The user,
// database and server are trimmed at both ends.
TEST(ConsoleUiTest, AskModeLoginReadsTheFourTextsAndThePlatform) {
  std::istringstream in(" ana\n clave \nGestion  \n srv1 \n1\n");
  std::ostringstream out;
  ConsoleUi ui({}, ConsoleUi::Mode::kAsk, in, out, true);
  LoginData d;
  d.password = "vieja";
  ui.AskLogin(d);
  EXPECT_TRUE(d.aceptar);
  EXPECT_EQ(d.usuario, "ana");
  EXPECT_EQ(d.password, " clave ");  // exactly as typed; the names lose their edge blanks
  EXPECT_EQ(d.dbName, "Gestion");
  EXPECT_EQ(d.servidor, "srv1");
  EXPECT_EQ(d.plataforma, 1);
  EXPECT_EQ(out.str().find("vieja"), std::string::npos);  // the password is never shown
}

// Each empty line keeps the value that was shown. The invalid platform 7 makes the prompt repeat,
// and the following empty line keeps the shown platform.
TEST(ConsoleUiTest, AskModeLoginKeepsShownValuesOnEmptyLines) {
  std::istringstream in("\n\n\n\n7\n\n");
  std::ostringstream out;
  ConsoleUi ui({}, ConsoleUi::Mode::kAsk, in, out, true);
  LoginData d;
  d.usuario = "u";
  d.password = "p";
  d.dbName = "db";
  d.servidor = "s";
  ui.AskLogin(d);
  EXPECT_TRUE(d.aceptar);
  EXPECT_EQ(d.usuario, "u");
  EXPECT_EQ(d.password, "p");
  EXPECT_EQ(d.dbName, "db");
  EXPECT_EQ(d.servidor, "s");
  EXPECT_EQ(d.plataforma, 0);  // "7" is no platform: asked again, then the shown one
}

// Input ends after the password line, so the login is cancelled. The fields keep their values from
// before the call even though two lines were consumed.
TEST(ConsoleUiTest, AskModeLoginCancelsAtEndOfInput) {
  std::istringstream in("ana\nclave\n");
  std::ostringstream out;
  ConsoleUi ui({}, ConsoleUi::Mode::kAsk, in, out, true);
  LoginData d;
  d.usuario = "previo";
  ui.AskLogin(d);
  EXPECT_FALSE(d.aceptar);
  EXPECT_EQ(d.usuario, "previo");
}

}  // namespace
}  // namespace vz
