// The fixture of the ADO contract suite: one fresh database per test on the engine given as
// the test parameter (see support/engines.h), a connection string for it, and helpers
// that reach the database without the code under test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/basic/error.h"
#include "support/engines.h"
#include "support/fixtures.h"

namespace vz::ado {

class AdoContract : public ::testing::TestWithParam<test::EngineFixture> {
 protected:
  void SetUp() override {
    const std::string why = Engine().unavailable ? Engine().unavailable() : std::string();
    if (!why.empty()) GTEST_SKIP() << why;
    cs_ = Engine().createDatabase(dir_.Path());
  }
  void TearDown() override {
    if (!cs_.empty() && Engine().dropDatabase) Engine().dropDatabase(cs_);
  }

  const test::EngineFixture& Engine() const { return GetParam(); }
  const test::SqlTypes& Types() const { return Engine().types; }
  const std::string& ConnString() const { return cs_; }

  // Setup and checks through the engine's own client, not through Connection.
  void Setup(const std::string& sql) { Engine().runSql(cs_, sql); }
  std::string Query(const std::string& sql) { return Engine().queryOne(cs_, sql); }

  void Open(Connection& c) { c.Open(cs_); }

  // Opens `sql` on `c` and returns the recordset.
  std::unique_ptr<Recordset> OpenRs(Connection& c, const std::string& sql, int cursorType = cursor::kForwardOnly,
                                    int lockType = lock::kReadOnly) {
    auto rs = std::make_unique<Recordset>();
    rs->Open(sql, c, cursorType, lockType);
    return rs;
  }

  test::TempDir dir_;
  std::string cs_;
};

// The error `fn` raises; fails the test when it raises none.
template <typename F>
Error ErrorOf(F&& fn) {
  try {
    fn();
  } catch (const Error& e) {
    return e;
  }
  ADD_FAILURE() << "no error was raised";
  return Error(0, "no error");
}

}  // namespace vz::ado

// Runs the suite `Suite` (a subclass of AdoContract) on every registered engine.
#define VZ_ON_EVERY_ENGINE(Suite)                                                   \
  INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::ValuesIn(::vz::test::AllEngines()), \
                           [](const auto& info) { return ::vz::test::EngineName(info.param); })
