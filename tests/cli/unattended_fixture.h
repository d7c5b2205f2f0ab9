// The demo databases in a throw-away folder (60 clients, 45 suppliers, rollback journal)
// and velk2zot-batch run on them as a real process (Linux: it is signalled, or run as
// another user).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "batch_run.h"
#include "demo_db.h"
#include "support/fixtures.h"

namespace vz::test {

// The demo databases and velk2zot-batch run as a separate process against them, shared by the
// Linux tests that plant files, hold locks or switch users.
class UnattendedFixture : public ::testing::Test {
 protected:
  using Clock = std::chrono::steady_clock;
  static constexpr int kClientes = 60;
  static constexpr int kProveedores = 45;
  // 105 rows in all; the ZOT starts with none, so Written() goes from 0 to 105 after a complete
  // run.
  static constexpr int kFilas = kClientes + kProveedores;

  void SetUp() override {
    cli::CreateZotDatabase(zot_);
    cli::CreateVelkDatabase(velk_, zot_, {kClientes, kProveedores});
    // Rollback-journal mode, in which SQLite keeps no -wal or -shm file beside each database.
    RunSqlite(zot_, "PRAGMA journal_mode=DELETE");
    RunSqlite(velk_, "PRAGMA journal_mode=DELETE");
  }

  std::string Parametros() const { return "@Server=(sqlite); @DbName=" + velk_ + "; @Usuario=admin;"; }
  // The extra options go between the fixed ones and the connection parameters, which always come
  // last.
  std::vector<std::string> Args(std::vector<std::string> extra) const {
    std::vector<std::string> args{"--quiet", "--app-dir", dir_.Path()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(Parametros());
    return args;
  }
  BatchOutcome Run(std::vector<std::string> extra = {}) { return RunBatchProgram(Args(std::move(extra))); }
  // Returns at once with the running process, for tests that signal it or wait on it.
  BatchProcess Start(std::vector<std::string> extra = {}) { return StartBatchProgram(Args(std::move(extra))); }

  long Written() {
    return std::stol(QueryOne(zot_, "select count(*) from MA_Clientes")) +
           std::stol(QueryOne(zot_, "select count(*) from MA_proveedores"));
  }
  // Uses the steady clock, so a change of the wall clock does not move the count.
  static double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
  }
  static bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

  TempDir dir_;
  std::string velk_ = dir_.File("velk.db");
  std::string zot_ = dir_.File("zot.db");
  std::string report_ = dir_.File("informe.csv");
  // Named after the ZOT path as given here, not after any link to it.
  std::string lock_ = zot_ + ".velk2zot-lock";
};

}  // namespace vz::test
