// The main window on Windows, on real VELK and ZOT SQLite files: its layout at 96 dpi and
// after a move to a 144 dpi monitor, the start-up messages in order, a run from its button
// (label, button, bars, counts, summary at "finalizado", the report and its button, a
// second run), the close box during a run, and an error that escapes the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "app/form1.h"
#include "driver.h"
#include "form1_window.h"
#include "startup/inicia_sistema.h"
#include "support/velk_fixture.h"
#include "win32_ui.h"

namespace vz::win32 {
namespace {

using test::Driver;
using vz::test::VelkFixture;

const std::string kIngrese =
    "Ingrese a la base del VELK, esta se conectar\xC3\xA1 automaticamente al ZOT segun configuracion";
const std::string kNoConfig = "No esta configurado el sistema integrado al zot";

// The Win32 Ui that also notes, at every yield, what the window shows.
class WatchingUi : public Win32Ui {
 public:
  Form1Window* window = nullptr;
  std::vector<std::string> labels;
  std::vector<bool> enabled;
  std::function<void(int)> onYield;

  void DoEvents() override {
    labels.push_back(TextOf(window->Label1));
    enabled.push_back(IsWindowEnabled(window->Command1) != FALSE);
    if (onYield) onYield(static_cast<int>(labels.size()));
    Win32Ui::DoEvents();
  }
};

// A window on the fixture's files; its program's end is recorded instead of posted.
struct Program {
  explicit Program(VelkFixture& f) : scope(ui), window(form, [this](int code) { ended = code; }) {
    SetCommandLineText(f.Parametros());
    ui.window = &window;
  }
  WatchingUi ui;
  UiScope scope;
  Form1 form;
  std::optional<int> ended;
  Form1Window window;
};

RECT ClientRectOf(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string Rect(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

// The operator clicks Command1; then the driver's further steps (the boxes of the run).
void ClickCommand1(Program& p, Driver& d) {
  d.Step([&p] { test::Click(p.window.Command1); });
}

// Handles the messages until the driver's steps are done and the run is over.
void PumpTheRun(Program& p, Driver& d) {
  ASSERT_TRUE(test::PumpUntil([&] { return d.Done() && !p.form.Running(); }, 120));
}

TEST(Form1Window, LayoutAt96AndAfterAMoveTo144Dpi) {
  Form1 form;
  Form1Window w(form);
  ASSERT_EQ(DpiOf(w.Window()), 96u) << "the layout below is at 96 dpi";
  EXPECT_EQ(TextOf(w.Window()), "Form1");
  RECT client;
  GetClientRect(w.Window(), &client);
  EXPECT_EQ(Rect(client), "0,0 312x531");  // the design's 213, and the run below it
  EXPECT_EQ(Rect(ClientRectOf(w.Command1)), "2,3 306x37");
  EXPECT_EQ(Rect(ClientRectOf(w.Label1)), "11,114 299x93");
  for (HWND added : {w.Tables[0].caption, w.Tables[0].bar, w.Tables[0].counts, w.Tables[1].caption, w.Tables[1].bar,
                     w.Tables[1].counts, w.TimeLeft, w.Summary, w.OpenReport, w.OpenChanges}) {
    const RECT r = ClientRectOf(added);
    EXPECT_GE(r.top, 213) << Rect(r);
    EXPECT_LE(r.bottom, client.bottom) << Rect(r);
  }
  EXPECT_EQ(TextOf(w.Tables[0].caption), "Clientes");
  EXPECT_EQ(TextOf(w.Tables[1].caption), "Proveedores");
  EXPECT_EQ(TextOf(w.Command1), "Sincroniza Clientes y Proveedores del VELK al ZOT");
  EXPECT_EQ(TextOf(w.Label1), "Label1");
  EXPECT_TRUE(IsWindowEnabled(w.Command1));
  EXPECT_FALSE(IsWindowEnabled(w.OpenReport));  // no report yet
  EXPECT_FALSE(IsWindowEnabled(w.OpenChanges));  // no change file yet
  // The change file's button stands beside the report's.
  EXPECT_EQ(TextOf(w.OpenChanges), "Abrir los cambios");
  EXPECT_EQ(ClientRectOf(w.OpenChanges).top, ClientRectOf(w.OpenReport).top);
  EXPECT_GT(ClientRectOf(w.OpenChanges).left, ClientRectOf(w.OpenReport).right);
  EXPECT_LE(ClientRectOf(w.OpenChanges).right, client.right);
  EXPECT_TRUE(SendMessageW(w.Window(), WM_GETICON, ICON_BIG, 0));
  // The caption fits the button in the font it is shown in.
  HDC dc = GetDC(w.Command1);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(w.Command1, WM_GETFONT, 0, 0)));
  SIZE text{};
  const std::wstring caption = ToWide(TextOf(w.Command1));
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
  SelectObject(dc, old);
  ReleaseDC(w.Command1, dc);
  EXPECT_LE(text.cx + 8, 306);

  // Windows moves the window to a monitor at 144 dpi.
  RECT outer;
  GetWindowRect(w.Window(), &outer);
  RECT suggested{outer.left, outer.top, outer.left + (outer.right - outer.left) * 3 / 2,
                 outer.top + (outer.bottom - outer.top) * 3 / 2};
  SendMessageW(w.Window(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(w.Dpi(), 144u);
  GetClientRect(w.Window(), &client);
  EXPECT_EQ(Rect(client), "0,0 468x797");
  EXPECT_EQ(Rect(ClientRectOf(w.Command1)), "3,5 459x56");
  LOGFONTW lf{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(w.Label1, WM_GETFONT, 0, 0)), sizeof lf, &lf);
  EXPECT_EQ(lf.lfHeight, -16);  // 8 points at 144 dpi
}

TEST(Form1Window, StartUpMessages) {
  {
    VelkFixture f;
    Program p(f);
    Driver d;
    d.Answer(answer::kOk);
    ASSERT_TRUE(p.window.Load());
    ASSERT_EQ(d.Boxes().size(), 1u);
    EXPECT_EQ(d.Boxes()[0].text, kIngrese);
    EXPECT_EQ(d.Boxes()[0].title, "velk2zot");
    EXPECT_EQ(d.Boxes()[0].answers, std::vector<int>{answer::kOk});
    EXPECT_EQ(d.Boxes()[0].icon, 0);
    EXPECT_TRUE(ZotConectado());
    EXPECT_FALSE(IsWindowVisible(p.window.Window()));
  }
  {
    VelkFixture f(false);
    Program p(f);
    Driver d;
    d.Answer(answer::kOk);
    d.Answer(answer::kOk);
    ASSERT_TRUE(p.window.Load());
    EXPECT_EQ(d.BoxTexts(), (std::vector<std::string>{kIngrese, kNoConfig}));
    EXPECT_EQ(d.Unexpected(), 0);
  }
  {
    VelkFixture f;
    Program p(f);
    SetCommandLineText("@Server=(sqlite); @DbName=" + f.Dir() + "/falta.db; @Usuario=admin;");
    Driver d;
    d.Answer(answer::kOk);
    d.OnBox([](const test::Box& box) {
      EXPECT_EQ(box.title, " Error de Conexion a Base de Datos");
      EXPECT_EQ(box.answers, (std::vector<int>{answer::kYes, answer::kNo}));
      EXPECT_EQ(box.icon, 16);
      test::Click(test::Button(box.window, answer::kNo));
    });
    EXPECT_FALSE(p.window.Load());
    EXPECT_EQ(p.window.ExitCode(), 2);
  }
}

TEST(Form1Window, ARunFromTheButtonShowsItsProgressSummaryAndReport) {
  VelkFixture f;
  for (int i = 1; i <= 3; ++i) f.AddCliente("00000" + std::to_string(i), i == 2 ? "Ca\xC3\xB1o Hnos" : "Cliente");
  f.AddProveedor("000010", "Prov Uno");
  f.AddProveedor("000011", "Prov Dos");
  Program p(f);
  std::vector<std::string> bars, counts, left;
  p.ui.onYield = [&](int) {
    bars.push_back(TextOf(p.window.Tables[0].bar) + " | " + TextOf(p.window.Tables[1].bar));
    counts.push_back(TextOf(p.window.Tables[0].counts));
    left.push_back(TextOf(p.window.TimeLeft));
  };
  p.window.SetRefreshInterval(std::chrono::milliseconds(0));  // the figures at every row
  std::vector<std::string> opened;
  p.window.SetOpenFile([&opened](const std::string& path) {
    opened.push_back(path);
    return true;
  });
  Driver d;
  d.Answer(answer::kOk);
  ASSERT_TRUE(p.window.Load());
  p.window.Show();
  std::string summaryAtFinalizado;
  bool openAtFinalizado = false;
  bool changesAtFinalizado = false;
  ClickCommand1(p, d);
  d.OnBox([&](const test::Box& box) {
    summaryAtFinalizado = TextOf(p.window.Summary);
    openAtFinalizado = IsWindowEnabled(p.window.OpenReport) != FALSE;
    changesAtFinalizado = IsWindowEnabled(p.window.OpenChanges) != FALSE;
    EXPECT_FALSE(IsWindowEnabled(p.window.Window()));  // the box is modal over the window
    test::Click(test::Button(box.window, answer::kOk));
  });
  PumpTheRun(p, d);
  EXPECT_EQ(d.BoxTexts().back(), "finalizado");
  EXPECT_EQ(TextOf(p.window.Label1), "000011Prov Dos");
  EXPECT_TRUE(IsWindowEnabled(p.window.Command1));
  // At each yield the label already shows the row just handled; the button stays off.
  EXPECT_EQ(p.ui.labels, (std::vector<std::string>{"000001Cliente", "000002Ca\xC3\xB1o Hnos", "000003Cliente",
                                                    "000010Prov Uno", "000011Prov Dos"}));
  EXPECT_EQ(p.ui.enabled, std::vector<bool>(5, false));
  EXPECT_EQ(bars, (std::vector<std::string>{"1 de 3 | 0 de 2", "2 de 3 | 0 de 2", "3 de 3 | 0 de 2",
                                            "3 de 3 | 1 de 2", "3 de 3 | 2 de 2"}));
  EXPECT_EQ(counts[0], "nuevos 1, actualizados 0, sin cambios 0, fallidos 0");
  for (std::size_t i = 0; i + 1 < left.size(); ++i) EXPECT_EQ(left[i].rfind("quedan ", 0), 0u) << left[i];
  EXPECT_EQ(SendMessageW(p.window.Tables[0].bar, PBM_GETPOS, 0, 0), 3);
  EXPECT_EQ(SendMessageW(p.window.Tables[0].bar, PBM_GETRANGE, FALSE, 0), 3);
  EXPECT_EQ(TextOf(p.window.Tables[1].counts), "nuevos 2, actualizados 0, sin cambios 0, fallidos 0");
  EXPECT_EQ(TextOf(p.window.TimeLeft), "");
  EXPECT_EQ(summaryAtFinalizado.rfind("clientes: le\xC3\xAD" "dos 3, nuevos 3, actualizados 0", 0), 0u)
      << summaryAtFinalizado;
  EXPECT_NE(summaryAtFinalizado.find("\r\ntotal: le\xC3\xAD" "dos 5, nuevos 5, actualizados 0"), std::string::npos);
  EXPECT_TRUE(openAtFinalizado);
  EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), "3");
  const std::string report = vz::test::ReadFile(f.Dir() + "/ultima-ejecucion.csv");
  EXPECT_NE(report.find("proveedores,000011,000011,nuevo,\r\n"), std::string::npos);

