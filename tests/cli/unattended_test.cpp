// velk2zot-batch left alone, with real processes: one run at a time per target, bounded
// waits on a locked target, a clean stop on a signal, a report that is never lost, a dry
// run that neither writes nor locks, and a source that is only read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "batch_run.h"
#include "demo_db.h"
#include "support/fixtures.h"

namespace vz::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kClientes = 60;
constexpr int kProveedores = 45;
constexpr int kFilas = kClientes + kProveedores;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The report's lines after the header, split into fields (no field of these fixtures
// holds a comma except the message, which comes last).
struct ReportLine {
  std::string tabla, codigo, resultado;
};
std::vector<ReportLine> ReportLines(const std::string& csv) {
  std::vector<ReportLine> out;
  std::size_t at = csv.find("\r\n");
  while (at != std::string::npos && at + 2 < csv.size()) {
    const std::size_t end = csv.find("\r\n", at + 2);
    const std::string line = csv.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
    std::vector<std::string> f;
    std::size_t from = 0;
    for (int i = 0; i < 4; ++i) {
      const std::size_t comma = line.find(',', from);
      f.push_back(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      from = comma == std::string::npos ? line.size() : comma + 1;
    }
    out.push_back({f[0], f[1], f[3]});
    at = end;
  }
  return out;
}

// Another connection on a SQLite file, holding its write lock until released.
class WriteLock {
 public:
  explicit WriteLock(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
  }
  ~WriteLock() { Release(); }
  int Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
  int Release() {
    if (!db_) return SQLITE_OK;
    const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
    return rc;
  }

 private:
  sqlite3* db_ = nullptr;
};

class UnattendedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cli::CreateZotDatabase(zot_);
    cli::CreateVelkDatabase(velk_, zot_, {kClientes, kProveedores});
    // Files as their owners often keep them: in a rollback journal.
    RunSqlite(zot_, "PRAGMA journal_mode=DELETE");
    RunSqlite(velk_, "PRAGMA journal_mode=DELETE");
  }

  std::string Parametros() const { return "@Server=(sqlite); @DbName=" + velk_ + "; @Usuario=admin;"; }

  std::vector<std::string> Args(std::vector<std::string> extra) const {
    std::vector<std::string> args{"--quiet", "--app-dir", dir_.Path()};
    if (batchSize_ > 0) {
      args.push_back("--batch-size");
      args.push_back(std::to_string(batchSize_));
    }
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(Parametros());
    return args;
  }
  BatchOutcome Run(std::vector<std::string> extra = {}) { return RunBatchProgram(Args(std::move(extra))); }
  BatchProcess Start(std::vector<std::string> extra = {}) { return StartBatchProgram(Args(std::move(extra))); }

  // Every insert into the target takes a few milliseconds, so that a run can be caught
  // in the middle.
  void SlowInserts() {
    RunSqlite(zot_,
              "CREATE VIEW lento AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150000) "
              "SELECT COUNT(*) AS c FROM n;"
              "CREATE TRIGGER lento_c AFTER INSERT ON MA_Clientes BEGIN SELECT c FROM lento; END;"
              "CREATE TRIGGER lento_p AFTER INSERT ON MA_proveedores BEGIN SELECT c FROM lento; END;");
  }

  // Waits until `path` holds at least `lines` lines.
  static void WaitForLines(const std::string& path, int lines) {
    const Clock::time_point start = Clock::now();
    while (Count(ReadFile(path), "\r\n") < lines) {
      ASSERT_LT(Seconds(start), 60) << path << " never reached " << lines << " lines";
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  long Zot(const std::string& sql) { return std::stol(QueryOne(zot_, sql)); }
  long Written() { return Zot("select count(*) from MA_Clientes") + Zot("select count(*) from MA_proveedores"); }
  long Distinct() {
    return Zot("select count(distinct codigo) from MA_Clientes") + Zot("select count(distinct codigo) from MA_proveedores");
  }
  bool InZot(const ReportLine& l) {
    const std::string table = l.tabla == "clientes" ? "MA_Clientes" : "MA_proveedores";
    std::string code;
    for (char c : l.codigo) code += c == '\'' ? std::string("''") : std::string(1, c);
    return Zot("select count(*) from " + table + " where codigo = '" + code + "'") == 1;
  }

  long batchSize_ = 0;  // --batch-size of every run (0: the row path)
  TempDir dir_;
  std::string velk_ = dir_.File("velk.db");
  std::string zot_ = dir_.File("zot.db");
  std::string report_ = dir_.File("informe.csv");
};

// The tests below that hold for both paths run row by row and in batches of 7 rows.
class UnattendedPathTest : public UnattendedTest, public ::testing::WithParamInterface<long> {
 protected:
  void SetUp() override {
    UnattendedTest::SetUp();
    batchSize_ = GetParam();
  }
};

std::string PathName(const ::testing::TestParamInfo<long>& info) {
  return info.param == 0 ? std::string("RowByRow") : "Batches" + std::to_string(info.param);
}

// On a target without a unique index, two runs at once would write every code twice: the
// second run is refused and says who holds the lock, or waits for it with --wait-lock.
TEST_P(UnattendedPathTest, TwoRunsTogetherWriteEveryCodeOnce) {
  RunSqlite(zot_,
            "DROP INDEX IX_MA_Clientes_Codigo; CREATE INDEX ix_c ON MA_Clientes (CODIGO);"
            "DROP INDEX IX_MA_proveedores_Codigo; CREATE INDEX ix_p ON MA_proveedores (CODIGO);");
  const std::string otherReport = dir_.File("otro.csv");
  WriteFile(otherReport, "informe de ayer\r\n");
  // The first run holds the run lock from before its report is opened; its first row
  // waits for another connection's write lock meanwhile.
  auto writer = std::make_unique<WriteLock>(zot_);
  BatchProcess first = Start({"--max-wait", "60", "--report", report_});
  const pid_t firstPid = first.pid;
  WaitForLines(report_ + ".partial", 1);
  const BatchOutcome refused = Run({"--report", otherReport});
  writer.reset();
  const BatchOutcome done = WaitBatchProgram(first);
  EXPECT_EQ(done.code, 0) << done.err;
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("otra ejecución está sincronizando la misma base del ZOT"), std::string::npos)
      << refused.err << refused.out;
  EXPECT_NE(refused.err.find("proceso " + std::to_string(firstPid)), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(ReadFile(otherReport), "informe de ayer\r\n");
  EXPECT_FALSE(fs::exists(otherReport + ".partial"));
  EXPECT_EQ(Written(), kFilas);

  // Waiting, both run in turn: one writes every row, the other finds them written.
  RunSqlite(zot_, "DELETE FROM MA_Clientes; DELETE FROM MA_proveedores;");
  BatchProcess a = Start({"--wait-lock", "60"});
  BatchProcess b = Start({"--wait-lock", "60"});
  const BatchOutcome ra = WaitBatchProgram(a);
  const BatchOutcome rb = WaitBatchProgram(b);
  EXPECT_EQ(ra.code, 0) << ra.err;
  EXPECT_EQ(rb.code, 0) << rb.err;
  const std::string news = "total: leídos 105, nuevos 105, actualizados 0, sin cambios 0,";
  const std::string same = "total: leídos 105, nuevos 0, actualizados 0, sin cambios 105,";
  EXPECT_EQ(Count(ra.out + rb.out, news), 1) << ra.out << rb.out;
  EXPECT_EQ(Count(ra.out + rb.out, same), 1) << ra.out << rb.out;
  EXPECT_EQ(Written(), kFilas);
  EXPECT_EQ(Distinct(), kFilas);
}

// A target write-locked for good: the first row waits --max-wait, the next ones the short
// wait, and after three rows in a row the run stops by itself with every row reported. The
// batched run's write waits --max-wait too, and its rows, redone one by one, stop as the
// row path's do.
TEST_P(UnattendedPathTest, TargetLockedForGoodEndsTheRunWithinItsBudget) {
  WriteLock other(zot_);
  const Clock::time_point start = Clock::now();
  const std::string summary = dir_.File("resumen.json");
  const BatchOutcome r = Run({"--max-wait", "1", "--report", report_, "--summary-json", summary});
  const double took = Seconds(start);
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_LT(took, 30) << "a locked target must end the run by itself";
  EXPECT_NE(r.out.find("fallidos 3, no intentados 102; "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ejecución detenida: la base del ZOT no respondió a tiempo en 3 filas seguidas"), std::string::npos)
      << r.out;
  const std::vector<ReportLine> lines = ReportLines(ReadFile(report_));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kFilas));
  int failed = 0, notTried = 0;
  for (const ReportLine& l : lines) {
    failed += l.resultado == "fallido";
    notTried += l.resultado == "no_intentado";
  }
  EXPECT_EQ(failed, 3);
  EXPECT_EQ(notTried, kFilas - 3);
  const nlohmann::json j = nlohmann::json::parse(ReadFile(summary));
  EXPECT_EQ(j["end_reason"], "cut_short") << j.dump(2);
  EXPECT_EQ(j["exit_code"], 1);
  EXPECT_EQ(j["totals"]["failed"], 3);
  EXPECT_EQ(j["totals"]["not_tried"], kFilas - 3);
  EXPECT_EQ(other.Release(), SQLITE_OK);
  EXPECT_EQ(Written(), 0);
}

// A signal while the target is locked: the run ends after the row in hand (on the
// batched run, the batch's write in hand), within about --max-wait, and no row after the
// signal is tried: those are reported not tried.
TEST_P(UnattendedPathTest, AStopWhileTheTargetIsLockedEndsAfterTheRowInHand) {
  WriteLock other(zot_);
  BatchProcess p = Start({"--max-wait", "4", "--report", report_});
  WaitForLines(report_ + ".partial", 1);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const Clock::time_point signalled = Clock::now();
  ::kill(p.pid, SIGTERM);
  const BatchOutcome r = WaitBatchProgram(p);
  EXPECT_LT(Seconds(signalled), 20) << "the run went on after the row in hand";
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.out.find("; ejecución interrumpida (SIGTERM)\n"), std::string::npos) << r.out;
  const std::vector<ReportLine> lines = ReportLines(ReadFile(report_));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kFilas));
  int failed = 0;
  for (const ReportLine& l : lines) {
    failed += l.resultado == "fallido";
    if (l.resultado != "fallido") {
      EXPECT_EQ(l.resultado, "no_intentado") << l.codigo;
    }
  }
  EXPECT_LE(failed, 1) << "rows were tried after the signal";
  EXPECT_EQ(other.Release(), SQLITE_OK);
  EXPECT_EQ(Written(), 0);
}

