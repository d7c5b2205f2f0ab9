// velk2zot-batch --summary-json: the run's outcome as one JSON object, written when the run
// starts and replaced on every way out, checked against docs/summary.schema.json (by
// python3-jsonschema, as another program would read it) and field by field, for the ways a
// run ends: done, with failed rows, refused by the run lock, stopped by SIGTERM, failed at
// start-up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/run_lock.h"
#include "batch_run.h"
#include "demo_db.h"
#include "platform/ado/connection.h"
#include "summary_json.h"
#include "support/child_process.h"
#include "support/fixtures.h"

namespace vz::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int kClientes = 60;
constexpr int kProveedores = 45;
constexpr int kFilas = kClientes + kProveedores;

// Empty when `json` is valid against the repository's schema, else the validator's words.
std::string SchemaErrors(const std::string& jsonPath) {
  const std::string script =
      "import json, sys, jsonschema\n"
      "schema = json.load(open(sys.argv[1], encoding='utf-8'))\n"
      "jsonschema.Draft202012Validator.check_schema(schema)\n"
      "v = jsonschema.Draft202012Validator(schema)\n"
      "errors = [e.message + ' at ' + '/'.join(map(str, e.absolute_path)) for e in v.iter_errors(json.load(open(sys.argv[2], encoding='utf-8')))]\n"
      "print('\\n'.join(errors))\n"
      "sys.exit(1 if errors else 0)\n";
  // Debian's interpreter, where python3-jsonschema is installed.
  const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  const ChildOutcome r =
      RunChild(python, {"-c", script, std::string(VZ_SOURCE_DIR) + "/docs/summary.schema.json", jsonPath});
  return r.code == 0 ? std::string() : "exit " + std::to_string(r.code) + ": " + r.out + r.err;
}

class SummaryJsonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cli::CreateZotDatabase(zot_);
    cli::CreateVelkDatabase(velk_, zot_, {kClientes, kProveedores});
  }

  std::vector<std::string> Args(std::vector<std::string> extra) const {
    std::vector<std::string> args{"--quiet", "--app-dir", dir_.Path(), "--summary-json", json_};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("@Server=(sqlite); @DbName=" + velk_ + "; @Usuario=admin;");
    return args;
  }
  BatchOutcome Run(std::vector<std::string> extra = {}) { return RunBatchProgram(Args(std::move(extra))); }

  // The summary as written, after checking it against the schema.
  Json Summary() {
    const std::string errors = SchemaErrors(json_);
    EXPECT_EQ(errors, "") << ReadFile(json_);
    return Json::parse(ReadFile(json_));
  }

  static void ExpectTotals(const Json& j, long read, long nuevos, long failed, long notTried) {
    EXPECT_EQ(j["totals"]["read"], read) << j.dump(2);
    EXPECT_EQ(j["totals"]["new"], nuevos);
    EXPECT_EQ(j["totals"]["failed"], failed);
    EXPECT_EQ(j["totals"]["not_tried"], notTried);
  }

  TempDir dir_;
  std::string velk_ = dir_.File("velk.db");
  std::string zot_ = dir_.File("zot.db");
  std::string json_ = dir_.File("resumen.json");
  std::string report_ = dir_.File("informe.csv");
  std::string changes_ = dir_.File("cambios.csv");
};