  test::Click(p.window.OpenReport);
  ASSERT_TRUE(test::PumpUntil([&] { return !opened.empty(); }, 10));
  EXPECT_EQ(opened, std::vector<std::string>{RunProgress::ReportPath()});

  // The run's change file: every value of the new records, opened by its own button.
  EXPECT_TRUE(changesAtFinalizado);
  const std::string changes = vz::test::ReadFile(f.Dir() + "/ultimos-cambios.csv");
  EXPECT_EQ(changes.rfind("tabla,codigo,codigo_destino,columna,antes,despues\r\n", 0), 0u) << changes;
  EXPECT_NE(changes.find("\r\nclientes,000002,000002,razon_social,,Ca\xC3\xB1o Hnos\r\n"), std::string::npos) << changes;
  test::Click(p.window.OpenChanges);
  ASSERT_TRUE(test::PumpUntil([&] { return opened.size() == 2; }, 10));
  EXPECT_EQ(opened.back(), RunProgress::ChangesPath());

  // A second run finds everything written; the figures follow it ten times a second, its
  // end shows them all.
  p.window.SetRefreshInterval(std::chrono::milliseconds(100));
  ClickCommand1(p, d);
  d.Answer(answer::kOk);
  PumpTheRun(p, d);
  EXPECT_EQ(TextOf(p.window.Tables[0].counts), "nuevos 0, actualizados 0, sin cambios 3, fallidos 0");
  EXPECT_EQ(TextOf(p.window.Tables[1].bar), "2 de 2");
  EXPECT_EQ(SendMessageW(p.window.Tables[1].bar, PBM_GETPOS, 0, 0), 2);
  EXPECT_NE(TextOf(p.window.Summary).find("total: le\xC3\xAD" "dos 5, nuevos 0, actualizados 0, sin cambios 5"),
            std::string::npos);
  EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), "3");
  // Nothing changed: the new change file holds its header only.
  EXPECT_EQ(vz::test::ReadFile(f.Dir() + "/ultimos-cambios.csv"), "tabla,codigo,codigo_destino,columna,antes,despues\r\n");
  EXPECT_TRUE(IsWindowEnabled(p.window.OpenChanges));
  EXPECT_EQ(d.Unexpected(), 0);
  EXPECT_FALSE(p.ended);
}