// Locked for two seconds only: the run waits and goes through.
TEST_F(UnattendedTest, TargetLockedForAMomentIsWaitedFor) {
  auto other = std::make_unique<WriteLock>(zot_);
  std::thread release([&other] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    other->Release();
  });
  const BatchOutcome r = Run({"--max-wait", "30"});
  release.join();
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("total: leídos 105, nuevos 105, actualizados 0, sin cambios 0, no encontrados 0, fallidos 0; "),
            std::string::npos)
      << r.out;
  EXPECT_EQ(Written(), kFilas);
}

// A signal stops the run after the row in hand: the summary says so, the report lists
// every source row (the rows left as not tried), and every row written is in it.
class UnattendedSignalTest : public UnattendedTest, public ::testing::WithParamInterface<int> {};

TEST_P(UnattendedSignalTest, StopsAfterTheRowInHandWithSummaryAndWholeReport) {
  SlowInserts();
  WriteFile(report_, "informe de ayer\r\n");
  BatchProcess p = Start({"--report", report_});
  WaitForLines(report_ + ".partial", 6);
  ::kill(p.pid, GetParam());
  const BatchOutcome r = WaitBatchProgram(p);
  const std::string name = GetParam() == SIGINT ? "SIGINT" : GetParam() == SIGTERM ? "SIGTERM" : "SIGHUP";
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.out.find("; ejecución interrumpida (" + name + ")\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(", no intentados "), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(report_ + ".partial"));
  const std::string csv = ReadFile(report_);
  ASSERT_EQ(csv.rfind("tabla,codigo,codigo_destino,resultado,mensaje\r\n", 0), 0u) << csv;
  const std::vector<ReportLine> lines = ReportLines(csv);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kFilas));
  long nuevos = 0, noIntentados = 0;
  for (const ReportLine& l : lines) {
    if (l.resultado == "nuevo") {
      ++nuevos;
      EXPECT_TRUE(InZot(l)) << l.codigo;
    } else {
      EXPECT_EQ(l.resultado, "no_intentado") << l.codigo;
      EXPECT_FALSE(InZot(l)) << l.codigo;
      ++noIntentados;
    }
  }
  EXPECT_GT(noIntentados, 0);
  EXPECT_EQ(Written(), nuevos);
}