TEST_F(SummaryJsonTest, ADoneRunTellsItsCountsFilesAndTimes) {
  // A link planted where the summary goes is replaced, never written through.
  const std::string victim = dir_.File("ajeno.txt");
  WriteFile(victim, "de otro\n");
  fs::create_symlink(victim, json_);
  RunSqlite(velk_, "UPDATE ta_configuracion SET Valor = '1' WHERE Clave = 'DIGITOS_CUENTA'");
  const BatchOutcome r = Run({"--report", report_, "--changes", changes_, "--batch-size", "7"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadFile(victim), "de otro\n");
  EXPECT_FALSE(fs::is_symlink(json_));
  const Json j = Summary();
  EXPECT_EQ(j["exit_code"], 0);
  EXPECT_EQ(j["end_reason"], "completed");
  EXPECT_EQ(j["program"], "velk2zot-batch");
  EXPECT_EQ(j["message"], nullptr);
  EXPECT_EQ(j["dry_run"], false);
  EXPECT_EQ(j["batch_size"], 7);
  EXPECT_EQ(j["pid"].get<long>() > 0, true);
  ExpectTotals(j, kFilas, 20, 0, 0);
  ASSERT_EQ(j["tables"].size(), 2u);
  EXPECT_EQ(j["tables"][0]["table"], "clientes");
  EXPECT_EQ(j["tables"][0]["new"], 10);
  EXPECT_EQ(j["tables"][0]["updated"], 50);
  // DIGITOS_CUENTA 1: the codes meet ten by ten; each shared code names its source codes.
  EXPECT_EQ(j["tables"][0]["shared_target_codes_count"], 10);
  EXPECT_EQ(j["tables"][0]["shared_target_codes"][0],
            Json::parse(R"({"target_code": "1", "source_codes": ["000001", "000011", "000021", "000031", "000041",
                            "000051"], "source_codes_count": 6})"));
  EXPECT_EQ(j["report"], Json::parse("{\"path\": " + Json(report_).dump() + ", \"written\": true, \"error\": null}"));
  EXPECT_EQ(j["changes"], Json::parse("{\"path\": " + Json(changes_).dump() + ", \"written\": true, \"error\": null}"));
  EXPECT_EQ(j["orphans"], nullptr);
  const std::string started = j["started_at"], ended = j["ended_at"];
  EXPECT_LE(started, ended);
  EXPECT_GE(j["seconds"].get<double>(), 0.0);
}

TEST_F(SummaryJsonTest, ARunWithFailedRowsEndsCompletedWithOne) {
  RunSqlite(zot_,
            "CREATE TRIGGER rechazo BEFORE INSERT ON MA_Clientes WHEN NEW.CODIGO IN ('000007', '000008') "
            "BEGIN SELECT RAISE(ABORT, 'cliente bloqueado'); END;");
  const BatchOutcome r = Run();
  EXPECT_EQ(r.code, 1) << r.err;
  const Json j = Summary();
  EXPECT_EQ(j["exit_code"], 1);
  EXPECT_EQ(j["end_reason"], "completed");
  EXPECT_EQ(j["message"], "2 filas fallaron");
  ExpectTotals(j, kFilas, kFilas - 2, 2, 0);
  EXPECT_EQ(j["tables"][0]["failed"], 2);
  EXPECT_EQ(j["tables"][1]["failed"], 0);
  EXPECT_EQ(j["changes"], nullptr);
}

// An error of the run itself (a view that cannot be opened) breaks it off: the counts so
// far, the error, and no orphans list.
TEST_F(SummaryJsonTest, ARunThatBreaksOffSaysWhy) {
  RunSqlite(velk_, "DROP VIEW vt_proveedores");
  const std::string orphans = dir_.File("huerfanos.csv");
  const BatchOutcome r = Run({"--orphans", orphans});
  EXPECT_EQ(r.code, 1) << r.err;
  const Json j = Summary();
  EXPECT_EQ(j["end_reason"], "broke_off");
  EXPECT_EQ(j["exit_code"], 1);
  EXPECT_EQ(j["message"].get<std::string>().rfind("la sincronización se interrumpió: Error 3704", 0), 0u) << j["message"];
  EXPECT_EQ(j["tables"][0]["new"], kClientes);
  EXPECT_EQ(j["orphans"]["written"], false);
  EXPECT_FALSE(fs::exists(orphans));
}

// Another process holds the run lock: the refused run names it and leaves the counts empty.
TEST_F(SummaryJsonTest, ALockRefusalNamesTheHolder) {
  ado::Connection other;
  other.Open(SqliteConnString(zot_));
  RunLock held;
  std::string detail;
  ASSERT_EQ(held.Acquire(other, 0, detail), RunLock::Result::kTaken) << detail;
  const BatchOutcome r = Run({"--report", report_});
  held.Release();
  EXPECT_EQ(r.code, 1) << r.err;
  const Json j = Summary();
  EXPECT_EQ(j["end_reason"], "lock_held");
  EXPECT_EQ(j["exit_code"], 1);
  EXPECT_NE(j["lock_holder"].get<std::string>().find("proceso " + std::to_string(::getpid())), std::string::npos)
      << j["lock_holder"];
  EXPECT_NE(j["message"].get<std::string>().find("otra ejecución está sincronizando"), std::string::npos);
  EXPECT_EQ(j["tables"].size(), 0u);
  EXPECT_EQ(j["report"]["written"], false);
  EXPECT_FALSE(fs::exists(report_));
}