// The close box during a run: the row in hand is finished, the run stops, the program
// ends with 0; no "finalizado".
TEST(Form1Window, TheCloseBoxDuringARunStopsAfterTheRowInHand) {
  VelkFixture f;
  for (int i = 1; i <= 5; ++i) f.AddCliente("00000" + std::to_string(i), "Cliente " + std::to_string(i));
  f.AddProveedor("000010", "Prov Uno");
  Program p(f);
  p.ui.onYield = [&p](int n) {
    if (n == 2) test::CloseBox(p.window.Window());
  };
  Driver d;
  d.Answer(answer::kOk);
  ASSERT_TRUE(p.window.Load());
  p.window.Show();
  ClickCommand1(p, d);
  ASSERT_TRUE(test::PumpUntil([&] { return p.ended.has_value(); }, 60));
  EXPECT_EQ(p.ended, std::optional<int>(0));
  EXPECT_FALSE(IsWindowVisible(p.window.Window()));
  EXPECT_EQ(d.Boxes().size(), 1u);
  EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_Clientes"), "2");
  EXPECT_EQ(f.Zot1("SELECT COUNT(*) FROM MA_proveedores"), "0");
  const std::string summary = TextOf(p.window.Summary);
  EXPECT_NE(summary.find("; ventana cerrada durante la ejecuci\xC3\xB3n"), std::string::npos) << summary;
  const std::string report = vz::test::ReadFile(f.Dir() + "/ultima-ejecucion.csv");
  EXPECT_NE(report.find("clientes,000005,,no_intentado,"), std::string::npos);
}