INSTANTIATE_TEST_SUITE_P(Signals, UnattendedSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) {
                           return std::string(info.param == SIGINT ? "SIGINT" : info.param == SIGTERM ? "SIGTERM" : "SIGHUP");
                         });

// A stop while the first row waits for another connection's write lock (--max-wait 60):
// the wait is cancelled and the run ends at once, every row reported, nothing written.
TEST_P(UnattendedPathTest, AStopCancelsAWaitForALock) {
  WriteLock other(zot_);
  BatchProcess p = Start({"--max-wait", "60", "--report", report_});
  WaitForLines(report_ + ".partial", 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const Clock::time_point start = Clock::now();
  ::kill(p.pid, SIGTERM);
  const BatchOutcome r = WaitBatchProgram(p);
  const double took = Seconds(start);
  EXPECT_LT(took, 10) << "the wait for the lock must be cancelled";
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.out.find("no intentados 105; "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("; ejecución interrumpida (SIGTERM)\n"), std::string::npos) << r.out;
  const std::vector<ReportLine> lines = ReportLines(ReadFile(report_));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kFilas));
  for (const ReportLine& l : lines) EXPECT_EQ(l.resultado, "no_intentado") << l.codigo;
  EXPECT_EQ(other.Release(), SQLITE_OK);
  EXPECT_EQ(Written(), 0);
}

