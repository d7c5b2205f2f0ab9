// The watchdog's last resort of velk2zot-batch, in a child process (it ends the process):
// the report lists every source row (the rows not handed over as not tried, read again
// from the VELK database), the summary says why, the error log gets one line, exit code 1.
#include "last_resort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "app/form1.h"
#include "demo_db.h"
#include "platform/basic/program_folder.h"
#include "support/fixtures.h"

namespace vz::cli {
namespace {

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TEST(LastResortDeathTest, WritesTheWholeReportAndTheSummaryThenEnds) {
  test::TempDir dir;
  const std::string velk = dir.File("velk.db");
  CreateZotDatabase(dir.File("zot.db"));
  CreateVelkDatabase(velk, dir.File("zot.db"), {12, 5});
  const std::string report = dir.File("informe.csv");

  LastResort lastResort("Provider=SQLite;Data Source=" + velk,
                        {{"clientes", "select * from vt_clientes"}, {"proveedores", "select * from vt_proveedores"}});
  auto end = [&] {
    SetProgramFolder(dir.Path());
    CsvReport csv;
    ASSERT_TRUE(csv.Open(report));
    RunSummary summary(&csv);
    std::timed_mutex lock;
    const std::string enCurso = "clientes";
    std::vector<uint64_t> handed;
    summary.OnTableStart("clientes");
    TransferResult nuevo;
    nuevo.outcome = TransferOutcome::Inserted;
    for (int i = 1; i <= 4; ++i) {
      const std::string codigo = ClientCode(i, CodeWidth({12, 5}));
      nuevo.codigoDestino = codigo;
      summary.OnRow("clientes", codigo, nuevo);
      handed.push_back(Form1::CodeHash(codigo));
    }
    lastResort.SetRun({&lock, [](const std::string&) { return false; }, &enCurso, &handed, &summary, &csv, nullptr, false,
                       std::chrono::steady_clock::now()});
    lastResort.End("la base del ZOT no respondió en 65 s");
  };
  EXPECT_EXIT(end(), ::testing::ExitedWithCode(1), "ejecución abandonada: la base del ZOT no respondió en 65 s");
  const std::string csv = test::ReadFile(report);
  EXPECT_EQ(Count(csv, "\r\n"), 1 + 12 + 5) << csv;
  EXPECT_EQ(Count(csv, ",nuevo,"), 4) << csv;
  EXPECT_EQ(Count(csv, ",no_intentado,ejecución abandonada: la base del ZOT no respondió en 65 s"), 13) << csv;
  EXPECT_FALSE(std::filesystem::exists(report + ".partial"));
  EXPECT_EQ(Count(test::ReadFile(dir.File("QMERR.LOG")), "\r\n"), 1);
}

}  // namespace
}  // namespace vz::cli
