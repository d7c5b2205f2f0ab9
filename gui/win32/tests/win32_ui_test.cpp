// The Ui port on Windows: Windows' own message box with the port's style numbers (buttons,
// icon, default button) and its answers, the texts as given (accents, line breaks, the
// program's title for an empty one), and the input prompt worked with the keyboard.
#include <gtest/gtest.h>

#include "driver.h"
#include "win32_ui.h"

namespace vz::win32 {
namespace {

using test::Box;
using test::Driver;

struct StyleCase {
  int style;
  std::vector<int> answers;
  int icon;
  int defaultAnswer;
};

TEST(Win32Ui, MessageBoxesShowTheStyleAndAnswerTheButton) {
  const StyleCase cases[] = {
      {0, {1}, 0, 1},
      {1 + 32, {1, 2}, 32, 1},
      {2 + 16, {3, 4, 5}, 16, 3},
      {3 + 48 + 256, {6, 7, 2}, 48, 7},
      {4 + 64 + 256, {6, 7}, 64, 7},
      {5 + 512, {4, 2}, 0, 4},  // a default past the last button is the first
      {6, {1}, 0, 1},           // buttons the port does not know: OK
      {2 + 80, {3, 4, 5}, 0, 3},  // an icon value the port does not know: none
  };
  Win32Ui ui;
  for (const StyleCase& c : cases) {
    for (int pressed : c.answers) {
      Driver d;
      d.OnBox([pressed](const Box& box) { test::Click(test::Button(box.window, pressed)); });
      EXPECT_EQ(ui.MsgBox("Ha ocurrido el Siguiente Error", c.style, "Aviso"), pressed) << c.style;
      ASSERT_EQ(d.Boxes().size(), 1u);
      const Box& box = d.Boxes()[0];
      EXPECT_EQ(box.answers, c.answers) << c.style;
      EXPECT_EQ(box.icon, c.icon) << c.style;
      EXPECT_EQ(box.defaultAnswer, c.defaultAnswer) << c.style;
      EXPECT_EQ(box.title, "Aviso");
    }
  }
}

TEST(Win32Ui, TextsTitleEnterAndEsc) {
  Win32Ui ui;
  Driver d;
  d.OnBox([](const Box& box) { test::Key(box.window, VK_RETURN); });
  d.OnBox([](const Box& box) { test::Key(box.window, VK_ESCAPE); });
  RECT finalizado{}, button{};
  d.OnBox([&](const Box& box) {
    GetClientRect(box.window, &finalizado);
    GetWindowRect(test::Button(box.window, answer::kOk), &button);
    MapWindowPoints(nullptr, box.window, reinterpret_cast<POINT*>(&button), 2);
    test::CloseBox(box.window);
  });
  EXPECT_EQ(ui.MsgBox("Desea informar el articulo T1 Tornillo\r\ncomo un faltante de stock?", 4 + 32 + 256,
                      "Atenci\xC3\xB3n!"),
            answer::kNo);  // Enter presses the default button
  EXPECT_EQ(ui.MsgBox("l\xC3\xADnea uno\rl\xC3\xADnea dos\nfin", 1, ""), answer::kCancel);
  EXPECT_EQ(ui.MsgBox("finalizado", 0, ""), answer::kOk);
  ASSERT_EQ(d.Boxes().size(), 3u);
  EXPECT_EQ(d.Boxes()[0].title, "Atenci\xC3\xB3n!");
  EXPECT_EQ(d.Boxes()[0].text, "Desea informar el articulo T1 Tornillo\ncomo un faltante de stock?");
  EXPECT_EQ(d.Boxes()[1].title, "velk2zot");
  EXPECT_EQ(d.Boxes()[1].text, "l\xC3\xADnea uno\nl\xC3\xADnea dos\nfin");
  EXPECT_EQ(d.Unexpected(), 0);
  // A short text under the title: the box is as wide as its title needs, its button in the
  // middle.
  EXPECT_GE(finalizado.right, kTitleBarExtra);
  EXPECT_NEAR((button.left + button.right) / 2, finalizado.right / 2, 4);
}

TEST(Win32Ui, MessageBoxStyleBits) {
  EXPECT_EQ(MessageBoxStyle(18), static_cast<unsigned>(MB_ABORTRETRYIGNORE | MB_ICONHAND));
  EXPECT_EQ(MessageBoxStyle(3 + 32 + 512), static_cast<unsigned>(MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3));
  EXPECT_EQ(MessageBoxStyle(4 + 32 + 512), static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(MessageBoxStyle(7 + 128 + 768 + 4096), 0u);
}

// The input prompt: the default text selected (typing replaces it), Enter confirms with
// what was typed or the default; Esc, the close box and Cancelar give "".
TEST(Win32Ui, InputPrompt) {
  struct Case {
    const char* name;
    std::function<void(HWND dialog, HWND text)> act;
    std::string reply;
  };
  const Case cases[] = {
      {"typed", [](HWND, HWND t) { test::Type(t, "7,5"); test::Key(t, VK_RETURN); }, "7,5"},
      {"default", [](HWND, HWND t) { test::Key(t, VK_RETURN); }, "2.00"},
      {"Aceptar", [](HWND d, HWND t) { test::Type(t, "1"); test::Click(GetDlgItem(d, IDOK)); }, "1"},
      {"Esc", [](HWND, HWND t) { test::Type(t, "9"); test::Key(t, VK_ESCAPE); }, ""},
      {"close box", [](HWND d, HWND) { test::CloseBox(d); }, ""},
      {"Cancelar", [](HWND d, HWND) { test::Click(GetDlgItem(d, IDCANCEL)); }, ""},
  };
  Win32Ui ui;
  for (const Case& c : cases) {
    Driver d;
    d.OnWindow("Carga de Datos", [&c](HWND dialog) {
      HWND text = GetFocus();
      wchar_t cls[16] = {};
      GetClassNameW(text, cls, 16);
      EXPECT_EQ(lstrcmpiW(cls, L"Edit"), 0) << c.name;
      EXPECT_EQ(TextOf(text), "2.00");
      DWORD from = 0, to = 0;
      SendMessageW(text, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
      EXPECT_EQ(from, 0u);
      EXPECT_EQ(to, 4u);
      c.act(dialog, text);
    });
    EXPECT_EQ(ui.InputBox("Ingrese la Cantidad del Articulo...", "Carga de Datos", "2.00"), c.reply) << c.name;
    EXPECT_TRUE(d.Done()) << c.name;
  }
}

}  // namespace
}  // namespace vz::win32