// The ZOT's disk fills up mid-run (a small tmpfs): the run stops with one message naming
// the cause, the rows left not tried with it, one line in the error log, exit code 1. With
// room again, a new run completes the target exactly.
class UnattendedFullDiskTest : public UnattendedPathTest {
 protected:
  void SetUp() override {
    UnattendedPathTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    disk_ = dir_.File("disco");
    fs::create_directory(disk_);
    if (std::system(("mount -t tmpfs -o size=256k tmpfs '" + disk_ + "' 2>/dev/null").c_str()) != 0) {
      GTEST_SKIP() << "a tmpfs cannot be mounted here";
    }
    mounted_ = true;
    zotLleno_ = disk_ + "/zot.db";
    fs::copy_file(zot_, zotLleno_);
    cli::PointVelkAtZot(velk_, zotLleno_);
    // About a dozen rows' room, and no more.
    const std::uintmax_t free = fs::space(disk_).available;
    WriteFile(disk_ + "/relleno", std::string(free > 24576 ? free - 24576 : 0, 'x'));
  }
  void TearDown() override {
    if (mounted_) std::system(("umount '" + disk_ + "'").c_str());
  }
  long Lleno(const std::string& table) { return std::stol(QueryOne(zotLleno_, "select count(*) from " + table)); }

  std::string disk_;
  std::string zotLleno_;
  bool mounted_ = false;
};