// A supplier view that cannot be opened: the data-access report (Abort/Retry/Ignore,
// critical) answered Abort, then the run's next step fails; the program reports it and ends.
TEST(Form1Window, AnErrorEscapingTheRunIsReportedAndEndsTheProgram) {
  VelkFixture f;
  f.AddCliente("000001", "ACME SA");
  f.RunVelk("DROP VIEW vt_proveedores;");
  Program p(f);
  Driver d;
  d.Answer(answer::kOk);
  ASSERT_TRUE(p.window.Load());
  p.window.Show();
  ClickCommand1(p, d);
  d.Answer(answer::kAbort);
  d.Answer(answer::kOk);
  PumpTheRun(p, d);
  ASSERT_EQ(d.Boxes().size(), 3u);
  EXPECT_NE(d.Boxes()[1].title.find(" - AbrirRecordset Aviso al operador!!! "), std::string::npos);
  EXPECT_EQ(d.Boxes()[1].answers, (std::vector<int>{answer::kAbort, answer::kRetry, answer::kIgnore}));
  EXPECT_EQ(d.Boxes()[1].icon, 16);
  EXPECT_EQ(d.Boxes()[2].text.rfind("Se ha producido el error '", 0), 0u);
  EXPECT_EQ(d.Boxes()[2].icon, 16);
  EXPECT_EQ(p.ended, std::optional<int>(1));
  EXPECT_FALSE(IsWindowVisible(p.window.Window()));
  EXPECT_EQ(TextOf(p.window.Label1), "000001ACME SA");
}

}  // namespace
}  // namespace vz::win32
