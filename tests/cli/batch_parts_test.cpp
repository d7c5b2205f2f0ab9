// The pieces of velk2zot-batch in process: the progress lines and the answers the batch
// Ui gives to message boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "batch_ui.h"
#include "progress.h"

namespace vz::cli {
namespace {

// Each expectation traces the arithmetic: 500 of 2000 in 1.0 s is 25 % at 500 rows/s, and the 1500
// rows left take 3 s, shown as "0:03". 30000 of 100000 in 10 s is 3000 rows/s, and 70000 / 3000 ≈
// 23.3 s is shown as "0:23". With no total, or a total of 0, the text has only the count and the
// rate: 500 / 2.0 = 250, and 0 s gives 0 rows/s.
TEST(ProgressTest, LiveTextShowsShareRateAndTimeLeft) {
  EXPECT_EQ(Progress::LiveText("clientes", 500, 2000, 1.0), "clientes: 500 de 2000 (25 %), 500 filas/s, quedan 0:03");
  EXPECT_EQ(Progress::LiveText("proveedores", 30000, 100000, 10.0),
            "proveedores: 30000 de 100000 (30 %), 3000 filas/s, quedan 0:23");
  EXPECT_EQ(Progress::LiveText("clientes", 500, std::nullopt, 2.0), "clientes: 500, 250 filas/s");
  EXPECT_EQ(Progress::LiveText("clientes", 0, 0, 0.0), "clientes: 0, 0 filas/s");
}

// 2500 rows give a line at row 1000 and at row 2000 only. The first line starts the output, so
// OnTableStart writes nothing, and the newline count of 2 shows that OnTableEnd adds no line.
TEST(ProgressTest, PlainWritesALineEveryThousandRows) {
  std::ostringstream out;
  Progress progress(Progress::Mode::kPlain, out, nullptr);
  progress.OnTableStart("clientes");
  // Passing an empty TransferResult is enough, because only the number of OnRow calls matters
  // here.
  for (int i = 0; i < 2500; ++i) progress.OnRow("clientes", "x", TransferResult{});
  progress.OnTableEnd("clientes");
  const std::string text = out.str();
  EXPECT_EQ(text.rfind("clientes: 1000 filas, ", 0), 0u) << text;
  EXPECT_NE(text.find("\nclientes: 2000 filas, "), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST(ProgressTest, LiveLineIsClearedBeforeOtherLinesAndEndsWithTheTable) {
  std::ostringstream out;
  // The callback gives the table's row total, here 3, which becomes the "de 3" and the share in
  // the live text.
  Progress progress(Progress::Mode::kLive, out, [](const std::string&) { return std::optional<long>(3); });
  progress.OnTableStart("clientes");
  progress.OnRow("clientes", "1", TransferResult{});
  progress.ClearLine();
  progress.ClearLine();  // nothing shown: nothing to clear
  progress.OnTableEnd("clientes");
  const std::string text = out.str();
  EXPECT_NE(text.find("clientes: 0 de 3 (0 %)"), std::string::npos) << text;
  // One row of 3 shows 33 %, so 1/3 = 33.3 % is shown as a whole number.
  EXPECT_NE(text.find("clientes: 1 de 3 (33 %)"), std::string::npos) << text;
  EXPECT_EQ(text.back(), '\n');
  // The live line is rewritten without newlines while rows come in. Exactly one newline, at the
  // very end, shows that only OnTableEnd closes the line and that ClearLine adds none.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

// One box per entry; a negative style marks the end of a row.
struct Box {
  std::string text;
  int style;
  // This is the answer MsgBox must return; it is unused (0) on a row-end entry.
  int expected;
};

// In kAbandon the error style 18 gets Abort every time, style 4+16 gets No, and 16 or 0 get Ok. In
// kIgnore style 18 gets Ignore and style 1 gets Cancel. In kRetry the first report of a given text
// within a row gets Retry and a repeat gets Abort; a different text b gets its own retry, and
// after RowDone the text a is retried again.
TEST(BatchUiTest, AnswersByStyleAndOnErrorChoice) {
  const std::string a = "Error -2147217873: bloqueado | Rutina: AltaCliente";
  const std::string b = "Error 3704: recordset cerrado | Rutina: AltaCliente";
  const struct {
    OnError onError;
    std::vector<Box> boxes;
  } cases[] = {
      {OnError::kAbandon, {{"finalizado", 0, answer::kOk}, {a, 18, answer::kAbort}, {a, 18, answer::kAbort},
                           {"¿Reintentar?", 4 + 16, answer::kNo}, {"Aviso", 16, answer::kOk}}},
      {OnError::kIgnore, {{a, 18, answer::kIgnore}, {a, 18, answer::kIgnore}, {"x", 1, answer::kCancel}}},
      // Retry once per report within a row, then abandon; a new row starts afresh.
      {OnError::kRetry, {{a, 18, answer::kRetry}, {a, 18, answer::kAbort}, {b, 18, answer::kRetry},
                         {b, 18, answer::kAbort}, {"row", -1, 0}, {a, 18, answer::kRetry}}},
  };
  for (const auto& c : cases) {
    BatchUi ui(c.onError, false, true);
    for (const Box& box : c.boxes) {
      // A negative style calls RowDone instead of MsgBox, which clears what the Ui remembers of
      // the row's earlier reports.
      if (box.style < 0) {
        ui.RowDone();
        continue;
      }
      EXPECT_EQ(ui.MsgBox(box.text, box.style, "Aviso al operador"), box.expected) << box.text;
    }
  }
}

// With no operator, AskLogin leaves data.aceptar false, yet LoginAsked records that the login was
// requested, so the caller can tell a cancelled login from one never asked.
TEST(BatchUiTest, CancelsTheLoginAndSaysItWasAsked) {
  BatchUi ui(OnError::kAbandon, false, true);
  LoginData data;
  data.servidor = "srv";
  ui.AskLogin(data);
  EXPECT_FALSE(data.aceptar);
  EXPECT_TRUE(ui.LoginAsked());
  EXPECT_FALSE(ui.LoginAccepted());
}

}  // namespace
}  // namespace vz::cli