TEST_P(UnattendedFullDiskTest, AFullDiskEndsTheRunWithOneMessage) {
  const BatchOutcome r = Run({"--report", report_});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(Count(r.err, "está llena"), 1) << r.err;
  EXPECT_NE(r.err.find("ejecución detenida: la base del ZOT está llena ("), std::string::npos) << r.err;
  EXPECT_LT(Count(r.err, "\n"), 4) << r.err;
  EXPECT_NE(r.out.find("; ejecución detenida: la base del ZOT está llena ("), std::string::npos) << r.out;
  EXPECT_EQ(Count(ReadFile(dir_.File("QMERR.LOG")), "\r\n"), 1) << ReadFile(dir_.File("QMERR.LOG"));
  const std::vector<ReportLine> lines = ReportLines(ReadFile(report_));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kFilas));
  long nuevos = 0, noIntentados = 0;
  for (const ReportLine& l : lines) {
    nuevos += l.resultado == "nuevo";
    noIntentados += l.resultado == "no_intentado";
  }
  EXPECT_GT(noIntentados, kFilas / 2);
  EXPECT_EQ(Lleno("MA_Clientes") + Lleno("MA_proveedores"), nuevos);

  fs::remove(disk_ + "/relleno");
  const BatchOutcome again = Run();
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.out.find("total: leídos 105, nuevos " + std::to_string(kFilas - nuevos) + ", actualizados 0, sin cambios " +
                           std::to_string(nuevos) + ", no encontrados 0, fallidos 0;"),
            std::string::npos)
      << again.out;
  EXPECT_EQ(Lleno("MA_Clientes") + Lleno("MA_proveedores"), kFilas);
  EXPECT_EQ(std::stol(QueryOne(zotLleno_, "select count(distinct codigo) from MA_Clientes")), kClientes);
}

INSTANTIATE_TEST_SUITE_P(Paths, UnattendedFullDiskTest, ::testing::Values(0L, 7L), PathName);

// A second signal while the first row still waits for a lock ends the process at once;
// the previous report stays, the rows so far are in the .partial.
TEST_F(UnattendedTest, ASecondSignalEndsAtOnce) {
  WriteFile(report_, "informe de ayer\r\n");
  WriteLock other(zot_);
  BatchProcess p = Start({"--max-wait", "60", "--report", report_});
  WaitForLines(report_ + ".partial", 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const Clock::time_point start = Clock::now();
  // The first stop gives the wait up after a few tenths of a second: the second signal
  // (another one, so that the two are not merged) comes before that.
  ::kill(p.pid, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::kill(p.pid, SIGINT);
  const BatchOutcome r = WaitBatchProgram(p);
  EXPECT_LT(Seconds(start), 30) << "the second signal must not wait for the lock";
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("segunda señal: termina en el acto; el informe a medias queda en \"" + report_ + ".partial\""),
            std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFile(report_), "informe de ayer\r\n");
  EXPECT_EQ(ReadFile(report_ + ".partial").rfind("tabla,codigo,codigo_destino,resultado,mensaje\r\n", 0), 0u);
}

// kill -9 in the middle: the previous report is kept and the .partial beside it has every
// row done, each line whole; the next run completes the target without writing a code
// twice.
TEST_F(UnattendedTest, KilledRunKeepsTheOldReportAndTheNextRunCompletesTheTarget) {
  SlowInserts();
  WriteFile(report_, "informe de ayer\r\n");
  BatchProcess p = Start({"--report", report_});
  WaitForLines(report_ + ".partial", 11);
  ::kill(p.pid, SIGKILL);
  const BatchOutcome killed = WaitBatchProgram(p);
  EXPECT_EQ(killed.code, 128 + SIGKILL);
  EXPECT_EQ(ReadFile(report_), "informe de ayer\r\n");
  const std::string partial = ReadFile(report_ + ".partial");
  ASSERT_GE(partial.size(), 2u);
  EXPECT_EQ(partial.substr(partial.size() - 2), "\r\n");
  const std::vector<ReportLine> done = ReportLines(partial);
  EXPECT_GE(done.size(), 10u);
  for (const ReportLine& l : done) {
    EXPECT_EQ(l.resultado, "nuevo");
    EXPECT_TRUE(InZot(l)) << l.codigo;
  }
  const long before = Written();

  RunSqlite(zot_, "DROP TRIGGER lento_c; DROP TRIGGER lento_p;");
  const BatchOutcome again = Run({"--report", report_});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.out.find("total: leídos 105, nuevos " + std::to_string(kFilas - before) +
                           ", actualizados 0, sin cambios " + std::to_string(before) + ", no encontrados 0, fallidos 0; "),
            std::string::npos)
      << again.out;
  EXPECT_EQ(Written(), kFilas);
  EXPECT_EQ(Distinct(), kFilas);
  EXPECT_FALSE(fs::exists(report_ + ".partial"));
  EXPECT_EQ(ReportLines(ReadFile(report_)).size(), static_cast<std::size_t>(kFilas));
}

