// What the window shows of a run: totals from the count, rows done and counts per table,
// the time left at the pace so far, the summary, the report and the change file at the
// last table's end, and a report or change file that cannot be written.
#include "app/run_progress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/ui/scripted_ui.h"
#include "platform/ui/write_failures.h"
#include "support/fixtures.h"
#include "support/process_scopes.h"

namespace vz {
namespace {

using Clock = RunProgress::Clock;

TransferResult Result(TransferOutcome outcome, const std::string& codigo, const std::string& mensaje = "") {
  TransferResult r;
  r.outcome = outcome;
  r.codigoDestino = codigo;
  r.mensaje = mensaje;
  return r;
}

class RunProgressTest : public ::testing::Test {
 protected:
  RunProgressTest() : folder_(dir_.Path()), ui_scope_(ui_) { ResetWriteFailuresForTests(); }
  ~RunProgressTest() override { ResetWriteFailuresForTests(); }

  // A run whose clock moves only when the test says and whose tables hold `totals`.
  RunProgress Make(std::map<std::string, std::optional<long>> totals) {
    return RunProgress([totals](const std::string& t) { return totals.at(t); }, [this] { return now_; });
  }
  void Advance(double seconds) {
    now_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  }

  test::TempDir dir_;
  test::ProgramFolderScope folder_;
  ScriptedUi ui_;
  UiScope ui_scope_;
  Clock::time_point now_ = Clock::time_point() + std::chrono::hours(1);
};

TEST_F(RunProgressTest, TotalsRowsCountsAndTimeLeft) {
  RunProgress p = Make({{"clientes", 10}, {"proveedores", 5}});
  p.Begin();
  ASSERT_EQ(p.Tables().size(), 2u);
  EXPECT_EQ(p.Tables()[0].total, 10);
  EXPECT_EQ(p.Tables()[1].total, 5);
  EXPECT_TRUE(p.Running());
  EXPECT_EQ(p.TimeLeftText(), "");  // no row yet, no pace

  p.OnTableStart("clientes");
  const TransferOutcome outcomes[] = {TransferOutcome::Inserted, TransferOutcome::Updated, TransferOutcome::Unchanged};
  for (int i = 0; i < 3; ++i) {
    Advance(2);
    p.OnRow("clientes", "00000" + std::to_string(i), Result(outcomes[i], "00000" + std::to_string(i)));
  }
  const TableCounts& c = p.Tables()[0].counts;
  EXPECT_EQ(c.leidos, 3);
  EXPECT_EQ(RunProgress::CountsText(c), "nuevos 1, actualizados 1, sin cambios 1, fallidos 0");
  // 3 rows in 6 s; 7 + 5 rows to go.
  EXPECT_DOUBLE_EQ(*p.SecondsLeft(), 24.0);
  EXPECT_EQ(p.TimeLeftText(), "quedan 0:24");
  EXPECT_EQ(p.Summary(), "");
}

TEST_F(RunProgressTest, NoTimeLeftWithoutEveryTotal) {
  RunProgress p = Make({{"clientes", std::nullopt}, {"proveedores", 5}});
  p.Begin();
  p.OnTableStart("clientes");
  Advance(1);
  p.OnRow("clientes", "1", Result(TransferOutcome::Inserted, "1"));
  EXPECT_FALSE(p.Tables()[0].total);
  EXPECT_EQ(p.Tables()[0].counts.leidos, 1);
  EXPECT_FALSE(p.SecondsLeft());
  EXPECT_EQ(p.TimeLeftText(), "");
}

// The summary and the report are complete when the last table ends, before the window's
// "finalizado" box; End() afterwards changes nothing.
TEST_F(RunProgressTest, TheLastTableEndsTheRunWithItsSummaryAndReport) {
  RunProgress p = Make({{"clientes", 2}, {"proveedores", 1}});
  p.Begin();
  p.OnTableStart("clientes");
  p.OnRow("clientes", "000001", Result(TransferOutcome::Inserted, "000001"));
  p.OnRow("clientes", "000002", Result(TransferOutcome::Failed, "000002", "Error -2147217873: bloqueado, ver legajo"));
  p.OnTableEnd("clientes");
  EXPECT_TRUE(p.Running());
  EXPECT_EQ(p.Summary(), "");
  p.OnTableStart("proveedores");
  TransferResult cambiado = Result(TransferOutcome::Updated, "P1");
  cambiado.cambios = {{"razon_social", "Vieja SA", "=Nueva SA"}, {"Responsable", std::nullopt, ""}};
  p.OnRow("proveedores", "P1", cambiado);
  Advance(3);
  EXPECT_TRUE(p.WantsChanges());
  EXPECT_FALSE(p.ChangesAvailable());  // until the run ends: the .partial
  p.OnTableEnd("proveedores");
  EXPECT_FALSE(p.Running());
  EXPECT_TRUE(p.Tables()[1].ended);
  const std::string summary = p.Summary();
  EXPECT_EQ(summary.rfind("clientes: le\xC3\xAD" "dos 2, nuevos 1, actualizados 0, sin cambios 0, no encontrados 0, fallidos 1; ", 0), 0u)
      << summary;
  EXPECT_NE(summary.find("\nproveedores: le\xC3\xAD" "dos 1, nuevos 0, actualizados 1, sin cambios 0,"), std::string::npos);
  EXPECT_NE(summary.find("\ntotal: le\xC3\xAD" "dos 3, nuevos 1, actualizados 1, sin cambios 0, no encontrados 0, fallidos 1; 3,00 s"),
            std::string::npos)
      << summary;
  EXPECT_TRUE(p.ReportAvailable());
  EXPECT_EQ(RunProgress::ReportPath(), dir_.File("ultima-ejecucion.csv"));
  EXPECT_EQ(test::ReadFile(dir_.File("ultima-ejecucion.csv")),
            "tabla,codigo,codigo_destino,resultado,mensaje\r\n"
            "clientes,000001,000001,nuevo,\r\n"
            "clientes,000002,000002,fallido,\"Error -2147217873: bloqueado, ver legajo\"\r\n"
            "proveedores,P1,P1,actualizado,\r\n");
  EXPECT_TRUE(p.ChangesAvailable());
  EXPECT_EQ(RunProgress::ChangesPath(), dir_.File("ultimos-cambios.csv"));
  EXPECT_EQ(test::ReadFile(dir_.File("ultimos-cambios.csv")),
            "tabla,codigo,codigo_destino,columna,antes,despues\r\n"
            "proveedores,P1,P1,razon_social,Vieja SA,\"'=Nueva SA\"\r\n"
            "proveedores,P1,P1,Responsable,,\"\"\r\n");
  p.End();
  EXPECT_EQ(p.Summary(), summary);
  EXPECT_TRUE(ui_.Calls().empty());
}

// A run stopped early (the window closed): the rows left come as not tried, and End()
// adds why the run stopped.
TEST_F(RunProgressTest, AStoppedRunSaysWhy) {
  RunProgress p = Make({{"clientes", 2}, {"proveedores", 0}});
  p.Begin();
  p.OnTableStart("clientes");
  p.OnRow("clientes", "1", Result(TransferOutcome::Inserted, "1"));
  p.OnRow("clientes", "2", Result(TransferOutcome::NotTried, "", "la ventana se cerr\xC3\xB3"));
  p.OnTableEnd("clientes");
  p.OnTableStart("proveedores");
  p.OnTableEnd("proveedores");
  p.End("detenida: la ventana se cerr\xC3\xB3");
  EXPECT_EQ(RunProgress::CountsText(p.Tables()[0].counts), "nuevos 1, actualizados 0, sin cambios 0, fallidos 0, no intentados 1");
  const std::string& s = p.Summary();
  EXPECT_EQ(s.substr(s.rfind('\n') + 1).rfind("total: ", 0), 0u) << s;
  EXPECT_NE(s.find("; detenida: la ventana se cerr\xC3\xB3"), std::string::npos) << s;
  EXPECT_EQ(s.back(), '\xB3');  // no line break after the last line
}

// A second run starts from nothing: the last run's figures go, its report stays until the
// new one is put in its place.
TEST_F(RunProgressTest, ASecondRunStartsAfresh) {
  RunProgress p = Make({{"clientes", 1}});
  p.Begin({"clientes"});
  p.OnTableStart("clientes");
  p.OnRow("clientes", "1", Result(TransferOutcome::Inserted, "1"));
  p.OnTableEnd("clientes");
  const std::string first = test::ReadFile(RunProgress::ReportPath());
  p.Begin({"clientes"});
  EXPECT_EQ(p.Summary(), "");
  EXPECT_EQ(p.Tables()[0].counts.leidos, 0);
  EXPECT_EQ(test::ReadFile(RunProgress::ReportPath()), first);
  p.OnTableStart("clientes");
  p.OnRow("clientes", "1", Result(TransferOutcome::Unchanged, "1"));
  p.OnTableEnd("clientes");
  EXPECT_NE(test::ReadFile(RunProgress::ReportPath()).find("clientes,1,1,sin_cambios,"), std::string::npos);
}

// A program folder where the report cannot be written: told once, the run goes on and its
// figures are kept.
TEST_F(RunProgressTest, AReportThatCannotBeWrittenIsToldAndTheRunGoesOn) {
  test::ProgramFolderScope missing(dir_.File("no-existe"));
  RunProgress p = Make({{"clientes", 1}});
  p.Begin({"clientes"});
  p.OnTableStart("clientes");
  p.OnRow("clientes", "1", Result(TransferOutcome::Inserted, "1"));
  p.OnTableEnd("clientes");
  const auto boxes = ui_.CallsOf(ScriptedUi::CallKind::kMsgBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(dir_.File("no-existe") + PathSeparator() + "ultima-ejecucion.csv"), std::string::npos) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("La sincronizaci\xC3\xB3n sigue sin informe."), std::string::npos);
  EXPECT_EQ(boxes[0].style, 48);
  EXPECT_FALSE(p.ReportAvailable());
  EXPECT_FALSE(p.ChangesAvailable());
  EXPECT_NE(p.Summary().find("total: le\xC3\xAD" "dos 1, nuevos 1"), std::string::npos);
}

// The report can be written but the change file cannot (a folder stands at its .partial's
// name): told once, the run goes on with its report.
TEST_F(RunProgressTest, AChangeFileThatCannotBeWrittenIsToldAndTheRunGoesOn) {
  std::filesystem::create_directory(dir_.File("ultimos-cambios.csv.partial"));
  RunProgress p = Make({{"clientes", 1}});
  p.Begin({"clientes"});
  EXPECT_FALSE(p.WantsChanges());
  p.OnTableStart("clientes");
  p.OnRow("clientes", "1", Result(TransferOutcome::Inserted, "1"));
  p.OnTableEnd("clientes");
  const auto boxes = ui_.CallsOf(ScriptedUi::CallKind::kMsgBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("ultimos-cambios.csv"), std::string::npos) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("La sincronizaci\xC3\xB3n sigue sin archivo de cambios."), std::string::npos);
  EXPECT_TRUE(p.ReportAvailable());
  EXPECT_FALSE(p.ChangesAvailable());
}

TEST(RunProgressText, Durations) {
  const std::pair<double, const char*> cases[] = {
      {0, "0:00"}, {0.4, "0:00"}, {59.6, "1:00"}, {65, "1:05"}, {3599, "59:59"}, {3725, "1:02:05"}, {-3, "0:00"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(RunProgress::Duracion(seconds), text) << seconds;
}

}  // namespace
}  // namespace vz