// While the run goes, the file says it is running (a run killed then leaves exactly that);
// SIGTERM then stops it after the row in hand, and the file tells the stop and the signal.
TEST_F(SummaryJsonTest, RunningThenStoppedBySigterm) {
  RunSqlite(zot_,
            "CREATE VIEW lento AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150000) "
            "SELECT COUNT(*) AS c FROM n;"
            "CREATE TRIGGER lento_c AFTER INSERT ON MA_Clientes BEGIN SELECT c FROM lento; END;");
  WriteFile(json_, "{\"de\": \"ayer\"}\n");
  const std::string orphans = dir_.File("huerfanos.csv");
  BatchProcess p = StartBatchProgram(Args({"--report", report_, "--orphans", orphans, "--changes", changes_}));
  const auto start = std::chrono::steady_clock::now();
  while (ReadFile(report_ + ".partial").find("\r\nclientes,000005,") == std::string::npos) {
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "the run never reached row 5";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  {
    const Json running = Summary();
    EXPECT_EQ(running["end_reason"], "running");
    EXPECT_EQ(running["exit_code"], nullptr);
    EXPECT_EQ(running["ended_at"], nullptr);
    EXPECT_EQ(running["pid"], p.pid);
  }
  ::kill(p.pid, SIGTERM);
  const BatchOutcome r = WaitBatchProgram(p);
  EXPECT_EQ(r.code, 1) << r.err;
  const Json j = Summary();
  EXPECT_EQ(j["end_reason"], "stopped");
  EXPECT_EQ(j["signal"], "SIGTERM");
  EXPECT_EQ(j["exit_code"], 1);
  EXPECT_EQ(j["message"], "ejecución interrumpida (SIGTERM)");
  EXPECT_EQ(j["totals"]["read"], kFilas);
  EXPECT_GT(j["totals"]["not_tried"].get<long>(), 0);
  EXPECT_EQ(j["totals"]["new"].get<long>() + j["totals"]["not_tried"].get<long>(), kFilas);
  EXPECT_EQ(j["report"]["written"], true);
  // The change file keeps the lines of the rows written before the stop.
  EXPECT_EQ(j["changes"]["written"], true);
  EXPECT_NE(ReadFile(changes_).find("\r\nclientes,000005,000005,CODIGO,,000005\r\n"), std::string::npos);
  // A stopped run lists no orphans: the file is not made.
  EXPECT_EQ(j["orphans"]["written"], false);
  EXPECT_EQ(j["orphans"]["error"], "no se listan los huérfanos: la ejecución no terminó");
  EXPECT_FALSE(fs::exists(orphans));
}

// The disk fills during the run: the final object cannot be written, so the file keeps the
// whole "running" one (a monitor sees a run that did not end well) and the exit code is 1.
TEST_F(SummaryJsonTest, AFullDiskAtTheEndLeavesTheRunningObjectAndEndsWithOne) {
  const std::string disk = dir_.File("disco");
  fs::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=32k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
  }
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{disk};
  json_ = disk + "/resumen.json";
  // One page left: the "running" object takes it, and the final one finds none.
  WriteFile(disk + "/relleno", std::string(7 * 4096, 'x'));
  const BatchOutcome r = Run();
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("no se pudo escribir el resumen JSON \"" + json_ + "\" (escribir): "), std::string::npos) << r.err;
  const Json j = Summary();
  EXPECT_EQ(j["end_reason"], "running");
  EXPECT_EQ(j["exit_code"], nullptr);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(disk)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"relleno", "resumen.json"}));
}