// A run that fails at start-up leaves the previous report as it was.
TEST_F(UnattendedTest, StartUpFailureKeepsThePreviousReport) {
  WriteFile(report_, "informe de ayer\r\n");
  const BatchOutcome r =
      RunBatchProgram({"--app-dir", dir_.Path(), "--report", report_, "@Server=(sqlite); @DbName=" + dir_.File("falta.db") + ";"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(ReadFile(report_), "informe de ayer\r\n");
  EXPECT_FALSE(fs::exists(report_ + ".partial"));
}

// A dry run on a target with changes while another connection holds the target's write
// lock: the run needs no lock of its own, tells what would change, and leaves both files
// byte for byte; the other writer then commits as if nobody had been there.
TEST_P(UnattendedPathTest, DryRunNeitherWritesNorLocks) {
  ASSERT_EQ(Run().code, 0);
  RunSqlite(velk_, "update ma_clientes set razon_social = 'Otra Razón S.A.' where CODIGO = '000004';"
                   "update ma_proveedores set Contacto = ' Inés Peña ' where CODIGO = 'P00005'");
  fs::remove(zot_ + ".velk2zot-lock");
  const std::string velkBefore = ReadFile(velk_);
  const std::string zotBefore = ReadFile(zot_);
  WriteLock writer(zot_);
  ASSERT_EQ(writer.Exec("UPDATE MA_Clientes SET Observaciones = 'de otro' WHERE codigo = '000009'"), SQLITE_OK);
  const BatchOutcome dry = Run({"--dry-run", "--max-wait", "5"});
  EXPECT_EQ(dry.code, 0) << dry.err;
  EXPECT_NE(dry.out.find("clientes: leídos 60, nuevos 0, actualizados 1, sin cambios 59,"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("proveedores: leídos 45, nuevos 0, actualizados 1, sin cambios 44,"), std::string::npos);
  EXPECT_EQ(ReadFile(zot_) == zotBefore, true);
  EXPECT_EQ(ReadFile(velk_) == velkBefore, true);
  EXPECT_FALSE(fs::exists(zot_ + ".velk2zot-lock")) << "a dry run takes no lock";
  EXPECT_EQ(writer.Release(), SQLITE_OK);
  EXPECT_EQ(QueryOne(zot_, "select Observaciones from MA_Clientes where codigo = '000009'"), "de otro");
  EXPECT_EQ(QueryOne(zot_, "select razon_social from MA_Clientes where codigo = '000004'") == "Otra Razón S.A.", false);
}

INSTANTIATE_TEST_SUITE_P(Paths, UnattendedPathTest, ::testing::Values(0L, 7L), PathName);

// The batched run (batches of 7 rows) stops after the write in hand, and dies between
// batches: the committed batches are whole, and a new run writes the rest.
class UnattendedBatchedTest : public UnattendedTest {
 protected:
  UnattendedBatchedTest() { batchSize_ = 7; }
  // Rows in whole batches of 7: the 60 clients end with a batch of 4, the 45 suppliers
  // with one of 3.
  static bool WholeBatches(long rows) {
    if (rows <= kClientes) return rows == kClientes || rows % 7 == 0;
    return rows == kFilas || (rows - kClientes) % 7 == 0;
  }
};

// A stop while batches are written: the write in hand is finished (never cut), the rows
// taken into the batch before the signal are written with it, and nothing after: at most
// one batch more than was reported when the signal came.
TEST_F(UnattendedBatchedTest, AStopWritesNothingAfterTheWriteInHand) {
  SlowInserts();
  BatchProcess p = Start({"--report", report_});
  WaitForLines(report_ + ".partial", 1 + 7);
  const long reported = Count(ReadFile(report_ + ".partial"), "\r\n") - 1;
  ::kill(p.pid, SIGTERM);
  const BatchOutcome r = WaitBatchProgram(p);
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.out.find("; ejecución interrumpida (SIGTERM)\n"), std::string::npos) << r.out;
  const std::vector<ReportLine> lines = ReportLines(ReadFile(report_));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kFilas));
  long nuevos = 0;
  for (const ReportLine& l : lines) {
    if (l.resultado == "nuevo") {
      ++nuevos;
      EXPECT_TRUE(InZot(l)) << l.codigo;
    } else {
      EXPECT_EQ(l.resultado, "no_intentado") << l.codigo;
      EXPECT_FALSE(InZot(l)) << l.codigo;
    }
  }
  EXPECT_LT(nuevos, kFilas);
  EXPECT_LE(nuevos, reported + 7) << "rows were written after the write in hand";
  EXPECT_EQ(Written(), nuevos);
}

TEST_F(UnattendedBatchedTest, AKilledRunLosesAtMostItsOpenBatchAndTheNextRunWritesIt) {
  SlowInserts();
  WriteFile(report_, "informe de ayer\r\n");
  BatchProcess p = Start({"--report", report_});
  WaitForLines(report_ + ".partial", 1 + 14);
  ::kill(p.pid, SIGKILL);
  EXPECT_EQ(WaitBatchProgram(p).code, 128 + SIGKILL);
  EXPECT_EQ(ReadFile(report_), "informe de ayer\r\n");
  const std::vector<ReportLine> done = ReportLines(ReadFile(report_ + ".partial"));
  for (const ReportLine& l : done) {
    EXPECT_EQ(l.resultado, "nuevo");
    EXPECT_TRUE(InZot(l)) << l.codigo;
  }
  const long before = Written();
  EXPECT_GE(before, static_cast<long>(done.size()));
  EXPECT_LT(before, kFilas);
  EXPECT_TRUE(WholeBatches(before)) << before;

  RunSqlite(zot_, "DROP TRIGGER lento_c; DROP TRIGGER lento_p;");
  const BatchOutcome again = Run({"--report", report_});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.out.find("total: leídos 105, nuevos " + std::to_string(kFilas - before) +
                           ", actualizados 0, sin cambios " + std::to_string(before) + ", no encontrados 0, fallidos 0; "),
            std::string::npos)
      << again.out;
  EXPECT_EQ(Written(), kFilas);
  EXPECT_EQ(Distinct(), kFilas);
}

// The source is only read: it may sit read-only in a folder the operator cannot write,
// in either journal mode, and stays byte for byte in the mode it had.
class UnattendedReadOnlySourceTest : public UnattendedTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnattendedReadOnlySourceTest, SynchronisesFromAReadOnlyFileInAReadOnlyFolder) {
  const std::string journal = GetParam();
  const std::string folder = dir_.File("solo-lectura");
  fs::create_directory(folder);
  const std::string velk = folder + "/velk.db";
  RunSqlite(velk_, "PRAGMA journal_mode=" + journal);
  fs::copy_file(velk_, velk);
  const std::string before = ReadFile(velk);
  const std::string app = dir_.File("app");
  fs::create_directory(app);
  // The operator (user "nobody" when the tests run as root) reads the source and writes
  // the target, its folder and the program folder.
  ::chmod(dir_.Path().c_str(), 0755);
  ::chmod(velk.c_str(), 0444);
  ::chmod(folder.c_str(), 0555);
  ::chmod(app.c_str(), 0777);
  ::chmod(zot_.c_str(), 0666);
  ::chmod(fs::path(zot_).parent_path().c_str(), 0777);
  const BatchOutcome r = RunBatchProgram(
      {"--quiet", "--app-dir", app, "@Server=(sqlite); @DbName=" + velk + "; @Usuario=admin;"}, {}, true);
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("total: leídos 105, nuevos 105,"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(velk) == before, true);
  EXPECT_FALSE(fs::exists(velk + "-journal"));
  EXPECT_FALSE(fs::exists(velk + "-wal"));
  EXPECT_EQ(QueryOne(velk, "PRAGMA journal_mode"), journal);
  EXPECT_EQ(QueryOne(zot_, "PRAGMA journal_mode"), "delete");
}

INSTANTIATE_TEST_SUITE_P(Journal, UnattendedReadOnlySourceTest, ::testing::Values("delete", "wal"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace vz::test