// The ZOT's own disk fills up mid-run: the run stops once with the cause, and the summary
// (on another disk) says it ended by a fault, with the rows it did not try.
TEST_F(SummaryJsonTest, AFullZotEndsTheRunAsAFault) {
  const std::string disk = dir_.File("disco");
  fs::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
  }
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{disk};
  const std::string zot = disk + "/zot.db";
  fs::copy_file(zot_, zot);
  cli::PointVelkAtZot(velk_, zot);
  // Room for the database's shared-memory file (32 KiB) and about a dozen rows.
  constexpr std::uintmax_t kRoom = 32768 + 24576;
  const std::uintmax_t free = fs::space(disk).available;
  WriteFile(disk + "/relleno", std::string(free > kRoom ? free - kRoom : 0, 'x'));
  const BatchOutcome r = Run({"--report", report_});
  EXPECT_EQ(r.code, 1) << r.err;
  const Json j = Summary();
  EXPECT_EQ(j["end_reason"], "fault") << j.dump(2) << r.err;
  EXPECT_EQ(j["exit_code"], 1);
  EXPECT_NE(j["message"].get<std::string>().find("la base del ZOT está llena"), std::string::npos) << j.dump(2);
  EXPECT_EQ(j["totals"]["read"], kFilas);
  EXPECT_GT(j["totals"]["not_tried"].get<long>(), kFilas / 2) << j.dump(2);
  EXPECT_EQ(j["report"]["written"], true);
}

struct StartupCase {
  const char* name;
  std::vector<std::string> args;  // "{dir}" stands for the test's folder, "{json}" for the summary's path
  const char* message;
};

class SummaryJsonStartupTest : public SummaryJsonTest, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(SummaryJsonStartupTest, AStartUpFailureIsWrittenToo) {
  std::vector<std::string> args;
  for (std::string a : GetParam().args) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"{dir}", dir_.Path()}, {"{json}", json_}}) {
      if (const auto at = a.find(from); at != std::string::npos) a.replace(at, from.size(), to);
    }
    args.push_back(a);
  }
  const BatchOutcome r = RunBatchProgram(args);
  EXPECT_EQ(r.code, 2) << r.err;
  const Json j = Summary();
  EXPECT_EQ(j["end_reason"], "startup_failed");
  EXPECT_EQ(j["exit_code"], 2);
  EXPECT_NE(j["message"].get<std::string>().find(GetParam().message), std::string::npos) << j["message"];
  EXPECT_NE(r.err.find(j["message"].get<std::string>()), std::string::npos) << r.err;
  EXPECT_EQ(j["tables"].size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Startup, SummaryJsonStartupTest,
    ::testing::Values(
        StartupCase{"SourceMissing",
                    {"--app-dir", "{dir}", "--summary-json", "{json}", "@Server=(sqlite); @DbName={dir}/falta.db;"},
                    "no se pudo abrir la base del VELK"},
        StartupCase{"BadOption", {"--summary-json={json}", "--on-error=siempre", "@Server=(sqlite);"},
                    "opciones no válidas"},
        StartupCase{"ReportFolderMissing",
                    {"--summary-json", "{json}", "--report", "{dir}/no/informe.csv", "@Server=(sqlite);"},
                    "no se pudo crear el informe"},
        StartupCase{"ChangesFolderMissing",
                    {"--summary-json", "{json}", "--changes", "{dir}/no/cambios.csv", "@Server=(sqlite);"},
                    "no se pudo crear el archivo de cambios"},
        StartupCase{"ChangesAtTheReportsName",
                    {"--summary-json", "{json}", "--report", "{dir}/informe.csv", "--changes", "{dir}/./informe.csv",
                     "@Server=(sqlite);"},
                    "--changes y --report nombran el mismo archivo"}),
    [](const auto& info) { return std::string(info.param.name); });

// The local time with its offset, whatever the zone.
TEST(SummaryJsonTimeTest, LocalTimeCarriesItsOffset) {
  const std::string t = cli::IsoLocalTime(std::chrono::system_clock::now());
  EXPECT_TRUE(std::regex_match(t, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)"))) << t;
  // 2026-01-15 12:00:00 UTC in a zone three hours behind, with no summer time.
  const char* before = std::getenv("TZ");
  const std::string saved = before ? before : "";
  ::setenv("TZ", "<-03>3", 1);
  ::tzset();
  EXPECT_EQ(cli::IsoLocalTime(std::chrono::system_clock::from_time_t(1768478400)), "2026-01-15T09:00:00-03:00");
  ::setenv("TZ", "<+0530>-5:30", 1);
  ::tzset();
  EXPECT_EQ(cli::IsoLocalTime(std::chrono::system_clock::from_time_t(1768478400)), "2026-01-15T17:30:00+05:30");
  if (before) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace vz::test
